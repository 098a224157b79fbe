// Values computed from the published state on every read: low-power mode, memory given back
// by frozen applications, leaks, idle browser renderers and the hardware-adaptive limits.
#include "ViewModelEnvironment.h"

#include "HiveloCore/Memory/HardwareAdaptiveLimits.h"
#include "HiveloCore/Memory/HardwareCapabilitySnapshot.h"

#include <gtest/gtest.h>

using hivelo::AppMemoryGroup;
using hivelo::HiveloConfiguration;
using hivelo::MountedStorageVolume;
using hivelo::ProcessMemoryRow;
using viewmodeltest::ViewModelEnvironment;

namespace {

// Low-power background mode is on only when the setting is on and no studio window, popover or
// floating HUD is visible.
TEST(ViewModelDerivedValues, LowPowerModeNeedsTheSettingAndNoSurface) {
    struct Case {
        bool setting, studio, popover, hud, expected;
    };
    // The first case is the only one expected to be true. Each later case either makes one surface
    // visible or turns the setting off.
    const Case cases[] = {
        {true, false, false, false, true},  {true, false, false, true, false}, {true, false, true, false, false},
        {true, true, false, false, false},  {false, false, false, false, false},
    };
    // One environment serves every case; each case sets all four inputs, so no state carries over
    // between them.
    ViewModelEnvironment env;
    auto& vm = env.start();
    for (const auto& c : cases) {
        vm.modifyConfig([&](HiveloConfiguration& config) { config.lowPowerWhenBackgrounded = c.setting; });
        vm.setStudioWindowVisible(c.studio);
        vm.setPopoverVisible(c.popover);
        vm.updateFloatingHUDState(c.hud, std::nullopt, false);
        EXPECT_EQ(vm.isInLowPowerBackgroundMode(), c.expected)
            << c.setting << c.studio << c.popover << c.hud;
    }
}

// Builds a group whose display name copies its id; resident size defaults to 0 for groups measured
// by footprint.
AppMemoryGroup group(std::string id, bool frozen, std::optional<std::int64_t> baseline, std::int64_t footprint,
                     std::int64_t resident = 0) {
    AppMemoryGroup g;
    g.id = std::move(id);
    g.displayName = g.id;
    g.isFrozenByHivelo = frozen;
    g.frozenBaselineBytes = baseline;
    g.totalFootprintBytes = footprint;
    g.totalResidentBytes = resident;
    return g;
}

// For each frozen group with a baseline, the reclaimed amount is baseline minus current size,
// never below 0. Current size is the footprint, or the resident size when the footprint is 0: 700
// M + 0 + 300 M = 1,000,000,000.
TEST(ViewModelDerivedValues, ReclaimedMemoryCountsOnlyWhatFrozenGroupsGaveBack) {
    ViewModelEnvironment env;
    auto& vm = env.start();
    vm.setAppGroups({
        group("shrank", true, 1'000'000'000, 300'000'000),            // 700 MB back
        group("grew", true, 1'000'000'000, 1'200'000'000),            // nothing
        group("measured by resident size", true, 500'000'000, 0, 200'000'000),  // 300 MB back
        group("no baseline", true, std::nullopt, 1),
        group("not frozen", false, 900'000'000, 1),
    });
    EXPECT_EQ(vm.totalReclaimedFromFrozenAppsBytes(), 1'000'000'000);
}

// Counts trends flagged as suspected leaks: "a" and "c", so 2.
TEST(ViewModelDerivedValues, SuspectedLeaksAreCounted) {
    ViewModelEnvironment env;
    auto& vm = env.start();
    hivelo::AppMemoryTrend leaking, steady;
    leaking.isSuspectedLeak = true;
    vm.setAppTrends({{"a", leaking}, {"b", steady}, {"c", leaking}});
    EXPECT_EQ(vm.suspectedLeakCount(), 2);
}

// Builds a renderer helper row with the same byte count in all three size fields and all other
// figures fixed.
ProcessMemoryRow renderer(std::int32_t pid, std::int64_t bytes) {
    return ProcessMemoryRow(pid, 1, 1000, "Chromium Helper (Renderer)", "", bytes, bytes, bytes, 0, 0, 0, 0, 0.5, 0,
                            false, true);
}

// A browser group is recognized by the display name "Chromium"; its lead pid is fixed at 1.
AppMemoryGroup browser(std::string id, std::vector<ProcessMemoryRow> children) {
    AppMemoryGroup g;
    g.id = std::move(id);
    g.displayName = "Chromium";
    g.leadPID = 1;
    g.childProcesses = std::move(children);
    return g;
}

// Renderers of 150,000,000 bytes or more count and 149,999,999 does not. They are listed largest
// first inside each group, with groups kept in their given order: 23 (400 M), 21 (150 M), then 31
// (150 M), for 700,000,000 bytes in total.
TEST(ViewModelDerivedValues, IdleRenderersFromTheMinimumUpLargestFirstInGroupOrder) {
    ViewModelEnvironment env;
    auto& vm = env.start();
    EXPECT_EQ(vm.freezableBrowserRendererCount(), 0);
    EXPECT_EQ(vm.freezableBrowserRendererBytes(), 0);

    AppMemoryGroup notABrowser = browser("editor", {renderer(10, 900'000'000)});
    // Renaming to "Editor" excludes the group even though its child is a 900 MB renderer.
    notABrowser.displayName = "Editor";
    vm.setAppGroups({
        browser("first", {renderer(21, 150'000'000), renderer(22, 149'999'999), renderer(23, 400'000'000)}),
        notABrowser,
        browser("second", {renderer(31, 150'000'000)}),
    });
    std::vector<std::int32_t> pids;
    for (const auto& entry : vm.freezableBrowserRendererProcesses()) pids.push_back(entry.process.pid);
    EXPECT_EQ(pids, (std::vector<std::int32_t>{23, 21, 31}));
    EXPECT_EQ(vm.freezableBrowserRendererProcesses()[2].group.id, "second");
    EXPECT_EQ(vm.freezableBrowserRendererCount(), 3);
    EXPECT_EQ(vm.freezableBrowserRendererBytes(), 700'000'000);
}

MountedStorageVolume volume(std::string mountPath, std::string poolFolder, std::int64_t total, std::int64_t available,
                            bool internal) {
    return MountedStorageVolume(mountPath, mountPath, std::move(poolFolder), total, available, internal);
}

// Limits use the figures of the volume holding the pool folder. The folder is matched by a
// volume's pool folder or by its mount path as a whole path component; failing that the first
// internal volume is used, and with none the swap volume's headroom counts as internal.
TEST(ViewModelDerivedValues, LimitsTakeTheVolumeOfThePoolFolder) {
    ViewModelEnvironment env;
    auto& vm = env.start();
    const std::int64_t GB = 1'000'000'000;
    const std::string root = HiveloConfiguration::defaultPoolDirectoryURL().string();
    const auto rootVolume = volume("/", root, 1'000 * GB, 400 * GB, true);
    const auto fast = volume("/media/u/Fast", "/media/u/Fast/.Hivelo-Pools", 2'000 * GB, 1'500 * GB, false);
    const auto other = volume("/media/u/Other", "/media/u/Other/.Hivelo-Pools", 300 * GB, 100 * GB, true);

    // Recomputes the limits from the same live inputs, swapping in the chosen volume's total,
    // available and internal figures.
    auto expected = [&](std::int64_t total, std::int64_t available, bool internal) {
        const auto& s = vm.snapshot();
        return hivelo::HardwareAdaptiveLimits::compute(hivelo::HardwareCapabilitySnapshot(
            vm.hardwareProfile().physicalBytes, s.freeBytes, s.volumeHeadroom.totalBytes,
            s.volumeHeadroom.availableBytes, total, available, internal, vm.config().swapHeadroomReserveGB));
    };
    struct Case {
        const char* poolFolder;  // empty: the default folder
        std::vector<MountedStorageVolume> volumes;
        const MountedStorageVolume* target;  // none: the swap volume's figures
    };
    const Case cases[] = {
        {"", {fast, rootVolume}, &rootVolume},                      // by its pool folder
        {"/media/u/Fast/Pools", {rootVolume, fast}, &fast},         // by its mount path
        {"/media/u/Fastest/Pools", {fast, other, rootVolume}, &other},  // not a prefix: the first internal one
        {"/srv/pools", {fast}, nullptr},
        {"", {}, nullptr},
    };
    for (const auto& c : cases) {
        // An empty folder restores the default pool folder.
        vm.modifyConfig([&](HiveloConfiguration& config) { config.customPoolDirectory = c.poolFolder; });
        vm.setMountedVolumes(c.volumes);
        const auto limits = vm.dynamicLimits();
        const auto& headroom = vm.snapshot().volumeHeadroom;
        EXPECT_EQ(limits, c.target ? expected(c.target->totalBytes, c.target->availableBytes, c.target->isInternal)
                                   : expected(headroom.totalBytes, headroom.availableBytes, true))
            << c.poolFolder;
        // The three maximum-safe accessors return the matching fields of dynamicLimits.
        EXPECT_EQ(vm.maxSafeDiskPoolMB(), limits.maxDiskPoolMB);
        EXPECT_EQ(vm.maxSafeRAMDiskMB(), limits.maxRAMDiskMB);
        EXPECT_EQ(vm.maxSafeSparseDiskGB(), limits.maxSparseDiskGB);
    }
    // The cases choose volumes whose figures give different limits.
    EXPECT_NE(expected(fast.totalBytes, fast.availableBytes, false), expected(other.totalBytes, other.availableBytes, true));
}

}  // namespace
