/*
 * Declares the five button actions a heavy-workload insight can carry, with a constexpr table that
 * pairs each case with its raw string. The case list and rawValuesOf are derived from that table,
 * and the functions below convert through it.
 */
#pragma once
// What the button of a heavy-workload insight does.
#include "platform/raw_values.h"

#include <array>
#include <nlohmann/json.hpp>
#include <optional>
#include <string>
#include <string_view>

namespace hivelo {

// HeavyWorkloadDetector attaches exactly one of these to each insight it builds.
enum class HeavyWorkloadActionKind { copyCommand, freezeBrowserTabs, openHulvane, openDiskLab, openAppFreezer };

inline constexpr auto kHeavyWorkloadActionKindRawValues = platform::rawValues<HeavyWorkloadActionKind>({
    {HeavyWorkloadActionKind::copyCommand, "copyCommand"},
    {HeavyWorkloadActionKind::freezeBrowserTabs, "freezeBrowserTabs"},
    {HeavyWorkloadActionKind::openHulvane, "openHulvane"},
    {HeavyWorkloadActionKind::openDiskLab, "openDiskLab"},
    {HeavyWorkloadActionKind::openAppFreezer, "openAppFreezer"},
});
constexpr const auto& rawValuesOf(HeavyWorkloadActionKind) { return kHeavyWorkloadActionKindRawValues; }
inline constexpr std::array<HeavyWorkloadActionKind, 5> kAllHeavyWorkloadActionKinds =
    kHeavyWorkloadActionKindRawValues.allCases();

// The case name.
std::string rawValue(HeavyWorkloadActionKind kind);
// Returns no value for a string that is not one of the five entries.
std::optional<HeavyWorkloadActionKind> heavyWorkloadActionKindFromRawValue(std::string_view raw);

nlohmann::json toJson(HeavyWorkloadActionKind kind);
// None for anything but one of the five raw values.
std::optional<HeavyWorkloadActionKind> heavyWorkloadActionKindFromJson(const nlohmann::json& value);

}  // namespace hivelo
