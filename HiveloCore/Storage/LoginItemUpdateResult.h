#pragma once
// How launching at login was switched, and the outcome of switching it.
#include <array>
#include <optional>
#include <string>
#include <string_view>

namespace hivelo {

enum class LoginItemRegistrationMethod {
    serviceManagement,  // the main application's login item: the XDG autostart entry
    launchAgent,        // the systemd user unit, switched through launchctl
};

inline constexpr std::array<LoginItemRegistrationMethod, 2> kAllLoginItemRegistrationMethods{
    LoginItemRegistrationMethod::serviceManagement, LoginItemRegistrationMethod::launchAgent};

std::string rawValue(LoginItemRegistrationMethod method);
std::optional<LoginItemRegistrationMethod> loginItemRegistrationMethodFromRawValue(std::string_view raw);

struct LoginItemUpdateResult {
    bool isEnabled = false;  // launching at login is in force afterwards
    bool succeeded = false;  // the operation did what was asked
    std::optional<LoginItemRegistrationMethod> method;  // set only by a successful enabling
    std::optional<std::string> errorMessage;            // set only by a failed enabling

    bool operator==(const LoginItemUpdateResult&) const = default;
};

}  // namespace hivelo
