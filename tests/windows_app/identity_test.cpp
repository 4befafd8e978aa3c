// What the desktop knows the program by: the desktop entry its windows belong to, the name a
// taskbar shows, and the icon of every window, message boxes included.
#include <gtest/gtest.h>

#include <QApplication>
#include <QMessageBox>
#include <QPointer>
#include <QTimer>

#include "app/appidentity.h"
#include "app/gallerywindow.h"
#include "app/makingwindow.h"
#include "appfixture.h"

namespace quelvo::app {
namespace {

using test::AppTest;

class IdentityTest : public AppTest {};

::testing::AssertionResult hasAppIcon(const QWidget& window) {
    const QIcon icon = window.windowIcon();
    if (icon.isNull() || !icon.availableSizes().contains(QSize(48, 48)))
        return ::testing::AssertionFailure() << window.metaObject()->className() << " has no icon";
    return ::testing::AssertionSuccess();
}

TEST_F(IdentityTest, WindowsBelongToTheDesktopEntryAndShowItsIcon) {
    applyAppIdentity();
    EXPECT_EQ(QGuiApplication::desktopFileName(), "org.quelvo.Quelvo");
    EXPECT_EQ(QGuiApplication::applicationDisplayName(), "Quelvo");
    // X11's window class comes from the application name: the desktop entry's StartupWMClass.
    EXPECT_EQ(QCoreApplication::applicationName(), "quelvo");

    EXPECT_TRUE(hasAppIcon(*m_main));
    GalleryWindow gallery;
    EXPECT_TRUE(hasAppIcon(gallery));
    MakingWindow* making = MakingWindow::open();
    EXPECT_TRUE(hasAppIcon(*making));
    // The captions stay as they are; the taskbar shows the display name for the empty ones.
    EXPECT_EQ(m_main->windowTitle(), "Quelvo");
    EXPECT_TRUE(gallery.windowTitle().isEmpty());
    EXPECT_TRUE(making->windowTitle().isEmpty());

    bool boxHadIcon = false;
    QTimer::singleShot(0, making, [&] {
        if (auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget()))
            boxHadIcon = hasAppIcon(*box);
    });
    making->save();
    EXPECT_TRUE(boxHadIcon);
}

}  // namespace
}  // namespace quelvo::app
