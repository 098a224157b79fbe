#pragma once
// The small indeterminate spinner of running work: twelve spokes whose brightness turns once a
// second. It turns only while it is visible.
#include <QBasicTimer>
#include <QWidget>

namespace quil {

class QuilActivityIndicator : public QWidget {
    Q_OBJECT
public:
    // The small control size.
    static constexpr int kSmallSide = 16;
    static constexpr int kSpokes = 12;

    explicit QuilActivityIndicator(QWidget* parent = nullptr);

    // Which spoke is the brightest, 0 to kSpokes - 1.
    int phase() const { return phase_; }
    bool isAnimating() const { return timer_.isActive(); }

    QSize sizeHint() const override;

    static void paint(QPainter& painter, const QRectF& rect, int phase, const QColor& color);

protected:
    void paintEvent(QPaintEvent* event) override;
    void showEvent(QShowEvent* event) override;
    void hideEvent(QHideEvent* event) override;
    void timerEvent(QTimerEvent* event) override;

private:
    QBasicTimer timer_;
    int phase_ = 0;
};

}  // namespace quil
