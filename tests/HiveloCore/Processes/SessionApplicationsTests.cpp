// Applications laid out as real desktops start them (GNOME Terminal in its slice, a D-Bus
// activated application in the slice dbus-broker makes for it, a terminal of a session without
// units known by its window), read by the session reader over real files, scanned and grouped by
// the engine: each comes out under its desktop id, protected by the default list, and never an
// automatic freezer's pick, while an unprotected application beside it is.
#include "HiveloCore/Configuration/HiveloConfiguration.h"
#include "HiveloCore/Processes/AutoFreezeCoordinator.h"
#include "HiveloCore/Processes/ProcessMemoryScanner.h"
#include "HiveloCore/Processes/RunningAppDescriptor.h"
#include "Platform/src/linux/running_apps.h"
#include "Platform/src/linux/x11_windows.h"
#include "Platform/testing/fake_process_table.h"
#include "Platform/testing/test_support.h"
#include "Platform/testing/xvfb_server.h"
#include "platform/provider.h"

#include <gtest/gtest.h>

#include <fmt/format.h>

#include <chrono>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <set>
#include <xcb/xcb.h>

using namespace hivelo;
using platform::testing::FakeProcessTable;
using platform::testing::TempDir;
using platform::testing::writeTextFile;
using namespace std::chrono_literals;

namespace {

constexpr std::int64_t MB = 1'000'000;
const platform::dates::TimePoint kStart = platform::dates::fromReferenceSeconds(800'000'000);
const std::string kManager = "/user.slice/user-1000.slice/user@1000.service/";
const std::string kLoginSession = "/user.slice/user-1000.slice/session-2.scope";

// One desktop session in files: /proc and the cgroup tree as the session reader sees them, the
// same processes in the process table the scanner reads, and the applications folder.
class DesktopSession {
public:
    // A process in the cgroup `group` (below the user's manager unless it starts with "/").
    void launch(std::int32_t pid, std::int32_t ppid, const std::string& comm, const std::string& exe,
                std::int64_t bytes, const std::string& group) {
        const std::string path = group.starts_with("/") ? group : kManager + group;
        const auto procs = dir_ / "cgroup" / path.substr(1) / "cgroup.procs";
        std::filesystem::create_directories(procs.parent_path());
        std::ofstream(procs, std::ios::app) << pid << "\n";
        const auto proc = dir_ / "proc" / std::to_string(pid);
        writeTextFile(proc / "cgroup", "0::" + path + "\n");
        writeTextFile(proc / "stat", fmt::format("{} ({}) S {} 1 1 0 -1 0 0 0 0 0 0 0 0 0 20 0 1 0 {} 1000 10 0\n",
                                                 pid, comm, ppid, pid));
        std::filesystem::create_symlink(exe, proc / "exe");
        table_.add(FakeProcessTable::process(pid, comm, 1000, bytes, static_cast<std::uint64_t>(pid), ppid), exe);
    }
    void entry(const std::string& file, const std::string& lines) {
        writeTextFile(dir_ / "applications" / file, "[Desktop Entry]\nType=Application\n" + lines);
    }

    platform::SessionRunningApplications reader(std::shared_ptr<platform::WindowOwners> windows = {}) const {
        platform::SessionRunningApplications::Options o;
        o.procRoot = dir_ / "proc";
        o.cgroupRoot = dir_ / "cgroup";
        o.applicationFolders = {dir_ / "applications"};
        o.uid = 1000;
        o.hasDisplay = windows != nullptr;
        o.locale = "C";
        o.windows = std::move(windows);
        return platform::SessionRunningApplications(o);
    }

private:
    TempDir dir_;
    FakeProcessTable table_;
    platform::ScopedOverride<platform::ProcessTable> useTable_{table_};
};

struct Scan {
    std::vector<RunningAppDescriptor> apps;
    std::vector<AppMemoryGroup> groups;
    std::vector<std::string> picks;  // what the automatic freezer would freeze

    const AppMemoryGroup& group(const std::string& id) const {
        for (const auto& g : groups)
            if (g.id == id) return g;
        throw std::runtime_error("no group " + id);
    }
};

// One scanning tick an hour after every application was last in front, with memory short, the
// automatic freezer on and the default protected list.
Scan scan(platform::SessionRunningApplications& session) {
    platform::ScopedOverride<platform::RunningApplications> useSession(session);
    Scan out;
    AutoFreezeCoordinator coordinator;
    out.apps = RunningAppDescriptor::captureFromWorkspace();
    coordinator.recordFrontmostApps(out.apps, kStart);
    const auto now = kStart + 1h;
    ProcessMemoryScanner scanner(8);
    const auto rows = scanner.scanProcesses(ProcessMemoryScanner::kDefaultMinimumMemoryBytes, now);
    const auto defaults = HiveloConfiguration().protectedBundleIDs;
    out.groups = ProcessMemoryScanner::buildAppGroups(rows, out.apps, {}, {}, {defaults.begin(), defaults.end()},
                                                      coordinator.snapshotLastActiveMap(),
                                                      ActiveAudioProcessSet::empty(), 15, now);
    VirtualMemorySnapshot sample;
    sample.totalPhysicalBytes = 16'000 * MB;
    sample.usedBytes = 15'000 * MB;
    AutoFreezeRuleSettings rules = HiveloConfiguration().autoFreeze;
    rules.isEnabled = true;
    for (const auto& g : coordinator.evaluateCandidates(sample, out.groups, rules)) out.picks.push_back(g.id);
    return out;
}

// A protected application: known by its id, a regular application with all its processes,
// whitelisted by the defaults, and so no candidate.
void expectProtected(const Scan& s, const std::string& id, const std::vector<std::int32_t>& pids) {
    SCOPED_TRACE(id);
    const AppMemoryGroup& g = s.group(id);
    EXPECT_EQ(g.bundleIdentifier, id);
    EXPECT_TRUE(g.isRegularGUIApp);
    EXPECT_EQ(g.pids, pids);
    EXPECT_TRUE(g.isWhitelisted);
    EXPECT_FALSE(g.isEligibleForAutoOffload());
    EXPECT_EQ(std::count(s.picks.begin(), s.picks.end(), id), 0);
}

// Plays the window manager on a private X server: client windows with owner and WM_CLASS.
class WindowManager {
public:
    explicit WindowManager(const std::string& display) : c_(xcb_connect(display.c_str(), nullptr)) {
        root_ = xcb_setup_roots_iterator(xcb_get_setup(c_)).data->root;
    }
    ~WindowManager() { xcb_disconnect(c_); }
    bool ok() const { return !xcb_connection_has_error(c_); }

    void window(std::uint32_t pid, const std::string& instance, const std::string& className) {
        const xcb_window_t w = xcb_generate_id(c_);
        xcb_create_window(c_, XCB_COPY_FROM_PARENT, w, root_, 0, 0, 10, 10, 0, XCB_WINDOW_CLASS_INPUT_OUTPUT,
                          XCB_COPY_FROM_PARENT, 0, nullptr);
        xcb_change_property(c_, XCB_PROP_MODE_REPLACE, w, atom("_NET_WM_PID"), XCB_ATOM_CARDINAL, 32, 1, &pid);
        const std::string wmClass = instance + '\0' + className + '\0';
        xcb_change_property(c_, XCB_PROP_MODE_REPLACE, w, XCB_ATOM_WM_CLASS, XCB_ATOM_STRING, 8,
                            static_cast<std::uint32_t>(wmClass.size()), wmClass.data());
        windows_.push_back(w);
        xcb_change_property(c_, XCB_PROP_MODE_REPLACE, root_, atom("_NET_CLIENT_LIST"), XCB_ATOM_WINDOW, 32,
                            static_cast<std::uint32_t>(windows_.size()), windows_.data());
        std::free(xcb_get_input_focus_reply(c_, xcb_get_input_focus(c_), nullptr));  // all of it applied
    }

private:
    xcb_atom_t atom(const char* name) {
        auto* reply = xcb_intern_atom_reply(
            c_, xcb_intern_atom(c_, 0, static_cast<std::uint16_t>(std::strlen(name)), name), nullptr);
        const xcb_atom_t a = reply ? reply->atom : 0;
        std::free(reply);
        return a;
    }

    xcb_connection_t* c_;
    xcb_window_t root_ = 0;
    std::vector<xcb_window_t> windows_;
};

}  // namespace

TEST(SessionApplications, SlicesOfGNOMETerminalAndOfDBusActivatedApplications) {
    DesktopSession session;
    session.entry("org.gnome.Terminal.desktop", "Name=Terminal\nExec=gnome-terminal\nStartupWMClass=Gnome-terminal\n");
    session.entry("org.gnome.Console.desktop", "Name=Console\nExec=kgx\nDBusActivatable=true\n");
    session.entry("org.gnome.Nautilus.desktop", "Name=Files\nExec=nautilus\nDBusActivatable=true\n");
    // GNOME Terminal: the server in the terminal's slice, each tab's shell in a scope beside it.
    const std::string terminal = "app.slice/app-org.gnome.Terminal.slice/";
    session.launch(1200, 1100, "gnome-terminal-", "/usr/libexec/gnome-terminal-server", 600 * MB,
                   terminal + "gnome-terminal-server.service");
    session.launch(1210, 1200, "bash", "/usr/bin/bash", 100 * MB,
                   terminal + "vte-spawn-0f3c2a6e-1d4b-4c8e-9a51-7f2e0c1b9d33.scope");
    session.launch(1211, 1210, "python3", "/usr/bin/python3.11", 300 * MB,
                   terminal + "vte-spawn-0f3c2a6e-1d4b-4c8e-9a51-7f2e0c1b9d33.scope");
    // Started by D-Bus activation: dbus-broker's slice for each bus name.
    session.launch(1300, 1100, "kgx", "/usr/bin/kgx", 700 * MB,
                   "app.slice/app-dbus\\x2d:1.2\\x2dorg.gnome.Console.slice/dbus-:1.2-org.gnome.Console@0.service");
    session.launch(1400, 1100, "nautilus", "/usr/bin/nautilus", 800 * MB,
                   "app.slice/app-dbus\\x2d:1.2\\x2dorg.gnome.Nautilus.slice/dbus-:1.2-org.gnome.Nautilus@0.service");
    // Units that name no application: a bus service without an entry, an application scope of
    // a program without one; a helper in such a slice started by the file manager.
    session.launch(1500, 1100, "example-daemon", "/usr/libexec/example-daemon", 700 * MB,
                   "app.slice/app-dbus\\x2d:1.2\\x2dorg.example.Daemon.slice/dbus-:1.2-org.example.Daemon@0.service");
    session.launch(1510, 1400, "thumbnailer", "/usr/libexec/thumbnailer", 50 * MB,
                   "app.slice/app-dbus\\x2d:1.2\\x2dorg.example.Daemon.slice/dbus-:1.2-org.example.Daemon@0.service");
    session.launch(1600, 1100, "worker", "/usr/bin/worker", 900 * MB, "app.slice/app-gnome-worker-1600.scope");

    auto reader = session.reader();
    const Scan s = scan(reader);
    ASSERT_EQ(s.apps.size(), 3u);
    EXPECT_EQ(s.apps[0].localizedName, "Terminal");
    EXPECT_EQ(s.apps[0].scopeUnit, "app-org.gnome.Terminal.slice");

    expectProtected(s, "org.gnome.Terminal", {1200, 1210, 1211});
    expectProtected(s, "org.gnome.Console", {1300});
    // The file manager is no terminal: the same layout makes it the freezer's pick.
    EXPECT_EQ(s.group("org.gnome.Nautilus").pids, (std::vector<std::int32_t>{1400, 1510}));
    EXPECT_FALSE(s.group("org.gnome.Nautilus").isWhitelisted);
    EXPECT_EQ(s.picks, std::vector<std::string>{"org.gnome.Nautilus"});

    // Processes of units that name nothing are grouped as before: alone, or with the
    // application that started them.
    for (const char* id : {"proc:example-daemon", "proc:worker"}) {
        SCOPED_TRACE(id);
        EXPECT_EQ(s.group(id).bundleIdentifier, std::nullopt);
        EXPECT_FALSE(s.group(id).isGUIApp);
    }
    EXPECT_EQ(s.groups.size(), 5u);
}

TEST(SessionApplications, TerminalOfASessionWithoutUnitsKnownByItsWindow) {
    platform::testing::XvfbServer server;
    if (!server.running()) GTEST_SKIP() << server.why();
    WindowManager wm(server.display());
    ASSERT_TRUE(wm.ok());

    DesktopSession session;
    session.entry("xfce4-terminal.desktop", "Name=Xfce Terminal\nExec=xfce4-terminal\n");
    session.entry("xfce4-terminal-settings.desktop", "Name=Terminal Settings\nExec=xfce4-terminal --preferences\n");
    session.entry("org.xfce.mousepad.desktop", "Name=Mousepad\nExec=mousepad %U\n");
    // Xfce starts its applications in the login session's scope: no application units.
    session.launch(4300, 4000, "xfce4-terminal", "/usr/bin/xfce4-terminal", 600 * MB, kLoginSession);
    session.launch(4310, 4300, "bash", "/usr/bin/bash", 100 * MB, kLoginSession);
    session.launch(4400, 4000, "mousepad", "/usr/bin/mousepad", 700 * MB, kLoginSession);
    wm.window(4300, "xfce4-terminal", "Xfce4-terminal");
    wm.window(4400, "mousepad", "Mousepad");

    auto reader = session.reader(
        std::make_shared<platform::X11WindowOwners>(platform::X11WindowOwners::Options{server.display(), 2000ms}));
    const Scan s = scan(reader);
    ASSERT_EQ(s.apps.size(), 2u);
    EXPECT_EQ(s.apps[0].localizedName, "Xfce Terminal");
    expectProtected(s, "xfce4-terminal", {4300, 4310});
    // Its editor, named by its program as no window property names it, is the pick.
    EXPECT_EQ(s.group("org.xfce.mousepad").displayName, "Mousepad");
    EXPECT_EQ(s.picks, std::vector<std::string>{"org.xfce.mousepad"});
}
