// How a change of the settings travels: saved once, reported once, a stale profile dropped,
// the loop restarted only for a real change of interval, the offload tab's mirrors, the tabs.
#include "ViewModelEnvironment.h"

#include "HiveloCore/Configuration/QuilWorkloadProfile.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <limits>

using hivelo::HiveloConfiguration;
using hivelo::OffloadMode;
using hivelo::RAMStudioTab;
using hivelo::RAMStudioViewModel;
using viewmodeltest::ViewModelEnvironment;
namespace fs = std::filesystem;

namespace {

// Assigning the record already held still emits configChanged but is neither saved nor reported; a
// real edit is then reported and saved exactly once.
TEST(ViewModelSettings, EqualRecordNotifiesButNeitherSavesNorReports) {
    ViewModelEnvironment env;
    auto& vm = env.start();
    int configSignals = 0;
    QObject::connect(&vm, &RAMStudioViewModel::configChanged, [&] { ++configSignals; });

    vm.setConfig(vm.config());
    EXPECT_EQ(configSignals, 1);
    EXPECT_TRUE(env.configUpdates.empty());
    EXPECT_FALSE(fs::exists(env.configFile()));

    vm.modifyConfig([](HiveloConfiguration& c) { c.hideDockIcon = true; });
    ASSERT_EQ(env.configUpdates.size(), 1u);
    EXPECT_TRUE(env.configUpdates[0].hideDockIcon);
    EXPECT_EQ(env.savedConfig(), vm.config());
}

// A record carrying the balanced profile loses that profile when one of its settings is edited by
// hand, and the loss travels in the same single save as the edit.
TEST(ViewModelSettings, EditedAwayProfileIsDroppedWithOneSave) {
    ViewModelEnvironment env;
    HiveloConfiguration stored;
    hivelo::apply(hivelo::QuilWorkloadProfile::balanced, stored);
    stored.activeWorkloadProfile = hivelo::QuilWorkloadProfile::balanced;
    env.writeConfig(stored);
    auto& vm = env.start();  // loop ticks at 2, 4, 6 ...
    env.scheduler->advanceSeconds(5);
    ASSERT_EQ(env.ticks().size(), 3u);

    // The interval edit drops the profile, so the one reported record has the new interval and no
    // active profile, and the file holds that same record.
    vm.modifyConfig([](HiveloConfiguration& c) { c.sampleIntervalSeconds = 5; });
    ASSERT_EQ(env.configUpdates.size(), 1u);
    EXPECT_FALSE(env.configUpdates[0].activeWorkloadProfile.has_value());
    EXPECT_EQ(env.configUpdates[0].sampleIntervalSeconds, 5);
    EXPECT_EQ(env.savedConfig(), env.configUpdates[0]);

    // The inner save compared two records of the same interval: the loop was not restarted,
    // so the wait under way ends at 6 s and the next one takes 5 s.
    env.scheduler->advanceSeconds(6);
    // Ticks come at 0, 2 and 4 s, then at 6 s from the wait already under way, and at 11 s, which
    // is 6 plus the new 5.
    ASSERT_EQ(env.ticks().size(), 5u);
    EXPECT_DOUBLE_EQ(env.ticks()[3].at, 6);
    EXPECT_DOUBLE_EQ(env.ticks()[4].at, 11);
}

TEST(ViewModelSettings, LoopRestartsOnlyForAnIntervalChangeAbove50Milliseconds) {
    struct Case {
        double interval;
        double expectedNextTick;  // seconds, after the change at 5 s
    };
    // The starting interval is 2 s. 2.05 and 1.96 are within 50 ms of it and keep the tick due at
    // 6 s, while 2.06 is 60 ms off and restarts the wait at 5 s, so it ends at 7.06 s.
    const Case cases[] = {
        {2.05, 6},     // kept: the wait under way ends as planned
        {2.06, 7.06},  // restarted at 5 s with the new interval
        {1.96, 6},
    };
    for (const auto& c : cases) {
        ViewModelEnvironment env;
        auto& vm = env.start();
        env.scheduler->advanceSeconds(5);
        vm.modifyConfig([&](HiveloConfiguration& config) { config.sampleIntervalSeconds = c.interval; });
        // Running to 7.2 s passes both 6 s and 7.06 s, so a fourth tick exists whichever case
        // applies.
        env.scheduler->advanceSeconds(2.2);
        ASSERT_GE(env.ticks().size(), 4u) << c.interval;
        EXPECT_NEAR(env.ticks()[3].at, c.expectedNextTick, 1e-6) << c.interval;
    }
}

TEST(ViewModelSettings, OffloadTargetIsMirroredRoundedWithAFloor) {
    struct Case {
        std::optional<std::int64_t> stored;
        double target;
        std::optional<std::int64_t> expected;
        bool saves;
    };
    // Megabytes are rounded to the nearest whole number, halves upward, with 512 as the floor and
    // the int64 maximum as the ceiling. 300 and negatives give 512, 1536.5 gives 1537, and 1e30
    // gives the ceiling. A result equal to the stored target saves nothing, and NaN leaves the
    // stored value alone.
    const Case cases[] = {
        {std::nullopt, 300, 512, true},
        {std::nullopt, 1536.5, 1537, true},
        {std::nullopt, 1536.4, 1536, true},
        {std::nullopt, -1, 512, true},
        {std::nullopt, -1536.5, 512, true},
        {std::nullopt, 4096, 4096, true},
        {4096, 4096.4, 4096, false},
        {std::nullopt, 1e30, std::numeric_limits<std::int64_t>::max(), true},
        {std::nullopt, std::numeric_limits<double>::infinity(), std::numeric_limits<std::int64_t>::max(), true},
        {std::nullopt, -std::numeric_limits<double>::infinity(), 512, true},
        {2048, std::numeric_limits<double>::quiet_NaN(), 2048, false},
    };
    for (const auto& c : cases) {
        ViewModelEnvironment env;
        HiveloConfiguration stored;
        stored.customOffloadTargetMB = c.stored;
        env.writeConfig(stored);
        auto& vm = env.start();
        vm.setCustomOffloadTargetMB(c.target);
        EXPECT_EQ(vm.config().customOffloadTargetMB, c.expected) << c.target;
        EXPECT_EQ(env.configUpdates.size(), c.saves ? 1u : 0u) << c.target;
        // The property keeps the value as assigned.
        if (!std::isnan(c.target)) {
            // NaN is skipped because it never compares equal, not even to itself.
            EXPECT_EQ(vm.customOffloadTargetMB(), c.target);
        }
    }
}

// A fresh configuration already holds balancedPulse, so choosing it again changes nothing; only a
// different mode is copied into the configuration and saved.
TEST(ViewModelSettings, OffloadModeIsMirroredOnlyWhenTheConfigurationDiffers) {
    ViewModelEnvironment env;
    auto& vm = env.start();
    vm.setSelectedOffloadMode(OffloadMode::balancedPulse);
    EXPECT_TRUE(env.configUpdates.empty());
    vm.setSelectedOffloadMode(OffloadMode::deepSwapOffload);
    ASSERT_EQ(env.configUpdates.size(), 1u);
    EXPECT_EQ(env.savedConfig()->selectedOffloadMode, OffloadMode::deepSwapOffload);
}

TEST(ViewModelSettings, FreezerAndDiskLabTabsForceATickEachTimeTheyAreChosen) {
    ViewModelEnvironment env;
    auto& vm = env.start();
    // Each tab is paired with the tick count expected after choosing it. appFreezer adds a tick
    // even when chosen twice in a row, the middle three tabs add none, and diskLab adds one.
    const std::pair<RAMStudioTab, std::size_t> steps[] = {
        {RAMStudioTab::appFreezer, 2}, {RAMStudioTab::appFreezer, 3}, {RAMStudioTab::overview, 3},
        {RAMStudioTab::activeOffload, 3}, {RAMStudioTab::settings, 3}, {RAMStudioTab::diskLab, 4},
    };
    for (const auto& [tab, expectedTicks] : steps) {
        vm.setSelectedTab(tab);
        env.scheduler->runReady();
        EXPECT_EQ(env.ticks().size(), expectedTicks) << hivelo::rawValue(tab);
        EXPECT_TRUE(env.ticks().back().scanned);
    }
    // No virtual time passed, so every counted tick was the launch tick or a forced one, never one
    // of the loop's.
    EXPECT_DOUBLE_EQ(env.scheduler->elapsedSeconds(), 0);
}

// Raw values round-trip for every tab and must match exactly: a capitalised name or the empty
// string yields no tab.
TEST(ViewModelSettings, TabRawValuesAreExact) {
    for (auto tab : hivelo::kAllRAMStudioTabs) EXPECT_EQ(hivelo::ramStudioTabFromRawValue(hivelo::rawValue(tab)), tab);
    EXPECT_EQ(hivelo::rawValue(RAMStudioTab::appFreezer), "appFreezer");
    EXPECT_EQ(hivelo::ramStudioTabFromRawValue("Overview"), std::nullopt);
    EXPECT_EQ(hivelo::ramStudioTabFromRawValue(""), std::nullopt);
}

}  // namespace
