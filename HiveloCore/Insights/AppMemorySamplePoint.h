#pragma once
// One memory sample of one application group, for the trend figures and the inspector's chart.
#include "platform/dates.h"

#include <cstdint>

namespace hivelo {

struct AppMemorySamplePoint {
    platform::dates::TimePoint id{};  // the same instant as `timestamp`: the chart's identity
    platform::dates::TimePoint timestamp{};
    std::int64_t bytes = 0;  // never below 0

    AppMemorySamplePoint() = default;
    // Sets `id` and `timestamp` from the date and raises a negative byte count to 0.
    AppMemorySamplePoint(platform::dates::TimePoint timestamp, std::int64_t bytes);

    bool operator==(const AppMemorySamplePoint&) const = default;
};

}  // namespace hivelo
