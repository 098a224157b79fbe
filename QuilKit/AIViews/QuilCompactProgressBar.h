#pragma once
// A thin capsule bar (5 pt high, as wide as it is given) that shows a spent share of a budget:
// the surface2 track, and over it the fill in its tint, at least a 4 pt stub for any spending.
#include <QColor>
#include <QWidget>

namespace quil {

class QuilCompactProgressBar : public QWidget {
    Q_OBJECT
public:
    static constexpr int kHeight = 5;
    static constexpr double kMinimumFill = 4;

    QuilCompactProgressBar(double ratio, QColor tint, QWidget* parent = nullptr);

    double ratio() const { return ratio_; }
    QColor tint() const { return tint_; }
    void setRatio(double ratio, QColor tint);

    // The width of the fill over a track `width` wide: the share clamped to 0…1 times the width,
    // at least kMinimumFill when the share is above 0; nothing for a share that is not a number.
    static double fillWidth(double ratio, double width);
    static void paint(QPainter& painter, const QRectF& rect, double ratio, const QColor& tint);

    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    double ratio_;
    QColor tint_;
};

}  // namespace quil
