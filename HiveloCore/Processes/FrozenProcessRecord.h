#pragma once
// One process that Hivelo stopped; the element of the shared "frozen_pids.json".
#include "platform/dates.h"
#include "platform/json.h"

#include <cstdint>
#include <nlohmann/json.hpp>
#include <optional>
#include <string>

namespace hivelo {

struct FrozenProcessRecord {
    std::int32_t id = 0;  // equal to `pid` in records this program makes
    std::int32_t pid = 0;
    std::string groupID;
    std::string appName;
    std::optional<std::string> bundleIdentifier;
    platform::dates::TimePoint frozenAt{};
    std::int64_t memoryAtFreezeBytes = 0;
    // Which process the pid named when it was stopped (clock ticks since boot, and the boot):
    // a pid taken over by a later process is never signalled for this record. Absent in files
    // written before the identity was kept.
    std::optional<std::uint64_t> startTime;
    std::optional<std::string> bootID;

    FrozenProcessRecord() = default;
    // Sets `id` to `pid`.
    FrozenProcessRecord(std::int32_t pid, std::string groupID, std::string appName,
                        std::optional<std::string> bundleIdentifier, platform::dates::TimePoint frozenAt,
                        std::int64_t memoryAtFreezeBytes, std::optional<std::uint64_t> startTime = std::nullopt,
                        std::optional<std::string> bootID = std::nullopt);

    bool operator==(const FrozenProcessRecord&) const = default;

    // Keys in field order; "bundleIdentifier", "startTime" and "bootID" only when present.
    // The date is seconds since 2001-01-01.
    nlohmann::ordered_json toJson() const;
    // Strict: "id", "pid", "groupID", "appName", "frozenAt" and "memoryAtFreezeBytes" are
    // required; the optional keys may be missing or null but not of another type. Unknown keys
    // are ignored; "id" is read, not recomputed. Throws platform::json::DecodeError.
    static FrozenProcessRecord fromJson(const nlohmann::json& json);
    // The same from an object's members, as platform::json::readArrayElements passes them.
    static FrozenProcessRecord fromMembers(const platform::json::ObjectMembers& members);
};

}  // namespace hivelo
