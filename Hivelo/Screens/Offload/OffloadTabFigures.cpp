/*
 * Pure functions that turn a stored offload budget and a DynamicLimitsProfile into what the
 * Offload tab shows and sends, and that format the result figures. offloadWaveCeilingMB sets the
 * bound that the shown budget and preset chip targets are clamped to. roundedMB turns those
 * clamped doubles into whole MiB for Start, chip matching and the budget text. Nothing is kept
 * between calls, so the functions can be called in any order.
 */
#include "Hivelo/Screens/Offload/OffloadTabFigures.h"

#include "QuilKit/Foundation/QuilGlassTokens.h"

#include <fmt/format.h>

#include <algorithm>
#include <cmath>
#include <limits>

namespace hivelo {

double offloadWaveCeilingMB(const DynamicLimitsProfile& limits) {
    // The max is taken in int64 before converting to double: a maxOffloadWaveMB of 1024 gives
    // 2048, and one of 24576 gives 24576.
    return static_cast<double>(std::max<std::int64_t>(limits.maxOffloadWaveMB, 2048));
}

double shownOffloadTargetMB(double storedMB, const DynamicLimitsProfile& limits) {
    const double ceiling = offloadWaveCeilingMB(limits);
    // std::min(NaN, ceiling) would return the NaN, because every comparison with NaN is false, so
    // NaN is handled before the clamp.
    if (std::isnan(storedMB)) return ceiling;
    return std::min(storedMB, ceiling);
}

std::int64_t roundedMB(double megabytes) {
    if (std::isnan(megabytes)) return 0;
    // llround is undefined outside the range of the result.
    constexpr double kLimit = 9.0e18;
    // 9.0e18 is just below the int64 maximum of about 9.22e18, so larger values, infinities among
    // them, saturate instead of reaching llround.
    if (megabytes >= kLimit) return std::numeric_limits<std::int64_t>::max();
    if (megabytes <= -kLimit) return std::numeric_limits<std::int64_t>::min();
    return std::llround(megabytes);
}

std::int64_t offloadStartTargetMB(double storedMB, const DynamicLimitsProfile& limits) {
    return roundedMB(shownOffloadTargetMB(storedMB, limits));
}

double presetChipTargetMB(std::int64_t presetGB, const DynamicLimitsProfile& limits) {
    return std::min(static_cast<double>(presetGB) * 1024.0, offloadWaveCeilingMB(limits));
}

bool isPresetChipActive(std::int64_t presetGB, const DynamicLimitsProfile& limits, double shownMB) {
    // This compares against the raw maxOffloadWaveMB, not offloadWaveCeilingMB. With a maximum of
    // 1024, an 8 GB chip is lit only when the shown budget rounds to exactly 1024.
    const double clamped = std::min(static_cast<double>(limits.maxOffloadWaveMB), static_cast<double>(presetGB) * 1024.0);
    return clamped == static_cast<double>(roundedMB(shownMB));
}

double snappedSliderTargetMB(double value, double ceilingMB) {
    const double low = kOffloadSliderStepMB;
    const double high = std::max(low, ceilingMB);
    if (std::isnan(value)) return low;
    // Steps are counted from 512, not from zero. A value of 1000 gives 512 + round(488/512)*512 =
    // 1024, and a value of 700 gives 512 + round(0.37)*512 = 512.
    const double snapped = low + std::round((value - low) / kOffloadSliderStepMB) * kOffloadSliderStepMB;
    // high is never below low, so a ceiling under one step still gives std::clamp a valid range
    // and yields 512.
    return std::clamp(snapped, low, high);
}

std::string waveBudgetValueText(double shownMB, const DynamicLimitsProfile& limits) {
    return DynamicLimitsProfile::formatMB(roundedMB(shownMB)) + " / " +
           DynamicLimitsProfile::formatMB(limits.maxOffloadWaveMB);
}

quil::QuilColor freeRAMDeltaColor(std::int64_t delta) {
    return delta < 0 ? quil::QuilGlassTokens::warning : quil::QuilGlassTokens::success;
}

std::string frozenAppsLine(const std::vector<std::string>& names) {
    if (names.empty()) return "\u2014";
    std::string line;
    for (const auto& name : names) {
        if (!line.empty()) line += ", ";
        line += name;
    }
    return line;
}

std::string offloadRunCountText(std::size_t count) { return fmt::format("{} runs", count); }

std::string offloadDurationText(double seconds) { return fmt::format("{:.1f}s", seconds); }

}  // namespace hivelo
