/*
 * Turns a memory snapshot and its sample history into the words, colours, gauge values and chart
 * tiles that the overview cards show, so the widgets only lay them out. Each text picks its
 * English or Turkish form through screenText. liveChartTiles builds one curve per tile from the
 * history and takes each tile's current figure from the snapshot. It then scales each curve's axis
 * with liveTileMaximum. Non-finite rates are turned into zero before they are formatted.
 */
#include "Hivelo/Screens/Shared/OverviewCardFigures.h"

#include "Hivelo/Screens/Shared/RAMColorSemantics.h"
#include "QuilKit/Foundation/QuilByteFormatter.h"
#include "QuilKit/Foundation/QuilGlassTokens.h"
#include "QuilKit/Foundation/QuilText.h"
#include "platform/kernel_memory.h"

#include <fmt/format.h>
#include <algorithm>
#include <cmath>

namespace hivelo {
namespace {

using T = quil::QuilGlassTokens;

constexpr quil::QuilColor kCyan = quil::QuilColor::fromHex(0x38E8FF);
constexpr double kMiB = 1'048'576.0;

// Infinity and NaN become 0, so a formatted rate reads 0.0 rather than inf or nan.
double finiteOrZero(double value) { return std::isfinite(value) ? value : 0; }

}  // namespace

std::string screenText(std::string_view en, std::string_view tr, quil::QuilLanguage language) {
    return quil::quilText(en, tr, std::nullopt, language);
}

std::string pressureWord(MemoryPressureLevel level, quil::QuilLanguage language) {
    switch (level) {
        case MemoryPressureLevel::normal:
            return screenText("Normal", "Normal", language);
        case MemoryPressureLevel::warning:
            return screenText("Warning", "Yüksek Basınç", language);
        case MemoryPressureLevel::critical:
            return screenText("Critical", "Kritik Basınç", language);
    }
    // Reached only for a value outside the enum's cases, which falls back to the normal wording.
    return screenText("Normal", "Normal", language);
}

quil::QuilColor pressureColor(MemoryPressureLevel level) {
    switch (level) {
        case MemoryPressureLevel::normal:
            return T::success;
        case MemoryPressureLevel::warning:
            return T::warning;
        case MemoryPressureLevel::critical:
            return T::danger;
    }
    return T::success;
}

quil::QuilColor thrashingColor(SwapThrashingSeverity severity) {
    switch (severity) {
        case SwapThrashingSeverity::thrashing:
            return T::danger;
        case SwapThrashingSeverity::elevated:
            return T::warning;
        case SwapThrashingSeverity::calm:
            return kCyan;
    }
    return kCyan;
}

double swapGaugePercent(const VirtualMemorySnapshot& snapshot) {
    // A zero total returns 0 before the division, so there is no division by zero.
    if (snapshot.swapTotalBytes < 1) return 0;
    const double percent =
        static_cast<double>(snapshot.swapUsedBytes) / static_cast<double>(snapshot.swapTotalBytes) * 100.0;
    // Used swap briefly reported above the total cannot push the gauge past 100. For example, 512
    // MiB used of 2 GiB gives 25.
    return std::clamp(percent, 0.0, 100.0);
}

std::string swapAreaCountText(std::size_t count) {
    return fmt::format("{} \u00d7 {}", count, platform::kSwapAreasListPath);
}

double liveTileMaximum(const std::vector<double>& values, double floor) {
    double largest = 0;
    bool any = false;
    for (double v : values) {
        if (!std::isfinite(v)) continue;
        // The first finite value seeds the running maximum, rather than the starting 0.
        largest = any ? std::max(largest, v) : v;
        any = true;
    }
    if (!any) return floor;
    // This leaves 25% headroom above the peak. With floor 2, a peak of 3.2 gives 4.0, while a peak
    // of 1.0 gives 1.25 and the floor of 2 wins.
    return std::max(largest * 1.25, floor);
}

std::array<LiveChartTile, 3> liveChartTiles(const VirtualMemorySnapshot& snapshot,
                                            const std::vector<MemoryHistoryPoint>& history,
                                            quil::QuilLanguage language) {
    std::vector<double> used, swap, io;
    used.reserve(history.size());
    swap.reserve(history.size());
    io.reserve(history.size());
    // Each history point feeds all three curves at the same index, so the curves stay aligned,
    // oldest first.
    for (const auto& point : history) {
        used.push_back(point.usedPercent);
        swap.push_back(point.swapUsedGB);
        io.push_back(point.swapInMBps + point.swapOutMBps);
    }
    // Bytes per second in and out are summed and divided by 1,048,576. For example, 3,145,728 in
    // and 1,048,576 out give 4.0.
    const double throughput = finiteOrZero((snapshot.swapInBytesPerSec + snapshot.swapOutBytesPerSec) / kMiB);

    // The RAM curve is a percentage, so its axis is fixed at 100.
    LiveChartTile ram{screenText("Physical RAM %", "Fiziksel RAM %", language),
                      fmt::format("{:.1f}%", snapshot.usedPercent()), pressureColor(snapshot.pressureLevel),
                      std::move(used), 100};
    // The axis floors are 2 for swap in use and 4 for I/O, so a flat or empty history still draws
    // a usable scale.
    const double swapMax = liveTileMaximum(swap, 2);
    LiveChartTile footprint{screenText("SSD Swap Footprint", "SSD Swap Kullanımı", language),
                            quil::QuilByteFormatter::format(snapshot.swapUsedBytes), RAMColorSemantics::swapColor,
                            std::move(swap), swapMax};
    const double ioMax = liveTileMaximum(io, 4);
    LiveChartTile traffic{screenText("Swap I/O Throughput", "Swap I/O Hızı", language),
                          fmt::format("{:.1f} MB/s", throughput), thrashingColor(snapshot.thrashingSeverity()),
                          std::move(io), ioMax};
    // The tiles come out in display order: RAM, then footprint, then traffic.
    return {std::move(ram), std::move(footprint), std::move(traffic)};
}

std::string sampleCountText(std::size_t count, quil::QuilLanguage language) {
    return screenText(fmt::format("{} samples", count), fmt::format("{} örnek", count), language);
}

std::string perSecondText(double rate) { return fmt::format("{:.1f} /s", finiteOrZero(rate)); }

}  // namespace hivelo
