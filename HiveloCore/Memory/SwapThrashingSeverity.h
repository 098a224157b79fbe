#pragma once
// How hard swap is being worked, graded from the swap-in and swap-out byte rates.
#include "platform/raw_values.h"

#include <array>
#include <nlohmann/json.hpp>
#include <optional>
#include <string>
#include <string_view>

namespace hivelo {

enum class SwapThrashingSeverity { calm, elevated, thrashing };

inline constexpr auto kSwapThrashingSeverityRawValues = platform::rawValues<SwapThrashingSeverity>({
    {SwapThrashingSeverity::calm, "calm"},
    {SwapThrashingSeverity::elevated, "elevated"},
    {SwapThrashingSeverity::thrashing, "thrashing"},
});
constexpr const auto& rawValuesOf(SwapThrashingSeverity) { return kSwapThrashingSeverityRawValues; }
inline constexpr std::array<SwapThrashingSeverity, 3> kAllSwapThrashingSeverities =
    kSwapThrashingSeverityRawValues.allCases();

std::string rawValue(SwapThrashingSeverity severity);
std::optional<SwapThrashingSeverity> swapThrashingSeverityFromRawValue(std::string_view raw);

std::string titleEN(SwapThrashingSeverity severity);
std::string titleTR(SwapThrashingSeverity severity);
std::string summaryEN(SwapThrashingSeverity severity);
std::string summaryTR(SwapThrashingSeverity severity);

// Rates in bytes per second (decimal thresholds); a negative rate counts as 0.
SwapThrashingSeverity swapThrashingSeverity(double swapInBytesPerSec, double swapOutBytesPerSec);

nlohmann::json toJson(SwapThrashingSeverity severity);

}  // namespace hivelo
