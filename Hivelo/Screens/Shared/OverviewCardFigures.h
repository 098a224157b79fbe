#pragma once
// What the overview's memory, swap, live-chart and paging cards show, worked out apart from the
// widgets: words, colours, gauge values, the live tiles' figures and curves, and the texts that
// are built from pieces. The widgets only lay these out.
#include "HiveloCore/Memory/MemoryHistoryPoint.h"
#include "HiveloCore/Memory/MemoryPressureLevel.h"
#include "HiveloCore/Memory/SwapThrashingSeverity.h"
#include "HiveloCore/Memory/VirtualMemorySnapshot.h"
#include "QuilKit/Foundation/QuilColor.h"
#include "QuilKit/Foundation/QuilLanguage.h"

#include <array>
#include <cstdint>
#include <string>
#include <vector>

namespace hivelo {

// The text of the current language (no key).
std::string screenText(std::string_view en, std::string_view tr, quil::QuilLanguage language);

// "Normal" / "Warning" / "Critical" in the language, and success, warning or danger.
std::string pressureWord(MemoryPressureLevel level, quil::QuilLanguage language);
quil::QuilColor pressureColor(MemoryPressureLevel level);
// danger while thrashing, warning while elevated, cyan while calm.
quil::QuilColor thrashingColor(SwapThrashingSeverity severity);

// Swap in use as a share of the swap allocated, 0...100; 0 without allocated swap.
double swapGaugePercent(const VirtualMemorySnapshot& snapshot);

// The number of swap areas and where the kernel lists them: "3 × /proc/swaps".
std::string swapAreaCountText(std::size_t count);

// The largest finite value × 1.25, but at least `floor`; `floor` for a series without values.
double liveTileMaximum(const std::vector<double>& values, double floor);

struct LiveChartTile {
    std::string title;  // in the language
    std::string valueText;
    quil::QuilColor color;
    std::vector<double> values;  // one per history point, oldest first
    double maxValue = 0;

    bool operator==(const LiveChartTile&) const = default;
};

// Physical RAM %, SSD swap footprint and swap I/O throughput: current figures from the latest
// sample, curves from the history.
std::array<LiveChartTile, 3> liveChartTiles(const VirtualMemorySnapshot& snapshot,
                                            const std::vector<MemoryHistoryPoint>& history,
                                            quil::QuilLanguage language);

// "<n> samples" / "<n> örnek".
std::string sampleCountText(std::size_t count, quil::QuilLanguage language);

// A rate as "%.1f /s"; a rate that is not finite reads 0.0.
std::string perSecondText(double rate);

}  // namespace hivelo
