/*
 * Moves a frameless tool panel when the user drags on any part of it that is not a drag-tracking
 * control. An application-wide event filter catches left-button presses, moves and releases
 * addressed to the panel's own QWindow before its widgets see them. handlePress records the start
 * point and origin without taking the press, handleMove starts a drag once the travel reaches
 * kDragThreshold and then moves the panel from that origin, and handleRelease ends the drag with a
 * substitute release. resetDragState clears the shared flags and pops the override cursor; Escape,
 * losing activation and hiding call it with a cancel notification.
 */
#include "QuilKit/UI/Chrome/QuilDraggableFloatingPanel.h"

#include <QAbstractSlider>
#include <QAbstractSpinBox>
#include <QApplication>
#include <QCursor>
#include <QGuiApplication>
#include <QKeyEvent>
#include <QLineEdit>
#include <QMouseEvent>
#include <QPlainTextEdit>
#include <QTextEdit>
#include <QWindow>

#include <cmath>

namespace quil {

QuilDraggableFloatingPanel::QuilDraggableFloatingPanel(QWidget* parent)
    : QWidget(parent, Qt::Tool | Qt::FramelessWindowHint | Qt::WindowStaysOnTopHint),
      screenMouseLocationProvider([] { return QPointF(QCursor::pos()); }) {
    // The panel sees its window's pointer events before its widgets do.
    qApp->installEventFilter(this);
}

// The filter is installed on the application, so it must be removed here or it would outlive the
// panel.
QuilDraggableFloatingPanel::~QuilDraggableFloatingPanel() {
    qApp->removeEventFilter(this);
    // A panel destroyed mid-drag still owes the cursor its pop.
    if (pushedClosedHandCursor_) QGuiApplication::restoreOverrideCursor();
}

bool QuilDraggableFloatingPanel::isInteractiveControlThatTracksDrag(const QWidget* widget) {
    // Walks from the hit widget through its parents and stops after the first window, so a label
    // inside a QuilCustomDragTrackingView subclass counts through its ancestor while widgets
    // beyond the panel are never examined.
    for (const QWidget* w = widget; w; w = w->parentWidget()) {
        if (qobject_cast<const QLineEdit*>(w) || qobject_cast<const QTextEdit*>(w) ||
            qobject_cast<const QPlainTextEdit*>(w) || qobject_cast<const QAbstractSlider*>(w) ||
            qobject_cast<const QAbstractSpinBox*>(w) || dynamic_cast<const QuilCustomDragTrackingView*>(w))
            return true;
        if (w->isWindow()) break;
    }
    return false;
}

void QuilDraggableFloatingPanel::resetDragState(bool notifyCancelled) {
    // Read before clearing, so the cancel callback fires only for a drag that passed the
    // threshold, not for a press that was merely tracked.
    const bool wasDragging = didStartDragging_;
    trackingPotentialDrag_ = false;
    didStartDragging_ = false;
    // pushedClosedHandCursor_ pairs this restore with the single setOverrideCursor in handleMove,
    // so the cursor stack is popped once per push.
    if (pushedClosedHandCursor_) {
        QGuiApplication::restoreOverrideCursor();
        pushedClosedHandCursor_ = false;
    }
    if (notifyCancelled && wasDragging && onDragCancelled) onDragCancelled();
}

bool QuilDraggableFloatingPanel::eventFilter(QObject* watched, QEvent* event) {
    // sendingSubstitute_ lets the substitute release from handleRelease reach the widgets instead
    // of being filtered again; only events whose receiver is this panel's own QWindow are handled.
    if (sendingSubstitute_ || !watched->isWindowType() || watched != windowHandle()) return false;
    switch (event->type()) {
    case QEvent::MouseButtonPress: {
        auto* mouse = static_cast<QMouseEvent*>(event);
        return mouse->button() == Qt::LeftButton && handlePress(mouse);
    }
    case QEvent::MouseMove:
        // Moves without the left button held, such as hovering, are ignored.
        return (static_cast<QMouseEvent*>(event)->buttons() & Qt::LeftButton) && handleMove();
    case QEvent::MouseButtonRelease: {
        auto* mouse = static_cast<QMouseEvent*>(event);
        return mouse->button() == Qt::LeftButton && handleRelease(mouse);
    }
    default:
        return false;
    }
}

bool QuilDraggableFloatingPanel::handlePress(QMouseEvent* event) {
    // A new press starts from idle, without a cancel notification.
    resetDragState(false);
    // A press on bare background finds no child, so it starts tracking too.
    QWidget* hit = childAt(event->position().toPoint());
    if (hit && isInteractiveControlThatTracksDrag(hit)) return false;
    trackingPotentialDrag_ = true;
    dragStartScreenPoint_ = screenMouseLocationProvider();
    dragStartWindowOrigin_ = pos();
    // The widget under the pointer still sees the press.
    return false;
}

void QuilDraggableFloatingPanel::moveBy(QPointF travel) {
    // Always from the start origin, so the point under the pointer stays put and errors never add up.
    move(dragStartWindowOrigin_ + QPoint(static_cast<int>(std::lround(travel.x())), static_cast<int>(std::lround(travel.y()))));
}

bool QuilDraggableFloatingPanel::handleMove() {
    if (!trackingPotentialDrag_) return false;
    const QPointF travel = screenMouseLocationProvider() - dragStartScreenPoint_;
    if (didStartDragging_) {
        moveBy(travel);
        if (onDragMoved) onDragMoved(frameGeometry());
        return true;
    }
    // Example: travel (3, 2) is about 3.61, below 4, so the move passes to the widget; travel (3,
    // 3) is about 4.24 and starts the drag, after which every move is swallowed.
    if (std::hypot(travel.x(), travel.y()) < kDragThreshold) return false;
    didStartDragging_ = true;
    if (!pushedClosedHandCursor_) {
        QGuiApplication::setOverrideCursor(QCursor(Qt::ClosedHandCursor));
        pushedClosedHandCursor_ = true;
    }
    moveBy(travel);
    // The first move reports the same frame to both onDragBegan and onDragMoved.
    const QRect frame = frameGeometry();
    if (onDragBegan) onDragBegan(frame);
    if (onDragMoved) onDragMoved(frame);
    return true;
}

bool QuilDraggableFloatingPanel::handleRelease(QMouseEvent* event) {
    if (!didStartDragging_) {
        trackingPotentialDrag_ = false;
        return false;
    }
    // The origin is read before the reset, and the reset passes false because a completed drag is
    // not a cancellation.
    const QPoint origin = pos();
    resetDragState(false);
    // The widget that saw the press gets its release far outside itself, so it ends its tracking
    // without acting on it.
    if (QWindow* window = windowHandle()) {
        QMouseEvent substitute(QEvent::MouseButtonRelease, kSubstituteReleasePoint, kSubstituteReleasePoint,
                               QPointF(mapToGlobal(kSubstituteReleasePoint)), Qt::LeftButton, Qt::NoButton,
                               event->modifiers(), event->pointingDevice());
        substitute.setTimestamp(event->timestamp());
        // sendEvent delivers synchronously and re-enters eventFilter, so the flag must be set
        // around it.
        sendingSubstitute_ = true;
        QCoreApplication::sendEvent(window, &substitute);
        sendingSubstitute_ = false;
    }
    if (onDragEnded) onDragEnded(origin);
    return true;
}

void QuilDraggableFloatingPanel::keyPressEvent(QKeyEvent* event) {
    if (event->key() != Qt::Key_Escape) {
        QWidget::keyPressEvent(event);
        return;
    }
    // Escape cancels any drag first, then always reaches onEscapePressed and never the base class.
    resetDragState(true);
    if (onEscapePressed) onEscapePressed();
}

void QuilDraggableFloatingPanel::changeEvent(QEvent* event) {
    if (event->type() == QEvent::ActivationChange && !isActiveWindow()) resetDragState(true);
    QWidget::changeEvent(event);
}

void QuilDraggableFloatingPanel::hideEvent(QHideEvent* event) {
    resetDragState(true);
    QWidget::hideEvent(event);
}

}  // namespace quil
