// What the shell reports about its windows, the pause switch, toasts, the quit guard and the
// safe shutdown.
#include "ViewModelEnvironment.h"

#include "HiveloCore/Processes/ProcessFreezeService.h"
#include "HiveloCore/Storage/PoolAllocationMode.h"

#include <gtest/gtest.h>

#include <filesystem>

using hivelo::HiveloConfiguration;
using hivelo::RAMStudioViewModel;
using hivelo::ScreenPoint;
using viewmodeltest::ViewModelEnvironment;
namespace fs = std::filesystem;

namespace {

// start already applied one tick with the studio window shown. Only a change from hidden to shown
// adds a tick: showing the studio again and the popover's first appearance do. Repeating a state
// or hiding does not.
TEST(ViewModelSurfaces, OnlyASurfaceThatAppearsForcesATick) {
    ViewModelEnvironment env;
    auto& vm = env.start();
    const struct {
        // A pointer to member, so one table drives both setters.
        void (RAMStudioViewModel::*report)(bool);
        bool visible;
        std::size_t expectedTicks;
    } steps[] = {
        {&RAMStudioViewModel::setStudioWindowVisible, true, 1},  // already shown
        {&RAMStudioViewModel::setStudioWindowVisible, false, 1},
        {&RAMStudioViewModel::setStudioWindowVisible, true, 2},
        {&RAMStudioViewModel::setPopoverVisible, true, 3},
        {&RAMStudioViewModel::setPopoverVisible, true, 3},
        {&RAMStudioViewModel::setPopoverVisible, false, 3},
    };
    for (const auto& step : steps) {
        (vm.*step.report)(step.visible);
        env.scheduler->runReady();
        EXPECT_EQ(env.ticks().size(), step.expectedTicks);
    }
    EXPECT_TRUE(vm.isStudioWindowVisible());
    EXPECT_FALSE(vm.isPopoverVisible());
}

TEST(ViewModelSurfaces, HUDStateAndPositionAreSavedOnlyWhenAsked) {
    ViewModelEnvironment env;
    auto& vm = env.start();

    // Without the save flag, visibility changes in memory only and no config is written.
    vm.updateFloatingHUDState(true, ScreenPoint{10, 20}, false);
    EXPECT_TRUE(vm.isFloatingHUDVisible());
    EXPECT_TRUE(env.configUpdates.empty());

    // Rounds to whole points: 100.5 becomes 101 and -20.5 becomes -21, half away from zero.
    vm.saveFloatingHUDOrigin({100.5, -20.5});
    ASSERT_EQ(env.configUpdates.size(), 1u);
    EXPECT_EQ(vm.config().floatingHUDOriginX, 101);
    EXPECT_EQ(vm.config().floatingHUDOriginY, -21);
    // These round to 101 and -21, equal to the stored values, so nothing is written.
    vm.saveFloatingHUDOrigin({100.7, -20.6});  // the same whole points
    EXPECT_EQ(env.configUpdates.size(), 1u);

    // With the save flag and no position, only the visibility is stored.
    vm.updateFloatingHUDState(true, std::nullopt, true);
    ASSERT_EQ(env.configUpdates.size(), 2u);
    EXPECT_TRUE(vm.config().showFloatingHUD);
    EXPECT_EQ(vm.config().floatingHUDOriginX, 101) << "the stored position stays";
    vm.updateFloatingHUDState(true, std::nullopt, true);
    EXPECT_EQ(env.configUpdates.size(), 2u);

    // A position given together with the save flag is stored exactly, with no rounding.
    vm.updateFloatingHUDState(false, ScreenPoint{3.25, 4.75}, true);
    EXPECT_FALSE(vm.isFloatingHUDVisible());
    EXPECT_EQ(vm.config().floatingHUDOriginX, 3.25) << "a reported position is kept as it is";
    EXPECT_EQ(env.savedConfig(), vm.config());
}

TEST(ViewModelSurfaces, HUDToggleAsksTheShellWhenItListens) {
    ViewModelEnvironment env;
    auto& vm = env.start();
    vm.toggleFloatingHUD();  // nobody listens yet
    int requests = 0;
    vm.setOnToggleFloatingHUDRequested([&] { ++requests; });
    vm.toggleFloatingHUD();
    EXPECT_EQ(requests, 1);
    // Toggling only asks the shell; the visible state changes only through updateFloatingHUDState.
    EXPECT_FALSE(vm.isFloatingHUDVisible());
}

TEST(ViewModelSurfaces, PauseSaysSoInTheInterfaceLanguage) {
    ViewModelEnvironment env;
    auto& vm = env.start();
    vm.togglePause();
    EXPECT_TRUE(vm.isPaused());
    EXPECT_EQ(vm.toastMessage(), "Live telemetry paused");
    // The next toast comes in the newly chosen language.
    vm.setLanguage(quil::QuilLanguage::tr);
    vm.togglePause();
    EXPECT_FALSE(vm.isPaused());
    EXPECT_EQ(vm.toastMessage(), "Canlı izleme devam ediyor");
    EXPECT_FALSE(vm.toastIsError());
    // The single tick is the one from start; resuming does not force one.
    EXPECT_EQ(env.ticks().size(), 1u) << "resuming waits for the loop";
}

// A toast lasts more than 3.1 s and at most 3.2 s after it is shown. Replacing a toast restarts
// that time, so the first toast's timer never clears the second.
TEST(ViewModelToasts, NewerToastReplacesTheShownOneAndGetsItsOwnTime) {
    ViewModelEnvironment env;
    auto& vm = env.start();
    vm.setIsPaused(true);  // keeps the log of ticks out of the way

    vm.showToast("Pool failed", true);
    env.scheduler->advanceSeconds(1);
    vm.showToast("Second", false);
    EXPECT_EQ(vm.toastMessage(), "Second");
    EXPECT_FALSE(vm.toastIsError());
    env.scheduler->advanceSeconds(3.1);  // 4.1 s after the first, 3.1 s after the second
    EXPECT_EQ(vm.toastMessage(), "Second");
    env.scheduler->advanceSeconds(0.1);
    EXPECT_EQ(vm.toastMessage(), std::nullopt);

    vm.showToast("Broken", true);
    env.scheduler->advanceSeconds(3.2);
    EXPECT_EQ(vm.toastMessage(), std::nullopt);
    EXPECT_TRUE(vm.toastIsError()) << "the flag stays until the next toast";
}

TEST(ViewModelShutdown, QuitGuardSeesEveryLongOperation) {
    ViewModelEnvironment env;
    auto& vm = env.start();
    EXPECT_FALSE(vm.hasActiveBlockingWork());
    const std::function<void(bool)> flags[] = {
        [&](bool on) { vm.setIsOffloading(on); },
        [&](bool on) { vm.setIsCreatingPool(on); },
        [&](bool on) { vm.setIsManagingSparseDisk(on); },
        [&](bool on) { vm.setIsManagingRAMDisk(on); },
        [&](bool on) { vm.setIsBenchmarking(on); },
        [&](bool on) { vm.setIsStressTestingPoolID(on ? std::optional<std::string>("POOL") : std::nullopt); },
    };
    // Each flag is raised alone and lowered before the next, so each one must be enough by itself.
    for (std::size_t i = 0; i < std::size(flags); ++i) {
        flags[i](true);
        EXPECT_TRUE(vm.hasActiveBlockingWork()) << i;
        flags[i](false);
    }
    // Busy flags that are not long work keep the quit free.
    vm.setIsScanningCaches(true);
    EXPECT_FALSE(vm.hasActiveBlockingWork());
}

class ViewModelSafeShutdown : public ::testing::Test {
protected:
    // Three frozen processes of two applications.
    void freezeThree() {
        // Added to the table before freezing, since freezePID acts on existing processes.
        for (std::int32_t pid : {7101, 7102, 7103})
            env.processes.add(platform::testing::FakeProcessTable::process(pid, "worker", 1000, 50'000'000));
        auto& freezer = *env.services->freezeService;
        // 7101 and 7102 share "app.one" and 7103 has "app.two": three processes across two
        // applications.
        freezer.freezePID(7101, "worker", "app.one", std::nullopt, 50'000'000);
        freezer.freezePID(7102, "worker", "app.one", std::nullopt, 50'000'000);
        freezer.freezePID(7103, "worker", "app.two", std::nullopt, 50'000'000);
    }

    ViewModelEnvironment env;
};

TEST_F(ViewModelSafeShutdown, ThawsSavesDetachesAndLeavesNothingRunning) {
    auto& vm = env.start();
    freezeThree();
    const fs::path pools = env.home.path() / "pools";
    const auto pool =
        env.services->diskPoolService->createDiskBackedPool(pools, "Keep", 16, hivelo::PoolAllocationMode::sparse, false);
    // The config is changed, then its file is deleted, so the file reappearing proves that
    // shutdown saves.
    vm.modifyConfig([](HiveloConfiguration& c) { c.startMinimized = true; });
    fs::remove(env.configFile());
    ASSERT_TRUE(fs::exists(env.liveStatusFile()));

    vm.performSafeShutdownCleanup();

    // With processes thawed, both lifecycle lines appear; with nothing frozen, only the first.
    EXPECT_EQ(env.logMessages("lifecycle"),
              (std::vector<std::string>{"Performing safe shutdown cleanup (thawing frozen apps & detaching mmap pools)",
                                        "Thawed 3 frozen process(es) during shutdown"}));
    // The pressure streams are closed.
    EXPECT_EQ(env.pressure.activeStreams(), 0);
    EXPECT_EQ(env.savedConfig(), vm.config()) << "saved even though unchanged";
    EXPECT_EQ(env.signals.delivered(platform::ProcessSignal::resume), (std::vector<std::int32_t>{7101, 7102, 7103}));
    EXPECT_TRUE(env.services->freezeService->frozenRecords().empty());
    EXPECT_TRUE(env.services->diskPoolService->listActivePools().empty());
    EXPECT_TRUE(fs::exists(pool.filePath)) << "pool files stay for the next launch";
    EXPECT_FALSE(fs::exists(env.liveStatusFile()));

    // Nothing runs afterwards: no tick, no live status written again.
    const std::size_t ticks = env.ticks().size();
    // Neither a forced refresh nor 30 s of virtual time starts any work after shutdown.
    vm.refreshNow();
    env.scheduler->advanceSeconds(30);
    EXPECT_EQ(env.ticks().size(), ticks);
    EXPECT_FALSE(fs::exists(env.liveStatusFile()));
}

TEST_F(ViewModelSafeShutdown, TickInFlightAtShutdownIsNotApplied) {
    env.start();
    // Detached work is held, so the tick launched by the 2 s advance is still in flight when
    // shutdown runs.
    env.scheduler->holdDetachedWork(true);
    env.scheduler->advanceSeconds(2);
    env.viewModel().performSafeShutdownCleanup();
    // Releasing the held work lets the late tick finish. Its result is not applied: there is no
    // second tick and no live status file.
    env.scheduler->holdDetachedWork(false);
    env.scheduler->runReady();
    EXPECT_EQ(env.ticks().size(), 1u);
    EXPECT_FALSE(fs::exists(env.liveStatusFile()));
}

TEST_F(ViewModelSafeShutdown, NothingFrozenGivesOnlyTheFirstLine) {
    env.start().performSafeShutdownCleanup();
    EXPECT_EQ(env.logMessages("lifecycle").size(), 1u);
}

}  // namespace
