#include "QuilKit/Foundation/QuilUnicodeText.h"

#include <gtest/gtest.h>

using quil::unicode::localizedCaseInsensitiveCompare;

namespace {
int sign(int v) { return (v > 0) - (v < 0); }
}  // namespace

TEST(UnicodeCollation, OrdersLikeAReaderIgnoringCaseOnly) {
    struct Case {
        const char* a;
        const char* b;
        const char* locale;
        int order;
    } cases[] = {
        {"Alpha", "beta", "en", -1},
        {"alpha", "Beta", "en", -1},   // in bytes "B" comes before "a"
        {"SAFARI", "safari", "en", 0},
        {"é", "e", "en", 1},           // accents still count
        {"Zoë", "Zoe", "", 1},
        {"beta", "Grower", "", -1},    // the process's locale, never the C order of capitals first
        {"ä", "z", "en", -1},          // next to "a" in English...
        {"ä", "z", "sv", 1},           // ...after "z" in Swedish
        {"ı", "i", "tr", -1},          // dotless i first in Turkish
        {"Çay", "Dut", "tr", -1},
        {"x", "x", "no-such-locale", 0},
        {"", "a", "en", -1},
    };
    for (const auto& c : cases)
        EXPECT_EQ(sign(localizedCaseInsensitiveCompare(c.a, c.b, c.locale)), c.order)
            << c.a << " vs " << c.b << " in " << c.locale;
}
