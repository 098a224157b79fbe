/*
 * Defines a budget rule's construction, its byte ceiling and its JSON coding. maxMemoryMB is
 * clamped to at least 128 in three places: the constructor, fromJson after lenient decoding, and
 * maxMemoryBytes, which covers fields that were edited directly.
 */
#include "HiveloCore/Insights/AppMemoryBudgetRule.h"

#include "HiveloCore/Support/SaturatingArithmetic.h"
#include "platform/json_fields.h"
#include "platform/uuid.h"

#include <algorithm>

namespace hivelo {

namespace {
using platform::json::field;
using platform::json::recordCoding;
using platform::json::Rule;

// A missing or unreadable id gets a new random one.
constexpr auto kCoding = recordCoding<AppMemoryBudgetRule>(
    Rule::lenient, field("id", &AppMemoryBudgetRule::id).uuid().fallback([](const AppMemoryBudgetRule&) { return platform::newUUIDString(); }),
    field("groupID", &AppMemoryBudgetRule::groupID), field("displayName", &AppMemoryBudgetRule::displayName),
    field("maxMemoryMB", &AppMemoryBudgetRule::maxMemoryMB), field("action", &AppMemoryBudgetRule::action), field("isEnabled", &AppMemoryBudgetRule::isEnabled));
}  // namespace

AppMemoryBudgetRule::AppMemoryBudgetRule(std::string id, std::string groupID, std::string displayName,
                                         std::int64_t maxMemoryMB, AppMemoryBudgetAction action, bool isEnabled)
    : id(std::move(id)),
      groupID(std::move(groupID)),
      displayName(std::move(displayName)),
      maxMemoryMB(std::max(maxMemoryMB, kMinimumMaxMemoryMB)),
      action(action),
      isEnabled(isEnabled) {}

// Example: a maxMemoryMB of 64 is read as 128, giving 134,217,728 bytes.
std::int64_t AppMemoryBudgetRule::maxMemoryBytes() const {
    return mebibytesToBytes(std::max(maxMemoryMB, kMinimumMaxMemoryMB));
}

nlohmann::json AppMemoryBudgetRule::toJson() const { return kCoding.encode(*this); }

AppMemoryBudgetRule AppMemoryBudgetRule::fromJson(const nlohmann::json& json) {
    auto rule = kCoding.decode(json);
    // The shared coding stores the decoded number as is, so a stored 50 is raised to 128 here.
    // toJson writes whatever the field holds.
    rule.maxMemoryMB = std::max(rule.maxMemoryMB, kMinimumMaxMemoryMB);
    return rule;
}

}  // namespace hivelo
