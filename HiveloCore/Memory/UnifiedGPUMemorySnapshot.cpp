/*
 * Holds one GPU memory sample and derives from it the ceiling, utilisation, headroom and
 * saturation figures, each measured against effectiveCeilingBytes. The constructor normalises its
 * inputs, whereas JSON decoding takes the stored values as they are.
 */
#include "HiveloCore/Memory/UnifiedGPUMemorySnapshot.h"

#include "HiveloCore/Support/SaturatingArithmetic.h"
#include "platform/json_fields.h"

#include <algorithm>
#include <cmath>

namespace hivelo {

namespace {
using platform::json::field;
using platform::json::recordCoding;
using platform::json::Rule;

using GPU = UnifiedGPUMemorySnapshot;
constexpr auto kCoding = recordCoding<GPU>(
    Rule::required, field("deviceName", &GPU::deviceName), field("hasUnifiedMemory", &GPU::hasUnifiedMemory),
    field("recommendedMaxWorkingSetBytes", &GPU::recommendedMaxWorkingSetBytes),
    field("allocatedSystemBytes", &GPU::allocatedSystemBytes), field("inUseSystemBytes", &GPU::inUseSystemBytes),
    field("deviceUtilizationPercent", &GPU::deviceUtilizationPercent),
    field("wiredLimitOverrideMB", &GPU::wiredLimitOverrideMB));

// std::clamp alone would pass NaN through, since every comparison with it is false.
double clampedPercent(double value) {
    if (std::isnan(value)) return 0;
    return std::clamp(value, 0.0, 100.0);
}
}  // namespace

UnifiedGPUMemorySnapshot::UnifiedGPUMemorySnapshot(std::string deviceName, bool hasUnifiedMemory,
                                                   std::int64_t recommendedMaxWorkingSetBytes,
                                                   std::int64_t allocatedSystemBytes, std::int64_t inUseSystemBytes,
                                                   double deviceUtilizationPercent, std::int64_t wiredLimitOverrideMB)
    : deviceName(std::move(deviceName)),
      hasUnifiedMemory(hasUnifiedMemory),
      recommendedMaxWorkingSetBytes(std::max<std::int64_t>(recommendedMaxWorkingSetBytes, 0)),
      allocatedSystemBytes(std::max<std::int64_t>(allocatedSystemBytes, 0)),
      inUseSystemBytes(std::max<std::int64_t>(inUseSystemBytes, 0)),
      deviceUtilizationPercent(clampedPercent(deviceUtilizationPercent)),
      wiredLimitOverrideMB(std::max<std::int64_t>(wiredLimitOverrideMB, 0)) {}

// A positive override wins over the recommended size; 0 means there is no override.
std::int64_t UnifiedGPUMemorySnapshot::effectiveCeilingBytes() const {
    if (wiredLimitOverrideMB >= 1) return mebibytesToBytes(wiredLimitOverrideMB);
    return recommendedMaxWorkingSetBytes;
}

// With a ceiling of 10,000,000,000 bytes and 8,200,000,000 in use this gives 82. Use above the
// ceiling reads 100, and no ceiling reads 0.
double UnifiedGPUMemorySnapshot::workingSetUtilizationPercent() const {
    auto ceiling = effectiveCeilingBytes();
    if (ceiling < 1) return 0;
    return clampedPercent(static_cast<double>(inUseSystemBytes) / static_cast<double>(ceiling) * 100.0);
}

// The same computation, applied to allocated rather than in-use bytes.
double UnifiedGPUMemorySnapshot::allocatedUtilizationPercent() const {
    auto ceiling = effectiveCeilingBytes();
    if (ceiling < 1) return 0;
    return clampedPercent(static_cast<double>(allocatedSystemBytes) / static_cast<double>(ceiling) * 100.0);
}

// Never negative, so use above the ceiling gives 0. A ceiling of 10,000,000,000 with 8,200,000,000
// in use leaves 1,800,000,000.
std::int64_t UnifiedGPUMemorySnapshot::headroomBytes() const {
    return std::max<std::int64_t>(saturatingSubtract(effectiveCeilingBytes(), inUseSystemBytes), 0);
}

// The snapshot counts as saturated from 82 percent of the ceiling upward; the example above, at
// exactly 82, already counts.
bool UnifiedGPUMemorySnapshot::isMemorySaturated() const {
    auto ceiling = effectiveCeilingBytes();
    if (ceiling < 1) return false;
    return std::min(static_cast<double>(inUseSystemBytes) / static_cast<double>(ceiling) * 100.0, 100.0) >= 82.0;
}

nlohmann::json UnifiedGPUMemorySnapshot::toJson() const { return kCoding.encode(*this); }

UnifiedGPUMemorySnapshot UnifiedGPUMemorySnapshot::fromJson(const nlohmann::json& json) { return kCoding.decode(json); }

}  // namespace hivelo
