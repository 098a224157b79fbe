#include "HiveloCore/Insights/AppMemoryBudgetRule.h"

#include "HiveloCore/Support/RecordCoding.h"
#include "HiveloCore/Support/SaturatingArithmetic.h"
#include "platform/json.h"
#include "platform/uuid.h"

#include <algorithm>

namespace hivelo {

using platform::json::value;

AppMemoryBudgetRule::AppMemoryBudgetRule(std::string id, std::string groupID, std::string displayName,
                                         std::int64_t maxMemoryMB, AppMemoryBudgetAction action, bool isEnabled)
    : id(std::move(id)),
      groupID(std::move(groupID)),
      displayName(std::move(displayName)),
      maxMemoryMB(std::max(maxMemoryMB, kMinimumMaxMemoryMB)),
      action(action),
      isEnabled(isEnabled) {}

std::int64_t AppMemoryBudgetRule::maxMemoryBytes() const {
    return mebibytesToBytes(std::max(maxMemoryMB, kMinimumMaxMemoryMB));
}

nlohmann::json AppMemoryBudgetRule::toJson() const {
    return {{"id", id},
            {"groupID", groupID},
            {"displayName", displayName},
            {"maxMemoryMB", maxMemoryMB},
            {"action", hivelo::toJson(action)},
            {"isEnabled", isEnabled}};
}

AppMemoryBudgetRule AppMemoryBudgetRule::fromJson(const nlohmann::json& json) {
    if (!json.is_object()) throw platform::json::DecodeError("budget rule is not an object");
    auto action = platform::json::optional<std::string>(json, "action");
    return AppMemoryBudgetRule(
        optionalUUID(json, "id").value_or(platform::newUUIDString()), value<std::string>(json, "groupID", ""),
        value<std::string>(json, "displayName", ""), value<std::int64_t>(json, "maxMemoryMB", kDefaultMaxMemoryMB),
        action ? appMemoryBudgetActionFromRawValue(*action).value_or(AppMemoryBudgetAction::alertOnly)
               : AppMemoryBudgetAction::alertOnly,
        value<bool>(json, "isEnabled", true));
}

}  // namespace hivelo
