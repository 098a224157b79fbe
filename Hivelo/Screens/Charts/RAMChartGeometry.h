#pragma once
// The arithmetic of the chart views, apart from their drawing: which segments of the memory bar
// are drawn and how wide, what a ring gauge shows and how far it fills, where a sparkline's
// points lie, and how wide a benchmark bar fills. The views only draw these results.
#include "HiveloCore/Memory/VirtualMemorySnapshot.h"

#include <array>
#include <optional>
#include <string>
#include <vector>

namespace hivelo {

// The segmented memory bar's metrics, in points.
struct SegmentedRAMBarMetrics {
    SegmentedRAMBarMetrics() = delete;
    static constexpr double height = 16;
    static constexpr double padding = 2;
    static constexpr double spacing = 2;
    static constexpr double trackRadius = 7;
    static constexpr double segmentRadius = 4;
    // A segment this wide or narrower is left out and takes no spacing.
    static constexpr double minimumSegmentWidth = 1.5;
};

enum class RAMBarCategory { app, wired, compressed, cached };

struct RAMBarSegment {
    RAMBarCategory category = RAMBarCategory::app;
    double x = 0;  // from the bar's leading edge
    double width = 0;

    bool operator==(const RAMBarSegment&) const = default;
};

// Application, wired, compressed and cached shares of physical memory (a total below 1 counts as
// 1). Only the cached share is clamped, to what the other three leave; a negative count is 0.
std::array<double, 4> segmentedBarShares(const VirtualMemorySnapshot& snapshot);

// The segments drawn on a bar `width` wide, in category order. Widths are shares of the room
// left after the padding and the spacing between drawn segments, so the row never overflows
// its track; a segment that comes out 1.5 pt or narrower is dropped and the rest are laid out
// again without its spacing.
std::vector<RAMBarSegment> segmentedBarLayout(const VirtualMemorySnapshot& snapshot, double width);

// What a ring gauge shows: the percent rounded (halves away from zero) and the filled share.
struct RingGaugeValue {
    // The figure before "%"; none for a percent that is not finite or does not fit a whole number.
    std::optional<long long> shownValue;
    double fill = 0;  // 0...1

    bool operator==(const RingGaugeValue&) const = default;
};
RingGaugeValue ringGaugeValue(double percent);
// "50%"; "–%" when there is no figure to show.
std::string ringGaugeFigure(const RingGaugeValue& value);

struct ChartPoint {
    double x = 0;
    double y = 0;

    bool operator==(const ChartPoint&) const = default;
};

// The sparkline's points in a rectangle w by h from its own origin: none for fewer than two
// values; the scale is maxValue but at least 0.001 (not finite: 0.001); levels are clamped to
// 0...1 (negative or NaN: 0) and keep 3 pt of margin at the top and bottom.
std::vector<ChartPoint> sparklinePoints(const std::vector<double>& values, double maxValue, double width,
                                        double height);

// How wide a benchmark bar fills a track `width` wide: the ratio clamped to 0.02...1 (NaN: 0.02),
// and at least 6 pt, but never wider than the track.
double benchmarkFillWidth(double ratio, double width);

}  // namespace hivelo
