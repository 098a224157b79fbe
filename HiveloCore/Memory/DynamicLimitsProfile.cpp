/*
 * Maps an offload mode to its stored default wave size, and renders sizes as short unit strings. A
 * figure below 1024 stays in its own unit; larger figures move up one unit and drop the decimal
 * when they are within 0.05 of a whole number.
 */
#include "HiveloCore/Memory/DynamicLimitsProfile.h"

#include <cmath>
#include <fmt/format.h>

namespace hivelo {

namespace {
// Example: 2060 MB is 2.0117 GB, within 0.05 of 2, so it prints as "2 GB"; 1536 MB is 1.5 GB and
// keeps its decimal.
bool nearlyWhole(double x) { return std::fabs(x - std::round(x)) < 0.05; }
}  // namespace

std::int64_t DynamicLimitsProfile::defaultOffloadMB(OffloadMode mode) const {
    switch (mode) {
        case OffloadMode::gentleFreeze: return gentleOffloadDefaultMB;
        case OffloadMode::deepSwapOffload: return deepOffloadDefaultMB;
        // balancedPulse breaks out to the return below, so any value that matches no case also
        // gets the balanced default.
        case OffloadMode::balancedPulse: break;
    }
    return balancedOffloadDefaultMB;
}

std::string DynamicLimitsProfile::formatMB(std::int64_t megabytes) {
    // Negative values also land here and print as plain integers.
    if (megabytes < 1024) return fmt::format("{} MB", megabytes);
    if (megabytes < 1'048'576) {
        double gigabytes = static_cast<double>(megabytes) / 1024.0;
        return nearlyWhole(gigabytes) ? fmt::format("{:.0f} GB", gigabytes) : fmt::format("{:.1f} GB", gigabytes);
    }
    // From 1 TiB up there is always one decimal: 1'048'576 MB prints "1.0 TB", where
    // formatGB(1024) prints "1 TB".
    return fmt::format("{:.1f} TB", static_cast<double>(megabytes) / 1'048'576.0);
}

std::string DynamicLimitsProfile::formatGB(std::int64_t gigabytes) {
    if (gigabytes < 1024) return fmt::format("{} GB", gigabytes);
    double terabytes = static_cast<double>(gigabytes) / 1024.0;
    return nearlyWhole(terabytes) ? fmt::format("{:.0f} TB", terabytes) : fmt::format("{:.1f} TB", terabytes);
}

}  // namespace hivelo
