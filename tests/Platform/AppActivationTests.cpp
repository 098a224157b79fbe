// Application activations on a real X server (a private Xvfb): the root window's
// _NET_ACTIVE_WINDOW changes, played here as a window manager would, reach the watch as events.
#include "Platform/src/linux/app_activation.h"
#include "Platform/testing/fake_running_apps.h"
#include "Platform/testing/test_support.h"
#include "Platform/testing/xvfb_server.h"
#include "platform/processes.h"
#include "platform/provider.h"

#include <gtest/gtest.h>

#include <chrono>
#include <condition_variable>
#include <cstdlib>
#include <cstring>
#include <mutex>
#include <thread>
#include <unistd.h>
#include <vector>
#include <xcb/xcb.h>

using namespace platform;
using platform::testing::ScopedEnv;
using namespace std::chrono_literals;

namespace {

// Plays the window manager: windows with owners, and the root's active window.
class Desktop {
public:
    explicit Desktop(const std::string& display) : c_(xcb_connect(display.c_str(), nullptr)) {
        root_ = xcb_setup_roots_iterator(xcb_get_setup(c_)).data->root;
        activeWindow_ = atom("_NET_ACTIVE_WINDOW");
        wmPid_ = atom("_NET_WM_PID");
    }
    ~Desktop() { xcb_disconnect(c_); }

    bool ok() const { return !xcb_connection_has_error(c_); }

    xcb_window_t window(std::optional<std::uint32_t> pid) {
        xcb_window_t w = xcb_generate_id(c_);
        xcb_create_window(c_, XCB_COPY_FROM_PARENT, w, root_, 0, 0, 10, 10, 0, XCB_WINDOW_CLASS_INPUT_OUTPUT,
                          XCB_COPY_FROM_PARENT, 0, nullptr);
        if (pid) xcb_change_property(c_, XCB_PROP_MODE_REPLACE, w, wmPid_, XCB_ATOM_CARDINAL, 32, 1, &*pid);
        return w;
    }
    void active(xcb_window_t w) {
        xcb_change_property(c_, XCB_PROP_MODE_REPLACE, root_, activeWindow_, XCB_ATOM_WINDOW, 32, 1, &w);
        std::free(xcb_get_input_focus_reply(c_, xcb_get_input_focus(c_), nullptr));  // the server has it
    }

private:
    xcb_atom_t atom(const char* name) {
        auto* reply = xcb_intern_atom_reply(
            c_, xcb_intern_atom(c_, 0, static_cast<std::uint16_t>(std::strlen(name)), name), nullptr);
        xcb_atom_t a = reply ? reply->atom : 0;
        std::free(reply);
        return a;
    }

    xcb_connection_t* c_;
    xcb_window_t root_ = 0;
    xcb_atom_t activeWindow_ = 0, wmPid_ = 0;
};

// What the watch delivered, from its thread.
class Received {
public:
    void add(const ApplicationActivation& activation) {
        std::lock_guard lock(mutex_);
        list_.push_back(activation);
        changed_.notify_all();
    }
    // Waits (generously) until `count` have arrived.
    bool waitFor(std::size_t count) {
        std::unique_lock lock(mutex_);
        return changed_.wait_for(lock, 10s, [&] { return list_.size() >= count; });
    }
    std::vector<ApplicationActivation> list() {
        std::lock_guard lock(mutex_);
        return list_;
    }

private:
    std::mutex mutex_;
    std::condition_variable changed_;
    std::vector<ApplicationActivation> list_;
};

}  // namespace

TEST(AppActivation, ActiveWindowChangesArriveAsActivationsOfTheirApplications) {
    platform::testing::XvfbServer server;
    if (!server.running()) GTEST_SKIP() << server.why();
    Desktop desktop(server.display());
    ASSERT_TRUE(desktop.ok());

    // Mail runs in an application unit with a helper; this test process is in none.
    platform::testing::FakeRunningApps apps;
    RunningApplication mail;
    mail.pid = 4242;
    mail.localizedName = "Mail";
    mail.bundleIdentifier = "org.example.Mail";
    mail.scopeUnit = "app-org.example.Mail-1.scope";
    apps.add(mail);
    apps.setScope(4243, mail.scopeUnit);
    ScopedOverride<RunningApplications> appsGuard(apps);

    const auto self = static_cast<std::int32_t>(::getpid());
    const auto mailWindow = desktop.window(4242);
    const auto secondMailWindow = desktop.window(4242);
    const auto helperWindow = desktop.window(4243);
    const auto selfWindow = desktop.window(static_cast<std::uint32_t>(self));
    const auto ownerless = desktop.window(std::nullopt);

    Received received;
    std::string why;
    X11ApplicationActivations source(X11ApplicationActivations::Options{server.display()});
    auto watch = source.watch([&](const ApplicationActivation& a) { received.add(a); }, &why);
    ASSERT_TRUE(watch) << why;

    // The watch connects on its own thread; until it listens, changes pass unseen. Setting the
    // same window again is a change too, and the same application is reported once.
    const auto deadline = std::chrono::steady_clock::now() + 10s;
    while (received.list().empty() && std::chrono::steady_clock::now() < deadline) {
        desktop.active(mailWindow);
        std::this_thread::sleep_for(20ms);
    }
    ASSERT_TRUE(received.waitFor(1));
    const ApplicationActivation mailActivation{4242, "org.example.Mail", "Mail"};

    desktop.active(secondMailWindow);  // the same application: nothing
    desktop.active(ownerless);         // no owner: nothing
    desktop.active(helperWindow);      // a helper names its application
    ASSERT_TRUE(received.waitFor(2));
    desktop.active(0);
    desktop.active(selfWindow);  // a process of no application: its own name
    ASSERT_TRUE(received.waitFor(3));
    desktop.active(mailWindow);
    ASSERT_TRUE(received.waitFor(4));

    const auto list = received.list();
    ASSERT_EQ(list.size(), 4u);
    EXPECT_EQ(list[0], mailActivation);
    EXPECT_EQ(list[1], (ApplicationActivation{4243, "org.example.Mail", "Mail"}));
    EXPECT_EQ(list[2], (ApplicationActivation{self, std::nullopt, processes().name(self)}));
    EXPECT_EQ(list[3], mailActivation);

    watch->stop();
    desktop.active(selfWindow);
    std::this_thread::sleep_for(100ms);
    EXPECT_EQ(received.list().size(), 4u) << "nothing after stop";
}

TEST(AppActivation, NoWatchWithoutAnX11Display) {
    const struct Case {
        const char* name;
        std::optional<std::string> display, wayland, sessionType;
    } cases[] = {
        {"no display at all", std::nullopt, std::nullopt, std::nullopt},
        {"a Wayland session", ":0", "wayland-0", "wayland"},
        {"a Wayland session by its type alone", ":0", std::nullopt, "wayland"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        ScopedEnv display("DISPLAY", c.display), wayland("WAYLAND_DISPLAY", c.wayland),
            type("XDG_SESSION_TYPE", c.sessionType);
        std::string why;
        X11ApplicationActivations source;
        EXPECT_FALSE(source.watch([](const ApplicationActivation&) {}, &why));
        EXPECT_FALSE(why.empty());
    }
}

TEST(AppActivation, StoppingNeverWaitsForAServerThatStoppedAnswering) {
    platform::testing::XvfbServer server;
    if (!server.running()) GTEST_SKIP() << server.why();
    X11ApplicationActivations source(X11ApplicationActivations::Options{server.display()});

    // Connected and listening, then the server freezes; and a watch that is still connecting.
    auto listening = source.watch([](const ApplicationActivation&) {});
    ASSERT_TRUE(listening);
    std::this_thread::sleep_for(200ms);
    server.stop();
    auto connecting = source.watch([](const ApplicationActivation&) {});
    ASSERT_TRUE(connecting);

    const auto start = std::chrono::steady_clock::now();
    listening.reset();
    connecting.reset();
    EXPECT_LT(std::chrono::steady_clock::now() - start, 5s);
    server.resume();
}
