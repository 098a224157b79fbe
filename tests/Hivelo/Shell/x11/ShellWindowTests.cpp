// The studio window and its command menu on the test's X server, with the delegate on the view
// model's fakes; and Ctrl+Q typed on the keyboard while an offload wave runs.
#include "X11TestSupport.h"

#include "Hivelo/Shell/HiveloApp.h"
#include "Hivelo/Shell/ShellBench.h"
#include "QuilKit/UI/QuilGroundBackground.h"

#include <QAction>
#include <QApplication>
#include <QMenu>
#include <QMenuBar>
#include <QTimer>
#include <QWindow>
#include <gtest/gtest.h>

namespace {

using hivelo::HiveloApp;
using shelltest::ShellBench;

QWidget* ground(hivelo::RAMStudioViewModel& vm) { return new quil::QuilGroundBackground(vm.config().palette); }

// The application's own "Hivelo" menu: the last menu of that title (the first is the
// application menu with Quit).
QMenu* commandMenu(QMenuBar* bar) {
    QMenu* found = nullptr;
    for (QAction* action : bar->actions())
        if (action->menu() && action->text() == QLatin1String("Hivelo")) found = action->menu();
    return found;
}

TEST(ShellWindow, TitleSizesAndTheFiveCommands) {
    REQUIRE_X11();
    ShellBench bench;
    bench.create();
    HiveloApp app(bench.delegate(), ground);
    bench.delegate().applicationDidFinishLaunching();
    bench.env.scheduler->advanceSeconds(0.13);
    QMainWindow* window = app.studioWindow();
    ASSERT_TRUE(x11test::waitUntil([&] { return window->isVisible() && window->windowHandle()->isExposed(); }));

    EXPECT_EQ(window->windowTitle(), QString::fromUtf8("Hivelo \u2014 by Nivaro"));
    EXPECT_EQ(window->size(), QSize(1220, 780));
    EXPECT_EQ(window->minimumSizeHint().width(), 860);
    EXPECT_GE(window->minimumSizeHint().height(), 620);

    QMenu* menu = commandMenu(window->menuBar());
    ASSERT_TRUE(menu);
    menu->popup(window->geometry().center());
    x11test::settle();
    struct Item {
        QString title;
        QKeySequence keys;
    };
    std::vector<Item> items;
    int dividerAt = -1;
    for (QAction* action : menu->actions()) {
        if (action->isSeparator()) {
            dividerAt = int(items.size());
            continue;
        }
        items.push_back({action->text(), action->shortcut()});
    }
    menu->hide();
    ASSERT_EQ(items.size(), 5u);
    EXPECT_EQ(dividerAt, 3);
    const Item expected[] = {
        {"Smart RAM Offload (Gentle)", QKeySequence("Ctrl+Alt+M")},
        {"Thaw All Frozen Apps", QKeySequence("Ctrl+Alt+F")},
        {"Show / Hide Floating RAM HUD", QKeySequence("Ctrl+Alt+H")},
        {"Pause / Resume Telemetry", QKeySequence("Ctrl+Shift+P")},
        {QString::fromUtf8("Export CSV History\u2026"), QKeySequence("Ctrl+Shift+E")},
    };
    for (std::size_t i = 0; i < 5; ++i) {
        EXPECT_EQ(items[i].title, expected[i].title) << i;
        EXPECT_EQ(items[i].keys, expected[i].keys) << i;
    }

    // The HUD item before the launch installed the toggle would do nothing; now it shows the HUD.
    menu->actions()[2]->trigger();
    QApplication::processEvents();
    EXPECT_TRUE(bench.hudShown());
}

TEST(ShellWindow, ClosingTheWindowKeepsTheApplicationAndReopenBringsItBack) {
    REQUIRE_X11();
    ShellBench bench;
    bench.create();
    HiveloApp app(bench.delegate(), ground);
    bench.delegate().applicationDidFinishLaunching();
    bench.env.scheduler->advanceSeconds(0.13);
    QMainWindow* window = app.studioWindow();
    ASSERT_TRUE(x11test::waitUntil([&] { return window->isVisible(); }));

    window->close();
    x11test::settle();
    bench.env.scheduler->runReady();
    EXPECT_FALSE(QApplication::quitOnLastWindowClosed());
    EXPECT_FALSE(bench.vm().isStudioWindowVisible());

    hivelo::HiveloAppDelegate::openStudioWindow();
    ASSERT_TRUE(x11test::waitUntil([&] { return window->isVisible() && window->windowHandle()->isExposed(); }));
    bench.env.scheduler->runReady();
    EXPECT_TRUE(bench.vm().isStudioWindowVisible());
    EXPECT_EQ(app.studioWindow(), window) << "the same window, never a second one";
}

TEST(ShellWindow, CtrlQWithAnOffloadRunningAsksAndKeepRunningKeepsIt) {
    REQUIRE_X11();
    if (!x11test::haveXdotool()) GTEST_SKIP() << "xdotool is missing";
    ShellBench bench;
    bench.create();
    HiveloApp app(bench.delegate(), ground);
    bench.delegate().applicationDidFinishLaunching();
    bench.env.scheduler->advanceSeconds(0.13);
    QMainWindow* window = app.studioWindow();
    ASSERT_TRUE(x11test::waitUntil([&] { return window->isActiveWindow(); }));
    bench.env.scheduler->holdDetachedWork(true);
    bench.vm().runOffload(hivelo::OffloadMode::gentleFreeze, 256);
    ASSERT_TRUE(bench.vm().isOffloading());
    bench.answerCancelAndQuit = false;

    // Quit only acts inside the application's event loop.
    bool typed = false;
    bool waveRanOn = false;
    QTimer::singleShot(0, [&] {
        typed = x11test::xdotool({"key", "ctrl+q"});
        x11test::waitUntil([&] { return !bench.alerts.empty(); }, 5000);
        x11test::settle(300);
        waveRanOn = bench.vm().isOffloading();
        QCoreApplication::exit(0);
    });
    QApplication::exec();

    ASSERT_TRUE(typed);
    ASSERT_EQ(bench.alerts.size(), 1u);
    EXPECT_EQ(bench.alerts[0].message, "Active Hivelo Operation in Progress");
    EXPECT_TRUE(waveRanOn) << "Keep Running leaves the wave alone";
    bench.env.scheduler->holdDetachedWork(false);
    bench.env.scheduler->runReady();
}

}  // namespace
