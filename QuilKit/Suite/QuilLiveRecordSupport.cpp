#include "QuilKit/Suite/QuilLiveRecordSupport.h"

#include "platform/dates.h"
#include "platform/signals.h"

#include <algorithm>
#include <cmath>
#include <limits>

namespace quil::live {

bool isPIDAlive(std::int32_t pid) {
    if (pid < 1) return false;
    return platform::signals().send(pid, platform::ProcessSignal::probe).processExists();
}

bool isFresh(LiveTimePoint timestamp, std::int32_t senderPID, LiveTimePoint now, double maxAgeSeconds) {
    double distance = std::abs(std::chrono::duration<double>(now - timestamp).count());
    // Written as "not within" so a NaN maximum fails too.
    if (!(distance <= maxAgeSeconds)) return false;
    return isPIDAlive(senderPID);
}

std::string encodeDate(LiveTimePoint t) { return platform::dates::iso8601(t, false); }

double finite(double value, std::string_view key) {
    if (!std::isfinite(value)) throw EncodeError("\"" + std::string(key) + "\" is not a finite number");
    return value;
}

std::optional<double> finite(std::optional<double> value, std::string_view key) {
    if (value) finite(*value, key);
    return value;
}

LiveTimePoint requireDate(const Json& object, std::string_view key) {
    auto text = platform::json::require<std::string>(object, key);
    auto date = platform::dates::parseIso8601WholeSeconds(text);
    if (!date) throw DecodeError("\"" + std::string(key) + "\" is not an ISO 8601 date to whole seconds");
    return *date;
}

namespace {
template <class T>
std::vector<T> requireList(const Json& object, std::string_view key) {
    auto it = object.find(key);
    if (it == object.end() || !it->is_array()) throw DecodeError("missing or invalid list \"" + std::string(key) + "\"");
    std::vector<T> values;
    values.reserve(it->size());
    for (const auto& element : *it) {
        auto v = platform::json::as<T>(element);
        if (!v) throw DecodeError("invalid element in \"" + std::string(key) + "\"");
        values.push_back(std::move(*v));
    }
    return values;
}
}  // namespace

std::vector<std::string> requireStrings(const Json& object, std::string_view key) {
    return requireList<std::string>(object, key);
}

std::vector<std::int32_t> requirePIDs(const Json& object, std::string_view key) {
    return requireList<std::int32_t>(object, key);
}

void requireObject(const Json& value) {
    if (!value.is_object()) throw DecodeError("not a JSON object");
}

double clamp(double value, double lo, double hi) {
    if (!(value >= lo)) return lo;  // also NaN
    return value > hi ? hi : value;
}

std::int64_t clamp(std::int64_t value, std::int64_t lo, std::int64_t hi) { return std::clamp(value, lo, hi); }

}  // namespace quil::live
