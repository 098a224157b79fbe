/*
 * Tests the suite's app catalogue: each app's fixed names, identifiers, symbols and JSON form,
 * where its desktop entry and CLI tool are looked for, how running is judged from the bus, and how
 * launch chooses between bringing a running app forward and opening its entry. Lookups run against
 * a scoped home and temporary XDG_DATA_DIRS and PATH. The bus and the launcher are swapped for
 * fakes through scoped overrides, so the results do not depend on the machine.
 */
#include "Platform/testing/fake_notifications.h"
#include "Platform/testing/test_support.h"
#include "QuilKit/Suite/QuilSuiteApp.h"
#include "QuilKit/Suite/SuiteTestSupport.h"
#include "platform/provider.h"

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

using namespace quil;
using platform::ScopedOverride;
using platform::testing::FakeNotifications;
using platform::testing::ScopedEnv;
using platform::testing::ScopedHome;
using platform::testing::TempDir;
using suite_test::RecordingLauncher;
using suite_test::writeDesktopEntry;
using suite_test::writeExecutable;
namespace fs = std::filesystem;

TEST(SuiteCatalogue, RowsKeepTheirNamesIdentifiersAndSymbols) {
    struct Row {
        QuilSuiteApp app;
        const char* raw;
        const char* symbol;
    } rows[] = {
        {QuilSuiteApp::varnok, "Varnok", "xmark.octagon.fill"},
        {QuilSuiteApp::hivelo, "Hivelo", "memorychip.fill"},
        {QuilSuiteApp::telmar, "Telmar", "waveform.path.ecg"},
        {QuilSuiteApp::lenwick, "Lenwick", "timer"},
        {QuilSuiteApp::brevik, "Brevik", "checklist.checked"},
        {QuilSuiteApp::cadrel, "Cadrel", "music.note.list"},
        {QuilSuiteApp::sondrel, "Sondrel", "slider.horizontal.3"},
        {QuilSuiteApp::pemrose, "Pemrose", "brain.head.profile"},
        {QuilSuiteApp::hulvane, "Hulvane", "shippingbox.fill"},
    };
    // The table must cover every case; the loop also checks that allCases keeps declaration order.
    ASSERT_EQ(suiteApp::allCases().size(), std::size(rows));
    for (std::size_t i = 0; i < std::size(rows); ++i) {
        const auto& row = rows[i];
        EXPECT_EQ(suiteApp::allCases()[i], row.app) << "declaration order";
        EXPECT_EQ(rawValue(row.app), row.raw);
        EXPECT_EQ(suiteApp::symbolName(row.app), row.symbol);
        std::string lower = suiteApp::lowercaseName(row.app);
        // The identifier and the tool names come from the lowercase name, for example "varnok-cli"
        // and then "varnok".
        EXPECT_EQ(suiteApp::bundleIdentifier(row.app), "com.nivaro." + lower);
        EXPECT_EQ(suiteApp::cliBinaryNames(row.app), (std::vector<std::string>{lower + "-cli", lower}));
        EXPECT_EQ(suiteApp::fromRawValue(row.raw), row.app);
        // Raw values match case-sensitively, so the lowercase form is rejected.
        EXPECT_EQ(suiteApp::fromRawValue(lower), std::nullopt) << "letter case counts";
        EXPECT_EQ(nlohmann::json(row.app), row.raw);
        EXPECT_EQ(nlohmann::json(row.raw).get<QuilSuiteApp>(), row.app);
    }
    // JSON decoding throws on an unknown string, such as the lowercase form, and on a non-string.
    EXPECT_THROW(nlohmann::json("hivelo").get<QuilSuiteApp>(), nlohmann::json::exception);
    EXPECT_THROW(nlohmann::json(1).get<QuilSuiteApp>(), nlohmann::json::exception);
}

// Entries are looked for as "<identifier>.desktop" under applications/, in the user's data home
// first and then in XDG_DATA_DIRS.
TEST(SuiteCatalogue, TheUsersDesktopEntryWinsOverTheSystemOne) {
    ScopedHome home;
    TempDir system;
    ScopedEnv dataDirs("XDG_DATA_DIRS", system.path().string());
    EXPECT_EQ(suiteApp::installedURL(QuilSuiteApp::brevik), std::nullopt);

    writeDesktopEntry(system / "applications", QuilSuiteApp::brevik);
    EXPECT_EQ(suiteApp::installedURL(QuilSuiteApp::brevik), system / "applications" / "com.nivaro.brevik.desktop");

    writeDesktopEntry(home.dataHome() / "applications", QuilSuiteApp::brevik);
    EXPECT_EQ(suiteApp::installedURL(QuilSuiteApp::brevik),
              home.dataHome() / "applications" / "com.nivaro.brevik.desktop");
    EXPECT_TRUE(suiteApp::isInstalled(QuilSuiteApp::brevik));
    // An entry for one app does not make another installed.
    EXPECT_EQ(suiteApp::installedURL(QuilSuiteApp::cadrel), std::nullopt);
}

// Running means the bus name equal to the app's identifier is owned; with the bus unavailable the
// answer is false even though the name was marked owned.
TEST(SuiteCatalogue, RunningMeansOwningTheBusName) {
    FakeNotifications bus;
    ScopedOverride<platform::Notifications> busOverride(bus);
    EXPECT_FALSE(suiteApp::isRunning(QuilSuiteApp::telmar));
    bus.setNameOwned("com.nivaro.telmar", true);
    EXPECT_TRUE(suiteApp::isRunning(QuilSuiteApp::telmar));
    EXPECT_FALSE(suiteApp::isRunning(QuilSuiteApp::varnok));
    bus.setBusAvailable(false);
    EXPECT_FALSE(suiteApp::isRunning(QuilSuiteApp::telmar));
}

TEST(SuiteCatalogue, LaunchActivatesARunningAppAndOpensAnInstalledOne) {
    ScopedHome home;
    TempDir system;
    ScopedEnv dataDirs("XDG_DATA_DIRS", system.path().string());
    FakeNotifications bus;
    ScopedOverride<platform::Notifications> busOverride(bus);
    RecordingLauncher launcher;
    ScopedOverride<QuilSuiteAppLauncher> launcherOverride(launcher);
    using Post = FakeNotifications::Post;

    // Neither running nor installed.
    EXPECT_FALSE(suiteApp::launch(QuilSuiteApp::cadrel));
    EXPECT_TRUE(launcher.calls().empty());
    EXPECT_TRUE(bus.posts().empty());

    // Installed and not running: its desktop entry is opened.
    writeDesktopEntry(home.dataHome() / "applications", QuilSuiteApp::varnok);
    const auto entry = home.dataHome() / "applications" / "com.nivaro.varnok.desktop";
    EXPECT_TRUE(suiteApp::launch(QuilSuiteApp::varnok));
    // The launcher receives the entry path and the flag true, once.
    EXPECT_EQ(launcher.calls(), (std::vector<RecordingLauncher::Call>{{entry, true}}));

    // Running: asked to come to the front, with no installed copy needed or looked for.
    bus.setNameOwned("com.nivaro.telmar", true);
    EXPECT_TRUE(suiteApp::launch(QuilSuiteApp::telmar));
    bus.setNameOwned("com.nivaro.varnok", true);
    // The launcher now refuses, but a running app is reached through the bus, so launch still
    // succeeds.
    launcher.accept = false;
    EXPECT_TRUE(suiteApp::launch(QuilSuiteApp::varnok));
    // Each running app gets one reopen post carrying its identifier as the object.
    EXPECT_EQ(bus.posts(), (std::vector<Post>{{"com.nivaro.reopenStudioWindow", "com.nivaro.telmar"},
                                              {"com.nivaro.reopenStudioWindow", "com.nivaro.varnok"}}));
    EXPECT_EQ(launcher.calls().size(), 1u) << "a running application is not launched again";

    // Not running any more, and the launcher refuses.
    bus.setNameOwned("com.nivaro.varnok", false);
    // With the name released, launch falls back to the launcher, which refuses, so it fails.
    EXPECT_FALSE(suiteApp::launch(QuilSuiteApp::varnok));
}

// Checked from last to first: PATH, then ~/.local/bin, then the installed app's folders, then
// extra folders. Since ~/.local/bin's "hulvane" beats PATH's "hulvane-cli", folder order outranks
// name order.
TEST(SuiteCatalogue, ToolSearchOrder) {
    ScopedHome home;
    TempDir system, extra, install;
    ScopedEnv dataDirs("XDG_DATA_DIRS", system.path().string());
    // PATH is narrowed to a temporary folder so no system tool is found.
    ScopedEnv path("PATH", (install / "bin").string());
    const std::string script = "#!/bin/sh\nexit 0\n";

    // Names that exist nowhere else on the machine, so no system tool interferes.
    const auto app = QuilSuiteApp::hulvane;
    EXPECT_EQ(suiteApp::cliExecutableURL(app), std::nullopt);
    EXPECT_FALSE(suiteApp::isCLIAvailable(app));

    writeExecutable(install / "bin" / "hulvane-cli", script);
    EXPECT_EQ(suiteApp::cliExecutableURL(app), install / "bin" / "hulvane-cli") << "the search path comes last";

    writeExecutable(home.path() / ".local/bin" / "hulvane", script);
    EXPECT_EQ(suiteApp::cliExecutableURL(app), home.path() / ".local/bin" / "hulvane")
        << "~/.local/bin before the search path, even for the second name";
    EXPECT_FALSE(suiteApp::isInstalled(app)) << "a tool alone is not the application";

    // The installed application's own folders win over ~/.local/bin.
    writeDesktopEntry(home.dataHome() / "applications", app, install / "opt/hulvane/bin/Hulvane");
    // The entry's program folder is opt/hulvane/bin; this tool sits in libexec/hulvane beside it
    // and beats ~/.local/bin.
    writeExecutable(install / "opt/hulvane/libexec/hulvane" / "hulvane-cli", script);
    EXPECT_EQ(suiteApp::cliExecutableURL(app), install / "opt/hulvane/libexec/hulvane" / "hulvane-cli");
    // The program folder itself then wins over its libexec sibling.
    writeExecutable(install / "opt/hulvane/bin" / "hulvane", script);
    EXPECT_EQ(suiteApp::cliExecutableURL(app), install / "opt/hulvane/bin" / "hulvane");

    // Extra folders first of all; a file that is not executable is passed over.
    platform::testing::writeTextFile(extra / "hulvane-cli", script);
    // Written without execute permission, so it is skipped until the chmod below.
    EXPECT_EQ(suiteApp::cliExecutableURL(app, {extra.path()}), install / "opt/hulvane/bin" / "hulvane");
    fs::permissions(extra / "hulvane-cli", fs::perms(0755));
    EXPECT_EQ(suiteApp::cliExecutableURL(app, {extra.path()}), extra / "hulvane-cli");
}

// Rows show TryExec taking precedence over Exec, quoted paths keeping their spaces, arguments
// dropped, a bare name giving no folder, and keys outside [Desktop Entry] being ignored.
TEST(SuiteCatalogue, DesktopEntryProgramFolder) {
    TempDir dir;
    struct Case {
        const char* text;
        std::optional<fs::path> folder;
    } cases[] = {
        {"[Desktop Entry]\nExec=/opt/a/bin/app %U\n", fs::path("/opt/a/bin")},
        {"[Desktop Entry]\nExec=\"/opt/with space/app\" --x\n", fs::path("/opt/with space")},
        {"[Desktop Entry]\nTryExec=/opt/b/app\nExec=/opt/c/app\n", fs::path("/opt/b")},
        {"[Desktop Entry]\nExec=app %U\n", std::nullopt},  // found on the search path: no folder of its own
        {"[Other]\nExec=/opt/a/app\n", std::nullopt},
    };
    for (const auto& c : cases) {
        // The same file is rewritten for each case, so no earlier row's text remains.
        platform::testing::writeTextFile(dir / "x.desktop", c.text);
        EXPECT_EQ(suiteApp::desktopEntryProgramFolder(dir / "x.desktop"), c.folder) << c.text;
    }
}
