/*
 * Checks the paints each emblem tone hands out for its roles. A white-glass tone paints white with
 * a fixed alpha per role. A flat tone paints its primary or accent colour with that colour's alpha
 * replaced. Cut-outs are a strength on glass and a fixed pale colour on flat. One table runs both
 * tones through each member via expectPaint.
 */
#include "QuilKit/UI/Emblems/QuilEmblemTone.h"
#include "QuilKit/UI/RecordingCanvas.h"

#include <QColor>
#include <functional>
#include <gtest/gtest.h>

using namespace quil;

namespace {

// Paints compare by kind, strength or colour; alphas go through QColor's 16-bit storage.
void expectPaint(const QuilFlatPaint& actual, const QuilFlatPaint& expected, const std::string& what) {
    ASSERT_EQ(actual.kind, expected.kind) << what;
    // A cut-out carries no colour, so only its strength is compared.
    if (expected.kind == QuilFlatPaint::Kind::cutout) {
        EXPECT_NEAR(actual.strength, expected.strength, 1e-9) << what;
        return;
    }
    // The 1e-4 tolerance absorbs the 16-bit rounding of each stored channel.
    EXPECT_NEAR(actual.paintColor.redF(), expected.paintColor.redF(), 1e-4) << what;
    EXPECT_NEAR(actual.paintColor.greenF(), expected.paintColor.greenF(), 1e-4) << what;
    EXPECT_NEAR(actual.paintColor.blueF(), expected.paintColor.blueF(), 1e-4) << what;
    EXPECT_NEAR(actual.paintColor.alphaF(), expected.paintColor.alphaF(), 1e-4) << what;
}

// Narrowed to float because QColor::fromRgbF takes floats.
QuilFlatPaint rgba(double r, double g, double b, double a) {
    return QuilFlatPaint::color(QColor::fromRgbF(float(r), float(g), float(b), float(a)));
}

}  // namespace

TEST(EmblemTone, PaintTable) {
    // A flat tone from colours that carry their own alpha, to show alphas are replaced, not multiplied.
    const QColor p = QColor::fromRgbF(0.2f, 0.4f, 0.6f, 0.5f);
    const QColor a = QColor::fromRgbF(0.9f, 0.3f, 0.1f, 0.8f);
    const QuilEmblemTone flat = QuilEmblemTone::flatLight(p, a);
    const QuilEmblemTone& glass = QuilEmblemTone::whiteGlass();
    EXPECT_TRUE(glass.isWhiteGlass);
    EXPECT_FALSE(flat.isWhiteGlass);

    // Glass cut-out strengths follow 1.15 × the amount asked for, held to 0.55...1. So 0.7 gives
    // 0.805, 0.478 gives 0.5497 raised to 0.55, and 0.87 and 0.9 both give 1. On flat, a cut-out
    // is the colour 238, 241, 247 at the asked alpha, and onPrimaryAccent is simply the accent.
    struct Row {
        const char* member;
        std::function<QuilFlatPaint(const QuilEmblemTone&)> paint;
        QuilFlatPaint glass;
        QuilFlatPaint flat;
    } rows[] = {
        {"primary", &QuilEmblemTone::primary, rgba(1, 1, 1, 0.98), rgba(0.2, 0.4, 0.6, 0.5)},
        {"accent", &QuilEmblemTone::accent, rgba(1, 1, 1, 0.72), rgba(0.9, 0.3, 0.1, 0.8)},
        {"mid", &QuilEmblemTone::mid, rgba(1, 1, 1, 0.46), rgba(0.2, 0.4, 0.6, 0.46)},
        {"soft", &QuilEmblemTone::soft, rgba(1, 1, 1, 0.16), rgba(0.2, 0.4, 0.6, 0.11)},
        {"stroke", &QuilEmblemTone::stroke, rgba(1, 1, 1, 0.42), rgba(0.2, 0.4, 0.6, 0.28)},
        {"onPrimaryAccent", &QuilEmblemTone::onPrimaryAccent, QuilFlatPaint::cutout(0.86), rgba(0.9, 0.3, 0.1, 0.8)},
        {"cutout(0.3)", [](const QuilEmblemTone& t) { return t.cutout(0.3); }, QuilFlatPaint::cutout(0.55),
         rgba(238 / 255., 241 / 255., 247 / 255., 0.3)},
        {"cutout(0.7)", [](const QuilEmblemTone& t) { return t.cutout(0.7); }, QuilFlatPaint::cutout(0.805),
         rgba(238 / 255., 241 / 255., 247 / 255., 0.7)},
        {"cutout(0.9)", [](const QuilEmblemTone& t) { return t.cutout(0.9); }, QuilFlatPaint::cutout(1),
         rgba(238 / 255., 241 / 255., 247 / 255., 0.9)},
        {"cutout(0.478)", [](const QuilEmblemTone& t) { return t.cutout(0.478); }, QuilFlatPaint::cutout(0.55),
         rgba(238 / 255., 241 / 255., 247 / 255., 0.478)},
        {"cutout(0.87)", [](const QuilEmblemTone& t) { return t.cutout(0.87); }, QuilFlatPaint::cutout(1),
         rgba(238 / 255., 241 / 255., 247 / 255., 0.87)},
        {"primaryAlpha(0.8)", [](const QuilEmblemTone& t) { return t.primaryAlpha(0.8); }, rgba(1, 1, 1, 0.8),
         rgba(0.2, 0.4, 0.6, 0.8)},
        {"accentAlpha(0.92)", [](const QuilEmblemTone& t) { return t.accentAlpha(0.92); }, rgba(1, 1, 1, 0.92),
         rgba(0.9, 0.3, 0.1, 0.92)},
    };
    for (const auto& row : rows) {
        // Every row runs on both tones, and each failure message names the tone.
        expectPaint(row.paint(glass), row.glass, std::string("white glass ") + row.member);
        expectPaint(row.paint(flat), row.flat, std::string("flat ") + row.member);
    }
}

TEST(EmblemTone, WhiteGlassIsOneSharedTone) {
    // whiteGlass returns a reference to one object, so equal addresses show it is built only once.
    EXPECT_EQ(&QuilEmblemTone::whiteGlass(), &QuilEmblemTone::whiteGlass());
    // Out-of-range alphas are held to 0...1 rather than producing an invalid colour.
    EXPECT_EQ(QuilEmblemTone::whiteGlass().primaryAlpha(1.7).paintColor.alphaF(), 1.0f);
    EXPECT_EQ(QuilEmblemTone::whiteGlass().primaryAlpha(-1).paintColor.alphaF(), 0.0f);
}
