/*
 * Checks the pure functions that turn a memory sample and its history into the overview cards'
 * figures: the swap gauge's percent, the live chart tiles' maxima, the three tiles' titles, value
 * texts, colours and curves, and the pressure, count and rate texts in English and Turkish. Each
 * test either walks a table of cases or reads the output of a single call. No widget is shown and
 * no state is shared between tests.
 */
#include "Hivelo/Screens/Shared/OverviewCardFigures.h"
#include "Hivelo/Screens/Shared/RAMColorSemantics.h"
#include "QuilKit/Foundation/QuilGlassTokens.h"

#include <gtest/gtest.h>

#include <limits>

namespace {

using namespace hivelo;
using T = quil::QuilGlassTokens;
using quil::QuilLanguage;

// The expected percents fit used over total times 100, held between 0 and 100, and 0 whenever
// total is not positive. For example, 1,000 of 4,000 gives 25, and 6,000 of 4,000 stops at 100.
TEST(SwapGauge, UseOfTheAllocatedSwap) {
    struct Case {
        std::int64_t total;
        std::int64_t used;
        double percent;
    } cases[] = {
        {0, 0, 0},    // no swap at all
        {0, 500, 0},  // used without a total still reads 0
        {-10, 5, 0},           // nor with a negative one
        {4'000, 1'000, 25},    // a quarter
        {4'000, 4'000, 100},   // all
        {4'000, 6'000, 100},   // more used than allocated between two samples: full, never more
        {1, 1, 100},           // the smallest allocation
        {4'000, -1'000, 0},    // never below empty
    };
    for (const auto& c : cases) {
        VirtualMemorySnapshot s;
        s.swapTotalBytes = c.total;
        s.swapUsedBytes = c.used;
        EXPECT_DOUBLE_EQ(swapGaugePercent(s), c.percent) << c.total << " " << c.used;
    }
}

// The expected maxima match the largest value times 1.25, or the floor when that is larger. For
// example, a peak of 10 gives 12.5, 3.2 gives exactly 4, and 1.5 gives 1.875, which the floor of 2
// replaces.
TEST(LiveTiles, MaximaLeaveRoomAboveThePeak) {
    // Histories can hold NaN points; the cases below check that they neither raise nor poison the
    // maximum.
    constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();
    struct Case {
        std::vector<double> values;
        double floor;
        double maximum;
    } cases[] = {
        {{}, 2, 2},             // no points
        {{0, 0, 0}, 2, 2},      // no swap in any point: a flat line at the bottom
        {{0, 10, 4}, 2, 12.5},  // a 10 GB peak sits at four fifths of the height
        {{1.5}, 2, 2},          // 1.875 is below the floor
        {{3.2}, 4, 4},
        {{3.2, 4}, 4, 5},
        {{kNaN, 8}, 2, 10},  // what is not a number is skipped
        {{kNaN}, 4, 4},
    };
    for (const auto& c : cases) EXPECT_DOUBLE_EQ(liveTileMaximum(c.values, c.floor), c.maximum);
}

// Tile 0 shows 624 of 1000 bytes as 62.4% and draws its curve from usedPercent against a fixed
// 100. Tile 1 shows 1.6e9 bytes as 1.60 GB, so a GB is 10^9 bytes, and its maximum of 12.5 comes
// from the 10 GB peak. Tile 2 adds in and out: 1 + 2.5 MB/s.
TEST(LiveTiles, FiguresFromTheSampleAndCurvesFromTheHistory) {
    VirtualMemorySnapshot s;
    s.totalPhysicalBytes = 1000;
    s.usedBytes = 624;
    s.swapUsedBytes = 1'600'000'000;
    s.swapInBytesPerSec = 1'048'576;
    s.swapOutBytesPerSec = 2'621'440;
    // Critical pressure is what turns the RAM tile's colour to danger.
    s.pressureLevel = MemoryPressureLevel::critical;
    std::vector<MemoryHistoryPoint> history(2);
    history[0].usedPercent = 40;
    history[0].swapUsedGB = 10;
    history[0].swapInMBps = 1;
    history[0].swapOutMBps = 0.5;
    history[1].usedPercent = 60;
    history[1].swapUsedGB = 2;

    const auto tiles = liveChartTiles(s, history, QuilLanguage::en);
    EXPECT_EQ(tiles[0].title, "Physical RAM %");
    EXPECT_EQ(tiles[0].valueText, "62.4%");
    EXPECT_EQ(tiles[0].color, T::danger);
    EXPECT_EQ(tiles[0].values, (std::vector<double>{40, 60}));
    EXPECT_EQ(tiles[0].maxValue, 100);
    EXPECT_EQ(tiles[1].valueText, "1.60 GB");
    EXPECT_EQ(tiles[1].color, RAMColorSemantics::swapColor);
    EXPECT_EQ(tiles[1].maxValue, 12.5);
    EXPECT_EQ(tiles[2].valueText, "3.5 MB/s");  // bytes per second over 2^20, the curve's unit
    // Each throughput point is swap-in plus swap-out: 1 + 0.5 = 1.5, then 0 + 0 = 0. A peak of 1.5
    // times 1.25 is below the floor of 4, so the maximum is 4.
    EXPECT_EQ(tiles[2].values, (std::vector<double>{1.5, 0}));
    EXPECT_EQ(tiles[2].maxValue, 4);

    // With an empty history the curves have no points, so the maxima fall to the floors: 2 for
    // swap use and 4 for throughput.
    const auto turkish = liveChartTiles(s, {}, QuilLanguage::tr);
    EXPECT_EQ(turkish[0].title, "Fiziksel RAM %");
    EXPECT_EQ(turkish[1].title, "SSD Swap Kullanımı");
    EXPECT_EQ(turkish[2].title, "Swap I/O Hızı");
    EXPECT_EQ(turkish[1].maxValue, 2);
    EXPECT_EQ(turkish[2].maxValue, 4);
}

// Swap-in alone turns the tile to warning from 1,500,000 bytes per second on, and swap-out alone
// already does at 4,000,000. Both at 8,000,000 give danger. Below every line the tile keeps its
// base colour.
TEST(LiveTiles, ThroughputColourFollowsTheThrashingVerdict) {
    struct Case {
        double in;
        double out;
        quil::QuilColor color;
    } cases[] = {
        {0, 0, quil::QuilColor::fromHex(0x38E8FF)},
        {1'499'999, 0, quil::QuilColor::fromHex(0x38E8FF)},
        {1'500'000, 0, T::warning},  // swap-in alone reaches the elevated line
        {0, 4'000'000, T::warning},
        {8'000'000, 8'000'000, T::danger},
    };
    for (const auto& c : cases) {
        VirtualMemorySnapshot s;
        s.swapInBytesPerSec = c.in;
        s.swapOutBytesPerSec = c.out;
        EXPECT_EQ(liveChartTiles(s, {}, QuilLanguage::en)[2].color, c.color) << c.in << " " << c.out;
    }
}

// Level words are translated, but the /proc/swaps and per-second texts take no language argument.
TEST(OverviewTexts, PressureWordsCountsAndRates) {
    EXPECT_EQ(pressureWord(MemoryPressureLevel::warning, QuilLanguage::en), "Warning");
    EXPECT_EQ(pressureWord(MemoryPressureLevel::warning, QuilLanguage::tr), "Yüksek Basınç");
    EXPECT_EQ(pressureWord(MemoryPressureLevel::critical, QuilLanguage::tr), "Kritik Basınç");
    EXPECT_EQ(pressureWord(MemoryPressureLevel::normal, QuilLanguage::tr), "Normal");
    EXPECT_EQ(pressureColor(MemoryPressureLevel::warning), T::warning);
    // The English count text stays in the same form for one sample.
    EXPECT_EQ(sampleCountText(1, QuilLanguage::en), "1 samples");
    EXPECT_EQ(sampleCountText(360, QuilLanguage::tr), "360 örnek");
    EXPECT_EQ(swapAreaCountText(0), "0 \u00d7 /proc/swaps");
    EXPECT_EQ(perSecondText(0), "0.0 /s");
    // Rates have one decimal: 148.25 shows as 148.2, and NaN shows as zero.
    EXPECT_EQ(perSecondText(148.25), "148.2 /s");
    EXPECT_EQ(perSecondText(std::numeric_limits<double>::quiet_NaN()), "0.0 /s");
}

}  // namespace
