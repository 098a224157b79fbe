#pragma once
// Property lists in their XML form (in place of Foundation's PropertyListSerialization): the
// attached-image list of the hdiutil stand-in and the Info.plist of a sparse bundle.
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <variant>
#include <vector>

namespace platform::plist {

struct Value;
using Array = std::vector<Value>;
// Keys in document order; a key given twice keeps its last value.
using Dictionary = std::vector<std::pair<std::string, Value>>;

// <data> bytes, decoded from base64.
struct Data {
    std::string bytes;
    bool operator==(const Data&) const = default;
};
// <date> text as written ("2026-03-01T09:15:42Z"); nothing here reads dates.
struct Date {
    std::string text;
    bool operator==(const Date&) const = default;
};

struct Value {
    std::variant<std::string, std::int64_t, double, bool, Data, Date, Array, Dictionary> storage;

    Value() = default;
    Value(std::string text) : storage(std::move(text)) {}
    Value(const char* text) : storage(std::string(text)) {}
    Value(std::int64_t number) : storage(number) {}
    Value(double number) : storage(number) {}
    Value(bool flag) : storage(flag) {}
    Value(Data data) : storage(std::move(data)) {}
    Value(Date date) : storage(std::move(date)) {}
    Value(Array array) : storage(std::move(array)) {}
    Value(Dictionary dictionary) : storage(std::move(dictionary)) {}

    const std::string* string() const { return std::get_if<std::string>(&storage); }
    const Array* array() const { return std::get_if<Array>(&storage); }
    const Dictionary* dictionary() const { return std::get_if<Dictionary>(&storage); }
    // An <integer>, or a <real> cut towards zero (none when it does not fit 64 bits); none for
    // anything that is not a number.
    std::optional<std::int64_t> integer() const;
    // The value under `key` of a dictionary; none for a missing key or a value that is no dictionary.
    const Value* find(std::string_view key) const;

    bool operator==(const Value&) const;
};

// Reads an XML property list: the <plist> element with one value, or a bare value. None when
// the text is not a well-formed property list (unknown elements, bad numbers, a <dict> whose
// entries are not key-value pairs, nesting deeper than 256 levels, text after the end).
std::optional<Value> parse(std::string_view xml);

// The XML form with the usual declaration and document type, tab-indented, ending in a newline.
// Numbers are written without locale; text is escaped.
std::string toXML(const Value& value);

}  // namespace platform::plist
