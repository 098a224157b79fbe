#pragma once
// One point of the sampled history, for charts and the CSV export.
#include "HiveloCore/Support/RecordCoding.h"
#include "HiveloCore/Memory/VirtualMemorySnapshot.h"
#include "platform/dates.h"

#include <nlohmann/json.hpp>

namespace hivelo {

struct MemoryHistoryPoint {
    platform::dates::TimePoint id{};
    platform::dates::TimePoint timestamp{};
    double usedPercent = 0;
    double pressurePercent = 0;
    double swapUsedGB = 0;    // 10^9 bytes
    double compressedGB = 0;  // 10^9 bytes
    double pageOutsPerSec = 0;
    double swapInMBps = 0;   // 2^20 bytes per second
    double swapOutMBps = 0;  // 2^20 bytes per second
    double gpuInUseGB = 0;   // 10^9 bytes

    MemoryHistoryPoint() = default;
    explicit MemoryHistoryPoint(const VirtualMemorySnapshot& snapshot);

    bool operator==(const MemoryHistoryPoint&) const = default;

    nlohmann::json toJson(JSONDateStyle style = JSONDateStyle::secondsSince2001) const;
    // Lenient: `id` defaults to now, `timestamp` to `id`, numbers to 0. Throws
    // platform::json::DecodeError only for a value that is not an object.
    static MemoryHistoryPoint fromJson(const nlohmann::json& json,
                                       JSONDateStyle style = JSONDateStyle::secondsSince2001);
};

}  // namespace hivelo
