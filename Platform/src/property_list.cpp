/*
 * Reads and writes XML property lists as a tree of Value. A recursive-descent Parser moves one
 * cursor through the text. document() accepts an optional byte-order mark, prolog items, and an
 * optional plist wrapper around exactly one value. valueFor() dispatches on the tag name and
 * recurses through array() and dictionary(), while text() gathers character data with entities and
 * CDATA decoded. write() emits the same tags with tab indentation, toXML() adds the declaration,
 * doctype and plist element around it, and Base64 helpers carry <data> in both directions.
 */
#include "platform/property_list.h"

#include <charconv>
#include <cmath>
#include <fmt/format.h>
#include <limits>

namespace platform::plist {

namespace {

// Nesting limit checked by valueFor. Each array or dictionary level adds one, so input nested past
// 256 levels fails instead of recursing further.
constexpr int kMaxDepth = 256;

bool isSpace(char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r'; }

// Appends the UTF-8 form of a code point; false for one XML does not allow.
bool appendCodePoint(std::string& out, std::uint32_t c) {
    // Rejects NUL, values above U+10FFFF and the surrogate range. For example, &#xE9; (233) takes
    // the two-byte branch: 0xC0|(233>>6) gives C3, and 0x80|(233&0x3F) gives A9.
    if (c == 0 || c > 0x10FFFF || (c >= 0xD800 && c <= 0xDFFF)) return false;
    if (c < 0x80) {
        out += static_cast<char>(c);
    } else if (c < 0x800) {
        out += static_cast<char>(0xC0 | (c >> 6));
        out += static_cast<char>(0x80 | (c & 0x3F));
    } else if (c < 0x10000) {
        out += static_cast<char>(0xE0 | (c >> 12));
        out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (c & 0x3F));
    } else {
        out += static_cast<char>(0xF0 | (c >> 18));
        out += static_cast<char>(0x80 | ((c >> 12) & 0x3F));
        out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (c & 0x3F));
    }
    return true;
}

// Collects six bits per character and emits a byte whenever eight are buffered, dropping leftover
// bits at the end. For example, "QQ==" gives 12 bits: one byte 'A' (1040>>4 = 65), with four bits
// dropped. White space is ignored, and the number of '=' signs is not checked.
std::optional<std::string> decodeBase64(std::string_view text) {
    auto sextet = [](char c) -> int {
        if (c >= 'A' && c <= 'Z') return c - 'A';
        if (c >= 'a' && c <= 'z') return c - 'a' + 26;
        if (c >= '0' && c <= '9') return c - '0' + 52;
        if (c == '+') return 62;
        if (c == '/') return 63;
        return -1;
    };
    std::string out;
    std::uint32_t buffer = 0;
    int bits = 0;
    bool padding = false;
    for (char c : text) {
        if (isSpace(c)) continue;
        if (c == '=') {
            padding = true;
            continue;
        }
        int v = sextet(c);
        // Once any '=' has been seen, a later alphabet character fails the decode.
        if (v < 0 || padding) return std::nullopt;
        buffer = (buffer << 6) | static_cast<std::uint32_t>(v);
        bits += 6;
        if (bits >= 8) {
            bits -= 8;
            out += static_cast<char>((buffer >> bits) & 0xFF);
        }
    }
    return out;
}

// Turns each three-byte group into four characters, then pads a tail: one byte gives two
// characters plus "==", two bytes give three plus "=". For example, "A" is n = 0x410000, whose top
// two sextets are both 16, giving "QQ==".
std::string encodeBase64(std::string_view bytes) {
    static constexpr char kAlphabet[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
    std::string out;
    std::size_t i = 0;
    for (; i + 2 < bytes.size(); i += 3) {
        std::uint32_t n = (static_cast<unsigned char>(bytes[i]) << 16) | (static_cast<unsigned char>(bytes[i + 1]) << 8) |
                          static_cast<unsigned char>(bytes[i + 2]);
        out += kAlphabet[(n >> 18) & 63];
        out += kAlphabet[(n >> 12) & 63];
        out += kAlphabet[(n >> 6) & 63];
        out += kAlphabet[n & 63];
    }
    if (i < bytes.size()) {
        std::uint32_t n = static_cast<unsigned char>(bytes[i]) << 16;
        if (i + 1 < bytes.size()) n |= static_cast<unsigned char>(bytes[i + 1]) << 8;
        out += kAlphabet[(n >> 18) & 63];
        out += kAlphabet[(n >> 12) & 63];
        out += i + 1 < bytes.size() ? kAlphabet[(n >> 6) & 63] : '=';
        out += '=';
    }
    return out;
}

// Holds a view of the input and one cursor, pos_, that every reader advances. A failing reader
// leaves pos_ wherever it stopped, and parse() builds a fresh Parser for each call.
class Parser {
public:
    explicit Parser(std::string_view text) : s_(text) {}

    std::optional<Value> document() {
        if (s_.substr(0, 3) == "\xEF\xBB\xBF") pos_ = 3;  // byte-order mark
        if (!skipMisc()) return std::nullopt;
        std::optional<Value> value;
        Tag tag;
        if (!readTag(tag) || tag.closing) return std::nullopt;
        // The root is either a plist element wrapping exactly one value or a bare value element.
        // An empty <plist/> is rejected.
        if (tag.name == "plist") {
            if (tag.empty) return std::nullopt;
            if (!skipMisc()) return std::nullopt;
            Tag inner;
            if (!readTag(inner) || inner.closing) return std::nullopt;
            value = valueFor(inner, 0);
            if (!value || !skipMisc()) return std::nullopt;
            Tag end;
            if (!readTag(end) || !end.closing || end.name != "plist") return std::nullopt;
        } else {
            value = valueFor(tag, 0);
            if (!value) return std::nullopt;
        }
        // After the root, only what skipMisc passes over may remain; any other trailing text fails
        // the whole document.
        if (!skipMisc() || pos_ != s_.size()) return std::nullopt;
        return value;
    }

private:
    struct Tag {
        std::string name;
        bool closing = false;
        bool empty = false;  // <name/>
    };

    bool startsWith(std::string_view prefix) const { return s_.substr(pos_, prefix.size()) == prefix; }

    void skipSpace() {
        while (pos_ < s_.size() && isSpace(s_[pos_])) ++pos_;
    }

    // White space, comments, the XML declaration and the document type.
    bool skipMisc() {
        while (true) {
            skipSpace();
            if (startsWith("<!--")) {
                // An unterminated comment or processing instruction fails instead of consuming the
                // rest of the input.
                auto end = s_.find("-->", pos_ + 4);
                if (end == std::string_view::npos) return false;
                pos_ = end + 3;
            } else if (startsWith("<?")) {
                auto end = s_.find("?>", pos_ + 2);
                if (end == std::string_view::npos) return false;
                pos_ = end + 2;
            } else if (startsWith("<!DOCTYPE")) {
                // The document type ends at its first '>', whether or not that '>' is quoted.
                auto end = s_.find('>', pos_);
                if (end == std::string_view::npos) return false;
                pos_ = end + 1;
            } else {
                return true;
            }
        }
    }

    // One start, end or empty-element tag at the current position; attributes are skipped.
    bool readTag(Tag& tag) {
        if (!startsWith("<")) return false;
        ++pos_;
        tag = Tag{};
        if (startsWith("/")) {
            tag.closing = true;
            ++pos_;
        }
        std::size_t nameStart = pos_;
        while (pos_ < s_.size() && !isSpace(s_[pos_]) && s_[pos_] != '>' && s_[pos_] != '/') ++pos_;
        tag.name = std::string(s_.substr(nameStart, pos_ - nameStart));
        if (tag.name.empty()) return false;
        // Quotes are tracked while attributes are skipped, so a '>' or "/>" inside an attribute
        // value does not end the tag.
        char quote = 0;
        while (pos_ < s_.size()) {
            char c = s_[pos_];
            if (quote) {
                if (c == quote) quote = 0;
            } else if (c == '"' || c == '\'') {
                quote = c;
            } else if (c == '>') {
                ++pos_;
                return true;
            } else if (c == '/' && pos_ + 1 < s_.size() && s_[pos_ + 1] == '>') {
                // A closing tag cannot also be self-closing, so </name/> fails.
                if (tag.closing) return false;
                tag.empty = true;
                pos_ += 2;
                return true;
            }
            ++pos_;
        }
        return false;
    }

    // Character data up to the closing tag of `name`, entities and CDATA sections decoded.
    std::optional<std::string> text(const std::string& name) {
        std::string out;
        while (pos_ < s_.size()) {
            char c = s_[pos_];
            if (startsWith("<![CDATA[")) {
                // CDATA content is copied as is, without entity decoding.
                auto end = s_.find("]]>", pos_ + 9);
                if (end == std::string_view::npos) return std::nullopt;
                out.append(s_.substr(pos_ + 9, end - pos_ - 9));
                pos_ = end + 3;
            } else if (startsWith("<!--")) {
                auto end = s_.find("-->", pos_ + 4);
                if (end == std::string_view::npos) return std::nullopt;
                pos_ = end + 3;
            } else if (c == '<') {
                Tag end;
                if (!readTag(end) || !end.closing || end.name != name) return std::nullopt;
                return out;
            } else if (c == '&') {
                auto semicolon = s_.find(';', pos_);
                // An entity is rejected when its ';' lies more than 12 characters past the '&'.
                if (semicolon == std::string_view::npos || semicolon - pos_ > 12) return std::nullopt;
                std::string_view entity = s_.substr(pos_ + 1, semicolon - pos_ - 1);
                if (entity == "lt") out += '<';
                else if (entity == "gt") out += '>';
                else if (entity == "amp") out += '&';
                else if (entity == "quot") out += '"';
                else if (entity == "apos") out += '\'';
                else if (entity.size() > 1 && entity[0] == '#') {
                    // Numeric references: &#65; and &#x41; both append 'A'. from_chars rejects an
                    // empty, partial or overflowing number, and appendCodePoint rejects a
                    // disallowed code point.
                    bool hex = entity[1] == 'x' || entity[1] == 'X';
                    std::string_view digits = entity.substr(hex ? 2 : 1);
                    std::uint32_t code = 0;
                    auto [end, error] = std::from_chars(digits.data(), digits.data() + digits.size(), code, hex ? 16 : 10);
                    if (digits.empty() || error != std::errc() || end != digits.data() + digits.size() ||
                        !appendCodePoint(out, code))
                        return std::nullopt;
                } else {
                    return std::nullopt;
                }
                pos_ = semicolon + 1;
            } else {
                out += c;
                ++pos_;
            }
        }
        // The input ended before the closing tag was found.
        return std::nullopt;
    }

    static std::string_view trimmed(std::string_view t) {
        while (!t.empty() && isSpace(t.front())) t.remove_prefix(1);
        while (!t.empty() && isSpace(t.back())) t.remove_suffix(1);
        return t;
    }

    // Parses the magnitude unsigned, after an optional sign and 0x prefix, so the most negative
    // value still fits. "-9223372036854775808" is kMax+1 and maps to the int64 minimum, while the
    // same digits without '-' fail. A bare "0x" stays in base 10 and fails at the 'x'.
    static std::optional<std::int64_t> parseInteger(std::string_view t) {
        t = trimmed(t);
        bool negative = false;
        if (!t.empty() && (t[0] == '-' || t[0] == '+')) {
            negative = t[0] == '-';
            t.remove_prefix(1);
        }
        int base = 10;
        if (t.size() > 2 && t[0] == '0' && (t[1] == 'x' || t[1] == 'X')) {
            base = 16;
            t.remove_prefix(2);
        }
        std::uint64_t magnitude = 0;
        auto [end, error] = std::from_chars(t.data(), t.data() + t.size(), magnitude, base);
        if (t.empty() || error != std::errc() || end != t.data() + t.size()) return std::nullopt;
        constexpr auto kMax = static_cast<std::uint64_t>(std::numeric_limits<std::int64_t>::max());
        if (negative) {
            if (magnitude > kMax + 1) return std::nullopt;
            return magnitude == kMax + 1 ? std::numeric_limits<std::int64_t>::min()
                                         : -static_cast<std::int64_t>(magnitude);
        }
        if (magnitude > kMax) return std::nullopt;
        return static_cast<std::int64_t>(magnitude);
    }

    static std::optional<double> parseReal(std::string_view t) {
        t = trimmed(t);
        // from_chars does not take a leading '+', so one is dropped here first.
        if (!t.empty() && t[0] == '+') t.remove_prefix(1);
        double value = 0;
        auto [end, error] = std::from_chars(t.data(), t.data() + t.size(), value);
        if (t.empty() || error != std::errc() || end != t.data() + t.size()) return std::nullopt;
        return value;
    }

    // Turns an already-read start tag into a value, reading its body through the matching end tag.
    // depth counts the enclosing containers and is checked before anything is read.
    std::optional<Value> valueFor(const Tag& tag, int depth) {
        if (depth > kMaxDepth || tag.closing) return std::nullopt;
        const std::string& name = tag.name;
        if (name == "true" || name == "false") {
            // Both <true/> and <true></true> with only white space inside are accepted.
            if (!tag.empty) {
                auto body = text(name);
                if (!body || !trimmed(*body).empty()) return std::nullopt;
            }
            return Value(name == "true");
        }
        if (name == "dict" || name == "array") {
            if (tag.empty) return name == "dict" ? Value(Dictionary{}) : Value(Array{});
            return name == "dict" ? dictionary(depth) : array(depth);
        }
        // An empty element gives an empty body, so <string/> yields "" and <data/> yields empty
        // Data, but <integer/> and <real/> fail.
        std::string body;
        if (!tag.empty) {
            auto t = text(name);
            if (!t) return std::nullopt;
            body = std::move(*t);
        }
        if (name == "string") return Value(std::move(body));
        if (name == "integer") {
            auto n = parseInteger(body);
            return n ? std::optional<Value>(Value(*n)) : std::nullopt;
        }
        if (name == "real") {
            auto r = parseReal(body);
            return r ? std::optional<Value>(Value(*r)) : std::nullopt;
        }
        if (name == "data") {
            auto bytes = decodeBase64(body);
            return bytes ? std::optional<Value>(Value(Data{std::move(*bytes)})) : std::nullopt;
        }
        // Dates are kept as trimmed text without any format check.
        if (name == "date") return Value(Date{std::string(trimmed(body))});
        // An unknown tag name fails the whole parse.
        return std::nullopt;
    }

    // Skips white space and comments between the elements of a container.
    bool skipBetween() {
        // Unlike skipMisc, this does not skip processing instructions or a doctype; those reach
        // readTag as tags and then fail in valueFor.
        while (true) {
            skipSpace();
            if (!startsWith("<!--")) return true;
            auto end = s_.find("-->", pos_ + 4);
            if (end == std::string_view::npos) return false;
            pos_ = end + 3;
        }
    }

    // Reads values until </array>. A closing tag with any other name fails.
    std::optional<Value> array(int depth) {
        Array items;
        while (true) {
            if (!skipBetween()) return std::nullopt;
            Tag tag;
            if (!readTag(tag)) return std::nullopt;
            if (tag.closing) {
                if (tag.name != "array") return std::nullopt;
                return Value(std::move(items));
            }
            auto item = valueFor(tag, depth + 1);
            if (!item) return std::nullopt;
            items.push_back(std::move(*item));
        }
    }

    std::optional<Value> dictionary(int depth) {
        Dictionary entries;
        while (true) {
            if (!skipBetween()) return std::nullopt;
            Tag tag;
            if (!readTag(tag)) return std::nullopt;
            if (tag.closing) {
                if (tag.name != "dict") return std::nullopt;
                return Value(std::move(entries));
            }
            // Only a key may start an entry, so a value without a key fails.
            if (tag.name != "key") return std::nullopt;
            std::string key;
            // <key/> gives the empty string as the key.
            if (!tag.empty) {
                auto t = text("key");
                if (!t) return std::nullopt;
                key = std::move(*t);
            }
            if (!skipBetween()) return std::nullopt;
            Tag valueTag;
            if (!readTag(valueTag)) return std::nullopt;
            // valueFor rejects a closing tag, so a key followed directly by </dict> fails.
            auto value = valueFor(valueTag, depth + 1);
            if (!value) return std::nullopt;
            // A repeated key keeps its first position but takes the later value: a=1, b=2, a=3
            // gives a=3, b=2. The linear scan makes n keys cost O(n²) comparisons.
            bool replaced = false;
            for (auto& entry : entries) {
                if (entry.first == key) {
                    entry.second = std::move(*value);
                    replaced = true;
                    break;
                }
            }
            if (!replaced) entries.emplace_back(std::move(key), std::move(*value));
        }
    }

    std::string_view s_;
    std::size_t pos_ = 0;
};

// Escapes only &, < and >. Every caller places the text in element content, where quotes need no
// escaping.
void escapeInto(std::string& out, std::string_view text) {
    for (char c : text) {
        switch (c) {
            case '&': out += "&amp;"; break;
            case '<': out += "&lt;"; break;
            case '>': out += "&gt;"; break;
            default: out += c;
        }
    }
}

// Writes one value indented by depth tabs. Containers recurse at depth+1 and close at their own
// indent, so nested levels line up.
void write(std::string& out, const Value& value, int depth) {
    const std::string indent(static_cast<std::size_t>(depth), '\t');
    out += indent;
    std::visit(
        [&](const auto& v) {
            using T = std::decay_t<decltype(v)>;
            if constexpr (std::is_same_v<T, std::string>) {
                out += "<string>";
                escapeInto(out, v);
                out += "</string>\n";
            } else if constexpr (std::is_same_v<T, std::int64_t>) {
                out += fmt::format("<integer>{}</integer>\n", v);
            } else if constexpr (std::is_same_v<T, double>) {
                // Shortest text that reads back as the same number.
                out += fmt::format("<real>{}</real>\n", v);
            } else if constexpr (std::is_same_v<T, bool>) {
                out += v ? "<true/>\n" : "<false/>\n";
            } else if constexpr (std::is_same_v<T, Data>) {
                // The Base64 text goes on a single line without wrapping.
                out += "<data>" + encodeBase64(v.bytes) + "</data>\n";
            } else if constexpr (std::is_same_v<T, Date>) {
                out += "<date>";
                escapeInto(out, v.text);
                out += "</date>\n";
            } else if constexpr (std::is_same_v<T, Array>) {
                // Empty containers are written as self-closing tags, which valueFor reads back as
                // empty containers.
                if (v.empty()) {
                    out += "<array/>\n";
                    return;
                }
                out += "<array>\n";
                for (const auto& item : v) write(out, item, depth + 1);
                out += indent + "</array>\n";
            } else {
                if (v.empty()) {
                    out += "<dict/>\n";
                    return;
                }
                out += "<dict>\n";
                // Keys are written in stored order, one tab deeper than the <dict> tag, with their
                // values at the same depth.
                for (const auto& [key, item] : v) {
                    out += indent + "\t<key>";
                    escapeInto(out, key);
                    out += "</key>\n";
                    write(out, item, depth + 1);
                }
                out += indent + "</dict>\n";
            }
        },
        value.storage);
}

}  // namespace

// An integer is returned unchanged. A real is truncated toward zero, so -2.7 gives -2, and fails
// when it is NaN, infinite or outside int64. Any other kind gives nullopt.
std::optional<std::int64_t> Value::integer() const {
    if (auto n = std::get_if<std::int64_t>(&storage)) return *n;
    if (auto r = std::get_if<double>(&storage)) {
        double cut = std::trunc(*r);
        // 2^63 itself does not fit.
        if (!std::isfinite(cut) || cut < -9223372036854775808.0 || cut >= 9223372036854775808.0) return std::nullopt;
        return static_cast<std::int64_t>(cut);
    }
    return std::nullopt;
}

// Linear search over the entries; returns null when this value is not a dictionary or the key is
// absent.
const Value* Value::find(std::string_view key) const {
    const Dictionary* entries = dictionary();
    if (!entries) return nullptr;
    for (const auto& [k, v] : *entries)
        if (k == key) return &v;
    return nullptr;
}

// Values are equal only when they hold the same alternative with equal content, so two reals
// holding NaN compare unequal.
bool Value::operator==(const Value& other) const { return storage == other.storage; }

std::optional<Value> parse(std::string_view xml) { return Parser(xml).document(); }

// The output always starts with the declaration, doctype and plist start tag, and ends with
// "</plist>" and a newline.
std::string toXML(const Value& value) {
    std::string out =
        "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
        "<!DOCTYPE plist PUBLIC \"-//Apple//DTD PLIST 1.0//EN\" \"http://www.apple.com/DTDs/PropertyList-1.0.dtd\">\n"
        "<plist version=\"1.0\">\n";
    write(out, value, 0);
    out += "</plist>\n";
    return out;
}

}  // namespace platform::plist
