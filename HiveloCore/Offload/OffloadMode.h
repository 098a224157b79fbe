#pragma once
// How hard a smart offload wave pushes.
#include "platform/raw_values.h"

#include <array>
#include <cstdint>
#include <nlohmann/json.hpp>
#include <optional>
#include <string>
#include <string_view>

namespace hivelo {

enum class OffloadMode { gentleFreeze, balancedPulse, deepSwapOffload };

inline constexpr auto kOffloadModeRawValues = platform::rawValues<OffloadMode>({
    {OffloadMode::gentleFreeze, "gentleFreeze"},
    {OffloadMode::balancedPulse, "balancedPulse"},
    {OffloadMode::deepSwapOffload, "deepSwapOffload"},
});
constexpr const auto& rawValuesOf(OffloadMode) { return kOffloadModeRawValues; }
inline constexpr std::array<OffloadMode, 3> kAllOffloadModes = kOffloadModeRawValues.allCases();

std::string rawValue(OffloadMode mode);
// Exactly the three raw values; none otherwise.
std::optional<OffloadMode> offloadModeFromRawValue(std::string_view raw);

std::string titleEN(OffloadMode mode);
std::string titleTR(OffloadMode mode);
std::string summaryEN(OffloadMode mode);
std::string summaryTR(OffloadMode mode);
// The fixed default wave size in MiB; hardware-scaled defaults come from DynamicLimitsProfile.
std::int64_t defaultTargetMB(OffloadMode mode);

nlohmann::json toJson(OffloadMode mode);
// None for anything but one of the three raw values.
std::optional<OffloadMode> offloadModeFromJson(const nlohmann::json& value);

}  // namespace hivelo
