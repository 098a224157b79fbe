#include "Hivelo/Screens/Charts/RAMChartGeometry.h"
#include "Hivelo/Screens/Charts/RAMChartsAndGauges.h"
#include "Hivelo/Screens/Shared/RAMColorSemantics.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

namespace {

using namespace hivelo;
using M = SegmentedRAMBarMetrics;

constexpr double kInf = std::numeric_limits<double>::infinity();
constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();

VirtualMemorySnapshot sample(std::int64_t total, std::int64_t app, std::int64_t wired, std::int64_t compressed,
                             std::int64_t cached) {
    VirtualMemorySnapshot s;
    s.totalPhysicalBytes = total;
    s.appMemoryBytes = app;
    s.wiredBytes = wired;
    s.compressedBytes = compressed;
    s.cachedFilesBytes = cached;
    return s;
}

// The row's far edge: the last segment's end plus the trailing padding.
double rowEnd(const std::vector<RAMBarSegment>& segments) {
    return segments.empty() ? 0 : segments.back().x + segments.back().width + M::padding;
}

TEST(SegmentedRAMBarLayout, SegmentsAreSharesOfTheRoomLeftAfterPaddingAndSpacing) {
    // 400 pt: 4 pt of padding and 3 gaps of 2 pt leave 390 pt.
    const auto segments = segmentedBarLayout(sample(1000, 400, 100, 100, 200), 400);
    ASSERT_EQ(segments.size(), 4u);
    const double room = 400 - 2 * M::padding - 3 * M::spacing;
    const double shares[] = {0.4, 0.1, 0.1, 0.2};
    double x = M::padding;
    for (std::size_t i = 0; i < 4; ++i) {
        EXPECT_EQ(segments[i].category, static_cast<RAMBarCategory>(i));
        EXPECT_DOUBLE_EQ(segments[i].width, shares[i] * room) << i;
        EXPECT_DOUBLE_EQ(segments[i].x, x) << i;
        x += segments[i].width + M::spacing;
    }
}

TEST(SegmentedRAMBarLayout, EdgeCases) {
    struct Case {
        const char* name;
        VirtualMemorySnapshot snapshot;
        double width;
        std::vector<RAMBarCategory> drawn;
    } cases[] = {
        {"all zero: the empty track", sample(0, 0, 0, 0, 0), 300, {}},
        {"negative counts draw nothing", sample(1000, -5, -1, 0, 0), 300, {}},
        {"no width", sample(1000, 500, 0, 0, 0), 0, {}},
        {"NaN width", sample(1000, 500, 0, 0, 0), kNaN, {}},
        // 0.004 of 100 - 4 - 6 = 0.36 pt: dropped, and its gap with it.
        {"a sliver is left out",
         sample(1000, 500, 4, 200, 100),
         100,
         {RAMBarCategory::app, RAMBarCategory::compressed, RAMBarCategory::cached}},
        // Exactly 1.5 pt: 1.5 / (104 - 4) of the room with the wired segment alone.
        {"1.5 pt is left out", sample(1000, 15, 0, 0, 0), 104, {}},
        {"just over 1.5 pt stays", sample(10000, 151, 0, 0, 0), 104, {RAMBarCategory::app}},
        {"the rest of memory caps the cached share",
         sample(1000, 600, 200, 200, 900),
         300,
         {RAMBarCategory::app, RAMBarCategory::wired, RAMBarCategory::compressed}},
        {"cached alone", sample(1000, 0, 0, 0, 2000), 300, {RAMBarCategory::cached}},
    };
    for (const auto& c : cases) {
        const auto segments = segmentedBarLayout(c.snapshot, c.width);
        std::vector<RAMBarCategory> drawn;
        for (const auto& s : segments) {
            drawn.push_back(s.category);
            EXPECT_GT(s.width, M::minimumSegmentWidth) << c.name;
        }
        EXPECT_EQ(drawn, c.drawn) << c.name;
        if (!segments.empty()) {
            EXPECT_LE(rowEnd(segments), c.width + 1e-9) << c.name;
        }
    }
}

TEST(SegmentedRAMBarLayout, DroppingASliverGivesItsSpacingToTheOthers) {
    const auto segments = segmentedBarLayout(sample(1000, 500, 4, 200, 100), 100);
    ASSERT_EQ(segments.size(), 3u);
    const double room = 100 - 2 * M::padding - 2 * M::spacing;  // three drawn: two gaps
    EXPECT_DOUBLE_EQ(segments[0].width, 0.5 * room);
    EXPECT_DOUBLE_EQ(segments[1].x, M::padding + 0.5 * room + M::spacing);
}

TEST(SegmentedRAMBarLayout, CountsAboveTheTotalNeverOverflowTheTrack) {
    // Application, wired and compressed reported at twice physical memory.
    for (double width : {20.0, 120.0, 640.0}) {
        const auto segments = segmentedBarLayout(sample(1000, 1200, 500, 300, 100), width);
        ASSERT_FALSE(segments.empty());
        EXPECT_LE(rowEnd(segments), width + 1e-9) << width;
    }
}

TEST(RingGauge, ShownValueAndFill) {
    struct Case {
        double percent;
        std::optional<long long> shown;
        double fill;
        const char* figure;
    } cases[] = {
        {0, 0, 0, "0%"},
        {49.5, 50, 0.5, "50%"},
        {-3, -3, 0, "-3%"},
        {130, 130, 1, "130%"},
        {0.5, 1, 0.01, "1%"},
        {-0.5, -1, 0, "-1%"},
        {99.49, 99, 0.99, "99%"},
        {kNaN, std::nullopt, 0, "\u2013%"},
        {kInf, std::nullopt, 1, "\u2013%"},
        {-kInf, std::nullopt, 0, "\u2013%"},
        {1e300, std::nullopt, 1, "\u2013%"},
        {-1e300, std::nullopt, 0, "\u2013%"},
    };
    for (const auto& c : cases) {
        const auto value = ringGaugeValue(c.percent);
        EXPECT_EQ(value.shownValue, c.shown) << c.percent;
        EXPECT_DOUBLE_EQ(value.fill, c.fill) << c.percent;
        EXPECT_EQ(ringGaugeFigure(value), c.figure) << c.percent;
    }
}

TEST(Sparkline, PointsKeepTheirMarginsAndClampTheirLevels) {
    // 100 by 50: levels run from y 47 (0) to 3 (1).
    const auto points = sparklinePoints({0, 50, 100, 150, -20, kNaN, kInf}, 100, 120, 50);
    ASSERT_EQ(points.size(), 7u);
    const double expectedY[] = {47, 25, 3, 3, 47, 47, 3};
    for (std::size_t i = 0; i < points.size(); ++i) {
        EXPECT_DOUBLE_EQ(points[i].x, 20.0 * static_cast<double>(i)) << i;
        EXPECT_DOUBLE_EQ(points[i].y, expectedY[i]) << i;
    }
}

TEST(Sparkline, TooFewValuesAndDegenerateMaxima) {
    EXPECT_TRUE(sparklinePoints({}, 10, 100, 50).empty());
    EXPECT_TRUE(sparklinePoints({5}, 10, 100, 50).empty());
    struct Case {
        double maxValue;
        double value;
        double y;
    } cases[] = {
        {0, 0.001, 3},     // a maximum of 0 counts as 0.001: that value reaches the top
        {0, 0.0005, 25},   // half of it lies half way
        {-4, 0.001, 3},    // so does a negative maximum
        {kNaN, 0.001, 3},  // and one that is not a number
        {0, -1, 47},       // negative values lie on the bottom margin
    };
    for (const auto& c : cases) {
        const auto points = sparklinePoints({c.value, c.value}, c.maxValue, 100, 50);
        ASSERT_EQ(points.size(), 2u);
        EXPECT_DOUBLE_EQ(points[1].y, c.y) << c.maxValue << " " << c.value;
        EXPECT_DOUBLE_EQ(points[1].x, 100);
    }
}

TEST(BenchmarkBar, FillWidthClamps) {
    struct Case {
        double ratio;
        double width;
        double fill;
    } cases[] = {
        {0, 400, 8},       // 2 % of 400
        {0, 200, 6},       // 2 % is 4: at least 6
        {-1, 400, 8},      // below 0.02
        {kNaN, 400, 8},    // not a number counts as 0.02
        {0.5, 400, 200},   // half
        {1, 400, 400},     // all
        {1.7, 400, 400},   // never past the track
        {kInf, 400, 400},  // nor for an infinite ratio
        {0.5, 4, 4},       // a track narrower than 6 pt is filled, not overrun
        {0.5, 0, 0},       // no track
        {0.5, kNaN, 0},    // nor an undefined one
    };
    for (const auto& c : cases)
        EXPECT_DOUBLE_EQ(benchmarkFillWidth(c.ratio, c.width), c.fill) << c.ratio << " on " << c.width;
}

// The pill measures its label once and its figure once per value: a new figure still reaches the hint.
TEST(LegendPill, TheHintFollowsTheFigure) {
    MetricLegendPill pill(RAMColorSemantics::appColor, "App", "2.00 GB");
    const QSize narrow = pill.sizeHint();
    pill.setValue("12.00 GB");
    EXPECT_GT(pill.sizeHint().width(), narrow.width());
    EXPECT_EQ(pill.sizeHint().height(), narrow.height());
    pill.setValue("2.00 GB");
    EXPECT_EQ(pill.sizeHint(), narrow);
}

}  // namespace
