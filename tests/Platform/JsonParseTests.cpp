// Parsing JSON text: what comes out must be exactly what nlohmann's own parser makes of the text
// (the same types, numbers to the bit, the same refusals), whichever reader did the scanning.
#include "platform/json.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

namespace {

using platform::json::Json;

// Equal as documents and in every value's type: nlohmann's == calls 1 and 1.0 or an unsigned and
// a signed 5 equal, which a decoder that checks types does not.
::testing::AssertionResult sameDocument(const Json& a, const Json& b, const std::string& where = "$") {
    if (a.type() != b.type())
        return ::testing::AssertionFailure() << where << ": " << a.type_name() << " against " << b.type_name();
    if (a.is_number_float()) {
        const double x = a.get<double>(), y = b.get<double>();
        if (std::memcmp(&x, &y, sizeof x) != 0) return ::testing::AssertionFailure() << where << ": " << x << " != " << y;
    } else if (a.is_object()) {
        if (a.size() != b.size()) return ::testing::AssertionFailure() << where << ": member counts differ";
        for (auto it = a.begin(), other = b.begin(); it != a.end(); ++it, ++other) {
            if (it.key() != other.key()) return ::testing::AssertionFailure() << where << ": keys differ";
            if (auto same = sameDocument(it.value(), other.value(), where + "." + it.key()); !same) return same;
        }
    } else if (a.is_array()) {
        if (a.size() != b.size()) return ::testing::AssertionFailure() << where << ": lengths differ";
        for (std::size_t i = 0; i < a.size(); ++i)
            if (auto same = sameDocument(a[i], b[i], where + "[" + std::to_string(i) + "]"); !same) return same;
    } else if (a != b) {
        return ::testing::AssertionFailure() << where << ": " << a.dump() << " != " << b.dump();
    }
    return ::testing::AssertionSuccess();
}

TEST(JsonParse, ReadsEveryTextAsNlohmannDoes) {
    const std::vector<std::string> texts{
        // numbers: the type nlohmann gives each, and doubles to the last bit
        "0", "-0", "1", "-1", "[0, -0, 0.0, -0.0, 1e2, 1E-2, 2.5e+3]", "18446744073709551615", "18446744073709551616",
        "-9223372036854775808", "-9223372036854775809", "818912179.5775425", "[0.1, 0.30000000000000004, 1.7976931348623157e308]",
        "4.9406564584124654e-324", "2.2250738585072011e-308", "123456789012345678901234567890",
        "0.1000000000000000055511151231257827021181583404541015625",
        // out of range: nlohmann refuses an overflow and reads an underflow as zero
        "1e400", "[-1e400]", "1e-400", "[1e-330]",
        // structure, blanks, duplicates (the last one counts), scalars at the top
        R"({"a":1,"a":2})", " \t\r\n{ \"a\" : [ true , false , null ] , \"b\" : { } } \n", "[[[[[]]]],{}]", "true",
        "null", R"("plain")", R"({"id":7,"pid":7,"groupID":"pid:7","appName":"x","frozenAt":1.5,"bootID":null})",
        // escapes
        R"("a\/b\n\t\"\\ \b\f\r")", R"("\u00e9\u0041")", R"("\ud83d\ude00")", R"("\\u0041")",
        // refused by both
        R"("\udc00")", R"("\ud800")", R"("\ud800x")", "[1,]", R"({"a":1,})", "01", "-", "1.", ".5", "+1", "1 2", "[", "]",
        "{", R"({"a"})", R"({1:2})", "nul", "NaN", "Infinity", "[1e]", "// note\n1", "/* note */ 1", R"("tab	here")",
        std::string("\"nul\0byte\"", 10), R"("\x")", "'single'", "",
        // bytes past ASCII, a byte-order mark, broken UTF-8
        "\"T\xc3\xbcrk\xc3\xa7" "e\"", "\xef\xbb\xbf[1]", "\"\xff\"", "\"\xed\xa0\x80\"", "\"\xc0\xaf\"",
    };
    for (const auto& text : texts) {
        SCOPED_TRACE(text);
        const Json expected = Json::parse(text, nullptr, /*allow_exceptions=*/false);
        const auto parsed = platform::json::parse(text);
        if (expected.is_discarded()) {
            EXPECT_FALSE(parsed.has_value()) << parsed->dump();
            continue;
        }
        ASSERT_TRUE(parsed.has_value());
        EXPECT_TRUE(sameDocument(*parsed, expected));
    }
}

TEST(JsonParse, DeepAndLongDocuments) {
    // Deep nesting must neither overflow the stack nor be cut off.
    const std::string deep = std::string(3000, '[') + std::string(3000, ']');
    const auto parsed = platform::json::parse(deep);
    ASSERT_TRUE(parsed.has_value());
    EXPECT_TRUE(sameDocument(*parsed, Json::parse(deep)));
    EXPECT_FALSE(platform::json::parse(std::string(3000, '[') + std::string(2999, ']')));

    Json records = Json::array();
    for (int i = 0; i < 500; ++i)
        records.push_back({{"id", i}, {"name", "n/" + std::to_string(i)}, {"at", 700000000.0 + i / 7.0}, {"neg", -i}});
    const std::string text = records.dump();
    const auto back = platform::json::parse(text);
    ASSERT_TRUE(back.has_value());
    EXPECT_TRUE(sameDocument(*back, Json::parse(text)));
}

// Element by element: each object's members as the parsed document has them, none for any other
// element; false for anything that is not an array, and for texts left to parse().
TEST(JsonParse, ArrayElementsAsTheDocumentHasThem) {
    struct Case {
        std::string text;
        bool read;  // taken by the element reader
    };
    const std::vector<Case> cases{
        {"[]", true},
        {R"([{"id":1,"name":"a/b","at":700000000.5,"neg":-3,"none":null,"yes":true}])", true},
        {R"([{"a":1,"a":"two"},{"a":[1,{"b":[2,3]}],"c":{"d":{}}},7,"x",null,[{"e":1}],{}])", true},
        {R"([[1,[2]],{"k":[]},[[{"x":{"y":1}}]]])", true},
        {" \n[ { \"a\" : 18446744073709551615 , \"b\" : -9223372036854775809 } ] \n", true},
        // not arrays, or not JSON: the caller is told so
        {R"({"a":[1]})", false},
        {"7", false},
        {"[1,", false},
        {R"([{"a":1}] x)", false},
        {R"([{"a":1e400}])", false},
        // past ASCII or with code point escapes: left to parse()
        {"[{\"name\":\"T\xc3\xbcrk\"}]", false},
        {R"([{"name":"\u00fc"}])", false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text);
        const Json document = Json::parse(c.text, nullptr, /*allow_exceptions=*/false);
        std::vector<std::optional<Json>> elements;  // each object rebuilt from its members
        const bool read = platform::json::readArrayElements(c.text, [&](const platform::json::ObjectMembers* members) {
            if (!members) {
                elements.emplace_back();
                return;
            }
            elements.emplace_back(Json::object());
            // Every key of the parsed object, found with its (last) value. (A text that turns out
            // not to be JSON has its elements dropped.)
            if (!document.is_array() || elements.size() > document.size()) return;
            const Json& expected = document[elements.size() - 1];
            for (const auto& [key, value] : expected.items()) {
                const Json* found = members->find(key);
                ASSERT_NE(found, nullptr) << key;
                (*elements.back())[key] = *found;
            }
            EXPECT_EQ(members->find("missing"), nullptr);
        });
        EXPECT_EQ(read, c.read);
        if (!read) continue;
        ASSERT_EQ(elements.size(), document.size());
        for (std::size_t i = 0; i < elements.size(); ++i) {
            EXPECT_EQ(elements[i].has_value(), document[i].is_object()) << i;
            if (elements[i]) {
                EXPECT_TRUE(sameDocument(*elements[i], document[i])) << i;
            }
        }
    }
}

}  // namespace
