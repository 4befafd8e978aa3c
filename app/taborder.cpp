// Keeps a widget and everything inside it, now and later, out of the Tab key's way.
#include "app/taborder.h"

#include <QChildEvent>
#include <QWidget>

namespace quelvo::app {
namespace {

class TabOrderGuard : public QObject {
public:
    using QObject::QObject;
    void keepOut(QWidget* widget) {
        widget->setFocusPolicy(Qt::NoFocus);
        widget->installEventFilter(this);
        for (QWidget* child : widget->findChildren<QWidget*>(Qt::FindDirectChildrenOnly))
            keepOut(child);
    }

protected:
    bool eventFilter(QObject*, QEvent* event) override {
        // Polished: fully made (a child sets its own policy in its constructor) and about to show.
        if (event->type() == QEvent::ChildPolished) {
            QObject* child = static_cast<QChildEvent*>(event)->child();
            if (child->isWidgetType())
                keepOut(static_cast<QWidget*>(child));
        }
        return false;
    }
};

}  // namespace

void keepOutOfTabOrder(QWidget* widget) {
    (new TabOrderGuard(widget))->keepOut(widget);
}

}  // namespace quelvo::app
