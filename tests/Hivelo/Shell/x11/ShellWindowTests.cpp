// The studio window and its command menu on the test's X server, with the delegate on the view
// model's fakes; its task-bar state; and Ctrl+Q typed on the keyboard while an offload wave runs.
#include "QuilKit/UI/x11/X11TestSupport.h"

#include "Hivelo/Shell/HiveloApp.h"
#include "Hivelo/Shell/ShellBench.h"
#include "QuilKit/UI/Look/QuilGroundBackground.h"

#include <QAction>
#include <QApplication>
#include <QFileDialog>
#include <QFileInfo>
#include <QMenu>
#include <QMenuBar>
#include <QTimer>
#include <QWindow>
#include <gtest/gtest.h>
#include <xcb/xcb.h>

#include <cstdlib>
#include <cstring>

namespace {

using hivelo::HiveloApp;
using shelltest::ShellBench;

xcb_atom_t internAtom(xcb_connection_t* c, const char* name) {
    xcb_intern_atom_reply_t* reply =
        xcb_intern_atom_reply(c, xcb_intern_atom(c, 0, static_cast<std::uint16_t>(std::strlen(name)), name), nullptr);
    // A failed request gives no reply and the atom reads as XCB_ATOM_NONE; with only_if_exists 0
    // the server creates the atom if it is missing.
    const xcb_atom_t value = reply ? reply->atom : xcb_atom_t{XCB_ATOM_NONE};
    std::free(reply);
    return value;
}

// Removes the window's _NET_WM_STATE, as a window manager does when the window is withdrawn.
void dropWindowState(QWidget& window) {
    // A connection apart from Qt's, so the deletion goes straight to the server without Qt
    // knowing.
    xcb_connection_t* c = xcb_connect(nullptr, nullptr);
    if (!xcb_connection_has_error(c)) {
        xcb_delete_property(c, static_cast<xcb_window_t>(window.winId()), internAtom(c, "_NET_WM_STATE"));
        // The reply can only come after the server has handled the deletion, so when this returns
        // a read on another connection already sees the property gone.
        std::free(xcb_get_input_focus_reply(c, xcb_get_input_focus(c), nullptr));  // a round trip
    }
    // Disconnecting is needed even when the connection failed, to free the handle xcb_connect
    // returned.
    xcb_disconnect(c);
}

// Whether the X server holds _NET_WM_STATE_SKIP_TASKBAR in the window's _NET_WM_STATE, read on a
// connection of the test's own.
bool skipsTaskbar(QWidget& window) {
    // A fresh connection per call reads what the server holds now, not what Qt cached for the
    // window.
    xcb_connection_t* c = xcb_connect(nullptr, nullptr);
    if (xcb_connection_has_error(c)) {
        xcb_disconnect(c);
        ADD_FAILURE() << "no connection to the X server";
        return false;
    }
    const xcb_atom_t state = internAtom(c, "_NET_WM_STATE");
    const xcb_atom_t skip = internAtom(c, "_NET_WM_STATE_SKIP_TASKBAR");
    // Asks for up to 64 32-bit values, i.e. up to 64 atoms of the state list.
    xcb_get_property_reply_t* reply = xcb_get_property_reply(
        c, xcb_get_property(c, 0, static_cast<xcb_window_t>(window.winId()), state, XCB_ATOM_ATOM, 0, 64), nullptr);
    bool found = false;
    // A window without the property replies with format 0, so it reads as not skipping the task
    // bar.
    if (reply && reply->format == 32) {
        const auto* atoms = static_cast<const xcb_atom_t*>(xcb_get_property_value(reply));
        // The value length is in bytes; dividing by 4 gives the number of atoms.
        for (int i = 0; i < xcb_get_property_value_length(reply) / 4; ++i) found = found || atoms[i] == skip;
    }
    std::free(reply);
    xcb_disconnect(c);
    return found;
}

// Content factory for HiveloApp: a plain ground background in the configured palette.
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
    // Waiting for exposure as well as visibility makes sure the server has mapped the window
    // before its size is read.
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
            // Records how many commands come before the divider; with three above it and two
            // below, dividerAt is 3.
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

    // The export proposes the same file name as the settings tab; cancelling writes nothing.
    QString proposed;
    // The export dialog is modal and trigger() does not return until it closes; this timer fires
    // inside the dialog's own event loop every 20 ms, takes the proposed path and rejects the
    // dialog so that trigger() can return.
    QTimer poll;
    QObject::connect(&poll, &QTimer::timeout, [&] {
        auto* dialog = qobject_cast<QFileDialog*>(QApplication::activeModalWidget());
        if (!dialog) return;
        proposed = dialog->selectedFiles().value(0);
        dialog->reject();
    });
    poll.start(20);
    menu->actions().back()->trigger();
    poll.stop();
    EXPECT_EQ(QFileInfo(proposed).fileName(), "hivelo-telemetry.csv") << proposed.toStdString();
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
    // Closing the only window must not quit the application, since it lives on in the background.
    EXPECT_FALSE(QApplication::quitOnLastWindowClosed());
    EXPECT_FALSE(bench.vm().isStudioWindowVisible());

    // The static entry point has to reach the existing window, which the next check confirms is
    // the same object.
    hivelo::HiveloAppDelegate::openStudioWindow();
    ASSERT_TRUE(x11test::waitUntil([&] { return window->isVisible() && window->windowHandle()->isExposed(); }));
    bench.env.scheduler->runReady();
    EXPECT_TRUE(bench.vm().isStudioWindowVisible());
    EXPECT_EQ(app.studioWindow(), window) << "the same window, never a second one";
}

TEST(ShellWindow, TheTaskBarSettingFollowsTheConfigurationAndOutlivesAHide) {
    REQUIRE_X11();
    ShellBench bench;
    hivelo::HiveloConfiguration config;
    config.hideDockIcon = true;
    bench.writeConfig(config);
    bench.create();
    HiveloApp app(bench.delegate(), ground);
    bench.delegate().applicationDidFinishLaunching();
    bench.env.scheduler->advanceSeconds(0.13);
    QMainWindow* window = app.studioWindow();
    ASSERT_TRUE(x11test::waitUntil([&] { return window->isVisible() && window->windowHandle()->isExposed(); }));
    // With hideDockIcon set before create(), the skip-taskbar state is already on the window the
    // first time it is shown.
    EXPECT_TRUE(skipsTaskbar(*window)) << "applied at launch";

    // Each change to the configuration must reach the X property while the window stays shown, in
    // both directions.
    bench.vm().modifyConfig([](hivelo::HiveloConfiguration& c) { c.hideDockIcon = false; });
    EXPECT_TRUE(x11test::waitUntil([&] { return !skipsTaskbar(*window); })) << "back in the task bar";

    bench.vm().modifyConfig([](hivelo::HiveloConfiguration& c) { c.hideDockIcon = true; });
    EXPECT_TRUE(x11test::waitUntil([&] { return skipsTaskbar(*window); }));

    window->hide();
    x11test::settle();
    // Hiding and dropping the state as a window manager would leaves nothing on the server; the
    // check below proves it is gone, so the final check can only pass if showing the window
    // applies the setting again.
    dropWindowState(*window);
    ASSERT_FALSE(skipsTaskbar(*window));
    hivelo::HiveloAppDelegate::openStudioWindow();
    ASSERT_TRUE(x11test::waitUntil([&] { return window->isVisible() && window->windowHandle()->isExposed(); }));
    EXPECT_TRUE(skipsTaskbar(*window)) << "shown again, still out of the task bar";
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
    // xdotool types into the focused window, so the window must be active before Ctrl+Q is sent.
    ASSERT_TRUE(x11test::waitUntil([&] { return window->isActiveWindow(); }));
    // Held detached work keeps the offload wave from finishing, so it is still running when the
    // quit is asked for.
    bench.env.scheduler->holdDetachedWork(true);
    bench.vm().runOffload(hivelo::OffloadMode::gentleFreeze, 256);
    ASSERT_TRUE(bench.vm().isOffloading());
    // False is the answer the quit alert returns, taken here as Keep Running.
    bench.answerCancelAndQuit = false;

    // Quit only acts inside the application's event loop.
    bool typed = false;
    bool waveRanOn = false;
    // Queued before exec(), so the key is typed only once the application's event loop is running,
    // where quit takes effect.
    QTimer::singleShot(0, [&] {
        typed = x11test::xdotool({"key", "ctrl+q"});
        // Waits up to 5000 ms for the scripted alert to be presented.
        x11test::waitUntil([&] { return !bench.alerts.empty(); }, 5000);
        x11test::settle(300);
        waveRanOn = bench.vm().isOffloading();
        // Ends the exec() below once the state has been captured.
        QCoreApplication::exit(0);
    });
    QApplication::exec();

    ASSERT_TRUE(typed);
    ASSERT_EQ(bench.alerts.size(), 1u);
    EXPECT_EQ(bench.alerts[0].message, "Active Hivelo Operation in Progress");
    EXPECT_TRUE(waveRanOn) << "Keep Running leaves the wave alone";
    // Releases the held work so the wave can end before the bench is torn down.
    bench.env.scheduler->holdDetachedWork(false);
    bench.env.scheduler->runReady();
}

}  // namespace
