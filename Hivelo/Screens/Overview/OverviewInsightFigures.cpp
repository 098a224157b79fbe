/*
 * Turns model values into what the overview cards display: colours, symbol names, thresholds and
 * texts in English or Turkish, chosen through screenText. Every function depends only on its
 * arguments and keeps no state, so cards can call them on each refresh in any order. The enum
 * switches return a fixed fallback after the switch for any value they do not list.
 */
#include "Hivelo/Screens/Overview/OverviewInsightFigures.h"

#include "Hivelo/Screens/Shared/OverviewCardFigures.h"
#include "QuilKit/Foundation/QuilByteFormatter.h"
#include "QuilKit/Foundation/QuilGlassTokens.h"

#include <fmt/format.h>

#include <algorithm>
#include <cmath>

namespace hivelo {
namespace {

using T = quil::QuilGlassTokens;
using L = quil::QuilLanguage;

// Byte counts go through the same QuilByteFormatter the cards use, so figures built here match the
// widgets' own.
std::string bytes(std::int64_t count) { return quil::QuilByteFormatter::format(count); }

// Halves away from zero; values beyond the integer range are clamped.
long long rounded(double value) {
    // NaN and infinities become 0. The clamp keeps the value within long long's range (about
    // 9.22e18) before llround. For example, 2.5 gives 3, −2.5 gives −3, and 1e20 gives 9e18.
    if (!std::isfinite(value)) return 0;
    return std::llround(std::clamp(value, -9.0e18, 9.0e18));
}

}  // namespace

quil::QuilColor advisorSeverityColor(MemoryAdvisorSeverity severity, quil::QuilProductPalette palette) {
    switch (severity) {
        case MemoryAdvisorSeverity::healthy: return T::success;
        case MemoryAdvisorSeverity::tip: return quil::accentColor(palette);
        case MemoryAdvisorSeverity::warning: return T::warning;
        case MemoryAdvisorSeverity::critical: return T::danger;
    }
    // Reached only for a severity value none of the cases name.
    return T::success;
}

std::string advisorSeveritySymbol(MemoryAdvisorSeverity severity) {
    switch (severity) {
        case MemoryAdvisorSeverity::healthy: return "checkmark.shield.fill";
        case MemoryAdvisorSeverity::tip: return "sparkles";
        case MemoryAdvisorSeverity::warning: return "exclamationmark.triangle.fill";
        case MemoryAdvisorSeverity::critical: return "flame.fill";
    }
    return "checkmark.shield.fill";
}

std::string advisorActionTitle(MemoryAdvisorAction action, L language) {
    switch (action) {
        case MemoryAdvisorAction::none: return {};
        case MemoryAdvisorAction::freezeTopIdle: return screenText("Freeze Top 3 Idle", "En Ağır 3 Pasifi Dondur", language);
        case MemoryAdvisorAction::runBalancedOffload:
            return screenText("Run Balanced Offload", "Dengeli Aktarım Başlat", language);
        case MemoryAdvisorAction::openDiskLab: return screenText("Inspect Disk Space", "Disk Alanını İncele", language);
    }
    return {};
}

// The comparison is strict and in decimal bytes: exactly 150,000,000 hides the chip, and
// 150,000,001 shows it.
bool showsReclaimableChip(std::int64_t reclaimableBytes) { return reclaimableBytes > 150'000'000; }

WorkloadButton workloadButton(HeavyWorkloadActionKind kind, bool hulvaneInstalled, L language) {
    // This copy button is the result for copyCommand, for openHulvane while Hulvane is not
    // installed, and for any kind the switch does not name.
    const WorkloadButton copy{screenText("Copy Cmd", "Komutu Kopyala", language), "doc.on.doc", false};
    switch (kind) {
        case HeavyWorkloadActionKind::copyCommand: return copy;
        case HeavyWorkloadActionKind::freezeBrowserTabs:
            return {screenText("Freeze Idle Tabs", "Pasif Sekmeleri Dondur", language), "snowflake", true};
        case HeavyWorkloadActionKind::openHulvane:
            if (!hulvaneInstalled) return copy;
            return {screenText("Hulvane", "Hulvane'da Aç", language), "shippingbox.fill", false};
        case HeavyWorkloadActionKind::openDiskLab:
            return {screenText("Swap Rescue", "Swap Kurtarıcı", language), "externaldrive.badge.timemachine", false};
        case HeavyWorkloadActionKind::openAppFreezer: return {screenText("Inspect", "İncele", language), "snowflake", false};
    }
    return copy;
}

std::string workloadCountText(std::size_t count, L language) {
    return screenText(fmt::format("{} ecosystem(s)", count), fmt::format("{} ekosistem", count), language);
}

std::string workloadFiguresText(const HeavyWorkloadInsight& insight) {
    return bytes(insight.totalMemoryBytes) + " · " + std::to_string(insight.processCount) + " proc";
}

std::string compactCount(std::uint64_t count) {
    const double value = static_cast<double>(count);
    // The thresholds are checked from largest down, with one or two decimals. For example, 12,345
    // gives "12.3K", 1,234,567 gives "1.2M", and 999 stays "999".
    if (count >= 1'000'000'000ULL) return fmt::format("{:.2f}B", value / 1e9);
    if (count >= 1'000'000ULL) return fmt::format("{:.1f}M", value / 1e6);
    if (count >= 1'000ULL) return fmt::format("{:.1f}K", value / 1e3);
    return std::to_string(count);
}

// A non-finite ratio, such as one divided by zero, displays as "1.00×".
std::string ratioText(double ratio) { return fmt::format("{:.2f}×", std::isfinite(ratio) ? ratio : 1.0); }

quil::QuilColor gpuColor(const UnifiedGPUMemorySnapshot& gpu) {
    return gpu.isMemorySaturated() ? T::warning : kOverviewCyan;
}

quil::QuilColor forensicsSeverityColor(SwapThrashingSeverity severity) {
    switch (severity) {
        case SwapThrashingSeverity::calm: return T::success;
        case SwapThrashingSeverity::elevated: return T::warning;
        case SwapThrashingSeverity::thrashing: return T::danger;
    }
    return T::success;
}

std::string forensicsSeveritySymbol(SwapThrashingSeverity severity) {
    return severity == SwapThrashingSeverity::thrashing ? "flame.fill" : "shield.lefthalf.filled";
}

std::string gpuLoadText(double utilizationPercent, L language) {
    // Rounded halves away from zero: 41.5 gives "42% load", and a NaN reading gives "0% load".
    const long long n = rounded(utilizationPercent);
    return screenText(fmt::format("{}% load", n), fmt::format("%{} yük", n), language);
}

GPUBarSegments gpuBarSegments(const UnifiedGPUMemorySnapshot& gpu, double barWidth) {
    const auto segment = [barWidth](double percent) -> std::optional<double> {
        const double share = percent / 100.0;
        // The negated comparison also rejects NaN. For example, on a 200-wide bar 0.5 % draws
        // nothing, 1.5 % gives 3 raised to the minimum 4, 50 % gives 100, and 150 % is capped at
        // 200.
        if (!(share > 0.01)) return std::nullopt;
        return std::min(barWidth, std::max(share * barWidth, 4.0));
    };
    return {segment(gpu.allocatedUtilizationPercent()), segment(gpu.workingSetUtilizationPercent())};
}

GPUCeilingRow gpuCeilingRow(const UnifiedGPUMemorySnapshot& gpu, L language) {
    // An override below 1 MB counts as none, so the row shows the recommended working set;
    // otherwise it shows the effective ceiling under the custom label.
    if (gpu.wiredLimitOverrideMB < 1)
        return {screenText("GPU Max Working Set", "GPU Çalışma Limiti", language),
                bytes(gpu.recommendedMaxWorkingSetBytes)};
    return {screenText("Custom GPU Wired Limit", "Özel GPU Sabit Limiti", language), bytes(gpu.effectiveCeilingBytes())};
}

std::string projectedDailyWriteText(std::int64_t bytesPerDay, L language) {
    // Zero and negative rates both take the idle text.
    if (bytesPerDay >= 1) return bytes(bytesPerDay) + "/d";
    return screenText("0 B/day (Idle)", "0 B/gün (Sakin)", language);
}

// For example, 11.6 page-ins per second rounds to "12/s".
std::string culpritRateText(double pageInsPerSec) { return std::to_string(rounded(pageInsPerSec)) + "/s"; }

std::string culpritChipText(const std::string& displayName, double pageInsPerSec) {
    return displayName + " " + culpritRateText(pageInsPerSec);
}

quil::QuilColor fitStatusColor(AIModelFitStatus status) {
    switch (status) {
        case AIModelFitStatus::fitsNow: return T::success;
        case AIModelFitStatus::fitsAfterPrep: return kOverviewCyan;
        case AIModelFitStatus::needsWiredLimitIncrease: return kOverviewViolet;
        case AIModelFitStatus::exceedsPhysicalRAM: return T::textMuted;
    }
    return T::textMuted;
}

std::string fitStatusBadge(AIModelFitStatus status, L language) {
    switch (status) {
        case AIModelFitStatus::fitsNow: return screenText("Ready Now", "Hemen Çalışır", language);
        case AIModelFitStatus::fitsAfterPrep: return screenText("Ready After Prep", "Hazırlık Sonrası", language);
        case AIModelFitStatus::needsWiredLimitIncrease:
            return screenText("Raise GPU Limit", "GPU Limiti Gerekir", language);
        case AIModelFitStatus::exceedsPhysicalRAM: return screenText("Needs More RAM", "RAM Yetersiz", language);
    }
    return {};
}

std::optional<BestFitPill> bestFitPill(const std::vector<AIModelFitEvaluation>& evaluations, L language) {
    // Walks from the back, so the last entry that fits now or after preparation wins. For example,
    // [A fitsNow, B fitsAfterPrep, C exceedsPhysicalRAM] gives "Up to B". Statuses other than
    // those two never produce a pill.
    for (auto it = evaluations.rbegin(); it != evaluations.rend(); ++it) {
        const std::string& label = it->tier.label;
        if (it->status == AIModelFitStatus::fitsNow)
            return BestFitPill{screenText("Fits " + label, label + " Hazır", language), fitStatusColor(it->status)};
        if (it->status == AIModelFitStatus::fitsAfterPrep)
            return BestFitPill{screenText("Up to " + label, label + " Sığar", language), fitStatusColor(it->status)};
    }
    return std::nullopt;
}

bool prepButtonIsActive(const UnifiedMemoryFitReport& report) {
    // Strictly greater than 299,999,999, so 300,000,000 bytes or more activates the button.
    return report.totalReclaimablePrepBytes() > 299'999'999;
}

quil::QuilColor diffChipColor(std::int64_t deltaBytes) {
    // Strict at ±25,000,000 bytes; values from −25,000,000 to +25,000,000 inclusive use the
    // primary text colour.
    if (deltaBytes > 25'000'000) return T::danger;
    if (deltaBytes < -25'000'000) return T::success;
    return T::textPrimary;
}

std::string diffStatusLine(const MemoryDiffReport& report, L language) {
    const std::string duration = quil::QuilByteFormatter::formatDuration(report.elapsedSeconds);
    // The "+" and "−" are literal prefixes on the two counts, which are printed as they are.
    return screenText(fmt::format("Elapsed {} · +{} new / -{} closed", duration, report.newAppsCount,
                                  report.exitedAppsCount),
                      fmt::format("Süre {} · +{} yeni / -{} kapandı", duration, report.newAppsCount,
                                  report.exitedAppsCount),
                      language);
}

}  // namespace hivelo
