// The delegate's launch decision, its follow-up, the quit guard and the clean-up at exit.
#include "ShellBench.h"

#include "HiveloCore/Configuration/HiveloVersion.h"
#include "QuilKit/Foundation/QuilNotificationCenter.h"
#include "QuilKit/Suite/QuilSuiteCommandKind.h"
#include "QuilKit/UI/Desktop/QuilWindowActivation.h"

#include <QTest>

#include <QWidget>
#include <gtest/gtest.h>

#include <filesystem>

namespace {

namespace fs = std::filesystem;
using hivelo::HiveloAppDelegate;
using hivelo::HiveloConfiguration;
using quil::QuilSuiteCommandKind;
using shelltest::ShellBench;

// Only the kind is set; every other field keeps its default.
quil::QuilSuiteCommandEnvelope command(QuilSuiteCommandKind kind) {
    quil::QuilSuiteCommandEnvelope envelope;
    envelope.kind = kind;
    return envelope;
}

TEST(ShellLaunch, WindowDecisionFollowsOverlayCommandsElseStartMinimized) {
    struct Case {
        const char* name;
        bool startMinimized;
        std::optional<QuilSuiteCommandKind> pending;
        bool hidden;
    };
    // Hidden when the start-minimised setting is on, or when the pending command is the HUD
    // toggle. Opening the disk lab shows the window unless start-minimised is on. Thaw-all leaves
    // the decision to the setting.
    const Case cases[] = {
        {"nothing pending", false, std::nullopt, false},
        {"start minimised", true, std::nullopt, true},
        {"HUD toggle is an overlay", false, QuilSuiteCommandKind::hiveloToggleHUD, true},
        {"disk lab opens the window", false, QuilSuiteCommandKind::hiveloOpenDiskLab, false},
        {"headless thaw leaves the setting to decide", false, QuilSuiteCommandKind::hiveloThawAll, false},
        {"headless thaw, start minimised", true, QuilSuiteCommandKind::hiveloThawAll, true},
        {"opening UI does not override start minimised", true, QuilSuiteCommandKind::hiveloOpenDiskLab, true},
    };
    for (const Case& c : cases) {
        std::optional<quil::QuilSuiteCommandEnvelope> pending;
        if (c.pending) pending = command(*c.pending);
        EXPECT_EQ(HiveloAppDelegate::launchKeepsWindowsHidden(c.startMinimized, pending), c.hidden) << c.name;
    }
}

// The studio window as the application builds it, with its Show events counted.
class StudioWindow : public QWidget {
public:
    // Built before launch, the way the application makes its window; shows counts every Show
    // event.
    StudioWindow() {
        setObjectName(QStringLiteral("studio"));
        resize(400, 300);
    }
    ~StudioWindow() override = default;
    int shows = 0;

protected:
    void showEvent(QShowEvent*) override { ++shows; }
};

TEST(ShellLaunch, StartMinimizedShowsTheHUDFirstAndNeverTheWindow) {
    ShellBench bench;
    HiveloConfiguration config;
    config.startMinimized = true;
    config.showFloatingHUD = true;
    bench.writeConfig(config);
    StudioWindow window;
    // Creates the delegate and calls applicationDidFinishLaunching directly, so that the follow-up
    // has not run yet.
    bench.create().applicationDidFinishLaunching();
    EXPECT_FALSE(bench.hudShown()) << "nothing before the follow-up";

    // 0.13 virtual seconds is enough for the delayed follow-up to run.
    bench.env.scheduler->advanceSeconds(0.13);

    EXPECT_TRUE(bench.hudShown());
    EXPECT_TRUE(bench.vm().isFloatingHUDVisible());
    // Zero shows: the window was never shown, not even briefly.
    EXPECT_EQ(window.shows, 0);
    EXPECT_FALSE(window.isVisible());
    EXPECT_FALSE(bench.vm().isStudioWindowVisible());
    // The launch brings the HUD back without writing the configuration, its placement included.
    bench.settle();
    EXPECT_EQ(bench.env.savedConfig(), config);
}

TEST(ShellLaunch, OrdinaryLaunchShowsAndMarksTheWindow) {
    ShellBench bench;
    StudioWindow window;
    bench.launch();
    bench.settle();
    EXPECT_TRUE(window.isVisible());
    EXPECT_TRUE(bench.vm().isStudioWindowVisible());
    EXPECT_FALSE(bench.hudShown()) << "the HUD was not asked for";
}

TEST(ShellLaunch, FreshOverlayCommandKeepsTheWindowHidden) {
    ShellBench bench;
    StudioWindow window;
    // A sibling wrote the command and launches Hivelo.
    auto envelope = command(QuilSuiteCommandKind::hiveloToggleHUD);
    // The envelope needs an id, a time and a source for the bus to take it.
    envelope.id = "0B3E1C2A-5D44-4F7A-9D0E-6C1B2A3D4E5F";
    // Stamped with the scheduler's current time, truncated to seconds, so the command counts as
    // fresh when the launch reads it.
    envelope.timestamp = std::chrono::time_point_cast<std::chrono::seconds>(bench.env.scheduler->now());
    envelope.sourceApp = quil::QuilSuiteApp::varnok;
    // Enqueued before launch, so it is pending when the launch decides about the window.
    ASSERT_TRUE(bench.env.commandBus->enqueue(envelope));
    bench.launch();
    EXPECT_EQ(window.shows, 0);
}

TEST(ShellLaunch, LogsTheBuildsVersionAndTheMachine) {
    ShellBench bench;
    bench.launch();
    const auto lines = bench.env.logMessages("lifecycle");
    ASSERT_FALSE(lines.empty());
    const std::string expected = "Hivelo " + hivelo::HiveloVersion::displayString() + " launched on ";
    // rfind with position 0 is a prefix check: the last lifecycle line must start with the name
    // and version.
    EXPECT_EQ(lines.back().rfind(expected, 0), 0u) << lines.back();
}

TEST(ShellLaunch, SecondLaunchReopensAndMarksTheWindow) {
    // With the HUD up a window is visible, yet the hidden studio window must still come back.
    for (bool hudShown : {false, true}) {
        SCOPED_TRACE(hudShown ? "the HUD shows" : "nothing shows");
        ShellBench bench;
        StudioWindow window;
        bench.launch();
        if (hudShown) {
            bench.delegate().toggleFloatingHUD();
            bench.env.scheduler->runReady();
            ASSERT_TRUE(bench.hudShown());
            bench.settle();
        }
        window.hide();
        bench.settle();
        ASSERT_FALSE(window.isVisible());
        ASSERT_FALSE(bench.vm().isStudioWindowVisible());
        ASSERT_EQ(bench.hudShown(), hudShown);
        int reopenPosts = 0;
        auto& center = quil::QuilNotificationCenter::shared();
        const auto token = center.addObserver(quil::QuilWindowActivation::kReopenStudioWindowNotification,
                                              [&](std::string_view, const std::any&) {
                                                  ++reopenPosts;
                                                  // The handler rebuilds the window the way the
                                                  // application would, by showing it.
                                                  window.show();
                                              });

        // The delegate asks for the window back even when the HUD counts as a visible window.
        EXPECT_TRUE(bench.delegate().applicationShouldHandleReopen());

        center.removeObserver(token);
        EXPECT_EQ(reopenPosts, 1) << "a hidden window is built again by the application";
        EXPECT_TRUE(window.isVisible());
        EXPECT_TRUE(bench.vm().isStudioWindowVisible());
    }
}

// MARK: Quit

class ShellQuit : public ::testing::Test {
protected:
    // An offload wave that stays in its detached work until released.
    void startWave() {
        // Holding detached work keeps the wave inside its work until releaseWave, so it counts as
        // blocking.
        bench.env.scheduler->holdDetachedWork(true);
        bench.vm().runOffload(hivelo::OffloadMode::gentleFreeze, 256);
        ASSERT_TRUE(bench.vm().hasActiveBlockingWork());
    }
    void releaseWave() {
        bench.env.scheduler->holdDetachedWork(false);
        // Runs the work that was held, so the wave can end.
        bench.env.scheduler->runReady();
    }

    ShellBench bench;
};

TEST_F(ShellQuit, NoBlockingWorkQuitsWithoutAsking) {
    bench.launch();
    EXPECT_TRUE(bench.delegate().applicationShouldTerminate());
    // With no blocking work there is no alert.
    EXPECT_TRUE(bench.alerts.empty());
}

TEST_F(ShellQuit, KeepRunningLeavesTheWaveAlone) {
    bench.launch();
    startWave();
    // This answer stands for Keep Running.
    bench.answerCancelAndQuit = false;

    EXPECT_FALSE(bench.delegate().applicationShouldTerminate());

    ASSERT_EQ(bench.alerts.size(), 1u);
    // The alert shown is the English one.
    EXPECT_EQ(bench.alerts[0], HiveloAppDelegate::quitAlert(quil::QuilLanguage::en));
    EXPECT_EQ(bench.alerts[0].cancelAndQuitButton, "Cancel Task & Quit");
    EXPECT_TRUE(bench.vm().isOffloading());
    // The wave is released so the test does not end with work still held.
    releaseWave();
}

TEST_F(ShellQuit, CancelTaskAndQuitCancelsThenQuitsOnceTheWorkEnded) {
    bench.launch();
    startWave();
    bench.answerCancelAndQuit = true;

    // The first call refuses and starts waiting for the cancelled wave.
    EXPECT_FALSE(bench.delegate().applicationShouldTerminate()) << "the quit waits for the wave";
    EXPECT_FALSE(bench.delegate().applicationShouldTerminate()) << "a second Quit while waiting asks nothing";
    // Still one alert after two calls.
    EXPECT_EQ(bench.alerts.size(), 1u);
    releaseWave();
    // After release, one virtual second lets the cancelled wave finish.
    bench.env.scheduler->advanceSeconds(1);
    ASSERT_FALSE(bench.vm().hasActiveBlockingWork());
    // The wait notices on its next look.
    QTest::qWait(120);
    EXPECT_TRUE(bench.delegate().applicationShouldTerminate());
}

TEST_F(ShellQuit, CancelTaskAndQuitAlsoStopsDiskWorkAndLeavesNothingHalfMade) {
    bench.launch();
    bench.env.scheduler->holdDetachedWork(true);
    // A pool and a benchmark are both started while detached work is held, so both are blocking
    // when the quit is asked for.
    bench.vm().createDiskPool("Half", 64, hivelo::PoolAllocationMode::preallocated);
    bench.vm().runRAMvsDiskBenchmark(8);
    ASSERT_TRUE(bench.vm().hasActiveBlockingWork());
    bench.answerCancelAndQuit = true;

    EXPECT_FALSE(bench.delegate().applicationShouldTerminate());
    releaseWave();
    // Once released, cancelled disk work leaves no pool, no saved pool and no benchmark result.
    EXPECT_FALSE(bench.vm().hasActiveBlockingWork());
    EXPECT_TRUE(bench.vm().activeDiskPools().empty());
    EXPECT_TRUE(bench.vm().persistedDiskPools().empty());
    EXPECT_FALSE(bench.vm().latestBenchmark().has_value());
    std::error_code error;
    // With an error_code, a missing folder sets the error and yields no entries, so a folder that
    // is gone also passes.
    for (const auto& entry : fs::directory_iterator(bench.vm().config().effectivePoolDirectoryURL(), error))
        ADD_FAILURE() << "left behind: " << entry.path();
    // Waits 120 ms so the waiting quit notices that the work has ended.
    QTest::qWait(120);
    EXPECT_TRUE(bench.delegate().applicationShouldTerminate());
}

TEST(ShellQuitAlert, EveryTextHasItsTurkishTwin) {
    const auto en = HiveloAppDelegate::quitAlert(quil::QuilLanguage::en);
    const auto tr = HiveloAppDelegate::quitAlert(quil::QuilLanguage::tr);
    // The Turkish letters are written as escapes, so the check does not depend on how the source
    // file is encoded.
    EXPECT_EQ(tr.message, "Devam Eden Hivelo \u0130\u015flemi Var");
    EXPECT_EQ(tr.keepRunningButton, "Devam Etsin");
    EXPECT_EQ(tr.cancelAndQuitButton, "\u0130ptal Et ve \u00c7\u0131k");
    // The informative texts are compared only for being different, not word for word.
    EXPECT_NE(en.informativeText, tr.informativeText);
    EXPECT_EQ(en.keepRunningButton, "Keep Running");
}

// MARK: Clean-up at exit

class ShellCleanUp : public ::testing::Test {
protected:
    void freezeOne() {
        // The process must be in the fake table before the freeze, so the freeze has something to
        // stop.
        bench.env.processes.add(platform::testing::FakeProcessTable::process(7101, "worker", 1000, 50'000'000));
        bench.env.services->freezeService->freezePID(7101, "worker", "app.one", std::nullopt, 50'000'000);
    }
    ShellBench bench;
};

TEST_F(ShellCleanUp, RefusesFreezesThenThawsAndLeavesNoLiveStatus) {
    HiveloConfiguration config;
    config.showFloatingHUD = true;
    bench.writeConfig(config);
    bench.launch();
    freezeOne();
    ASSERT_TRUE(bench.hudShown());
    // A frozen process and a visible HUD give the clean-up something to undo: the thaw, the live
    // status file, the hot keys and the HUD.
    ASSERT_TRUE(fs::exists(bench.env.liveStatusFile()));

    bench.delegate().applicationWillTerminate();

    EXPECT_TRUE(bench.delegate().isTerminating());
    EXPECT_EQ(bench.env.signals.delivered(platform::ProcessSignal::resume), (std::vector<std::int32_t>{7101}));
    EXPECT_FALSE(fs::exists(bench.env.liveStatusFile()));
    EXPECT_TRUE(bench.hotkeys->live.empty());
    EXPECT_FALSE(bench.hudShown());
    ASSERT_TRUE(bench.env.savedConfig());
    // The HUD is hidden, but the saved flag is not cleared.
    EXPECT_TRUE(bench.env.savedConfig()->showFloatingHUD) << "the HUD comes back at the next launch";
    // Nothing may be frozen once the thaw has run.
    bench.env.processes.add(platform::testing::FakeProcessTable::process(7102, "late", 1000, 50'000'000));
    try {
        // The freeze service refuses with the shuttingDown kind, and no stop signal reaches 7102.
        bench.env.services->freezeService->freezePID(7102, "late", "app.two", std::nullopt, 1);
        ADD_FAILURE() << "a freeze after the clean-up went through";
    } catch (const hivelo::ProcessFreezeError& error) {
        EXPECT_EQ(error.kind(), hivelo::ProcessFreezeError::Kind::shuttingDown);
    }
    // The only stop is the one from freezeOne.
    EXPECT_TRUE(bench.env.signals.delivered(platform::ProcessSignal::stop).size() == 1u);

    // Once only.
    bench.delegate().applicationWillTerminate();
    // The last lifecycle line is still the first run's thaw report, so the second call did no
    // clean-up of its own.
    EXPECT_EQ(bench.env.logMessages("lifecycle").back(), "Thawed 1 frozen process(es) during shutdown");
}

TEST_F(ShellCleanUp, WaveRunningAtExitIsCancelledBeforeTheThaw) {
    bench.launch();
    freezeOne();
    bench.env.scheduler->holdDetachedWork(true);
    // The wave is held, so it is still offloading when the application terminates.
    bench.vm().runOffload(hivelo::OffloadMode::gentleFreeze, 256);
    ASSERT_TRUE(bench.vm().isOffloading());
    // The wave's work is held: the clean-up's wait runs out, and the thaw happens all the same.
    bench.delegate().applicationWillTerminate();
    // The thaw goes ahead even though the wave is still held.
    EXPECT_EQ(bench.env.signals.delivered(platform::ProcessSignal::resume), (std::vector<std::int32_t>{7101}));
    bench.env.scheduler->holdDetachedWork(false);
    bench.env.scheduler->runReady();
    // The only stop is the one from freezeOne.
    EXPECT_EQ(bench.env.signals.delivered(platform::ProcessSignal::stop).size(), 1u)
        << "the released wave froze nothing after the thaw";
}

TEST_F(ShellCleanUp, SystemRequestRunsTheSameCleanUpWithoutAsking) {
    bench.launch();
    freezeOne();
    bench.env.scheduler->holdDetachedWork(true);
    bench.vm().runOffload(hivelo::OffloadMode::gentleFreeze, 256);

    // The blocking work is cancelled and waited for as "Cancel Task & Quit" does, unasked.
    bench.delegate().terminateForSystemRequest();
    // A system request shows no alert.
    EXPECT_TRUE(bench.alerts.empty());
    // The cancel is requested, but the held work keeps the wave counted as blocking until it is
    // released.
    EXPECT_TRUE(bench.vm().hasActiveBlockingWork());
    bench.env.scheduler->holdDetachedWork(false);
    bench.env.scheduler->runReady();
    EXPECT_FALSE(bench.vm().hasActiveBlockingWork());
    // Waits 120 ms so the waiting quit notices that the work has ended.
    QTest::qWait(120);
    EXPECT_TRUE(bench.delegate().applicationShouldTerminate()) << "approved: no alert";
    EXPECT_TRUE(bench.alerts.empty());
    bench.delegate().applicationWillTerminate();
    // The final clean-up still thaws the process frozen before the request.
    EXPECT_EQ(bench.env.signals.delivered(platform::ProcessSignal::resume), (std::vector<std::int32_t>{7101}));
}

}  // namespace
