#pragma once
// Free space of the volume that holds swap, against the reserve kept free for swap growth.
#include <cstdint>
#include <nlohmann/json.hpp>
#include <string>

namespace hivelo {

struct VolumeSwapHeadroom {
    std::string volumePath;
    std::int64_t totalBytes = 0;
    std::int64_t availableBytes = 0;
    std::int64_t importantAvailableBytes = 0;
    std::int64_t recommendedMinimumFreeBytes = 0;

    bool operator==(const VolumeSwapHeadroom&) const = default;

    // The reserve never counts below 5 GB: max(recommendedReserveGB, 5) x 10^9 bytes (saturating).
    static std::int64_t protectedReserveBytes(std::int64_t recommendedReserveGB);

    // What a sample carries when the volume could not be read: "/" with the default
    // 25 GB reserve.
    static VolumeSwapHeadroom unavailableRoot();

    std::int64_t usedBytes() const;
    // Not clamped: above 100 when the volume reports more available than total.
    double freePercent() const;
    std::int64_t safeSwapGrowthBudgetBytes() const;
    // A volume whose free space reads 0 is never reported low.
    bool isHeadroomLow() const;

    nlohmann::json toJson() const;
    // Strict: all five keys are required; throws platform::json::DecodeError.
    static VolumeSwapHeadroom fromJson(const nlohmann::json& json);
};

}  // namespace hivelo
