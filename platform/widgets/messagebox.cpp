// Message boxes: OK button only, no icon, modal.
#include "platform/widgets/messagebox.h"

#include <QApplication>
#include <QMessageBox>
#include <QPointer>

#include "platform/widgets/qttext.h"

namespace quelvo::widgets {

// Uses kMessageTitle as the title when the caller gives none.
void messageBox(const Text& message, QWidget* parent) {
    messageBox(message, Text::fromUtf8(kMessageTitle), parent);
}

void messageBox(const Text& message, const Text& title, QWidget* parent) {
    // The box runs its own event loop, and `parent` may be destroyed meanwhile; the guarded
    // pointer turns null then, so reactivateAfterBox gets null instead of a dangling widget.
    const QPointer<QWidget> asking = parent;
    QMessageBox box(QMessageBox::NoIcon, toQString(title), toQString(message), QMessageBox::Ok,
                    boxOwner(parent));
    // Texts may carry what a page or a site sent: never read them as markup.
    box.setTextFormat(Qt::PlainText);
    box.setWindowModality(Qt::ApplicationModal);
    box.exec();
    reactivateAfterBox(asking.data());
}

QWidget* boxOwner(QWidget* asking) {
    // A visible modal widget that is already open takes the new box, so the new box stacks on top
    // of it instead of under it.
    QWidget* open = QApplication::activeModalWidget();
    if (open && open->isVisible())
        return open;
    if (asking && asking->isVisible()) {
        QWidget* window = asking->window();
        if (window->isMinimized())
            window->showNormal();
        window->raise();
    }
    return asking;
}

void reactivateAfterBox(QWidget* asking) {
    QWidget* next = QApplication::activeModalWidget();
    // A hidden or absent modal widget does not count; with neither it nor a visible `asking`,
    // nothing is activated.
    if (!next || !next->isVisible())
        next = asking && asking->isVisible() ? asking->window() : nullptr;
    if (!next)
        return;
    next->raise();
    next->activateWindow();
}

}  // namespace quelvo::widgets
