#include "Hivelo/Shell/Tray/RAMTrayImage.h"

#include <QIconEngine>
#include <QPainter>
#include <QPixmap>

#include <algorithm>
#include <cmath>
#include <utility>

namespace hivelo {

namespace {

class RAMTrayIconEngine final : public QIconEngine {
public:
    RAMTrayIconEngine(RAMTrayImage image, std::optional<QColor> tint) : image_(std::move(image)), tint_(tint) {}

    void paint(QPainter* painter, const QRect& rect, QIcon::Mode, QIcon::State) override {
        image_.paint(*painter, QRectF(rect), tint_);
    }

    QPixmap pixmap(const QSize& size, QIcon::Mode mode, QIcon::State state) override {
        QImage canvas(size, QImage::Format_ARGB32_Premultiplied);
        canvas.fill(Qt::transparent);
        {
            QPainter painter(&canvas);
            paint(&painter, QRect(QPoint(0, 0), size), mode, state);
        }
        return QPixmap::fromImage(std::move(canvas));
    }

    QSize actualSize(const QSize& size, QIcon::Mode, QIcon::State) override {
        const QSizeF natural = image_.size();
        if (natural.isEmpty() || size.isEmpty()) return size;
        const double scale = std::min(size.width() / natural.width(), size.height() / natural.height());
        return QSize(std::max(1, int(std::floor(natural.width() * scale))),
                     std::max(1, int(std::floor(natural.height() * scale))));
    }

    QList<QSize> availableSizes(QIcon::Mode, QIcon::State) override {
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

void RAMTrayImage::paint(QPainter& painter, const QRectF& target, std::optional<QColor> templateTint) const {
    if (!drawing_ || size_.isEmpty() || target.isEmpty()) return;
    const double scale = std::min(target.width() / size_.width(), target.height() / size_.height());
    const QSizeF drawn = size_ * scale;
    const QPointF origin(target.x() + (target.width() - drawn.width()) / 2,
                         target.y() + (target.height() - drawn.height()) / 2);
    if (isTemplate_ && templateTint) {
        // Drawn apart first, so the tint replaces only this image's colours.
        const double ratio = painter.device() ? painter.device()->devicePixelRatioF() : 1.0;
        QImage layer = toImage(scale * ratio, templateTint);
        layer.setDevicePixelRatio(ratio);
        painter.drawImage(QRectF(origin, drawn), layer);
        return;
    }
    painter.save();
    painter.setRenderHint(QPainter::Antialiasing, true);
    painter.setRenderHint(QPainter::TextAntialiasing, true);
    painter.translate(origin);
    painter.scale(scale, scale);
    drawing_(painter);
    painter.restore();
}

QImage RAMTrayImage::toImage(double pixelRatio, std::optional<QColor> templateTint) const {
    const QSize pixels(std::max(1, int(std::ceil(size_.width() * pixelRatio))),
                       std::max(1, int(std::ceil(size_.height() * pixelRatio))));
    QImage image(pixels, QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::transparent);
    if (!drawing_) return image;
    QPainter painter(&image);
    painter.setRenderHint(QPainter::Antialiasing, true);
    painter.setRenderHint(QPainter::TextAntialiasing, true);
    painter.scale(pixelRatio, pixelRatio);
    drawing_(painter);
    if (isTemplate_ && templateTint) {
        painter.resetTransform();
        painter.setCompositionMode(QPainter::CompositionMode_SourceIn);
        painter.fillRect(image.rect(), *templateTint);
    }
    return image;
}

QIcon RAMTrayImage::toIcon(std::optional<QColor> templateTint) const {
    return QIcon(new RAMTrayIconEngine(*this, templateTint));
}

}  // namespace hivelo
