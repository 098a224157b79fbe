#include "Hivelo/Shell/Tray/RAMTrayBitmapRenderer.h"

#include "../../QuilKit/UI/PixelProbes.h"
#include "TrayFixtures.h"
#include "TrayInk.h"

#include <gtest/gtest.h>

#include <QColor>
#include <QIcon>
#include <QImage>
#include <QPainter>
#include <QPixmap>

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

// The item as a tray host shows it in a slot of `slot` pixels on `panel`: an XEmbed host paints
// the icon into its slot, a StatusNotifierItem host takes the icon's pixmap of a size.
enum class Host { xembed, statusNotifier };

QImage inSlot(const hivelo::RAMTrayImage& picture, QSize slot, QColor panel, std::optional<QColor> tint = std::nullopt,
              Host host = Host::xembed) {
    const QIcon icon = picture.toIcon(tint);
    QImage image(slot, QImage::Format_ARGB32_Premultiplied);
    image.fill(panel);
    QPainter painter(&image);
    if (host == Host::xembed) {
        icon.paint(&painter, image.rect());
    } else {
        painter.drawPixmap(0, 0, icon.pixmap(slot));
    }
    return image;
}

// The chip's die sits at x 7.8...12.2 (originX 3) and y 8.8...13.2: pixel (10, 10) is inside it.
constexpr int kDieX = 10;
constexpr int kDieY = 10;

// A square slot of 22 or 24 pixels, as XEmbed hosts give and StatusNotifierItem hosts ask for:
// every style shows its figures in lines whose digits stand at least 8 pixels high (a wide
// picture shrunk into it is a band 5 pixels high), the chip at least 12, and nothing is cut off
// at the sides, also for the longest figures.
TEST(RAMTrayBitmapRenderer, EveryStyleCanBeReadInASquareSlot) {
    struct Style {
        RAMTrayDisplayStyle style;
        int textLines;
        int tallestAtLeast;
    };
    const Style styles[] = {
        {RAMTrayDisplayStyle::stackedDual, 2, 8},
        {RAMTrayDisplayStyle::compactInline, 2, 8},
        {RAMTrayDisplayStyle::gaugeAndPercent, 1, 8},
        {RAMTrayDisplayStyle::iconOnly, 0, 12},
    };
    const hivelo::VirtualMemorySnapshot samples[] = {
        sample(63, 1'200'000'000, MemoryPressureLevel::warning),
        sample(100, 9'960'000'000, MemoryPressureLevel::critical),
        sample(5, 123'000'000'000),
    };
    for (const auto& s : styles) {
        for (const auto& snapshot : samples) {
            for (const bool dark : {true, false}) {
                // Pressure colours on a dark panel; plain ink, tinted by the host, on a light one.
                const bool semantic = dark;
                const QColor panel = dark ? QColor(32, 33, 36) : QColor(236, 236, 236);
                const auto picture = RAMTrayBitmapRenderer::render(snapshot, trayConfig(s.style, semantic), dark);
                const auto tint = picture.isTemplate() ? std::optional<QColor>(dark ? Qt::white : Qt::black) : std::nullopt;
                for (const int side : {22, 24}) {
                    for (const Host host : {Host::xembed, Host::statusNotifier}) {
                        const traytest::InkReading ink = traytest::readInk(inSlot(picture, QSize(side, side), panel, tint, host));
                        SCOPED_TRACE(::testing::Message()
                                     << "style " << int(s.style) << ", " << snapshot.usedPercent() << "% and "
                                     << snapshot.swapUsedBytes << " B swap, " << side << " px, dark " << dark
                                     << ", host " << int(host) << ": " << ink);
                        EXPECT_GE(ink.tallest(), s.tallestAtLeast);
                        EXPECT_GE(ink.readableLines(), s.textLines);
                        EXPECT_FALSE(ink.touchesLeftOrRightEdge);
                    }
                }
            }
        }
    }
}

// The square form keeps the picture's colours: the percentage in the pressure colour over the swap
// in the swap blue for stackedDual, both in the pressure colour for compactInline, the percentage
// over a gauge for gaugeAndPercent. A new percentage changes the upper line only, new swap the lower.
TEST(RAMTrayBitmapRenderer, SquareFormStacksThePercentageOverTheSwapInTheirColours) {
    const QColor panel(32, 33, 36);
    const QColor swapBlue = QColor::fromRgbF(0.36f, 0.77f, 1.0f);
    const QColor track = uitest::over(panel, Qt::white, 0.18);
    auto square = [&](const hivelo::VirtualMemorySnapshot& snapshot, RAMTrayDisplayStyle style) {
        return inSlot(RAMTrayBitmapRenderer::render(snapshot, trayConfig(style, true), true), QSize(22, 22), panel);
    };
    // Whether some pixel of rows [top, bottom) is `colour` at full strength.
    auto shows = [](const QImage& image, int top, int bottom, QColor colour) {
        for (int y = top; y < bottom; ++y)
            for (int x = 0; x < image.width(); ++x)
                if (uitest::near(image.pixelColor(x, y), colour, 6)) return true;
        return false;
    };
    auto same = [](const QImage& a, const QImage& b, int top, int bottom) {
        return a.copy(0, top, a.width(), bottom - top) == b.copy(0, top, b.width(), bottom - top);
    };
    const auto warning = sample(63, 1'200'000'000, MemoryPressureLevel::warning);
    const auto otherPercent = sample(71, 1'200'000'000, MemoryPressureLevel::warning);
    const auto otherSwap = sample(63, 4'700'000'000, MemoryPressureLevel::warning);

    const QImage stacked = square(warning, RAMTrayDisplayStyle::stackedDual);
    EXPECT_TRUE(shows(stacked, 0, 11, kAmberDark));
    EXPECT_FALSE(shows(stacked, 0, 11, swapBlue));
    EXPECT_TRUE(shows(stacked, 11, 22, swapBlue));
    EXPECT_FALSE(shows(stacked, 11, 22, kAmberDark));
    const QImage newPercent = square(otherPercent, RAMTrayDisplayStyle::stackedDual);
    EXPECT_FALSE(same(stacked, newPercent, 0, 11));
    EXPECT_TRUE(same(stacked, newPercent, 11, 22));
    const QImage newSwap = square(otherSwap, RAMTrayDisplayStyle::stackedDual);
    EXPECT_TRUE(same(stacked, newSwap, 0, 11));
    EXPECT_FALSE(same(stacked, newSwap, 11, 22));

    const QImage inline_ = square(warning, RAMTrayDisplayStyle::compactInline);
    EXPECT_TRUE(shows(inline_, 0, 11, kAmberDark));
    EXPECT_TRUE(shows(inline_, 11, 22, kAmberDark));
    EXPECT_FALSE(shows(inline_, 0, 22, swapBlue));
    EXPECT_FALSE(same(inline_, square(otherSwap, RAMTrayDisplayStyle::compactInline), 11, 22));

    // The gauge runs along rows 14...19, x 2...19; 63 % of it is filled.
    const QImage gauge = square(warning, RAMTrayDisplayStyle::gaugeAndPercent);
    EXPECT_TRUE(shows(gauge, 0, 12, kAmberDark));
    EXPECT_TRUE(uitest::near(gauge.pixelColor(5, 17), kAmberDark, 3));
    EXPECT_TRUE(uitest::near(gauge.pixelColor(18, 17), track, 3));
    EXPECT_TRUE(uitest::near(square(sample(20, 0, MemoryPressureLevel::warning), RAMTrayDisplayStyle::gaugeAndPercent)
                                 .pixelColor(10, 17),
                             track, 3));
}

// Where the host gives the item room for its picture, the picture is drawn as it is, at every
// scale; only a slot that would shrink it well below its height gets the square form.
TEST(RAMTrayBitmapRenderer, AWideSlotKeepsTheWidePicture) {
    const auto s = sample(63, 1'200'000'000, MemoryPressureLevel::warning);
    for (const auto style : {RAMTrayDisplayStyle::stackedDual, RAMTrayDisplayStyle::compactInline,
                             RAMTrayDisplayStyle::gaugeAndPercent}) {
        const auto picture = RAMTrayBitmapRenderer::render(s, trayConfig(style, true), true);
        for (const int ratio : {1, 2}) {
            const QImage natural = picture.toImage(ratio);
            EXPECT_EQ(inSlot(picture, natural.size(), Qt::transparent), natural) << "style " << int(style) << " at " << ratio << "x";
        }
        const double width = picture.size().width();
        EXPECT_FALSE(picture.drawsSquareFormIn(QSizeF(width * 0.9, 22))) << int(style);
        EXPECT_TRUE(picture.drawsSquareFormIn(QSizeF(width * 0.7, 22))) << int(style);
        EXPECT_TRUE(picture.drawsSquareFormIn(QSizeF(48, 48))) << int(style);
        // Hosts that pick from the sizes an icon offers (StatusNotifierItem) are offered squares.
        for (const QSize& size : picture.toIcon().availableSizes()) EXPECT_EQ(size.width(), size.height()) << int(style);
    }
}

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
        // Every mark is the ink, at whatever opacity, in the picture and in its square form.
        QImage square(22, 22, QImage::Format_ARGB32_Premultiplied);
        square.fill(Qt::transparent);
        {
            QPainter painter(&square);
            image.paint(painter, square.rect());
        }
        for (const QImage& drawn : {pixels, square}) {
            for (int y = 0; y < drawn.height(); ++y) {
                for (int x = 0; x < drawn.width(); ++x) {
                    if (drawn.pixelColor(x, y).alpha() < 40) continue;
                    ASSERT_TRUE(uitest::near(at(drawn, x, y), ink, 8)) << x << "," << y << " dark " << dark;
                }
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
