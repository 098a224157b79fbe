/*
 * Reads and writes the dates, UUIDs and string lists of engine records. Each optional reader
 * returns nothing for a missing, null or wrongly typed value. Its require counterpart turns that
 * nothing into a DecodeError naming the key, so callers can choose between tolerant and strict
 * decoding.
 */
#include "HiveloCore/Support/RecordCoding.h"

#include "platform/json.h"
#include "platform/uuid.h"

#include <string>

namespace hivelo {

nlohmann::json encodeDate(platform::dates::TimePoint date, JSONDateStyle style) {
    // ISO style writes text; any other style writes seconds since 2001 as a number.
    if (style == JSONDateStyle::iso8601) return platform::dates::iso8601(date);
    return platform::dates::toReferenceSeconds(date);
}

std::optional<platform::dates::TimePoint> decodeDate(const nlohmann::json& value, JSONDateStyle style) {
    if (style == JSONDateStyle::iso8601) {
        if (!value.is_string()) return std::nullopt;
        return platform::dates::parseIso8601(value.get<std::string>());
    }
    // Seconds style accepts integers and fractions alike, both read as double; a string here
    // yields nothing rather than being parsed.
    if (!value.is_number()) return std::nullopt;
    return platform::dates::fromReferenceSeconds(value.get<double>());
}

std::optional<platform::dates::TimePoint> optionalDate(const nlohmann::json& object, std::string_view key,
                                                       JSONDateStyle style) {
    // A document that is not an object counts as missing.
    if (!object.is_object()) return std::nullopt;
    auto it = object.find(key);
    if (it == object.end() || it->is_null()) return std::nullopt;
    return decodeDate(*it, style);
}

platform::dates::TimePoint requireDate(const nlohmann::json& object, std::string_view key, JSONDateStyle style) {
    auto date = optionalDate(object, key, style);
    if (!date) throw platform::json::DecodeError("missing or invalid date \"" + std::string(key) + "\"");
    return *date;
}

std::optional<std::string> optionalUUID(const nlohmann::json& object, std::string_view key) {
    auto text = platform::json::optional<std::string>(object, key);
    // Text that is not a UUID counts as absent. A valid one is rewritten in canonical form, so two
    // spellings of one UUID compare equal.
    if (!text || !platform::isUUIDString(*text)) return std::nullopt;
    return platform::canonicalUUIDString(*text);
}

std::string requireUUID(const nlohmann::json& object, std::string_view key) {
    auto uuid = optionalUUID(object, key);
    if (!uuid) throw platform::json::DecodeError("missing or invalid UUID \"" + std::string(key) + "\"");
    return *uuid;
}

std::optional<std::vector<std::string>> optionalStringArray(const nlohmann::json& object, std::string_view key) {
    if (!object.is_object()) return std::nullopt;
    auto it = object.find(key);
    if (it == object.end() || !it->is_array()) return std::nullopt;
    std::vector<std::string> strings;
    strings.reserve(it->size());
    for (const auto& element : *it) {
        // One non-string element rejects the whole list instead of being skipped, so ["a", 1]
        // yields nothing.
        if (!element.is_string()) return std::nullopt;
        strings.push_back(element.get<std::string>());
    }
    return strings;
}

std::vector<std::string> requireStringArray(const nlohmann::json& object, std::string_view key) {
    auto strings = optionalStringArray(object, key);
    if (!strings) throw platform::json::DecodeError("missing or invalid string list \"" + std::string(key) + "\"");
    return std::move(*strings);
}

}  // namespace hivelo
