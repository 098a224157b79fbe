/*
 * Pins the exact text of the byte, duration and rate formatters, the savings percentage and CSV
 * field quoting, using rows of input and expected output with the input printed on failure. Byte
 * counts and rates use decimal units of 1000, with one decimal place up to MB and two from GB. The
 * unit is picked from the unrounded value. Negatives and NaN collapse to zero. The last test
 * checks that the texts stay unchanged under a locale whose decimal mark is a comma.
 */
#include "QuilKit/Foundation/QuilByteFormatter.h"

#include <cmath>
#include <cstdint>
#include <gtest/gtest.h>
#include <limits>
#include <clocale>
#include <locale>
#include <string>

using quil::QuilByteFormatter;

TEST(ByteFormatter, ByteCounts) {
    constexpr std::int64_t maxCount = std::numeric_limits<std::int64_t>::max();
    struct Case {
        // Counts below 1000 print whole with no decimals. 999,999 is 999.999 KB, which rounds to
        // 1000.0 KB because the unit was already chosen. The int64 maximum stays in TB, where
        // 9223372.036... is shown as 9223372.04.
        std::int64_t bytes;
        const char* text;
    } cases[] = {
        {-5, "0 B"},
        {std::numeric_limits<std::int64_t>::min(), "0 B"},
        {0, "0 B"},
        {999, "999 B"},
        {1'000, "1.0 KB"},
        {1'250, "1.2 KB"},  // an exact tie rounds to even, as "%.1f" does
        {1'350, "1.4 KB"},  // 1.35 is stored a little above the tie
        {999'949, "999.9 KB"},
        {999'999, "1000.0 KB"},  // the unit is chosen before rounding
        {1'000'000, "1.0 MB"},
        {1'536'000, "1.5 MB"},
        {999'999'999, "1000.0 MB"},
        {1'000'000'000, "1.00 GB"},
        {1'073'741'824, "1.07 GB"},
        {2'500'000'000, "2.50 GB"},
        {999'999'999'999, "1000.00 GB"},
        {1'000'000'000'000, "1.00 TB"},
        {maxCount, "9223372.04 TB"},
    };
    for (const auto& c : cases) EXPECT_EQ(QuilByteFormatter::format(c.bytes), c.text) << c.bytes;
}

TEST(ByteFormatter, Durations) {
    struct Case {
        // Seconds are rounded half away from zero, then shown as MM:SS below an hour and H:MM:SS
        // from an hour on, so 3599.5 rounds to 3600 and switches format. Infinity and huge values
        // saturate at the int64 maximum of seconds: 9223372036854775807 s is 2562047788015215 h 30
        // min 7 s.
        double seconds;
        const char* text;
    } cases[] = {
        {0, "00:00"},
        {-10, "00:00"},
        {-0.4, "00:00"},
        {0.49, "00:00"},
        {0.5, "00:01"},  // halves away from zero
        {59.5, "01:00"},
        {61, "01:01"},
        {3'599, "59:59"},
        {3'599.4, "59:59"},
        {3'599.5, "1:00:00"},
        {3'600, "1:00:00"},
        {36'000, "10:00:00"},
        {90'061, "25:01:01"},  // hours are not limited to a day
        {std::nan(""), "00:00"},
        {-std::numeric_limits<double>::infinity(), "00:00"},
        {std::numeric_limits<double>::infinity(), "2562047788015215:30:07"},
        {1e300, "2562047788015215:30:07"},
    };
    for (const auto& c : cases) EXPECT_EQ(QuilByteFormatter::formatDuration(c.seconds), c.text) << c.seconds;
}

TEST(ByteFormatter, Rates) {
    struct Case {
        // Below 1000 B/s the rate is rounded half away from zero to a whole number. GB/s is the
        // largest unit, so 1.5e12 prints as 1500.00 GB/s.
        double rate;
        const char* text;
    } cases[] = {
        {-1, "0 B/s"},
        {std::nan(""), "0 B/s"},
        {0, "0 B/s"},
        {0.5, "1 B/s"},
        {998.5, "999 B/s"},  // halves away from zero, not to even
        {999.5, "1000 B/s"},
        {1'000, "1.0 KB/s"},
        {1'500, "1.5 KB/s"},
        {999'999, "1000.0 KB/s"},
        {1e6, "1.0 MB/s"},
        {12'345'678, "12.3 MB/s"},
        {999'999'999, "1000.0 MB/s"},
        {1e9, "1.00 GB/s"},
        {2e9, "2.00 GB/s"},
        {1.5e12, "1500.00 GB/s"},
    };
    for (const auto& c : cases) EXPECT_EQ(QuilByteFormatter::formatRate(c.rate), c.text) << c.rate;
}

TEST(ByteFormatter, SavingsPercent) {
    constexpr auto maxCount = std::numeric_limits<std::int64_t>::max();
    constexpr auto minCount = std::numeric_limits<std::int64_t>::min();
    struct Case {
        std::int64_t original, optimized;
        // The percentage is (original - optimized) / original * 100, e.g. 200 -> 50 gives 150 /
        // 200 = 75. It is 0 when original is not positive and negative when the size grew. The
        // expected values take the difference in double so that the int64 minimum rows do not
        // wrap.
        double percent;
    } cases[] = {
        {0, 50, 0},       {-100, 50, 0},  {1, 0, 100},        {200, 50, 75},
        {100, 150, -50},  {100, 100, 0},  {3, 2, 100.0 / 3.0},
        // The difference does not fit 64 bits; it must not wrap around to a large positive figure.
        {1, minCount, (1 - static_cast<double>(minCount)) * 100},
        {maxCount, minCount, (static_cast<double>(maxCount) - static_cast<double>(minCount)) / static_cast<double>(maxCount) * 100},
    };
    for (const auto& c : cases)
        EXPECT_DOUBLE_EQ(QuilByteFormatter::savingsPercent(c.original, c.optimized), c.percent)
            << c.original << " -> " << c.optimized;
}

TEST(ByteFormatter, CsvSafeField) {
    struct Case {
        std::string field;
        // Every field is wrapped in double quotes with inner quotes doubled. When the first
        // character is =, +, -, @, tab or carriage return, a single quote is put in front so a
        // spreadsheet does not read the field as a formula. The first character is judged as a
        // whole grapheme, so CR LF, or = with a combining accent, does not match.
        std::string csv;
    } cases[] = {
        {"", R"("")"},
        {"plain", R"("plain")"},
        {"=SUM(A1)", "\"'=SUM(A1)\""},
        {"+1", R"("'+1")"},
        {"-1", R"("'-1")"},
        {"@cmd", R"("'@cmd")"},
        {"\tx", "\"'\tx\""},
        {"\rx", "\"'\rx\""},
        {"\r\nx", "\"\r\nx\""},  // CR LF is one character, not in the set
        {"=\xCC\x81x", "\"=\xCC\x81x\""},  // "=" with a combining acute accent is another character
        {"a=b", R"("a=b")"},
        {R"(say "hi")", R"("say ""hi""")"},
        {R"(")", R"("""")"},
        {R"(="x")", R"("'=""x""")"},
        {"line\nbreak, comma", "\"line\nbreak, comma\""},
    };
    for (const auto& c : cases) EXPECT_EQ(QuilByteFormatter::csvSafeField(c.field), c.csv) << c.field;
}

// A Qt process sets the C locale from the environment; a Turkish or German one writes "2,5".
TEST(ByteFormatter, TextsIgnoreTheProcessLocale) {
    // The name is copied into a string because the pointer setlocale returns may be overwritten by
    // the next setlocale call.
    std::string previous = std::setlocale(LC_ALL, nullptr);
    const char* chosen = nullptr;
    for (const char* name : {"tr_TR.UTF-8", "de_DE.UTF-8", "fr_FR.UTF-8"})
        if (std::setlocale(LC_ALL, name)) {
            chosen = name;
            break;
        }
    if (!chosen)
        GTEST_SKIP() << "no locale with a decimal comma (tr_TR.UTF-8, de_DE.UTF-8, fr_FR.UTF-8) is installed; "
                        "scripts/install-deps generates two with locale-gen, which needs root or sudo";
    // Both the C locale and the C++ global locale are switched, since formatting may go through
    // either one. global() returns the old global locale, which is restored below together with
    // the C locale.
    std::locale previousGlobal = std::locale::global(std::locale(chosen));
    EXPECT_EQ(QuilByteFormatter::format(2'500'000'000), "2.50 GB");
    EXPECT_EQ(QuilByteFormatter::formatRate(1'500), "1.5 KB/s");
    EXPECT_EQ(QuilByteFormatter::formatDuration(90'061), "25:01:01");
    std::locale::global(previousGlobal);
    std::setlocale(LC_ALL, previous.c_str());
}
