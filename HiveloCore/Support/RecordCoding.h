#pragma once
// Shared pieces of the records' JSON coding: the two date forms, UUIDs and string lists.
#include "platform/dates.h"

#include <array>
#include <cstddef>
#include <nlohmann/json.hpp>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace hivelo {

// How a record's dates are written: engine state files use seconds since 2001-01-01 as a
// JSON number, the exported JSON report ISO 8601 text.
enum class JSONDateStyle { secondsSince2001, iso8601 };

nlohmann::json encodeDate(platform::dates::TimePoint date, JSONDateStyle style);
// None when the value is not a date written in that style.
std::optional<platform::dates::TimePoint> decodeDate(const nlohmann::json& value, JSONDateStyle style);

// The key's date, or none when it is missing, null or not a date in that style.
std::optional<platform::dates::TimePoint> optionalDate(const nlohmann::json& object, std::string_view key,
                                                       JSONDateStyle style);
// Strict: throws platform::json::DecodeError when the key does not hold a date in that style.
platform::dates::TimePoint requireDate(const nlohmann::json& object, std::string_view key, JSONDateStyle style);

// Strict: the key's UUID text, upper-cased; throws platform::json::DecodeError otherwise.
std::string requireUUID(const nlohmann::json& object, std::string_view key);
// The key's UUID text upper-cased, or none when missing, null or not a UUID.
std::optional<std::string> optionalUUID(const nlohmann::json& object, std::string_view key);

// The key's array of strings, or none when it is missing, not an array, or holds anything else.
std::optional<std::vector<std::string>> optionalStringArray(const nlohmann::json& object, std::string_view key);
// Strict form of the above; throws platform::json::DecodeError.
std::vector<std::string> requireStringArray(const nlohmann::json& object, std::string_view key);

// The case of `all` whose raw value, as `rawOf` gives it, equals `raw`.
template <class Enum, std::size_t N, class RawOf>
std::optional<Enum> caseWithRawValue(const std::array<Enum, N>& all, std::string_view raw, RawOf rawOf) {
    for (Enum value : all)
        if (raw == std::string_view(rawOf(value))) return value;
    return std::nullopt;
}

// One enumeration case: its raw value and its bilingual texts, in declaration order.
struct CaseTexts {
    const char* raw;
    const char* titleEN;
    const char* titleTR;
    const char* summaryEN = "";
    const char* summaryTR = "";
};

}  // namespace hivelo
