#pragma once
// Decoding rules shared by the AI layer's records: a required key must hold a value of its type;
// an optional one may be missing or null, but a present value of another type still rejects the
// whole record.
#include "platform/json.h"

#include <optional>
#include <string>
#include <string_view>

namespace quil::aiJson {

using platform::json::DecodeError;
using Json = nlohmann::json;

inline void requireObject(const Json& json, std::string_view record) {
    if (!json.is_object()) throw DecodeError(std::string(record) + " is not a JSON object");
}

template <class T>
T required(const Json& object, std::string_view key) {
    return platform::json::require<T>(object, key);
}

// None for a missing key or null; throws DecodeError for a value of another type.
template <class T>
std::optional<T> optional(const Json& object, std::string_view key) {
    auto it = object.find(key);
    if (it == object.end() || it->is_null()) return std::nullopt;
    auto value = platform::json::as<T>(*it);
    if (!value) throw DecodeError("invalid value for key \"" + std::string(key) + "\"");
    return value;
}

template <class T>
T withDefault(const Json& object, std::string_view key, T fallback) {
    auto value = optional<T>(object, key);
    return value ? std::move(*value) : std::move(fallback);
}

// Parses a reply body; throws DecodeError when it is not JSON.
inline Json parseBody(std::string_view body) {
    auto json = platform::json::parse(body);
    if (!json) throw DecodeError("the reply is not JSON");
    return std::move(*json);
}

}  // namespace quil::aiJson
