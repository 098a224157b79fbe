/*
 * Draws the bar through one static paint routine that paintEvent and any other painter can share:
 * the track capsule first, then a tint capsule whose width comes from fillWidth, anchored to the
 * leading edge of the painter's layout direction. setRatio only stores the new share and tint and
 * asks for a repaint.
 */
#include "QuilKit/AIViews/QuilCompactProgressBar.h"

#include "QuilKit/Foundation/QuilGlassTokens.h"
#include "QuilKit/UI/Look/QuilUIPort.h"

#include <QPainter>

#include <algorithm>
#include <cmath>

namespace quil {

QuilCompactProgressBar::QuilCompactProgressBar(double ratio, QColor tint, QWidget* parent)
    : QWidget(parent), ratio_(ratio), tint_(tint) {
    setAttribute(Qt::WA_TranslucentBackground);
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    setFixedHeight(kHeight);
}

void QuilCompactProgressBar::setRatio(double ratio, QColor tint) {
    ratio_ = ratio;
    tint_ = tint;
    update();
}

double QuilCompactProgressBar::fillWidth(double ratio, double width) {
    // The test !(width > 0) also turns a NaN width into no fill.
    if (std::isnan(ratio) || !(width > 0)) return 0;
    const double share = std::clamp(ratio, 0.0, 1.0);
    if (share <= 0) return 0;
    // Example: ratio 0.01 over a 120 track gives 1.2, raised to the 4 stub; the outer max lets a
    // 3-wide track still get the 4 stub.
    return std::min(std::max(share * width, kMinimumFill), std::max(width, kMinimumFill));
}

void QuilCompactProgressBar::paint(QPainter& painter, const QRectF& rect, double ratio, const QColor& tint) {
    painter.save();
    painter.setRenderHint(QPainter::Antialiasing);
    painter.fillPath(ui::capsule(rect), ui::color(QuilGlassTokens::surface2));
    const double fill = fillWidth(ratio, rect.width());
    if (fill > 0) {
        const bool rtl = painter.layoutDirection() == Qt::RightToLeft;
        const QRectF filled(rtl ? rect.right() - fill : rect.left(), rect.top(), fill, rect.height());
        painter.fillPath(ui::capsule(filled), tint);
    }
    painter.restore();
}

QSize QuilCompactProgressBar::sizeHint() const { return {120, kHeight}; }

void QuilCompactProgressBar::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    // Copied to the painter because paint reads the direction from it, so a right-to-left widget
    // fills from the right.
    painter.setLayoutDirection(layoutDirection());
    paint(painter, QRectF(0, 0, width(), kHeight), ratio_, tint_);
}

}  // namespace quil
