#pragma once
// One disk-backed memory pool; the element of "disk_pools.json".
#include "HiveloCore/Storage/PoolAllocationMode.h"
#include "HiveloCore/Support/RecordCoding.h"
#include "platform/dates.h"

#include <cstdint>
#include <nlohmann/json.hpp>
#include <optional>
#include <string>

namespace hivelo {

struct DiskPoolAllocation {
    std::string id;  // upper-case UUID text
    std::string name;
    std::string filePath;
    std::string volumePath;
    std::int64_t sizeBytes = 0;
    std::int64_t actualDiskBytes = 0;
    PoolAllocationMode allocationMode = PoolAllocationMode::sparse;
    std::int64_t sampleStrideBytes = 0;
    platform::dates::TimePoint createdAt{};
    bool isMappedActive = false;
    std::int64_t pagesTouchedCount = 0;
    std::optional<std::string> checksumHex;

    bool operator==(const DiskPoolAllocation&) const = default;

    // "checksumHex" is written only when present.
    nlohmann::json toJson(JSONDateStyle style = JSONDateStyle::secondsSince2001) const;
    // Strict: every key but "checksumHex" is required. Throws platform::json::DecodeError.
    static DiskPoolAllocation fromJson(const nlohmann::json& json,
                                       JSONDateStyle style = JSONDateStyle::secondsSince2001);
};

}  // namespace hivelo
