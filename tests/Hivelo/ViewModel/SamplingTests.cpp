// The sampling loop and the tick in virtual time: intervals, which ticks scan processes, a tick
// in flight, the caps of the history and the alerts, and which properties announce a change.
#include "ViewModelEnvironment.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

using hivelo::HiveloConfiguration;
using hivelo::RAMStudioTab;
using hivelo::RAMStudioViewModel;
using viewmodeltest::ViewModelEnvironment;

namespace {

// The gaps between the loop's ticks (the launch tick at 0 s is not the loop's).
std::vector<double> loopGaps(const ViewModelEnvironment& env) {
    std::vector<double> gaps;
    double previous = 0;
    for (std::size_t i = 1; i < env.ticks().size(); ++i) {
        gaps.push_back(env.ticks()[i].at - previous);
        previous = env.ticks()[i].at;
    }
    return gaps;
}

TEST(ViewModelSampling, IntervalIsClampedAndStretchedInLowPowerMode) {
    struct Case {
        double interval;
        bool lowPowerSetting;
        bool surfaceShown;  // the HUD
        double expectedSeconds;
    };
    const Case cases[] = {
        {0.2, false, true, 1},
        {60, false, true, 10},
        {std::numeric_limits<double>::quiet_NaN(), false, true, 10},
        {3.5, false, false, 3.5},  // no low-power setting: hidden surfaces change nothing
        {2, true, false, 5},
        {4, true, false, 10},
        {10, true, false, 25},
        {0.2, true, false, 5},
        {2, true, true, 2},  // the HUD alone keeps the normal interval
    };
    for (const auto& c : cases) {
        ViewModelEnvironment env;
        auto& vm = env.create();
        vm.modifyConfig([&](HiveloConfiguration& config) {
            config.sampleIntervalSeconds = c.interval;
            config.lowPowerWhenBackgrounded = c.lowPowerSetting;
        });
        vm.setStudioWindowVisible(false);
        vm.updateFloatingHUDState(c.surfaceShown, std::nullopt, false);
        env.scheduler->runReady();
        env.scheduler->advanceSeconds(c.expectedSeconds * 3 + 0.5);

        const auto gaps = loopGaps(env);
        ASSERT_EQ(gaps.size(), 3u) << c.interval;
        for (double gap : gaps) EXPECT_NEAR(gap, c.expectedSeconds, 1e-6) << c.interval;
        // The reading of a low-power tick runs at background priority.
        const auto priorities = env.scheduler->detachedPriorities();
        const bool lowPower = c.lowPowerSetting && !c.surfaceShown;
        EXPECT_EQ(priorities.back(), lowPower ? hivelo::TaskPriority::background : hivelo::TaskPriority::utility);
    }
}

TEST(ViewModelSampling, ProcessScansFollowTheVisibleSurfaces) {
    struct Case {
        const char* name;
        bool studio;
        bool popover;
        RAMStudioTab tab;
        bool autoFreeze;
        std::vector<int> expected;  // of ticks 1 to 7; tick 1 is the forced launch tick
    };
    const Case cases[] = {
        {"popover", false, true, RAMStudioTab::overview, false, {1, 3, 5, 7}},
        {"popover over studio", true, true, RAMStudioTab::appFreezer, false, {1, 3, 5, 7}},
        {"studio on overview", true, false, RAMStudioTab::overview, false, {1, 4, 7}},
        {"studio on settings", true, false, RAMStudioTab::settings, false, {1, 4, 7}},
        {"studio on freezer", true, false, RAMStudioTab::appFreezer, false, {1, 2, 3, 4, 5, 6, 7}},
        {"hidden with auto-freeze", false, false, RAMStudioTab::overview, true, {1, 3, 5, 7}},
        {"hidden", false, false, RAMStudioTab::appFreezer, false, {1}},
    };
    for (const auto& c : cases) {
        ViewModelEnvironment env;
        HiveloConfiguration config;
        config.lowPowerWhenBackgrounded = false;
        config.autoFreeze.isEnabled = c.autoFreeze;
        env.writeConfig(config);
        auto& vm = env.create();
        // Set before the launch tick: the ticks these changes force are dropped beside it.
        vm.setStudioWindowVisible(c.studio);
        vm.setPopoverVisible(c.popover);
        vm.setSelectedTab(c.tab);
        env.scheduler->runReady();
        env.scheduler->advanceSeconds(12);
        ASSERT_EQ(env.ticks().size(), 7u) << c.name;
        EXPECT_EQ(env.scannedTickNumbers(), c.expected) << c.name;
    }
}

TEST(ViewModelSampling, ForcedTickCountsAndShiftsTheLoopsScans) {
    ViewModelEnvironment env;
    auto& vm = env.start();  // studio on the overview: tick numbers 1, 4, 7 ... scan
    env.scheduler->advanceSeconds(2);
    vm.refreshNow();
    env.scheduler->runReady();
    env.scheduler->advanceSeconds(8);
    // Ticks: 1 launch, 2 loop, 3 forced, then loop ticks 4 to 7.
    ASSERT_EQ(env.ticks().size(), 7u);
    EXPECT_EQ(env.scannedTickNumbers(), (std::vector<int>{1, 3, 4, 7}));
}

TEST(ViewModelSampling, TickStartedWhileAnotherReadsIsDroppedWithoutCounting) {
    ViewModelEnvironment env;
    auto& vm = env.create();
    vm.setStudioWindowVisible(false);
    vm.setPopoverVisible(true);  // odd ticks scan; its forced tick is dropped beside the launch tick
    env.scheduler->runReady();
    ASSERT_EQ(env.ticks().size(), 1u);

    env.scheduler->holdDetachedWork(true);
    env.scheduler->advanceSeconds(2);  // tick 2 reads
    vm.refreshNow();
    env.scheduler->runReady();
    EXPECT_EQ(env.scheduler->heldDetachedWorkCount(), 1u) << "the refresh read beside the loop's tick";
    env.scheduler->holdDetachedWork(false);
    env.scheduler->runReady();
    env.scheduler->advanceSeconds(2);

    // Had the dropped refresh counted, the next loop tick would be number 4 and not scan.
    ASSERT_EQ(env.ticks().size(), 3u);
    EXPECT_EQ(env.scannedTickNumbers(), (std::vector<int>{1, 3}));
}

TEST(ViewModelSampling, PausedLoopRunsNoTicksButRefreshStillDoes) {
    ViewModelEnvironment env;
    auto& vm = env.start();
    vm.setIsPaused(true);
    env.scheduler->advanceSeconds(10);
    EXPECT_EQ(env.ticks().size(), 1u);
    vm.refreshNow();
    env.scheduler->runReady();
    EXPECT_EQ(env.ticks().size(), 2u);
    vm.setIsPaused(false);
    env.scheduler->advanceSeconds(2);
    EXPECT_EQ(env.ticks().size(), 3u);
}

TEST(ViewModelSampling, HistoryKeepsTheNewest360Points) {
    ViewModelEnvironment env;
    HiveloConfiguration config;
    config.sampleIntervalSeconds = 10;
    env.writeConfig(config);
    auto& vm = env.start();

    env.scheduler->advanceSeconds(359 * 10);  // 360 ticks: the initial point has gone
    ASSERT_EQ(vm.history().size(), 360u);
    EXPECT_EQ(vm.history().back().timestamp, env.scheduler->now());

    env.scheduler->advanceSeconds(40 * 10);  // 400 ticks
    ASSERT_EQ(vm.history().size(), 360u);
    EXPECT_EQ(vm.history().front().timestamp, viewmodeltest::VirtualTimeScheduler::kStart + std::chrono::seconds(400));
    for (std::size_t i = 1; i < vm.history().size(); ++i)
        EXPECT_LT(vm.history()[i - 1].timestamp, vm.history()[i].timestamp);
}

TEST(ViewModelSampling, NewAlertsLeadTheListWhichKeepsTwelve) {
    ViewModelEnvironment env;
    // Critical pressure and little room for swap: two alerts per 300 s cooldown, in that order.
    env.kernel.setPressureLevel(4);
    env.volumes.setDefaultCapacity(platform::VolumeCapacity{500'000'000'000, 10'000'000'000, 10'000'000'000});
    HiveloConfiguration config;
    config.sampleIntervalSeconds = 10;
    env.writeConfig(config);
    auto& vm = env.start();
    ASSERT_EQ(vm.activeAlerts().size(), 2u);
    const auto firstCritical = vm.activeAlerts()[0];
    EXPECT_EQ(firstCritical.kind, hivelo::MemoryAlertKind::criticalPressure);
    EXPECT_EQ(vm.activeAlerts()[1].kind, hivelo::MemoryAlertKind::lowSSDSwapSpace);

    int alertsChanged = 0;
    QObject::connect(&vm, &RAMStudioViewModel::activeAlertsChanged, [&] { ++alertsChanged; });
    env.scheduler->advanceSeconds(290);  // within the cooldown: nothing new, nothing announced
    EXPECT_EQ(alertsChanged, 0);

    env.scheduler->advanceSeconds(300 * 6);  // six more pairs: 14 fired, 12 kept
    ASSERT_EQ(vm.activeAlerts().size(), 12u);
    EXPECT_EQ(alertsChanged, 6);
    for (std::size_t i = 0; i < 12; i += 2) {
        EXPECT_EQ(vm.activeAlerts()[i].kind, hivelo::MemoryAlertKind::criticalPressure);
        EXPECT_EQ(vm.activeAlerts()[i + 1].kind, hivelo::MemoryAlertKind::lowSSDSwapSpace);
        EXPECT_EQ(vm.activeAlerts()[i].timestamp, vm.activeAlerts()[i + 1].timestamp);
        if (i > 0) {
            EXPECT_GT(vm.activeAlerts()[i - 1].timestamp, vm.activeAlerts()[i].timestamp);
        }
    }
    EXPECT_NE(vm.activeAlerts().back().id, firstCritical.id) << "the oldest alerts stayed";
}

TEST(ViewModelSampling, RecomputedValuesAnnounceOnlyAChange) {
    ViewModelEnvironment env;
    // A frontmost application of 200 MB: its group is the same on every scan.
    env.processes.add(platform::testing::FakeProcessTable::process(7000, "editor", 1000, 200'000'000));
    platform::RunningApplication editor;
    editor.pid = 7000;
    editor.localizedName = "Editor";
    editor.bundleIdentifier = "org.example.Editor";
    editor.isActive = true;
    editor.isRegularApp = true;
    env.runningApps.setApps({editor});

    auto& vm = env.create();
    vm.setSelectedTab(RAMStudioTab::appFreezer);  // every tick scans
    std::map<std::string, int> counts;
    auto count = [&](auto signal, const char* name) {
        QObject::connect(&vm, signal, [&counts, name] { ++counts[name]; });
    };
    count(&RAMStudioViewModel::snapshotChanged, "snapshot");
    count(&RAMStudioViewModel::historyChanged, "history");
    count(&RAMStudioViewModel::appGroupsChanged, "appGroups");
    count(&RAMStudioViewModel::activeAudioChanged, "activeAudio");
    count(&RAMStudioViewModel::frozenRecordsChanged, "frozenRecords");
    count(&RAMStudioViewModel::activeDiskPoolsChanged, "activeDiskPools");
    count(&RAMStudioViewModel::isStudioWindowVisibleChanged, "studio");
    env.scheduler->runReady();
    env.scheduler->advanceSeconds(4);
    ASSERT_EQ(env.ticks().size(), 3u);
    ASSERT_FALSE(vm.appGroups().empty());

    EXPECT_EQ(counts["snapshot"], 3);
    EXPECT_EQ(counts["history"], 3);
    EXPECT_EQ(counts["appGroups"], 1);
    EXPECT_EQ(counts["activeAudio"], 0);
    EXPECT_EQ(counts["frozenRecords"], 0);
    EXPECT_EQ(counts["activeDiskPools"], 1) << "only the launch restore's assignment, which always announces";

    vm.setStudioWindowVisible(true);  // already shown: no signal and no tick
    env.scheduler->runReady();
    EXPECT_EQ(counts["studio"], 0);
    EXPECT_EQ(env.ticks().size(), 3u);
}

TEST(ViewModelSampling, CallbackReceivesTheTicksFigures) {
    ViewModelEnvironment env;
    auto& vm = env.create();
    int calls = 0;
    vm.setOnTelemetryUpdated([&](const auto& snapshot, const auto& history, const HiveloConfiguration& config) {
        ++calls;
        EXPECT_EQ(snapshot, vm.snapshot());
        EXPECT_EQ(history.back(), hivelo::MemoryHistoryPoint(vm.snapshot()));
        EXPECT_EQ(config, vm.config());
    });
    env.scheduler->runReady();
    EXPECT_EQ(calls, 1);
    // Without a callback the tick goes on all the same.
    vm.setOnTelemetryUpdated(nullptr);
    env.scheduler->advanceSeconds(2);
    EXPECT_EQ(vm.history().size(), 3u);
}

}  // namespace
