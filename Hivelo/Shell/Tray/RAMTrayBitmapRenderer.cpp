/*
 * Draws the tray item's picture for each of the display styles in the configuration. render picks
 * colours and texts once from the snapshot, then hands RAMTrayImage a drawing closure for the wide
 * form, plus, through withSquareForm, a second closure for a square slot. The helpers place
 * rectangles in y-up terms from the bottom edge and centre figures by their ink. When semantic
 * colours are off, the image is marked as a template, which the tray controller tints with the
 * panel's text colour.
 */
#include "Hivelo/Shell/Tray/RAMTrayBitmapRenderer.h"

#include "QuilKit/UI/Look/QuilUIPort.h"

#include <fmt/format.h>

#include <QFontMetricsF>
#include <QPainter>
#include <QPainterPath>

#include <algorithm>
#include <cmath>
#include <utility>
#include <vector>

namespace hivelo {

namespace {

// A rectangle given y-up from the bottom edge of an image `imageHeight` high, in Qt's y-down terms.
QRectF fromBottom(double x, double y, double width, double height, double imageHeight) {
    // Example: with imageHeight 22, y 12.5 and height 9 give a Qt top of 22 - 12.5 - 9 = 0.5.
    return QRectF(x, imageHeight - y - height, width, height);
}

QColor plainColor(bool isDark) { return isDark ? QColor(Qt::white) : QColor(Qt::black); }

QColor labelColor(bool isDark) {
    // Captions get a partly transparent version of the plain colour, so they read as quieter than
    // the values.
    return isDark ? quil::ui::withAlpha(Qt::white, 0.62) : quil::ui::withAlpha(Qt::black, 0.56);
}

QColor swapColor(bool semantic, bool isDark) {
    if (!semantic) return plainColor(isDark);
    // Without semantic colours, swap is drawn in the plain colour like everything else.
    return isDark ? QColor::fromRgbF(0.36f, 0.77f, 1.0f) : QColor::fromRgbF(0.08f, 0.38f, 0.72f);
}

QFont captionFont() { return quil::ui::font(7.2, quil::QuilFontWeight::bold); }
QFont valueFont() { return quil::ui::font(10, quil::QuilFontWeight::semibold); }
QFont lineFont() { return quil::ui::font(11, quil::QuilFontWeight::semibold); }

void drawCentred(QPainter& painter, const QRectF& rect, const QString& text, const QFont& font, const QColor& color) {
    painter.setFont(font);
    painter.setPen(color);
    painter.drawText(rect, Qt::AlignHCenter | Qt::AlignTop | Qt::TextSingleLine, text);
}

// One line at x, centred vertically by its measured height.
void drawLine(QPainter& painter, double x, double imageWidth, const QString& text, const QFont& font,
              const QColor& color) {
    const double height = QFontMetricsF(font).height();
    // The line's rectangle is as tall as the font's measured height and is placed halfway down the
    // image, running from x to the right edge.
    const QRectF rect(x, (RAMTrayBitmapRenderer::kHeight - height) / 2, imageWidth - x, height);
    painter.setFont(font);
    painter.setPen(color);
    painter.drawText(rect, Qt::AlignLeft | Qt::AlignTop | Qt::TextSingleLine, text);
}

QFont squareFigureFont(double size) { return quil::ui::font(size, quil::QuilFontWeight::semibold); }

// A figure of the square form, its ink centred on `centreX` and its baseline `baseline` points
// above the bottom edge: the first of `texts` whose ink fits `width` when narrowed no further
// than the narrowest squeeze; the last is narrowed as far as it takes.
void drawFigure(QPainter& painter, double centreX, double baseline, double width, const std::vector<std::string>& texts,
                const QFont& font, const QColor& color) {
    // An empty list draws nothing.
    if (texts.empty()) return;
    const QFontMetricsF metrics(font);
    QString text;
    QRectF ink;
    double squeeze = 1;
    // Candidates are tried in order: a text that fits is kept at squeeze 1; a wider one is kept if
    // width/ink width is at least kSquareNarrowestSqueeze; if none qualifies the loop ends on the
    // last text with its own squeeze, however narrow.
    for (std::size_t i = 0; i < texts.size(); ++i) {
        text = quil::ui::text(texts[i]);
        ink = metrics.tightBoundingRect(text);
        squeeze = ink.width() > width ? width / ink.width() : 1;
        if (squeeze >= RAMTrayBitmapRenderer::kSquareNarrowestSqueeze) break;
    }
    painter.save();
    painter.setFont(font);
    painter.setPen(color);
    // The baseline is converted to y-down, and the origin is moved to the centre before scaling,
    // so narrowing shrinks the figure about its centre.
    painter.translate(centreX, RAMTrayBitmapRenderer::kSquareSide - baseline);
    painter.scale(squeeze, 1);
    // Offsetting by the ink's centre, not the advance, centres the visible glyphs regardless of
    // side bearings.
    painter.drawText(QPointF(-ink.center().x(), 0), text);
    painter.restore();
}

// The square form's figures, longest first; the first that fits is drawn: "63%", "63".
std::vector<std::string> squarePercentTexts(double usedPercent) {
    // Example: 62.6 gives "63%" then "63".
    return {RAMTrayBitmapRenderer::percentText(usedPercent), fmt::format("{}", std::llround(usedPercent))};
}

// "1.2G", "1G", "1"; "12G", "12".
std::vector<std::string> squareSwapTexts(std::int64_t swapUsedBytes) {
    const double gigabytes = static_cast<double>(swapUsedBytes) / 1e9;
    std::vector<std::string> texts{RAMTrayBitmapRenderer::swapText(swapUsedBytes)};
    // The "G" without decimals is added only when the first text has one; otherwise it would
    // repeat the first. Edge: 9.96e9 bytes is under 10 and formats as "10.0G", so the list is
    // "10.0G", "10G", "10".
    if (texts.front().find('.') != std::string::npos) texts.push_back(fmt::format("{:.0f}G", gigabytes));
    texts.push_back(fmt::format("{:.0f}", gigabytes));
    return texts;
}

}  // namespace

std::string RAMTrayBitmapRenderer::percentText(double usedPercent) {
    return fmt::format("{}%", std::llround(usedPercent));
}

std::string RAMTrayBitmapRenderer::swapText(std::int64_t swapUsedBytes) {
    const double gigabytes = static_cast<double>(swapUsedBytes) / 1e9;
    // Gigabytes are 1e9 bytes: 1,234,000,000 gives "1.2G", 12,600,000,000 gives "13G".
    return gigabytes < 10 ? fmt::format("{:.1f}G", gigabytes) : fmt::format("{:.0f}G", gigabytes);
}

double RAMTrayBitmapRenderer::usedFraction(const VirtualMemorySnapshot& snapshot) {
    // A zero or negative total yields an empty gauge rather than dividing by it.
    if (snapshot.totalPhysicalBytes <= 0) return 0;
    const double percent = snapshot.usedPercent();
    // The negated comparison also catches NaN, which fails every comparison.
    if (!(percent > 0)) return 0;
    // Over-full readings are capped, e.g. 104% gives 1.0.
    return std::min(percent / 100, 1.0);
}

std::string RAMTrayBitmapRenderer::inlineText(const VirtualMemorySnapshot& snapshot) {
    return "RAM " + percentText(snapshot.usedPercent()) + " \u00B7 " + swapText(snapshot.swapUsedBytes);
}

QColor RAMTrayBitmapRenderer::colorForPressure(MemoryPressureLevel level, double usedPercent, bool isDark) {
    // The worse of the reported level and the percentage decides: at 80% with a normal level the
    // warning colour is used, and at 91% the critical one; critical is tested first so it wins.
    if (level == MemoryPressureLevel::critical || usedPercent >= 90) {
        return isDark ? QColor::fromRgbF(1.0f, 0.39f, 0.48f) : QColor::fromRgbF(0.8f, 0.12f, 0.22f);
    }
    if (level == MemoryPressureLevel::warning || usedPercent >= 78) {
        return isDark ? QColor::fromRgbF(1.0f, 0.72f, 0.3f) : QColor::fromRgbF(0.78f, 0.45f, 0.0f);
    }
    return plainColor(isDark);
}

RAMTrayImage RAMTrayBitmapRenderer::draw(double width, double height, bool isTemplate, RAMTrayImage::Drawing render) {
    return RAMTrayImage(QSizeF(width, height), isTemplate, std::move(render));
}

void RAMTrayBitmapRenderer::drawChipIcon(QPainter& painter, double originX, double height, const QColor& color) {
    painter.save();
    // The chip's body is a 10-point square centred vertically, 2 points in from originX.
    const QRectF body = fromBottom(originX + 2, (height - 10) / 2, 10, 10, height);
    QPainterPath outline;
    outline.addRoundedRect(body, 2, 2);
    painter.setBrush(Qt::NoBrush);
    painter.setPen(QPen(color, 1.4));
    painter.drawPath(outline);
    // The filled core is inset 2.8 points on each side, leaving 4.4 points.
    painter.fillRect(body.adjusted(2.8, 2.8, -2.8, -2.8), color);
    painter.setPen(QPen(color, 1.1));
    for (const double offset : {2.5, 5.0, 7.5}) {
        const double x = body.left() + offset;
        // In y-down terms top - 2.2 points upward and bottom + 2.2 downward, so the three pins on
        // each side stick out of the body.
        painter.drawLine(QPointF(x, body.top()), QPointF(x, body.top() - 2.2));
        painter.drawLine(QPointF(x, body.bottom()), QPointF(x, body.bottom() + 2.2));
    }
    painter.restore();
}

RAMTrayImage RAMTrayBitmapRenderer::render(const VirtualMemorySnapshot& snapshot, const HiveloConfiguration& config,
                                           bool isDarkMenuBar) {
    const bool semantic = config.useSemanticTrayColors;
    const double usedPercent = snapshot.usedPercent();
    const QColor plain = plainColor(isDarkMenuBar);
    const QColor label = labelColor(isDarkMenuBar);
    const QColor pressure =
        semantic ? colorForPressure(snapshot.pressureLevel, usedPercent, isDarkMenuBar) : plain;
    const QColor swap = swapColor(semantic, isDarkMenuBar);
    const QString percent = quil::ui::text(percentText(usedPercent));
    const QString swapValue = quil::ui::text(swapText(snapshot.swapUsedBytes));
    const std::vector<std::string> squarePercents = squarePercentTexts(usedPercent);
    const std::vector<std::string> squareSwaps = squareSwapTexts(snapshot.swapUsedBytes);
    // Template images are single-coloured, which is why the plain colours are used only in this
    // case.
    const bool isTemplate = !semantic;
    constexpr double h = kHeight;
    constexpr double side = kSquareSide;
    // The square form's figures keep half a point clear on either side.
    constexpr double figureWidth = side - 1;

    // Percentage over swap, on baselines 12 and 2 points above the bottom edge.
    auto stackedFigures = [=](const QColor& percentColor, const QColor& swapColor) {
        // The factory takes the two figure colours, so the inline style can reuse the same square
        // layout in one colour.
        return [=](QPainter& p) {
            const QFont font = squareFigureFont(kSquareFigureSize);
            drawFigure(p, side / 2, 12, figureWidth, squarePercents, font, percentColor);
            drawFigure(p, side / 2, 2, figureWidth, squareSwaps, font, swapColor);
        };
    };

    switch (config.trayStyle) {
        case RAMTrayDisplayStyle::stackedDual:
            // Layout: chip at x 3, a RAM column 30 points wide at x 20 and a SWP column 32 wide at
            // x 54, each with its caption above its value.
            return draw(kStackedDualWidth, h, isTemplate, [=](QPainter& p) {
                       drawChipIcon(p, 3, h, pressure);
                       drawCentred(p, fromBottom(20, 12.5, 30, 9, h), QStringLiteral("RAM"), captionFont(), label);
                       drawCentred(p, fromBottom(20, 1, 30, 12, h), percent, valueFont(), pressure);
                       drawCentred(p, fromBottom(54, 12.5, 32, 9, h), QStringLiteral("SWP"), captionFont(), label);
                       drawCentred(p, fromBottom(54, 1, 32, 12, h), swapValue, valueFont(), swap);
                   })
                .withSquareForm(side, stackedFigures(pressure, swap));
        case RAMTrayDisplayStyle::compactInline: {
            const QString line = quil::ui::text(inlineText(snapshot));
            // The width follows the measured text, rounded up, plus the fixed margins before and
            // after, so a longer swap figure widens the image.
            const double width = std::ceil(QFontMetricsF(lineFont()).horizontalAdvance(line)) + kInlineLeading +
                                 kInlineTrailing;
            return draw(width, h, isTemplate, [=](QPainter& p) {
                       drawChipIcon(p, 3, h, pressure);
                       drawLine(p, kInlineLeading, width, line, lineFont(), pressure);
                   })
                .withSquareForm(side, stackedFigures(pressure, pressure));
        }
        case RAMTrayDisplayStyle::gaugeAndPercent: {
            const double fraction = usedFraction(snapshot);
            auto gauge = [=](QPainter& p, const QRectF& track, double radius, double minimumFill) {
                p.setPen(Qt::NoPen);
                p.setBrush(quil::ui::withAlpha(plain, 0.18));
                p.drawRoundedRect(track, radius, radius);
                // The minimum fill keeps a sliver visible at tiny fractions: 0.5% of a 28-point
                // track is 0.14 points, raised to kGaugeMinimumFill.
                const double fill = std::max(track.width() * fraction, minimumFill);
                p.setBrush(pressure);
                p.drawRoundedRect(QRectF(track.topLeft(), QSizeF(fill, track.height())), radius, radius);
            };
            return draw(kGaugeAndPercentWidth, h, isTemplate, [=](QPainter& p) {
                       gauge(p, fromBottom(4, 7, kGaugeTrackWidth, 8, h), 3, kGaugeMinimumFill);
                       // The percentage starts at x 36, to the right of the gauge track that
                       // begins at x 4.
                       drawLine(p, 36, kGaugeAndPercentWidth, percent, lineFont(), pressure);
                   })
                // The percentage over a track as wide as the square.
                .withSquareForm(side, [=](QPainter& p) {
                    // In the square the track sits 2 points in from the sides and bottom and is 6
                    // points high, with the percentage's baseline at 11 above it.
                    gauge(p, fromBottom(2, 2, side - 4, 6, side), 2.5, kGaugeMinimumFill);
                    drawFigure(p, side / 2, 11, figureWidth, squarePercents,
                               squareFigureFont(kSquareGaugeFigureSize), pressure);
                });
        }
        case RAMTrayDisplayStyle::iconOnly:
            // The chip alone is drawn by the shared return after the switch, which also serves any
            // style the switch does not list.
            break;
    }
    // Nearly square already: it fills a square slot as it is.
    return draw(kIconOnlyWidth, h, isTemplate, [=](QPainter& p) { drawChipIcon(p, 4, h, pressure); });
}

}  // namespace hivelo
