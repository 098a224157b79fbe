#pragma once
// Byte products from user-chosen sizes (MiB settings, decimal-GB reserves, decoded records)
// can exceed 64 bits; they clamp to the int64 range rather than wrap.
#include <cstdint>
#include <limits>

namespace hivelo {

inline constexpr std::int64_t kBytesPerMiB = 1'048'576;
inline constexpr std::int64_t kBytesPerGiB = 1'073'741'824;
inline constexpr std::int64_t kBytesPerDecimalGB = 1'000'000'000;

constexpr std::int64_t saturatingMultiply(std::int64_t a, std::int64_t b) {
    std::int64_t result = 0;
    if (!__builtin_mul_overflow(a, b, &result)) return result;
    return ((a < 0) != (b < 0)) ? std::numeric_limits<std::int64_t>::min() : std::numeric_limits<std::int64_t>::max();
}

constexpr std::int64_t saturatingAdd(std::int64_t a, std::int64_t b) {
    std::int64_t result = 0;
    if (!__builtin_add_overflow(a, b, &result)) return result;
    return a < 0 ? std::numeric_limits<std::int64_t>::min() : std::numeric_limits<std::int64_t>::max();
}

constexpr std::int64_t saturatingSubtract(std::int64_t a, std::int64_t b) {
    std::int64_t result = 0;
    if (!__builtin_sub_overflow(a, b, &result)) return result;
    return a < 0 ? std::numeric_limits<std::int64_t>::min() : std::numeric_limits<std::int64_t>::max();
}

constexpr std::int64_t mebibytesToBytes(std::int64_t mebibytes) { return saturatingMultiply(mebibytes, kBytesPerMiB); }
constexpr std::int64_t decimalGigabytesToBytes(std::int64_t gigabytes) {
    return saturatingMultiply(gigabytes, kBytesPerDecimalGB);
}

// A double truncated toward zero into int64; NaN gives 0 and out-of-range values clamp.
constexpr std::int64_t saturatingTruncate(double value) {
    if (!(value == value)) return 0;
    if (value >= 9223372036854775808.0) return std::numeric_limits<std::int64_t>::max();
    if (value < -9223372036854775808.0) return std::numeric_limits<std::int64_t>::min();
    return static_cast<std::int64_t>(value);
}

}  // namespace hivelo
