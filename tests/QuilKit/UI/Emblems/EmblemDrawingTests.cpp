/*
 * Tests the flat emblem drawings by recording every canvas call. record draws an identity through
 * QuilEmblemRenderer onto a RecordingCanvas and returns its steps. identityAt turns an index into
 * an identity, and paintedAtDesignScale paints real pixels. The tests compare exact step lists for
 * single emblems and check that each of the three artwork groups claims only its own identities.
 * They hold all 76 identities to shared rules and check that shared shapes lead the drawings that
 * use them.
 */
#include "QuilKit/UI/Emblems/QuilEmblemArtworkMedia.h"
#include "QuilKit/UI/Emblems/QuilEmblemArtworkProductivity.h"
#include "QuilKit/UI/Emblems/QuilEmblemArtworkSystemNet.h"
#include "QuilKit/UI/Emblems/QuilEmblemRenderer.h"
#include "QuilKit/UI/Look/QuilFlatDraw.h"
#include "QuilKit/UI/RecordingCanvas.h"

#include <QImage>
#include <QPainter>
#include <gtest/gtest.h>
#include <numbers>
#include <set>

using namespace quil;
using uitest::RecordingCanvas;
using uitest::Step;

namespace {

// A flat tone used throughout as the counterpart to the white-glass tone.
const QuilEmblemTone kFlat = QuilEmblemTone::flatLight(QColor(30, 90, 200), QColor(250, 120, 40));

std::vector<Step> record(QuilAppIdentity identity, const QuilEmblemTone& tone) {
    RecordingCanvas canvas;
    // Every recorded identity must have a drawing; a failure is labelled with the identity's raw
    // value.
    EXPECT_TRUE(QuilEmblemRenderer::drawFlatEmblem(identity, canvas, tone)) << rawValue(identity);
    return canvas.steps;
}

// Also called with 76 and −1, which no drawer accepts.
QuilAppIdentity identityAt(int index) { return static_cast<QuilAppIdentity>(index); }

// The emblem painted at 100 × 100 pixels, one pixel per design unit.
QImage paintedAtDesignScale(QuilAppIdentity identity, const QuilEmblemTone& tone) {
    QImage image(100, 100, QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::transparent);
    QPainter painter(&image);
    // Antialiasing is on, so edge pixels blend; the checked points lie away from edges.
    painter.setRenderHint(QPainter::Antialiasing);
    QuilPainterEmblemCanvas canvas(painter);
    QuilEmblemRenderer::drawFlatEmblem(identity, canvas, tone);
    return image;
}

}  // namespace

TEST(EmblemDrawing, HiveloIsTwelvePinsABodyAndACore) {
    for (const QuilEmblemTone* tone : {&QuilEmblemTone::whiteGlass(), &kFlat}) {
        const auto steps = record(QuilAppIdentity::hivelo, *tone);
        // Twelve pins (three positions on each of four sides), then the body and the core, make 14
        // steps.
        ASSERT_EQ(steps.size(), 14u);
        std::size_t i = 0;
        // For c = 38, the top pin runs from (38, 22) to (38, 30) and the bottom pin from (38, 70)
        // to (38, 78), just outside the body square spanning 30..70. The left and right pins
        // mirror these.
        for (double c : {38.0, 50.0, 62.0}) {
            const std::pair<QPointF, QPointF> pins[] = {
                {{c, 22}, {c, 30}}, {{c, 70}, {c, 78}}, {{22, c}, {30, c}}, {{70, c}, {78, c}}};
            for (const auto& [from, to] : pins) {
                const Step& s = steps[i++];
                EXPECT_EQ(s.kind, Step::Kind::strokePath);
                EXPECT_EQ(s.path, QuilFlatDraw::line(from, to)) << "pin " << i;
                EXPECT_EQ(s.paint, tone->mid());
                EXPECT_EQ(s.width, 3.8);
            }
        }
        EXPECT_EQ(steps[12].kind, Step::Kind::fillPath);
        EXPECT_EQ(steps[12].path, QuilFlatDraw::roundedRect(30, 30, 40, 40, 8));
        EXPECT_EQ(steps[12].paint, tone->primary());
        // The core is 19 wide starting at 40.5, so it is centred on 50, like the body.
        EXPECT_EQ(steps[13].path, QuilFlatDraw::roundedRect(40.5, 40.5, 19, 19, 4.5));
        EXPECT_EQ(steps[13].paint, tone->onPrimaryAccent());
    }
    // In white glass, the core's accent is a cutout of strength 0.86.
    EXPECT_EQ(QuilEmblemTone::whiteGlass().onPrimaryAccent(), QuilFlatPaint::cutout(0.86));
}

TEST(EmblemDrawing, BrevikDropsItsHalosInAFlatTone) {
    const auto glass = record(QuilAppIdentity::brevik, QuilEmblemTone::whiteGlass());
    const auto flat = record(QuilAppIdentity::brevik, kFlat);
    ASSERT_EQ(glass.size(), 12u);
    // The flat tone skips two halo steps, giving 10 steps against 12.
    ASSERT_EQ(flat.size(), 10u);
    EXPECT_EQ(glass[1].path, QuilFlatDraw::roundedRect(21, 27, 50, 52, 9));
    EXPECT_EQ(glass[1].paint, QuilFlatPaint::cutout(1));
    EXPECT_EQ(glass[9].rect, QRectF(54.5, 52.5, 29, 29));
    EXPECT_EQ(glass[9].paint, QuilFlatPaint::cutout(1));
    // The check is a full hole in white glass and the light detail colour otherwise.
    EXPECT_EQ(glass.back().paint, QuilFlatPaint::cutout(1));
    EXPECT_EQ(flat.back().paint, kFlat.cutout(1));
    EXPECT_EQ(flat.back().path, QuilFlatDraw::polyline({{63.5, 67.2}, {67.4, 71.2}, {75.2, 62.8}}));
}

TEST(EmblemDrawing, PemroseNodesSitOnTheSpokeEnds) {
    const auto steps = record(QuilAppIdentity::pemrose, QuilEmblemTone::whiteGlass());
    ASSERT_EQ(steps.size(), 14u);
    // Node rects are 11 × 11, so these corners give centres (50, 26.5) and (70.35, 38.25). Both
    // lie 23.5 units from (50, 50), 60° apart, and the tolerance of 5e-5 covers the rounded
    // 64.8516.
    const QPointF firstTwo[] = {{44.5, 21}, {64.8516, 32.75}};
    for (int i = 0; i < 2; ++i) {
        EXPECT_NEAR(steps[6 + i].rect.x(), firstTwo[i].x(), 5e-5);
        EXPECT_NEAR(steps[6 + i].rect.y(), firstTwo[i].y(), 5e-5);
        EXPECT_EQ(steps[6 + i].rect.size(), QSizeF(11, 11));
    }
    // The six nodes at steps 6 to 11 alternate between primary and accent.
    for (int i = 0; i < 6; ++i)
        EXPECT_EQ(steps[6 + i].paint, i % 2 == 0 ? QuilEmblemTone::whiteGlass().primary() : QuilEmblemTone::whiteGlass().accent());
    EXPECT_EQ(steps.back().paint, QuilFlatPaint::cutout(1));
}

TEST(EmblemDrawing, RoutersDrawOnlyTheirOwnGroup) {
    // Each row says which of the three groups must claim that index. Index 30 belongs to none of
    // them, and neither do 76 and −1.
    struct Row {
        int index;
        bool productivity, media, systemNet;
    } rows[] = {
        {0, true, false, false},   {16, true, false, false},  {26, true, false, false}, {27, false, true, false},
        {30, false, false, false}, {37, false, true, false},  {42, false, true, false}, {43, false, false, true},
        {44, false, false, true},  {75, false, false, true},  {76, false, false, false}, {-1, false, false, false},
    };
    for (const auto& row : rows) {
        const QuilAppIdentity identity = identityAt(row.index);
        // A group that declines an identity must also leave its canvas untouched.
        RecordingCanvas productivity, systemNet;
        EXPECT_EQ(QuilEmblemArtworkProductivity::draw(identity, productivity, kFlat), row.productivity) << row.index;
        EXPECT_EQ(QuilEmblemArtworkSystemNet::draw(identity, systemNet, kFlat), row.systemNet) << row.index;
        // The media group is asked for a drawing object rather than drawing directly.
        EXPECT_EQ(QuilEmblemArtworkMedia::drawing(identity) != nullptr, row.media) << row.index;
        if (!row.productivity) {
            EXPECT_TRUE(productivity.steps.empty()) << row.index;
        }
        if (!row.systemNet) {
            EXPECT_TRUE(systemNet.steps.empty()) << row.index;
        }
    }
    // The renderer itself paints the one media case without a drawing of its own, and nothing else.
    RecordingCanvas podcast, unknown;
    EXPECT_TRUE(QuilEmblemRenderer::drawFlatEmblem(QuilAppIdentity::podcastPlayer, podcast, kFlat));
    EXPECT_FALSE(podcast.steps.empty());
    // Index 76, past the last identity, is rejected and draws nothing.
    EXPECT_FALSE(QuilEmblemRenderer::drawFlatEmblem(identityAt(76), unknown, kFlat));
    EXPECT_TRUE(unknown.steps.empty());
}

TEST(EmblemDrawing, VarnokSlotsAreHolesInWhiteGlassAndLightInAFlatTone) {
    const QImage glass = paintedAtDesignScale(QuilAppIdentity::varnok, QuilEmblemTone::whiteGlass());
    const QImage flat = paintedAtDesignScale(QuilAppIdentity::varnok, kFlat);
    // The centre and the four points around it lie in the slots. They are fully transparent in
    // white glass and the colour (238, 241, 247) in the flat tone.
    for (QPoint p : {QPoint(50, 50), QPoint(44, 44), QPoint(56, 44), QPoint(44, 56), QPoint(56, 56)}) {
        EXPECT_EQ(qAlpha(glass.pixel(p)), 0) << p.x() << "," << p.y();
        EXPECT_EQ(flat.pixelColor(p), QColor(238, 241, 247)) << p.x() << "," << p.y();
    }
    EXPECT_GT(qAlpha(glass.pixel(30, 50)), 240);  // the octagon between the slots
}

TEST(EmblemDrawing, EveryEmblemKeepsToTheRules) {
    // Index sets: halo drawings, whose step counts differ between the two tones; named drawings,
    // which are exempt from the 3-to-10 painting-step range; and the two drawings that turn the
    // canvas.
    const std::set<int> haloCases{7, 9, 17, 22, 24, 48, 56, 69, 70};
    const std::set<int> named{16, 17, 23, 36, 37, 44, 45, 46, 65};
    const std::set<int> turned{20, 41};
    std::vector<std::vector<Step>> seen;
    for (int i = 0; i < 76; ++i) {
        const auto glass = record(identityAt(i), QuilEmblemTone::whiteGlass());
        const auto flat = record(identityAt(i), kFlat);
        int depth = 0, rotations = 0, painting = 0;
        for (const auto& s : glass) {
            // A save adds one to the depth and a restore takes one away. The depth may never drop
            // below zero and must end at zero.
            depth += s.kind == Step::Kind::save ? 1 : s.kind == Step::Kind::restore ? -1 : 0;
            EXPECT_GE(depth, 0) << i;
            if (s.kind == Step::Kind::rotate) {
                ++rotations;
                // Every turn is exactly −π/4, that is −45°.
                EXPECT_NEAR(s.angle, -std::numbers::pi / 4, 1e-12) << i;
            }
            painting += s.isPainting();
        }
        EXPECT_EQ(depth, 0) << "saved states balance in " << i;
        EXPECT_EQ(rotations > 0, turned.count(i) == 1) << i;
        if (!named.count(i)) {
            EXPECT_GE(painting, 3) << i;
            EXPECT_LE(painting, 10) << i;
        }
        // Only the halo drawings have steps a flat tone skips.
        EXPECT_EQ(glass.size() != flat.size(), haloCases.count(i) == 1) << i;
        // Each drawing is compared with all earlier ones, so no two identities may record the same
        // steps.
        for (std::size_t j = 0; j < seen.size(); ++j) EXPECT_NE(glass, seen[j]) << i << " draws the same as " << j;
        seen.push_back(glass);
    }
}

TEST(EmblemDrawing, SharedShapesComeFirstWhereTheyAreUsed) {
    // Records a shared shape drawn on its own in the flat tone.
    auto shapeSteps = [](void (*shape)(QuilEmblemCanvas&, const QuilEmblemTone&)) {
        RecordingCanvas canvas;
        shape(canvas, kFlat);
        return canvas.steps;
    };
    struct Row {
        int index;
        std::vector<Step> prefix;
    } rows[] = {
        {30, shapeSteps(QuilFlatDraw::displayFrame)}, {51, shapeSteps(QuilFlatDraw::displayFrame)},
        {34, shapeSteps(QuilFlatDraw::foldedSheet)},  {55, shapeSteps(QuilFlatDraw::splitShield)},
        {64, shapeSteps(QuilFlatDraw::splitShield)},  {73, shapeSteps(QuilFlatDraw::splitShield)},
    };
    for (const auto& row : rows) {
        const auto steps = record(identityAt(row.index), kFlat);
        // Requiring more steps than the prefix shows the shape is followed by further drawing. It
        // also keeps std::equal from reading past the end of steps.
        ASSERT_GT(steps.size(), row.prefix.size()) << row.index;
        EXPECT_TRUE(std::equal(row.prefix.begin(), row.prefix.end(), steps.begin())) << row.index;
    }
    // The folded corner is a fixed half cut in white glass, the accent otherwise.
    RecordingCanvas glassSheet;
    QuilFlatDraw::foldedSheet(glassSheet, QuilEmblemTone::whiteGlass());
    EXPECT_EQ(glassSheet.steps[1].paint, QuilFlatPaint::cutout(0.55));
    EXPECT_EQ(shapeSteps(QuilFlatDraw::foldedSheet)[1].paint, kFlat.accent());
}
