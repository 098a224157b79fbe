/*
 * Places combinations of PNG, TIFF, generic image and text data on the real clipboard and checks
 * that QuilQtClipboardImageSource yields PNG bytes from the best source, PNG then TIFF then any
 * image, or nothing. QuilFeedbackService::readScreenshotFromPasteboard must hand back the same
 * bytes labelled image/png.
 */
#include "QuilKit/Services/QuilFeedbackService.h"
#include "QuilKit/UI/Desktop/QuilQtClipboardImageSource.h"

#include <QBuffer>
#include <QClipboard>
#include <QGuiApplication>
#include <QImage>
#include <QMimeData>
#include <gtest/gtest.h>

using namespace quil;

namespace {

// A solid 6 by 4 image, so one pixel and the size are enough to tell which source was used.
QImage swatch(QColor colour) {
    QImage image(6, 4, QImage::Format_ARGB32);
    image.fill(colour);
    return image;
}

QByteArray encoded(const QImage& image, const char* format) {
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, format);
    return bytes;
}

// Gives an empty image when no data came back.
QImage decoded(const std::optional<std::string>& png) {
    if (!png) return {};
    return QImage::fromData(QByteArray::fromStdString(*png), "PNG");
}

}  // namespace

TEST(QtClipboardImageSource, PrefersPNGThenTIFFThenAnyImage) {
    const QImage red = swatch(Qt::red), green = swatch(Qt::green), blue = swatch(Qt::blue);
    const QByteArray redPNG = encoded(red, "PNG");
    const QByteArray greenTIFF = encoded(green, "TIFF");
    // Fails here when the TIFF image-format plugin is absent, since the rows need TIFF bytes.
    ASSERT_FALSE(greenTIFF.isEmpty()) << "TIFF support (qt6-image-formats-plugins)";
    struct Row {
        const char* what;
        QByteArray png, tiff;
        std::optional<QImage> image;
        QString text;
        std::optional<QColor> expected;
    } rows[] = {
        {"PNG wins", redPNG, greenTIFF, blue, {}, QColor(Qt::red)},
        {"TIFF when no PNG", {}, greenTIFF, blue, {}, QColor(Qt::green)},
        {"any image when neither", {}, {}, blue, {}, QColor(Qt::blue)},
        {"a broken TIFF gives way to the image", {}, QByteArray("II*\0broken", 10), blue, {}, QColor(Qt::blue)},
        {"text only", {}, {}, std::nullopt, QStringLiteral("not a picture"), std::nullopt},
        {"nothing usable", {}, QByteArray("junk"), std::nullopt, {}, std::nullopt},
    };
    QuilQtClipboardImageSource source;
    for (const auto& row : rows) {
        SCOPED_TRACE(row.what);
        // The clipboard takes ownership of the MIME data handed to setMimeData, so it is not
        // deleted here.
        auto* data = new QMimeData;
        if (!row.png.isEmpty()) data->setData(QStringLiteral("image/png"), row.png);
        if (!row.tiff.isEmpty()) data->setData(QStringLiteral("image/tiff"), row.tiff);
        if (row.image) data->setImageData(*row.image);
        if (!row.text.isEmpty()) data->setText(row.text);
        QGuiApplication::clipboard()->setMimeData(data);
        const auto png = source.pngData();
        if (!row.expected) {
            EXPECT_EQ(png, std::nullopt);
            EXPECT_EQ(QuilFeedbackService::readScreenshotFromPasteboard(source), std::nullopt);
            continue;
        }
        ASSERT_TRUE(png.has_value());
        const QImage image = decoded(png);
        ASSERT_EQ(image.size(), QSize(6, 4));
        // The centre pixel's colour shows which of the three sources was converted.
        EXPECT_EQ(image.pixelColor(3, 2).rgb(), row.expected->rgb());
        if (row.expected == QColor(Qt::red)) {
            // When PNG data is present its bytes come back unchanged rather than decoded and
            // encoded again.
            EXPECT_EQ(*png, redPNG.toStdString()) << "PNG bytes pass as they are";
        }
        const auto shot = QuilFeedbackService::readScreenshotFromPasteboard(source);
        ASSERT_TRUE(shot.has_value());
        EXPECT_EQ(shot->mimeType, "image/png");
        EXPECT_EQ(shot->data, *png);
    }
    QGuiApplication::clipboard()->clear();
    // With the clipboard cleared, no image is found.
    EXPECT_EQ(source.pngData(), std::nullopt);
}
