// Trimming takes every White_Space character off both ends and nothing else: no other
// character, no invalid or overlong byte sequence that would decode to a space.
#include "QuilKit/Foundation/QuilUnicodeText.h"

#include <gtest/gtest.h>

#include <string>

using namespace quil;

TEST(UnicodeTrimming, TakesWhiteSpaceOffBothEndsOnly) {
    // Every White_Space character, in UTF-8.
    const std::string allSpaces =
        "\t\n\v\f\r \xC2\x85\xC2\xA0\xE1\x9A\x80"
        "\xE2\x80\x80\xE2\x80\x81\xE2\x80\x82\xE2\x80\x83\xE2\x80\x84\xE2\x80\x85\xE2\x80\x86\xE2\x80\x87"
        "\xE2\x80\x88\xE2\x80\x89\xE2\x80\x8A\xE2\x80\xA8\xE2\x80\xA9\xE2\x80\xAF\xE2\x81\x9F\xE3\x80\x80";
    struct Case {
        const char* name;
        std::string text;
        std::string trimmed;
    } cases[] = {
        {"empty", "", ""},
        {"only white space", allSpaces, ""},
        {"every kind at both ends", allSpaces + "a b" + allSpaces, "a b"},
        {"inner space stays", "  İş\xE3\x80\x80yeri \n", "İş\xE3\x80\x80yeri"},
        {"not white space: zero-width space, BOM, U+180E", "\xE2\x80\x8B" "a\xEF\xBB\xBF\xE1\xA0\x8E",
         "\xE2\x80\x8B" "a\xEF\xBB\xBF\xE1\xA0\x8E"},
        {"invalid bytes stop the trimming", " \xFF x \xC3 ", "\xFF x \xC3"},
        {"overlong space is not a space", "\xC0\xA0" "a\xE0\x80\xA0", "\xC0\xA0" "a\xE0\x80\xA0"},
        {"a cut-off space at the end", "a\xE2\x80", "a\xE2\x80"},
        {"a space after a stray lead byte", "a\xE2\xE2\x80\xA8", "a\xE2"},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(unicode::trimmedWhitespaceAndNewlines(c.text), c.trimmed) << c.name;
        EXPECT_EQ(unicode::trimmedWhitespaceAndNewlinesView(c.text), c.trimmed) << c.name;
    }
}
