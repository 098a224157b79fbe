#pragma once
// What happens to widgets while a view takes new values: the widgets added to or removed from a
// parent, and the relayouts and repaints asked of widgets.
#include <QApplication>
#include <QChildEvent>
#include <QEvent>
#include <QObject>
#include <QWidget>

#include <set>

namespace widgettest {

// Every widget under `root`, `root` included.
inline std::set<const QWidget*> widgetsUnder(const QWidget* root) {
    std::set<const QWidget*> widgets{root};
    for (const QWidget* child : root->findChildren<QWidget*>()) widgets.insert(child);
    return widgets;
}

// Counts while it lives, anywhere in the application or, given a `root`, only under it and outside
// `skipped` (a part that belongs to another area).
class WidgetChurn final : public QObject {
public:
    explicit WidgetChurn(const QWidget* root = nullptr, const QWidget* skipped = nullptr)
        : root_(root), skipped_(skipped) {
        // A widget being destroyed is no longer a widget by the time its parent hears of it: the
        // widgets that exist, and those added later, are known by address instead.
        for (const QWidget* widget : QApplication::allWidgets()) widgets_.insert(widget);
        QApplication::instance()->installEventFilter(this);
    }
    ~WidgetChurn() override { QApplication::instance()->removeEventFilter(this); }

    int added = 0;
    int removed = 0;
    int layoutRequests = 0;
    int paints = 0;

    bool eventFilter(QObject* watched, QEvent* event) override {
        if (!watched->isWidgetType() || !inScope(static_cast<const QWidget*>(watched))) return false;
        switch (event->type()) {
        case QEvent::ChildAdded: {
            QObject* child = static_cast<QChildEvent*>(event)->child();
            if (child->isWidgetType()) {
                widgets_.insert(child);
                ++added;
            }
            break;
        }
        case QEvent::ChildRemoved:
            if (widgets_.erase(static_cast<QChildEvent*>(event)->child()) > 0) ++removed;
            break;
        case QEvent::LayoutRequest:
            ++layoutRequests;
            break;
        case QEvent::Paint:
            ++paints;
            break;
        default:
            break;
        }
        return false;
    }

private:
    bool inScope(const QWidget* widget) const {
        if (root_ && widget != root_ && !root_->isAncestorOf(widget)) return false;
        return !skipped_ || (widget != skipped_ && !skipped_->isAncestorOf(widget));
    }

    const QWidget* root_;
    const QWidget* skipped_;
    std::set<const QObject*> widgets_;
};

}  // namespace widgettest
