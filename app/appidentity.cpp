// What the desktop knows the program by: the menu entry its windows belong to, its names and its
// icon.
#include "app/appidentity.h"

#include <QApplication>
#include <QIcon>

#include "app/appicon.h"

namespace quelvo::app {

void applyAppIdentity() {
    // The X11 window class is taken from the application name; fixed, so that a renamed or
    // wrapped executable still matches the desktop entry.
    QCoreApplication::setApplicationName(QString::fromLatin1(kWindowClass));
    // Windows with an empty caption show this instead of the executable's name.
    QGuiApplication::setApplicationDisplayName(QString::fromLatin1(kDisplayName));
    QGuiApplication::setDesktopFileName(QString::fromLatin1(kAppId));
    QApplication::setWindowIcon(appIcon());
}

}  // namespace quelvo::app
