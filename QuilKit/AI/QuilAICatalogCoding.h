#pragma once
// JSON coding, equality-consistent hashing and strict decoding of the model catalogue's records.
// Each record names its fields once, in a static `forEachField(self, visit)` that calls
// `visit("key", self.field)` in declaration order; encoding, decoding and hashing walk that list.
//
// Decoding is strict: a required field must be present, not null and of its JSON type; an
// optional one may be missing or null. A failure throws platform::json::DecodeError naming the
// path of the field ("models[2].pricing.freeTierAvailable"), and no partial record is made.
#include "platform/json.h"

#include <cstdint>
#include <functional>
#include <nlohmann/json.hpp>
#include <optional>
#include <string>
#include <string_view>
#include <type_traits>
#include <vector>

namespace quil::catalogCoding {

using Json = nlohmann::json;
using OrderedJson = nlohmann::ordered_json;
using platform::json::DecodeError;

struct NoopVisitor {
    template <class T>
    void operator()(const char*, T&) const {}
};

template <class T>
concept Record = requires(T& record, NoopVisitor visit) { T::forEachField(record, visit); };

template <class T>
struct IsVector : std::false_type {};
template <class T>
struct IsVector<std::vector<T>> : std::true_type {};

[[noreturn]] inline void fail(const std::string& path, std::string_view problem) {
    throw DecodeError(path + ": " + std::string(problem));
}

inline std::string member(const std::string& path, const char* key) {
    return path.empty() ? std::string(key) : path + "." + key;
}

template <class T>
T decodeValue(const Json& value, const std::string& path);

struct Decoder {
    const Json& object;
    const std::string& path;

    template <class T>
    void operator()(const char* key, T& field) const {
        const std::string at = member(path, key);
        auto it = object.find(key);
        if (it == object.end()) fail(at, "missing");
        if (it->is_null()) fail(at, "null");
        field = decodeValue<T>(*it, at);
    }

    template <class T>
    void operator()(const char* key, std::optional<T>& field) const {
        auto it = object.find(key);
        if (it == object.end() || it->is_null()) {
            field.reset();
            return;
        }
        field = decodeValue<T>(*it, member(path, key));
    }
};

template <class T>
T decodeValue(const Json& value, const std::string& path) {
    if constexpr (std::is_same_v<T, bool>) {
        if (!value.is_boolean()) fail(path, "not a Boolean");
        return value.get<bool>();
    } else if constexpr (std::is_same_v<T, std::int64_t>) {
        auto number = platform::json::as<std::int64_t>(value);
        if (!number) fail(path, "not a whole number within 64 bits");
        return *number;
    } else if constexpr (std::is_same_v<T, double>) {
        if (!value.is_number()) fail(path, "not a number");
        return value.get<double>();
    } else if constexpr (std::is_same_v<T, std::string>) {
        if (!value.is_string()) fail(path, "not text");
        return value.get<std::string>();
    } else if constexpr (IsVector<T>::value) {
        if (!value.is_array()) fail(path, "not a list");
        T items;
        items.reserve(value.size());
        for (std::size_t i = 0; i < value.size(); ++i)
            items.push_back(decodeValue<typename T::value_type>(value[i], path + "[" + std::to_string(i) + "]"));
        return items;
    } else if constexpr (std::is_enum_v<T>) {
        if (!value.is_string()) fail(path, "not text");
        T decoded{};
        if (!parseRawValue(value.get_ref<const std::string&>(), decoded)) fail(path, "names no known case");
        return decoded;
    } else {
        static_assert(Record<T>, "a catalogue field of an unsupported type");
        if (!value.is_object()) fail(path, "not an object");
        T record{};
        T::forEachField(record, Decoder{value, path});
        return record;
    }
}

// Decodes a whole record; `what` names it in the error when the value is not an object.
template <Record T>
T decode(const Json& json, std::string_view what) {
    if (!json.is_object()) throw DecodeError(std::string(what) + " is not a JSON object");
    T record{};
    const std::string root;
    T::forEachField(record, Decoder{json, root});
    return record;
}

template <class T>
OrderedJson encodeValue(const T& value);

struct Encoder {
    OrderedJson& object;

    template <class T>
    void operator()(const char* key, const T& field) const {
        object[key] = encodeValue(field);
    }

    // An optional field without a value is left out, never written as null.
    template <class T>
    void operator()(const char* key, const std::optional<T>& field) const {
        if (field) object[key] = encodeValue(*field);
    }
};

template <class T>
OrderedJson encodeValue(const T& value) {
    if constexpr (IsVector<T>::value) {
        OrderedJson array = OrderedJson::array();
        for (const auto& item : value) array.push_back(encodeValue(item));
        return array;
    } else if constexpr (std::is_enum_v<T>) {
        return std::string(rawValue(value));
    } else if constexpr (Record<T>) {
        OrderedJson object = OrderedJson::object();
        T::forEachField(value, Encoder{object});
        return object;
    } else {
        return OrderedJson(value);
    }
}

inline void combine(std::size_t& seed, std::size_t hash) {
    seed ^= hash + 0x9e3779b97f4a7c15ULL + (seed << 6) + (seed >> 2);
}

template <class T>
std::size_t hashValue(const T& value);

struct Hasher {
    std::size_t& seed;

    template <class T>
    void operator()(const char*, const T& field) const {
        combine(seed, hashValue(field));
    }

    // Presence first, then the value: an absent field and a present default never collide by design.
    template <class T>
    void operator()(const char*, const std::optional<T>& field) const {
        combine(seed, field.has_value() ? 1 : 0);
        if (field) combine(seed, hashValue(*field));
    }
};

template <class T>
std::size_t hashValue(const T& value) {
    if constexpr (std::is_same_v<T, double>) {
        // 0.0 and -0.0 are equal, so they must hash alike.
        return std::hash<double>{}(value == 0 ? 0.0 : value);
    } else if constexpr (IsVector<T>::value) {
        std::size_t seed = value.size();
        for (const auto& item : value) combine(seed, hashValue(item));
        return seed;
    } else if constexpr (Record<T>) {
        std::size_t seed = 0;
        T::forEachField(value, Hasher{seed});
        return seed;
    } else {
        return std::hash<T>{}(value);
    }
}

}  // namespace quil::catalogCoding
