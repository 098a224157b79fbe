#include "Hivelo/Shell/Tray/RAMTrayBitmapRenderer.h"

#include "../../QuilKit/UI/PixelProbes.h"
#include "TrayFixtures.h"

#include <gtest/gtest.h>

#include <QColor>
#include <QImage>
#include <QPainter>

namespace {

using hivelo::MemoryPressureLevel;
using hivelo::RAMTrayBitmapRenderer;
using hivelo::RAMTrayDisplayStyle;
using traytest::sample;
using traytest::trayConfig;

const QColor kRedDark = QColor::fromRgbF(1.0f, 0.39f, 0.48f);
const QColor kRedLight = QColor::fromRgbF(0.8f, 0.12f, 0.22f);
const QColor kAmberDark = QColor::fromRgbF(1.0f, 0.72f, 0.3f);
const QColor kAmberLight = QColor::fromRgbF(0.78f, 0.45f, 0.0f);

QImage renderImage(const hivelo::VirtualMemorySnapshot& snapshot, RAMTrayDisplayStyle style, bool semantic,
                   bool dark) {
    return RAMTrayBitmapRenderer::render(snapshot, trayConfig(style, semantic), dark).toImage(1);
}

// The opaque colour of a pixel (premultiplied pixels are turned back first).
QColor at(const QImage& image, int x, int y) {
    QColor c = image.pixelColor(x, y);
    c.setAlpha(255);
    return c;
}

// The picture laid over an opaque panel colour.
QImage flattened(const QImage& image, QColor panel) {
    QImage out(image.size(), QImage::Format_RGB32);
    out.fill(panel);
    QPainter painter(&out);
    painter.drawImage(0, 0, image);
    return out;
}

// The chip's die sits at x 7.8...12.2 (originX 3) and y 8.8...13.2: pixel (10, 10) is inside it.
constexpr int kDieX = 10;
constexpr int kDieY = 10;

TEST(RAMTrayBitmapRenderer, PressureColourTakesTheFirstRuleThatApplies) {
    struct Case {
        MemoryPressureLevel level;
        double percent;
        bool dark;
        QColor expected;
    };
    const Case cases[] = {
        {MemoryPressureLevel::normal, 40, true, Qt::white},
        {MemoryPressureLevel::normal, 40, false, Qt::black},
        {MemoryPressureLevel::normal, 77.9, false, Qt::black},
        {MemoryPressureLevel::normal, 78, true, kAmberDark},
        {MemoryPressureLevel::normal, 80, false, kAmberLight},
        {MemoryPressureLevel::warning, 40, true, kAmberDark},
        {MemoryPressureLevel::warning, 40, false, kAmberLight},
        {MemoryPressureLevel::normal, 90, true, kRedDark},
        {MemoryPressureLevel::normal, 91, false, kRedLight},
        {MemoryPressureLevel::warning, 95, true, kRedDark},
        {MemoryPressureLevel::critical, 10, true, kRedDark},
        {MemoryPressureLevel::critical, 10, false, kRedLight},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(RAMTrayBitmapRenderer::colorForPressure(c.level, c.percent, c.dark), c.expected)
            << "level " << int(c.level) << " at " << c.percent << "% dark " << c.dark;
    }
}

TEST(RAMTrayBitmapRenderer, SwapTextKeepsOneDecimalBelowTenGigabytes) {
    const std::pair<std::int64_t, const char*> cases[] = {
        {0, "0.0G"},
        {1'200'000'000, "1.2G"},
        {9'940'000'000, "9.9G"},
        {9'960'000'000, "10.0G"},  // rounds up while still below 10: one decimal
        {10'000'000'000, "10G"},
        {12'400'000'000, "12G"},
    };
    for (const auto& [bytes, text] : cases) EXPECT_EQ(RAMTrayBitmapRenderer::swapText(bytes), text) << bytes;
}

TEST(RAMTrayBitmapRenderer, PercentageRoundsHalfAwayFromZero) {
    EXPECT_EQ(RAMTrayBitmapRenderer::percentText(62.5), "63%");
    EXPECT_EQ(RAMTrayBitmapRenderer::percentText(62.49), "62%");
    EXPECT_EQ(RAMTrayBitmapRenderer::inlineText(sample(5, 0)), "RAM 5% \u00B7 0.0G");
}

TEST(RAMTrayBitmapRenderer, WidthsFollowTheStyle) {
    const auto s = sample(63, 1'200'000'000);
    const std::pair<RAMTrayDisplayStyle, double> fixed[] = {
        {RAMTrayDisplayStyle::stackedDual, 92},
        {RAMTrayDisplayStyle::gaugeAndPercent, 68},
        {RAMTrayDisplayStyle::iconOnly, 24},
    };
    for (const auto& [style, width] : fixed) {
        const auto image = RAMTrayBitmapRenderer::render(s, trayConfig(style, true), true);
        EXPECT_EQ(image.size(), QSizeF(width, 22)) << int(style);
    }
    // compactInline grows with its text, and leaves 20 points before it and 6 after.
    const auto narrow = RAMTrayBitmapRenderer::render(sample(5, 0), trayConfig(RAMTrayDisplayStyle::compactInline, true), true);
    const auto wide = RAMTrayBitmapRenderer::render(sample(100, 12'000'000'000),
                                                    trayConfig(RAMTrayDisplayStyle::compactInline, true), true);
    EXPECT_EQ(narrow.size().height(), 22);
    EXPECT_GT(narrow.size().width(), 26 + 40);
    EXPECT_LT(narrow.size().width(), wide.size().width());
    const QImage wideImage = wide.toImage(1);
    const int w = wideImage.width();
    for (int x = w - 6; x < w; ++x) {
        for (int y = 0; y < 22; ++y) ASSERT_EQ(wideImage.pixelColor(x, y).alpha(), 0) << "ink in the trailing space at " << x;
    }
}

TEST(RAMTrayBitmapRenderer, PlainColoursMakeATemplateImageInThePanelsInk) {
    for (const bool dark : {true, false}) {
        const QColor ink = dark ? QColor(Qt::white) : QColor(Qt::black);
        const auto critical = sample(95, 0, MemoryPressureLevel::critical);
        const auto image = RAMTrayBitmapRenderer::render(critical, trayConfig(RAMTrayDisplayStyle::stackedDual, false), dark);
        EXPECT_TRUE(image.isTemplate());
        const QImage pixels = image.toImage(1);
        EXPECT_TRUE(uitest::near(at(pixels, kDieX, kDieY), ink, 2)) << "dark " << dark;
        // Every mark is the ink, at whatever opacity.
        for (int y = 0; y < pixels.height(); ++y) {
            for (int x = 0; x < pixels.width(); ++x) {
                if (pixels.pixelColor(x, y).alpha() < 40) continue;
                ASSERT_TRUE(uitest::near(at(pixels, x, y), ink, 8)) << x << "," << y << " dark " << dark;
            }
        }
    }
}

TEST(RAMTrayBitmapRenderer, CaptionsAreTheInkAtTheirOpacity) {
    // The "RAM" caption's rectangle (x 20...50, the upper row), drawn four times as large so its
    // strokes cover whole pixels: the strongest one is about the label's opacity (the glyph
    // rasteriser's gamma lifts it a little), far from the values' full ink.
    for (const auto& [dark, alpha] : {std::pair{true, 0.62}, std::pair{false, 0.56}}) {
        const auto image = RAMTrayBitmapRenderer::render(sample(50, 0), trayConfig(RAMTrayDisplayStyle::stackedDual, false), dark);
        const QImage pixels = image.toImage(4);
        int strongest = 0;
        for (int y = 0; y < 9 * 4; ++y)
            for (int x = 20 * 4; x < 50 * 4; ++x) strongest = std::max(strongest, pixels.pixelColor(x, y).alpha());
        EXPECT_NEAR(strongest, alpha * 255, 10) << "dark " << dark;
    }
}

TEST(RAMTrayBitmapRenderer, SemanticColoursFollowPressureAndAreNoTemplate) {
    struct Case {
        hivelo::VirtualMemorySnapshot snapshot;
        bool dark;
        QColor chip;
    };
    const Case cases[] = {
        {sample(40, 0, MemoryPressureLevel::warning), true, kAmberDark},
        {sample(90, 0), false, kRedLight},
        {sample(40, 0), false, Qt::black},
    };
    for (const auto& c : cases) {
        const auto image =
            RAMTrayBitmapRenderer::render(c.snapshot, trayConfig(RAMTrayDisplayStyle::iconOnly, true), c.dark);
        EXPECT_FALSE(image.isTemplate());
        // iconOnly puts the chip at originX 4: the die is one point further right.
        EXPECT_TRUE(uitest::near(at(image.toImage(1), kDieX + 1, kDieY), c.chip, 2));
    }
    // The swap value of stackedDual takes the swap blue, apart from the pressure colour.
    const QImage stacked = renderImage(sample(40, 5'000'000'000), RAMTrayDisplayStyle::stackedDual, true, true);
    bool sawSwapBlue = false;
    for (int y = 9; y < 22 && !sawSwapBlue; ++y)
        for (int x = 54; x < 86 && !sawSwapBlue; ++x)
            sawSwapBlue = stacked.pixelColor(x, y).alpha() == 255 &&
                          uitest::near(at(stacked, x, y), QColor::fromRgbF(0.36f, 0.77f, 1.0f), 3);
    EXPECT_TRUE(sawSwapBlue);
}

TEST(RAMTrayBitmapRenderer, GaugeFillsAtLeastTwoPointsAndAtMostTheTrack) {
    // Track x 4...32, y 7...15 (22 − 7 − 8 = 7 from the top too). Pixel row 11 runs through the middle.
    const QColor red = kRedDark;
    const QColor track = uitest::over(Qt::black, Qt::white, 0.18);
    auto onBlack = [](const QImage& image, int x) { return flattened(image, Qt::black).pixelColor(x, 11); };
    const QImage empty = renderImage(sample(0, 0, MemoryPressureLevel::critical), RAMTrayDisplayStyle::gaugeAndPercent, true, true);
    EXPECT_TRUE(uitest::near(onBlack(empty, 4), red, 3));   // x 4...5: inside the 2-point fill
    EXPECT_TRUE(uitest::near(onBlack(empty, 5), red, 3));
    EXPECT_TRUE(uitest::near(onBlack(empty, 8), track, 3));  // beyond it, the bare track

    const QImage full = renderImage(sample(100, 0), RAMTrayDisplayStyle::gaugeAndPercent, true, true);
    EXPECT_TRUE(uitest::near(onBlack(full, 30), red, 3));
    EXPECT_EQ(full.pixelColor(33, 11).alpha(), 0);  // the fill stops with the track

    const QImage half = renderImage(sample(50, 0, MemoryPressureLevel::critical), RAMTrayDisplayStyle::gaugeAndPercent, true, true);
    EXPECT_TRUE(uitest::near(onBlack(half, 16), red, 3));
    EXPECT_TRUE(uitest::near(onBlack(half, 19), track, 3));
}

TEST(RAMTrayBitmapRenderer, NoMemoryFigureGivesAnEmptyGauge) {
    hivelo::VirtualMemorySnapshot unknown;  // total 0
    unknown.usedBytes = 5'000'000'000;
    EXPECT_EQ(RAMTrayBitmapRenderer::usedFraction(unknown), 0);
    EXPECT_EQ(RAMTrayBitmapRenderer::usedFraction(sample(150, 0)), 1);
}

TEST(RAMTrayBitmapRenderer, TemplateTintReplacesTheInkButNotTheShape) {
    const auto image = RAMTrayBitmapRenderer::render(sample(50, 0), trayConfig(RAMTrayDisplayStyle::iconOnly, false), true);
    const QImage plain = image.toImage(2);
    const QImage tinted = image.toImage(2, QColor(0, 200, 0));
    ASSERT_EQ(plain.size(), QSize(48, 44));
    for (int y = 0; y < plain.height(); ++y) {
        for (int x = 0; x < plain.width(); ++x) {
            ASSERT_EQ(plain.pixelColor(x, y).alpha(), tinted.pixelColor(x, y).alpha()) << x << "," << y;
        }
    }
    EXPECT_TRUE(uitest::near(at(tinted, (kDieX + 1) * 2, kDieY * 2), QColor(0, 200, 0), 2));
    // A coloured image keeps its colours whatever tint is offered.
    const auto coloured = RAMTrayBitmapRenderer::render(sample(95, 0), trayConfig(RAMTrayDisplayStyle::iconOnly, true), true);
    EXPECT_TRUE(uitest::near(at(coloured.toImage(1, QColor(0, 200, 0)), kDieX + 1, kDieY), kRedDark, 2));
}

TEST(RAMTrayBitmapRenderer, IconDrawsAtTheSizeTheTrayAsks) {
    const auto image = RAMTrayBitmapRenderer::render(sample(95, 0), trayConfig(RAMTrayDisplayStyle::iconOnly, true), true);
    // A 48-pixel slot: the 24×22 picture doubled, centred.
    const QImage slot = image.toIcon().pixmap(QSize(48, 48)).toImage();
    ASSERT_FALSE(slot.isNull());
    EXPECT_TRUE(uitest::near(at(slot, (kDieX + 1) * 2, kDieY * 2 + 2), kRedDark, 3));
}

}  // namespace
