#pragma once
// A RAM disk to re-create at launch; the element of "ram_disks.json".
#include "HiveloCore/Support/RecordCoding.h"
#include "platform/dates.h"

#include <cstdint>
#include <nlohmann/json.hpp>
#include <string>

namespace hivelo {

struct PersistedRAMDiskSpec {
    static constexpr std::int64_t kMinimumSizeMB = 64;

    std::string volumeName;
    std::int64_t sizeMB = kMinimumSizeMB;
    platform::dates::TimePoint createdAt{};

    PersistedRAMDiskSpec() = default;
    // Stores at least 64 MB.
    PersistedRAMDiskSpec(std::string volumeName, std::int64_t sizeMB, platform::dates::TimePoint createdAt);

    bool operator==(const PersistedRAMDiskSpec&) const = default;

    // The volume name in lower case: names that differ only in case share one identity.
    std::string id() const;

    nlohmann::json toJson(JSONDateStyle style = JSONDateStyle::secondsSince2001) const;
    // Strict: all three keys required; the size is taken as stored. Throws platform::json::DecodeError.
    static PersistedRAMDiskSpec fromJson(const nlohmann::json& json,
                                         JSONDateStyle style = JSONDateStyle::secondsSince2001);
};

}  // namespace hivelo
