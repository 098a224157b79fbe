/*
 * Builds the tray gallery's images by rendering fixed memory samples in every tray style through
 * RAMTrayBitmapRenderer and laying the results out on grid sheets with QPainter. sheet draws each
 * rendered picture enlarged by kScale, one row per sample and one column per style. squareSheet
 * instead passes each picture through slot, which paints it into a square slot as a host would,
 * and shows that slot at its true size beside a blocky enlargement, with the controller's tooltip
 * under each row. onEveryPanel runs either sheet builder for dark and light panels with pressure
 * colours on and off, and names each resulting scene.
 */
#include "TrayGalleryScenes.h"

#include "TrayFixtures.h"

#include "Hivelo/Shell/Tray/MenuBarRAMController.h"
#include "Hivelo/Shell/Tray/RAMTrayBitmapRenderer.h"
#include "QuilKit/UI/Look/QuilUIPort.h"

#include <QPainter>

namespace traygallery {

namespace {

using hivelo::MemoryPressureLevel;
using hivelo::RAMTrayDisplayStyle;

// Enlargement factor for sheet: it multiplies each picture's size and the height of every row.
constexpr double kScale = 3;

const RAMTrayDisplayStyle kStyles[] = {RAMTrayDisplayStyle::stackedDual, RAMTrayDisplayStyle::compactInline,
                                       RAMTrayDisplayStyle::gaugeAndPercent, RAMTrayDisplayStyle::iconOnly};
// Headings for kStyles, looked up by the same index, so the two arrays must keep the same order
// and length.
const char* const kStyleNames[] = {"stackedDual", "compactInline", "gaugeAndPercent", "iconOnly"};

// A sample, and what the sheet writes beside it.
struct Row {
    const char* label;
    hivelo::VirtualMemorySnapshot snapshot;
};

QImage sheet(bool dark, bool semantic) {
    const Row rows[] = {
        {"normal 42% · no swap", traytest::sample(42, 0)},
        {"warning 63% · 1.2 GB", traytest::sample(63, 1'200'000'000, MemoryPressureLevel::warning)},
        {"normal 80% · 9.96 GB", traytest::sample(80, 9'960'000'000)},
        {"critical 93% · 12 GB", traytest::sample(93, 12'000'000'000, MemoryPressureLevel::critical)},
    };
    const auto& styles = kStyles;
    const QColor panel = dark ? QColor(32, 33, 36) : QColor(236, 236, 236);
    const QColor ink = dark ? QColor(Qt::white) : QColor(Qt::black);
    // cell is computed in double and truncated to int: 130 * 3 / 3 * 3 = 390, so the column pitch
    // is 406. rowHeight is int(22 * 3) + 12 = 78. With four styles and four rows the image is 190
    // + 4 * 406 = 1814 by 34 + 4 * 78 + 8 = 354 pixels.
    const int labelWidth = 190, cell = 130 * kScale / 3 * 3, rowHeight = int(22 * kScale) + 12, top = 34;
    QImage image(labelWidth + int(std::size(styles)) * (cell + 16), top + int(std::size(rows)) * rowHeight + 8,
                 QImage::Format_ARGB32_Premultiplied);
    image.fill(panel);
    QPainter p(&image);
    p.setRenderHint(QPainter::Antialiasing);
    p.setFont(quil::ui::font(12, quil::QuilFontWeight::semibold));
    p.setPen(ink);
    p.drawText(QRectF(10, 6, labelWidth, 20), Qt::AlignLeft | Qt::AlignVCenter,
               QStringLiteral("%1 · %2").arg(dark ? "dark" : "light", semantic ? "pressure colours" : "plain"));
    for (int c = 0; c < int(std::size(styles)); ++c) {
        p.drawText(QRectF(labelWidth + c * (cell + 16), 6, cell, 20), Qt::AlignLeft | Qt::AlignVCenter,
                   QString::fromLatin1(kStyleNames[c]));
    }
    for (int r = 0; r < int(std::size(rows)); ++r) {
        // Top edge of this sample's row, below the 34-pixel heading strip.
        const double y = top + r * rowHeight;
        p.setFont(quil::ui::font(11));
        p.setPen(ink);
        p.drawText(QRectF(10, y, labelWidth - 16, 22 * kScale), Qt::AlignLeft | Qt::AlignVCenter,
                   QString::fromUtf8(rows[r].label));
        for (int c = 0; c < int(std::size(styles)); ++c) {
            // The configuration is built fresh for each style, so only trayStyle and
            // useSemanticTrayColors change between columns.
            const auto picture = hivelo::RAMTrayBitmapRenderer::render(rows[r].snapshot,
                                                                       traytest::trayConfig(styles[c], semantic), dark);
            const QSizeF size = picture.size() * kScale;
            // Template pictures are tinted with the panel's ink so they contrast with the
            // background; every other picture is passed no colour.
            picture.paint(p, QRectF(QPointF(labelWidth + c * (cell + 16), y), size),
                          picture.isTemplate() ? std::optional<QColor>(ink) : std::nullopt);
        }
    }
    return image;
}

// The item as an XEmbed host paints it into its slot of `side` pixels.
QImage slot(const hivelo::RAMTrayImage& picture, int side, QColor panel, QColor ink) {
    // Fills the whole square with the panel colour first, because the icon is drawn over it and
    // may not cover every pixel.
    QImage image(side, side, QImage::Format_ARGB32_Premultiplied);
    image.fill(panel);
    QPainter p(&image);
    // The icon is stretched to the full square, so the same picture is drawn at 22 and at 24
    // pixels.
    picture.toIcon(picture.isTemplate() ? std::optional<QColor>(ink) : std::nullopt).paint(&p, image.rect());
    return image;
}

QImage squareSheet(bool dark, bool semantic) {
    const Row rows[] = {
        {"normal 42% · no swap", traytest::sample(42, 0)},
        {"warning 63% · 1.2 GB", traytest::sample(63, 1'200'000'000, MemoryPressureLevel::warning)},
        {"normal 80% · 9.96 GB", traytest::sample(80, 9'960'000'000)},
        {"critical 100% · 123 GB", traytest::sample(100, 123'000'000'000, MemoryPressureLevel::critical)},
    };
    const auto& styles = kStyles;
    const int sides[] = {22, 24};
    constexpr int zoom = 4;
    const QColor panel = dark ? QColor(32, 33, 36) : QColor(236, 236, 236);
    const QColor ink = dark ? QColor(Qt::white) : QColor(Qt::black);
    const QColor frame = dark ? QColor(90, 94, 102) : QColor(170, 174, 182);
    // A cell: the slot at its true size, then four times as large.
    const int cellWidth = 24 + 10 + 24 * zoom + 18;
    // Two sides per style: 2 * 148 + 14 = 310 pixels per style column, giving an image 170 + 4 *
    // 310 = 1410 pixels wide.
    const int styleWidth = int(std::size(sides)) * cellWidth + 14;
    // figureHeight is the enlarged 24-pixel slot (96 pixels), plus 34 pixels for the tooltip line
    // and spacing.
    const int labelWidth = 170, top = 74, figureHeight = 24 * zoom, rowHeight = figureHeight + 34;
    QImage image(labelWidth + int(std::size(styles)) * styleWidth, top + int(std::size(rows)) * rowHeight + 6,
                 QImage::Format_ARGB32_Premultiplied);
    image.fill(panel);
    QPainter p(&image);
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(ink);
    p.setFont(quil::ui::font(12, quil::QuilFontWeight::semibold));
    p.drawText(QRectF(10, 6, 600, 20), Qt::AlignLeft | Qt::AlignVCenter,
               QStringLiteral("square tray slots · %1 · %2").arg(dark ? "dark" : "light",
                                                                 semantic ? "pressure colours" : "plain"));
    for (int c = 0; c < int(std::size(styles)); ++c) {
        const int x = labelWidth + c * styleWidth;
        p.setFont(quil::ui::font(12, quil::QuilFontWeight::semibold));
        p.drawText(QRectF(x, 30, styleWidth, 20), Qt::AlignLeft | Qt::AlignVCenter, QString::fromLatin1(kStyleNames[c]));
        p.setFont(quil::ui::font(10));
        for (int k = 0; k < int(std::size(sides)); ++k) {
            p.drawText(QRectF(x + k * cellWidth, 50, cellWidth, 18), Qt::AlignLeft | Qt::AlignVCenter,
                       QStringLiteral("%1 px, and ×%2").arg(sides[k]).arg(zoom));
        }
    }
    for (int r = 0; r < int(std::size(rows)); ++r) {
        const int y = top + r * rowHeight;
        p.setPen(ink);
        p.setFont(quil::ui::font(11));
        p.drawText(QRectF(10, y, labelWidth - 16, figureHeight), Qt::AlignLeft | Qt::AlignVCenter,
                   QString::fromUtf8(rows[r].label));
        for (int c = 0; c < int(std::size(styles)); ++c) {
            const auto picture = hivelo::RAMTrayBitmapRenderer::render(rows[r].snapshot,
                                                                       traytest::trayConfig(styles[c], semantic), dark);
            for (int k = 0; k < int(std::size(sides)); ++k) {
                const int side = sides[k];
                const int x = labelWidth + c * styleWidth + k * cellWidth;
                const QImage pixels = slot(picture, side, panel, ink);
                // Centres the true-size slot on the figure: for 22 pixels the offset is (96 - 22)
                // / 2 = 37, for 24 it is 36.
                p.drawImage(QPoint(x, y + (figureHeight - side) / 2), pixels);
                // Nearest-neighbour scaling keeps each slot pixel a sharp 4×4 block. The hint
                // stays off afterwards, which does not affect the unscaled true-size draws.
                p.setRenderHint(QPainter::SmoothPixmapTransform, false);
                // The enlargement starts after the 24-pixel space and the 10-pixel gap, so a
                // 22-pixel slot becomes 88 × 88 and a 24-pixel slot 96 × 96.
                const QRect zoomed(x + 24 + 10, y, side * zoom, side * zoom);
                p.drawImage(zoomed, pixels);
                p.setPen(frame);
                p.setBrush(Qt::NoBrush);
                // Moves the frame one pixel up and left so it surrounds the enlarged pixels.
                p.drawRect(zoomed.adjusted(-1, -1, 0, 0));
            }
        }
        // The pen is reset because the loop above leaves the frame colour set.
        p.setPen(ink);
        p.setFont(quil::ui::font(10));
        // The tooltip spans the full image width, under every style's figures for this sample.
        p.drawText(QRectF(10, y + figureHeight + 6, image.width() - 20, 18), Qt::AlignLeft | Qt::AlignVCenter,
                   QStringLiteral("tooltip: ") +
                       QString::fromStdString(hivelo::MenuBarRAMController::buildTooltip(rows[r].snapshot)));
    }
    return image;
}

// A sheet on a dark and a light panel, each with pressure colours and plain.
std::vector<Scene> onEveryPanel(const std::string& prefix, QImage (*draw)(bool dark, bool semantic)) {
    std::vector<Scene> scenes;
    for (const bool dark : {true, false}) {
        for (const bool semantic : {true, false}) {
            // The name is the prefix plus panel and colour mode, e.g. "tray-pictures-" gives
            // "tray-pictures-dark-coloured".
            scenes.push_back({prefix + (dark ? "dark" : "light") + (semantic ? "-coloured" : "-plain"), draw(dark, semantic)});
        }
    }
    return scenes;
}

}  // namespace

// Four scenes, one per panel and colour combination.
std::vector<Scene> squareSlotScenes() { return onEveryPanel("tray-square-slots-", squareSheet); }

std::vector<Scene> pictureScenes() { return onEveryPanel("tray-pictures-", sheet); }

}  // namespace traygallery
