/*
 * Tests launch-at-login and the permission checks. With FakeLoginItems installed through
 * ScopedOverride, setEnabled registers or unregisters the running program's path, and a failure
 * reported by the fake comes back as false rather than an exception. loginItem builds an
 * identifier and display name from app identity sources. One test goes through a real autostart
 * folder under a private home to show that another suite program's entry is left untouched. The
 * permission checks report granted only in an X11 session.
 */
#include "QuilKit/Foundation/QuilLaunchAtLogin.h"
#include "QuilKit/Foundation/QuilPermissionCenter.h"
#include "QuilKit/Foundation/QuilSystemPermissionKind.h"

#include "Platform/testing/fake_login_items.h"
#include "Platform/testing/test_support.h"
#include "platform/provider.h"

#include <gtest/gtest.h>

#include <cerrno>

using namespace quil;
using platform::MainAppLoginStatus;
using platform::testing::FakeLoginItems;
using platform::testing::ScopedEnv;

TEST(QuilLaunchAtLogin, RegistersTheRunningProgramAndReportsRefusalsAsFalse) {
    FakeLoginItems items;
    // The guard sends the platform's login-item calls to the fake for the duration of the test.
    platform::ScopedOverride<platform::LoginItems> guard(items);
    items.setRunningApplicationPath("/opt/suite/Cadrel");

    EXPECT_FALSE(QuilLaunchAtLogin::isEnabled());
    EXPECT_TRUE(QuilLaunchAtLogin::setEnabled(true));
    EXPECT_EQ(items.registeredApplication(), std::filesystem::path("/opt/suite/Cadrel"));
    // Under the running program's own item, never Hivelo's.
    const auto own = QuilLaunchAtLogin::loginItem(appIdentity::runningProgramSources());
    ASSERT_TRUE(own);
    EXPECT_NE(own->identifier, "com.nivaro.hivelo");
    // The fake records each item it was asked for; the last one must be the item built from the
    // running program's sources.
    EXPECT_EQ(items.itemsAskedFor().back(), *own);
    EXPECT_TRUE(QuilLaunchAtLogin::isEnabled());
    EXPECT_TRUE(QuilLaunchAtLogin::setEnabled(false));
    EXPECT_FALSE(QuilLaunchAtLogin::isEnabled());

    // An EACCES failure from registration makes setEnabled(true) return false.
    items.setRegisterFailure(EACCES);
    EXPECT_FALSE(QuilLaunchAtLogin::setEnabled(true));
    items.setRegisterFailure(std::nullopt);
    // Registration succeeds, so setEnabled returns true, but a status of requiresApproval must not
    // count as enabled.
    items.setStatusAfterRegister(MainAppLoginStatus::requiresApproval);
    EXPECT_TRUE(QuilLaunchAtLogin::setEnabled(true));
    EXPECT_FALSE(QuilLaunchAtLogin::isEnabled());  // only "enabled" counts
    items.setStatus(MainAppLoginStatus::enabled);
    // A failing unregister returns false, and the item stays enabled.
    items.setUnregisterFailure(EIO);
    EXPECT_FALSE(QuilLaunchAtLogin::setEnabled(false));
    EXPECT_TRUE(QuilLaunchAtLogin::isEnabled());
}

TEST(QuilLaunchAtLogin, TheItemIsNamedAfterTheProgram) {
    struct Case {
        QuilAppIdentitySources sources;
        std::optional<platform::LoginItem> item;
    };
    // The sources' first field is an explicit identifier used as is, the second a display name,
    // and the last the process name. Otherwise the identifier is the suite prefix plus the name in
    // lower case, with spaces turned into hyphens and '/' and '.' removed ("My Tool/../2" becomes
    // my-tool2). A name of only non-ASCII letters, or only a space, gives no item.
    const std::vector<Case> cases{
        {{std::nullopt, std::nullopt, std::nullopt, "Hivelo"}, platform::LoginItem{"com.nivaro.hivelo", "Hivelo"}},
        {{std::nullopt, std::nullopt, std::nullopt, "Cadrel"}, platform::LoginItem{"com.nivaro.cadrel", "Cadrel"}},
        {{std::nullopt, "Telmar", std::nullopt, "telmar-bin"}, platform::LoginItem{"com.nivaro.telmar", "Telmar"}},
        {{"com.nivaro.varnok", std::nullopt, std::nullopt, "x"}, platform::LoginItem{"com.nivaro.varnok", "x"}},
        // Not a member of the suite: its own name, made a plain file name.
        {{std::nullopt, std::nullopt, std::nullopt, "hivelo-cli"}, platform::LoginItem{"com.nivaro.hivelo-cli", "hivelo-cli"}},
        {{std::nullopt, std::nullopt, std::nullopt, "My Tool/../2"}, platform::LoginItem{"com.nivaro.my-tool2", "My Tool/../2"}},
        {{std::nullopt, std::nullopt, std::nullopt, "Çö"}, std::nullopt},
        {{std::nullopt, std::nullopt, std::nullopt, " "}, std::nullopt},
    };
    for (const auto& c : cases) EXPECT_EQ(QuilLaunchAtLogin::loginItem(c.sources), c.item) << c.sources.processName;
}

// Through the real autostart folder: another program of the suite leaves Hivelo's entry alone.
TEST(QuilLaunchAtLogin, LeavesHivelosEntryAlone) {
    platform::testing::ScopedHome home;
    ScopedEnv desktops("XDG_CURRENT_DESKTOP", std::nullopt);
    // The private home puts the autostart folder in a throwaway config directory.
    const std::filesystem::path autostart = home.configHome() / "autostart";
    const std::string hiveloEntry = "[Desktop Entry]\nType=Application\nName=Hivelo\nExec=/usr/bin/Hivelo\n";
    platform::testing::writeTextFile(autostart / "com.nivaro.hivelo.desktop", hiveloEntry);
    const auto own = QuilLaunchAtLogin::loginItem(appIdentity::runningProgramSources());
    ASSERT_TRUE(own);

    // The only entry present belongs to another program, so this program is not yet enabled.
    EXPECT_FALSE(QuilLaunchAtLogin::isEnabled()) << "Hivelo's entry is not this program's";
    EXPECT_TRUE(QuilLaunchAtLogin::setEnabled(true));
    EXPECT_TRUE(QuilLaunchAtLogin::isEnabled());
    const std::string ownEntry = platform::testing::readTextFile(autostart / (own->identifier + ".desktop"));
    // The entry is written as <identifier>.desktop and carries the program's display name on a
    // Name line.
    EXPECT_NE(ownEntry.find("\nName=" + own->name + "\n"), std::string::npos) << ownEntry;
    EXPECT_TRUE(QuilLaunchAtLogin::setEnabled(false));
    // Disabling deletes this program's file.
    EXPECT_FALSE(std::filesystem::exists(autostart / (own->identifier + ".desktop")));
    // The other program's entry must be byte-for-byte unchanged.
    EXPECT_EQ(platform::testing::readTextFile(autostart / "com.nivaro.hivelo.desktop"), hiveloEntry);
}

TEST(QuilSystemPermissionKind, RawValuesMatchExactlyAndListInOrder) {
    EXPECT_EQ(kAllQuilSystemPermissionKinds,
              (std::array{QuilSystemPermissionKind::accessibility, QuilSystemPermissionKind::screenRecording,
                          QuilSystemPermissionKind::systemAudio}));
    EXPECT_EQ(systemPermissionKindFromRawValue("systemAudio"), QuilSystemPermissionKind::systemAudio);
    // Raw values are case-sensitive.
    EXPECT_FALSE(systemPermissionKindFromRawValue("ScreenRecording"));
    EXPECT_EQ(id(QuilSystemPermissionKind::screenRecording), "screenRecording");
    // Each kind maps to a fixed settings URL string.
    EXPECT_EQ(settingsURL(QuilSystemPermissionKind::systemAudio),
              "x-apple.systempreferences:com.apple.preference.security?Privacy_AudioCapture");
    EXPECT_EQ(settingsURL(QuilSystemPermissionKind::screenRecording),
              "x-apple.systempreferences:com.apple.preference.security?Privacy_ScreenCapture");
}

TEST(QuilPermissionCenter, GrantedInAnX11SessionOnly) {
    struct Case {
        std::optional<std::string> wayland, display;
        bool granted;
    };
    // Granted only when DISPLAY is set and WAYLAND_DISPLAY is not, with XDG_SESSION_TYPE unset in
    // every case.
    for (const auto& c : std::vector<Case>{{std::nullopt, ":0", true}, {"wayland-0", ":0", false}, {std::nullopt, std::nullopt, false}}) {
        ScopedEnv wayland("WAYLAND_DISPLAY", c.wayland), display("DISPLAY", c.display),
            session("XDG_SESSION_TYPE", std::nullopt);
        // Both values of the isAccessibilityGranted argument give the same answer in every case.
        EXPECT_EQ(QuilPermissionCenter::isAccessibilityGranted(true), c.granted);
        EXPECT_EQ(QuilPermissionCenter::isAccessibilityGranted(false), c.granted);
        EXPECT_EQ(QuilPermissionCenter::isScreenRecordingGranted(), c.granted);
    }
}
