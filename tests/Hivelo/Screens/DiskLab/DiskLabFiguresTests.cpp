// What the disk lab works out apart from its widgets: the sub-tab a stored value names, the
// clamped sizes and steps of the size controls, the stress size a row offers, the pools' totals
// and the result lines.
#include "Hivelo/Screens/DiskLab/DiskLabFigures.h"
#include "QuilKit/Foundation/QuilGlassTokens.h"

#include <gtest/gtest.h>

#include <limits>

namespace {

using namespace hivelo;
using quil::QuilLanguage;

// The stored value must match a tab's raw name exactly: a different case, a trailing space, an
// unknown name such as "ramDisk" and the empty string all fall back to virtualDisks.
TEST(DiskLabFigures, AStoredSubTabNamingNoCaseIsTheFirst) {
    const struct {
        const char* raw;
        DiskLabSubTab tab;
    } cases[] = {
        {"virtualDisks", DiskLabSubTab::virtualDisks}, {"benchmark", DiskLabSubTab::benchmark},
        {"swapRescue", DiskLabSubTab::swapRescue},     {"", DiskLabSubTab::virtualDisks},
        {"SwapRescue", DiskLabSubTab::virtualDisks},   {"swapRescue ", DiskLabSubTab::virtualDisks},
        {"ramDisk", DiskLabSubTab::virtualDisks},
    };
    for (const auto& c : cases) EXPECT_EQ(diskLabSubTab(c.raw), c.tab) << '"' << c.raw << '"';
    // Every tab survives a round trip through its raw value.
    for (DiskLabSubTab tab : kAllDiskLabSubTabs) EXPECT_EQ(diskLabSubTab(rawValue(tab)), tab);
}

// Each ClampedSizeMB pairs the upper bound with the clamped size. Pools have floors of 1024 for
// the bound and 256 for the size, RAM disks 512 and 128; a limit of 600 raises the pool bound to
// 1024 but keeps the RAM disk's at 600, and a stored 200 becomes 256 for a pool but stays 200 for
// a RAM disk.
TEST(DiskLabFigures, SizeControlsClampTheStoredSizeIntoARangeThatIsNeverEmpty) {
    const struct {
        std::int64_t limitMB;
        std::int64_t storedMB;
        ClampedSizeMB pool;
        ClampedSizeMB ramDisk;
    } cases[] = {
        // Small machines still get the floors: 1024 for pools, 512 for RAM disks.
        {512, 100, {1024, 256}, {512, 128}},
        {0, 0, {1024, 256}, {512, 128}},
        {600, 100'000, {1024, 1024}, {600, 600}},
        {-5, -40, {1024, 256}, {512, 128}},
        {24'576, 8'192, {24'576, 8'192}, {24'576, 8'192}},
        {24'576, 200, {24'576, 256}, {24'576, 200}},
        {24'576, 30'000, {24'576, 24'576}, {24'576, 24'576}},
    };
    for (const auto& c : cases) {
        DynamicLimitsProfile limits;
        limits.maxDiskPoolMB = c.limitMB;
        limits.maxRAMDiskMB = c.limitMB;
        EXPECT_EQ(poolCreatorSize(limits, c.storedMB), c.pool) << c.limitMB << " / " << c.storedMB;
        EXPECT_EQ(ramDiskCardSize(limits, c.storedMB), c.ramDisk) << c.limitMB << " / " << c.storedMB;
    }
}

// Steps are 256 below 8192, 1024 from 8192 and 4096 from 65536.
TEST(DiskLabFigures, PoolSliderStepsGrowWithTheMaximumAndSnapFrom256) {
    const struct {
        std::int64_t maxMB;
        std::int64_t step;
    } steps[] = {{1024, 256}, {8191, 256}, {8192, 1024}, {65'535, 1024}, {65'536, 4096}, {1'048'576, 4096}};
    for (const auto& c : steps) EXPECT_EQ(poolSliderStepMB(c.maxMB), c.step) << c.maxMB;

    // The slider snaps to 256 + k·step, clamped into 256 ... max, and the maximum stays reachable:
    // with max 8192, 7900 lies 476 above 7424 and 292 below 8192, so 8192 is stored; 1700 lies 420
    // above 1280, nearer than 2304. With max 1024, 383 rounds to 256 and 385 to 512.
    const struct {
        double value;
        std::int64_t maxMB;
        std::int64_t stored;
    } moves[] = {
        {256, 1024, 256},      {383, 1024, 256},       {385, 1024, 512},     {1024, 1024, 1024},
        {100, 1024, 256},      {5000, 1024, 1024},     // outside the range
        {1700, 8192, 1280},    {7900, 8192, 8192},     // the maximum is off the steps yet reachable
        {7424, 8192, 7424},    {70'000, 65'536, 65'536},
    };
    for (const auto& c : moves) EXPECT_EQ(poolSliderStoredMB(c.value, c.maxMB), c.stored) << c.value << " of " << c.maxMB;
}

// A preset in GB targets preset × 1024 MB capped at the maximum, so 1, 2, 4 and 32 all target 1024
// and all light when the size sits at that maximum; below it a preset lights only when its
// megabytes equal the clamped size, as 8 GB does for 8192.
TEST(DiskLabFigures, PresetsAboveTheMaximumAllTargetItAndLightTogether) {
    const ClampedSizeMB atMax{1024, 1024};
    for (std::int64_t preset : {1, 2, 4, 32}) {
        EXPECT_EQ(poolPresetTargetMB(preset, 1024), 1024) << preset;
        EXPECT_TRUE(isPoolPresetActive(preset, atMax)) << preset;
    }
    const ClampedSizeMB eight{24'576, 8'192};
    EXPECT_TRUE(isPoolPresetActive(8, eight));
    EXPECT_FALSE(isPoolPresetActive(4, eight));
    EXPECT_FALSE(isPoolPresetActive(16, eight));
    EXPECT_FALSE(isPoolPresetActive(4, ClampedSizeMB{24'576, 5'120})) << "a slider size between presets lights none";
    // The int64 maximum as a preset must cap at the maximum rather than wrap when scaled to MB.
    EXPECT_EQ(poolPresetTargetMB(std::numeric_limits<std::int64_t>::max(), 24'576), 24'576) << "no overflow";
}

// A stored size that is not among the presets shows the first preset; with no presets it shows
// 1024.
TEST(DiskLabFigures, TheStressSizeShownIsAnOfferedOne) {
    const std::vector<std::int64_t> presets{1024, 2048, 4096, 8192};
    EXPECT_EQ(shownStressWriteMB(3072, presets), 1024);
    EXPECT_EQ(shownStressWriteMB(4096, presets), 4096);
    EXPECT_EQ(shownStressWriteMB(3072, {}), 1024);
    EXPECT_EQ(shownStressWriteMB(512, {512}), 512);
}

// Totals sum both fields and print in decimal units, so 3,221,225,472 bytes read 3.22 GB and
// 16,384 read 16.4 KB; a sum past the int64 maximum stops at it.
TEST(DiskLabFigures, TotalsAddSizesAndDiskUseInDecimalUnits) {
    DiskPoolAllocation a, b;
    a.sizeBytes = 2'147'483'648;
    b.sizeBytes = 1'073'741'824;
    a.actualDiskBytes = b.actualDiskBytes = 8'192;
    const DiskPoolTotals totals = diskPoolTotals({a, b});
    EXPECT_EQ(totals, (DiskPoolTotals{3'221'225'472, 16'384}));
    EXPECT_EQ(diskPoolTotalsText(totals, QuilLanguage::en), "Virtual: 3.22 GB · On Disk: 16.4 KB");
    EXPECT_EQ(diskPoolTotalsText(totals, QuilLanguage::tr), "Sanal: 3.22 GB · Diskte: 16.4 KB");
    EXPECT_EQ(diskPoolTotals({}), (DiskPoolTotals{0, 0}));
    a.sizeBytes = std::numeric_limits<std::int64_t>::max();
    EXPECT_EQ(diskPoolTotals({a, b}).virtualBytes, std::numeric_limits<std::int64_t>::max()) << "saturates";
}

// Throughputs round to whole MB/s (811.6 → 812, 5120.6 → 5121); a matching checksum reads OK in
// the success colour, else CHANGED in warning; 1,086,324,736 bytes show as 1.09 GB and
// 34,359,738,368 as 34.36 GB.
TEST(DiskLabFigures, ResultLines) {
    PoolVerificationReport check;
    check.readThroughputMBps = 811.6;
    check.verifiedPages = 64;
    check.checksumHex = "9f2c41d0";
    check.matchedOriginalChecksum = true;
    EXPECT_EQ(poolVerificationLine(check), "Verify: 812 MB/s · 64 sample pages · SHA 9f2c41d0 (OK)");
    EXPECT_EQ(poolVerificationColor(check), quil::QuilGlassTokens::success);
    check.matchedOriginalChecksum = false;
    EXPECT_EQ(poolVerificationLine(check), "Verify: 812 MB/s · 64 sample pages · SHA 9f2c41d0 (CHANGED)");
    EXPECT_EQ(poolVerificationColor(check), quil::QuilGlassTokens::warning);

    PoolStressReport stress;
    stress.writeThroughputMBps = 1843.4;
    stress.readThroughputMBps = 5120.6;
    stress.actualDiskBytesAfter = 1'086'324'736;
    EXPECT_EQ(poolStressLine(stress, QuilLanguage::en),
              "Stress Write: 1843 MB/s · Readback: 5121 MB/s · Disk backing now 1.09 GB");
    EXPECT_EQ(poolStressLine(stress, QuilLanguage::tr),
              "Stres Yazma: 1843 MB/s · Geri Okuma: 5121 MB/s · Disk kullanımı: 1.09 GB");

    DiskPoolAllocation pool;
    pool.name = "QuilPool";
    pool.sizeBytes = 34'359'738'368;
    EXPECT_EQ(poolTitleLine(pool), "QuilPool  \u2022  34.36 GB");
}

// Selection compares the pool folder string exactly: a trailing slash or the mount path alone
// selects nothing.
TEST(DiskLabFigures, AVolumeIsSelectedOnlyByItsExactPoolFolder) {
    const MountedStorageVolume volume("T7", "/media/ada/T7", "/media/ada/T7/.Hivelo-Pools", 0, 0, false);
    EXPECT_TRUE(isSelectedStorageVolume(volume, "/media/ada/T7/.Hivelo-Pools"));
    EXPECT_FALSE(isSelectedStorageVolume(volume, "/media/ada/T7/.Hivelo-Pools/"));
    EXPECT_FALSE(isSelectedStorageVolume(volume, "/media/ada/T7"));
}

}  // namespace
