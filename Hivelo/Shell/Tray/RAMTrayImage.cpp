/*
 * Turns a stored drawing into pixels or into a QIcon. paint() uses drawsSquareFormIn to choose
 * between the wide picture and the square form for the slot, then scales the chosen form to fit
 * and centres it. A template image with a tint is first drawn off screen by renderForm and
 * recoloured there. toIcon wraps a copy of the image in an engine whose painting, pixmaps and size
 * answers all go back through paint and drawnSizeIn, so Qt's icon code sees the same choice of
 * form.
 */
#include "Hivelo/Shell/Tray/RAMTrayImage.h"

#include <QIconEngine>
#include <QPainter>
#include <QPixmap>

#include <algorithm>
#include <cmath>
#include <utility>

namespace hivelo {

namespace {

// Gives the largest size with the aspect of `natural` that fits in `slot`. For example, 92x22 in a
// 24x24 slot uses min(24/92 ≈ 0.261, 24/22 ≈ 1.09) = 0.261 and gives about 24x5.74. If either size
// is empty, the result is empty.
QSizeF fitted(QSizeF natural, QSizeF slot) {
    if (natural.isEmpty() || slot.isEmpty()) return QSizeF();
    return natural * std::min(slot.width() / natural.width(), slot.height() / natural.height());
}

class RAMTrayIconEngine final : public QIconEngine {
public:
    RAMTrayIconEngine(RAMTrayImage image, std::optional<QColor> tint) : image_(std::move(image)), tint_(tint) {}

    // Mode and state are ignored; the tint fixed at construction is used for every call.
    void paint(QPainter* painter, const QRect& rect, QIcon::Mode, QIcon::State) override {
        image_.paint(*painter, QRectF(rect), tint_);
    }

    // Draws at one pixel per point into a transparent canvas of the requested size. The inner
    // block ends the painter before the canvas becomes a pixmap.
    QPixmap pixmap(const QSize& size, QIcon::Mode mode, QIcon::State state) override {
        QImage canvas(size, QImage::Format_ARGB32_Premultiplied);
        canvas.fill(Qt::transparent);
        {
            QPainter painter(&canvas);
            paint(&painter, QRect(QPoint(0, 0), size), mode, state);
        }
        return QPixmap::fromImage(std::move(canvas));
    }

    // QIcon::paint hands the engine only this much of the slot, so a square form says it takes
    // the whole square.
    QSize actualSize(const QSize& size, QIcon::Mode, QIcon::State) override {
        // The 1e-6 keeps float error such as 23.9999999 from flooring to 23, and each side is at
        // least 1. If nothing would be drawn, the requested size is returned unchanged.
        const QSizeF drawn = image_.drawnSizeIn(QSizeF(size));
        if (drawn.isEmpty()) return size;
        return QSize(std::max(1, int(std::floor(drawn.width() + 1e-6))),
                     std::max(1, int(std::floor(drawn.height() + 1e-6))));
    }

    // Offers sizes at 1x and 2x. With a square form of side 22 these are 22x22 and 44x44;
    // otherwise a 92x22 picture offers 92x22 and 184x44.
    QList<QSize> availableSizes(QIcon::Mode, QIcon::State) override {
        if (image_.hasSquareForm()) {
            const int side = int(std::ceil(image_.squareSide()));
            return {QSize(side, side), QSize(side * 2, side * 2)};
        }
        const QSizeF natural = image_.size();
        return {QSize(int(std::ceil(natural.width())), int(std::ceil(natural.height()))),
                QSize(int(std::ceil(natural.width() * 2)), int(std::ceil(natural.height() * 2)))};
    }

    QIconEngine* clone() const override { return new RAMTrayIconEngine(image_, tint_); }
    QString key() const override { return QStringLiteral("RAMTrayIconEngine"); }

private:
    RAMTrayImage image_;
    std::optional<QColor> tint_;
};

}  // namespace

RAMTrayImage::RAMTrayImage(QSizeF size, bool isTemplate, Drawing drawing)
    : size_(size), isTemplate_(isTemplate), drawing_(std::move(drawing)) {}

// Copies this image and adds the square form to the copy; the image it is called on keeps its old
// state.
RAMTrayImage RAMTrayImage::withSquareForm(double side, Drawing drawing) const {
    RAMTrayImage image = *this;
    image.squareSide_ = side;
    image.squareDrawing_ = std::move(drawing);
    return image;
}

bool RAMTrayImage::drawsSquareFormIn(QSizeF slot) const {
    // Needs a square drawing, a positive side (the negated test also rejects NaN) and a non-empty
    // slot.
    if (!squareDrawing_ || !(squareSide_ > 0) || slot.isEmpty()) return false;
    // In the 24x24 slot the wide picture would be 5.74 high, below 0.8 × 24 = 19.2, so the square
    // form is drawn. In a 92x24 slot it stays 22 high and the picture is kept.
    return fitted(size_, slot).height() < kSquareFormBelowHeightShare * slot.height();
}

QSizeF RAMTrayImage::drawnSizeIn(QSizeF slot) const {
    if (drawsSquareFormIn(slot)) return fitted(QSizeF(squareSide_, squareSide_), slot);
    return fitted(size_, slot);
}

void RAMTrayImage::paint(QPainter& painter, const QRectF& target, std::optional<QColor> templateTint) const {
    // Nothing is drawn without a wide drawing, with an empty picture size, or with an empty
    // target.
    if (!drawing_ || size_.isEmpty() || target.isEmpty()) return;
    const bool square = drawsSquareFormIn(target.size());
    const QSizeF natural = square ? QSizeF(squareSide_, squareSide_) : size_;
    const Drawing& drawing = square ? squareDrawing_ : drawing_;
    const double scale = std::min(target.width() / natural.width(), target.height() / natural.height());
    const QSizeF drawn = natural * scale;
    // Centres the scaled form, leaving equal margins on the side that has room to spare.
    const QPointF origin(target.x() + (target.width() - drawn.width()) / 2,
                         target.y() + (target.height() - drawn.height()) / 2);
    // The layer is rendered at scale × device pixel ratio so its pixels match the device. Tagging
    // it with that ratio lets drawImage map it back to `drawn` in points.
    if (isTemplate_ && templateTint) {
        // Drawn apart first, so the tint replaces only this image's colours.
        const double ratio = painter.device() ? painter.device()->devicePixelRatioF() : 1.0;
        QImage layer = renderForm(natural, drawing, scale * ratio, templateTint);
        layer.setDevicePixelRatio(ratio);
        painter.drawImage(QRectF(origin, drawn), layer);
        return;
    }
    // save/restore keeps this image's transform and render hints off the caller's painter.
    painter.save();
    painter.setRenderHint(QPainter::Antialiasing, true);
    painter.setRenderHint(QPainter::TextAntialiasing, true);
    painter.translate(origin);
    painter.scale(scale, scale);
    drawing(painter);
    painter.restore();
}

QImage RAMTrayImage::renderForm(const QSizeF& size, const Drawing& drawing, double pixelRatio,
                                std::optional<QColor> templateTint) const {
    // Pixel sizes are rounded up and kept at least 1, so the QImage is never empty.
    const QSize pixels(std::max(1, int(std::ceil(size.width() * pixelRatio))),
                       std::max(1, int(std::ceil(size.height() * pixelRatio))));
    QImage image(pixels, QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::transparent);
    if (!drawing) return image;
    QPainter painter(&image);
    painter.setRenderHint(QPainter::Antialiasing, true);
    painter.setRenderHint(QPainter::TextAntialiasing, true);
    painter.scale(pixelRatio, pixelRatio);
    drawing(painter);
    // SourceIn keeps the alpha already drawn and replaces every colour with the tint. The
    // transform is reset so the fill covers the whole image in pixels.
    if (isTemplate_ && templateTint) {
        painter.resetTransform();
        painter.setCompositionMode(QPainter::CompositionMode_SourceIn);
        painter.fillRect(image.rect(), *templateTint);
    }
    return image;
}

QImage RAMTrayImage::toImage(double pixelRatio, std::optional<QColor> templateTint) const {
    // Always renders the wide picture, never the square form.
    return renderForm(size_, drawing_, pixelRatio, templateTint);
}

QIcon RAMTrayImage::toIcon(std::optional<QColor> templateTint) const {
    // The QIcon owns the engine, and the engine holds its own copy of this image.
    return QIcon(new RAMTrayIconEngine(*this, templateTint));
}

}  // namespace hivelo
