/*
 * Picks PNG bytes from clipboard contents, converting TIFF or a plain image when no PNG is
 * offered.
 */
#include "QuilKit/UI/Desktop/QuilQtClipboardImageSource.h"

#include <QBuffer>
#include <QClipboard>
#include <QGuiApplication>
#include <QImage>
#include <QMimeData>

namespace quil {
namespace {

std::optional<std::string> encodePNG(const QImage& image) {
    if (image.isNull()) return std::nullopt;
    QByteArray bytes;
    QBuffer buffer(&bytes);
    // Any failure, or an encoding that produced no bytes, gives none rather than an empty string.
    if (!buffer.open(QIODevice::WriteOnly) || !image.save(&buffer, "PNG") || bytes.isEmpty()) return std::nullopt;
    return bytes.toStdString();
}

}  // namespace

std::optional<std::string> QuilQtClipboardImageSource::pngData(const QMimeData* data) {
    if (!data) return std::nullopt;
    if (const QByteArray png = data->data(QStringLiteral("image/png")); !png.isEmpty()) return png.toStdString();
    if (const QByteArray tiff = data->data(QStringLiteral("image/tiff")); !tiff.isEmpty())
        if (auto converted = encodePNG(QImage::fromData(tiff, "TIFF"))) return converted;
    if (data->hasImage()) return encodePNG(qvariant_cast<QImage>(data->imageData()));
    return std::nullopt;
}

std::optional<std::string> QuilQtClipboardImageSource::pngData() {
    QClipboard* clipboard = QGuiApplication::clipboard();
    // None when Qt gives no clipboard.
    return clipboard ? pngData(clipboard->mimeData()) : std::nullopt;
}

}  // namespace quil
