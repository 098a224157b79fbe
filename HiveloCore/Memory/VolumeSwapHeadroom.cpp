#include "HiveloCore/Memory/VolumeSwapHeadroom.h"

#include "HiveloCore/Support/SaturatingArithmetic.h"
#include "platform/json.h"

#include <algorithm>

namespace hivelo {

using platform::json::require;

std::int64_t VolumeSwapHeadroom::protectedReserveBytes(std::int64_t recommendedReserveGB) {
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
    return std::max<std::int64_t>(saturatingSubtract(availableBytes, recommendedMinimumFreeBytes), 0);
}

bool VolumeSwapHeadroom::isHeadroomLow() const {
    return availableBytes >= 1 && availableBytes < recommendedMinimumFreeBytes;
}

nlohmann::json VolumeSwapHeadroom::toJson() const {
    return {{"volumePath", volumePath},
            {"totalBytes", totalBytes},
            {"availableBytes", availableBytes},
            {"importantAvailableBytes", importantAvailableBytes},
            {"recommendedMinimumFreeBytes", recommendedMinimumFreeBytes}};
}

VolumeSwapHeadroom VolumeSwapHeadroom::fromJson(const nlohmann::json& json) {
    if (!json.is_object()) throw platform::json::DecodeError("volume headroom is not an object");
    return VolumeSwapHeadroom{require<std::string>(json, "volumePath"), require<std::int64_t>(json, "totalBytes"),
                              require<std::int64_t>(json, "availableBytes"),
                              require<std::int64_t>(json, "importantAvailableBytes"),
                              require<std::int64_t>(json, "recommendedMinimumFreeBytes")};
}

}  // namespace hivelo
