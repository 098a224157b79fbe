/*
 * Configures top-level widgets for the unified title bar and measures where their buttons end up.
 * configure makes the window frameless unless native decorations are wanted, adds or removes the
 * kit's toolbar by mode, creates the kit's buttons and one FramelessChrome helper, and places the
 * buttons. FramelessChrome, found again by its object name, keeps the buttons placed and on top,
 * and turns presses near the edges into resizes. QuilTitlebarObserver configures the window it
 * lands in, filters that window's resize, state and layout events, and reports measured metrics
 * only when they change.
 */
#include "QuilKit/UI/Chrome/QuilUnifiedTitlebar.h"

#include "QuilKit/UI/Chrome/QuilWindowButtons.h"
#include "platform/user_defaults.h"

#include <QChildEvent>
#include <QCursor>
#include <QMainWindow>
#include <QMouseEvent>
#include <QTimer>
#include <QWindow>

#include <algorithm>
#include <cmath>

namespace quil {
namespace {

// What a configured frameless window needs beyond its flags: the buttons kept on top of content
// added later and hidden in full screen, and resizing from its edges.
class FramelessChrome final : public QObject {
public:
    static constexpr const char* kObjectName = "quilFramelessChrome";

    // As a child of the window it is destroyed with the window; the object name lets configure
    // find it and not add a second one.
    explicit FramelessChrome(QWidget& window) : QObject(&window), window_(window) {
        setObjectName(QString::fromLatin1(kObjectName));
        window.installEventFilter(this);
        // The native window may not exist yet; the Show and WinIdChange handlers call this again.
        watchHandle();
    }

    static void placeButtons(QWidget& window) {
        auto* buttons = QuilWindowButtons::of(window);
        if (!buttons) return;
        const double strip = QuilUnifiedTitlebar::stripHeight(window);
        // A main window's menu bar takes the top edge; the strip, and so the buttons, start below it.
        int top = 0;
        // For example, a visible menu bar with a size hint of 24 moves the buttons 24 points down,
        // and they are then centred in the strip below it.
        if (auto* main = qobject_cast<QMainWindow*>(&window))
            if (QWidget* menu = main->menuWidget(); menu && !menu->isHidden()) top = menu->sizeHint().height();
        buttons->move(static_cast<int>(QuilWindowButtons::kLeadingInset),
                      top + static_cast<int>(std::lround(strip / 2 - QuilWindowButtons::kDiameter / 2)));
        // Hidden in full screen and shown again in any other state.
        buttons->setVisible(!(window.windowState() & Qt::WindowFullScreen));
        buttons->raise();
    }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override {
        if (watched == &window_) {
            switch (event->type()) {
                case QEvent::ChildAdded:
                    // A newly added child widget stacks above its earlier siblings, so the buttons
                    // are raised again on each new child.
                    if (auto* buttons = QuilWindowButtons::of(window_)) buttons->raise();
                    break;
                case QEvent::WindowStateChange:
                case QEvent::Show:
                    placeButtons(window_);
                    watchHandle();
                    break;
                case QEvent::WinIdChange:
                    watchHandle();
                    break;
                default:
                    break;
            }
            // False lets the window handle each of these events as well.
            return false;
        }
        if (watched == handle_ && handle_) return handleWindowEvent(event);
        return false;
    }

private:
    void watchHandle() {
        QWindow* handle = window_.windowHandle();
        // Moves the filter when the native window has been replaced, so events on the new QWindow
        // are seen.
        if (handle == handle_) return;
        if (handle_) handle_->removeEventFilter(this);
        handle_ = handle;
        if (handle_) handle_->installEventFilter(this);
    }

    Qt::Edges edgesAt(QPointF pos) const {
        Qt::Edges edges;
        // A maximized or full-screen window has no edges, so it shows no resize cursor and starts
        // no resize.
        if (window_.windowState() & (Qt::WindowMaximized | Qt::WindowFullScreen)) return edges;
        const int m = QuilUnifiedTitlebar::kResizeMargin;
        if (pos.x() < m) edges |= Qt::LeftEdge;
        // With width 800 and margin 5, x below 5 is the left edge and x at 795 or more the right;
        // a corner sets two edges.
        if (pos.x() >= window_.width() - m) edges |= Qt::RightEdge;
        if (pos.y() < m) edges |= Qt::TopEdge;
        if (pos.y() >= window_.height() - m) edges |= Qt::BottomEdge;
        return edges;
    }

    static Qt::CursorShape cursorFor(Qt::Edges e) {
        // Opposite corner pairs share a diagonal cursor; a single side gets a horizontal or
        // vertical one.
        if (e == (Qt::LeftEdge | Qt::TopEdge) || e == (Qt::RightEdge | Qt::BottomEdge)) return Qt::SizeFDiagCursor;
        if (e == (Qt::RightEdge | Qt::TopEdge) || e == (Qt::LeftEdge | Qt::BottomEdge)) return Qt::SizeBDiagCursor;
        if (e & (Qt::LeftEdge | Qt::RightEdge)) return Qt::SizeHorCursor;
        return Qt::SizeVerCursor;
    }

    bool handleWindowEvent(QEvent* event) {
        switch (event->type()) {
            case QEvent::MouseMove: {
                auto* e = static_cast<QMouseEvent*>(event);
                if (manualEdges_) {
                    // During a hand resize every move goes to the resize and is consumed.
                    resizeByHand(e->globalPosition());
                    return true;
                }
                // With a button held and no hand resize running, the cursor is left as it is and
                // the move passes on.
                if (e->buttons() != Qt::NoButton) return false;
                const Qt::Edges edges = edgesAt(e->position());
                // cursorSet_ records that the edge band set the cursor, so unsetCursor runs only
                // once, when the pointer leaves the band.
                if (edges && !cursorSet_) {
                    cursorSet_ = true;
                } else if (!edges && cursorSet_) {
                    cursorSet_ = false;
                    window_.unsetCursor();
                }
                if (edges) window_.setCursor(cursorFor(edges));
                return false;
            }
            case QEvent::MouseButtonPress: {
                auto* e = static_cast<QMouseEvent*>(event);
                const Qt::Edges edges = edgesAt(e->position());
                if (e->button() != Qt::LeftButton || !edges) return false;
                // When the window manager does not take the resize, the press point and starting
                // geometry are kept for resizeByHand.
                if (!handle_->startSystemResize(edges)) {
                    manualEdges_ = edges;
                    pressGlobal_ = e->globalPosition();
                    startGeometry_ = window_.geometry();
                }
                // The edge press is consumed either way, so content under the edge never sees it.
                return true;
            }
            case QEvent::MouseButtonRelease:
                if (!manualEdges_) return false;
                // Clearing the edges ends the hand resize; the next move is handled as hover
                // again.
                manualEdges_ = {};
                return true;
            default:
                return false;
        }
    }

    // The window manager did not take the resize: follow the pointer, keeping the minimum size.
    void resizeByHand(QPointF global) {
        // Each move applies the whole offset from the press to the starting geometry, so errors do
        // not add up between moves.
        const QPoint d = (global - pressGlobal_).toPoint();
        QRect g = startGeometry_;
        // The size is held at no less than 11 by 11 points (twice the margin plus one), or more
        // when the window's own minimum is larger.
        const QSize minimum = window_.minimumSize().expandedTo(QSize(2 * QuilUnifiedTitlebar::kResizeMargin + 1,
                                                                     2 * QuilUnifiedTitlebar::kResizeMargin + 1));
        // For example, left 100, right 499 and minimum width 200 let the left edge move at most to
        // 300, keeping the width at 200.
        if (manualEdges_ & Qt::LeftEdge) g.setLeft(std::min(g.left() + d.x(), g.right() - minimum.width() + 1));
        if (manualEdges_ & Qt::RightEdge) g.setRight(std::max(g.right() + d.x(), g.left() + minimum.width() - 1));
        if (manualEdges_ & Qt::TopEdge) g.setTop(std::min(g.top() + d.y(), g.bottom() - minimum.height() + 1));
        if (manualEdges_ & Qt::BottomEdge) g.setBottom(std::max(g.bottom() + d.y(), g.top() + minimum.height() - 1));
        window_.setGeometry(g);
    }

    QWidget& window_;
    QWindow* handle_ = nullptr;
    bool cursorSet_ = false;
    Qt::Edges manualEdges_;
    QPointF pressGlobal_;
    QRect startGeometry_;
};

}  // namespace

QuilWindowToolbar::QuilWindowToolbar(QString identifier, QWidget* window)
    : QObject(window), identifier_(std::move(identifier)) {
    setObjectName(identifier_);
}

QuilWindowToolbar* QuilWindowToolbar::of(const QWidget& window) {
    return window.findChild<QuilWindowToolbar*>(QString(), Qt::FindDirectChildrenOnly);
}

bool QuilUnifiedTitlebar::usesNativeDecorations(const platform::UserDefaults* defaults) {
    // Without defaults given, the program's standard defaults are read.
    const auto value = (defaults ? *defaults : platform::UserDefaults::standard()).value(kNativeDecorationsKey);
    // Only a stored boolean true counts; a missing key or a value of another type means false.
    return value && value->is_boolean() && value->get<bool>();
}

void QuilUnifiedTitlebar::configure(QWidget& window, QuilUnifiedTitlebarMode mode) {
    configure(window, mode, usesNativeDecorations());
}

void QuilUnifiedTitlebar::configure(QWidget& window, QuilUnifiedTitlebarMode mode, bool nativeDecorations) {
    if (!nativeDecorations && !(window.windowFlags() & Qt::FramelessWindowHint)) {
        // Changing the flags of a shown window hides it.
        const bool wasVisible = window.isVisible();
        window.setWindowFlag(Qt::FramelessWindowHint, true);
        // Shown again because setting the flag hid it.
        if (wasVisible) window.show();
    }
    QuilWindowToolbar* toolbar = QuilWindowToolbar::of(window);
    const QString kit = QString::fromLatin1(QuilWindowToolbar::kKitIdentifier);
    if (mode == QuilUnifiedTitlebarMode::unifiedHeader) {
        // A toolbar with another identifier is deleted and replaced; deleting a null toolbar does
        // nothing.
        if (!toolbar || toolbar->identifier() != kit) {
            delete toolbar;
            toolbar = new QuilWindowToolbar(kit, &window);
        }
        toolbar->setUnifiedStyle(true);
    } else if (toolbar && toolbar->identifier() == kit) {
        delete toolbar;
    }
    if (!nativeDecorations) {
        if (!QuilWindowButtons::of(window)) new QuilWindowButtons(&window);
        if (!window.findChild<QObject*>(QString::fromLatin1(FramelessChrome::kObjectName), Qt::FindDirectChildrenOnly))
            new FramelessChrome(window);
    } else if (auto* buttons = QuilWindowButtons::of(window)) {
        buttons->hide();
    }
    // Runs in both cases; it returns at once when the window has no kit buttons.
    FramelessChrome::placeButtons(window);
}

QuilUnifiedTitlebarMetrics QuilUnifiedTitlebar::measure(const QWidget& window, double fullscreenLeading, double gap) {
    // In full screen, zero button geometry is passed with the full-screen flag set.
    if (window.windowState() & Qt::WindowFullScreen)
        return QuilUnifiedTitlebarMetrics::calculate(0, 0, 0, true, fullscreenLeading, gap,
                                                     QuilUnifiedTitlebarMetrics::sidebarTrafficLightVerticalGap);
    double maxX = 0, bottom = 0, centre = 0;
    if (auto* buttons = QuilWindowButtons::of(window)) {
        for (auto kind : {QuilWindowButtons::Kind::close, QuilWindowButtons::Kind::miniaturize,
                          QuilWindowButtons::Kind::zoom}) {
            const QAbstractButton* b = buttons->button(kind);
            if (!b || !b->parentWidget() || !b->isVisibleTo(&window)) continue;
            // The button's rect is mapped into window coordinates, so maxX and bottom are measured
            // from the window's top-left corner.
            const QRectF r(QPointF(b->mapTo(&window, QPoint(0, 0))), QSizeF(b->size()));
            if (r.width() <= 0 || r.height() <= 0) continue;
            maxX = std::max(maxX, r.right());
            bottom = std::max(bottom, r.bottom());
            centre = r.center().y();  // the last button measured sets it
        }
    }
    return QuilUnifiedTitlebarMetrics::calculate(maxX, centre, bottom, false, fullscreenLeading, gap,
                                                 QuilUnifiedTitlebarMetrics::sidebarTrafficLightVerticalGap);
}

double QuilUnifiedTitlebar::stripHeight(const QWidget& window) {
    const QuilWindowToolbar* toolbar = QuilWindowToolbar::of(window);
    // Only a toolbar marked unified gives the standard height; one that is not marked counts as no
    // toolbar.
    return toolbar && toolbar->isUnifiedStyle() ? QuilUnifiedTitlebarMetrics::standardHeight : kPlainStripHeight;
}

QuilTitlebarObserver::QuilTitlebarObserver(QWidget* parent) : QWidget(parent) {
    // Transparent to the mouse, with no background and a 0 by 0 size, so it takes no room and no
    // clicks.
    setAttribute(Qt::WA_TransparentForMouseEvents);
    setAttribute(Qt::WA_NoSystemBackground);
    setFixedSize(0, 0);
}

void QuilTitlebarObserver::attach(QWidget* window) {
    if (observedWindow_) {
        if (!window) {
            // Leaving a window removes the filter and forgets the window, but keeps lastReported_.
            clearObservers();
            observedWindow_ = nullptr;
            return;
        }
        if (window == observedWindow_) {
            reportCurrentMetrics();
            return;
        }
    } else if (!window) {
        // With no window either before or after, reportCurrentMetrics returns at once.
        reportCurrentMetrics();
        return;
    }
    clearObservers();
    observedWindow_ = window;
    QuilUnifiedTitlebar::configure(*window, mode);
    window->installEventFilter(this);
    reportCurrentMetrics();
    // A second report is queued on the event loop, and goes out only if the window's layout has
    // changed the metrics.
    QTimer::singleShot(0, this, [this] { reportCurrentMetrics(); });
}

void QuilTitlebarObserver::reportCurrentMetrics() {
    if (!observedWindow_) return;
    const auto m = QuilUnifiedTitlebar::measure(*observedWindow_, fullscreenLeading, trafficLightGap);
    // Equal metrics are not reported again, so the handler runs only on a real change.
    if (lastReported_ && *lastReported_ == m) return;
    lastReported_ = m;
    if (onMetricsChange) onMetricsChange(m);
}

void QuilTitlebarObserver::clearObservers() {
    // Removes only the filter; attach resets or replaces observedWindow_ itself.
    if (observedWindow_) observedWindow_->removeEventFilter(this);
}

bool QuilTitlebarObserver::event(QEvent* event) {
    switch (event->type()) {
        case QEvent::Polish:
        case QEvent::Show:
            // A window is polished before its native window exists: configuring it then costs no
            // second window. A parentless observer has no window to watch (window() is itself).
            attach(parentWidget() ? window() : nullptr);
            break;
        case QEvent::ParentChange:
            // Moved within or between windows that are on screen; others are met at their show.
            if (!parentWidget()) attach(nullptr);
            else if (window()->isVisible()) attach(window());
            break;
        default:
            break;
    }
    return QWidget::event(event);
}

bool QuilTitlebarObserver::eventFilter(QObject* watched, QEvent* event) {
    // The filter never consumes anything; it returns false for each event so the window handles it
    // as usual.
    if (watched == observedWindow_) {
        switch (event->type()) {
            case QEvent::Resize:
            case QEvent::WindowStateChange:
            case QEvent::LayoutRequest:
                // After the window has laid out its buttons for the new state.
                QTimer::singleShot(0, this, [this] { reportCurrentMetrics(); });
                break;
            default:
                break;
        }
    }
    return false;
}

}  // namespace quil
