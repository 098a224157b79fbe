/*
 * Implements the headroom's derived figures and its strict JSON coding; each figure is computed
 * from the five stored fields at call time. Subtractions saturate and are floored at zero. As a
 * result, inconsistent readings such as available space above the total, or free space below the
 * reserve, give 0 rather than a negative size.
 */
#include "HiveloCore/Memory/VolumeSwapHeadroom.h"

#include "HiveloCore/Support/SaturatingArithmetic.h"
#include "platform/json_fields.h"

#include <algorithm>

namespace hivelo {

namespace {
using platform::json::field;
using platform::json::recordCoding;
using platform::json::Rule;

constexpr auto kCoding = recordCoding<VolumeSwapHeadroom>(
    Rule::required, field("volumePath", &VolumeSwapHeadroom::volumePath),
    field("totalBytes", &VolumeSwapHeadroom::totalBytes), field("availableBytes", &VolumeSwapHeadroom::availableBytes),
    field("importantAvailableBytes", &VolumeSwapHeadroom::importantAvailableBytes),
    field("recommendedMinimumFreeBytes", &VolumeSwapHeadroom::recommendedMinimumFreeBytes));
}  // namespace

std::int64_t VolumeSwapHeadroom::protectedReserveBytes(std::int64_t recommendedReserveGB) {
    // Example: 3 is raised to 5 and gives 5,000,000,000 bytes; 40 gives 40,000,000,000 bytes.
    return decimalGigabytesToBytes(std::max<std::int64_t>(recommendedReserveGB, 5));
}

VolumeSwapHeadroom VolumeSwapHeadroom::unavailableRoot() {
    return VolumeSwapHeadroom{"/", 0, 0, 0, decimalGigabytesToBytes(25)};
}

std::int64_t VolumeSwapHeadroom::usedBytes() const {
    return std::max<std::int64_t>(saturatingSubtract(totalBytes, availableBytes), 0);
}

double VolumeSwapHeadroom::freePercent() const {
    if (totalBytes < 1) return 0;
    return static_cast<double>(availableBytes) / static_cast<double>(totalBytes) * 100.0;
}

std::int64_t VolumeSwapHeadroom::safeSwapGrowthBudgetBytes() const {
    // This is the free space beyond the reserve. Example: 30 GB free with a 25 GB reserve leaves 5
    // GB, while 20 GB free leaves 0.
    return std::max<std::int64_t>(saturatingSubtract(availableBytes, recommendedMinimumFreeBytes), 0);
}

bool VolumeSwapHeadroom::isHeadroomLow() const {
    // The lower bound keeps unavailableRoot, whose available figure is 0 against a 25 GB reserve,
    // from being reported as low.
    return availableBytes >= 1 && availableBytes < recommendedMinimumFreeBytes;
}

nlohmann::json VolumeSwapHeadroom::toJson() const { return kCoding.encode(*this); }

VolumeSwapHeadroom VolumeSwapHeadroom::fromJson(const nlohmann::json& json) { return kCoding.decode(json); }

}  // namespace hivelo
