#include "HiveloCore/Storage/MmapBenchmarkResult.h"

#include "platform/json.h"

namespace hivelo {

using platform::json::require;

double MmapBenchmarkResult::readSlowdownFactor() const {
    return coldDiskReadMBps > 0.1 ? ramSequentialReadMBps / coldDiskReadMBps : 0.0;
}

double MmapBenchmarkResult::latencyPenaltyFactor() const {
    return ramRandomLatencyNs > 0.1 ? coldDiskRandomLatencyUs * 1000.0 / ramRandomLatencyNs : 0.0;
}

nlohmann::json MmapBenchmarkResult::toJson(JSONDateStyle style) const {
    return {{"id", id},
            {"timestamp", encodeDate(timestamp, style)},
            {"directoryPath", directoryPath},
            {"sampleSizeBytes", sampleSizeBytes},
            {"ramSequentialWriteMBps", ramSequentialWriteMBps},
            {"ramSequentialReadMBps", ramSequentialReadMBps},
            {"ramRandomLatencyNs", ramRandomLatencyNs},
            {"mmapCachedWriteMBps", mmapCachedWriteMBps},
            {"mmapCachedReadMBps", mmapCachedReadMBps},
            {"mmapCachedRandomLatencyNs", mmapCachedRandomLatencyNs},
            {"coldDiskWriteMBps", coldDiskWriteMBps},
            {"coldDiskReadMBps", coldDiskReadMBps},
            {"coldDiskRandomLatencyUs", coldDiskRandomLatencyUs}};
}

MmapBenchmarkResult MmapBenchmarkResult::fromJson(const nlohmann::json& json, JSONDateStyle style) {
    if (!json.is_object()) throw platform::json::DecodeError("benchmark result is not an object");
    MmapBenchmarkResult r;
    r.id = requireUUID(json, "id");
    r.timestamp = requireDate(json, "timestamp", style);
    r.directoryPath = require<std::string>(json, "directoryPath");
    r.sampleSizeBytes = require<std::int64_t>(json, "sampleSizeBytes");
    r.ramSequentialWriteMBps = require<double>(json, "ramSequentialWriteMBps");
    r.ramSequentialReadMBps = require<double>(json, "ramSequentialReadMBps");
    r.ramRandomLatencyNs = require<double>(json, "ramRandomLatencyNs");
    r.mmapCachedWriteMBps = require<double>(json, "mmapCachedWriteMBps");
    r.mmapCachedReadMBps = require<double>(json, "mmapCachedReadMBps");
    r.mmapCachedRandomLatencyNs = require<double>(json, "mmapCachedRandomLatencyNs");
    r.coldDiskWriteMBps = require<double>(json, "coldDiskWriteMBps");
    r.coldDiskReadMBps = require<double>(json, "coldDiskReadMBps");
    r.coldDiskRandomLatencyUs = require<double>(json, "coldDiskRandomLatencyUs");
    return r;
}

}  // namespace hivelo
