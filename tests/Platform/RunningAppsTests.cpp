#include "Platform/src/linux/running_apps.h"
#include "Platform/testing/fake_running_apps.h"
#include "Platform/testing/test_support.h"
#include "platform/provider.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cerrno>
#include <fcntl.h>
#include <fmt/format.h>
#include <fstream>
#include <optional>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <thread>
#include <unistd.h>
#include <utility>
#include <vector>

using namespace platform;
using platform::testing::FakeRunningApps;
using platform::testing::ScopedEnv;
using platform::testing::TempDir;
using platform::testing::writeTextFile;

namespace {

const std::string kSession = "/user.slice/user-1000.slice/user@1000.service";

// A fixture /proc with cgroup and stat files, the cgroup tree those files name, and desktop
// entries in two data folders.
class SessionFixture {
public:
    std::filesystem::path proc() const { return dir_ / "proc"; }
    std::filesystem::path cgroups() const { return dir_ / "cgroup"; }
    std::filesystem::path userApps() const { return dir_ / "home/applications"; }
    std::filesystem::path systemApps() const { return dir_ / "usr/applications"; }

    void process(std::int32_t pid, std::int32_t ppid, std::uint64_t start, const std::string& cgroupText,
                 const std::string& comm = "proc") {
        writeTextFile(proc() / std::to_string(pid) / "cgroup", cgroupText);
        // The unified hierarchy's line places the process in the tree too.
        if (cgroupText.starts_with("0::/")) {
            const auto path = cgroups() / cgroupText.substr(4, cgroupText.find('\n') - 4) / "cgroup.procs";
            std::filesystem::create_directories(path.parent_path());
            std::ofstream(path, std::ios::app) << pid << "\n";
        }
        writeTextFile(proc() / std::to_string(pid) / "stat",
                      fmt::format("{} ({}) S {} 1 1 0 -1 0 0 0 0 0 0 0 0 0 20 0 1 0 {} 1000 10 0\n", pid, comm, ppid,
                                  start));
    }
    void inUnit(std::int32_t pid, std::int32_t ppid, std::uint64_t start, const std::string& unit,
                const std::string& session = kSession) {
        process(pid, ppid, start, "0::" + session + "/app.slice/" + unit + "\n");
    }
    // A process in a group below this user's manager (the folder names the units on its path).
    void inGroup(std::int32_t pid, std::int32_t ppid, std::uint64_t start, const std::string& group,
                 const std::string& comm = "proc") {
        process(pid, ppid, start, "0::" + kSession + "/" + group + "\n", comm);
    }
    void exe(std::int32_t pid, const std::string& target) {
        std::filesystem::create_symlink(target, proc() / std::to_string(pid) / "exe");
    }
    void entry(const std::filesystem::path& folder, const std::string& file, const std::string& body) {
        writeTextFile(folder / file, body);
    }

    SessionRunningApplications reader(std::optional<bool> display = false, std::shared_ptr<WindowOwners> windows = {},
                                      std::string locale = "en_US.UTF-8") const {
        SessionRunningApplications::Options o;
        o.procRoot = proc();
        o.cgroupRoot = cgroups();
        o.applicationFolders = {userApps(), systemApps()};
        o.uid = 1000;
        o.hasDisplay = display;
        o.locale = locale;
        o.windows = std::move(windows);
        return SessionRunningApplications(o);
    }

private:
    TempDir dir_;
};

std::string app(const std::string& name, const std::string& extra = "") {
    return "[Desktop Entry]\nType=Application\nName=" + name + "\nExec=x\n" + extra;
}

// An application entry with its own lines (Exec= among them).
std::string appWith(const std::string& name, const std::string& lines) {
    return "[Desktop Entry]\nType=Application\nName=" + name + "\n" + lines;
}

ClientWindow window(std::int32_t pid, std::string applicationID = {}, std::string desktopFile = {},
                    std::string classInstance = {}, std::string className = {}) {
    return {pid, std::move(applicationID), std::move(desktopFile), std::move(classInstance), std::move(className)};
}

class ScriptedWindows : public WindowOwners {
public:
    std::vector<ClientWindow> windows;
    std::optional<std::int32_t> active;
    std::vector<ClientWindow> clientWindows() override { return windows; }
    std::optional<std::int32_t> activeWindowPid() override { return active; }
};

}  // namespace

TEST(DesktopUnits, ApplicationUnitInCgroup) {
    struct Case {
        std::string text;
        std::optional<std::string> unit;
    } cases[] = {
        {"0::" + kSession + "/app.slice/app-gnome-org.gnome.Terminal-4711.scope\n",
         "app-gnome-org.gnome.Terminal-4711.scope"},
        {"0::" + kSession + "/app.slice/app-org.kde.dolphin@0b1c.service\n", "app-org.kde.dolphin@0b1c.service"},
        // Sub-groups inside the unit: the unit is still the application's.
        {"0::" + kSession + "/app.slice/app-flatpak-org.mozilla.firefox-88.scope/sub\n",
         "app-flatpak-org.mozilla.firefox-88.scope"},
        // Hybrid hierarchy: systemd's named hierarchy carries the unit.
        {"12:memory:/\n1:name=systemd:" + kSession + "/app.slice/app-gnome-gedit-9.scope\n0::/\n",
         "app-gnome-gedit-9.scope"},
        // An application's slice: GNOME Terminal's server and the shells it starts beside it, a
        // service dbus-broker activated, one in a launcher's slice; a unit of its own inside wins.
        {"0::" + kSession + "/app.slice/app-org.gnome.Terminal.slice/gnome-terminal-server.service\n",
         "app-org.gnome.Terminal.slice"},
        {"0::" + kSession + "/app.slice/app-org.gnome.Terminal.slice/vte-spawn-0f3c2a.scope\n",
         "app-org.gnome.Terminal.slice"},
        {"0::" + kSession + "/app.slice/app-dbus\\x2d:1.2\\x2dorg.gnome.Nautilus.slice/dbus-:1.2-org.gnome.Nautilus@0.service\n",
         "app-dbus\\x2d:1.2\\x2dorg.gnome.Nautilus.slice"},
        {"0::" + kSession + "/app.slice/app-gnome.slice/app-gnome-gedit.slice/gedit.service\n", "app-gnome-gedit.slice"},
        {"0::" + kSession + "/app.slice/app-org.gnome.Terminal.slice/app-gnome-org.gnome.Terminal-7.scope\n",
         "app-gnome-org.gnome.Terminal-7.scope"},
        // Another user's session, a system service, an ordinary slice, a terminal's shell scope
        // outside any application slice, a slice-like folder inside a unit, a controller line.
        {"0::/user.slice/user-1001.slice/user@1001.service/app.slice/app-gnome-gedit-9.scope\n", std::nullopt},
        {"0::/user.slice/user-1001.slice/user@1001.service/app.slice/app-org.gnome.Terminal.slice/x.service\n",
         std::nullopt},
        {"0::/system.slice/app-fake-1.scope\n", std::nullopt},
        {"0::/system.slice/app-fake.slice/x.service\n", std::nullopt},
        {"0::" + kSession + "/app.slice/pipewire.service\n", std::nullopt},
        {"0::" + kSession + "/session.slice/vte-spawn-1.scope\n", std::nullopt},
        {"0::" + kSession + "/app.slice/tool.service/app-inner.slice\n", std::nullopt},
        {"4:memory:" + kSession + "/app.slice/app-gnome-gedit-9.scope\n", std::nullopt},
        {"", std::nullopt},
    };
    for (const auto& c : cases) EXPECT_EQ(desktop::applicationUnitInCgroup(c.text, 1000), c.unit) << c.text;
}

TEST(DesktopUnits, DesktopIdCandidates) {
    auto has = [](const std::string& unit, const std::string& id) {
        auto c = desktop::desktopIdCandidates(unit);
        return std::find(c.begin(), c.end(), id) != c.end();
    };
    EXPECT_EQ(desktop::desktopIdCandidates("app-gnome-org.gnome.Terminal-4711.scope").at(1), "org.gnome.Terminal");
    EXPECT_EQ(desktop::desktopIdCandidates("app-org.kde.dolphin-0b1c.scope").at(0), "org.kde.dolphin");
    EXPECT_EQ(desktop::desktopIdCandidates("app-firefox\\x2desr@autostart.service").at(0), "firefox-esr");
    EXPECT_TRUE(has("app-flatpak-org.gimp.GIMP\\x2d2-55.scope", "org.gimp.GIMP-2"));
    EXPECT_TRUE(has("app-gnome-google-chrome-77.scope", "google-chrome"));  // an unescaped id
    EXPECT_TRUE(desktop::desktopIdCandidates("run-u42.scope").empty());
    EXPECT_TRUE(desktop::desktopIdCandidates("app-.scope").empty());
    // Slices: the id as it stands, dbus-broker's bus name, a launcher's slice.
    EXPECT_EQ(desktop::desktopIdCandidates("app-org.gnome.Terminal.slice"),
              std::vector<std::string>{"org.gnome.Terminal"});
    EXPECT_EQ(desktop::desktopIdCandidates("app-dbus\\x2d:1.2\\x2dorg.gnome.Nautilus.slice").at(0), "org.gnome.Nautilus");
    EXPECT_EQ(desktop::desktopIdCandidates("app-dbus\\x2d:1.23\\x2dorg.example.my\\x2dapp.slice").at(0),
              "org.example.my-app");
    EXPECT_TRUE(has("app-gnome-gedit.slice", "gedit"));
    EXPECT_EQ(desktop::desktopIdCandidates("app-gnome\\x2dsession\\x2dmanager.slice"),
              std::vector<std::string>{"gnome-session-manager"});
    EXPECT_FALSE(has("app-dbus\\x2d:x\\x2dorg.gnome.Nautilus.slice", "org.gnome.Nautilus"));  // no unique name
    EXPECT_TRUE(desktop::desktopIdCandidates("app.slice").empty());
    EXPECT_TRUE(desktop::desktopIdCandidates("app-.slice").empty());
    EXPECT_EQ(desktop::unescapeUnitText("a\\x2db\\x2Fc\\x2"), "a-b/c\\x2");
}

TEST(DesktopEntries, ParsesTheDesktopEntryGroup) {
    const std::string text =
        "# comment\n[Desktop Entry]\nType=Application\nName=Files\nName[tr]=Dosyalar\nName[pt_BR]=Arquivos\n"
        "Name[sr@latin]=Datoteke\nNoDisplay=false\n[Desktop Action new]\nName=New Window\nNoDisplay=true\n";
    struct Case {
        const char* locale;
        const char* name;
    } cases[] = {{"tr_TR.UTF-8", "Dosyalar"}, {"pt_BR.UTF-8", "Arquivos"}, {"pt_PT", "Files"},
                 {"sr_RS@latin", "Datoteke"}, {"C", "Files"},            {"", "Files"}};
    for (const auto& c : cases) {
        auto e = desktop::parseDesktopEntry(text, c.locale);
        ASSERT_TRUE(e) << c.locale;
        EXPECT_EQ(e->name, c.name) << c.locale;
        EXPECT_FALSE(e->noDisplay);  // the action group's key does not count
        EXPECT_EQ(e->type, "Application");
    }
    auto hidden = desktop::parseDesktopEntry("[Desktop Entry]\nName=A\\sB\nHidden=true\nNoDisplay=true\n", "");
    ASSERT_TRUE(hidden);
    EXPECT_EQ(hidden->name, "A B");
    EXPECT_TRUE(hidden->hidden);
    EXPECT_TRUE(hidden->noDisplay);
    EXPECT_FALSE(desktop::parseDesktopEntry("[Desktop Action x]\nName=A\n", ""));
    EXPECT_FALSE(desktop::parseDesktopEntry("[Desktop Entry]\nType=Application\n", ""));

    // What windows and programs are matched by; an action's Exec= is not the entry's.
    auto terminal = desktop::parseDesktopEntry(
        "[Desktop Entry]\nName=Terminal\nTryExec=gnome-terminal\nExec=gnome-terminal --window\n"
        "StartupWMClass=Gnome-terminal\n[Desktop Action new]\nExec=other\n",
        "");
    ASSERT_TRUE(terminal);
    EXPECT_EQ(terminal->startupWMClass, "Gnome-terminal");
    EXPECT_EQ(terminal->tryExec, "gnome-terminal");
    EXPECT_EQ(terminal->execProgram, "gnome-terminal");
}

TEST(DesktopEntries, ProgramOfExec) {
    struct Case {
        const char* exec;
        const char* program;  // empty: names no program of its own
    } cases[] = {
        {"xfce4-terminal", "xfce4-terminal"},
        {"/usr/bin/firefox-esr %u", "/usr/bin/firefox-esr"},
        {"  \"/opt/My App/app\" --new %F", "/opt/My App/app"},
        {"\"/opt/a\\\"b/app\"", "/opt/a\"b/app"},
        {"env GDK_BACKEND=x11 LANG=C code --new-window %F", "code"},
        {"/usr/bin/env BAMF_DESKTOP_FILE_HINT=/x.desktop /snap/bin/app", "/snap/bin/app"},
        // Something else runs the program: a sandbox, a shell, an interpreter, env with options.
        {"/usr/bin/flatpak run --branch=stable org.gimp.GIMP", ""},
        {"sh -c \"exec foo\"", ""},
        {"python3 /usr/share/app/main.py", ""},
        {"/usr/bin/python3.11 -m app", ""},
        {"env -u DISPLAY foo", ""},
        {"env A=1", ""},
        {"%U", ""},
        {"", ""},
    };
    for (const auto& c : cases) EXPECT_EQ(desktop::programOfExec(c.exec), c.program) << c.exec;
}

TEST(DesktopEntries, IconOfADesktopFile) {
    TempDir dir;
    struct Case {
        const char* body;  // none: no file
        std::optional<std::string> icon;
    } cases[] = {
        {"[Desktop Entry]\nName=Files\nIcon=org.gnome.Nautilus\n", "org.gnome.Nautilus"},
        {"[Desktop Entry]\nName=Tool\nIcon=/opt/tool/icon\\s1.png\n", "/opt/tool/icon 1.png"},
        {"[Desktop Entry]\nName=Bare\n", std::nullopt},
        {"[Desktop Entry]\nName=Blank\nIcon=\n", std::nullopt},
        {"[Desktop Action a]\nName=A\nIcon=a\n[Desktop Entry]\nName=B\n", std::nullopt},  // not the entry's key
        {"[Desktop Entry]\nIcon=nameless\n", std::nullopt},  // not a valid entry
        {nullptr, std::nullopt},
    };
    int index = 0;
    for (const auto& c : cases) {
        const auto file = dir / fmt::format("app{}.desktop", index++);
        if (c.body) writeTextFile(file, c.body);
        EXPECT_EQ(platform::desktopEntryIcon(file.string()), c.icon) << file;
    }
    EXPECT_EQ(platform::desktopEntryIcon(""), std::nullopt);
}

// Asked on every scan: an entry is read once, and again only when its file changed.
TEST(DesktopEntries, ReadAgainOnlyWhenChanged) {
    TempDir dir;
    const auto folder = dir.path() / "applications";
    writeTextFile(folder / "a.desktop", app("Alpha", "StartupWMClass=Al\n"));
    writeTextFile(folder / "b.desktop", app("Beta"));
    desktop::DesktopEntries entries;
    entries.update({folder}, "C");
    EXPECT_EQ(entries.find("a")->name, "Alpha");
    EXPECT_EQ(entries.filesRead(), 1);
    EXPECT_EQ(entries.forWindowClass("al", "")->id, "a");  // every entry, once
    EXPECT_EQ(entries.filesRead(), 2);

    entries.update({folder}, "C");
    EXPECT_EQ(entries.find("a")->name, "Alpha");
    EXPECT_EQ(entries.forWindowClass("", "B")->id, "b");
    EXPECT_EQ(entries.filesRead(), 2);

    writeTextFile(folder / "a.desktop", app("Alpha 2"));
    std::filesystem::remove(folder / "b.desktop");
    entries.update({folder}, "C");
    EXPECT_EQ(entries.find("a")->name, "Alpha 2");
    EXPECT_EQ(entries.forWindowClass("al", ""), std::nullopt);  // its class went with the old text
    EXPECT_EQ(entries.find("b"), std::nullopt);
    EXPECT_EQ(entries.filesRead(), 3);
}

// Odd files among the entries are passed over without waiting on them; the rest still count.
TEST(DesktopEntries, OddFilesArePassedOver) {
    TempDir dir;
    const auto folder = dir.path() / "applications";
    writeTextFile(folder / "good.desktop", app("Good", "StartupWMClass=good\n"));
    ASSERT_EQ(::mkfifo((folder / "fifo.desktop").c_str(), 0600), 0);
    std::filesystem::create_directories(folder / "folder.desktop");
    std::filesystem::create_symlink(folder / "missing", folder / "dangling.desktop");
    std::filesystem::create_symlink(folder / "good.desktop", folder / "linked.desktop");
    writeTextFile(folder / "big.desktop", app("Big", "StartupWMClass=big\n" + std::string(2 << 20, '#')));
    writeTextFile(folder / "binary.desktop", std::string("\0\xff\x01[Desktop Entry]", 18));
    desktop::DesktopEntries entries;
    entries.update({folder}, "C");
    for (const char* id : {"fifo", "folder", "dangling", "big", "binary"}) EXPECT_EQ(entries.find(id), std::nullopt) << id;
    EXPECT_EQ(entries.find("linked")->name, "Good");
    EXPECT_EQ(entries.forWindowClass("good", "")->id, "good");
    EXPECT_EQ(entries.forWindowClass("big", ""), std::nullopt);
}

TEST(SessionRunningApplications, MatchesUnitsToDesktopEntries) {
    SessionFixture f;
    // Terminal: launched by GNOME; its shell child is in the same unit.
    f.inUnit(500, 480, 100, "app-gnome-org.gnome.Terminal-500.scope");
    f.inUnit(501, 500, 101, "app-gnome-org.gnome.Terminal-500.scope");
    f.entry(f.systemApps(), "org.gnome.Terminal.desktop", app("Terminal", "Name[tr]=Uçbirim\n"));
    // Firefox ESR: an escaped id in a service; the user's own entry wins over the system's.
    f.inUnit(610, 1, 90, "app-firefox\\x2desr@a1b2.service");
    f.entry(f.userApps(), "firefox-esr.desktop", app("My Firefox"));
    f.entry(f.systemApps(), "firefox-esr.desktop", app("Firefox ESR"));
    // Dolphin from a subfolder id, started twice into one unit: the older root process leads.
    f.inUnit(720, 1, 300, "app-kde4-dolphin-77.scope");
    f.inUnit(715, 1, 200, "app-kde4-dolphin-77.scope");
    f.entry(f.systemApps(), "kde4/dolphin.desktop", app("Dolphin"));
    // A helper that is not shown in menus: listed, not regular.
    f.inUnit(800, 1, 400, "app-gnome-org.gnome.Evolution\\x2dalarm\\x2dnotify-800.scope");
    f.entry(f.systemApps(), "org.gnome.Evolution-alarm-notify.desktop", app("Reminders", "NoDisplay=true\n"));
    // Not applications: a hidden entry, a unit without an entry, another user's unit, no unit at all.
    f.inUnit(900, 1, 500, "app-gnome-gone-900.scope");
    f.entry(f.userApps(), "gone.desktop", app("Gone", "Hidden=true\n"));
    f.entry(f.systemApps(), "gone.desktop", app("Gone"));
    f.inUnit(901, 1, 500, "app-gnome-unknown-901.scope");
    f.inUnit(902, 1, 500, "app-gnome-org.gnome.Terminal-902.scope", "/user.slice/user-1001.slice/user@1001.service");
    f.process(903, 1, 500, "0::/system.slice/cron.service\n");
    writeTextFile(f.proc() / "904/stat", "garbage");

    auto apps = f.reader(false, {}, "tr_TR.UTF-8").list();
    ASSERT_EQ(apps.size(), 4u);
    // Launch order: by the lead process's start time.
    EXPECT_EQ(apps[0], (RunningApplication{610, "My Firefox", "firefox-esr",
                                           (f.userApps() / "firefox-esr.desktop").string(), false, true,
                                           "app-firefox\\x2desr@a1b2.service"}));
    EXPECT_EQ(apps[1].pid, 500);
    EXPECT_EQ(apps[1].localizedName, "Uçbirim");
    EXPECT_EQ(apps[1].bundleIdentifier, "org.gnome.Terminal");
    EXPECT_EQ(apps[1].bundlePath, (f.systemApps() / "org.gnome.Terminal.desktop").string());
    EXPECT_EQ(apps[2].pid, 715);
    EXPECT_EQ(apps[2].bundleIdentifier, "kde4-dolphin");
    EXPECT_EQ(apps[3].bundleIdentifier, "org.gnome.Evolution-alarm-notify");
    EXPECT_FALSE(apps[3].isRegularApp);
    for (const auto& a : apps) EXPECT_FALSE(a.isActive) << a.localizedName;

    auto reader = f.reader();
    EXPECT_EQ(reader.applicationScope(501), "app-gnome-org.gnome.Terminal-500.scope");
    EXPECT_EQ(reader.applicationScope(903), std::nullopt);
    EXPECT_EQ(reader.applicationScope(999), std::nullopt);
}

// Units come from the user manager's cgroup tree: the first application unit on each path,
// with the processes of its sub-groups; systemd's named hierarchy where there is no unified one.
TEST(SessionRunningApplications, ListsUnitsFromTheManagersCgroupTree) {
    struct Case {
        std::string hierarchy;  // folder below the cgroup root
        std::string groupOfChild;  // where the second process sits, below the manager
        std::optional<std::int32_t> lead;  // the listed application's pid
        std::string unit = "app-gnome-org.gnome.Terminal-7.scope";
    } cases[] = {
        {"", "app.slice/app-gnome-org.gnome.Terminal-7.scope/sub", 500},
        {"", "app.slice/app-org.gnome.Terminal.slice/app-gnome-org.gnome.Terminal-7.scope", 500},
        {"systemd/", "app.slice/app-gnome-org.gnome.Terminal-7.scope", 500},
        {"unified/", "app.slice/app-gnome-org.gnome.Terminal-7.scope/sub/deeper", 500},
        // In the application's slice, in units of no application.
        {"", "app.slice/app-org.gnome.Terminal.slice/vte-spawn-1.scope", 500, "app-org.gnome.Terminal.slice"},
        {"systemd/", "app.slice/app-org.gnome.Terminal.slice/gnome-terminal-server.service/sub", 500,
         "app-org.gnome.Terminal.slice"},
        // Not below this user's manager, below no application unit, or below a unit first.
        {"", "../../user-1001.slice/user@1001.service/app.slice/app-gnome-org.gnome.Terminal-7.scope", std::nullopt},
        {"", "session.slice/vte-spawn-1.scope", std::nullopt},
        {"", "app.slice/tool.service/app-org.gnome.Terminal.slice", std::nullopt},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.hierarchy + c.groupOfChild);
        SessionFixture f;
        f.entry(f.systemApps(), "org.gnome.Terminal.desktop", app("Terminal"));
        // Only the tree places the processes: their cgroup files name none.
        f.process(500, 1, 100, "");
        f.process(501, 500, 101, "");
        const auto manager = f.cgroups() / c.hierarchy / "user.slice/user-1000.slice/user@1000.service";
        writeTextFile(manager / c.groupOfChild / "cgroup.procs", "500\n501\n");
        writeTextFile(manager / "app.slice/cgroup.procs", "");
        auto apps = f.reader().list();
        if (!c.lead) {
            EXPECT_TRUE(apps.empty());
            continue;
        }
        ASSERT_EQ(apps.size(), 1u);
        EXPECT_EQ(apps[0].pid, *c.lead);
        EXPECT_EQ(apps[0].scopeUnit, c.unit);
    }
    // No cgroup tree at all: no units, and nothing fails.
    SessionFixture bare;
    bare.process(500, 1, 100, "0::/user.slice/user-1000.slice/user@1000.service/app.slice/app-x-1.scope\n");
    std::filesystem::remove_all(bare.cgroups());
    EXPECT_TRUE(bare.reader().list().empty());
}

// GNOME Terminal's server runs as a service in the terminal's slice and its shells in scopes
// beside it; dbus-broker starts a D-Bus activated application in a slice named after it. Each
// slice is the application, known by its desktop id, with every process in it.
TEST(SessionRunningApplications, ApplicationSlices) {
    SessionFixture f;
    const std::string terminal = "app.slice/app-org.gnome.Terminal.slice/";
    f.inGroup(1200, 1100, 100, terminal + "gnome-terminal-server.service", "gnome-terminal-");
    f.inGroup(1210, 1200, 110, terminal + "vte-spawn-0f3c2a6e-1d4b-4c8e-9a51-7f2e0c1b9d33.scope", "bash");
    f.inGroup(1211, 1210, 111, terminal + "vte-spawn-0f3c2a6e-1d4b-4c8e-9a51-7f2e0c1b9d33.scope", "vim");
    f.inGroup(1220, 1200, 120, terminal + "vte-spawn-5b9e7d21-8a3c-4f60-b2d4-0e6a1c3f7b58.scope", "bash");
    f.entry(f.systemApps(), "org.gnome.Terminal.desktop",
            app("Terminal", "Name[tr]=Uçbirim\nStartupWMClass=Gnome-terminal\n"));
    const std::string files = "app.slice/app-dbus\\x2d:1.2\\x2dorg.gnome.Nautilus.slice/";
    f.inGroup(1300, 1100, 130, files + "dbus-:1.2-org.gnome.Nautilus@0.service", "nautilus");
    f.entry(f.systemApps(), "org.gnome.Nautilus.desktop", app("Files", "DBusActivatable=true\n"));
    // Slices that name no application: the session manager's, and a bus service without an entry.
    f.inGroup(1400, 1100, 140, "app.slice/app-gnome\\x2dsession\\x2dmanager.slice/gnome-session-manager@gnome.service",
              "gnome-session-b");
    f.inGroup(1500, 1100, 150, "app.slice/app-dbus\\x2d:1.2\\x2dorg.gnome.OnlineAccounts.slice/dbus-:1.2-org.gnome.OnlineAccounts@0.service",
              "goa-daemon");
    auto windows = std::make_shared<ScriptedWindows>();
    windows->windows = {window(1200), window(1400)};
    windows->active = 1200;

    auto reader = f.reader(true, windows, "tr_TR.UTF-8");
    auto apps = reader.list();
    ASSERT_EQ(apps.size(), 3u);
    EXPECT_EQ(apps[0], (RunningApplication{1200, "Uçbirim", "org.gnome.Terminal",
                                           (f.systemApps() / "org.gnome.Terminal.desktop").string(), true, true,
                                           "app-org.gnome.Terminal.slice"}));
    EXPECT_EQ(apps[1].pid, 1300);
    EXPECT_EQ(apps[1].bundleIdentifier, "org.gnome.Nautilus");
    EXPECT_EQ(apps[1].localizedName, "Files");
    EXPECT_EQ(apps[1].scopeUnit, "app-dbus\\x2d:1.2\\x2dorg.gnome.Nautilus.slice");
    // The session manager owns a window and is listed by it, as it was before.
    EXPECT_EQ(apps[2], (RunningApplication{1400, "gnome-session-b", std::nullopt, std::nullopt, false, true, ""}));

    // The shells and what runs in them are the terminal's; the units of the others are theirs.
    for (std::int32_t pid : {1200, 1210, 1211, 1220}) EXPECT_EQ(reader.applicationScope(pid), apps[0].scopeUnit) << pid;
    EXPECT_EQ(reader.applicationScope(1300), apps[1].scopeUnit);
    EXPECT_EQ(reader.applicationScope(1500), "app-dbus\\x2d:1.2\\x2dorg.gnome.OnlineAccounts.slice");

    // A window of a shell's program makes the terminal active.
    windows->active = 1211;
    EXPECT_TRUE(f.reader(true, windows).list()[0].isActive);
}

// Sessions that start applications without units (Xfce, MATE, LXQt, bare window managers):
// a window owner is named by its desktop entry, found as task bars find it.
TEST(SessionRunningApplications, WindowOwnersAreNamedByTheirDesktopEntries) {
    SessionFixture f;
    f.entry(f.systemApps(), "xfce4-terminal.desktop", appWith("Xfce Terminal", "Exec=xfce4-terminal\n"));
    f.entry(f.systemApps(), "xfce4-terminal-settings.desktop",
            appWith("Terminal Settings", "Exec=xfce4-terminal --preferences\n"));
    f.entry(f.systemApps(), "org.gnome.Terminal.desktop",
            appWith("Terminal", "TryExec=gnome-terminal\nExec=gnome-terminal\nStartupWMClass=Gnome-terminal\n"));
    f.entry(f.systemApps(), "org.kde.konsole.desktop", appWith("Konsole", "Exec=konsole\n"));
    f.entry(f.systemApps(), "org.gnome.gedit.desktop", appWith("Text Editor", "Exec=gedit\n"));
    f.entry(f.systemApps(), "firefox-esr.desktop", appWith("Firefox ESR", "Exec=/usr/lib/firefox-esr/firefox-esr %u\n"));
    f.entry(f.systemApps(), "lxqt/qterminal.desktop", appWith("QTerminal", "TryExec=qterminal\nExec=sh -c qterminal\n"));
    f.entry(f.systemApps(), "code.desktop",
            appWith("Code", "Exec=env ELECTRON_TRASH=gio /usr/share/code/code --unity-launch %F\n"));
    f.entry(f.systemApps(), "helper.desktop", appWith("Helper", "NoDisplay=true\nStartupWMClass=HelperTool\n"));
    f.entry(f.userApps(), "gone.desktop", appWith("Gone", "Hidden=true\n"));
    f.entry(f.systemApps(), "gone.desktop", appWith("Gone", "StartupWMClass=Gone\n"));
    f.entry(f.systemApps(), "linky.desktop", "[Desktop Entry]\nType=Link\nName=Linky\nURL=x\n");
    f.entry(f.systemApps(), "tool-a.desktop", appWith("Tool A", "Exec=mytool --a\n"));
    f.entry(f.systemApps(), "tool-b.desktop", appWith("Tool B", "Exec=mytool --b\n"));
    f.entry(f.systemApps(), "script.desktop", appWith("Script", "Exec=python3 /usr/share/script/main.py\n"));
    // A tray helper with the application's class, whose id sorts before the application's.
    f.entry(f.systemApps(), "com.example.mixer-tray.desktop",
            appWith("Mixer Tray", "NoDisplay=true\nStartupWMClass=Mixer\nExec=mixer-tray\n"));
    f.entry(f.systemApps(), "org.example.Mixer.desktop", appWith("Mixer", "StartupWMClass=Mixer\nExec=mixer\n"));
    // Reverse-domain ids: the program is named by the id's last part.
    f.entry(f.systemApps(), "org.example.Bar.desktop", appWith("Bar", "Exec=bar %U\n"));
    f.entry(f.systemApps(), "org.example.BarSettings.desktop", appWith("Bar Settings", "Exec=bar --settings\n"));

    struct Case {
        const char* what;
        std::vector<ClientWindow> windows;  // the pid is filled in
        const char* exe;                    // none: unreadable
        std::optional<std::string> id;
    } cases[] = {
        {"GTK application id before the class", {{0, "org.gnome.gedit", "", "gedit", "Xfce4-terminal"}}, nullptr,
         "org.gnome.gedit"},
        {"KDE desktop file path", {{0, "", "/usr/share/applications/org.kde.konsole.desktop", "", ""}}, nullptr,
         "org.kde.konsole"},
        {"KDE desktop file id", {{0, "", "org.kde.konsole", "konsole", "konsole"}}, nullptr, "org.kde.konsole"},
        {"class equals the id", {{0, "", "", "xfce4-terminal", "Xfce4-terminal"}}, nullptr, "xfce4-terminal"},
        {"class is StartupWMClass", {{0, "", "", "gnome-terminal-server", "Gnome-terminal"}}, nullptr,
         "org.gnome.Terminal"},
        {"class equals the id but for case", {{0, "", "", "Navigator", "Firefox-ESR"}}, nullptr, "firefox-esr"},
        {"an unknown application id falls back to the class", {{0, "org.example.Gone", "", "", "xfce4-terminal"}},
         nullptr, "xfce4-terminal"},
        {"a later window names it", {{0, "", "", "dialog", "Dialog"}, {0, "", "", "xfce4-terminal", ""}}, nullptr,
         "xfce4-terminal"},
        {"a menu-less entry still names it", {{0, "", "", "helpertool", "HelperTool"}}, nullptr, "helper"},
        {"of two entries with the class, the one shown in menus", {{0, "", "", "mixer", "Mixer"}}, nullptr,
         "org.example.Mixer"},
        {"program named by Exec, of two entries the one named after it", {{0, "", "", "", ""}},
         "/usr/bin/xfce4-terminal", "xfce4-terminal"},
        {"program replaced on disk", {window(0)}, "/usr/bin/xfce4-terminal (deleted)", "xfce4-terminal"},
        {"program named by Exec, of two entries the one whose id ends in its name", {window(0)}, "/usr/bin/bar",
         "org.example.Bar"},
        {"program named by TryExec, in a subfolder", {window(0)}, "/usr/bin/qterminal", "lxqt-qterminal"},
        {"program past an env wrapper", {window(0)}, "/usr/share/code/code", "code"},
        // Not named: a hidden entry, a link, a program two entries start, an interpreter, nothing.
        {"hidden entry", {{0, "", "", "Gone", "Gone"}}, nullptr, std::nullopt},
        {"link entry", {{0, "", "", "linky", "linky"}}, nullptr, std::nullopt},
        {"program of two entries", {window(0)}, "/usr/bin/mytool", std::nullopt},
        {"interpreter", {window(0)}, "/usr/bin/python3", std::nullopt},
        {"nothing known", {{0, "", "", "stranger", "Stranger"}}, "/opt/stranger/bin/stranger", std::nullopt},
    };
    auto windows = std::make_shared<ScriptedWindows>();
    std::int32_t pid = 2000;
    for (auto& c : cases) {
        ++pid;
        f.process(pid, 1, static_cast<std::uint64_t>(pid), "0::/user.slice/user-1000.slice/session-2.scope\n", "comm");
        if (c.exe) f.exe(pid, c.exe);
        for (auto& w : c.windows) {
            w.pid = pid;
            windows->windows.push_back(w);
        }
    }
    auto apps = f.reader(true, windows).list();
    ASSERT_EQ(apps.size(), std::size(cases));
    pid = 2000;
    for (const auto& c : cases) {
        const auto& a = apps[static_cast<std::size_t>(++pid - 2001)];
        SCOPED_TRACE(c.what);
        EXPECT_EQ(a.pid, pid);
        EXPECT_EQ(a.bundleIdentifier, c.id);
        EXPECT_TRUE(a.isRegularApp);
        EXPECT_TRUE(a.scopeUnit.empty());
        if (!c.id) {
            EXPECT_EQ(a.localizedName, "comm");
            EXPECT_EQ(a.bundlePath, std::nullopt);
            continue;
        }
        const auto folder = *c.id == "lxqt-qterminal" ? f.systemApps() / "lxqt" : f.systemApps();
        const std::string file = *c.id == "lxqt-qterminal" ? "qterminal" : *c.id;
        EXPECT_EQ(a.bundlePath, (folder / (file + ".desktop")).string());
        EXPECT_NE(a.localizedName, "comm");
    }
    EXPECT_EQ(apps[3].localizedName, "Xfce Terminal");

    // A window owner inside an application unit that names nothing stays out of the list, as it
    // was: its unit is what it belongs to, whatever its window says.
    f.inUnit(2100, 1, 5000, "app-gnome-unknown-2100.scope");
    windows->windows = {{2100, "", "", "xfce4-terminal", "Xfce4-terminal"}};
    EXPECT_TRUE(f.reader(true, windows).list().empty());
}

TEST(SessionRunningApplications, WindowsGiveTheActiveApplicationOnlyWithADisplay) {
    SessionFixture f;
    f.inUnit(500, 1, 100, "app-gnome-org.gnome.Terminal-500.scope");
    f.inUnit(501, 500, 101, "app-gnome-org.gnome.Terminal-500.scope");
    f.entry(f.systemApps(), "org.gnome.Terminal.desktop", app("Terminal"));
    f.process(640, 1, 150, "0::" + kSession + "/session.slice/xterm.scope\n", "xterm");
    auto windows = std::make_shared<ScriptedWindows>();
    windows->windows = {window(501), window(640), window(999)};  // 999 has ended
    windows->active = 501;              // a window of the terminal's child

    auto apps = f.reader(true, windows).list();
    ASSERT_EQ(apps.size(), 2u);
    EXPECT_EQ(apps[0].pid, 500);
    EXPECT_TRUE(apps[0].isActive);
    EXPECT_EQ(apps[1], (RunningApplication{640, "xterm", std::nullopt, std::nullopt, false, true, ""}));

    windows->active = 640;
    apps = f.reader(true, windows).list();
    EXPECT_FALSE(apps[0].isActive);
    EXPECT_TRUE(apps[1].isActive);

    // No display: units only, none active, the window source not asked.
    apps = f.reader(false, windows).list();
    ASSERT_EQ(apps.size(), 1u);
    EXPECT_FALSE(apps[0].isActive);

    // The display is read from the environment when not given.
    {
        ScopedEnv display("DISPLAY", std::nullopt), wayland("WAYLAND_DISPLAY", std::nullopt);
        EXPECT_EQ(f.reader(std::nullopt, windows).list().size(), 1u);
    }
    {
        ScopedEnv display("DISPLAY", ":0"), wayland("WAYLAND_DISPLAY", std::nullopt);
        EXPECT_EQ(f.reader(std::nullopt, windows).list().size(), 2u);
    }
}

namespace {

// An application unit and an application slice whose first process (its parent outside them)
// sits in a folder further down, with a child of it above. Read in part, each would be listed
// by that child; so a part that cannot be read leaves the unit or slice out. Beside them, a unit
// that is read whole.
void unitAndSliceLedFromBelow(SessionFixture& f, const std::string& unitBelow, const std::string& sliceBelow) {
    f.inGroup(4000, 1, 10, "app.slice/app-plain-1.scope");
    f.entry(f.systemApps(), "plain.desktop", app("Plain"));
    f.inGroup(2000, 1, 10, "app.slice/app-locked-1.scope/" + unitBelow);
    f.inGroup(2001, 2000, 11, "app.slice/app-locked-1.scope");
    f.entry(f.systemApps(), "locked.desktop", app("Locked"));
    f.inGroup(3000, 1, 10, "app.slice/app-sliced.slice/" + sliceBelow);
    f.inGroup(3001, 3000, 11, "app.slice/app-sliced.slice/sliced-server.service");
    f.entry(f.systemApps(), "sliced.desktop", app("Sliced"));
}

using Leads = std::vector<std::pair<std::int32_t, std::string>>;

Leads leads(const std::vector<RunningApplication>& apps) {
    Leads listed;
    for (const auto& a : apps) listed.emplace_back(a.pid, a.scopeUnit);
    std::sort(listed.begin(), listed.end());
    return listed;
}

const Leads kPlain{{4000, "app-plain-1.scope"}};
const Leads kAll{{2000, "app-locked-1.scope"}, {3000, "app-sliced.slice"}, {4000, "app-plain-1.scope"}};

}  // namespace

// A folder of the tree that cannot be opened for any reason but its removal: mode 000, which
// root opens all the same and a thread whose file-system user is nobody does not. setfsuid is
// the system call itself: it changes that one thread, and only for files. The thread's own
// credentials are put back before it ends.
TEST(SessionRunningApplications, AFolderThatCannotBeOpenedLeavesItsUnitOrSliceOut) {
    if (::geteuid() != 0) GTEST_SKIP() << "needs root: the file-system user of one thread is changed";
    SessionFixture f;
    unitAndSliceLedFromBelow(f, "inner", "locked");
    const auto manager = f.cgroups() / kSession.substr(1);
    const std::filesystem::path locked[] = {manager / "app.slice/app-locked-1.scope/inner",
                                            manager / "app.slice/app-sliced.slice/locked"};
    for (const auto& folder : locked) std::filesystem::permissions(folder, std::filesystem::perms::none);
    const std::filesystem::path readable = manager / "app.slice/app-plain-1.scope";
    std::filesystem::permissions(f.proc().parent_path(), static_cast<std::filesystem::perms>(0755));

    EXPECT_EQ(leads(f.reader().list()), kAll) << "root opens a folder of mode 000";

    std::optional<std::vector<RunningApplication>> unread;
    std::vector<int> openErrors;
    long fileSystemUser = -1;
    std::thread([&] {
        ::syscall(SYS_setfsuid, 65534);
        fileSystemUser = ::syscall(SYS_setfsuid, -1);  // a refused change answers with the current one
        for (const auto& folder : {locked[0], locked[1], readable}) {
            const int fd = ::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
            openErrors.push_back(fd < 0 ? errno : 0);
            if (fd >= 0) ::close(fd);
        }
        unread = f.reader().list();
        ::syscall(SYS_setfsuid, 0);
    }).join();
    ASSERT_EQ(fileSystemUser, 65534) << "cannot change the file-system user of a thread";
    ASSERT_EQ(openErrors, (std::vector<int>{EACCES, EACCES, 0}));
    ASSERT_TRUE(unread);
    EXPECT_EQ(leads(*unread), kPlain);
}

// A walk of the tree reads a bounded depth: the first process far below a unit or a slice, past
// that bound, is not known, and the unit or slice is left out; nearer, both are listed by it.
TEST(SessionRunningApplications, AFolderPastTheDepthBoundLeavesItsUnitOrSliceOut) {
    const auto chain = [](int depth) {
        std::string path;
        for (int i = 1; i <= depth; ++i) path += (i > 1 ? "/d" : "d") + std::to_string(i);
        return path;
    };
    for (const int depth : {20, 40}) {
        SCOPED_TRACE(depth);
        SessionFixture f;
        unitAndSliceLedFromBelow(f, chain(depth), chain(depth));
        EXPECT_EQ(leads(f.reader().list()), depth == 20 ? kAll : kPlain);
    }
}

TEST(FakeRunningApps, ActiveFlagAndScopes) {
    FakeRunningApps fake;
    ScopedOverride<RunningApplications> guard(fake);
    fake.setApps({{10, "Editor", "org.example.Editor", "/x/org.example.Editor.desktop", false, true, "app-e-1.scope"},
                  {20, "Player", std::nullopt, std::nullopt, true, true, ""}});
    fake.setActive(10);
    auto apps = runningApplications().list();
    EXPECT_TRUE(apps[0].isActive);
    EXPECT_FALSE(apps[1].isActive);
    fake.setScope(11, "app-e-1.scope");
    EXPECT_EQ(runningApplications().applicationScope(11), "app-e-1.scope");
    EXPECT_EQ(runningApplications().applicationScope(10), "app-e-1.scope");
    EXPECT_EQ(runningApplications().applicationScope(20), std::nullopt);
    EXPECT_EQ(fake.listCount(), 1);
}
