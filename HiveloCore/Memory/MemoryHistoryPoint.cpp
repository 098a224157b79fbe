#include "HiveloCore/Memory/MemoryHistoryPoint.h"

#include "HiveloCore/Support/SaturatingArithmetic.h"
#include "platform/json.h"

#include <algorithm>
#include <chrono>

namespace hivelo {

using platform::json::value;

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

nlohmann::json MemoryHistoryPoint::toJson(JSONDateStyle style) const {
    return {{"id", encodeDate(id, style)},
            {"timestamp", encodeDate(timestamp, style)},
            {"usedPercent", usedPercent},
            {"pressurePercent", pressurePercent},
            {"swapUsedGB", swapUsedGB},
            {"compressedGB", compressedGB},
            {"pageOutsPerSec", pageOutsPerSec},
            {"swapInMBps", swapInMBps},
            {"swapOutMBps", swapOutMBps},
            {"gpuInUseGB", gpuInUseGB}};
}

MemoryHistoryPoint MemoryHistoryPoint::fromJson(const nlohmann::json& json, JSONDateStyle style) {
    if (!json.is_object()) throw platform::json::DecodeError("history point is not an object");
    MemoryHistoryPoint point;
    point.id = optionalDate(json, "id", style).value_or(std::chrono::system_clock::now());
    point.timestamp = optionalDate(json, "timestamp", style).value_or(point.id);
    point.usedPercent = value<double>(json, "usedPercent", 0);
    point.pressurePercent = value<double>(json, "pressurePercent", 0);
    point.swapUsedGB = value<double>(json, "swapUsedGB", 0);
    point.compressedGB = value<double>(json, "compressedGB", 0);
    point.pageOutsPerSec = value<double>(json, "pageOutsPerSec", 0);
    point.swapInMBps = value<double>(json, "swapInMBps", 0);
    point.swapOutMBps = value<double>(json, "swapOutMBps", 0);
    point.gpuInUseGB = value<double>(json, "gpuInUseGB", 0);
    return point;
}

}  // namespace hivelo
