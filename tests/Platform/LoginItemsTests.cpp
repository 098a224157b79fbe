/*
 * Tests the Linux login-item support and the launchctl tool built beside it. XdgLoginItems writes,
 * reads and removes one autostart desktop entry per identifier under the config home, and derives
 * its status by parsing that entry against $XDG_CURRENT_DESKTOP. Free functions for Exec quoting,
 * executable matching and display-server detection are checked against tables of cases. The
 * launchctl tool is run as a child process to check its exit codes and error text. Each
 * XdgLoginItems test runs inside a ScopedHome, and environment variables are set per case through
 * ScopedEnv.
 */
#include "Platform/src/linux/login_items.h"
#include "Platform/testing/test_support.h"
#include "platform/child_process.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <optional>
#include <set>
#include <system_error>
#include <unistd.h>

using namespace platform;
using platform::testing::readTextFile;
using platform::testing::ScopedEnv;
using platform::testing::ScopedHome;
using platform::testing::TempDir;
namespace fs = std::filesystem;

namespace {

// Result of one tool run: the termination status plus everything written to standard output and
// standard error, each kept as text.
struct ToolRun {
    int status = -1;
    std::string out, err;
};

// Path of the launchctl executable under libexec in the build directory, which is fixed at build
// time; the two launchctl tests assert that it exists before running it.
const fs::path kLaunchctl = fs::path(HIVELO_BINARY_DIR) / "libexec" / "hivelo" / "launchctl";

// Runs the tool to completion and returns its status and output. A failed launch is recorded as a
// test failure, but the read still runs, so later expectations fail instead of the whole test
// stopping.
ToolRun runLaunchctl(std::vector<std::string> arguments, std::map<std::string, std::string> environment = {}) {
    ToolRun run;
    ChildProcess child(SpawnOptions{kLaunchctl, std::move(arguments), std::nullopt, std::move(environment)});
    EXPECT_TRUE(child.launch());
    // Each chunk is appended to out or err depending on its stream, so the text of each stream
    // arrives in order; the callback ignores its third argument.
    run.status = child.readUntilExit([&](OutputStream stream, std::string_view bytes, bool) {
                          (stream == OutputStream::standardOutput ? run.out : run.err).append(bytes);
                      })
                     .terminationStatus();
    return run;
}

}  // namespace

TEST(XdgLoginItems, TheAutostartEntryIsWrittenAndRemovedInTheConfigFolder) {
    ScopedHome home;
    XdgLoginItems items;
    const LoginItem hivelo = hiveloLoginItem();
    // The entry is named after the identifier plus ".desktop", inside the autostart folder of the
    // config home.
    const fs::path entry = home.configHome() / "autostart" / "com.nivaro.hivelo.desktop";
    EXPECT_EQ(autostartEntryPath(hivelo), entry);
    EXPECT_EQ(userUnitDirectory(), home.configHome() / "systemd" / "user");
    EXPECT_EQ(items.mainAppStatus(hivelo), MainAppLoginStatus::notRegistered);

    // The path contains a space, so the Exec value must come out double-quoted.
    items.registerMainApp(hivelo, "/opt/Hivelo Apps/Hivelo");
    EXPECT_EQ(items.mainAppStatus(hivelo), MainAppLoginStatus::enabled);
    EXPECT_EQ(readTextFile(entry),
              "[Desktop Entry]\n"
              "Type=Application\n"
              "Name=Hivelo\n"
              "Exec=\"/opt/Hivelo Apps/Hivelo\"\n"
              "Terminal=false\n"
              "X-GNOME-Autostart-enabled=true\n");

    items.unregisterMainApp(hivelo);
    EXPECT_FALSE(fs::exists(entry));
    EXPECT_EQ(items.mainAppStatus(hivelo), MainAppLoginStatus::notRegistered);
    // Unregistering an item that has no entry is not an error.
    EXPECT_NO_THROW(items.unregisterMainApp(hivelo));

    // A relative executable path is refused with system_error before any file is written, so the
    // entry stays absent.
    EXPECT_THROW(items.registerMainApp(hivelo, "relative/Hivelo"), std::system_error);
    EXPECT_FALSE(fs::exists(entry));
    // The first candidate install location is the executable inside .local/bin of the home.
    EXPECT_EQ(items.installedApplicationPaths().front(), home.path() / ".local" / "bin" / "Hivelo");
}

TEST(XdgLoginItems, EachApplicationHasAnEntryOfItsOwn) {
    ScopedHome home;
    XdgLoginItems items;
    const fs::path autostart = home.configHome() / "autostart";
    items.registerMainApp(hiveloLoginItem(), "/usr/bin/Hivelo");
    const std::string hiveloEntry = readTextFile(autostart / "com.nivaro.hivelo.desktop");

    // The display name contains a newline followed by a key line; it must be escaped as a literal
    // backslash-n inside Name=, or the injected line would switch the entry off.
    const LoginItem telmar{"com.nivaro.telmar", "Telmar\nX-GNOME-Autostart-enabled=false"};
    items.registerMainApp(telmar, "/usr/bin/Telmar");
    EXPECT_EQ(readTextFile(autostart / "com.nivaro.telmar.desktop"),
              "[Desktop Entry]\n"
              "Type=Application\n"
              "Name=Telmar\\nX-GNOME-Autostart-enabled=false\n"
              "Exec=\"/usr/bin/Telmar\"\n"
              "Terminal=false\n"
              "X-GNOME-Autostart-enabled=true\n")
        << "a name cannot add a line of its own";
    EXPECT_EQ(items.mainAppStatus(telmar), MainAppLoginStatus::enabled);
    items.unregisterMainApp(telmar);
    EXPECT_EQ(items.mainAppStatus(telmar), MainAppLoginStatus::notRegistered);
    // Removing the second item leaves the first entry byte for byte as it was.
    EXPECT_EQ(readTextFile(autostart / "com.nivaro.hivelo.desktop"), hiveloEntry);
    EXPECT_EQ(items.mainAppStatus(hiveloLoginItem()), MainAppLoginStatus::enabled);

    // An identifier is a plain file name or nothing is written.
    for (const char* bad : {"", "../hivelo", "a/b", ".hidden", "com.nivaro.a b", "com.nivaro.ç"}) {
        // The cases cover an empty identifier, parent traversal, a path separator, a leading dot,
        // a space and a non-ASCII character. Each must give an empty path, a system_error carrying
        // EINVAL, and a not-registered status.
        const LoginItem item{bad, "Bad"};
        EXPECT_EQ(autostartEntryPath(item), fs::path()) << bad;
        try {
            items.registerMainApp(item, "/usr/bin/Bad");
            ADD_FAILURE() << "registered " << bad;
        } catch (const std::system_error& error) {
            EXPECT_EQ(error.code().value(), EINVAL) << bad;
        }
        EXPECT_EQ(items.mainAppStatus(item), MainAppLoginStatus::notRegistered) << bad;
    }
    // After every refused identifier, the autostart folder must still hold only the first entry,
    // which shows that no partial file was left.
    std::set<std::string> names;
    for (const auto& e : fs::directory_iterator(autostart)) names.insert(e.path().filename().string());
    EXPECT_EQ(names, std::set<std::string>{"com.nivaro.hivelo.desktop"});
    EXPECT_FALSE(fs::exists(home.configHome() / "hivelo.desktop"));
}

// Enabled means the session will start the entry: a desktop can switch an entry off without
// removing it.
TEST(XdgLoginItems, TheStatusSaysWhatTheSessionWillDo) {
    // The minimal entry lines shared by the hand-written cases; each case appends the keys it is
    // testing.
    const std::string head = "[Desktop Entry]\nType=Application\nName=Hivelo\nExec=\"/usr/bin/Hivelo\"\n";
    struct Case {
        const char* what;
        std::string text;
        std::optional<std::string> desktops;  // $XDG_CURRENT_DESKTOP
        bool enabled;
    };
    // Status rules traced by these cases: only the [Desktop Entry] group counts; the last
    // occurrence of a key wins; Hidden accepts 1 and tolerates blanks and CRLF; a localised key is
    // not the plain key; OnlyShowIn and NotShowIn are matched against each colon-separated name in
    // $XDG_CURRENT_DESKTOP. A non-empty OnlyShowIn with no desktop set fails, and an empty
    // OnlyShowIn is ignored.
    const std::vector<Case> cases{
        {"as written", autostartEntryText(hiveloLoginItem(), "/usr/bin/Hivelo"), "GNOME", true},
        {"hidden", head + "Hidden=true\n", "GNOME", false},
        {"hidden as 1, with blanks", head + "Hidden = 1 \r\n", "GNOME", false},
        {"not hidden", head + "Hidden=false\n", "GNOME", true},
        {"switched off in GNOME's settings", head + "X-GNOME-Autostart-enabled=false\n", "GNOME", false},
        {"switched off, later line", head + "X-GNOME-Autostart-enabled=true\nX-GNOME-Autostart-enabled=0\n", "KDE",
         false},
        {"switched on again, later line", head + "X-GNOME-Autostart-enabled=false\nX-GNOME-Autostart-enabled=true\n",
         "GNOME", true},
        {"a comment", head + "#Hidden=true\n", "GNOME", true},
        {"another group", head + "[Desktop Action off]\nHidden=true\n", "GNOME", true},
        {"a localised key is another key", head + "Hidden[de]=true\n", "GNOME", true},
        {"only in another desktop", head + "OnlyShowIn=KDE;XFCE;\n", "ubuntu:GNOME", false},
        {"only in this desktop", head + "OnlyShowIn=KDE;GNOME;\n", "ubuntu:GNOME", true},
        {"only in some desktop, none running", head + "OnlyShowIn=GNOME;\n", std::nullopt, false},
        {"an empty OnlyShowIn", head + "OnlyShowIn=\n", "GNOME", true},
        {"not in this desktop", head + "NotShowIn=GNOME;\n", "ubuntu:GNOME", false},
        {"not in another desktop", head + "NotShowIn=KDE;\n", "GNOME", true},
    };
    ScopedHome home;
    XdgLoginItems items;
    const fs::path entry = home.configHome() / "autostart" / "com.nivaro.hivelo.desktop";
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        // Each case sets or clears the desktop variable only for its own iteration.
        ScopedEnv desktops("XDG_CURRENT_DESKTOP", c.desktops);
        platform::testing::writeTextFile(entry, c.text);
        EXPECT_EQ(items.mainAppStatus(hiveloLoginItem()),
                  c.enabled ? MainAppLoginStatus::enabled : MainAppLoginStatus::notRegistered);
        // The pure parser must agree with mainAppStatus; an absent desktop is passed to it as an
        // empty string.
        EXPECT_EQ(autostartEntryStartsAtLogin(c.text, c.desktops.value_or("")), c.enabled);
    }

    // Registering again switches an entry the desktop had switched off back on.
    ScopedEnv desktops("XDG_CURRENT_DESKTOP", "GNOME");
    platform::testing::writeTextFile(entry, head + "Hidden=true\n");
    // Registering overwrites the hidden entry with freshly generated text, which turns it back on.
    items.registerMainApp(hiveloLoginItem(), "/usr/bin/Hivelo");
    EXPECT_EQ(items.mainAppStatus(hiveloLoginItem()), MainAppLoginStatus::enabled);

    // A folder is no entry.
    fs::remove(entry);
    // A directory at the entry path is not read as an entry.
    fs::create_directory(entry);
    EXPECT_EQ(items.mainAppStatus(hiveloLoginItem()), MainAppLoginStatus::notRegistered);
}

// Dotfile managers place the entry as a link, and the session starts what it leads to: the link
// is read through, registering writes through it, unregistering removes the link only.
TEST(XdgLoginItems, ALinkedEntryIsReadAndWrittenThrough) {
    ScopedHome home;
    ScopedEnv desktops("XDG_CURRENT_DESKTOP", "GNOME");
    XdgLoginItems items;
    const fs::path entry = home.configHome() / "autostart" / "com.nivaro.hivelo.desktop";
    const fs::path dotfile = home.path() / "dotfiles" / "autostart" / "hivelo.desktop";
    const std::string hidden = "[Desktop Entry]\nType=Application\nName=Hivelo\nExec=\"/opt/Hivelo\"\nHidden=true\n";
    platform::testing::writeTextFile(dotfile, autostartEntryText(hiveloLoginItem(), "/opt/Hivelo"));
    fs::create_directories(entry.parent_path());
    // The relative link target is resolved from the autostart folder, so the dotfile it reaches is
    // the one written above.
    fs::create_symlink("../../dotfiles/autostart/hivelo.desktop", entry);
    EXPECT_EQ(items.mainAppStatus(hiveloLoginItem()), MainAppLoginStatus::enabled);

    platform::testing::writeTextFile(dotfile, hidden);
    EXPECT_EQ(items.mainAppStatus(hiveloLoginItem()), MainAppLoginStatus::notRegistered);
    // Registering must write the new text into the dotfile and keep the link in place, rather than
    // replacing the link with a regular file.
    items.registerMainApp(hiveloLoginItem(), "/usr/bin/Hivelo");
    EXPECT_EQ(fs::read_symlink(entry), "../../dotfiles/autostart/hivelo.desktop") << "the link was replaced";
    EXPECT_EQ(readTextFile(dotfile), autostartEntryText(hiveloLoginItem(), "/usr/bin/Hivelo"));
    EXPECT_EQ(items.mainAppStatus(hiveloLoginItem()), MainAppLoginStatus::enabled);
    // Exactly one item in the autostart folder shows that no temporary or backup file was left
    // beside the link.
    EXPECT_EQ(std::distance(fs::directory_iterator(entry.parent_path()), {}), 1) << "nothing beside the link";

    // Unregistering removes only the link; symlink_status is used so the check does not follow it.
    items.unregisterMainApp(hiveloLoginItem());
    EXPECT_FALSE(fs::exists(fs::symlink_status(entry)));
    EXPECT_TRUE(fs::exists(dotfile)) << "the user's own file went with the link";
    EXPECT_EQ(items.mainAppStatus(hiveloLoginItem()), MainAppLoginStatus::notRegistered);

    // A link to what is no regular file is no entry, and nothing is written through it.
    const fs::path folder = home.path() / "dotfiles" / "folder";
    fs::create_directories(folder);
    // A link to a directory reads as not registered. Registering through it throws, keeps the link
    // and writes nothing into the directory.
    fs::create_symlink(folder, entry);
    EXPECT_EQ(items.mainAppStatus(hiveloLoginItem()), MainAppLoginStatus::notRegistered);
    EXPECT_THROW(items.registerMainApp(hiveloLoginItem(), "/usr/bin/Hivelo"), std::system_error);
    EXPECT_TRUE(fs::is_symlink(entry));
    EXPECT_TRUE(fs::is_empty(folder));
}

// Desktop-entry quoting doubles %, backslash-escapes $, `, " and \, and then doubles every
// backslash once more for the string value; "$HOME" becomes \\$HOME. systemd quoting doubles % and
// $, escapes only " and \, and writes control bytes as hex escapes, such as bell as \x07. A
// newline becomes a literal \n in both forms.
TEST(XdgLoginItems, ExecArgumentsAreQuotedForDesktopEntriesAndSystemd) {
    struct Case {
        std::string path, desktop, systemd;
    };
    const std::vector<Case> cases{
        {"/usr/bin/Hivelo", R"("/usr/bin/Hivelo")", R"("/usr/bin/Hivelo")"},
        {"/opt/my apps/Hivelo", R"("/opt/my apps/Hivelo")", R"("/opt/my apps/Hivelo")"},
        {"/opt/100%/Hivelo", R"("/opt/100%%/Hivelo")", R"("/opt/100%%/Hivelo")"},
        {"/opt/$HOME/Hivelo", R"("/opt/\\$HOME/Hivelo")", R"("/opt/$$HOME/Hivelo")"},
        {R"(/opt/a"b/Hivelo)", R"("/opt/a\\"b/Hivelo")", R"("/opt/a\"b/Hivelo")"},
        {R"(/opt/back\slash/Hivelo)", R"("/opt/back\\\\slash/Hivelo")", R"("/opt/back\\slash/Hivelo")"},
        {"/opt/`cmd`/Hivelo", R"("/opt/\\`cmd\\`/Hivelo")", R"("/opt/`cmd`/Hivelo")"},
        {"/opt/new\nline", R"("/opt/new\nline")", R"("/opt/new\nline")"},
        {"/opt/bell\a", "\"/opt/bell\a\"", R"("/opt/bell\x07")"},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(desktopExecArgument(c.path), c.desktop) << c.path;
        EXPECT_EQ(systemdExecArgument(c.path), c.systemd) << c.path;
    }
}

// The final path component must equal the application name, ignoring case. A suffix, a trailing
// slash, a deeper path or an empty string all fail.
TEST(XdgLoginItems, OnlyAnExecutableNamedHiveloIsTheApplication) {
    for (const char* yes : {"/usr/bin/Hivelo", "/x/HIVELO", "hivelo"}) EXPECT_TRUE(isApplicationExecutable(yes)) << yes;
    for (const char* no : {"/usr/bin/hivelo-cli", "/x/Hivelo.app/", "/x/Hivelo/tests", ""})
        EXPECT_FALSE(isApplicationExecutable(no)) << no;
}

// Wayland is chosen when WAYLAND_DISPLAY is non-empty or the session type is wayland. Otherwise a
// non-empty DISPLAY gives x11, and anything else gives none. An empty WAYLAND_DISPLAY does not
// count as Wayland.
TEST(DisplayServerKind, WaylandWinsOverX11AndNothingMeansNone) {
    struct Case {
        std::optional<std::string> wayland, sessionType, display;
        DisplayServer expected;
    };
    const std::vector<Case> cases{
        {std::nullopt, std::nullopt, ":0", DisplayServer::x11},
        {"wayland-0", "wayland", ":0", DisplayServer::wayland},
        {std::nullopt, "wayland", ":1", DisplayServer::wayland},
        {"", "x11", ":0", DisplayServer::x11},
        {std::nullopt, "tty", std::nullopt, DisplayServer::none},
        {std::nullopt, std::nullopt, "", DisplayServer::none},
    };
    for (const auto& c : cases) {
        ScopedEnv wayland("WAYLAND_DISPLAY", c.wayland), session("XDG_SESSION_TYPE", c.sessionType),
            display("DISPLAY", c.display);
        EXPECT_EQ(displayServer(), c.expected) << c.wayland.value_or("-") << " " << c.sessionType.value_or("-");
    }
}

TEST(LaunchctlStandIn, RefusesBadTargetsWithAUsageError) {
    ASSERT_TRUE(fs::exists(kLaunchctl)) << "build the launchctl stand-in first";
    // Every target uses the caller's own uid unless the uid is what is being tested, so each case
    // fails only on its form.
    const std::string uid = std::to_string(::getuid());
    // The refused forms are: no arguments, a missing target, bootstrap in this form, a user/
    // domain, a missing label, a non-numeric uid, an empty label, traversal, a leading dash, a
    // space and a 300-character label.
    const std::vector<std::vector<std::string>> bad{
        {},
        {"enable"},
        {"bootstrap", "gui/" + uid + "/com.nivaro.hivelo.login"},
        {"enable", "user/" + uid + "/com.nivaro.hivelo.login"},
        {"enable", "gui/" + uid},
        {"enable", "gui/abc/com.nivaro.hivelo.login"},
        {"enable", "gui/" + uid + "/"},
        {"enable", "gui/" + uid + "/../../etc/passwd"},
        {"enable", "gui/" + uid + "/-x"},
        {"enable", "gui/" + uid + "/a b"},
        {"enable", "gui/" + uid + "/" + std::string(300, 'a')},
    };
    for (const auto& arguments : bad) {
        auto run = runLaunchctl(arguments);
        // Every refusal must exit with 64 and explain itself on standard error.
        EXPECT_EQ(run.status, 64) << ::testing::PrintToString(arguments);
        EXPECT_FALSE(run.err.empty());
    }
}

TEST(LaunchctlStandIn, FailsClearlyWithoutAUserManagerOrForAnotherUser) {
    ASSERT_TRUE(fs::exists(kLaunchctl)) << "build the launchctl stand-in first";
    TempDir runtime;  // holds no systemd/private socket
    const std::string uid = std::to_string(::getuid());
    // Pointing XDG_RUNTIME_DIR at an empty folder leaves no user manager to reach. The error must
    // say so and name the unit, which is the label with .service appended.
    auto run = runLaunchctl({"enable", "gui/" + uid + "/com.nivaro.hivelo.login"}, {{"XDG_RUNTIME_DIR", runtime.path().string()}});
    EXPECT_EQ(run.status, 1);
    EXPECT_NE(run.err.find("no systemd user manager"), std::string::npos) << run.err;
    EXPECT_NE(run.err.find("com.nivaro.hivelo.login.service"), std::string::npos) << run.err;

    // A gui domain for a different uid is refused with status 1, not with the usage status 64.
    run = runLaunchctl({"disable", "gui/" + std::to_string(::getuid() + 1) + "/com.nivaro.hivelo.login"});
    EXPECT_EQ(run.status, 1);
    EXPECT_NE(run.err.find("not the domain of this user"), std::string::npos) << run.err;
}
