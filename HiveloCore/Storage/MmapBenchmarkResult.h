#pragma once
// The outcome of one RAM-against-disk benchmark; kept in "latest_benchmark.json".
#include "HiveloCore/Support/RecordCoding.h"
#include "platform/dates.h"

#include <cstdint>
#include <nlohmann/json.hpp>
#include <string>

namespace hivelo {

struct MmapBenchmarkResult {
    std::string id;  // upper-case UUID text
    platform::dates::TimePoint timestamp{};
    std::string directoryPath;
    std::int64_t sampleSizeBytes = 0;
    double ramSequentialWriteMBps = 0;
    double ramSequentialReadMBps = 0;
    double ramRandomLatencyNs = 0;
    double mmapCachedWriteMBps = 0;
    double mmapCachedReadMBps = 0;
    double mmapCachedRandomLatencyNs = 0;
    double coldDiskWriteMBps = 0;
    double coldDiskReadMBps = 0;
    double coldDiskRandomLatencyUs = 0;

    bool operator==(const MmapBenchmarkResult&) const = default;

    // RAM read rate over cold-disk read rate; 0 unless the disk rate is above 0.1.
    double readSlowdownFactor() const;
    // Cold-disk random latency (in ns) over RAM random latency; 0 unless the RAM latency is above 0.1.
    double latencyPenaltyFactor() const;

    nlohmann::json toJson(JSONDateStyle style = JSONDateStyle::secondsSince2001) const;
    // Strict: all keys required. Throws platform::json::DecodeError.
    static MmapBenchmarkResult fromJson(const nlohmann::json& json,
                                        JSONDateStyle style = JSONDateStyle::secondsSince2001);
};

}  // namespace hivelo
