/*
 * Turns raw numbers into short display texts: byte sizes and rates in decimal units, clock-style
 * durations, a savings percentage, and quoted CSV fields. The functions are stateless and
 * independent of each other; the only outside help is the Unicode helper that measures the first
 * character of a CSV field.
 */
#include "QuilKit/Foundation/QuilByteFormatter.h"

#include "QuilKit/Foundation/QuilUnicodeText.h"

#include <algorithm>
#include <cmath>
#include <fmt/format.h>
#include <limits>

namespace quil {

std::string QuilByteFormatter::format(std::int64_t bytes) {
    const std::int64_t n = std::max<std::int64_t>(bytes, 0);
    const double d = static_cast<double>(n);
    // Thresholds compare the exact integer and only the division is done in double; for example
    // 1,500 bytes gives "1.5 KB" and 2,500,000,000 gives "2.50 GB".
    if (n < 1'000) return fmt::format("{} B", n);
    if (n < 1'000'000) return fmt::format("{:.1f} KB", d / 1e3);
    if (n < 1'000'000'000) return fmt::format("{:.1f} MB", d / 1e6);
    if (n < 1'000'000'000'000) return fmt::format("{:.2f} GB", d / 1e9);
    return fmt::format("{:.2f} TB", d / 1e12);
}

std::string QuilByteFormatter::formatDuration(double seconds) {
    const double rounded = std::round(seconds);  // halves away from zero
    // Not-a-number and negative values fail both tests below and leave total at 0, which prints
    // "00:00".
    std::int64_t total = 0;
    // 2^63 is exactly representable; anything from there on would overflow the conversion.
    if (rounded >= 9223372036854775808.0)
        total = std::numeric_limits<std::int64_t>::max();
    else if (rounded > 0)
        total = static_cast<std::int64_t>(rounded);
    // Example: 3,725.4 seconds rounds to 3,725, which splits into 1 hour, 2 minutes and 5 seconds
    // and prints "1:02:05".
    const std::int64_t hours = total / 3600;
    const std::int64_t minutes = (total % 3600) / 60;
    const std::int64_t secs = total % 60;
    if (hours == 0) return fmt::format("{:02}:{:02}", minutes, secs);
    return fmt::format("{}:{:02}:{:02}", hours, minutes, secs);
}

std::string QuilByteFormatter::formatRate(double bytesPerSecond) {
    const double r = (std::isnan(bytesPerSecond) || bytesPerSecond < 0) ? 0.0 : bytesPerSecond;
    // Below 1,000 the rate is rounded to a whole number after the unit is chosen, so 999.6 prints
    // "1000 B/s".
    if (r < 1e3) return fmt::format("{} B/s", static_cast<std::int64_t>(std::round(r)));
    if (r < 1e6) return fmt::format("{:.1f} KB/s", r / 1e3);
    if (r < 1e9) return fmt::format("{:.1f} MB/s", r / 1e6);
    return fmt::format("{:.2f} GB/s", r / 1e9);
}

double QuilByteFormatter::savingsPercent(std::int64_t original, std::int64_t optimized) {
    if (original < 1) return 0.0;
    // The difference of two 64-bit counts can exceed 64 bits; take it in 128.
    const __int128 difference = static_cast<__int128>(original) - static_cast<__int128>(optimized);
    // Example: 200 bytes shrunk to 50 gives 75.0, and growth to 300 gives -50.0.
    return static_cast<double>(difference) / static_cast<double>(original) * 100.0;
}

std::string QuilByteFormatter::csvSafeField(std::string_view field) {
    std::string out;
    out.reserve(field.size() + 4);
    out.push_back('"');
    if (!field.empty()) {
        switch (field.front()) {
            case '=':
            case '+':
            case '-':
            case '@':
            case '\t':
            case '\r':
                // Only when the character stands alone: "\r\n" or "=" with a combining mark is
                // a different user-perceived character.
                if (unicode::firstCharacterLength(field) == 1) out.push_back('\'');
                break;
            default:
                break;
        }
    }
    for (char c : field) {
        // Embedded quotes are doubled, so a"b becomes "a""b", and =SUM(A1) becomes "'=SUM(A1)".
        if (c == '"') out.push_back('"');
        out.push_back(c);
    }
    out.push_back('"');
    return out;
}

}  // namespace quil
