/*
 * Stores the freezer rule as a JSON object through one static table that pairs each key with its
 * member, so encoding and decoding share the same key names.
 */
#include "HiveloCore/Configuration/AutoFreezeRuleSettings.h"

#include "platform/json_fields.h"

namespace hivelo {

namespace {
using platform::json::field;
using platform::json::recordCoding;
using platform::json::Rule;

// The key texts are the file format: renaming one makes earlier files lose that value, which the
// lenient decode then replaces by the member's default.
constexpr auto kCoding = recordCoding<AutoFreezeRuleSettings>(Rule::lenient,
    field("isEnabled", &AutoFreezeRuleSettings::isEnabled),
    field("autoThawOnFocus", &AutoFreezeRuleSettings::autoThawOnFocus),
    field("triggerUsedPercent", &AutoFreezeRuleSettings::triggerUsedPercent),
    field("triggerOnWarningPressure", &AutoFreezeRuleSettings::triggerOnWarningPressure),
    field("minIdleMinutes", &AutoFreezeRuleSettings::minIdleMinutes),
    field("minAppMemoryMB", &AutoFreezeRuleSettings::minAppMemoryMB),
    field("maxConcurrentFrozenApps", &AutoFreezeRuleSettings::maxConcurrentFrozenApps),
    field("protectActiveAudioApps", &AutoFreezeRuleSettings::protectActiveAudioApps),
    field("protectHighCPUAndDiskApps", &AutoFreezeRuleSettings::protectHighCPUAndDiskApps),
    field("highCPUGuardThresholdPercent", &AutoFreezeRuleSettings::highCPUGuardThresholdPercent));
}  // namespace

nlohmann::json AutoFreezeRuleSettings::toJson() const { return kCoding.encode(*this); }

AutoFreezeRuleSettings AutoFreezeRuleSettings::fromJson(const nlohmann::json& json) {
    // A non-object, such as null or an array, gives the default rule without reaching the decoder.
    if (!json.is_object()) return {};
    return kCoding.decode(json);
}

}  // namespace hivelo
