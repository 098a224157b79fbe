/*
 * Declares the three budget actions and a constexpr table that pairs each with its raw string; the
 * full case list is built from that table. The functions below convert to raw strings, titles and
 * JSON, and parse only from a raw string.
 */
#pragma once
// What a per-application memory budget does when the application goes over it.
#include "platform/raw_values.h"

#include <array>
#include <nlohmann/json.hpp>
#include <optional>
#include <string>
#include <string_view>

namespace hivelo {

// Case order matters beyond this header: the title table in the .cpp is indexed by each case's
// integer value.
enum class AppMemoryBudgetAction { alertOnly, freezeIdleTabs, autoFreezeApp };

inline constexpr auto kAppMemoryBudgetActionRawValues = platform::rawValues<AppMemoryBudgetAction>({
    {AppMemoryBudgetAction::alertOnly, "alertOnly"},
    {AppMemoryBudgetAction::freezeIdleTabs, "freezeIdleTabs"},
    {AppMemoryBudgetAction::autoFreezeApp, "autoFreezeApp"},
});
constexpr const auto& rawValuesOf(AppMemoryBudgetAction) { return kAppMemoryBudgetActionRawValues; }
inline constexpr std::array<AppMemoryBudgetAction, 3> kAllAppMemoryBudgetActions =
    kAppMemoryBudgetActionRawValues.allCases();

std::string rawValue(AppMemoryBudgetAction action);
std::optional<AppMemoryBudgetAction> appMemoryBudgetActionFromRawValue(std::string_view raw);
std::string titleEN(AppMemoryBudgetAction action);
std::string titleTR(AppMemoryBudgetAction action);

nlohmann::json toJson(AppMemoryBudgetAction action);

}  // namespace hivelo
