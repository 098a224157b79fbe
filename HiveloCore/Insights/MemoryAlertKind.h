#pragma once
// What a memory alert is about.
#include "platform/raw_values.h"

#include <array>
#include <nlohmann/json.hpp>
#include <optional>
#include <string>
#include <string_view>

namespace hivelo {

// `appBudgetExceeded` is raised by the view model from budget violations, never by the monitor.
enum class MemoryAlertKind { criticalPressure, lowSSDSwapSpace, suspectedMemoryLeak, swapThrashing, appBudgetExceeded };

inline constexpr auto kMemoryAlertKindRawValues = platform::rawValues<MemoryAlertKind>({
    {MemoryAlertKind::criticalPressure, "criticalPressure"},
    {MemoryAlertKind::lowSSDSwapSpace, "lowSSDSwapSpace"},
    {MemoryAlertKind::suspectedMemoryLeak, "suspectedMemoryLeak"},
    {MemoryAlertKind::swapThrashing, "swapThrashing"},
    {MemoryAlertKind::appBudgetExceeded, "appBudgetExceeded"},
});
constexpr const auto& rawValuesOf(MemoryAlertKind) { return kMemoryAlertKindRawValues; }
inline constexpr std::array<MemoryAlertKind, 5> kAllMemoryAlertKinds = kMemoryAlertKindRawValues.allCases();

// The case name.
std::string rawValue(MemoryAlertKind kind);
// Exactly the five raw values; none otherwise.
std::optional<MemoryAlertKind> memoryAlertKindFromRawValue(std::string_view raw);

nlohmann::json toJson(MemoryAlertKind kind);
// None for anything but one of the five raw values.
std::optional<MemoryAlertKind> memoryAlertKindFromJson(const nlohmann::json& value);

}  // namespace hivelo
