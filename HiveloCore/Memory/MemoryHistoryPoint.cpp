/*
 * Flattens one VirtualMemorySnapshot into the figures of a single history point, and moves that
 * point to and from JSON through one field table. The constructor takes both id and timestamp from
 * the snapshot time, so points built from snapshots are keyed by when they were sampled. The table
 * is lenient, so a stored record missing keys still decodes. Because the timestamp fallback reads
 * the decoded id, id must stay ahead of timestamp in the table.
 */
#include "HiveloCore/Memory/MemoryHistoryPoint.h"

#include "HiveloCore/Support/SaturatingArithmetic.h"
#include "platform/json_fields.h"

#include <algorithm>
#include <chrono>

namespace hivelo {

namespace {
using platform::json::field;
using platform::json::recordCoding;
using platform::json::Rule;

// The id defaults to now, the timestamp to the id.
constexpr auto kCoding = recordCoding<MemoryHistoryPoint>(Rule::lenient,
    field("id", &MemoryHistoryPoint::id).fallback([](const MemoryHistoryPoint&) { return std::chrono::system_clock::now(); }),
    field("timestamp", &MemoryHistoryPoint::timestamp).fallback([](const MemoryHistoryPoint& point) { return point.id; }),
    field("usedPercent", &MemoryHistoryPoint::usedPercent),
    field("pressurePercent", &MemoryHistoryPoint::pressurePercent),
    field("swapUsedGB", &MemoryHistoryPoint::swapUsedGB),
    field("compressedGB", &MemoryHistoryPoint::compressedGB),
    field("pageOutsPerSec", &MemoryHistoryPoint::pageOutsPerSec),
    field("swapInMBps", &MemoryHistoryPoint::swapInMBps),
    field("swapOutMBps", &MemoryHistoryPoint::swapOutMBps),
    field("gpuInUseGB", &MemoryHistoryPoint::gpuInUseGB));
}  // namespace

// Byte counts become decimal gigabytes and byte rates mebibytes per second: 2,500,000,000 swap
// bytes give 2.5, and 3,145,728 swap-in bytes per second give 3.0. A negative or NaN rate reads 0,
// and a snapshot without GPU figures gives a gpuInUseGB of 0.
MemoryHistoryPoint::MemoryHistoryPoint(const VirtualMemorySnapshot& snapshot)
    : id(snapshot.timestamp),
      timestamp(snapshot.timestamp),
      usedPercent(snapshot.usedPercent()),
      pressurePercent(snapshot.pressurePercent),
      swapUsedGB(static_cast<double>(snapshot.swapUsedBytes) / static_cast<double>(kBytesPerDecimalGB)),
      compressedGB(static_cast<double>(snapshot.compressedBytes) / static_cast<double>(kBytesPerDecimalGB)),
      pageOutsPerSec(snapshot.pageOutsPerSec),
      swapInMBps(std::max(0.0, snapshot.swapInBytesPerSec) / static_cast<double>(kBytesPerMiB)),
      swapOutMBps(std::max(0.0, snapshot.swapOutBytesPerSec) / static_cast<double>(kBytesPerMiB)),
      gpuInUseGB(snapshot.unifiedGPU
                     ? static_cast<double>(snapshot.unifiedGPU->inUseSystemBytes) / static_cast<double>(kBytesPerDecimalGB)
                     : 0.0) {}

nlohmann::json MemoryHistoryPoint::toJson(JSONDateStyle style) const { return kCoding.encode(*this, {style}); }

MemoryHistoryPoint MemoryHistoryPoint::fromJson(const nlohmann::json& json, JSONDateStyle style) {
    return kCoding.decode(json, {style});
}

}  // namespace hivelo
