/*
 * Shows one application's emblem at a fixed square size, drawing it through a static paint that
 * other marks reuse.
 */
#include "QuilKit/UI/Emblems/QuilAppEmblem.h"

#include "QuilKit/UI/Emblems/QuilEmblemRenderer.h"

#include <QPainter>

#include <cmath>

namespace quil {

QuilAppEmblem::QuilAppEmblem(QuilAppIdentity app, double size, bool asTemplate, QWidget* parent)
    : QWidget(parent), app_(app), size_(size), asTemplate_(asTemplate) {
    setAttribute(Qt::WA_TranslucentBackground);
    setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
}

QSize QuilAppEmblem::sizeHint() const {
    // A non-finite or non-positive size hints 0 by 0; otherwise it rounds up, so 20.4 points asks
    // for 21.
    const int side = std::isfinite(size_) && size_ > 0 ? static_cast<int>(std::ceil(size_)) : 0;
    return {side, side};
}

void QuilAppEmblem::paint(QPainter& painter, const QRectF& rect, QuilAppIdentity app, double size, bool asTemplate,
                          const QColor& templateColor) {
    // Always the 2x image: sharp on high-density screens, smoothly reduced elsewhere.
    const auto emblem = QuilEmblemRenderer::image(app, size, 2, asTemplate);
    if (emblem->image.isNull() || rect.isEmpty()) return;
    // The target is the largest square centred in rect: a 40 by 30 rect gives a 30 by 30 square
    // shifted 5 right.
    const double side = std::min(rect.width(), rect.height());
    const QRectF target(rect.center().x() - side / 2, rect.center().y() - side / 2, side, side);
    painter.save();
    painter.setRenderHint(QPainter::SmoothPixmapTransform);
    if (asTemplate) {
        QImage tinted = emblem->image.copy();
        QPainter tint(&tinted);
        // SourceIn keeps the copy's alpha and replaces its colour, so the emblem's shape comes out
        // in templateColor.
        tint.setCompositionMode(QPainter::CompositionMode_SourceIn);
        tint.fillRect(QRectF(QPointF(0, 0), tinted.deviceIndependentSize()), templateColor);
        tint.end();
        painter.drawImage(target, tinted);
    } else {
        painter.drawImage(target, emblem->image);
    }
    painter.restore();
}

void QuilAppEmblem::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    const double side = std::isfinite(size_) && size_ > 0 ? size_ : 0;
    // The frame is centred in the widget, so a 30 by 30 widget with size 20 paints at (5, 5, 20,
    // 20).
    const QRectF frame(QPointF(width() / 2.0 - side / 2, height() / 2.0 - side / 2), QSizeF(side, side));
    paint(painter, frame, app_, size_, asTemplate_, palette().color(foregroundRole()));
}

}  // namespace quil
