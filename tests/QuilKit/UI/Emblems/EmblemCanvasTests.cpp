/*
 * Tests QuilPainterEmblemCanvas, the QPainter-backed emblem canvas. Each drawing call must restore
 * the painter's pen, brush, composition mode, opacity and transform. Cutout paint removes a
 * fraction of the alpha already present. Arcs run clockwise on screen, and saveState/restoreState
 * undo translate and rotate. blank makes a transparent square image and alphaAt reads one pixel's
 * alpha.
 */
#include "QuilKit/UI/Emblems/QuilEmblemCanvas.h"
#include "QuilKit/UI/Look/QuilFlatDraw.h"

#include <QImage>
#include <QPainter>
#include <functional>
#include <gtest/gtest.h>
#include <numbers>

using namespace quil;

namespace {

// Multiplying degrees by this gives the radians the canvas takes.
constexpr double kDegrees = std::numbers::pi / 180;

QImage blank(int side = 100) {
    QImage image(side, side, QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::transparent);
    return image;
}

int alphaAt(const QImage& image, int x, int y) { return qAlpha(image.pixel(x, y)); }

}  // namespace

TEST(EmblemCanvas, EveryStepLeavesThePainterAsItFoundIt) {
    using Step = std::function<void(QuilEmblemCanvas&, const QuilFlatPaint&)>;
    // Five drawing calls, each run with both a colour and a cutout paint, give ten checks of the
    // painter state.
    const std::pair<const char*, Step> steps[] = {
        {"fill path", [](auto& c, const auto& p) { c.fillPath(QuilFlatDraw::roundedRect(20, 20, 40, 30, 6), p); }},
        {"fill ellipse", [](auto& c, const auto& p) { c.fillEllipse(QRectF(20, 20, 30, 30), p); }},
        {"stroke path", [](auto& c, const auto& p) { c.strokePath(QuilFlatDraw::line({10, 10}, {80, 70}), p, 5); }},
        {"stroke ellipse", [](auto& c, const auto& p) { c.strokeEllipse(QRectF(20, 20, 50, 40), p, 4); }},
        {"stroke arc", [](auto& c, const auto& p) { c.strokeArc({50, 50}, 30, -90 * kDegrees, 35 * kDegrees, p, 5); }},
    };
    const QuilFlatPaint paints[] = {QuilFlatPaint::color(QColor(200, 30, 60, 180)), QuilFlatPaint::cutout(0.7)};

    for (const auto& [name, step] : steps) {
        for (const auto& paint : paints) {
            QImage image = blank();
            QPainter painter(&image);
            // The painter gets non-default values (dash line, bevel join, opacity 0.9, a
            // translation of (3, 4)), so a step that changes any of them and fails to restore it
            // is caught.
            QPen pen(QColor(0, 128, 0), 7, Qt::DashLine, Qt::FlatCap, Qt::BevelJoin);
            painter.setPen(pen);
            painter.setBrush(QColor(0, 0, 255));
            painter.setCompositionMode(QPainter::CompositionMode_SourceOver);
            painter.setOpacity(0.9);
            painter.translate(3, 4);
            // Captured after the translation, so a step that resets it or leaves extra transform
            // behind shows up.
            const QTransform transform = painter.transform();
            QuilPainterEmblemCanvas canvas(painter);
            step(canvas, paint);
            const std::string what = std::string(name) + (paint.kind == QuilFlatPaint::Kind::cutout ? " cutout" : " color");
            EXPECT_EQ(painter.pen(), pen) << what;
            EXPECT_EQ(painter.brush(), QBrush(QColor(0, 0, 255))) << what;
            EXPECT_EQ(painter.compositionMode(), QPainter::CompositionMode_SourceOver) << what;
            EXPECT_DOUBLE_EQ(painter.opacity(), 0.9) << what;
            EXPECT_EQ(painter.transform(), transform) << what;
        }
    }
}

TEST(EmblemCanvas, CutoutsEraseTheirStrengthOfWhatIsThere) {
    // On opaque white, a cutout leaves an alpha of 255 × (1 − strength). A strength of 0.55 leaves
    // 114.75, read as about 115, and 0.86 leaves 35.7, about 36; the tolerance of 2 covers the
    // rounding.
    struct Row {
        double strength;
        int alphaLeft;  // of an opaque layer
    } rows[] = {{1, 0}, {0.55, 115}, {0.86, 36}, {0, 255}};
    for (const auto& row : rows) {
        QImage image = blank();
        QPainter painter(&image);
        QuilPainterEmblemCanvas canvas(painter);
        canvas.fillPath(QuilFlatDraw::rect(10, 10, 80, 80), QuilFlatPaint::color(Qt::white));
        canvas.fillPath(QuilFlatDraw::rect(30, 30, 40, 40), QuilFlatPaint::cutout(row.strength));
        // Painting is ended before the image is read.
        painter.end();
        EXPECT_NEAR(alphaAt(image, 50, 50), row.alphaLeft, 2) << row.strength;
        // A point outside the cut square stays fully opaque.
        EXPECT_EQ(alphaAt(image, 15, 15), 255) << "outside the cut, " << row.strength;
    }
    // Where nothing is painted yet a cutout has nothing to take away.
    QImage empty = blank();
    {
        QPainter painter(&empty);
        QuilPainterEmblemCanvas canvas(painter);
        canvas.fillEllipse(QRectF(10, 10, 80, 80), QuilFlatPaint::cutout(1));
        canvas.strokePath(QuilFlatDraw::line({0, 0}, {100, 100}), QuilFlatPaint::cutout(0.6), 8);
    }
    // Cutting into transparent pixels must leave the image identical to a fresh blank one.
    EXPECT_EQ(empty, blank());
}

TEST(EmblemCanvas, ArcsRunClockwiseOnScreenWithIncreasingAngles) {
    // Angles are in degrees on the y-down screen, with centre (50, 50) and radius 30. −90° is (50,
    // 20) and 0° is (80, 50). The point (78, 60) sits near 20°, inside −90..35, while (20, 50) at
    // 180° and (50, 80) at 90° fall outside. In the second row, 150° to 30° is taken as 150° to
    // 390°, which covers 180°, 270° and 360° but not 90°.
    struct Row {
        double start, end;
        std::vector<QPoint> painted, clear;
    } rows[] = {
        // From the top through the right to 35° below it.
        {-90, 35, {{50, 20}, {80, 50}, {78, 60}}, {{20, 50}, {50, 80}}},
        // An end below the start wraps round once: 150° to 30° passes over the top.
        {150, 30, {{50, 20}, {20, 50}, {80, 50}}, {{50, 80}}},
    };
    for (const auto& row : rows) {
        QImage image = blank();
        {
            QPainter painter(&image);
            QuilPainterEmblemCanvas canvas(painter);
            // Leaving the scope ends the painter before the pixels are read.
            canvas.strokeArc({50, 50}, 30, row.start * kDegrees, row.end * kDegrees, QuilFlatPaint::color(Qt::white), 4);
        }
        for (QPoint p : row.painted) EXPECT_GT(alphaAt(image, p.x(), p.y()), 128) << row.start << " " << p.x() << "," << p.y();
        for (QPoint p : row.clear) EXPECT_EQ(alphaAt(image, p.x(), p.y()), 0) << row.start << " " << p.x() << "," << p.y();
    }
}

TEST(EmblemCanvas, SavedTurnsAreUndoneAndTurnTowardsYDown) {
    QImage image = blank();
    {
        QPainter painter(&image);
        QuilPainterEmblemCanvas canvas(painter);
        canvas.saveState();
        canvas.translate(50, 50);
        canvas.rotate(-45 * kDegrees);  // +x now points up and to the right
        // The circle's centre (28, 0) in the turned space lands at (50 + 28·cos 45°, 50 − 28·sin
        // 45°) ≈ (69.8, 30.2) on screen, the pixel checked at (70, 30).
        canvas.fillEllipse(QRectF(24, -4, 8, 8), QuilFlatPaint::color(Qt::white));
        canvas.restoreState();
        // This circle centres at (10, 10) only if restoreState undid both the translation and the
        // turn.
        canvas.fillEllipse(QRectF(6, 6, 8, 8), QuilFlatPaint::color(Qt::white));
    }
    EXPECT_GT(alphaAt(image, 70, 30), 200);   // 28 units along the turned axis
    EXPECT_EQ(alphaAt(image, 78, 50), 0);     // not along the unturned one
    EXPECT_GT(alphaAt(image, 10, 10), 200);   // after the restore, back in the plain space
}
