#include "Platform/src/linux/running_apps.h"
#include "Platform/testing/fake_running_apps.h"
#include "Platform/testing/test_support.h"
#include "platform/provider.h"

#include <gtest/gtest.h>

#include <fmt/format.h>
#include <fstream>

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

class ScriptedWindows : public WindowOwners {
public:
    std::vector<std::int32_t> owners;
    std::optional<std::int32_t> active;
    std::vector<std::int32_t> windowOwnerPids() override { return owners; }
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
        // Another user's session, a system service, a slice, a terminal's shell scope, a controller line.
        {"0::/user.slice/user-1001.slice/user@1001.service/app.slice/app-gnome-gedit-9.scope\n", std::nullopt},
        {"0::/system.slice/app-fake-1.scope\n", std::nullopt},
        {"0::" + kSession + "/app.slice/app-org.gnome.Terminal.slice/vte-spawn-1.scope\n", std::nullopt},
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
    } cases[] = {
        {"", "app.slice/app-gnome-org.gnome.Terminal-7.scope/sub", 500},
        {"", "app.slice/app-org.gnome.Terminal.slice/app-gnome-org.gnome.Terminal-7.scope", 500},
        {"systemd/", "app.slice/app-gnome-org.gnome.Terminal-7.scope", 500},
        {"unified/", "app.slice/app-gnome-org.gnome.Terminal-7.scope/sub/deeper", 500},
        // Not below this user's manager, or below no application unit.
        {"", "../../user-1001.slice/user@1001.service/app.slice/app-gnome-org.gnome.Terminal-7.scope", std::nullopt},
        {"", "session.slice/vte-spawn-1.scope", std::nullopt},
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
        EXPECT_EQ(apps[0].scopeUnit, "app-gnome-org.gnome.Terminal-7.scope");
    }
    // No cgroup tree at all: no units, and nothing fails.
    SessionFixture bare;
    bare.process(500, 1, 100, "0::/user.slice/user-1000.slice/user@1000.service/app.slice/app-x-1.scope\n");
    std::filesystem::remove_all(bare.cgroups());
    EXPECT_TRUE(bare.reader().list().empty());
}

TEST(SessionRunningApplications, WindowsGiveTheActiveApplicationOnlyWithADisplay) {
    SessionFixture f;
    f.inUnit(500, 1, 100, "app-gnome-org.gnome.Terminal-500.scope");
    f.inUnit(501, 500, 101, "app-gnome-org.gnome.Terminal-500.scope");
    f.entry(f.systemApps(), "org.gnome.Terminal.desktop", app("Terminal"));
    f.process(640, 1, 150, "0::" + kSession + "/session.slice/xterm.scope\n", "xterm");
    auto windows = std::make_shared<ScriptedWindows>();
    windows->owners = {501, 640, 999};  // 999 has ended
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
