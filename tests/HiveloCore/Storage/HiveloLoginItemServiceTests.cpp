/*
 * Tests for HiveloLoginItemService: how setEnabled, isEnabled and syncIfNeeded write, rewrite and
 * remove a login unit file, when launchctl is run through the injected tool runner, and when a
 * main-app login item registered through the faked platform::LoginItems is used instead. The
 * fixture gives each test a scoped home, a temporary folder and fake login items installed as the
 * override for its lifetime. Its runner records every call, together with whether the real unit
 * file existed at that moment, and then either throws or reports exit code 1. Most expectations
 * compare whole results with the two constants below.
 */
#include "HiveloCore/Storage/HiveloLoginItemService.h"

#include "Platform/testing/fake_login_items.h"
#include "Platform/testing/test_support.h"
#include "platform/provider.h"

#include <gtest/gtest.h>

#include <stdexcept>

using namespace hivelo;
namespace fs = std::filesystem;
using platform::MainAppLoginStatus;
using platform::testing::FakeLoginItems;
using platform::testing::readTextFile;
using platform::testing::ScopedHome;
using platform::testing::TempDir;
using platform::testing::writeTextFile;

namespace {

// One recorded runner call; the defaulted == lets a test compare the whole list of calls at once.
struct ToolCall {
    std::string executable;
    std::vector<std::string> arguments;
    bool unitFileExisted = false;  // at the moment launchctl ran
    bool operator==(const ToolCall&) const = default;
};

class LoginItemTest : public ::testing::Test {
protected:
    // User ID 1234 reappears in the gui/1234/... launchctl targets expected below; the running
    // application path starts as a test binary path and is changed by several tests.
    LoginItemTest() {
        items.setUserID(1234);
        items.setRunningApplicationPath(home.path() / "build" / "hivelo-tests");
    }

    // The call is recorded before the optional throw, so a call that throws is still counted.
    HiveloLoginItemService::ToolRunner recordingRunner() {
        return [this](const fs::path& executable, const std::vector<std::string>& arguments) {
            calls.push_back({executable.string(), arguments, fs::exists(realUnit())});
            if (runnerThrows) throw std::runtime_error("cannot start launchctl");
            // Every call reports failure with exit code 1, yet the tests below still expect enable
            // and disable to succeed with it.
            return quil::QuilProcessResult{1, "", "no user manager"};
        };
    }

    // The unit path used when the service is given no folder: systemd/user under the scoped home's
    // config folder.
    fs::path realUnit() const { return home.configHome() / "systemd" / "user" / "com.nivaro.hivelo.login.service"; }

    // Writes a tiny shell script so the path exists as a file, and returns the path for use in
    // place.
    fs::path application(const fs::path& path) {
        writeTextFile(path, "#!/bin/sh\n");
        return path;
    }

    ScopedHome home;
    TempDir dir;
    FakeLoginItems items;
    // Declared after items, so the override is installed once items exists and removed before
    // items is destroyed.
    platform::ScopedOverride<platform::LoginItems> guard{items};
    std::vector<ToolCall> calls;
    bool runnerThrows = false;
};

// The first field is the enabled state and the second whether the update succeeded, so kDisabled
// reads as a disable that worked; the third names how the item was registered.
const LoginItemUpdateResult kEnabledByUnit{true, true, LoginItemRegistrationMethod::launchAgent, std::nullopt};
const LoginItemUpdateResult kDisabled{false, true, std::nullopt, std::nullopt};

}  // namespace

// With an explicit folder the service writes the unit there, never runs launchctl and never
// registers a main-app item; the unit holds the quoted application path as ExecStart and a
// WantedBy line.
TEST_F(LoginItemTest, AGivenFolderGetsTheUnitAndLaunchctlIsNeverRun) {
    // The space in "opt dir" is why ExecStart must carry the path in quotes.
    const fs::path app = application(dir / "opt dir" / "Hivelo");
    HiveloLoginItemService service(dir / "agents", app, false, recordingRunner());
    EXPECT_FALSE(service.usesRealLaunchAgentsDirectory());
    EXPECT_EQ(service.launchAgentPlistURL(), dir / "agents" / "com.nivaro.hivelo.login.service");

    EXPECT_EQ(service.setEnabled(true), kEnabledByUnit);
    const std::string unit = readTextFile(service.launchAgentPlistURL());
    EXPECT_NE(unit.find("\nExecStart=\"" + app.string() + "\"\n"), std::string::npos) << unit;
    EXPECT_NE(unit.find("\nWantedBy=default.target\n"), std::string::npos) << unit;
    EXPECT_TRUE(service.isEnabled());

    EXPECT_EQ(service.setEnabled(false), kDisabled);
    EXPECT_FALSE(fs::exists(service.launchAgentPlistURL()));
    EXPECT_TRUE(calls.empty());
    EXPECT_EQ(items.calls().registerMainApp, 0);
}

// A unit placed as a link (stow, home-manager) is rewritten where it leads; turning it off
// removes the link and leaves the user's file.
TEST_F(LoginItemTest, ALinkedUnitIsWrittenThroughAndOnlyTheLinkIsRemoved) {
    const fs::path app = application(dir / "Hivelo");
    const fs::path dotfile = dir / "dotfiles" / "hivelo.service";
    writeTextFile(dotfile, "[Unit]\nDescription=old\n");
    fs::create_directories(dir / "agents");
    HiveloLoginItemService service(dir / "agents", app, false, recordingRunner());
    // The agents folder is created first because create_symlink needs the parent folder to exist.
    fs::create_symlink(dotfile, service.launchAgentPlistURL());

    EXPECT_EQ(service.setEnabled(true), kEnabledByUnit);
    EXPECT_TRUE(fs::is_symlink(service.launchAgentPlistURL()));
    EXPECT_NE(readTextFile(dotfile).find("\nExecStart=\"" + app.string() + "\"\n"), std::string::npos);

    EXPECT_EQ(service.setEnabled(false), kDisabled);
    // symlink_status looks at the link itself, so this passes only when the link is gone, whatever
    // its target does.
    EXPECT_FALSE(fs::exists(fs::symlink_status(service.launchAgentPlistURL())));
    EXPECT_TRUE(fs::exists(dotfile));
}

TEST_F(LoginItemTest, TheUsersUnitFolderIsSwitchedThroughLaunchctl) {
    const fs::path app = application(dir / "Hivelo");
    // With no folder given the service uses the real unit path and talks to launchctl for each
    // change.
    HiveloLoginItemService service(std::nullopt, app, false, recordingRunner());
    EXPECT_TRUE(service.usesRealLaunchAgentsDirectory());
    EXPECT_EQ(service.launchAgentPlistURL(), realUnit());

    EXPECT_EQ(service.setEnabled(true), kEnabledByUnit);
    EXPECT_TRUE(fs::exists(realUnit()));
    EXPECT_EQ(service.setEnabled(false), kDisabled);
    EXPECT_FALSE(fs::exists(realUnit()));
    // Disabled while the unit file is still there, so systemd can read its install section.
    const std::vector<ToolCall> expected{{"/bin/launchctl", {"enable", "gui/1234/com.nivaro.hivelo.login"}, true},
                                         {"/bin/launchctl", {"disable", "gui/1234/com.nivaro.hivelo.login"}, true}};
    EXPECT_EQ(calls, expected);

    // Nothing registered: disabling still succeeds and still tells launchctl.
    calls.clear();
    // From here the runner throws; disabling with no unit still reports success, and the one call
    // that threw is still in calls.
    runnerThrows = true;
    EXPECT_EQ(service.setEnabled(false), kDisabled);
    ASSERT_EQ(calls.size(), 1u);
    EXPECT_EQ(calls[0].arguments[0], "disable");
}

// The application is searched for when none is given: with none installed enabling fails with a
// fixed message and writes no unit.
TEST_F(LoginItemTest, TheApplicationIsFoundInTheHomeFolderFirstThenTheSystem) {
    const fs::path inHome = home.path() / ".local" / "bin" / "Hivelo";
    const fs::path inSystem = dir / "usr" / "bin" / "Hivelo";
    items.setInstalledApplicationPaths({inHome, inSystem});
    HiveloLoginItemService service(dir / "agents", std::nullopt, false, recordingRunner());

    auto missing = service.setEnabled(true);
    EXPECT_FALSE(missing.succeeded);
    EXPECT_FALSE(missing.isEnabled);
    EXPECT_FALSE(missing.method);
    EXPECT_EQ(missing.errorMessage, "Hivelo application not found for login registration.");
    EXPECT_FALSE(fs::exists(service.launchAgentPlistURL()));

    struct Case {
        std::vector<fs::path> present;
        fs::path expected;
    };
    const fs::path running = dir / "build" / "Hivelo";
    // The cases build on each other, since files from earlier rounds stay: system only gives the
    // system path; adding the home copy makes it win; adding the running path makes that win. The
    // running path is set in every round but exists as a file only in the last.
    for (const auto& c : std::vector<Case>{{{inSystem}, inSystem}, {{inSystem, inHome}, inHome}, {{inSystem, inHome, running}, running}}) {
        for (const auto& path : c.present) application(path);
        items.setRunningApplicationPath(running);
        ASSERT_EQ(service.setEnabled(true), kEnabledByUnit);
        EXPECT_NE(readTextFile(service.launchAgentPlistURL()).find("ExecStart=\"" + c.expected.string() + "\""),
                  std::string::npos)
            << c.expected;
    }
}

// With main-app registration allowed, enabling registers the running application, deletes the
// leftover unit and runs launchctl only to disable the old unit.
TEST_F(LoginItemTest, TheMainAppLoginItemWinsAndRemovesAnOldUnit) {
    const fs::path running = application(dir / "bin" / "Hivelo");
    items.setRunningApplicationPath(running);
    writeTextFile(realUnit(), "[Service]\nExecStart=/old\n");
    HiveloLoginItemService service(std::nullopt, std::nullopt, true, recordingRunner());

    EXPECT_EQ(service.setEnabled(true),
              (LoginItemUpdateResult{true, true, LoginItemRegistrationMethod::serviceManagement, std::nullopt}));
    EXPECT_EQ(items.registeredApplication(), running);
    EXPECT_FALSE(fs::exists(realUnit()));
    ASSERT_EQ(calls.size(), 1u);
    EXPECT_EQ(calls[0].arguments, (std::vector<std::string>{"disable", "gui/1234/com.nivaro.hivelo.login"}));
    EXPECT_TRUE(service.isEnabled());

    EXPECT_EQ(service.setEnabled(false), kDisabled);
    // After disabling, the fake reports Hivelo's item as no longer registered.
    EXPECT_EQ(items.mainAppStatus(platform::hiveloLoginItem()), MainAppLoginStatus::notRegistered);
    // Hivelo's own item every time, under the file name its users already have.
    for (const auto& item : items.itemsAskedFor())
        EXPECT_EQ(item, (platform::LoginItem{"com.nivaro.hivelo", "Hivelo"}));
}

// Two rounds: registration fails with EPERM, or succeeds but leaves the item awaiting approval.
// Both fall back to a unit running the running path, and the count of two means one attempt per
// round.
TEST_F(LoginItemTest, AMainAppRegistrationThatFailsOrAwaitsApprovalFallsBackToTheUnit) {
    const fs::path running = application(dir / "bin" / "hivelo");
    items.setRunningApplicationPath(running);
    for (bool fails : {true, false}) {
        items.setStatus(MainAppLoginStatus::notRegistered);
        items.setRegisterFailure(fails ? std::optional<int>(EPERM) : std::nullopt);
        items.setStatusAfterRegister(MainAppLoginStatus::requiresApproval);
        HiveloLoginItemService service(dir / "agents", std::nullopt, true, recordingRunner());
        EXPECT_EQ(service.setEnabled(true), kEnabledByUnit) << fails;
        EXPECT_NE(readTextFile(service.launchAgentPlistURL()).find(running.string()), std::string::npos);
    }
    EXPECT_EQ(items.calls().registerMainApp, 2);
}

// The running binary differs from the given application path, so no registration is attempted and
// the unit is used.
TEST_F(LoginItemTest, OnlyTheApplicationItselfIsRegisteredAsTheMainApp) {
    const fs::path app = application(dir / "Hivelo");
    items.setRunningApplicationPath(application(dir / "hivelo-cli"));
    HiveloLoginItemService service(dir / "agents", app, true, recordingRunner());
    EXPECT_EQ(service.setEnabled(true), kEnabledByUnit);
    EXPECT_EQ(items.calls().registerMainApp, 0);
}

// syncIfNeeded returns the resulting enabled state: with a unit present both calls return true and
// leave its text alone; with none, false stays off and true writes a new unit.
TEST_F(LoginItemTest, SyncEnablesWhenWantedAndNeverDisables) {
    const fs::path app = application(dir / "Hivelo");
    HiveloLoginItemService service(dir / "agents", app, false, recordingRunner());
    writeTextFile(service.launchAgentPlistURL(), "kept");
    EXPECT_TRUE(service.syncIfNeeded(false));
    EXPECT_EQ(readTextFile(service.launchAgentPlistURL()), "kept");
    EXPECT_TRUE(service.syncIfNeeded(true));
    EXPECT_EQ(readTextFile(service.launchAgentPlistURL()), "kept");  // already in force: untouched

    fs::remove(service.launchAgentPlistURL());
    EXPECT_FALSE(service.syncIfNeeded(false));
    EXPECT_TRUE(service.syncIfNeeded(true));
    EXPECT_NE(readTextFile(service.launchAgentPlistURL()).find("ExecStart="), std::string::npos);
}

TEST_F(LoginItemTest, FailuresAreReportedInTheResult) {
    const fs::path app = application(dir / "Hivelo");
    // A plain file stands where the agents folder's parent should be, so the folder cannot be
    // created and the message names the blocking path.
    writeTextFile(dir / "blocked", "a file where the folder should be");
    HiveloLoginItemService blocked(dir / "blocked" / "agents", app, false, recordingRunner());
    auto result = blocked.setEnabled(true);
    EXPECT_FALSE(result.succeeded);
    EXPECT_FALSE(result.isEnabled);
    ASSERT_TRUE(result.errorMessage);
    EXPECT_NE(result.errorMessage->find("blocked"), std::string::npos) << *result.errorMessage;

    // A main-app item that cannot be removed keeps launching at login in force.
    items.setStatus(MainAppLoginStatus::enabled);
    // Unregistering the enabled main-app item fails with EIO, so the disable reports failure while
    // the item stays enabled.
    items.setUnregisterFailure(EIO);
    HiveloLoginItemService service(dir / "agents", app, true, recordingRunner());
    EXPECT_EQ(service.setEnabled(false), (LoginItemUpdateResult{true, false, std::nullopt, std::nullopt}));
}
