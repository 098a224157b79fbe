#pragma once
// Declarative JSON coding of records: a record lists its fields once, each with its key, and
// one table both writes and reads it.
//
//   const auto kCoding = platform::json::recordCoding<SwapFileEntry>(Rule::required,
//       field("id", &SwapFileEntry::id),
//       field("sizeBytes", &SwapFileEntry::sizeBytes),
//       field("modifiedAt", &SwapFileEntry::modifiedAt));  // std::optional: left out when absent
//
//   json SwapFileEntry::toJson(DateStyle style) const { return kCoding.encode(*this, {style}); }
//   SwapFileEntry SwapFileEntry::fromJson(const json& j, DateStyle style) { return kCoding.decode(j, {style}); }
//
// What a field does with a key that is missing, null or holds a value it cannot read is its
// rule: the table's, or its own (`.required()`, `.lenient()`, `.optional()`). A std::optional
// member is never missing: absent or null leaves it empty, and only its rule decides what an
// unreadable value does. A field that takes its default keeps the value of the record decoding
// started from (a default-constructed one unless given), or the value `.fallback(fn)` computes
// from the record once every other field is read.
//
// Values are coded by type: booleans, numbers and texts as they are (integers range-checked);
// dates in the context's style; enumerations by their raw value (platform/raw_values.h, an
// unknown text is unreadable); std::vector as an array and std::map<std::string, T> as an
// object, all or nothing; records with their own toJson/fromJson through those, passed the
// context's date style when they take one. `.uuid()` reads UUID text upper-cased, and
// `.coder(c)` gives one field a coding of its own.
//
// The table's JSON type orders the keys: nlohmann::json sorts them, nlohmann::ordered_json
// keeps field order.
#include "platform/dates.h"
#include "platform/json.h"
#include "platform/raw_values.h"

#include <array>
#include <cmath>
#include <map>
#include <optional>
#include <stdexcept>
#include <string>
#include <tuple>
#include <type_traits>
#include <utility>
#include <vector>

namespace platform::json {

// seconds since 2001-01-01 as a number; ISO 8601 text to whole seconds, read in any ISO 8601
// form; the same written, but read only in the whole-second "Z" form.
enum class DateStyle { secondsSince2001, iso8601, iso8601WholeSeconds };

// Thrown when a record holds a value JSON cannot carry (a number that is not finite) and the
// context asks for finite numbers.
struct EncodeError : std::runtime_error {
    using std::runtime_error::runtime_error;
};

enum class Rule {
    required,  // missing, null or unreadable rejects the record
    lenient,   // missing, null or unreadable takes the default
    optional,  // missing or null takes the default; unreadable rejects the record
};

// How an empty std::optional is written.
enum class Absent { omitted, null };

struct Context {
    DateStyle dates = DateStyle::secondsSince2001;
    bool finiteNumbers = false;  // a NaN or an infinity throws EncodeError instead of writing null
};

// UUID text: written as held, read only when it is a UUID, upper-cased.
struct UUIDText {
    template <class J>
    J encode(const std::string& value, const Context&) const {
        return value;
    }
    std::optional<std::string> decode(const Json& value, const Context&) const;
};

// A date in its own style whatever the context says.
struct DateIn {
    DateStyle style;
    template <class J>
    J encode(dates::TimePoint value, const Context& context) const;
    std::optional<dates::TimePoint> decode(const Json& value, const Context& context) const;
};

Json encodeDate(dates::TimePoint value, DateStyle style);
std::optional<dates::TimePoint> decodeDate(const Json& value, DateStyle style);

namespace detail {

template <class T>
struct OptionalOf {
    static constexpr bool value = false;
    using type = T;
};
template <class T>
struct OptionalOf<std::optional<T>> {
    static constexpr bool value = true;
    using type = T;
};

template <class T>
struct IsVector : std::false_type {};
template <class T, class A>
struct IsVector<std::vector<T, A>> : std::true_type {};

template <class T>
struct IsTextMap : std::false_type {};
template <class T, class C, class A>
struct IsTextMap<std::map<std::string, T, C, A>> : std::true_type {};

template <class T>
concept RawValueEnum = std::is_enum_v<T> && requires(T value) { rawValuesOf(value).fromRawValue(""); };

template <class T>
concept CodedRecord = std::is_class_v<T> && (requires(const Json& j) { T::fromJson(j); } ||
                                             requires(const Json& j, DateStyle s) { T::fromJson(j, s); });

}  // namespace detail

// The coding of one value by its type.
template <class T>
struct Codec {
    template <class J>
    static J encode(const T& value, const Context& context) {
        if constexpr (std::is_same_v<T, dates::TimePoint>) {
            return J(encodeDate(value, context.dates));
        } else if constexpr (detail::RawValueEnum<T>) {
            return std::string(rawValuesOf(value).rawValue(value));
        } else if constexpr (detail::IsVector<T>::value) {
            J array = J::array();
            for (const auto& element : value)
                array.push_back(Codec<typename T::value_type>::template encode<J>(element, context));
            return array;
        } else if constexpr (detail::IsTextMap<T>::value) {
            J object = J::object();
            for (const auto& [key, element] : value)
                object[key] = Codec<typename T::mapped_type>::template encode<J>(element, context);
            return object;
        } else if constexpr (detail::CodedRecord<T>) {
            if constexpr (requires { value.toJson(context.dates); })
                return J(value.toJson(context.dates));
            else
                return J(value.toJson());
        } else {
            return J(value);
        }
    }

    // None when the value cannot be read as a T.
    static std::optional<T> decode(const Json& value, const Context& context) {
        if constexpr (std::is_same_v<T, dates::TimePoint>) {
            return decodeDate(value, context.dates);
        } else if constexpr (detail::RawValueEnum<T>) {
            if (!value.is_string()) return std::nullopt;
            return rawValuesOf(T{}).fromRawValue(value.template get_ref<const std::string&>());
        } else if constexpr (detail::IsVector<T>::value) {
            if (!value.is_array()) return std::nullopt;
            T elements;
            elements.reserve(value.size());
            for (const auto& element : value) {
                auto decoded = Codec<typename T::value_type>::decode(element, context);
                if (!decoded) return std::nullopt;
                elements.push_back(std::move(*decoded));
            }
            return elements;
        } else if constexpr (detail::IsTextMap<T>::value) {
            if (!value.is_object()) return std::nullopt;
            T elements;
            for (const auto& [key, element] : value.items()) {
                auto decoded = Codec<typename T::mapped_type>::decode(element, context);
                if (!decoded) return std::nullopt;
                elements.emplace(key, std::move(*decoded));
            }
            return elements;
        } else if constexpr (detail::CodedRecord<T>) {
            try {
                if constexpr (requires { T::fromJson(value, context.dates); })
                    return T::fromJson(value, context.dates);
                else
                    return T::fromJson(value);
            } catch (const DecodeError&) {
                return std::nullopt;
            }
        } else {
            return as<T>(value);
        }
    }
};

struct ByType {
    template <class J, class T>
    J encode(const T& value, const Context& context) const {
        return Codec<T>::template encode<J>(value, context);
    }
};

struct NoFallback {};

// A coder made of two functions: `encode(value)` returning something JSON holds, and
// `decode(const Json&)` returning std::optional of the value (none when unreadable).
template <class Encode, class Decode>
struct FunctionCoder {
    Encode encodeFunction;
    Decode decodeFunction;
    template <class J, class T>
    J encode(const T& value, const Context&) const {
        return J(encodeFunction(value));
    }
    auto decode(const Json& value, const Context&) const { return decodeFunction(value); }
};

template <class Encode, class Decode>
constexpr FunctionCoder<Encode, Decode> coder(Encode encode, Decode decode) {
    return {encode, decode};
}

// The coder of an enumeration whose raw values live in a richer table of its own: `rawValue(e)`
// gives its text, `fromRawValue(text)` the case or none.
template <class RawValue, class FromRawValue>
constexpr auto rawValueCoder(RawValue rawValue, FromRawValue fromRawValue) {
    return coder([rawValue](const auto& value) { return std::string(rawValue(value)); },
                 [fromRawValue](const Json& value) -> decltype(fromRawValue(std::string_view{})) {
                     if (!value.is_string()) return std::nullopt;
                     return fromRawValue(value.get_ref<const std::string&>());
                 });
}

template <class Record, class Member, class Coder = ByType, class Fallback = NoFallback>
struct Field {
    using Value = typename detail::OptionalOf<Member>::type;
    static constexpr bool isOptional = detail::OptionalOf<Member>::value;

    const char* key;
    Member Record::*member;
    std::optional<Rule> rule{};
    Absent absent = Absent::omitted;
    Coder coding{};
    Fallback fallbackFunction{};

    constexpr Field withRule(Rule r) const {
        Field f = *this;
        f.rule = r;
        return f;
    }
    constexpr Field required() const { return withRule(Rule::required); }
    constexpr Field lenient() const { return withRule(Rule::lenient); }
    constexpr Field optional() const { return withRule(Rule::optional); }
    // An empty std::optional is written as null rather than left out.
    constexpr Field nullWhenAbsent() const {
        Field f = *this;
        f.absent = Absent::null;
        return f;
    }
    template <class C>
    constexpr Field<Record, Member, C, Fallback> coder(C c) const {
        return {key, member, rule, absent, c, fallbackFunction};
    }
    constexpr auto uuid() const { return coder(UUIDText{}); }
    constexpr auto date(DateStyle style) const { return coder(DateIn{style}); }
    // The default computed from the record, after every other field is read.
    template <class F>
    constexpr Field<Record, Member, Coder, F> fallback(F f) const {
        return {key, member, rule, absent, coding, f};
    }
};

template <class Record, class Member>
constexpr Field<Record, Member> field(const char* key, Member Record::*member) {
    return {key, member};
}

template <class Record, class J, class... Fields>
class RecordCoding {
public:
    constexpr RecordCoding(Rule rule, Fields... fields) : rule_(rule), fields_(fields...) {}

    J encode(const Record& record, const Context& context = {}) const {
        J json = J::object();
        std::apply([&](const auto&... f) { (encodeField(f, record, context, json), ...); }, fields_);
        return json;
    }

    // Throws DecodeError when the value is not an object or a field's rule rejects it.
    Record decode(const Json& json, const Context& context = {}) const { return decode(json, context, Record{}); }
    Record decode(const Json& json, const Context& context, Record record) const {
        if (!json.is_object()) throw DecodeError("not a JSON object");
        return decodeFrom(
            [&json](const char* key) -> const Json* {
                auto it = json.find(key);
                return it == json.end() ? nullptr : &*it;
            },
            context, std::move(record));
    }
    // The same from an object's members as readArrayElements passes them.
    Record decode(const ObjectMembers& members, const Context& context = {}) const {
        return decodeFrom([&members](const char* key) { return members.find(key); }, context, Record{});
    }

private:
    template <class F, class V>
    static J encodeValue(const F& f, const V& value, const Context& context) {
        if constexpr (std::is_floating_point_v<V>) {
            if (context.finiteNumbers && !std::isfinite(value))
                throw EncodeError("\"" + std::string(f.key) + "\" is not a finite number");
        }
        return f.coding.template encode<J>(value, context);
    }

    template <class F>
    static void encodeField(const F& f, const Record& record, const Context& context, J& json) {
        const auto& member = record.*(f.member);
        if constexpr (F::isOptional) {
            if (member)
                json[f.key] = encodeValue(f, *member, context);
            else if (f.absent == Absent::null)
                json[f.key] = nullptr;
        } else {
            json[f.key] = encodeValue(f, member, context);
        }
    }

    template <class F>
    static std::optional<typename F::Value> decodeValue(const F& f, const Json& value, const Context& context) {
        if constexpr (std::is_same_v<std::remove_cvref_t<decltype(f.coding)>, ByType>)
            return Codec<typename F::Value>::decode(value, context);
        else
            return f.coding.decode(value, context);
    }

    // `member(key)` gives the value of a key, none when absent.
    template <class Member>
    Record decodeFrom(const Member& member, const Context& context, Record record) const {
        std::array<bool, sizeof...(Fields)> tookDefault{};
        std::size_t i = 0;
        std::apply([&](const auto&... f) { ((tookDefault[i++] = decodeField(f, member(f.key), context, record)), ...); },
                   fields_);
        i = 0;
        std::apply([&](const auto&... f) { (applyFallback(f, tookDefault[i++], record), ...); }, fields_);
        return record;
    }

    // Whether the field took its default.
    template <class F>
    bool decodeField(const F& f, const Json* found, const Context& context, Record& record) const {
        const Rule rule = f.rule.value_or(rule_);
        if (!found || found->is_null()) {
            if (rule == Rule::required && !F::isOptional)
                throw DecodeError("missing key \"" + std::string(f.key) + "\"");
            return true;
        }
        auto value = decodeValue(f, *found, context);
        if (!value) {
            if (rule == Rule::lenient) return true;
            throw DecodeError("invalid key \"" + std::string(f.key) + "\"");
        }
        record.*(f.member) = std::move(*value);
        return false;
    }

    template <class F>
    static void applyFallback(const F& f, bool tookDefault, Record& record) {
        if constexpr (!std::is_same_v<std::remove_cvref_t<decltype(f.fallbackFunction)>, NoFallback>) {
            if (tookDefault) record.*(f.member) = f.fallbackFunction(std::as_const(record));
        }
    }

    Rule rule_;
    std::tuple<Fields...> fields_;
};

// The table of a record; `J` nlohmann::json writes sorted keys, nlohmann::ordered_json field order.
template <class Record, class J = nlohmann::json, class... Fields>
constexpr RecordCoding<Record, J, Fields...> recordCoding(Rule rule, Fields... fields) {
    return RecordCoding<Record, J, Fields...>(rule, fields...);
}

template <class J>
J DateIn::encode(dates::TimePoint value, const Context&) const {
    return J(encodeDate(value, style));
}

// The raw value of an enumeration as JSON text, and back (none for anything but one of its raw values).
template <class Enum>
    requires detail::RawValueEnum<Enum>
Json encodeRawValue(Enum value) {
    return std::string(rawValuesOf(value).rawValue(value));
}
template <class Enum>
    requires detail::RawValueEnum<Enum>
std::optional<Enum> decodeRawValue(const Json& value) {
    return Codec<Enum>::decode(value, {});
}

}  // namespace platform::json
