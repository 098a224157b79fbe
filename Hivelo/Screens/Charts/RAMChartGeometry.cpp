/*
 * Turns a memory snapshot, a percent, a series and a ratio into plain numbers for the chart views,
 * with no drawing. segmentedBarShares gives each category's share of physical memory, and
 * segmentedBarLayout turns those shares into widths and positions on the track, dropping segments
 * too narrow to draw. The other functions each map one input to a gauge value, a set of sparkline
 * points or a fill width. Each of them clamps input that is not finite or is out of range instead
 * of passing it on.
 */
#include "Hivelo/Screens/Charts/RAMChartGeometry.h"

#include <algorithm>
#include <cmath>
#include <limits>

namespace hivelo {

std::array<double, 4> segmentedBarShares(const VirtualMemorySnapshot& snapshot) {
    const double total = std::max(static_cast<double>(snapshot.totalPhysicalBytes), 1.0);
    auto share = [total](std::int64_t bytes) { return std::max(0.0, static_cast<double>(bytes) / total); };
    const double app = share(snapshot.appMemoryBytes);
    const double wired = share(snapshot.wiredBytes);
    const double compressed = share(snapshot.compressedBytes);
    // Cached memory only gets what the other three leave: app 0.5, wired 0.3 and compressed 0.1
    // leave 0.1, so a cached share of 0.25 becomes 0.1.
    const double cached = std::min(share(snapshot.cachedFilesBytes), std::max(0.0, 1 - app - wired - compressed));
    return {app, wired, compressed, cached};
}

std::vector<RAMBarSegment> segmentedBarLayout(const VirtualMemorySnapshot& snapshot, double width) {
    using M = SegmentedRAMBarMetrics;
    if (!std::isfinite(width) || width <= 0) return {};
    const auto shares = segmentedBarShares(snapshot);
    std::array<bool, 4> drawn{};
    for (std::size_t i = 0; i < shares.size(); ++i) drawn[i] = shares[i] > 0;

    // Dropping a segment only widens the others, so this ends after at most four rounds.
    while (true) {
        const auto count = std::count(drawn.begin(), drawn.end(), true);
        if (count == 0) return {};
        // Room for the segments themselves: a 200 pt bar with four drawn segments leaves 200 − 4 −
        // 6 = 190.
        const double room = std::max(0.0, width - 2 * M::padding - M::spacing * static_cast<double>(count - 1));
        std::vector<RAMBarSegment> segments;
        double used = 0;
        bool dropped = false;
        for (std::size_t i = 0; i < shares.size(); ++i) {
            if (!drawn[i]) continue;
            // Shares of more than the whole (counts above physical memory) stop at the track's end.
            const double w = std::min(shares[i] * room, room - used);
            if (w <= M::minimumSegmentWidth) {
                drawn[i] = false;
                dropped = true;
                continue;
            }
            segments.push_back({static_cast<RAMBarCategory>(i), 0, w});
            used += w;
        }
        // A dropped segment also removes its spacing, so room changes and every width is worked
        // out again in the next round.
        if (dropped) continue;
        double x = M::padding;
        for (auto& s : segments) {
            s.x = x;
            x += s.width + M::spacing;
        }
        return segments;
    }
}

RingGaugeValue ringGaugeValue(double percent) {
    RingGaugeValue value;
    // The largest doubles that still convert to a long long.
    constexpr double kLimit = 9.0e18;
    if (std::isfinite(percent) && std::abs(percent) < kLimit) {
        // The fill comes from the rounded figure, not the raw percent: 49.6 shows 50 and fills
        // 0.5, and 49.5 rounds away from zero to 50.
        value.shownValue = std::llround(percent);
        value.fill = std::clamp(static_cast<double>(*value.shownValue) / 100.0, 0.0, 1.0);
    } else {
        value.fill = percent > 0 ? 1 : 0;  // NaN compares false: empty
    }
    return value;
}

std::string ringGaugeFigure(const RingGaugeValue& value) {
    return value.shownValue ? std::to_string(*value.shownValue) + "%" : std::string("\u2013%");
}

std::vector<ChartPoint> sparklinePoints(const std::vector<double>& values, double maxValue, double width,
                                        double height) {
    if (values.size() < 2) return {};
    // The points span the full width: five values on a 100 pt width lie 25 pt apart, and the last
    // one sits at x = 100.
    const double step = width / static_cast<double>(values.size() - 1);
    const double scale = std::isfinite(maxValue) ? std::max(maxValue, 0.001) : 0.001;
    std::vector<ChartPoint> points;
    points.reserve(values.size());
    for (std::size_t i = 0; i < values.size(); ++i) {
        double level = values[i] / scale;
        if (std::isnan(level) || level < 0) level = 0;
        if (level > 1) level = 1;
        // y is measured downwards: with height 40, level 1 gives y = 3 and level 0 gives y = 37.
        points.push_back({step * static_cast<double>(i), height - (height - 6) * level - 3});
    }
    return points;
}

double benchmarkFillWidth(double ratio, double width) {
    if (!std::isfinite(width) || width <= 0) return 0;
    double r = std::isnan(ratio) ? 0.02 : std::clamp(ratio, 0.02, 1.0);
    // Width 100 and ratio 0.01 gives 0.02 × 100 = 2, which is raised to 6. On a 4 pt track, the
    // min then caps it at 4.
    return std::min(std::max(width * r, 6.0), width);
}

}  // namespace hivelo
