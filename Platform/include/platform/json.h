#pragma once
// Helpers for the two decoding styles: lenient (a missing, null or mistyped key takes the
// field's default) and strict (any of those rejects the record).
#include <cmath>
#include <cstdint>
#include <functional>
#include <limits>
#include <nlohmann/json.hpp>
#include <optional>
#include <stdexcept>
#include <string>
#include <string_view>
#include <type_traits>
#include <vector>

namespace platform::json {

using Json = nlohmann::json;

struct DecodeError : std::runtime_error {
    using std::runtime_error::runtime_error;
};

// Converts one JSON value to T when its type fits; integers accept integral floating values
// within range, floating point accepts any number.
template <class T>
std::optional<T> as(const Json& v) {
    if constexpr (std::is_same_v<T, bool>) {
        if (v.is_boolean()) return v.get<bool>();
    } else if constexpr (std::is_integral_v<T>) {
        if (v.is_number_integer() && !v.is_number_unsigned()) {
            auto x = v.get<std::int64_t>();
            if (x >= static_cast<std::int64_t>(std::numeric_limits<T>::min()) &&
                (x < 0 || static_cast<std::uint64_t>(x) <= static_cast<std::uint64_t>(std::numeric_limits<T>::max())))
                return static_cast<T>(x);
        } else if (v.is_number_unsigned()) {
            auto x = v.get<std::uint64_t>();
            if (x <= static_cast<std::uint64_t>(std::numeric_limits<T>::max())) return static_cast<T>(x);
        } else if (v.is_number_float()) {
            double d = v.get<double>();
            if (std::isfinite(d) && std::trunc(d) == d && d >= static_cast<double>(std::numeric_limits<T>::min()) &&
                d < static_cast<double>(std::numeric_limits<T>::max()))
                return static_cast<T>(d);
        }
    } else if constexpr (std::is_floating_point_v<T>) {
        if (v.is_number()) return v.get<T>();
    } else if constexpr (std::is_same_v<T, std::string>) {
        if (v.is_string()) return v.get<std::string>();
    } else {
        try {
            return v.get<T>();
        } catch (const Json::exception&) {
        }
    }
    return std::nullopt;
}

// The key's value when present, non-null and of a fitting type.
template <class T>
std::optional<T> optional(const Json& object, std::string_view key) {
    if (!object.is_object()) return std::nullopt;
    auto it = object.find(key);
    if (it == object.end() || it->is_null()) return std::nullopt;
    return as<T>(*it);
}

// Lenient: the key's value, or `fallback` when missing, null or mistyped.
template <class T>
T value(const Json& object, std::string_view key, T fallback) {
    auto v = optional<T>(object, key);
    return v ? std::move(*v) : std::move(fallback);
}

// Strict: throws DecodeError when the key is missing, null or mistyped.
template <class T>
T require(const Json& object, std::string_view key) {
    auto v = optional<T>(object, key);
    if (!v) throw DecodeError("missing or invalid key \"" + std::string(key) + "\"");
    return std::move(*v);
}

// Parses without throwing.
std::optional<Json> parse(std::string_view text);

// The members of one JSON object as they stand in the text. A key given twice counts with its
// last value, as in a parsed document.
class ObjectMembers {
public:
    // The member's value, or none when the key is absent.
    const Json* find(std::string_view key) const;
    std::size_t size() const { return count_; }

    void clear() { count_ = 0; }
    Json& add(std::string_view key);

private:
    std::vector<std::string> keys_;  // slots kept between objects, with their capacity
    std::vector<Json> values_;
    std::size_t count_ = 0;
};

// Reads a JSON array element by element without building the document: `each` gets each
// element's members when it is an object, none when it is anything else. False when the text
// is not a JSON array or this reader leaves it to parse() (such as texts past ASCII); the
// elements it passed before then are to be dropped, and parse() decides.
bool readArrayElements(std::string_view text, const std::function<void(const ObjectMembers*)>& each);

// 2-space indentation, keys sorted (nlohmann keeps object keys sorted).
std::string dumpPretty(const Json& value);
// No whitespace, keys sorted.
std::string dumpCompact(const Json& value);

}  // namespace platform::json
