#pragma once
// What every live record of the suite shares: the freshness rule and the JSON coding of its
// dates and figures. Suite files carry ISO 8601 dates to whole seconds in UTC ("Z" form only).
#include "platform/json.h"
#include "platform/saturating_arithmetic.h"

#include <chrono>
#include <cstdint>
#include <optional>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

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
struct EncodeError : std::runtime_error {
    using std::runtime_error::runtime_error;
};

std::string encodeDate(LiveTimePoint t);
// Throws EncodeError for NaN and infinities: JSON has no way to write them.
double finite(double value, std::string_view key);
std::optional<double> finite(std::optional<double> value, std::string_view key);

// Strict readers: throw DecodeError when the key is missing, null or of the wrong type.
LiveTimePoint requireDate(const Json& object, std::string_view key);
std::vector<std::string> requireStrings(const Json& object, std::string_view key);
std::vector<std::int32_t> requirePIDs(const Json& object, std::string_view key);
void requireObject(const Json& value);

// Optional keys: none when absent or null, the value when it has the right type, else DecodeError.
template <class T>
std::optional<T> optionalTyped(const Json& object, std::string_view key) {
    auto it = object.find(key);
    if (it == object.end() || it->is_null()) return std::nullopt;
    auto v = platform::json::as<T>(*it);
    if (!v) throw DecodeError("invalid key \"" + std::string(key) + "\"");
    return v;
}

// Writes the optional only when it holds a value.
template <class T>
void putOptional(Json& object, const char* key, const std::optional<T>& value) {
    if (value) object[key] = *value;
}

// `value` limited to lo...hi; NaN becomes lo.
double clamp(double value, double lo, double hi);
std::int64_t clamp(std::int64_t value, std::int64_t lo, std::int64_t hi);

// Adds without leaving the 64-bit range (a hand-made file could hold absurd figures).
using platform::saturatingAdd;

}  // namespace live
}  // namespace quil
