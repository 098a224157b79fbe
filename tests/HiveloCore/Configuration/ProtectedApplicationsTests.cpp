// The protected lists must name applications by the identifier the session really reports for
// them: a terminal, a music player or an editor launched from the desktop, read by the real
// session reader over a fixture /proc, cgroup tree and desktop entries, then grouped by the
// scanner, comes out whitelisted, so the automatic freezer leaves it alone.
#include "HiveloCore/Configuration/HiveloConfiguration.h"
#include "HiveloCore/Configuration/QuilWorkloadProfile.h"
#include "HiveloCore/Processes/ProcessMemoryScanner.h"
#include "HiveloCore/Processes/RunningAppDescriptor.h"
#include "Platform/src/linux/running_apps.h"
#include "Platform/testing/test_support.h"
#include "platform/provider.h"

#include <gtest/gtest.h>

#include <fmt/format.h>

#include <chrono>
#include <set>

using namespace hivelo;
using platform::testing::TempDir;
using platform::testing::writeTextFile;

namespace {

constexpr std::int32_t kPid = 4200;

// One application launched the way desktops launch them: its process in a systemd unit below
// the user's manager, and its desktop entry in the system's applications folder.
class LaunchedApplication {
public:
    LaunchedApplication(const std::string& unit, const std::string& desktopFile) {
        const std::string group = "user.slice/user-1000.slice/user@1000.service/app.slice/" + unit;
        writeTextFile(dir_ / "cgroup" / group / "cgroup.procs", fmt::format("{}\n", kPid));
        writeTextFile(dir_ / "proc" / std::to_string(kPid) / "cgroup", "0::/" + group + "\n");
        writeTextFile(dir_ / "proc" / std::to_string(kPid) / "stat",
                      fmt::format("{} (app) S 1 1 1 0 -1 0 0 0 0 0 0 0 0 0 20 0 1 0 100 1000 10 0\n", kPid));
        writeTextFile(dir_ / "applications" / desktopFile, "[Desktop Entry]\nType=Application\nName=App\nExec=x\n");
    }

    platform::SessionRunningApplications reader() const {
        platform::SessionRunningApplications::Options o;
        o.procRoot = dir_ / "proc";
        o.cgroupRoot = dir_ / "cgroup";
        o.applicationFolders = {dir_ / "applications"};
        o.uid = 1000;
        o.hasDisplay = false;
        o.locale = "C";
        return platform::SessionRunningApplications(o);
    }

private:
    TempDir dir_;
};

// The application's group after one scan, with `protectedIDs` as the user's whitelist.
AppMemoryGroup groupOf(const LaunchedApplication& launched, const std::vector<std::string>& protectedIDs) {
    auto reader = launched.reader();
    platform::ScopedOverride<platform::RunningApplications> session(reader);
    const auto apps = RunningAppDescriptor::captureFromWorkspace();
    EXPECT_EQ(apps.size(), 1u);
    const ProcessMemoryRow row(kPid, 1, 1000, "app", "/usr/bin/app", 900'000'000, 900'000'000, 0, 0, 0, 0, 0, 0, 0,
                               false, true);
    const auto groups = ProcessMemoryScanner::buildAppGroups(
        {row}, apps, {}, {}, std::set<std::string>(protectedIDs.begin(), protectedIDs.end()), {},
        ActiveAudioProcessSet::empty(), 15, std::chrono::system_clock::now());
    EXPECT_EQ(groups.size(), 1u);
    return groups.empty() ? AppMemoryGroup{} : groups.front();
}

}  // namespace

TEST(ProtectedApplications, WhatTheSessionReportsIsProtected) {
    enum class List { defaults, developerProfile };
    const struct {
        const char* unit;
        const char* desktopFile;
        const char* id;  // what the session reports
        List list;       // the first list that protects it
    } cases[] = {
        // Terminals: protected out of the box, as the macOS Terminal and iTerm2 are.
        {"app-gnome-org.gnome.Terminal-4711.scope", "org.gnome.Terminal.desktop", "org.gnome.Terminal", List::defaults},
        {"app-gnome-org.gnome.Console-12.scope", "org.gnome.Console.desktop", "org.gnome.Console", List::defaults},
        {"app-org.kde.konsole-a1b2c3.scope", "org.kde.konsole.desktop", "org.kde.konsole", List::defaults},
        {"app-gnome-xfce4\\x2dterminal-77.scope", "xfce4-terminal.desktop", "xfce4-terminal", List::defaults},
        {"app-gnome-com.gexperts.Tilix-8.scope", "com.gexperts.Tilix.desktop", "com.gexperts.Tilix", List::defaults},
        {"app-gnome-kitty-9.scope", "kitty.desktop", "kitty", List::defaults},
        {"app-gnome-Alacritty-10.scope", "Alacritty.desktop", "Alacritty", List::defaults},
        {"app-org.wezfurlong.wezterm-11.scope", "org.wezfurlong.wezterm.desktop", "org.wezfurlong.wezterm",
         List::defaults},
        {"app-gnome-debian\\x2dxterm-12.scope", "debian-xterm.desktop", "debian-xterm", List::defaults},
        {"app-gnome-debian\\x2duxterm-13.scope", "debian-uxterm.desktop", "debian-uxterm", List::defaults},
        // Spotify, from its own package and from Flathub.
        {"app-gnome-spotify-14.scope", "spotify.desktop", "spotify", List::defaults},
        {"app-flatpak-com.spotify.Client-15.scope", "com.spotify.Client.desktop", "com.spotify.Client",
         List::defaults},
        // Editors: protected by the developer profile, as the macOS ones are.
        {"app-gnome-code-16.scope", "code.desktop", "code", List::developerProfile},
        {"app-flatpak-com.visualstudio.code-17.scope", "com.visualstudio.code.desktop", "com.visualstudio.code",
         List::developerProfile},
    };
    HiveloConfiguration developer;
    apply(QuilWorkloadProfile::developerIDE, developer);
    for (const auto& c : cases) {
        SCOPED_TRACE(c.unit);
        LaunchedApplication launched(c.unit, c.desktopFile);
        const auto defaults = HiveloConfiguration::defaultProtectedBundleIDs();

        const AppMemoryGroup byDefault = groupOf(launched, defaults);
        EXPECT_EQ(byDefault.bundleIdentifier, c.id);
        EXPECT_EQ(byDefault.isWhitelisted, c.list == List::defaults);
        // Idle, big and in the background: only the whitelist keeps it from being frozen.
        EXPECT_EQ(byDefault.isEligibleForAutoOffload(), !byDefault.isWhitelisted);

        const AppMemoryGroup byProfile = groupOf(launched, developer.protectedBundleIDs);
        EXPECT_TRUE(byProfile.isWhitelisted);
        // The profile turns the automatic freezer on; a whitelisted application is never its pick.
        EXPECT_FALSE(byProfile.isEligibleForAutoOffload());
    }
}

// The AI profile keeps the terminals protected even where the user emptied the list.
TEST(ProtectedApplications, TheAIProfileAddsTheTerminals) {
    LaunchedApplication launched("app-gnome-org.gnome.Terminal-4711.scope", "org.gnome.Terminal.desktop");
    HiveloConfiguration c;
    c.protectedBundleIDs.clear();
    apply(QuilWorkloadProfile::aiHeavyCompute, c);
    EXPECT_TRUE(groupOf(launched, c.protectedBundleIDs).isWhitelisted);
}
