#pragma once
// A region that reports a drag leaving its window (a tear-off) and where such a drag is dropped.
//
// A press starts tracking without moving the window. Once the pointer is 8 points or more from the
// press, the closed-hand cursor shows; the pointer counts as outside when it leaves the window's
// frame grown by 4 points on every side, and each crossing is reported through
// onTearOffStateChanged. A release outside reports false, then the drop point in screen
// coordinates; a release inside (within the margin) reports no drop. The region shows the open-hand
// cursor over its whole area.
#include <QPoint>
#include <QWidget>

#include <functional>

namespace quil {

class QuilTearOffDragRegion : public QWidget {
    Q_OBJECT
public:
    using StateChanged = std::function<void(bool)>;
    using Dropped = std::function<void(QPoint)>;

    static constexpr double kStartDistance = 8;
    static constexpr int kHostMargin = 4;

    QuilTearOffDragRegion(StateChanged onTearOffStateChanged, Dropped onTearOffDropped, QWidget* parent = nullptr);
    ~QuilTearOffDragRegion() override;

    // Replaces both callbacks, as a host does when it rebuilds its view.
    void setCallbacks(StateChanged onTearOffStateChanged, Dropped onTearOffDropped);

    bool isTracking() const { return isTracking_; }
    bool isOutsideHost() const { return isOutsideHost_; }

    // Whether `point` lies outside `hostFrame` grown by the margin.
    static bool isOutside(const QRect& hostFrame, QPoint point);

protected:
    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;

private:
    void popCursor();

    StateChanged onTearOffStateChanged_;
    Dropped onTearOffDropped_;
    bool isTracking_ = false;
    bool isOutsideHost_ = false;
    QPoint startScreenPoint_;
    bool pushedCursor_ = false;
};

}  // namespace quil
