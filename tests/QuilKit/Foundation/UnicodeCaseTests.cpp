#include "QuilKit/Foundation/QuilUnicodeText.h"

#include <gtest/gtest.h>

#include <string>

using namespace std::string_literals;

// ASCII texts take a path of their own; both must give what ICU gives.
TEST(UnicodeCase, LowercasesComposesAndFoldsASCIIAndTheRest) {
    struct Case {
        std::string text, lower, composed, folded;
    } cases[] = {
        {"STATUS", "status", "STATUS", "status"},
        {"@AZ[`az{ 09_", "@az[`az{ 09_", "@AZ[`az{ 09_", "@az[`az{ 09_"},
        {"A\0B"s, "a\0b"s, "A\0B"s, "a\0b"s},
        {"", "", "", ""},
        {"\u00c7A\u011e", "\u00e7a\u011f", "\u00c7A\u011e", "\u00e7a\u011f"},
        {"CAFE\u0301", "cafe\u0301", "CAF\u00c9", "caf\u00e9"},
        {"\u0130", "i\u0307", "\u0130", "i\u0307"},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(quil::unicode::lowercased(c.text), c.lower) << c.text;
        EXPECT_EQ(quil::unicode::composed(c.text), c.composed) << c.text;
        EXPECT_EQ(quil::unicode::caseFolded(c.text), c.folded) << c.text;
    }
}
