#pragma once
// A memory baseline: four system-wide figures and one entry per application group, kept in
// memory until it is cleared or taken again.
#include "HiveloCore/Insights/BaselineGroupEntry.h"
#include "HiveloCore/Support/RecordCoding.h"
#include "platform/dates.h"

#include <cstdint>
#include <map>
#include <nlohmann/json.hpp>
#include <string>

namespace hivelo {

struct MemoryBaselineSnapshot {
    platform::dates::TimePoint capturedAt{};
    std::int64_t physicalUsedBytes = 0;
    std::int64_t compressedBytes = 0;
    std::int64_t swapUsedBytes = 0;
    std::int64_t gpuInUseBytes = 0;  // 0 when the sample had no GPU figures
    std::map<std::string, BaselineGroupEntry> groupsByID;

    MemoryBaselineSnapshot() = default;
    // Stores the values unchanged.
    MemoryBaselineSnapshot(platform::dates::TimePoint capturedAt, std::int64_t physicalUsedBytes,
                           std::int64_t compressedBytes, std::int64_t swapUsedBytes, std::int64_t gpuInUseBytes,
                           std::map<std::string, BaselineGroupEntry> groupsByID);

    bool operator==(const MemoryBaselineSnapshot&) const = default;

    // Keys in field order; "groupsByID" an object of entry objects keyed by group id.
    nlohmann::ordered_json toJson(JSONDateStyle style = JSONDateStyle::secondsSince2001) const;
    // Strict: every key required; values kept as they come. Throws platform::json::DecodeError.
    static MemoryBaselineSnapshot fromJson(const nlohmann::json& json,
                                           JSONDateStyle style = JSONDateStyle::secondsSince2001);
};

}  // namespace hivelo
