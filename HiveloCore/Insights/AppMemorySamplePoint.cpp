/*
 * Builds a sample whose id is its timestamp, with negative bytes raised to 0.
 */
#include "HiveloCore/Insights/AppMemorySamplePoint.h"

#include <algorithm>

namespace hivelo {

AppMemorySamplePoint::AppMemorySamplePoint(platform::dates::TimePoint timestamp, std::int64_t bytes)
    : id(timestamp), timestamp(timestamp), bytes(std::max<std::int64_t>(bytes, 0)) {}

}  // namespace hivelo
