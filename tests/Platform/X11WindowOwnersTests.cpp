/*
 * Tests X11WindowOwners against an Xvfb server, with Desktop acting as the window manager. Desktop
 * creates windows carrying _NET_WM_PID and text properties, and sets the root window's
 * _NET_CLIENT_LIST and _NET_ACTIVE_WINDOW, waiting for a server round trip after each root change
 * so that the reader's own connection sees it. The tests check which client windows yield owner
 * pids and application hints, which pid is active, how SessionRunningApplications merges these
 * windows, when the environment gives a reader, and that absent or stopped servers give empty
 * results within the timeout.
 */
#include "Platform/src/linux/running_apps.h"
#include "Platform/src/linux/x11_windows.h"
#include "Platform/testing/test_support.h"
#include "Platform/testing/xvfb_server.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <csignal>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <filesystem>
#include <poll.h>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>
#include <xcb/xcb.h>

using namespace platform;
using platform::testing::ScopedEnv;
using namespace std::chrono_literals;

namespace {

using Xvfb = platform::testing::XvfbServer;

// Plays the window manager: client windows with owners, and the root window's lists.
class Desktop {
public:
    explicit Desktop(const std::string& display) : c_(xcb_connect(display.c_str(), nullptr)) {
        // The first screen's root window holds the lists that X11WindowOwners reads.
        root_ = xcb_setup_roots_iterator(xcb_get_setup(c_)).data->root;
        clientList_ = atom("_NET_CLIENT_LIST");
        activeWindow_ = atom("_NET_ACTIVE_WINDOW");
        wmPid_ = atom("_NET_WM_PID");
    }
    ~Desktop() { xcb_disconnect(c_); }

    bool ok() const { return !xcb_connection_has_error(c_); }

    xcb_window_t window(std::optional<std::uint32_t> pid) {
        xcb_window_t w = xcb_generate_id(c_);
        // A 10 by 10 child of the root, never mapped: the reader only looks at its properties.
        xcb_create_window(c_, XCB_COPY_FROM_PARENT, w, root_, 0, 0, 10, 10, 0, XCB_WINDOW_CLASS_INPUT_OUTPUT,
                          XCB_COPY_FROM_PARENT, 0, nullptr);
        // The pid is one 32-bit CARDINAL; without a pid the window gets no _NET_WM_PID at all.
        if (pid) xcb_change_property(c_, XCB_PROP_MODE_REPLACE, w, wmPid_, XCB_ATOM_CARDINAL, 32, 1, &*pid);
        return w;
    }
    // An 8-bit text property: STRING unless another type is named.
    void text(xcb_window_t w, const char* property, const std::string& value, const char* type = nullptr) {
        const xcb_atom_t name =
            std::strcmp(property, "WM_CLASS") == 0 ? static_cast<xcb_atom_t>(XCB_ATOM_WM_CLASS) : atom(property);
        const xcb_atom_t kind = type ? atom(type) : static_cast<xcb_atom_t>(XCB_ATOM_STRING);
        // With format 8 the length is a byte count, so embedded NULs are kept and no terminator is
        // added.
        xcb_change_property(c_, XCB_PROP_MODE_REPLACE, w, name, kind, 8, static_cast<std::uint32_t>(value.size()),
                            value.data());
    }
    // WM_CLASS as programs set it: instance and class, each ended by a NUL.
    void wmClass(xcb_window_t w, const std::string& instance, const std::string& className) {
        // For example "gedit" and "Gedit" become the 12 bytes "gedit\0Gedit\0".
        text(w, "WM_CLASS", instance + '\0' + className + '\0');
    }
    void clientList(const std::vector<xcb_window_t>& windows) {
        // Replaces the whole list; an empty vector leaves an empty list.
        xcb_change_property(c_, XCB_PROP_MODE_REPLACE, root_, clientList_, XCB_ATOM_WINDOW, 32,
                            static_cast<std::uint32_t>(windows.size()), windows.data());
        // The round trip makes the server apply the change before the test reads it on another
        // connection.
        sync();
    }
    void active(xcb_window_t w) {
        xcb_change_property(c_, XCB_PROP_MODE_REPLACE, root_, activeWindow_, XCB_ATOM_WINDOW, 32, 1, &w);
        sync();
    }

private:
    xcb_atom_t atom(const char* name) {
        // only_if_exists is 0, so the atom is created if needed; a failed request yields 0.
        auto* reply = xcb_intern_atom_reply(c_, xcb_intern_atom(c_, 0, static_cast<std::uint16_t>(std::strlen(name)), name),
                                            nullptr);
        xcb_atom_t a = reply ? reply->atom : 0;
        std::free(reply);
        return a;
    }
    // The GetInputFocus reply arrives only after the server has handled every earlier request; the
    // reply is freed at once.
    void sync() { std::free(xcb_get_input_focus_reply(c_, xcb_get_input_focus(c_), nullptr)); }

    xcb_connection_t* c_;
    xcb_window_t root_ = 0;
    xcb_atom_t clientList_ = 0, activeWindow_ = 0, wmPid_ = 0;
};

}  // namespace

TEST(X11WindowOwners, ReportsOwnersOfClientWindowsAndTheActiveOne) {
    Xvfb server;
    if (!server.running()) GTEST_SKIP() << server.why();
    Desktop desktop(server.display());
    ASSERT_TRUE(desktop.ok());

    auto first = desktop.window(4242);
    auto second = desktop.window(4343);
    auto secondOfFirst = desktop.window(4242);
    auto ownerless = desktop.window(std::nullopt);
    auto badPid = desktop.window(0);
    const xcb_window_t gone = 0x3fffff0;  // listed but never created
    // The client list mixes valid owners with a window never created, one without a pid and one
    // with pid 0.
    desktop.clientList({first, gone, second, ownerless, secondOfFirst, badPid});

    X11WindowOwners windows(X11WindowOwners::Options{server.display(), 2000ms});
    // Owners appear once each, in client-list order, even though 4242 owns two windows; the other
    // entries give no pid.
    EXPECT_EQ(windows.windowOwnerPids(), (std::vector<std::int32_t>{4242, 4343}));
    EXPECT_EQ(windows.activeWindowPid(), std::nullopt);  // no _NET_ACTIVE_WINDOW yet

    struct Case {
        const char* name;
        xcb_window_t active;
        std::optional<std::int32_t> pid;
    };
    for (const Case& c : {Case{"owned", second, 4343}, Case{"second window of an owner", secondOfFirst, 4242},
                          Case{"no _NET_WM_PID", ownerless, std::nullopt}, Case{"none", 0, std::nullopt},
                          Case{"gone", gone, std::nullopt}, Case{"owned again", first, 4242}}) {
        // Each case replaces the active window and reads it back at once, since active() waits for
        // the server.
        desktop.active(c.active);
        EXPECT_EQ(windows.activeWindowPid(), c.pid) << c.name;
    }

    desktop.clientList({});
    // An empty client list gives no owners.
    EXPECT_TRUE(windows.windowOwnerPids().empty());
}

// What a window says of its application, as task bars read it.
TEST(X11WindowOwners, ReportsWhatWindowsSayOfTheirApplication) {
    Xvfb server;
    if (!server.running()) GTEST_SKIP() << server.why();
    Desktop desktop(server.display());
    ASSERT_TRUE(desktop.ok());

    auto gtk = desktop.window(100);
    desktop.text(gtk, "_GTK_APPLICATION_ID", "org.gnome.gedit", "UTF8_STRING");
    desktop.wmClass(gtk, "gedit", "Gedit");
    auto kde = desktop.window(200);
    desktop.text(kde, "_KDE_NET_WM_DESKTOP_FILE", "/usr/share/applications/org.kde.konsole.desktop", "UTF8_STRING");
    auto terminal = desktop.window(300);
    desktop.wmClass(terminal, "xfce4-terminal", "Xfce4-terminal");
    auto instanceOnly = desktop.window(400);
    desktop.text(instanceOnly, "WM_CLASS", "lonely");
    // Values that are not texts, or longer than any id: read as absent.
    auto odd = desktop.window(500);
    // A _GTK_APPLICATION_ID of type CARDINAL is not text, and a 600-byte instance exceeds any id.
    desktop.text(odd, "_GTK_APPLICATION_ID", "org.example.App", "CARDINAL");
    desktop.wmClass(odd, std::string(600, 'x'), "Long");
    auto ownerless = desktop.window(std::nullopt);
    desktop.wmClass(ownerless, "xfce4-terminal", "Xfce4-terminal");
    desktop.clientList({gtk, kde, ownerless, terminal, instanceOnly, odd});

    X11WindowOwners windows(X11WindowOwners::Options{server.display(), 2000ms});
    // The window without a pid is left out. The odd window keeps its pid but loses both WM_CLASS
    // parts, and a WM_CLASS with one part gives only the instance.
    EXPECT_EQ(windows.clientWindows(), (std::vector<ClientWindow>{
                                           {100, "org.gnome.gedit", "", "gedit", "Gedit"},
                                           {200, "", "/usr/share/applications/org.kde.konsole.desktop", "", ""},
                                           {300, "", "", "xfce4-terminal", "Xfce4-terminal"},
                                           {400, "", "", "lonely", ""},
                                           {500, "", "", "", ""},
                                       }));
    EXPECT_EQ(windows.windowOwnerPids(), (std::vector<std::int32_t>{100, 200, 300, 400, 500}));
}

// A terminal of a session without units (Xfce, say): its window names it.
TEST(X11WindowOwners, NameAnApplicationOutsideUnits) {
    Xvfb server;
    if (!server.running()) GTEST_SKIP() << server.why();
    Desktop desktop(server.display());
    ASSERT_TRUE(desktop.ok());
    platform::testing::TempDir dir;
    constexpr std::int32_t kTerminal = 4300;
    // The cgroup places pid 4300 in a session scope rather than in an application unit, so only
    // the window can name the application.
    platform::testing::writeTextFile(dir / "proc/4300/cgroup", "0::/user.slice/user-1000.slice/session-2.scope\n");
    platform::testing::writeTextFile(dir / "proc/4300/stat",
                                     "4300 (xfce4-terminal) S 1 1 1 0 -1 0 0 0 0 0 0 0 0 0 20 0 1 0 100 1000 10 0\n");
    platform::testing::writeTextFile(dir / "applications/xfce4-terminal.desktop",
                                     "[Desktop Entry]\nType=Application\nName=Xfce Terminal\nExec=xfce4-terminal\n");
    // The WM_CLASS instance matches the desktop entry's file name and Exec.
    auto w = desktop.window(kTerminal);
    desktop.wmClass(w, "xfce4-terminal", "Xfce4-terminal");
    desktop.clientList({w});
    desktop.active(w);

    SessionRunningApplications::Options options;
    options.procRoot = dir / "proc";
    options.cgroupRoot = dir / "cgroup";
    options.applicationFolders = {dir / "applications"};
    options.uid = 1000;
    options.hasDisplay = true;
    options.locale = "C";
    options.windows = std::make_shared<X11WindowOwners>(X11WindowOwners::Options{server.display(), 2000ms});
    // The window's pid is matched to the desktop entry, giving its Name and path.
    auto apps = SessionRunningApplications(options).list();
    ASSERT_EQ(apps.size(), 1u);
    EXPECT_EQ(apps[0], (RunningApplication{kTerminal, "Xfce Terminal", "xfce4-terminal",
                                           (dir / "applications/xfce4-terminal.desktop").string(), true, true, ""}));
}

TEST(X11WindowOwners, MergedIntoTheSessionsApplications) {
    Xvfb server;
    if (!server.running()) GTEST_SKIP() << server.why();
    Desktop desktop(server.display());
    ASSERT_TRUE(desktop.ok());
    // The window claims this test process as its owner.
    auto self = static_cast<std::uint32_t>(::getpid());
    auto mine = desktop.window(self);
    desktop.clientList({mine});
    desktop.active(mine);

    platform::testing::TempDir noEntries;
    SessionRunningApplications::Options options;
    options.applicationFolders = {noEntries.path()};
    options.hasDisplay = true;
    options.windows = std::make_shared<X11WindowOwners>(X11WindowOwners::Options{server.display(), 2000ms});
    SessionRunningApplications session(options);
    // Inside an application unit the process would already be listed through its unit, and the
    // window path would go untested.
    if (session.applicationScope(::getpid())) GTEST_SKIP() << "the test runs inside an application unit";

    auto apps = session.list();
    auto it = std::find_if(apps.begin(), apps.end(), [&](const RunningApplication& a) { return a.pid == ::getpid(); });
    ASSERT_NE(it, apps.end());
    // The active window marks the process active, and with no unit its scope stays empty.
    EXPECT_TRUE(it->isActive);
    EXPECT_TRUE(it->scopeUnit.empty());
}

TEST(X11WindowOwners, FromEnvironmentOnlyWithADisplay) {
    {
        ScopedEnv unset("DISPLAY", std::nullopt);
        // An unset or empty DISPLAY gives no reader at all.
        EXPECT_EQ(x11WindowOwnersFromEnvironment(), nullptr);
    }
    {
        ScopedEnv empty("DISPLAY", "");
        EXPECT_EQ(x11WindowOwnersFromEnvironment(), nullptr);
    }
    Xvfb server;
    if (!server.running()) GTEST_SKIP() << server.why();
    Desktop desktop(server.display());
    ASSERT_TRUE(desktop.ok());
    auto w = desktop.window(777);
    desktop.clientList({w});
    desktop.active(w);
    ScopedEnv display("DISPLAY", server.display());
    auto windows = x11WindowOwnersFromEnvironment();
    ASSERT_NE(windows, nullptr);
    EXPECT_EQ(windows->windowOwnerPids(), std::vector<std::int32_t>{777});
    // A reader made from DISPLAY reads the same lists as one given the display name.
    EXPECT_EQ(windows->activeWindowPid(), 777);
}

TEST(X11WindowOwners, NoServerMeansNoWindows) {
    // A display number nothing listens on, and a malformed name.
    for (const char* name : {":64999", "not a display"}) {
        X11WindowOwners windows(X11WindowOwners::Options{name, 2000ms});
        EXPECT_TRUE(windows.windowOwnerPids().empty()) << name;
        EXPECT_EQ(windows.activeWindowPid(), std::nullopt) << name;
    }
}

TEST(X11WindowOwners, StoppedServerDoesNotHangAndIsReadAgainOnceBack) {
    Xvfb server;
    if (!server.running()) GTEST_SKIP() << server.why();
    Desktop desktop(server.display());
    ASSERT_TRUE(desktop.ok());
    auto w = desktop.window(555);
    desktop.clientList({w});
    desktop.active(w);

    // The short timeout bounds each call once the server stops answering.
    X11WindowOwners connected(X11WindowOwners::Options{server.display(), 200ms});
    ASSERT_EQ(connected.windowOwnerPids(), std::vector<std::int32_t>{555});

    // After this the server no longer answers, on the live connection or on new ones.
    server.stop();
    {
        // Both a live connection and a new one (stuck waiting for the greeting) give up.
        X11WindowOwners fresh(X11WindowOwners::Options{server.display(), 200ms});
        auto start = std::chrono::steady_clock::now();
        EXPECT_TRUE(connected.windowOwnerPids().empty());
        EXPECT_EQ(connected.activeWindowPid(), std::nullopt);
        EXPECT_TRUE(fresh.windowOwnerPids().empty());
        EXPECT_EQ(fresh.activeWindowPid(), std::nullopt);
        // Four calls of 200 ms each; a hang would be unbounded.
        EXPECT_LT(std::chrono::steady_clock::now() - start, 10s);
    }
    // After resume, both a fresh reader and the old connection must read the lists again.
    server.resume();

    X11WindowOwners after(X11WindowOwners::Options{server.display(), 2000ms});
    EXPECT_EQ(after.activeWindowPid(), 555);
    // It connects again. A server just woken on a loaded machine may miss the first 200 ms call, so
    // each call stands alone: keep asking for a while.
    std::optional<std::int32_t> again;
    for (auto until = std::chrono::steady_clock::now() + 10s; again != 555 && std::chrono::steady_clock::now() < until;)
        again = connected.activeWindowPid();
    EXPECT_EQ(again, 555);
}
