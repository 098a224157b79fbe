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
    platform::ScopedOverride<platform::LoginItems> guard(items);
    items.setRunningApplicationPath("/opt/suite/Cadrel");

    EXPECT_FALSE(QuilLaunchAtLogin::isEnabled());
    EXPECT_TRUE(QuilLaunchAtLogin::setEnabled(true));
    EXPECT_EQ(items.registeredApplication(), std::filesystem::path("/opt/suite/Cadrel"));
    EXPECT_TRUE(QuilLaunchAtLogin::isEnabled());
    EXPECT_TRUE(QuilLaunchAtLogin::setEnabled(false));
    EXPECT_FALSE(QuilLaunchAtLogin::isEnabled());

    items.setRegisterFailure(EACCES);
    EXPECT_FALSE(QuilLaunchAtLogin::setEnabled(true));
    items.setRegisterFailure(std::nullopt);
    items.setStatusAfterRegister(MainAppLoginStatus::requiresApproval);
    EXPECT_TRUE(QuilLaunchAtLogin::setEnabled(true));
    EXPECT_FALSE(QuilLaunchAtLogin::isEnabled());  // only "enabled" counts
    items.setStatus(MainAppLoginStatus::enabled);
    items.setUnregisterFailure(EIO);
    EXPECT_FALSE(QuilLaunchAtLogin::setEnabled(false));
    EXPECT_TRUE(QuilLaunchAtLogin::isEnabled());
}

TEST(QuilSystemPermissionKind, RawValuesMatchExactlyAndListInOrder) {
    EXPECT_EQ(kAllQuilSystemPermissionKinds,
              (std::array{QuilSystemPermissionKind::accessibility, QuilSystemPermissionKind::screenRecording,
                          QuilSystemPermissionKind::systemAudio}));
    EXPECT_EQ(systemPermissionKindFromRawValue("systemAudio"), QuilSystemPermissionKind::systemAudio);
    EXPECT_FALSE(systemPermissionKindFromRawValue("ScreenRecording"));
    EXPECT_EQ(id(QuilSystemPermissionKind::screenRecording), "screenRecording");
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
    for (const auto& c : std::vector<Case>{{std::nullopt, ":0", true}, {"wayland-0", ":0", false}, {std::nullopt, std::nullopt, false}}) {
        ScopedEnv wayland("WAYLAND_DISPLAY", c.wayland), display("DISPLAY", c.display),
            session("XDG_SESSION_TYPE", std::nullopt);
        EXPECT_EQ(QuilPermissionCenter::isAccessibilityGranted(true), c.granted);
        EXPECT_EQ(QuilPermissionCenter::isAccessibilityGranted(false), c.granted);
        EXPECT_EQ(QuilPermissionCenter::isScreenRecordingGranted(), c.granted);
    }
}
