#pragma once
// A frameless floating panel that the user moves by dragging anywhere on its content, with its
// own drag tracking reported through callbacks.
//
// Qt hands pointer events to the widget under the pointer, so the panel watches its own window's
// events through an application event filter, before any of its widgets sees them. A press on an
// interactive control (line edit, text edit, slider, scroll bar, spin box, or a widget that
// derives from QuilCustomDragTrackingView) never starts a drag; any other widget receives every
// event until the pointer has travelled 4 points, after which the panel follows the pointer and
// swallows the drag. The release that ends a drag is replaced by one far outside the window, so
// a button that saw the press ends its tracking without firing.
//
// Geometry is in Qt's top-left screen coordinates: the frame's origin is its top-left corner.
#include <QPointF>
#include <QRect>
#include <QWidget>

#include <functional>

class QMouseEvent;

namespace quil {

// Widgets that track drags themselves derive from this (it has nothing to implement), so a press
// on them never moves the panel.
class QuilCustomDragTrackingView {
public:
    virtual ~QuilCustomDragTrackingView() = default;
};

class QuilDraggableFloatingPanel : public QWidget {
    Q_OBJECT
public:
    // The travel after a press that starts a drag.
    static constexpr double kDragThreshold = 4;
    // Where the substitute release lands, in window coordinates.
    static constexpr QPointF kSubstituteReleasePoint{-10000, -10000};

    explicit QuilDraggableFloatingPanel(QWidget* parent = nullptr);
    ~QuilDraggableFloatingPanel() override;

    std::function<void()> onEscapePressed;
    // Once when a drag starts, with the panel's new frame.
    std::function<void(QRect)> onDragBegan;
    // After every move during a drag, with the frame.
    std::function<void(QRect)> onDragMoved;
    // When a drag ends with a release, with the frame's origin.
    std::function<void(QPoint)> onDragEnded;
    // When a drag in progress is cancelled (Escape, losing activation, hiding).
    std::function<void()> onDragCancelled;
    // Where the pointer is, in screen coordinates; the cursor's position unless replaced.
    std::function<QPointF()> screenMouseLocationProvider;

    bool isTrackingPotentialDrag() const { return trackingPotentialDrag_; }
    bool isDragging() const { return didStartDragging_; }

    // Whether a press on `widget` belongs to a control that tracks drags itself: the widget or
    // one of its ancestors is such a control.
    static bool isInteractiveControlThatTracksDrag(const QWidget* widget);

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    void changeEvent(QEvent* event) override;
    void hideEvent(QHideEvent* event) override;

private:
    // Each returns whether the event was taken.
    bool handlePress(QMouseEvent* event);
    bool handleMove();
    bool handleRelease(QMouseEvent* event);
    void resetDragState(bool notifyCancelled);
    void moveBy(QPointF travel);

    bool trackingPotentialDrag_ = false;
    bool didStartDragging_ = false;
    bool pushedClosedHandCursor_ = false;
    bool sendingSubstitute_ = false;
    QPointF dragStartScreenPoint_;
    QPoint dragStartWindowOrigin_;
};

}  // namespace quil
