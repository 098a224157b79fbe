/*
 * Tests how HardwareAdaptiveLimits::compute derives ceilings and preset lists from a
 * HardwareCapabilitySnapshot. These cover sparse disks, the disk pool, stress writes, benchmarks,
 * offload waves, RAM disks, the swap reserve and frozen-app counts. The snapshot's constructor
 * clamps its inputs first. compute then scales each limit with RAM or with disk space left after
 * the swap reserve, falling to floors on small machines or full volumes and stopping at fixed caps
 * for huge inputs. DynamicLimitsProfile's formatters turn the MB and GB figures into text.
 */
#include "HiveloCore/Memory/HardwareAdaptiveLimits.h"

#include <gtest/gtest.h>

#include <limits>

using namespace hivelo;
using Presets = std::vector<std::int64_t>;

namespace {
// GiB is binary and GB decimal: RAM is given in GiB, volumes in GB.
constexpr std::int64_t GiB = 1'073'741'824;
constexpr std::int64_t GB = 1'000'000'000;
}  // namespace

TEST(HardwareCapabilitySnapshot, InitialiserClamps) {
    // 512 MiB of RAM is raised to a 1 GiB floor, each negative figure to 0, and a reserve of 2 GB
    // to 5.
    HardwareCapabilitySnapshot s(512 * 1024 * 1024, -1, -2, -3, -4, -5, false, 2);
    EXPECT_EQ(s.totalPhysicalRAMBytes, GiB);
    EXPECT_EQ(s.freeRAMBytes, 0);
    EXPECT_EQ(s.systemDiskTotalBytes, 0);
    EXPECT_EQ(s.systemDiskAvailableBytes, 0);
    EXPECT_EQ(s.targetVolumeTotalBytes, 0);
    EXPECT_EQ(s.targetVolumeAvailableBytes, 0);
    EXPECT_FALSE(s.targetVolumeIsInternal);
    EXPECT_EQ(s.swapHeadroomReserveGB, 5);
}

TEST(HardwareAdaptiveLimits, SixteenGigabyteLaptop) {
    auto p = HardwareAdaptiveLimits::compute(
        HardwareCapabilitySnapshot(16 * GiB, 4 * GiB, 494'384'795'648, 200 * GB, 494'384'795'648, 200 * GB, true, 25));
    EXPECT_EQ(p.maxSparseDiskGB, 144);
    EXPECT_EQ(p.sparseDiskPresetsGB, (Presets{2, 8, 16, 48, 96, 144}));
    // 147,456 MB is 144 × 1024, matching the 144 GB sparse-disk maximum, and the disk-pool presets
    // end there too.
    EXPECT_EQ(p.maxDiskPoolMB, 147'456);
    EXPECT_EQ(p.diskPoolPresetsGB, (Presets{2, 8, 16, 48, 96, 144}));
    EXPECT_EQ(p.maxStressWriteMB, 4096);
    EXPECT_EQ(p.stressWritePresetsMB, (Presets{512, 1024, 2048, 4096}));
    EXPECT_EQ(p.maxBenchmarkMB, 4096);
    EXPECT_EQ(p.benchmarkPresetsMB, (Presets{256, 512, 1024, 2048, 4096}));
    // 12,288 MB is 12 GiB, three quarters of the 16 GiB of RAM; the three offload defaults sit
    // below it.
    EXPECT_EQ(p.maxOffloadWaveMB, 12'288);
    EXPECT_EQ(p.offloadPresetsGB, (Presets{2, 4, 8, 12}));
    EXPECT_EQ(p.gentleOffloadDefaultMB, 1024);
    EXPECT_EQ(p.balancedOffloadDefaultMB, 2048);
    EXPECT_EQ(p.deepOffloadDefaultMB, 5120);
    EXPECT_EQ(p.maxRAMDiskMB, 2432);
    EXPECT_EQ(p.ramDiskPresetsMB, (Presets{512, 1024, 2048}));
    EXPECT_EQ(p.maxSwapReserveGB, 175);
    EXPECT_EQ(p.maxMinAppMemoryMB, 8192);
    EXPECT_EQ(p.maxConcurrentFrozenApps, 30);

    // defaultOffloadMB returns the per-mode default fields checked above.
    EXPECT_EQ(p.defaultOffloadMB(OffloadMode::gentleFreeze), 1024);
    EXPECT_EQ(p.defaultOffloadMB(OffloadMode::balancedPulse), 2048);
    EXPECT_EQ(p.defaultOffloadMB(OffloadMode::deepSwapOffload), 5120);
}

TEST(HardwareAdaptiveLimits, SixtyFourGigabyteWorkstationWithExternalTarget) {
    auto p = HardwareAdaptiveLimits::compute(HardwareCapabilitySnapshot(64 * GiB, 20 * GiB, 1'000 * GB, 600 * GB,
                                                                        2'000 * GB, 1'500 * GB, false, 25));
    EXPECT_EQ(p.maxSparseDiskGB, 1232);
    EXPECT_EQ(p.sparseDiskPresetsGB, (Presets{2, 12, 48, 128, 512, 1232}));
    // 1,269,760 MB is 1240 GB, where the disk-pool presets end, while the sparse-disk presets end
    // at their own 1232 GB maximum.
    EXPECT_EQ(p.maxDiskPoolMB, 1'269'760);
    EXPECT_EQ(p.diskPoolPresetsGB, (Presets{2, 12, 48, 128, 512, 1240}));
    // 49,152 MB is 48 GiB, three quarters of 64 GiB.
    EXPECT_EQ(p.maxOffloadWaveMB, 49'152);
    EXPECT_EQ(p.offloadPresetsGB, (Presets{2, 4, 12, 16, 32, 48}));
    EXPECT_EQ(p.gentleOffloadDefaultMB, 3584);
    EXPECT_EQ(p.balancedOffloadDefaultMB, 9728);
    EXPECT_EQ(p.deepOffloadDefaultMB, 20'480);
    EXPECT_EQ(p.maxRAMDiskMB, 12'288);
    EXPECT_EQ(p.maxSwapReserveGB, 400);
    EXPECT_EQ(p.maxConcurrentFrozenApps, 64);
}

TEST(HardwareAdaptiveLimits, SmallMachineCountsAsFourGigabytes) {
    auto p = HardwareAdaptiveLimits::compute(
        HardwareCapabilitySnapshot(3 * GiB, 1 * GiB, 1'000 * GB, 800 * GB, 1'000 * GB, 800 * GB, true, 25));
    // 3 GiB counts as 4 GiB, so the wave maximum is three quarters of 4096 MB.
    EXPECT_EQ(p.maxOffloadWaveMB, 3072);
    EXPECT_EQ(p.deepOffloadDefaultMB, 4096);  // above the wave maximum on purpose
    EXPECT_EQ(p.maxStressWriteMB, 2048);
    EXPECT_EQ(p.maxMinAppMemoryMB, 4096);
    EXPECT_EQ(p.maxConcurrentFrozenApps, 30);
    // With 1 GiB free the RAM-disk ceiling is the 512 MB floor.
    EXPECT_EQ(p.maxRAMDiskMB, 512);
    EXPECT_EQ(p.ramDiskPresetsMB, (Presets{512}));
}

TEST(HardwareAdaptiveLimits, FullVolumeFallsToTheFloors) {
    auto p = HardwareAdaptiveLimits::compute(
        HardwareCapabilitySnapshot(16 * GiB, 4 * GiB, 500 * GB, 20 * GB, 500 * GB, 20 * GB, true, 25));
    // 20 GB available against a 25 GB reserve leaves each disk-based limit at its floor.
    EXPECT_EQ(p.maxSparseDiskGB, 8);
    EXPECT_EQ(p.sparseDiskPresetsGB, (Presets{2, 4, 8}));
    EXPECT_EQ(p.maxDiskPoolMB, 1024);
    EXPECT_EQ(p.diskPoolPresetsGB, (Presets{2}));
    EXPECT_EQ(p.maxOffloadWaveMB, 2048);
    EXPECT_EQ(p.offloadPresetsGB, (Presets{2}));
    EXPECT_EQ(p.maxStressWriteMB, 1024);
    EXPECT_EQ(p.stressWritePresetsMB, (Presets{256, 512, 1024}));
    EXPECT_EQ(p.maxBenchmarkMB, 512);
    EXPECT_EQ(p.gentleOffloadDefaultMB, 1024);
    EXPECT_EQ(p.balancedOffloadDefaultMB, 2048);
    EXPECT_EQ(p.deepOffloadDefaultMB, 4096);
}

TEST(HardwareAdaptiveLimits, HugeFiguresStayWithinTheCeilings) {
    constexpr auto big = std::numeric_limits<std::int64_t>::max();
    auto p = HardwareAdaptiveLimits::compute(HardwareCapabilitySnapshot(big, big, big, big, big, big, true, 25));
    // Each limit stops at its named ceiling or fixed cap instead of overflowing.
    EXPECT_EQ(p.maxSparseDiskGB, HardwareAdaptiveLimits::apfsMaxSparseDiskGB);
    EXPECT_EQ(p.sparseDiskPresetsGB, (Presets{2, 16, 96, 384, 2048, 8192}));
    EXPECT_EQ(p.maxDiskPoolMB, HardwareAdaptiveLimits::posixMaxSingleMmapMB);
    EXPECT_EQ(p.maxStressWriteMB, 32'768);
    EXPECT_EQ(p.maxBenchmarkMB, 8192);
    EXPECT_EQ(p.maxConcurrentFrozenApps, 100);
    EXPECT_GT(p.maxOffloadWaveMB, 0);
    EXPECT_GT(p.maxSwapReserveGB, 0);

    // A reserve too large for 64 bits once in bytes saturates and leaves nothing above it.
    auto reserved = HardwareAdaptiveLimits::compute(HardwareCapabilitySnapshot(16 * GiB, 4 * GiB, 1'000 * GB,
                                                                               800 * GB, 1'000 * GB, 800 * GB, true, big));
    // The same floors as a full volume.
    EXPECT_EQ(reserved.maxSparseDiskGB, 8);
    EXPECT_EQ(reserved.maxDiskPoolMB, 1024);
    EXPECT_EQ(reserved.maxOffloadWaveMB, 2048);
}

// Under 1024 the unit stays and negatives pass through. From 1024 up the value is divided into the
// next unit with one decimal, and a whole result drops it: 2048 gives 2, 2099 (2.05 less a little)
// gives 2, 2100 gives 2.1 and 1232 gives 1.2. 1,048,576 MB steps twice to "1.0 TB", keeping its
// decimal, while formatGB stops at TB and prints "1024 TB".
TEST(DynamicLimitsProfile, Formatting) {
    struct Case {
        std::int64_t value;
        const char* mb;
        const char* gb;
    } cases[] = {
        {512, "512 MB", "512 GB"},   {-5, "-5 MB", "-5 GB"},        {1536, "1.5 GB", "1.5 TB"},
        {2048, "2 GB", "2 TB"},      {1'048'576, "1.0 TB", "1024 TB"}, {144, "144 MB", "144 GB"},
        {1024, "1 GB", "1 TB"},      {1232, "1.2 GB", "1.2 TB"},    {2099, "2 GB", "2 TB"},
        {2100, "2.1 GB", "2.1 TB"},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(DynamicLimitsProfile::formatMB(c.value), c.mb) << c.value;
        EXPECT_EQ(DynamicLimitsProfile::formatGB(c.value), c.gb) << c.value;
    }
}
