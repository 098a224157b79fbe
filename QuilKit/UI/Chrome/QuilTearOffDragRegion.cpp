/*
 * Turns a press, drag and release on this widget into tear-off reports: a press records the screen
 * point, moves past the start distance switch the whole application to the closed-hand cursor and
 * compare the pointer with the window's frame grown by the margin, and a release resets the state
 * and reports a drop only when the drag ended outside. The override cursor is pushed at most once
 * per drag, as recorded in pushedCursor_, and popped on release or destruction.
 */
#include "QuilKit/UI/Chrome/QuilTearOffDragRegion.h"

#include <QCursor>
#include <QGuiApplication>
#include <QMouseEvent>

#include <cmath>

namespace quil {

QuilTearOffDragRegion::QuilTearOffDragRegion(StateChanged onTearOffStateChanged, Dropped onTearOffDropped, QWidget* parent)
    : QWidget(parent),
      onTearOffStateChanged_(std::move(onTearOffStateChanged)),
      onTearOffDropped_(std::move(onTearOffDropped)) {
    setCursor(Qt::OpenHandCursor);
}

// A region destroyed in the middle of a drag still restores the application cursor here.
QuilTearOffDragRegion::~QuilTearOffDragRegion() { popCursor(); }

void QuilTearOffDragRegion::setCallbacks(StateChanged onTearOffStateChanged, Dropped onTearOffDropped) {
    onTearOffStateChanged_ = std::move(onTearOffStateChanged);
    onTearOffDropped_ = std::move(onTearOffDropped);
}

bool QuilTearOffDragRegion::isOutside(const QRect& hostFrame, QPoint point) {
    // adjusted grows the rect on every side: a 100 by 50 frame at (0,0) spans (-4,-4) to (103,53),
    // so x = 103 still counts as inside and x = 104 as outside.
    return !hostFrame.adjusted(-kHostMargin, -kHostMargin, kHostMargin, kHostMargin).contains(point);
}

void QuilTearOffDragRegion::popCursor() {
    if (!pushedCursor_) return;
    QGuiApplication::restoreOverrideCursor();
    pushedCursor_ = false;
}

void QuilTearOffDragRegion::mousePressEvent(QMouseEvent* event) {
    // Taken here, so no window drag behind the region sees the press.
    event->accept();
    isTracking_ = true;
    // Each drag starts inside, so the first crossing reported is always a move outwards.
    isOutsideHost_ = false;
    startScreenPoint_ = event->globalPosition().toPoint();
}

void QuilTearOffDragRegion::mouseMoveEvent(QMouseEvent* event) {
    event->accept();
    if (!isTracking_) return;
    const QPoint p = event->globalPosition().toPoint();
    const QPoint travel = p - startScreenPoint_;
    // Travel is the straight-line distance from the press, e.g. (5,6) gives about 7.8 points,
    // which is still below the threshold.
    if (std::hypot(travel.x(), travel.y()) < kStartDistance) return;
    if (!pushedCursor_) {
        QGuiApplication::setOverrideCursor(QCursor(Qt::ClosedHandCursor));
        pushedCursor_ = true;
    }
    const bool outside = isOutside(window()->frameGeometry(), p);
    // Only a change between inside and outside is reported, not every move on the same side.
    if (outside == isOutsideHost_) return;
    isOutsideHost_ = outside;
    // Called on copies: a callback may hand the region new ones.
    if (auto changed = onTearOffStateChanged_) changed(outside);
}

void QuilTearOffDragRegion::mouseReleaseEvent(QMouseEvent* event) {
    event->accept();
    if (!isTracking_) return;
    // Read before the reset below clears it, because the drop report depends on it.
    const bool wasOutside = isOutsideHost_;
    const QPoint p = event->globalPosition().toPoint();
    isTracking_ = false;
    if (isOutsideHost_) {
        isOutsideHost_ = false;
        if (auto changed = onTearOffStateChanged_) changed(false);
    }
    popCursor();
    // The drop callback is also called on a copy, after the cursor is restored.
    if (auto dropped = onTearOffDropped_; wasOutside && dropped) dropped(p);
}

}  // namespace quil
