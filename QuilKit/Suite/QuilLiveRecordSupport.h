#pragma once
// What every live record of the suite shares: the freshness rule, the context of its JSON coding
// and the limits its initialisers apply. Suite files carry ISO 8601 dates to whole seconds in UTC
// ("Z" form only).
#include "platform/json_fields.h"
#include "platform/saturating_arithmetic.h"

#include <chrono>
#include <cstdint>
#include <optional>

namespace quil {

using LiveTimePoint = std::chrono::system_clock::time_point;

namespace live {

using Json = platform::json::Json;
using platform::json::DecodeError;

// A record is fresh while |now - timestamp| <= maxAgeSeconds (a future stamp counts by its
// distance; a NaN maximum never passes), senderPID >= 1 and that process exists (signal 0
// succeeds or fails with EPERM).
bool isFresh(LiveTimePoint timestamp, std::int32_t senderPID, LiveTimePoint now, double maxAgeSeconds);
// The liveness half alone: false below 1 without sending anything.
bool isPIDAlive(std::int32_t pid);

// Thrown by toJson when a record holds a value JSON cannot carry (a double that is not finite).
using EncodeError = platform::json::EncodeError;

// How every live record codes itself: dates written and read to whole seconds in UTC, numbers
// that are not finite refused.
inline constexpr platform::json::Context kContext{platform::json::DateStyle::iso8601WholeSeconds,
                                                 /*finiteNumbers=*/true};

// `value` limited to lo...hi; NaN becomes lo.
double clamp(double value, double lo, double hi);
std::int64_t clamp(std::int64_t value, std::int64_t lo, std::int64_t hi);

// Adds without leaving the 64-bit range (a hand-made file could hold absurd figures).
using platform::saturatingAdd;

}  // namespace live
}  // namespace quil
