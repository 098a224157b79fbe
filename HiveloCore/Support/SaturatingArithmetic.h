#pragma once
// Byte products from user-chosen sizes (MiB settings, decimal-GB reserves, decoded records)
// can exceed 64 bits; they clamp to the int64 range rather than wrap.
#include "platform/saturating_arithmetic.h"

#include <cstdint>

namespace hivelo {

inline constexpr std::int64_t kBytesPerMiB = 1'048'576;
inline constexpr std::int64_t kBytesPerGiB = 1'073'741'824;
inline constexpr std::int64_t kBytesPerDecimalGB = 1'000'000'000;

using platform::saturatingAdd;
using platform::saturatingMultiply;
using platform::saturatingSubtract;
using platform::saturatingTruncate;

constexpr std::int64_t mebibytesToBytes(std::int64_t mebibytes) { return saturatingMultiply(mebibytes, kBytesPerMiB); }
constexpr std::int64_t decimalGigabytesToBytes(std::int64_t gigabytes) {
    return saturatingMultiply(gigabytes, kBytesPerDecimalGB);
}

}  // namespace hivelo
