#pragma once
// How launching at login was switched, and the outcome of switching it.
#include "platform/raw_values.h"

#include <array>
#include <optional>
#include <string>
#include <string_view>

namespace hivelo {

enum class LoginItemRegistrationMethod {
    serviceManagement,  // the main application's login item: the XDG autostart entry
    launchAgent,        // the systemd user unit, switched through launchctl
};

inline constexpr auto kLoginItemRegistrationMethodRawValues = platform::rawValues<LoginItemRegistrationMethod>({
    {LoginItemRegistrationMethod::serviceManagement, "serviceManagement"},
    {LoginItemRegistrationMethod::launchAgent, "launchAgent"},
});
constexpr const auto& rawValuesOf(LoginItemRegistrationMethod) { return kLoginItemRegistrationMethodRawValues; }
inline constexpr std::array<LoginItemRegistrationMethod, 2> kAllLoginItemRegistrationMethods =
    kLoginItemRegistrationMethodRawValues.allCases();

std::string rawValue(LoginItemRegistrationMethod method);
std::optional<LoginItemRegistrationMethod> loginItemRegistrationMethodFromRawValue(std::string_view raw);

struct LoginItemUpdateResult {
    bool isEnabled = false;  // launching at login is in force afterwards
    bool succeeded = false;  // the operation did what was asked
    std::optional<LoginItemRegistrationMethod> method;  // set only by a successful enabling
    // Set by a failed enabling, and by a disabling that left another user's folder alone.
    std::optional<std::string> errorMessage;

    bool operator==(const LoginItemUpdateResult&) const = default;
};

}  // namespace hivelo
