#include "HiveloCore/Processes/FrozenProcessRecord.h"

#include "platform/json_fields.h"

namespace hivelo {

namespace {
using platform::json::field;
using platform::json::recordCoding;
using platform::json::Rule;

constexpr auto kCoding = recordCoding<FrozenProcessRecord, nlohmann::ordered_json>(Rule::required,
    field("id", &FrozenProcessRecord::id),
    field("pid", &FrozenProcessRecord::pid),
    field("groupID", &FrozenProcessRecord::groupID),
    field("appName", &FrozenProcessRecord::appName),
    field("bundleIdentifier", &FrozenProcessRecord::bundleIdentifier),
    field("frozenAt", &FrozenProcessRecord::frozenAt),
    field("memoryAtFreezeBytes", &FrozenProcessRecord::memoryAtFreezeBytes),
    field("startTime", &FrozenProcessRecord::startTime),
    field("bootID", &FrozenProcessRecord::bootID));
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

nlohmann::ordered_json FrozenProcessRecord::toJson() const { return kCoding.encode(*this); }

FrozenProcessRecord FrozenProcessRecord::fromJson(const nlohmann::json& json) { return kCoding.decode(json); }
FrozenProcessRecord FrozenProcessRecord::fromMembers(const platform::json::ObjectMembers& members) {
    return kCoding.decode(members);
}

}  // namespace hivelo
