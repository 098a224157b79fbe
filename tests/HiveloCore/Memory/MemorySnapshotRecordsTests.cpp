/*
 * Tests the memory record types and their formulas. These cover the pressure-level enum with its
 * kernel mapping and gauge percentage, swap thrashing classification, volume swap headroom, swap
 * file entries, the unified GPU snapshot, the virtual memory snapshot's derived figures and health
 * score, and history points. healthySnapshot() gives a calm baseline that each test changes only
 * in what it studies. The JSON tests contrast two kinds of decoder. The strict ones, for headroom,
 * swap files and the GPU, throw DecodeError when a key is missing. The snapshot and history
 * decoders fall back one key at a time. pinned_json fixes the exact encoded text of the report.
 */
#include "HiveloCore/Memory/MemoryHistoryPoint.h"
#include "HiveloCore/Memory/MemoryPressureLevel.h"
#include "HiveloCore/Memory/MountedStorageVolume.h"
#include "HiveloCore/Memory/SwapThrashingSeverity.h"
#include "HiveloCore/Memory/VirtualMemorySnapshot.h"
#include "platform/json.h"
#include "support/PinnedJson.h"

#include <gtest/gtest.h>

#include <chrono>
#include <cmath>
#include <limits>

using namespace hivelo;
using nlohmann::json;
using platform::dates::TimePoint;

namespace {

// Decimal gigabyte, matching the 10^9-byte GB used by MemoryHistoryPoint.
constexpr std::int64_t kGB = 1'000'000'000;

// Converts seconds from the dates module's reference epoch into a TimePoint, so timestamps are
// fixed and reproducible.
TimePoint at(double referenceSeconds) { return platform::dates::fromReferenceSeconds(referenceSeconds); }

// A calm, normal 100 GB machine with plenty of swap-volume room; each test changes what it studies.
VirtualMemorySnapshot healthySnapshot() {
    VirtualMemorySnapshot s;
    s.timestamp = at(800'000'000);
    s.totalPhysicalBytes = 100 * kGB;
    s.usedBytes = 50 * kGB;
    s.freeBytes = 50 * kGB;
    // 200 GB free against a 25 GB reserve keeps headroom from reading low.
    s.volumeHeadroom = VolumeSwapHeadroom{"/", 500 * kGB, 200 * kGB, 200 * kGB, 25 * kGB};
    return s;
}

}  // namespace

TEST(MemoryPressureLevel, RawValuesTitlesAndDecoding) {
    struct Case {
        MemoryPressureLevel level;
        const char* raw;
        const char* en;
        const char* tr;
    } cases[] = {
        {MemoryPressureLevel::normal, "normal", "Normal", "Normal"},
        {MemoryPressureLevel::warning, "warning", "Warning", "Yüksek Basınç"},
        {MemoryPressureLevel::critical, "critical", "Critical", "Kritik Basınç"},
    };
    // The table's index i must match the position in kAllMemoryPressureLevels, so the order must
    // be normal, warning, critical.
    ASSERT_EQ(kAllMemoryPressureLevels.size(), 3u);
    for (std::size_t i = 0; i < 3; ++i) {
        const auto& c = cases[i];
        EXPECT_EQ(kAllMemoryPressureLevels[i], c.level);
        EXPECT_EQ(rawValue(c.level), c.raw);
        EXPECT_EQ(titleEN(c.level), c.en);
        EXPECT_EQ(titleTR(c.level), c.tr);
        EXPECT_EQ(memoryPressureLevelFromRawValue(c.raw), c.level);
        EXPECT_EQ(toJson(c.level), json(c.raw));
        EXPECT_EQ(memoryPressureLevelFromJson(json(c.raw)), c.level);
    }
    // Raw-value decoding is case-sensitive and rejects the empty string.
    EXPECT_FALSE(memoryPressureLevelFromRawValue("Warning"));
    EXPECT_FALSE(memoryPressureLevelFromRawValue(""));
    // Unlike raw-value decoding, JSON decoding never fails: an unknown string or a non-string
    // value becomes normal.
    EXPECT_EQ(memoryPressureLevelFromJson(json("urgent")), MemoryPressureLevel::normal);
    EXPECT_EQ(memoryPressureLevelFromJson(json(4)), MemoryPressureLevel::normal);
}

TEST(MemoryPressureLevel, KernelLevelTable) {
    struct Case {
        std::int64_t kernel;
        MemoryPressureLevel level;
    } cases[] = {
        {-1, MemoryPressureLevel::normal},  {0, MemoryPressureLevel::normal},   {1, MemoryPressureLevel::normal},
        {2, MemoryPressureLevel::warning},  {3, MemoryPressureLevel::warning},  {4, MemoryPressureLevel::critical},
        {5, MemoryPressureLevel::critical}, {99, MemoryPressureLevel::critical},
    };
    // Kernel values of 1 or below, negatives included, map to normal; 2–3 map to warning; 4 and
    // above map to critical.
    for (const auto& c : cases) EXPECT_EQ(memoryPressureLevelFromKernelValue(c.kernel), c.level) << c.kernel;
}

// Worked cases for normal: 10 + 20 = 30 against 0.72 × 50 = 36 gives 36, and 30 + 20 = 50 against
// 36 gives 50. For 99 GB used, 0.72 × 99 = 71.28 is capped at 69. Warning and critical clamp the
// used share into their bands, so with no physical memory they sit at their floors of 70 and 89.
TEST(MemoryPressureLevel, GaugeStaysInItsLevelsBand) {
    constexpr std::int64_t total = 100 * kGB;
    struct Case {
        MemoryPressureLevel level;
        std::int64_t used, compressed, wired, physical;
        double percent;
    } cases[] = {
        // normal: the larger of (compressed + wired) and 0.72 x used, at most 69
        {MemoryPressureLevel::normal, 50 * kGB, 10 * kGB, 20 * kGB, total, 36.0},
        {MemoryPressureLevel::normal, 50 * kGB, 30 * kGB, 20 * kGB, total, 50.0},
        {MemoryPressureLevel::normal, 99 * kGB, 10 * kGB, 10 * kGB, total, 69.0},
        // warning: used, held within 70...88
        {MemoryPressureLevel::warning, 40 * kGB, 0, 0, total, 70.0},
        {MemoryPressureLevel::warning, 80 * kGB, 0, 0, total, 80.0},
        {MemoryPressureLevel::warning, 95 * kGB, 0, 0, total, 88.0},
        // critical: used, held within 89...100
        {MemoryPressureLevel::critical, 10 * kGB, 0, 0, total, 89.0},
        {MemoryPressureLevel::critical, 93 * kGB, 0, 0, total, 93.0},
        {MemoryPressureLevel::critical, 150 * kGB, 0, 0, total, 100.0},
        // no physical memory: both shares 0
        {MemoryPressureLevel::normal, 50 * kGB, 10 * kGB, 10 * kGB, 0, 0.0},
        {MemoryPressureLevel::warning, 50 * kGB, 0, 0, 0, 70.0},
        {MemoryPressureLevel::critical, 50 * kGB, 0, 0, 0, 89.0},
    };
    // EXPECT_NEAR is used because the 0.72 factor makes results like 36 inexact in floating point.
    for (const auto& c : cases)
        EXPECT_NEAR(memoryPressurePercent(c.level, c.used, c.compressed, c.wired, c.physical), c.percent, 1e-9)
            << rawValue(c.level) << " used " << c.used;
}

// These boundaries come in pairs. Thrashing holds at 8,000,000 each way but not with 7,999,999 in.
// It holds at 2,000,000 in with 30,000,000 out but not at 1,999,999 in, and at 32,000,000 in alone
// but not 31,999,999. Elevated starts at 1,500,000 in or 4,000,000 out. NaN rates count as calm.
TEST(SwapThrashingSeverity, ThresholdsAndNegativeRates) {
    struct Case {
        double in, out;
        SwapThrashingSeverity severity;
    } cases[] = {
        {8'000'000, 8'000'000, SwapThrashingSeverity::thrashing},
        {7'999'999, 8'000'000, SwapThrashingSeverity::elevated},
        {2'000'000, 30'000'000, SwapThrashingSeverity::thrashing},
        {1'999'999, 30'000'000, SwapThrashingSeverity::elevated},
        {1'499'999, 3'999'999, SwapThrashingSeverity::calm},
        {1'500'000, 0, SwapThrashingSeverity::elevated},
        {0, 4'000'000, SwapThrashingSeverity::elevated},
        // a negative rate counts as 0
        {-50'000'000, 4'000'000, SwapThrashingSeverity::elevated},
        {-50'000'000, 3'999'999, SwapThrashingSeverity::calm},
        {32'000'000, -1, SwapThrashingSeverity::thrashing},
        {31'999'999, -1, SwapThrashingSeverity::elevated},
        {std::nan(""), std::nan(""), SwapThrashingSeverity::calm},
    };
    for (const auto& c : cases)
        EXPECT_EQ(swapThrashingSeverity(c.in, c.out), c.severity) << c.in << " / " << c.out;
}

TEST(SwapThrashingSeverity, Texts) {
    EXPECT_EQ(rawValue(SwapThrashingSeverity::elevated), "elevated");
    EXPECT_EQ(swapThrashingSeverityFromRawValue("thrashing"), SwapThrashingSeverity::thrashing);
    EXPECT_FALSE(swapThrashingSeverityFromRawValue("Calm"));
    EXPECT_EQ(titleEN(SwapThrashingSeverity::calm), "Calm (Cold Swap)");
    EXPECT_EQ(titleTR(SwapThrashingSeverity::thrashing), "Swap Çırpınması!");
    EXPECT_EQ(summaryEN(SwapThrashingSeverity::elevated), "Linux is actively moving pages between RAM and SSD.");
    EXPECT_EQ(summaryTR(SwapThrashingSeverity::calm),
              "Swap sayfaları SSD'de soğuk bekliyor — performans kaybı veya disk yorgunluğu yok.");
}

// The reserve in GB becomes bytes, with a floor of 5 GB for zero, negative and small inputs. A
// value too large to multiply saturates at the int64 maximum instead of overflowing.
TEST(VolumeSwapHeadroom, ReserveNeverCountsBelowFiveGB) {
    struct Case {
        std::int64_t reserveGB, bytes;
    } cases[] = {
        {-3, 5 * kGB}, {0, 5 * kGB}, {4, 5 * kGB}, {5, 5 * kGB}, {25, 25 * kGB},
        {std::numeric_limits<std::int64_t>::max() / 10, std::numeric_limits<std::int64_t>::max()},
    };
    for (const auto& c : cases) EXPECT_EQ(VolumeSwapHeadroom::protectedReserveBytes(c.reserveGB), c.bytes) << c.reserveGB;
}

TEST(VolumeSwapHeadroom, DerivedFigures) {
    // The fields are path, total 100, available 30, important 20 and reserve 25 (GB). Used is 100
    // − 30 = 70, and the growth budget is available minus reserve, 30 − 25 = 5.
    VolumeSwapHeadroom h{"/", 100 * kGB, 30 * kGB, 20 * kGB, 25 * kGB};
    EXPECT_EQ(h.usedBytes(), 70 * kGB);
    EXPECT_DOUBLE_EQ(h.freePercent(), 30.0);
    EXPECT_EQ(h.safeSwapGrowthBudgetBytes(), 5 * kGB);
    EXPECT_FALSE(h.isHeadroomLow());

    h.availableBytes = 24 * kGB;
    // At 24 GB available, the volume is below the 25 GB reserve, so it is low and the budget
    // floors at 0 instead of going negative.
    EXPECT_TRUE(h.isHeadroomLow());
    EXPECT_EQ(h.safeSwapGrowthBudgetBytes(), 0);

    // Free space that reads 0 is never reported low; 1 byte is.
    h.availableBytes = 0;
    EXPECT_FALSE(h.isHeadroomLow());
    h.availableBytes = 1;
    EXPECT_TRUE(h.isHeadroomLow());

    // With a total of 0, both free percent and used are 0 even though 5 bytes are available.
    // Available above total is not clamped, so 15 of 10 gives 150%.
    h.totalBytes = 0;
    h.availableBytes = 5;
    EXPECT_EQ(h.freePercent(), 0.0);
    EXPECT_EQ(h.usedBytes(), 0);
    h.totalBytes = 10;
    h.availableBytes = 15;
    EXPECT_DOUBLE_EQ(h.freePercent(), 150.0);
}

TEST(VolumeSwapHeadroom, StrictJson) {
    VolumeSwapHeadroom h{"/", 1, 2, 3, 4};
    EXPECT_EQ(VolumeSwapHeadroom::fromJson(h.toJson()), h);
    // Every one of the five keys is required; dropping any one makes fromJson throw.
    for (const char* key : {"volumePath", "totalBytes", "availableBytes", "importantAvailableBytes",
                            "recommendedMinimumFreeBytes"}) {
        auto j = h.toJson();
        j.erase(key);
        EXPECT_THROW(VolumeSwapHeadroom::fromJson(j), platform::json::DecodeError) << key;
    }
}

TEST(SwapFileEntry, IdIsThePathAndModifiedAtIsOptional) {
    // The id is taken from the path, not the name. modifiedAt is encoded in the default date style
    // as the number 1000.0.
    SwapFileEntry withDate("swapfile1", "/var/swapfile1", 1 << 30, at(1000));
    EXPECT_EQ(withDate.id, "/var/swapfile1");
    EXPECT_EQ(SwapFileEntry::fromJson(withDate.toJson()), withDate);
    EXPECT_EQ(withDate.toJson()["modifiedAt"], json(1000.0));

    // Without a date, the modifiedAt key is left out entirely, and decoding restores nullopt.
    SwapFileEntry partition("sda2", "/dev/sda2", 4096, std::nullopt);
    auto j = partition.toJson();
    EXPECT_FALSE(j.contains("modifiedAt"));
    EXPECT_EQ(SwapFileEntry::fromJson(j), partition);

    j.erase("sizeBytes");
    EXPECT_THROW(SwapFileEntry::fromJson(j), platform::json::DecodeError);
    auto badDate = withDate.toJson();
    // A modifiedAt that is present but cannot be read as a date throws instead of being dropped.
    badDate["modifiedAt"] = "yesterday";
    EXPECT_THROW(SwapFileEntry::fromJson(badDate), platform::json::DecodeError);
}

TEST(UnifiedGPUMemorySnapshot, InitialiserClampsAndDecodingDoesNot) {
    // The constructor floors negative byte counts and the override at 0 and clamps utilisation to
    // 0…100, with NaN becoming 0. fromJson keeps the -7 as read but still requires deviceName.
    UnifiedGPUMemorySnapshot made("amdgpu", false, -1, -2, -3, 140.0, -5);
    EXPECT_EQ(made.recommendedMaxWorkingSetBytes, 0);
    EXPECT_EQ(made.allocatedSystemBytes, 0);
    EXPECT_EQ(made.inUseSystemBytes, 0);
    EXPECT_EQ(made.deviceUtilizationPercent, 100.0);
    EXPECT_EQ(made.wiredLimitOverrideMB, 0);
    EXPECT_EQ(UnifiedGPUMemorySnapshot("x", true, 0, 0, 0, std::nan(""), 0).deviceUtilizationPercent, 0.0);

    auto j = UnifiedGPUMemorySnapshot("amdgpu", true, 8, 4, 2, 50.0, 0).toJson();
    j["inUseSystemBytes"] = -7;
    auto decoded = UnifiedGPUMemorySnapshot::fromJson(j);
    EXPECT_EQ(decoded.inUseSystemBytes, -7);
    j.erase("deviceName");
    EXPECT_THROW(UnifiedGPUMemorySnapshot::fromJson(j), platform::json::DecodeError);
}

TEST(UnifiedGPUMemorySnapshot, CeilingUtilisationAndSaturation) {
    constexpr std::int64_t GiB = 1'073'741'824;
    // The wired-limit override replaces the recommended working set.
    EXPECT_EQ(UnifiedGPUMemorySnapshot("g", true, 10 * GiB, 0, 0, 0, 16'384).effectiveCeilingBytes(),
              17'179'869'184);
    EXPECT_EQ(UnifiedGPUMemorySnapshot("g", true, 10 * GiB, 0, 0, 0, 0).effectiveCeilingBytes(), 10 * GiB);
    // An override too large for 64 bits saturates.
    EXPECT_EQ(UnifiedGPUMemorySnapshot("g", true, 0, 0, 0, 0, 8'796'093'022'208).effectiveCeilingBytes(),
              std::numeric_limits<std::int64_t>::max());

    // With a ceiling of 0, both percentages and the headroom read 0 instead of dividing by zero,
    // and nothing is saturated.
    UnifiedGPUMemorySnapshot none("g", true, 0, 5, 5, 0, 0);
    EXPECT_EQ(none.workingSetUtilizationPercent(), 0.0);
    EXPECT_EQ(none.allocatedUtilizationPercent(), 0.0);
    EXPECT_EQ(none.headroomBytes(), 0);
    EXPECT_FALSE(none.isMemorySaturated());

    // In-use 1500 and allocated 2000 exceed the 1000 ceiling; the percentages cap at 100, headroom
    // floors at 0, and the GPU counts as saturated.
    UnifiedGPUMemorySnapshot over("g", true, 1000, 2000, 1500, 0, 0);
    EXPECT_EQ(over.workingSetUtilizationPercent(), 100.0);
    EXPECT_EQ(over.allocatedUtilizationPercent(), 100.0);
    EXPECT_EQ(over.headroomBytes(), 0);
    EXPECT_TRUE(over.isMemorySaturated());

    // Saturation starts at 82% of the ceiling: 819 of 1000 is not saturated, 820 is. Headroom is
    // the ceiling minus in-use, so 1000 − 300 = 700.
    EXPECT_FALSE(UnifiedGPUMemorySnapshot("g", true, 1000, 0, 819, 0, 0).isMemorySaturated());
    EXPECT_TRUE(UnifiedGPUMemorySnapshot("g", true, 1000, 0, 820, 0, 0).isMemorySaturated());
    EXPECT_EQ(UnifiedGPUMemorySnapshot("g", true, 1000, 0, 300, 0, 0).headroomBytes(), 700);
}

TEST(VirtualMemorySnapshot, UsedPercentAndCompression) {
    auto s = healthySnapshot();
    EXPECT_DOUBLE_EQ(s.usedPercent(), 50.0);
    // usedPercent is clamped to 0…100 and is 0 when the physical total is 0.
    s.usedBytes = 150 * kGB;
    EXPECT_EQ(s.usedPercent(), 100.0);
    s.usedBytes = -5;
    EXPECT_EQ(s.usedPercent(), 0.0);
    s.totalPhysicalBytes = 0;
    EXPECT_EQ(s.usedPercent(), 0.0);

    struct Case {
        std::int64_t uncompressed, compressed;
        double ratio;
        std::int64_t saved;
    } cases[] = {
        {3 * kGB, 1 * kGB, 3.0, 2 * kGB},
        {0, 1 * kGB, 1.0, 0},
        {3 * kGB, 0, 1.0, 3 * kGB},
        {1 * kGB, 2 * kGB, 1.0, 0},
    };
    for (const auto& c : cases) {
        auto t = healthySnapshot();
        t.uncompressedInCompressorBytes = c.uncompressed;
        t.compressedBytes = c.compressed;
        EXPECT_DOUBLE_EQ(t.compressionRatio(), c.ratio) << c.uncompressed << "/" << c.compressed;
        EXPECT_EQ(t.compressionSavedBytes(), c.saved);
    }
}

TEST(VirtualMemorySnapshot, OtherDerivedFigures) {
    auto s = healthySnapshot();
    s.swapUsedBytes = 7 * kGB;
    // Committed is used plus swap: 50 + 7 = 57 GB.
    EXPECT_EQ(s.totalEffectiveCommittedBytes(), 57 * kGB);
    s.freeBytes = 200 * kGB;
    // 200 GB free is reported as 100 GB, no more than the physical total.
    EXPECT_EQ(s.headroomAvailableBytes(), 100 * kGB);

    s.swapOutBytesPerSec = 1000.5;
    // 1000.5 B/s × 86,400 s = 86,443,200 bytes per day. A negative rate gives 0, and 1e300
    // saturates at the int64 maximum.
    EXPECT_EQ(s.projectedDailySwapWriteBytes(), 86'443'200);
    s.swapOutBytesPerSec = -1000;
    EXPECT_EQ(s.projectedDailySwapWriteBytes(), 0);
    s.swapOutBytesPerSec = 1e300;
    EXPECT_EQ(s.projectedDailySwapWriteBytes(), std::numeric_limits<std::int64_t>::max());
}

// Worked penalties from a base of 100: warning −24, critical −50, usage 0.9 per point above 75%
// (capped at 22.5) and swap up to 28 as its share of physical memory goes from 15% to 85%.
// Elevated paging costs 4, thrashing 12 and low headroom 18. The score is rounded and clamped at
// 0.
TEST(VirtualMemorySnapshot, HealthScore) {
    struct Case {
        const char* name;
        MemoryPressureLevel level;
        std::int64_t physical, used, swapUsed;
        double swapIn, swapOut;
        std::int64_t available;  // on the swap volume, reserve 25 GB
        int score;
    } cases[] = {
        {"healthy", MemoryPressureLevel::normal, 100 * kGB, 50 * kGB, 0, 0, 0, 200 * kGB, 100},
        {"warning base", MemoryPressureLevel::warning, 100 * kGB, 50 * kGB, 0, 0, 0, 200 * kGB, 76},
        {"critical base", MemoryPressureLevel::critical, 100 * kGB, 50 * kGB, 0, 0, 0, 200 * kGB, 50},
        {"75% used: no usage penalty", MemoryPressureLevel::normal, 100 * kGB, 75 * kGB, 0, 0, 0, 200 * kGB, 100},
        {"76% used: 0.9", MemoryPressureLevel::normal, 100 * kGB, 76 * kGB, 0, 0, 0, 200 * kGB, 99},
        {"over physical: exactly 22.5", MemoryPressureLevel::normal, 100 * kGB, 130 * kGB, 0, 0, 0, 200 * kGB, 78},
        {"swap 15%: no penalty", MemoryPressureLevel::normal, 100 * kGB, 50 * kGB, 15 * kGB, 0, 0, 200 * kGB, 100},
        {"swap 85%: full 28", MemoryPressureLevel::normal, 100 * kGB, 50 * kGB, 85 * kGB, 0, 0, 200 * kGB, 72},
        {"swap 300%: still 28", MemoryPressureLevel::normal, 100 * kGB, 50 * kGB, 300 * kGB, 0, 0, 200 * kGB, 72},
        {"no physical memory: no usage or swap penalty", MemoryPressureLevel::normal, 0, 50 * kGB, 85 * kGB, 0, 0,
         200 * kGB, 100},
        {"elevated paging", MemoryPressureLevel::normal, 100 * kGB, 50 * kGB, 0, 1'500'000, 0, 200 * kGB, 96},
        {"thrashing", MemoryPressureLevel::normal, 100 * kGB, 50 * kGB, 0, 8'000'000, 8'000'000, 200 * kGB, 88},
        {"low headroom", MemoryPressureLevel::normal, 100 * kGB, 50 * kGB, 0, 0, 0, 1, 82},
        {"headroom reading 0 is not low", MemoryPressureLevel::normal, 100 * kGB, 50 * kGB, 0, 0, 0, 0, 100},
        // 76 - 13.5 - 6 - 4 = 52.5, halves away from zero
        {"worked example", MemoryPressureLevel::warning, 100 * kGB, 90 * kGB, 30 * kGB, 1'500'000, 0, 200 * kGB, 53},
        {"everything at once clamps at 0", MemoryPressureLevel::critical, 100 * kGB, 100 * kGB, 100 * kGB,
         8'000'000, 8'000'000, 1, 0},
    };
    for (const auto& c : cases) {
        auto s = healthySnapshot();
        s.pressureLevel = c.level;
        s.totalPhysicalBytes = c.physical;
        s.usedBytes = c.used;
        s.swapUsedBytes = c.swapUsed;
        s.swapInBytesPerSec = c.swapIn;
        s.swapOutBytesPerSec = c.swapOut;
        s.volumeHeadroom.availableBytes = c.available;
        EXPECT_EQ(s.healthScore(), c.score) << c.name;
    }
}

TEST(VirtualMemorySnapshot, FallbackSnapshotIsCompleteAndWellDefined) {
    // The fallback keeps only the timestamp, physical total and page size given. Everything else
    // is zero or empty, and headroom is the root volume with 0 bytes and a 25 GB reserve, so the
    // score is 100.
    auto s = VirtualMemorySnapshot::unavailable(at(5000), 16 * kGB, 4096);
    EXPECT_EQ(s.timestamp, at(5000));
    EXPECT_EQ(s.totalPhysicalBytes, 16 * kGB);
    EXPECT_EQ(s.pageSizeBytes, 4096);
    EXPECT_EQ(s.usedBytes, 0);
    EXPECT_EQ(s.freeBytes, 0);
    EXPECT_EQ(s.swapOutsTotal, 0u);
    EXPECT_EQ(s.pageOutsPerSec, 0.0);
    // Encryption that cannot be determined is not claimed.
    EXPECT_FALSE(s.swapEncrypted);
    EXPECT_TRUE(s.swapFiles.empty());
    EXPECT_EQ(s.pressureLevel, MemoryPressureLevel::normal);
    EXPECT_EQ(s.pressurePercent, 0.0);
    EXPECT_EQ(s.volumeHeadroom, (VolumeSwapHeadroom{"/", 0, 0, 0, 25 * kGB}));
    EXPECT_FALSE(s.unifiedGPU);
    EXPECT_EQ(s.usedPercent(), 0.0);
    EXPECT_EQ(s.compressionRatio(), 1.0);
    EXPECT_EQ(s.healthScore(), 100);
}

TEST(VirtualMemorySnapshot, JsonRoundTripInBothDateForms) {
    auto s = healthySnapshot();
    // The uint64 maximum must survive the round trip without loss.
    s.compressionsTotal = std::numeric_limits<std::uint64_t>::max();
    s.swapInsTotal = 12;
    s.swapInBytesPerSec = 1.25;
    s.swapFiles = {SwapFileEntry("swapfile0", "/swap/swapfile0", 1024, at(10)),
                   SwapFileEntry("zram0", "/dev/zram0", 2048, std::nullopt)};
    s.pressureLevel = MemoryPressureLevel::critical;
    s.pressurePercent = 93.5;
    s.unifiedGPU = UnifiedGPUMemorySnapshot("amdgpu", false, 1, 2, 3, 4.5, 6);

    // Both date styles must decode back to an equal snapshot, and each encoding holds 32 keys when
    // a GPU is present.
    for (auto style : {JSONDateStyle::secondsSince2001, JSONDateStyle::iso8601}) {
        auto j = s.toJson(style);
        EXPECT_EQ(j.size(), 32u);
        EXPECT_EQ(j["pressureLevel"], "critical");
        EXPECT_EQ(VirtualMemorySnapshot::fromJson(j, style), s);
    }
    EXPECT_EQ(s.toJson(JSONDateStyle::iso8601)["timestamp"], "2026-05-09T06:13:20Z");

    s.unifiedGPU.reset();
    // Without a GPU, the unifiedGPU key is left out instead of written as null.
    EXPECT_FALSE(s.toJson().contains("unifiedGPU"));
}

TEST(VirtualMemorySnapshot, ReportHoldsExactlyTheseKeys) {
    // Every figure differs from every other, so two keys swapped in the coding show up too.
    VirtualMemorySnapshot s;
    s.timestamp = at(800'000'000);
    s.totalPhysicalBytes = 17'179'869'184;
    s.pageSizeBytes = 4096;
    s.usedBytes = 9'000'000'000;
    s.appMemoryBytes = 6'000'000'000;
    s.wiredBytes = 2'000'000'000;
    s.compressedBytes = 1'000'000'000;
    s.cachedFilesBytes = 3'000'000'000;
    s.purgeableBytes = 100'000'000;
    s.freeBytes = 8'179'869'184;
    s.internalUncompressedBytes = 6'100'000'000;
    s.uncompressedInCompressorBytes = 2'500'000'000;
    s.compressionsTotal = std::numeric_limits<std::uint64_t>::max();
    s.decompressionsTotal = 77;
    s.swapInsTotal = 12;
    s.swapOutsTotal = 34;
    s.pageInsPerSec = 1.5;
    s.pageOutsPerSec = 2.5;
    s.swapInsPerSec = 3.5;
    s.swapOutsPerSec = 4.5;
    s.swapInBytesPerSec = 14'336;
    s.swapOutBytesPerSec = 18'432;
    s.sessionSwapWrittenBytes = 65'536;
    s.swapTotalBytes = 4'294'967'296;
    s.swapUsedBytes = 1'073'741'824;
    s.swapFreeBytes = 3'221'225'472;
    s.swapEncrypted = true;
    s.swapFiles = {SwapFileEntry("swapfile", "/swapfile", 2'147'483'648, at(799'999'200)),
                   SwapFileEntry("zram0", "/dev/zram0", 1'610'612'736, std::nullopt)};
    s.pressureLevel = MemoryPressureLevel::warning;
    s.pressurePercent = 61.25;
    s.volumeHeadroom = VolumeSwapHeadroom{"/", 500 * kGB, 200 * kGB, 190 * kGB, 25 * kGB};
    s.unifiedGPU = UnifiedGPUMemorySnapshot("amdgpu", false, 8'589'934'592, 536'870'912, 268'435'456, 4.75, 6);
    // The double swap rates are written with a trailing .0, and the second swap file carries no
    // modifiedAt key.
    const std::string sampleKeys =
        R"("timestamp":"2026-05-09T06:13:20Z","totalPhysicalBytes":17179869184,"pageSizeBytes":4096,)"
        R"("usedBytes":9000000000,"appMemoryBytes":6000000000,"wiredBytes":2000000000,)"
        R"("compressedBytes":1000000000,"cachedFilesBytes":3000000000,"purgeableBytes":100000000,)"
        R"("freeBytes":8179869184,"internalUncompressedBytes":6100000000,"uncompressedInCompressorBytes":2500000000,)"
        R"("compressionsTotal":18446744073709551615,"decompressionsTotal":77,"swapInsTotal":12,"swapOutsTotal":34,)"
        R"("pageInsPerSec":1.5,"pageOutsPerSec":2.5,"swapInsPerSec":3.5,"swapOutsPerSec":4.5,)"
        R"("swapInBytesPerSec":14336.0,"swapOutBytesPerSec":18432.0,"sessionSwapWrittenBytes":65536,)"
        R"("swapTotalBytes":4294967296,"swapUsedBytes":1073741824,"swapFreeBytes":3221225472,"swapEncrypted":true,)"
        R"("swapFiles":[)"
        R"({"id":"/swapfile","name":"swapfile","path":"/swapfile","sizeBytes":2147483648,)"
        R"("modifiedAt":"2026-05-09T06:00:00Z"},)"
        R"({"id":"/dev/zram0","name":"zram0","path":"/dev/zram0","sizeBytes":1610612736}],)"
        R"("pressureLevel":"warning","pressurePercent":61.25,)"
        R"("volumeHeadroom":{"volumePath":"/","totalBytes":500000000000,"availableBytes":200000000000,)"
        R"("importantAvailableBytes":190000000000,"recommendedMinimumFreeBytes":25000000000})";
    // The GPU-less copy shares every other key, so the two pinned texts differ only by the
    // unifiedGPU object.
    auto withoutGPU = s;
    withoutGPU.unifiedGPU.reset();

    MemoryHistoryPoint point;
    point.id = at(800'000'000);
    point.timestamp = at(800'000'002);
    point.usedPercent = 52.5;
    point.pressurePercent = 61.25;
    point.swapUsedGB = 1.25;
    point.compressedGB = 0.75;
    point.pageOutsPerSec = 2.5;
    point.swapInMBps = 3.0;
    point.swapOutMBps = 4.25;
    point.gpuInUseGB = 0.5;

    using pinned_json::pinned;
    pinned_json::expectPinned({
        pinned("currentSnapshot with a GPU", s,
               "{" + sampleKeys +
                   R"(,"unifiedGPU":{"deviceName":"amdgpu","hasUnifiedMemory":false,)"
                   R"("recommendedMaxWorkingSetBytes":8589934592,"allocatedSystemBytes":536870912,)"
                   R"("inUseSystemBytes":268435456,"deviceUtilizationPercent":4.75,"wiredLimitOverrideMB":6}})",
               JSONDateStyle::iso8601),
        pinned("currentSnapshot without a GPU", withoutGPU, "{" + sampleKeys + "}", JSONDateStyle::iso8601),
        pinned("recentHistory point", point,
               R"({"id":"2026-05-09T06:13:20Z","timestamp":"2026-05-09T06:13:22Z","usedPercent":52.5,)"
               R"("pressurePercent":61.25,"swapUsedGB":1.25,"compressedGB":0.75,"pageOutsPerSec":2.5,)"
               R"("swapInMBps":3.0,"swapOutMBps":4.25,"gpuInUseGB":0.5})",
               JSONDateStyle::iso8601),
    });
}

TEST(VirtualMemorySnapshot, LenientDecoding) {
    // The clock is read before and after decoding, because an empty object is stamped with the
    // current time.
    auto before = std::chrono::system_clock::now();
    auto empty = VirtualMemorySnapshot::fromJson(json::object());
    auto after = std::chrono::system_clock::now();
    EXPECT_GE(empty.timestamp, before);
    EXPECT_LE(empty.timestamp, after);
    // An empty object otherwise decodes to the fallback snapshot with a 0 physical total and a
    // 16,384-byte page size.
    auto expected = VirtualMemorySnapshot::unavailable(empty.timestamp, 0, 16'384);
    EXPECT_EQ(empty, expected);
    EXPECT_EQ(empty.healthScore(), 100);

    // Each unreadable key falls back alone; the rest still applies.
    auto j = healthySnapshot().toJson();
    j["usedBytes"] = "lots";
    j["swapInsTotal"] = -4;
    j["pressureLevel"] = "severe";
    // One bad element, the 5, discards the whole swap file list, including the valid first entry.
    j["swapFiles"] = json::array({SwapFileEntry("swapfile1", "/s/swapfile1", 1, std::nullopt).toJson(), 5});
    j["volumeHeadroom"] = json{{"volumePath", "/"}};
    j["unifiedGPU"] = json{{"deviceName", "incomplete"}};
    j["sessionSwapWrittenBytes"] = -10;
    j["extraKey"] = true;
    // Wrong types and negative counts become 0, and an unknown level becomes normal. Incomplete
    // headroom becomes unavailableRoot(), an incomplete GPU becomes absent, and the extra key is
    // ignored. Keys left intact keep their values.
    auto s = VirtualMemorySnapshot::fromJson(j);
    EXPECT_EQ(s.usedBytes, 0);
    EXPECT_EQ(s.swapInsTotal, 0u);
    EXPECT_EQ(s.pressureLevel, MemoryPressureLevel::normal);
    EXPECT_TRUE(s.swapFiles.empty());
    EXPECT_EQ(s.volumeHeadroom, VolumeSwapHeadroom::unavailableRoot());
    EXPECT_FALSE(s.unifiedGPU);
    EXPECT_EQ(s.sessionSwapWrittenBytes, 0);
    EXPECT_EQ(s.totalPhysicalBytes, 100 * kGB);
    EXPECT_EQ(s.timestamp, healthySnapshot().timestamp);

    // Only a non-object at the top level throws.
    EXPECT_THROW(VirtualMemorySnapshot::fromJson(json::array()), platform::json::DecodeError);
}

TEST(MemoryHistoryPoint, UnitsFromSnapshot) {
    auto s = healthySnapshot();
    s.usedBytes = 150 * kGB;
    s.pressurePercent = 93.25;
    s.swapUsedBytes = 2'500'000'000;
    s.compressedBytes = 750'000'000;
    s.pageOutsPerSec = -3.5;
    s.swapInBytesPerSec = 3 * 1'048'576.0;
    s.swapOutBytesPerSec = -1'048'576.0;
    s.unifiedGPU = UnifiedGPUMemorySnapshot("g", true, 0, 0, 1'500'000'000, 0, 0);

    // Percent is clamped to 100. GB uses 10^9 bytes and MB/s uses 2^20 bytes, with negative swap
    // rates clamped to 0. GPU in-use comes from inUseSystemBytes.
    MemoryHistoryPoint p(s);
    EXPECT_EQ(p.id, s.timestamp);
    EXPECT_EQ(p.timestamp, s.timestamp);
    EXPECT_EQ(p.usedPercent, 100.0);
    EXPECT_EQ(p.pressurePercent, 93.25);
    EXPECT_DOUBLE_EQ(p.swapUsedGB, 2.5);      // 10^9 bytes
    EXPECT_DOUBLE_EQ(p.compressedGB, 0.75);   // 10^9 bytes
    EXPECT_EQ(p.pageOutsPerSec, -3.5);        // copied unchanged
    EXPECT_DOUBLE_EQ(p.swapInMBps, 3.0);      // 2^20 bytes
    EXPECT_EQ(p.swapOutMBps, 0.0);            // negative rate counts as 0
    EXPECT_DOUBLE_EQ(p.gpuInUseGB, 1.5);

    s.unifiedGPU.reset();
    // Without a GPU, the history point records 0 GB.
    EXPECT_EQ(MemoryHistoryPoint(s).gpuInUseGB, 0.0);
}

TEST(MemoryHistoryPoint, JsonRoundTripAndLenientDecoding) {
    MemoryHistoryPoint p(healthySnapshot());
    EXPECT_EQ(MemoryHistoryPoint::fromJson(p.toJson()), p);

    // A missing timestamp takes the id's value, an unreadable percent becomes 0, and the integer 2
    // is accepted as 2.0.
    auto decoded = MemoryHistoryPoint::fromJson(json{{"id", 1234.0}, {"usedPercent", "high"}, {"swapInMBps", 2}});
    EXPECT_EQ(decoded.id, at(1234));
    EXPECT_EQ(decoded.timestamp, decoded.id);
    EXPECT_EQ(decoded.usedPercent, 0.0);
    EXPECT_EQ(decoded.swapInMBps, 2.0);

    auto before = std::chrono::system_clock::now();
    // An empty object stamps both id and timestamp with the current time; a non-object such as 3
    // throws.
    auto empty = MemoryHistoryPoint::fromJson(json::object());
    EXPECT_GE(empty.id, before);
    EXPECT_EQ(empty.timestamp, empty.id);
    EXPECT_THROW(MemoryHistoryPoint::fromJson(json(3)), platform::json::DecodeError);
}

TEST(MountedStorageVolume, IdIsTheMountPath) {
    // The id is taken from the mount path, the second argument.
    MountedStorageVolume v("Data", "/media/me/Data", "/media/me/Data/.Hivelo-Pools", 10, 5, false);
    EXPECT_EQ(v.id, "/media/me/Data");
    EXPECT_EQ(v.poolDirectoryPath, "/media/me/Data/.Hivelo-Pools");
}
