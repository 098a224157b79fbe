#include "platform/json.h"

#include <charconv>
#include <cmath>
#include <rapidjson/memorystream.h>
#include <rapidjson/reader.h>

namespace platform::json {
namespace {

// RapidJSON's reader scans a text many times faster than nlohmann's; what it reads becomes the
// values nlohmann would have made of it. Where the two could read a text differently (escapes of
// code points, bytes past ASCII, numbers RapidJSON would round on its own), the text is left to
// nlohmann alone.

// Printable ASCII and JSON's blanks only, and no "\u" escape: texts both parsers read alike.
bool plainText(std::string_view text) {
    if (text.size() > (1u << 30)) return false;
    char previous = '\0';
    for (char c : text) {
        const auto byte = static_cast<unsigned char>(c);
        if ((byte < 0x20 && c != '\t' && c != '\n' && c != '\r') || byte > 0x7e) return false;
        if (c == 'u' && previous == '\\') return false;
        previous = c;
    }
    return true;
}

// Typed as nlohmann types a number: an integer without sign is unsigned, with one signed, and
// one out of range a double. None for a double that from_chars can't give as strtod would (out
// of range either way): the fast reading ends there.
std::optional<Json> numberValue(std::string_view text) {
    const char* first = text.data();
    const char* last = first + text.size();
    if (text.find_first_of(".eE") == std::string_view::npos) {
        if (text.front() == '-') {
            std::int64_t value = 0;
            auto [end, ec] = std::from_chars(first, last, value);
            if (ec == std::errc() && end == last) return Json(value);
        } else {
            std::uint64_t value = 0;
            auto [end, ec] = std::from_chars(first, last, value);
            if (ec == std::errc() && end == last) return Json(value);
        }
    }
    double value = 0;
    auto [end, ec] = std::from_chars(first, last, value);
    if (ec != std::errc() || end != last || !std::isfinite(value)) return std::nullopt;
    return Json(value);
}

template <class Handler>
bool readPlain(std::string_view text, Handler& handler) {
    if (!plainText(text)) return false;
    rapidjson::Reader reader;
    rapidjson::MemoryStream bytes(text.data(), text.size());
    // Numbers as text, typed by numberValue; iterative, so nesting can't exhaust the stack.
    constexpr unsigned flags = rapidjson::kParseIterativeFlag | rapidjson::kParseNumbersAsStringsFlag;
    return !reader.Parse<flags>(bytes, handler).IsError();
}

// Hands what the reader reads to nlohmann's own document builder.
class DocumentBuilder : public rapidjson::BaseReaderHandler<rapidjson::UTF8<>, DocumentBuilder> {
public:
    explicit DocumentBuilder(Json& root) : builder_(root, /*allow_exceptions=*/false) {}

    bool Null() { return builder_.null(); }
    bool Bool(bool value) { return builder_.boolean(value); }
    bool RawNumber(const char* text, rapidjson::SizeType length, bool) {
        auto number = numberValue({text, length});
        if (!number) return false;
        if (number->is_number_unsigned()) return builder_.number_unsigned(number->get<std::uint64_t>());
        if (number->is_number_integer()) return builder_.number_integer(number->get<std::int64_t>());
        static const std::string unused;
        return builder_.number_float(number->get<double>(), unused);
    }
    bool String(const char* text, rapidjson::SizeType length, bool) {
        std::string value(text, length);
        return builder_.string(value);
    }
    bool StartObject() { return builder_.start_object(static_cast<std::size_t>(-1)); }
    bool Key(const char* text, rapidjson::SizeType length, bool) {
        std::string key(text, length);
        return builder_.key(key);
    }
    bool EndObject(rapidjson::SizeType) { return builder_.end_object(); }
    bool StartArray() { return builder_.start_array(static_cast<std::size_t>(-1)); }
    bool EndArray(rapidjson::SizeType) { return builder_.end_array(); }
    // Numbers arrive as text only.
    bool Default() { return false; }

private:
    nlohmann::detail::json_sax_dom_parser<Json> builder_;
};

// The top-level array's elements: an object's members are gathered one by one (a value that
// is itself an object or array is built whole), any other element is only passed over.
class ElementReader : public rapidjson::BaseReaderHandler<rapidjson::UTF8<>, ElementReader> {
public:
    explicit ElementReader(const std::function<void(const ObjectMembers*)>& each) : each_(each) {}

    bool Null() { return nested_ ? nested_->Null() : value(Json()); }
    bool Bool(bool b) { return nested_ ? nested_->Bool(b) : value(Json(b)); }
    bool RawNumber(const char* text, rapidjson::SizeType length, bool copy) {
        if (nested_) return nested_->RawNumber(text, length, copy);
        auto number = numberValue({text, length});
        return number && value(std::move(*number));
    }
    bool String(const char* text, rapidjson::SizeType length, bool copy) {
        if (nested_) return nested_->String(text, length, copy);
        return value(Json(std::string(text, length)));
    }
    bool Key(const char* text, rapidjson::SizeType length, bool copy) {
        if (nested_) return nested_->Key(text, length, copy);
        if (depth_ == 2) key_.assign(text, length);
        return true;
    }
    bool StartObject() { return open(true); }
    bool StartArray() { return open(false); }
    bool EndObject(rapidjson::SizeType count) { return close(true, count); }
    bool EndArray(rapidjson::SizeType count) { return close(false, count); }
    bool Default() { return false; }

private:
    bool value(Json v) {
        if (depth_ == 0) return false;  // not an array
        if (depth_ == 1) {
            each_(nullptr);
            return true;
        }
        if (depth_ == 2 && elementIsObject_) members_.add(key_) = std::move(v);
        return true;  // anything inside an element that is an array is passed over
    }
    bool open(bool object) {
        if (nested_) {
            ++nestedDepth_;
            return object ? nested_->StartObject() : nested_->StartArray();
        }
        if (depth_ == 0 && object) return false;  // not an array
        if (depth_ == 2 && elementIsObject_) {
            nestedValue_ = Json();
            nested_.emplace(nestedValue_);
            nestedDepth_ = 1;
            return object ? nested_->StartObject() : nested_->StartArray();
        }
        if (depth_ == 1) {
            elementIsObject_ = object;
            members_.clear();
        }
        ++depth_;
        return true;
    }
    bool close(bool object, rapidjson::SizeType count) {
        if (nested_) {
            const bool ok = object ? nested_->EndObject(count) : nested_->EndArray(count);
            if (--nestedDepth_ == 0) {
                nested_.reset();
                members_.add(key_) = std::move(nestedValue_);
            }
            return ok;
        }
        --depth_;
        if (depth_ == 1) each_(elementIsObject_ ? &members_ : nullptr);
        return true;
    }

    const std::function<void(const ObjectMembers*)>& each_;
    int depth_ = 0;  // 1 inside the array, 2 inside one of its elements, more below that
    bool elementIsObject_ = false;
    std::string key_;
    ObjectMembers members_;
    Json nestedValue_;
    std::optional<DocumentBuilder> nested_;
    int nestedDepth_ = 0;
};

}  // namespace

std::optional<Json> parse(std::string_view text) {
    Json document;
    DocumentBuilder builder(document);
    if (readPlain(text, builder)) return document;
    Json j = Json::parse(text, nullptr, /*allow_exceptions=*/false);
    if (j.is_discarded()) return std::nullopt;
    return j;
}

const Json* ObjectMembers::find(std::string_view key) const {
    for (std::size_t i = count_; i-- > 0;)
        if (keys_[i] == key) return &values_[i];
    return nullptr;
}

Json& ObjectMembers::add(std::string_view key) {
    if (count_ == keys_.size()) {
        keys_.emplace_back();
        values_.emplace_back();
    }
    keys_[count_].assign(key);
    return values_[count_++];
}

bool readArrayElements(std::string_view text, const std::function<void(const ObjectMembers*)>& each) {
    ElementReader reader(each);
    return readPlain(text, reader);
}

std::string dumpPretty(const Json& value) { return value.dump(2, ' ', false, Json::error_handler_t::replace); }
std::string dumpCompact(const Json& value) { return value.dump(-1, ' ', false, Json::error_handler_t::replace); }

}  // namespace platform::json
