#pragma once
// What the Active Swap Offload tab shows and sends, worked out apart from its widgets: the wave
// ceiling and the budget shown against it, which preset chip is lit, and the texts and colours of
// the result figures.
#include "HiveloCore/Memory/DynamicLimitsProfile.h"
#include "HiveloCore/Offload/OffloadResult.h"
#include "QuilKit/Foundation/QuilColor.h"

#include <cstdint>
#include <string>
#include <vector>

namespace hivelo {

inline constexpr double kOffloadSliderStepMB = 512;

// The largest wave the tab offers: the adaptive maximum, but never below 2048 MiB.
double offloadWaveCeilingMB(const DynamicLimitsProfile& limits);
// The stored budget as the tab shows, offers and starts it: never above the ceiling (a budget
// that is not a number shows as the ceiling). The stored value itself is left alone.
double shownOffloadTargetMB(double storedMB, const DynamicLimitsProfile& limits);
// Whole MiB, halves away from zero.
std::int64_t roundedMB(double megabytes);
// What Start sends: the shown budget in whole MiB.
std::int64_t offloadStartTargetMB(double storedMB, const DynamicLimitsProfile& limits);

// What a chip of `presetGB` GiB sets: its size, at most the ceiling.
double presetChipTargetMB(std::int64_t presetGB, const DynamicLimitsProfile& limits);
// Lit while the shown budget in whole MiB is the chip's size clamped to the adaptive maximum.
bool isPresetChipActive(std::int64_t presetGB, const DynamicLimitsProfile& limits, double shownMB);
// A slider position snapped to 512 MiB steps from 512, within 512...ceiling.
double snappedSliderTargetMB(double value, double ceilingMB);

// "8 GB / 24 GB": the shown budget and the adaptive maximum.
std::string waveBudgetValueText(double shownMB, const DynamicLimitsProfile& limits);

// Free memory that fell is a warning; unchanged or grown is a success.
quil::QuilColor freeRAMDeltaColor(std::int64_t delta);
// The frozen applications joined with ", ", or "—" without any.
std::string frozenAppsLine(const std::vector<std::string>& names);
// "12 runs".
std::string offloadRunCountText(std::size_t count);
// "%.1fs".
std::string offloadDurationText(double seconds);

}  // namespace hivelo
