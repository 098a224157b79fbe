#pragma once
// What the overview's advice, alert, workload, forensics, local-AI fit and snapshot diff cards
// show, worked out apart from the widgets: words in the language, colours, symbols, thresholds
// and the texts built from pieces.
#include "HiveloCore/Insights/AIModelFitEvaluation.h"
#include "HiveloCore/Insights/HeavyWorkloadInsight.h"
#include "HiveloCore/Insights/MemoryDiffReport.h"
#include "HiveloCore/Insights/UnifiedMemoryFitReport.h"
#include "HiveloCore/Memory/MemoryAdvisorSummary.h"
#include "HiveloCore/Memory/SwapThrashingSeverity.h"
#include "HiveloCore/Memory/UnifiedGPUMemorySnapshot.h"
#include "QuilKit/Foundation/QuilColor.h"
#include "QuilKit/Foundation/QuilLanguage.h"
#include "QuilKit/Foundation/QuilProductPalette.h"

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace hivelo {

inline constexpr quil::QuilColor kOverviewCyan = quil::QuilColor::fromHex(0x38E8FF);
inline constexpr quil::QuilColor kOverviewViolet = quil::QuilColor::fromHex(0xA98BFF);

// MARK: advice, alerts and workloads

// success, the palette's accent, warning or danger.
quil::QuilColor advisorSeverityColor(MemoryAdvisorSeverity severity, quil::QuilProductPalette palette);
std::string advisorSeveritySymbol(MemoryAdvisorSeverity severity);
// The button's title in the language; empty for `none`.
std::string advisorActionTitle(MemoryAdvisorAction action, quil::QuilLanguage language);
// The reclaimable chip stands only above 150 MB.
bool showsReclaimableChip(std::int64_t reclaimableBytes);
// The alerts card lists the newest four only.
inline constexpr std::size_t kVisibleAlertCount = 4;

struct WorkloadButton {
    std::string title;  // in the language
    std::string symbol;
    bool isActive = false;  // drawn highlighted

    bool operator==(const WorkloadButton&) const = default;
};

// The container sibling's name shows only while it is installed; otherwise the button offers
// the command instead.
WorkloadButton workloadButton(HeavyWorkloadActionKind kind, bool hulvaneInstalled, quil::QuilLanguage language);
// "<n> ecosystem(s)" / "<n> ekosistem".
std::string workloadCountText(std::size_t count, quil::QuilLanguage language);
// "3.20 GB · 14 proc", the same in every language.
std::string workloadFiguresText(const HeavyWorkloadInsight& insight);

// MARK: hardware forensics

// A kernel counter in short: 999, 1.0K, 12.3M, 1.23B.
std::string compactCount(std::uint64_t count);
// "%.2f×".
std::string ratioText(double ratio);
// warning while the GPU's memory is saturated, else cyan.
quil::QuilColor gpuColor(const UnifiedGPUMemorySnapshot& gpu);
// success, warning or danger.
quil::QuilColor forensicsSeverityColor(SwapThrashingSeverity severity);
std::string forensicsSeveritySymbol(SwapThrashingSeverity severity);
// "42% load" / "%42 yük".
std::string gpuLoadText(double utilizationPercent, quil::QuilLanguage language);

// The widths of the GPU bar's two segments on a bar `barWidth` wide; a share of 1 % or less
// draws no segment, a drawn one is at least 4 wide and at most the bar.
struct GPUBarSegments {
    std::optional<double> allocatedWidth;
    std::optional<double> inUseWidth;

    bool operator==(const GPUBarSegments&) const = default;
};
GPUBarSegments gpuBarSegments(const UnifiedGPUMemorySnapshot& gpu, double barWidth);

// The ceiling row: label in the language and value.
struct GPUCeilingRow {
    std::string label;
    std::string value;

    bool operator==(const GPUCeilingRow&) const = default;
};
GPUCeilingRow gpuCeilingRow(const UnifiedGPUMemorySnapshot& gpu, quil::QuilLanguage language);
// "86.40 MB/d", or "0 B/day (Idle)" / "0 B/gün (Sakin)" without swap-out.
std::string projectedDailyWriteText(std::int64_t bytesPerDay, quil::QuilLanguage language);
// "12/s", and the chip's whole text "Firefox 12/s", the same in every language.
std::string culpritRateText(double pageInsPerSec);
std::string culpritChipText(const std::string& displayName, double pageInsPerSec);

// MARK: local-AI fit

quil::QuilColor fitStatusColor(AIModelFitStatus status);
std::string fitStatusBadge(AIModelFitStatus status, quil::QuilLanguage language);

struct BestFitPill {
    std::string text;  // in the language
    quil::QuilColor color;

    bool operator==(const BestFitPill&) const = default;
};
// The largest tier that fits now or after preparation; none when no tier does.
std::optional<BestFitPill> bestFitPill(const std::vector<AIModelFitEvaluation>& evaluations,
                                       quil::QuilLanguage language);
// Preparation is offered highlighted once at least 300 MB can be reclaimed.
bool prepButtonIsActive(const UnifiedMemoryFitReport& report);

// MARK: snapshot diff

// danger above +25 MB, success below -25 MB, else the primary text colour.
quil::QuilColor diffChipColor(std::int64_t deltaBytes);
// "Elapsed 01:05 · +2 new / -1 closed" / "Süre 01:05 · +2 yeni / -1 kapandı".
std::string diffStatusLine(const MemoryDiffReport& report, quil::QuilLanguage language);
// Each column lists the first five rows.
inline constexpr std::size_t kVisibleDiffRows = 5;

}  // namespace hivelo
