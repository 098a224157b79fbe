#pragma once
// What the floating RAM HUD and the tray popover show, worked out apart from the widgets: the
// sibling badges, the frozen-application count, the offload progress line, the popover's memory
// figures and its choice of top consumers. The two views only lay these out.
#include "HiveloCore/Memory/VirtualMemorySnapshot.h"
#include "HiveloCore/Processes/AppMemoryGroup.h"
#include "HiveloCore/Processes/FrozenProcessRecord.h"
#include "QuilKit/Foundation/QuilColor.h"
#include "QuilKit/Foundation/QuilLanguage.h"
#include "QuilKit/Foundation/QuilProductPalette.h"
#include "QuilKit/Suite/LiveStatus/HiveloLiveStatus.h"
#include "QuilKit/Suite/LiveStatus/TelmarLiveStatus.h"
#include "QuilKit/Suite/LiveStatus/VarnokLiveStatus.h"

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace hivelo {

// The two colours the glance surfaces build in place.
inline constexpr quil::QuilColor kGlanceCyan = quil::QuilColor::fromHex(0x38E8FF);

// MARK: HUD

// The Telmar badge's text, "50°C" (rounded half away from zero); none without a temperature, or
// when the temperature is not finite or its rounding does not fit a 64-bit integer (a damaged
// sibling file must not show a made-up figure).
std::optional<std::string> telmarBadgeText(const std::optional<quil::TelmarLiveStatus>& status);
// The Varnok badge's count; none without a status or with no problematic process.
std::optional<std::int64_t> varnokBadgeCount(const std::optional<quil::VarnokLiveStatus>& status);
std::string varnokBadgeText(std::int64_t count);
std::string varnokBadgeHelp(std::int64_t count, quil::QuilLanguage language);

// Frozen applications: distinct group ids among the records (not processes).
std::size_t frozenApplicationCount(const std::vector<FrozenProcessRecord>& records);

// "%.2f× XNU" of the compression ratio (at least 1).
std::string compressorDetailText(const VirtualMemorySnapshot& snapshot);
// "<n> files".
std::string swapFilesDetailText(std::size_t count);
// `usedPercent` rounded, then "%".
std::string usedPercentText(const VirtualMemorySnapshot& snapshot);

// The HUD's compact progress: "✓" for a finished wave's summary, else "<step>/<steps>".
std::string offloadStepText(const quil::HiveloOffloadLiveProgress& progress);
// success for a summary, else the palette's accent colour.
quil::QuilColor offloadProgressColor(const quil::HiveloOffloadLiveProgress& progress, quil::QuilProductPalette palette);
// The fraction × 100 rounded, then "%".
std::string offloadPercentText(const quil::HiveloOffloadLiveProgress& progress);
// The fill of a track `trackWidth` wide: the larger of width × fraction (limited to 0...1, NaN
// as 0) and 4 points, never wider than the track.
double hudProgressFillWidth(double fractionCompleted, double trackWidth);

// MARK: Popover

// 1 when nothing is compressed or nothing uncompressed is known, else uncompressed ÷ compressed,
// raised to at least 1: the compressor never reads as growing memory.
double popoverCompressionRatio(const VirtualMemorySnapshot& snapshot);
// "2.20 GB (2.3×)".
std::string compressedStatText(const VirtualMemorySnapshot& snapshot);
// "1.60 GB / 4.00 GB".
std::string swapStatText(const VirtualMemorySnapshot& snapshot);

struct GlanceStatRow {
    std::string label;  // in the language
    std::string value;
    quil::QuilColor color;

    bool operator==(const GlanceStatRow&) const = default;
};
// Physical free, compressed, swap used, and the unified GPU while the sample has one in use,
// else the root volume's headroom.
std::vector<GlanceStatRow> popoverStatRows(const VirtualMemorySnapshot& snapshot, quil::QuilProductPalette palette,
                                           quil::QuilLanguage language);

// At most five groups in list order: the regular applications, or all groups when none is one.
std::vector<AppMemoryGroup> topMemoryConsumers(const std::vector<AppMemoryGroup>& groups);
// Frozen by this application or stopped by anyone.
bool isShownFrozen(const AppMemoryGroup& group);
// The footprint when at least 1 byte, else the resident size.
std::string consumerMemoryText(const AppMemoryGroup& group);
enum class ConsumerAction { resume, freeze, none };
ConsumerAction consumerAction(const AppMemoryGroup& group);

}  // namespace hivelo
