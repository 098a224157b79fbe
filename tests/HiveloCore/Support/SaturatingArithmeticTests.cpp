// The 64-bit helpers at the edges of the range, where a wrapped result would turn a huge byte
// count negative (or a negative one huge) instead of stopping at the limit.
#include "HiveloCore/Support/SaturatingArithmetic.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <limits>

using namespace hivelo;

namespace {

// kMax is 2^63 − 1 and kMin is −2^63. Because kMin is one further from zero than kMax, values such
// as −kMin and kMin × −1 cannot be held and must clamp to kMax.
constexpr std::int64_t kMax = std::numeric_limits<std::int64_t>::max();
constexpr std::int64_t kMin = std::numeric_limits<std::int64_t>::min();

// One row per call: the two operands and the result the helper has to return, whether clamped or
// exact.
struct Case {
    std::int64_t a;
    std::int64_t b;
    std::int64_t expected;
};

}  // namespace

TEST(SaturatingArithmetic, AddStopsAtBothEnds) {
    const Case cases[] = {
        {kMax, 1, kMax},          {kMax - 1, 1, kMax},      {kMax, kMax, kMax},       {1, kMax, kMax},
        {kMin, -1, kMin},         {kMin + 1, -1, kMin},     {kMin, kMin, kMin},       {-1, kMin, kMin},
        {kMax, kMin, -1},         {kMin, kMax, -1},         {kMax, 0, kMax},          {kMin, 0, kMin},
        {kMax - 5, 5, kMax},      {kMin + 5, -5, kMin},     {-7, 3, -4},
    };
    // Each failure message names its operands, so a failing row can be found among the others.
    // Rows such as {kMax, kMin, -1} show that a mixed-sign sum that fits is returned exactly and
    // is not clamped.
    for (const auto& c : cases) EXPECT_EQ(saturatingAdd(c.a, c.b), c.expected) << c.a << " + " << c.b;
}

TEST(SaturatingArithmetic, SubtractStopsAtBothEnds) {
    const Case cases[] = {
        {kMin, 1, kMin},  {kMin + 1, 2, kMin}, {-2, kMax, kMin}, {-1, kMax, kMin},  // the last is exactly kMin
        {kMax, -1, kMax}, {0, kMin, kMax},     {-1, kMin, kMax},                     // exactly kMax
        {1, kMin, kMax},  {kMax, kMax, 0},     {kMin, kMin, 0},  {0, kMax, -kMax},  {kMax, kMin, kMax},
        {kMin, kMax, kMin},
    };
    // Worked case {0, kMin}: the true difference 0 − (−2^63) is 2^63, one past kMax, so the result
    // clamps to kMax. {0, kMax} gives −kMax, which fits because kMin is one lower still.
    for (const auto& c : cases) EXPECT_EQ(saturatingSubtract(c.a, c.b), c.expected) << c.a << " - " << c.b;
}

TEST(SaturatingArithmetic, MultiplyTakesTheSignOfTheTrueProduct) {
    // 3'037'000'500 is the first integer whose square passes kMax. 3'037'000'499² is
    // 9'223'372'030'926'249'001, which fits and must come back exact. Adding 2 × 3'037'000'499 + 1
    // gives 9'223'372'037'000'250'000, which does not fit, so the result clamps to the bound with
    // the sign of the true product.
    const Case cases[] = {
        {kMax, 2, kMax},
        {kMin, 2, kMin},
        {kMin, -1, kMax},
        {-1, kMin, kMax},
        {kMax, -1, -kMax},
        {kMax, 0, 0},
        {0, kMin, 0},
        {3'037'000'500, 3'037'000'500, kMax},
        {-3'037'000'500, 3'037'000'500, kMin},
        {-3'037'000'500, -3'037'000'500, kMax},
        {3'037'000'499, 3'037'000'499, 9'223'372'030'926'249'001},
        {std::int64_t{1} << 32, std::int64_t{1} << 31, kMax},  // 2^63 is one past the top
        {-(std::int64_t{1} << 32), std::int64_t{1} << 31, kMin},  // -2^63 fits exactly
    };
    for (const auto& c : cases) EXPECT_EQ(saturatingMultiply(c.a, c.b), c.expected) << c.a << " * " << c.b;
}

TEST(SaturatingArithmetic, UnsignedSumsAndSignedCountsStopAtTheTop) {
    constexpr std::uint64_t kUnsignedMax = std::numeric_limits<std::uint64_t>::max();
    const struct {
        std::uint64_t a, b, sum;
    } sums[] = {{kUnsignedMax, 1, kUnsignedMax}, {kUnsignedMax - 1, 1, kUnsignedMax}, {kUnsignedMax, kUnsignedMax, kUnsignedMax},
                {3, 4, 7}};
    // Unsigned addition stops at 2^64 − 1 instead of wrapping round to a small total. For example,
    // (2^64 − 1) + 1 must stay 2^64 − 1, not become 0.
    for (const auto& c : sums) EXPECT_EQ(platform::saturatingAdd(c.a, c.b), c.sum) << c.a << " + " << c.b;

    const struct {
        std::uint64_t value;
        std::int64_t signedValue;
    } counts[] = {{0, 0}, {std::uint64_t{1} << 62, std::int64_t{1} << 62}, {std::uint64_t(kMax), kMax},
                  {std::uint64_t(kMax) + 1, kMax}, {kUnsignedMax, kMax}};
    // saturatingSigned passes through every value up to kMax unchanged. Anything above it, from
    // 2^63 up to 2^64 − 1, becomes kMax rather than a negative number.
    for (const auto& c : counts) EXPECT_EQ(platform::saturatingSigned(c.value), c.signedValue) << c.value;
}

TEST(SaturatingArithmetic, UnitConversionsClampInsteadOfWrapping) {
    struct Conversion {
        std::int64_t count;
        std::int64_t mebibytes;
        std::int64_t decimalGigabytes;
    } cases[] = {
        {1, 1'048'576, 1'000'000'000},
        {-3, -3'145'728, -3'000'000'000},
        {9'223'372'036, 9'671'406'556'020'736, 9'223'372'036'000'000'000},
        {9'223'372'037, 9'671'406'557'069'312, kMax},
        {8'796'093'022'207, 9'223'372'036'853'727'232, kMax},
        {8'796'093'022'208, kMax, kMax},
        {-8'796'093'022'208, kMin, kMin},  // exactly -2^63
        {-8'796'093'022'209, kMin, kMin},
        {kMax, kMax, kMax},
        {kMin, kMin, kMin},
    };
    // Mebibytes are multiplied by 2^20 and decimal gigabytes by 10^9. 8'796'093'022'207 is 2^43 −
    // 1, so it gives 2^63 − 2^20 exactly, while 2^43 gives 2^63 and clamps. 9'223'372'036 × 10^9
    // fits, but 9'223'372'037 × 10^9 passes kMax. A count of −2^43 gives exactly kMin.
    for (const auto& c : cases) {
        EXPECT_EQ(mebibytesToBytes(c.count), c.mebibytes) << c.count << " MiB";
        EXPECT_EQ(decimalGigabytesToBytes(c.count), c.decimalGigabytes) << c.count << " GB";
    }
}

TEST(SaturatingArithmetic, TruncateClampsAndTakesNaNAsZero) {
    struct Truncation {
        double value;
        std::int64_t expected;
    } cases[] = {
        {std::nan(""), 0},
        {std::numeric_limits<double>::infinity(), kMax},
        {-std::numeric_limits<double>::infinity(), kMin},
        {9'223'372'036'854'775'808.0, kMax},   // 2^63
        {-9'223'372'036'854'775'808.0, kMin},  // -2^63 fits exactly
        {9'223'372'036'854'774'784.0, 9'223'372'036'854'774'784},  // the largest double below 2^63
        {1e300, kMax},
        {-1e300, kMin},
        {1.9, 1},
        {-1.9, -1},
        {-0.0, 0},
    };
    // 2^63 is exactly a double yet one past kMax, so it clamps. The largest double below it is
    // 2^63 − 1024 and must come back exact. NaN becomes 0 and fractions are cut toward zero, so
    // 1.9 gives 1 and −1.9 gives −1.
    for (const auto& c : cases) EXPECT_EQ(saturatingTruncate(c.value), c.expected) << c.value;
}
