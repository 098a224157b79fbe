#pragma once
// One running application as the session lists it: a systemd application unit matched to its
// desktop entry (the desktop-file id stands for the bundle identifier, the .desktop file for
// the bundle path).
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace hivelo {

// The one key under which an application is named everywhere (groups, last-active times,
// frozen records, budgets): its bundle identifier, else its bundle path, else "app:<pid>".
// Empty texts count as absent, so two unrelated applications never share an empty key.
std::string applicationActivationKey(const std::optional<std::string>& bundleIdentifier,
                                     const std::optional<std::string>& bundlePath, std::int32_t pid);

struct RunningAppDescriptor {
    std::int32_t pid = 0;  // at least 1
    std::string localizedName;
    std::optional<std::string> bundleIdentifier;
    std::optional<std::string> bundlePath;
    bool isActive = false;      // the frontmost application
    bool isRegularApp = false;  // shown in menus and docks
    // The systemd unit the application runs in; processes in the same unit belong to it.
    // Empty for an application known only by its window.
    std::string scopeUnit;

    bool operator==(const RunningAppDescriptor&) const = default;

    std::string activationKey() const { return applicationActivationKey(bundleIdentifier, bundlePath, pid); }

    // One descriptor per running application with a pid of at least 1, in the session's order.
    // The name falls back to the bundle identifier, then to "PID <pid>".
    static std::vector<RunningAppDescriptor> captureFromWorkspace();
};

}  // namespace hivelo
