#include "HiveloCore/Processes/FrozenProcessRecord.h"

#include "HiveloCore/Support/RecordCoding.h"
#include "platform/json.h"

namespace hivelo {
namespace {

using platform::json::DecodeError;

// Missing or null gives none; any other value must have the right type.
template <class T>
std::optional<T> strictOptional(const nlohmann::json& object, std::string_view key) {
    auto it = object.find(key);
    if (it == object.end() || it->is_null()) return std::nullopt;
    auto value = platform::json::as<T>(*it);
    if (!value) throw DecodeError("invalid key \"" + std::string(key) + "\"");
    return value;
}

}  // namespace

FrozenProcessRecord::FrozenProcessRecord(std::int32_t pid, std::string groupID, std::string appName,
                                         std::optional<std::string> bundleIdentifier,
                                         platform::dates::TimePoint frozenAt, std::int64_t memoryAtFreezeBytes,
                                         std::optional<std::uint64_t> startTime, std::optional<std::string> bootID)
    : id(pid),
      pid(pid),
      groupID(std::move(groupID)),
      appName(std::move(appName)),
      bundleIdentifier(std::move(bundleIdentifier)),
      frozenAt(frozenAt),
      memoryAtFreezeBytes(memoryAtFreezeBytes),
      startTime(startTime),
      bootID(std::move(bootID)) {}

nlohmann::ordered_json FrozenProcessRecord::toJson() const {
    nlohmann::ordered_json json;
    json["id"] = id;
    json["pid"] = pid;
    json["groupID"] = groupID;
    json["appName"] = appName;
    if (bundleIdentifier) json["bundleIdentifier"] = *bundleIdentifier;
    json["frozenAt"] = platform::dates::toReferenceSeconds(frozenAt);
    json["memoryAtFreezeBytes"] = memoryAtFreezeBytes;
    if (startTime) json["startTime"] = *startTime;
    if (bootID) json["bootID"] = *bootID;
    return json;
}

FrozenProcessRecord FrozenProcessRecord::fromJson(const nlohmann::json& json) {
    using platform::json::require;
    if (!json.is_object()) throw DecodeError("frozen process record is not an object");
    FrozenProcessRecord record;
    record.id = require<std::int32_t>(json, "id");
    record.pid = require<std::int32_t>(json, "pid");
    record.groupID = require<std::string>(json, "groupID");
    record.appName = require<std::string>(json, "appName");
    record.bundleIdentifier = strictOptional<std::string>(json, "bundleIdentifier");
    record.frozenAt = requireDate(json, "frozenAt", JSONDateStyle::secondsSince2001);
    record.memoryAtFreezeBytes = require<std::int64_t>(json, "memoryAtFreezeBytes");
    record.startTime = strictOptional<std::uint64_t>(json, "startTime");
    record.bootID = strictOptional<std::string>(json, "bootID");
    return record;
}

}  // namespace hivelo
