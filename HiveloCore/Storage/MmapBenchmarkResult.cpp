/*
 * Serialises a benchmark result to JSON and back through one field table with every key required,
 * and derives two ratios from the measured rates and latencies. The same table drives encoding and
 * decoding, so a file is read back only with the date style it was written in.
 */
#include "HiveloCore/Storage/MmapBenchmarkResult.h"

#include "platform/json_fields.h"

namespace hivelo {

namespace {
using platform::json::field;
using platform::json::recordCoding;
using platform::json::Rule;

// The key strings are the stored format, so renaming one makes files already written fail to
// decode; the id goes through the table's uuid rule.
constexpr auto kCoding = recordCoding<MmapBenchmarkResult>(Rule::required,
    field("id", &MmapBenchmarkResult::id).uuid(),
    field("timestamp", &MmapBenchmarkResult::timestamp),
    field("directoryPath", &MmapBenchmarkResult::directoryPath),
    field("sampleSizeBytes", &MmapBenchmarkResult::sampleSizeBytes),
    field("ramSequentialWriteMBps", &MmapBenchmarkResult::ramSequentialWriteMBps),
    field("ramSequentialReadMBps", &MmapBenchmarkResult::ramSequentialReadMBps),
    field("ramRandomLatencyNs", &MmapBenchmarkResult::ramRandomLatencyNs),
    field("mmapCachedWriteMBps", &MmapBenchmarkResult::mmapCachedWriteMBps),
    field("mmapCachedReadMBps", &MmapBenchmarkResult::mmapCachedReadMBps),
    field("mmapCachedRandomLatencyNs", &MmapBenchmarkResult::mmapCachedRandomLatencyNs),
    field("coldDiskWriteMBps", &MmapBenchmarkResult::coldDiskWriteMBps),
    field("coldDiskReadMBps", &MmapBenchmarkResult::coldDiskReadMBps),
    field("coldDiskRandomLatencyUs", &MmapBenchmarkResult::coldDiskRandomLatencyUs));
}  // namespace

double MmapBenchmarkResult::readSlowdownFactor() const {
    // Example: RAM read 8000 MB/s and cold-disk read 400 MB/s give 20.0; the threshold also keeps
    // a zero disk rate from dividing by zero.
    return coldDiskReadMBps > 0.1 ? ramSequentialReadMBps / coldDiskReadMBps : 0.0;
}

double MmapBenchmarkResult::latencyPenaltyFactor() const {
    // Microseconds are scaled to nanoseconds before dividing. Example: 100 µs disk latency and 100
    // ns RAM latency give 100000 / 100 = 1000.
    return ramRandomLatencyNs > 0.1 ? coldDiskRandomLatencyUs * 1000.0 / ramRandomLatencyNs : 0.0;
}

nlohmann::json MmapBenchmarkResult::toJson(JSONDateStyle style) const { return kCoding.encode(*this, {style}); }

MmapBenchmarkResult MmapBenchmarkResult::fromJson(const nlohmann::json& json, JSONDateStyle style) {
    return kCoding.decode(json, {style});
}

}  // namespace hivelo
