// The floating HUD (placement, persistence, its actions), the studio window's visibility, the
// hot keys, the mount watch and the data-changed handler.
#include "ShellBench.h"

#include "HiveloCore/Processes/ProcessFreezeService.h"
#include "QuilKit/Foundation/QuilNotificationCenter.h"
#include "QuilKit/UI/Desktop/QuilWindowActivation.h"

#include <QGuiApplication>
#include <QKeyEvent>
#include <QScreen>
#include <QTest>
#include <QWidget>
#include <gtest/gtest.h>

namespace {

using hivelo::HiveloAppDelegate;
using hivelo::HiveloConfiguration;
using shelltest::ShellBench;

// The expected frames below spell this size out as 316 by 142.
constexpr QSize kHUD = HiveloAppDelegate::kHUDSize;

TEST(ShellHUDAnchor, SavedPlaceWhileOnAScreenElseTopRightOfTheMainScreen) {
    // The left area is 1920 by 1040 at the origin. The right area starts at x 1920, y 24 and is
    // 1280 by 776.
    const QRect left(0, 0, 1920, 1080 - 40);       // a panel along the bottom
    const QRect right(1920, 24, 1280, 800 - 24);   // a bar along the top
    struct Case {
        const char* name;
        std::optional<double> x, y;
        std::vector<QRect> areas;
        std::optional<QRect> main;
        std::optional<QRect> expected;
    };
    // Traces: the fallback on the left area is x 1920 − 316 − 16 = 1588, y 0 + 14 = 14. On the
    // right area it is x 3200 − 332 = 2868, y 38. Saved values are rounded: 2500.4 to 2500 and
    // 300.6 to 301. An origin at 3500, one saved coordinate or 1e300 falls back to the main
    // screen. Without a main screen the first area is used. With no areas there is no frame.
    const Case cases[] = {
        {"saved on the main screen", 300, 200, {left, right}, left, QRect(300, 200, 316, 142)},
        {"saved on the second screen", 2500.4, 300.6, {left, right}, left, QRect(2500, 301, 316, 142)},
        {"saved partly on a screen still counts", -200, 10, {left}, left, QRect(-200, 10, 316, 142)},
        {"display gone: top right of the main screen", 3500, 300, {left}, left,
         QRect(1920 - 316 - 16, 14, 316, 142)},
        {"main screen's own available area", std::nullopt, std::nullopt, {left, right}, right,
         QRect(1920 + 1280 - 316 - 16, 24 + 14, 316, 142)},
        {"only one coordinate saved", 300, std::nullopt, {left}, left, QRect(1920 - 316 - 16, 14, 316, 142)},
        {"no main screen: the first", std::nullopt, std::nullopt, {right, left}, std::nullopt,
         QRect(1920 + 1280 - 316 - 16, 24 + 14, 316, 142)},
        {"a corrupt origin is no place", 1e300, 5, {left}, left, QRect(1920 - 316 - 16, 14, 316, 142)},
        {"no screen at all", 300, 200, {}, std::nullopt, std::nullopt},
    };
    for (const Case& c : cases)
        EXPECT_EQ(HiveloAppDelegate::resolvedHUDAnchorFrame(kHUD, c.x, c.y, c.areas, c.main), c.expected) << c.name;
}

TEST(ShellHUD, ShowsAtTheResolvedPlaceWithFreshContentAndASample) {
    ShellBench bench;
    bench.launch();
    // The tick count before the toggle; a greater count afterwards shows that a sample was taken.
    const int ticks = bench.ticks;
    bench.delegate().toggleFloatingHUD();
    // Runs the work the toggle scheduled, including the sample that fills the HUD.
    bench.env.scheduler->runReady();

    ASSERT_TRUE(bench.hudShown());
    const QRect area = QGuiApplication::primaryScreen()->availableGeometry();
    auto* panel = bench.delegate().floatingHUDController()->panel();
    // With no saved place, the frame is the primary screen's available area, 16 from its right
    // edge and 14 below its top.
    EXPECT_EQ(panel->geometry(), QRect(area.x() + area.width() - 316 - 16, area.y() + 14, 316, 142));
    EXPECT_EQ(bench.hudContentsMade, 1);
    EXPECT_GT(bench.ticks, ticks) << "a fresh sample fills the HUD";
}

TEST(ShellHUD, PersistenceFollowsTheUsersActionsOnly) {
    ShellBench bench;
    bench.launch();
    // Before anything is saved, this reads a default configuration, so the checks below still have
    // a value to compare.
    auto saved = [&] { return bench.env.savedConfig().value_or(HiveloConfiguration{}); };

    bench.delegate().toggleFloatingHUD();  // Ctrl+Alt+H, the menu, the tray
    EXPECT_TRUE(saved().showFloatingHUD);
    // Showing the HUD through a toggle also stores its origin, not just the flag.
    EXPECT_TRUE(saved().floatingHUDOriginX.has_value());
    bench.delegate().toggleFloatingHUD();
    EXPECT_FALSE(bench.hudShown());
    EXPECT_FALSE(saved().showFloatingHUD);
    EXPECT_FALSE(bench.vm().isFloatingHUDVisible());

    // Escape while the panel has the keyboard.
    bench.delegate().toggleFloatingHUD();
    ASSERT_TRUE(saved().showFloatingHUD);
    QKeyEvent escape(QEvent::KeyPress, Qt::Key_Escape, Qt::NoModifier);
    // sendEvent delivers the key synchronously, so the HUD is hidden and the flag saved before the
    // next line.
    QApplication::sendEvent(bench.delegate().floatingHUDController()->panel(), &escape);
    EXPECT_FALSE(bench.hudShown());
    EXPECT_FALSE(saved().showFloatingHUD);

    // The content's close action.
    bench.delegate().toggleFloatingHUD();
    // The content hands its close action to the bench when it is built; it must be set before it
    // is called.
    ASSERT_TRUE(bench.hudClose);
    bench.hudClose();
    EXPECT_FALSE(bench.hudShown());
    EXPECT_FALSE(saved().showFloatingHUD);
    // There are three shows in this test, so there must be three contents; one content is never
    // reused.
    EXPECT_EQ(bench.hudContentsMade, 3) << "every show builds its content anew";
}

TEST(ShellHUD, LaunchShowDoesNotWriteAndMovingStoresTheOrigin) {
    ShellBench bench;
    HiveloConfiguration config;
    config.showFloatingHUD = true;
    config.floatingHUDOriginX = 40;
    config.floatingHUDOriginY = 50;
    bench.writeConfig(config);
    bench.launch();
    ASSERT_TRUE(bench.hudShown());
    auto* panel = bench.delegate().floatingHUDController()->panel();
    EXPECT_EQ(panel->pos(), QPoint(40, 50));
    // Equal to what was written, so showing the HUD at launch did not save the configuration
    // again.
    EXPECT_EQ(bench.env.savedConfig(), config) << "the launch shows the HUD without saving";

    panel->move(120, 130);
    // processEvents delivers the move, and runReady runs the save it scheduled.
    QApplication::processEvents();
    bench.env.scheduler->runReady();
    ASSERT_TRUE(bench.env.savedConfig());
    EXPECT_EQ(bench.env.savedConfig()->floatingHUDOriginX, 120);
    EXPECT_EQ(bench.env.savedConfig()->floatingHUDOriginY, 130);

    // Once the application terminates, nothing about the HUD is written any more.
    bench.delegate().applicationWillTerminate();
    // The flag stays true after termination, so the HUD comes back at the next launch.
    EXPECT_TRUE(bench.env.savedConfig()->showFloatingHUD);
    panel->move(300, 300);
    QApplication::processEvents();
    bench.env.scheduler->runReady();
    // Still the old value, so the later move was not stored.
    EXPECT_EQ(bench.env.savedConfig()->floatingHUDOriginX, 120);
}

TEST(ShellHUD, OpenStudioActionBringsTheWindowBackAndMarksIt) {
    ShellBench bench;
    QWidget window;
    // The object name is what marks this widget as the studio window in these tests.
    window.setObjectName(QStringLiteral("studio"));
    bench.launch();
    window.hide();
    bench.settle();
    bench.delegate().toggleFloatingHUD();
    ASSERT_TRUE(bench.hudOpenStudio);
    int reopenPosts = 0;
    auto& center = quil::QuilNotificationCenter::shared();
    // The notification centre is shared, so the observer is removed right after the call.
    // Otherwise it would outlive the lambda's captures.
    const auto token = center.addObserver(quil::QuilWindowActivation::kReopenStudioWindowNotification,
                                          [&](std::string_view, const std::any&) { ++reopenPosts; });
    bench.hudOpenStudio();
    center.removeObserver(token);
    EXPECT_EQ(reopenPosts, 1);
    EXPECT_TRUE(bench.vm().isStudioWindowVisible());
    // The retry 80 ms later brings the window forward.
    EXPECT_TRUE(QTest::qWaitFor([&] { return window.isVisible(); }, 3000));
}

// MARK: Studio window visibility

TEST(ShellVisibility, MinimisingHidingAndShowingTheStudioWindowFollowIntoTheViewModel) {
    ShellBench bench;
    QWidget window;
    window.setObjectName(QStringLiteral("studio"));
    QWidget other;  // another window's events run the test too, and never count as the studio
    bench.launch();
    auto settle = [&] { bench.settle(); };
    settle();
    ASSERT_TRUE(bench.vm().isStudioWindowVisible());

    window.showMinimized();
    settle();
    EXPECT_FALSE(bench.vm().isStudioWindowVisible()) << "minimised";

    // The tick count before restoring; a greater count afterwards shows that a sample was taken.
    const int ticks = bench.ticks;
    window.showNormal();
    settle();
    EXPECT_TRUE(bench.vm().isStudioWindowVisible()) << "restored";
    EXPECT_GT(bench.ticks, ticks) << "coming back forces a sample";

    window.close();
    other.show();
    settle();
    EXPECT_FALSE(bench.vm().isStudioWindowVisible()) << "closed";
}

// MARK: Hot keys

TEST(ShellHotkeys, FourKeysInOrderAndARefusedOneLeavesTheOthersWorking) {
    // Key codes listed here are refused by the fake hot-key service.
    ShellBench bench({46});  // another program holds Ctrl+Alt+M
    bench.launch();
    using quil::QuilHotkeyDescriptor;
    constexpr auto mods = QuilHotkeyDescriptor::cmdOptionFlag;
    // All four are asked for, in this order, even though one is refused.
    EXPECT_EQ(bench.hotkeys->asked,
              (std::vector<QuilHotkeyDescriptor>{{15, mods}, {46, mods}, {3, mods}, {4, mods}}));
    // Three live keys, because 46 was refused; pressing it reaches nothing.
    EXPECT_EQ(bench.hotkeys->live.size(), 3u);
    EXPECT_FALSE(bench.press(46));

    ASSERT_TRUE(bench.press(4));
    EXPECT_TRUE(bench.hudShown());
    EXPECT_TRUE(bench.env.savedConfig()->showFloatingHUD);
    // The same key toggles the HUD off again, and the saved flag follows both presses.
    ASSERT_TRUE(bench.press(4));
    EXPECT_FALSE(bench.hudShown());
    EXPECT_FALSE(bench.env.savedConfig()->showFloatingHUD);

    bench.env.processes.add(platform::testing::FakeProcessTable::process(7301, "worker", 1000, 50'000'000));
    // Freezes through the application's own service, so a stop signal goes to 7301.
    bench.env.services->freezeService->freezePID(7301, "worker", "app.one", std::nullopt, 50'000'000);
    ASSERT_TRUE(bench.press(3));
    // Key 3 ends, after one virtual second, with a resume sent to 7301.
    bench.env.scheduler->advanceSeconds(1);
    EXPECT_EQ(bench.env.signals.delivered(platform::ProcessSignal::resume), (std::vector<std::int32_t>{7301}));
}

// MARK: Mounts and data-changed notices

TEST(ShellObservers, MountChangesRefreshTheDiskListsUntilTermination) {
    ShellBench bench;
    bench.launch();
    // Five virtual seconds let the launch's own listings finish before the baseline count is
    // taken.
    bench.env.scheduler->advanceSeconds(5);
    const int listed = bench.env.volumes.calls().mountedVolumes;
    ASSERT_EQ(bench.env.volumes.activeWatches(), 1);

    bench.env.volumes.simulateMountChange();
    bench.env.volumes.simulateMountChange();
    bench.env.scheduler->advanceSeconds(1);
    // Two changes within one second cost exactly one extra listing.
    EXPECT_EQ(bench.env.volumes.calls().mountedVolumes, listed + 1) << "one refresh for a burst";

    bench.delegate().applicationWillTerminate();
    // After termination the mount watch is gone.
    EXPECT_EQ(bench.env.volumes.activeWatches(), 0);
}

TEST(ShellObservers, DataChangedNoticesReloadAtMostOncePerHalfSecond) {
    ShellBench bench;
    bench.launch();
    // Half a virtual second passes first, so the burst below starts as the first notice after a
    // quiet spell.
    bench.env.scheduler->advanceSeconds(0.5);
    const int ticksBefore = bench.ticks;
    // The command-line tool froze a process behind the application's back.
    bench.env.processes.add(platform::testing::FakeProcessTable::process(7401, "worker", 1000, 50'000'000));
    // A separate service stands for the command-line tool. The view model learns of its freeze
    // only through a reload.
    hivelo::ProcessFreezeService cli;
    cli.freezePID(7401, "worker", "app.cli", std::nullopt, 50'000'000);
    ASSERT_TRUE(bench.vm().frozenRecords().empty());

    // Five notices in a row. runReady handles the first at once and takes one sample, so ticks
    // grow by 1.
    for (int i = 0; i < 5; ++i) bench.delegate().handleDataChanged();
    bench.env.scheduler->runReady();
    ASSERT_EQ(bench.vm().frozenRecords().size(), 1u) << "the first notice reloads at once";
    EXPECT_EQ(bench.vm().frozenRecords()[0].pid, 7401);
    EXPECT_EQ(bench.ticks, ticksBefore + 1);

    cli.thawPID(7401);
    // The thaw is not seen yet: 0.4 s is inside the half second after the first reload.
    bench.env.scheduler->advanceSeconds(0.4);
    EXPECT_EQ(bench.vm().frozenRecords().size(), 1u) << "the rest wait out the half second";
    // At 0.6 s in total the trailing reload runs and sees the thaw.
    bench.env.scheduler->advanceSeconds(0.2);
    EXPECT_TRUE(bench.vm().frozenRecords().empty()) << "one trailing reload for the burst";

    // A quiet spell: the next notice reloads at once again.
    bench.env.scheduler->advanceSeconds(1);
    cli.freezePID(7401, "worker", "app.cli", std::nullopt, 50'000'000);
    // After the quiet second no scheduler run is needed; the reload happens inside the call.
    bench.delegate().handleDataChanged();
    EXPECT_EQ(bench.vm().frozenRecords().size(), 1u);
}

}  // namespace
