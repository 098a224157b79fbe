#pragma once
// A memory ceiling for one application group and what to do when it is exceeded; kept in the
// configuration's `appBudgetRules`.
#include "HiveloCore/Insights/AppMemoryBudgetAction.h"

#include <cstdint>
#include <nlohmann/json.hpp>
#include <string>

namespace hivelo {

struct AppMemoryBudgetRule {
    static constexpr std::int64_t kMinimumMaxMemoryMB = 128;
    static constexpr std::int64_t kDefaultMaxMemoryMB = 2048;

    std::string id;  // upper-case UUID text
    std::string groupID;
    std::string displayName;
    std::int64_t maxMemoryMB = kDefaultMaxMemoryMB;
    AppMemoryBudgetAction action = AppMemoryBudgetAction::alertOnly;
    bool isEnabled = true;

    AppMemoryBudgetRule() = default;
    // Raises `maxMemoryMB` below 128 to 128.
    AppMemoryBudgetRule(std::string id, std::string groupID, std::string displayName, std::int64_t maxMemoryMB,
                        AppMemoryBudgetAction action, bool isEnabled);

    bool operator==(const AppMemoryBudgetRule&) const = default;

    // At least 128 MiB, in bytes (saturating).
    std::int64_t maxMemoryBytes() const;

    // Writes all six keys.
    nlohmann::json toJson() const;
    // Lenient key by key (a missing or unreadable id gets a new random UUID); throws
    // platform::json::DecodeError only for a value that is not an object.
    static AppMemoryBudgetRule fromJson(const nlohmann::json& json);
};

}  // namespace hivelo
