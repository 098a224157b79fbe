// Probes chosen pixels of each gallery scene against the ground they are drawn on.
#include "GalleryScenes.h"
#include "QuilKit/UI/Emblems/QuilBrandMarkGeometry.h"
#include "QuilKit/UI/Look/QuilButton.h"
#include "QuilKit/UI/Look/QuilFlowLayout.h"
#include "QuilKit/UI/Look/QuilToastBanner.h"

#include <QImage>
#include <cmath>
#include <gtest/gtest.h>

using namespace quil;

namespace {

// `over` composited with white (or black) of opacity `alpha`.
QColor withWhite(QColor over, double alpha) {
    // Renders each gallery scene and compares chosen pixels with the same ground drawn alone by
    // gallery::ground, so each expected colour is derived from the pixel underneath. withWhite
    // gives each channel v + (255 − v) × alpha, which is white of opacity alpha over v. near
    // passes when the largest channel difference is within tolerance and prints both colours when
    // it is not. at turns point coordinates into pixel indices for images drawn above 1× density.
    // Probe positions are taken from the same constants, size hints and layout helpers the scenes
    // use, so the probes move with the layout.
    auto ch = [&](int v) { return static_cast<int>(std::lround(v + (255 - v) * alpha)); };
    return QColor(ch(over.red()), ch(over.green()), ch(over.blue()));
}

::testing::AssertionResult near(QColor actual, QColor expected, int tolerance) {
    // The largest single-channel difference. For example, (10, 20, 30) against (12, 17, 30) gives
    // d = 3.
    const int d = std::max({std::abs(actual.red() - expected.red()), std::abs(actual.green() - expected.green()),
                            std::abs(actual.blue() - expected.blue())});
    if (d <= tolerance) return ::testing::AssertionSuccess();
    return ::testing::AssertionFailure() << "got (" << actual.red() << "," << actual.green() << "," << actual.blue()
                                         << ") expected (" << expected.red() << "," << expected.green() << ","
                                         << expected.blue() << ")";
}

// Pixels of images drawn at a device pixel ratio are addressed in points.
QColor at(const QImage& image, QPointF p) {
    const double dpr = image.devicePixelRatio();
    // Scales and truncates. At dpr 2, point (10.25, 5.6) reads pixel (20, 11).
    return image.pixelColor(static_cast<int>(p.x() * dpr), static_cast<int>(p.y() * dpr));
}

// A throwaway button with the scene's label and style, measured so the probes use the same height
// as the scene's buttons.
int buttonHeight(const QString& text, QuilButtonStyle style) { return QuilButton(text, style).sizeHint().height(); }

}  // namespace

// In left-to-right, the glow-lit first stop is at the top-left and the deep last stop is at the
// bottom-right; right-to-left swaps the horizontal ends. The corners 479 and 299 rely on the size
// asserted for ltr. The loop checks that x maps to 479 − x between the two images, within 1.
TEST(GalleryProbes, GroundRunsFromTopLeadingToBottomTrailing) {
    const QImage ltr = gallery::groundScene(Qt::LeftToRight);
    const QImage rtl = gallery::groundScene(Qt::RightToLeft);
    ASSERT_EQ(ltr.size(), gallery::kGroundSize);
    // For example, the red channel 0x46 = 70 becomes 70 + 185 × 0.09 ≈ 86.65, rounded to 87.
    const QColor lit = withWhite(QColor(0x46, 0x2A, 0x7D), 0.09);  // first stop under the full glow
    const QColor deep(0x1D, 0x13, 0x3B);                          // last stop, beyond the glow
    EXPECT_TRUE(near(ltr.pixelColor(0, 0), lit, 3));
    EXPECT_TRUE(near(ltr.pixelColor(479, 299), deep, 3));
    EXPECT_TRUE(near(rtl.pixelColor(479, 0), lit, 3));
    EXPECT_TRUE(near(rtl.pixelColor(0, 299), deep, 3));
    for (QPoint p : {QPoint(100, 40), QPoint(240, 150), QPoint(400, 260)})
        EXPECT_TRUE(near(rtl.pixelColor(479 - p.x(), p.y()), ltr.pixelColor(p), 1)) << p.x() << "," << p.y();
}

// Inside the card shows 6 % white. The left edge shows 1 − 0.94 × 0.86 ≈ 0.19 white. The rounded
// top-left corner pixel stays ground, and 2 px outside the card must match the ground exactly.
TEST(GalleryProbes, GlassCardIsATranslucentSurfaceWithAnInnerBorder) {
    const QImage scene = gallery::glassCardScene();
    const QImage bare = gallery::ground(gallery::kCardSceneSize);
    const QRect card = gallery::kCardRect;
    const QPoint inside(card.left() + 6, card.bottom() - 30), border(card.left(), card.center().y());
    EXPECT_TRUE(near(scene.pixelColor(inside), withWhite(bare.pixelColor(inside), 0.06), 2));
    EXPECT_TRUE(near(scene.pixelColor(border), withWhite(bare.pixelColor(border), 1 - 0.94 * 0.86), 2));
    EXPECT_TRUE(near(scene.pixelColor(card.topLeft()), bare.pixelColor(card.topLeft()), 2)) << "rounded corner";
    EXPECT_TRUE(near(scene.pixelColor(card.left() - 2, card.center().y()), bare.pixelColor(card.left() - 2, card.center().y()), 0));
}

TEST(GalleryProbes, ButtonsInTheirStates) {
    using gallery::ButtonCase;
    const QImage scene = gallery::buttonsScene();
    const QImage bare = gallery::ground(gallery::kButtonSceneSize);
    const int primaryH = buttonHeight(QStringLiteral("Free Memory"), QuilPrimaryButtonStyle{});
    const int glassH = buttonHeight(QStringLiteral("Refresh"), QuilGlassButtonStyle{});
    // border −1 marks a row whose left edge is not probed.
    struct Row {
        ButtonCase c;
        int height;
        double fill;            // white over the ground at the left padding
        double border = -1;     // white over the ground on the left edge, when probed
    } rows[] = {
        {ButtonCase::primary, primaryH, 0.96},
        {ButtonCase::primaryPressed, primaryH, 0.82},
        {ButtonCase::glass, glassH, 0.10, 1 - 0.90 * 0.86},
        {ButtonCase::glassPressed, glassH, 0.10 * 0.78},
        {ButtonCase::glassActive, glassH, 0.16, 1 - 0.84 * 0.72},
        {ButtonCase::glassActivePressed, glassH, 0.16 * 0.78, (1 - 0.84 * 0.72) * 0.78},
        {ButtonCase::glassTruncated, glassH, 0.10},
        {ButtonCase::primaryTruncated, primaryH, 0.96},
    };
    for (const auto& row : rows) {
        const QPoint o = gallery::buttonOrigin(row.c);
        // Probed 4 px into the button at half its height, where only the fill shows.
        const QPoint fill(o.x() + 4, o.y() + row.height / 2);
        EXPECT_TRUE(near(scene.pixelColor(fill), withWhite(bare.pixelColor(fill), row.fill), 3)) << int(row.c);
        if (row.border >= 0) {
            const QPoint edge(o.x(), o.y() + row.height / 2);
            EXPECT_TRUE(near(scene.pixelColor(edge), withWhite(bare.pixelColor(edge), row.border), 3)) << int(row.c);
        }
    }
    // A squeezed label stops short of the trailing padding.
    const QPoint o = gallery::buttonOrigin(ButtonCase::primaryTruncated);
    // 8 px inside the truncated button's trailing edge must still be plain 96 % fill, so the
    // squeezed label ends before it.
    const QPoint pad(o.x() + gallery::kTruncatedWidth - 8, o.y() + primaryH / 2);
    EXPECT_TRUE(near(scene.pixelColor(pad), withWhite(bare.pixelColor(pad), 0.96), 3));
}

TEST(GalleryProbes, ToastsShowTheirSymbolOnADarkCapsuleWithAShadow) {
    const QImage scene = gallery::toastsScene();
    const QImage bare = gallery::ground(gallery::kToastSceneSize);
    struct Row {
        QPoint origin;
        QString message;
        bool isError;
        QColor symbol;
    } rows[] = {
        {gallery::kSuccessToastOrigin, QStringLiteral("Offload finished: 2.4 GB freed"), false, QColor(62, 230, 168)},
        {gallery::kErrorToastOrigin, QStringLiteral("Varnok CLI not found"), true, QColor(255, 184, 77)},
    };
    for (const auto& row : rows) {
        QuilToastBanner toast(row.message, row.isError);
        const QSize size = toast.sizeHint();
        // The drawn capsule is the toast's size hint minus its shadow margins, placed at the
        // scene's origin.
        const QRect pill = QRect(row.origin, size).marginsRemoved(QuilToastBanner::kShadowMargins);
        const int cy = pill.center().y();
        const QColor inside = scene.pixelColor(pill.left() + 8, cy);
        const QColor ground = bare.pixelColor(pill.left() + 8, cy);
        // A dark capsule keeps red and blue within 16 % of the ground's, plus 3.
        EXPECT_LE(inside.red(), ground.red() * 0.16 + 3) << row.isError;
        EXPECT_LE(inside.blue(), ground.blue() * 0.16 + 3) << row.isError;
        // The capsule's top edge must be more than 20 brighter in value than its inside, which
        // shows the border.
        EXPECT_GT(scene.pixelColor(pill.center().x(), pill.top()).value(), inside.value() + 20) << "border";
        const QPoint below(pill.center().x(), pill.bottom() + 3);
        // 3 px below the capsule must be darker than 90 % of the bare ground, which shows the
        // shadow.
        EXPECT_LT(scene.pixelColor(below).value(), bare.pixelColor(below).value() * 0.9) << "shadow";
        bool symbolShown = false;
        // Searches a 12×13 window after the capsule's left padding for any pixel within 12 of the
        // symbol colour.
        for (int y = cy - 6; y <= cy + 6; ++y)
            for (int x = pill.left() + 16; x < pill.left() + 28; ++x)
                symbolShown |= near(scene.pixelColor(x, y), row.symbol, 12);
        EXPECT_TRUE(symbolShown) << row.isError;
    }
}

TEST(GalleryProbes, GlassInputField) {
    const QImage scene = gallery::inputFieldScene();
    const QImage bare = gallery::ground(gallery::kInputSceneSize);
    // For both the filled and the empty field, the fill 6 px from the right edge is 10 % white,
    // and the left edge is 1 − 0.90 × 0.86 white.
    for (QRect field : {gallery::kFilledFieldRect, gallery::kEmptyFieldRect}) {
        const QPoint fill(field.right() - 6, field.center().y()), border(field.left(), field.center().y());
        EXPECT_TRUE(near(scene.pixelColor(fill), withWhite(bare.pixelColor(fill), 0.10), 3));
        EXPECT_TRUE(near(scene.pixelColor(border), withWhite(bare.pixelColor(border), 1 - 0.90 * 0.86), 3));
    }
    int bright = 0;
    // The text area drops the right 180 px and a small inset, so more than 30 pixels brighter than
    // 220 in value can only come from the entered text.
    const QRect text = gallery::kFilledFieldRect.adjusted(10, 6, -180, -6);
    for (int y = text.top(); y <= text.bottom(); ++y)
        for (int x = text.left(); x <= text.right(); ++x) bright += scene.pixelColor(x, y).value() > 220;
    EXPECT_GT(bright, 30) << "the entered text shows in the primary text colour";
}

TEST(GalleryProbes, HiveloEmblemAtTwentyTwoPointsDoubleDensity) {
    const QImage scene = gallery::hiveloEmblemScene();
    // The ground is drawn at device pixel ratio 2, matching the scene's doubled size.
    const QImage bare = gallery::ground(gallery::kEmblemSceneSize, Qt::LeftToRight, 2);
    ASSERT_EQ(scene.size(), gallery::kEmblemSceneSize * 2);
    // Design units to points: 60 units span 88 % of the 22-point side round the centre.
    auto point = [](double dx, double dy) {
        // 60 design units span 88 % of the side. For example, at 22 points k ≈ 0.3227 and c = 11,
        // so design x 35 maps to origin.x + 11 − 15k + 0.25 ≈ origin.x + 6.41. The 0.25-point
        // shift is half a device pixel at 2×, so each probe lands mid-pixel.
        const double k = gallery::kEmblemPoints * 0.88 / 60, c = gallery::kEmblemPoints / 2;
        return QPointF(gallery::kEmblemOrigin.x() + c + (dx - 50) * k + 0.25,
                       gallery::kEmblemOrigin.y() + c + (dy - 50) * k + 0.25);
    };
    struct Row {
        QPointF design;
        double white;
    } rows[] = {{{35, 50}, 0.98}, {{50, 50}, 0.98 * 0.14}, {{50, 26}, 0.46}, {{24, 24}, 0}};
    for (const auto& row : rows) {
        const QPointF p = point(row.design.x(), row.design.y());
        EXPECT_TRUE(near(at(scene, p), withWhite(at(bare, p), row.white), 6)) << row.design.x() << "," << row.design.y();
    }
}

TEST(GalleryProbes, NamedEmblemsAndTheSuiteMarkAtBothSizes) {
    struct Probe {
        QPointF design;
        double white;
    };
    const std::vector<std::pair<Probe, Probe>> probes{
        {{{35, 50}, 0.98}, {{24, 24}, 0}},      // hivelo: body, empty corner
        {{{50, 24.5}, 0.98}, {{27, 27}, 0}},    // telmar: ring, outside it
        {{{30, 50}, 0.98}, {{50, 50}, 0}},      // varnok: octagon, crossing slots
        {{{50, 35}, 0.98}, {{25, 25}, 0}},      // hulvane: top face
        {{{35, 53}, 0.16}, {{80, 25}, 0}},      // lenwick: face
        {{{30, 72}, 0.98}, {{80, 22}, 0}},      // brevik: front card
        {{{50, 43}, 0.98}, {{50, 50}, 0}},      // pemrose: hub, its hole
        {{{32, 41.2}, 0.98}, {{40, 70}, 0}},    // sondrel: knob, between tracks
        {{{33.5, 67}, 0.98}, {{50, 50}, 0}},    // cadrel: note head
    };
    ASSERT_EQ(probes.size(), gallery::namedEmblems().size());
    for (int side : {64, 32}) {
        const QImage scene = gallery::namedEmblemsScene(side);
        const QImage bare = gallery::ground(gallery::namedSceneSize(side));
        for (std::size_t i = 0; i < probes.size(); ++i) {
            const QRect tile = gallery::namedTile(static_cast<int>(i), side);
            for (const Probe& probe : {probes[i].first, probes[i].second}) {
                // Each tile maps design units as the Hivelo probe does, without the half-pixel
                // shift. For example, at side 64, k ≈ 0.9387, so design x 35 lands at tile.x + 32
                // − 14.08 and truncates to tile.x + 17.
                const double k = side * 0.88 / 60;
                const QPoint p(static_cast<int>(tile.x() + side / 2.0 + (probe.design.x() - 50) * k),
                               static_cast<int>(tile.y() + side / 2.0 + (probe.design.y() - 50) * k));
                EXPECT_TRUE(near(scene.pixelColor(p), withWhite(bare.pixelColor(p), probe.white), 8))
                    << rawValue(gallery::namedEmblems()[i]) << " at " << side << ", design " << probe.design.x()
                    << "," << probe.design.y();
            }
        }
        // The suite mark: a bright, slightly blue piece and the gaps between the pieces.
        const QRect tile = gallery::namedTile(static_cast<int>(probes.size()), side);
        // The suite mark scales by its own view box over the whole tile, without the 88 % inset.
        const double s = side / QuilBrandMarkGeometry::viewBoxSize;
        const QPoint piece(tile.x() + static_cast<int>(40 * s), tile.y() + static_cast<int>(20 * s));
        const QPoint gap(tile.x() + static_cast<int>(60 * s), tile.y() + static_cast<int>(10 * s));
        // The piece must be near white (value above 235) with blue at least red, and the gap must
        // match the ground within 1.
        EXPECT_GT(scene.pixelColor(piece).value(), 235) << side;
        EXPECT_GE(scene.pixelColor(piece).blue(), scene.pixelColor(piece).red()) << side;
        EXPECT_TRUE(near(scene.pixelColor(gap), bare.pixelColor(gap), 1)) << side;
    }
}

TEST(GalleryProbes, ChipsWrapInAFlowLayout) {
    const QImage scene = gallery::flowScene();
    const QImage bare = gallery::ground(gallery::kFlowSceneSize);
    std::vector<QSizeF> sizes;
    // Measures each chip as a glass button with the scene's label to get its size.
    for (const QString& chip : gallery::flowChips()) sizes.emplace_back(QuilButton(chip, QuilGlassButtonStyle{}).sizeHint());
    // The height of 1000 leaves room for every row, so the origins depend only on the width and
    // the spacings.
    const auto origins = QuilFlowLayout::place(QRectF(QPointF(gallery::kFlowOrigin), QSizeF(gallery::kFlowWidth, 1000)),
                                               sizes, gallery::kFlowSpacing, gallery::kFlowLineSpacing);
    ASSERT_GT(origins.back().y(), origins.front().y()) << "the chips need more than one row";
    for (std::size_t i = 0; i < origins.size(); ++i) {
        const QPoint fill(static_cast<int>(origins[i].x()) + 4, static_cast<int>(origins[i].y() + sizes[i].height() / 2));
        EXPECT_TRUE(near(scene.pixelColor(fill), withWhite(bare.pixelColor(fill), 0.10), 3))
            << gallery::flowChips()[static_cast<int>(i)].toStdString();
    }
    // The gap after the first row's last chip is bare ground.
    std::size_t last = 0;
    while (last + 1 < origins.size() && origins[last + 1].y() == origins.front().y()) ++last;
    // 2 px past the first row's last chip and 8 px below the flow's top, only ground should show.
    const QPoint after(static_cast<int>(origins[last].x() + sizes[last].width()) + 2, gallery::kFlowOrigin.y() + 8);
    EXPECT_TRUE(near(scene.pixelColor(after), bare.pixelColor(after), 1));
}
