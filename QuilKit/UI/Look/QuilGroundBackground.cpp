/*
 * Paints the window backdrop from the product palette's ground stops: a three-stop linear gradient
 * and then a faint white radial glow, both placed according to the layout direction. The widget
 * only holds a palette and repaints when it changes.
 */
#include "QuilKit/UI/Look/QuilGroundBackground.h"

#include "QuilKit/UI/Look/QuilUIPort.h"

#include <QPainter>

namespace quil {

QuilGroundBackground::QuilGroundBackground(QuilProductPalette palette, QWidget* parent)
    : QWidget(parent), palette_(palette) {
    // WA_OpaquePaintEvent tells Qt that the gradient covers every pixel, so Qt skips erasing the
    // background first.
    setAttribute(Qt::WA_OpaquePaintEvent);
}

void QuilGroundBackground::setProductPalette(QuilProductPalette palette) {
    // Setting the same palette returns early without scheduling a repaint.
    if (palette == palette_) return;
    palette_ = palette;
    update();
}

void QuilGroundBackground::paint(QPainter& painter, const QRectF& rect, QuilProductPalette palette,
                                 Qt::LayoutDirection direction) {
    const auto stops = groundStops(palette);
    painter.save();
    painter.fillRect(rect, ui::linearGradient(rect, QuilUnitPoint::topLeading, QuilUnitPoint::bottomTrailing, direction,
                                              ui::evenStops({ui::color(stops.topLeft), ui::color(stops.middle),
                                                             ui::color(stops.bottomRight)})));
    // Fading to transparent white rather than transparent black keeps the glow from greying.
    painter.fillRect(rect, ui::radialGradient(rect, QuilUnitPoint::topLeading, direction, 20, 520,
                                              QColor::fromRgbF(1, 1, 1, 0.09f), QColor::fromRgbF(1, 1, 1, 0)));
    painter.restore();
}

void QuilGroundBackground::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    paint(painter, QRectF(rect()), palette_, layoutDirection());
}

}  // namespace quil
