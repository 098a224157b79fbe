#pragma once
// The same short texts for byte counts, durations, rates and CSV fields everywhere. Decimal
// units (1 KB = 1,000 bytes); numbers formatted with fmt, never with the C locale.
#include <cstdint>
#include <string>
#include <string_view>

namespace quil {

struct QuilByteFormatter {
    QuilByteFormatter() = delete;

    // "999 B", "1.5 KB", "1.5 MB", "2.50 GB", "1.00 TB"; negative counts read as 0. The unit is
    // chosen before rounding, so 999,999 bytes read "1000.0 KB".
    static std::string format(std::int64_t bytes);

    // "mm:ss" below an hour, else "h:mm:ss" with unbounded hours; seconds rounded half away
    // from zero, negative values read 00:00. Not-a-number reads 00:00; values beyond the
    // 64-bit range read as its largest value.
    static std::string formatDuration(double seconds);

    // "1000 B/s", "1.5 KB/s", "1.5 MB/s", "2.00 GB/s"; negative or not-a-number rates read 0.
    static std::string formatRate(double bytesPerSecond);

    // (original - optimized) / original x 100; 0 when original is below 1.
    static double savingsPercent(std::int64_t original, std::int64_t optimized);

    // One CSV field, always quoted. A leading "=", "+", "-", "@", tab or carriage return gets a
    // "'" in front so spreadsheets do not read the field as a formula.
    static std::string csvSafeField(std::string_view field);
};

}  // namespace quil
