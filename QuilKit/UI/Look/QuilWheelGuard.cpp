#include "QuilKit/UI/Look/QuilWheelGuard.h"

#include <QAbstractScrollArea>
#include <QAbstractSlider>
#include <QAbstractSpinBox>
#include <QApplication>
#include <QComboBox>
#include <QEvent>
#include <QScrollBar>

namespace quil::ui {
namespace {

bool isValueControl(const QWidget* widget) {
    return qobject_cast<const QAbstractSlider*>(widget) || qobject_cast<const QAbstractSpinBox*>(widget) ||
           qobject_cast<const QComboBox*>(widget) || widget->property(kValueControlProperty).toBool();
}

// The value control that a wheel over `widget` would change: the widget or the control it is part
// of (a spin box's text field). A scroll bar is the page's own and is left alone.
QWidget* valueControlAt(QWidget* widget) {
    for (QWidget* w = widget; w && !w->isWindow(); w = w->parentWidget()) {
        if (qobject_cast<QScrollBar*>(w)) return nullptr;
        if (isValueControl(w)) return w;
    }
    return nullptr;
}

// The scroll area the control lies in, within its window (which may be the scroll area itself).
QAbstractScrollArea* scrollingPageOf(QWidget* control) {
    for (QWidget* w = control->parentWidget(); w; w = w->parentWidget()) {
        if (auto* area = qobject_cast<QAbstractScrollArea*>(w)) return area;
        if (w->isWindow()) break;
    }
    return nullptr;
}

class WheelGuard final : public QObject {
public:
    using QObject::QObject;

    bool eventFilter(QObject* watched, QEvent* event) override {
        if (!watched->isWidgetType()) return false;
        auto* widget = static_cast<QWidget*>(watched);
        if (event->type() == QEvent::Polish) {
            if (isValueControl(widget) && widget->focusPolicy() == Qt::WheelFocus)
                widget->setFocusPolicy(Qt::StrongFocus);
            return false;
        }
        if (event->type() != QEvent::Wheel) return false;
        QWidget* control = valueControlAt(widget);
        if (!control || control->hasFocus()) return false;
        QAbstractScrollArea* page = scrollingPageOf(control);
        if (!page) return false;
        QCoreApplication::sendEvent(page->viewport(), event);
        return true;
    }
};

}  // namespace

void installWheelGuard(QApplication& application) {
    const QString name = QStringLiteral("quilWheelGuard");
    if (application.findChild<QObject*>(name, Qt::FindDirectChildrenOnly)) return;
    auto* guard = new WheelGuard(&application);
    guard->setObjectName(name);
    application.installEventFilter(guard);
}

}  // namespace quil::ui
