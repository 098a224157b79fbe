/*
 * Lists the session's running applications as descriptors and gives each application one key.
 * captureFromWorkspace copies each platform entry with a pid of at least 1.
 * applicationActivationKey returns the first non-empty of identifier and path, and falls back to
 * the pid.
 */
#include "HiveloCore/Processes/RunningAppDescriptor.h"

#include "platform/running_apps.h"

#include <fmt/format.h>

namespace hivelo {

std::string applicationActivationKey(const std::optional<std::string>& bundleIdentifier,
                                     const std::optional<std::string>& bundlePath, std::int32_t pid) {
    // With an identifier of "" and a path of "/a/x.desktop", the path is the key. With both absent
    // and pid 42, the key is "app:42".
    if (bundleIdentifier && !bundleIdentifier->empty()) return *bundleIdentifier;
    if (bundlePath && !bundlePath->empty()) return *bundlePath;
    return fmt::format("app:{}", pid);
}

std::vector<RunningAppDescriptor> RunningAppDescriptor::captureFromWorkspace() {
    std::vector<RunningAppDescriptor> apps;
    for (auto& app : platform::runningApplications().list()) {
        // Entries with a pid of 0 or below are dropped, so every descriptor keeps the header's
        // at-least-1 rule.
        if (app.pid < 1) continue;
        RunningAppDescriptor d;
        d.pid = app.pid;
        // The identifier is copied here, not moved, because it is moved into the descriptor a few
        // lines below. Moving it here first would leave that later step with a moved-from value.
        if (!app.localizedName.empty()) d.localizedName = std::move(app.localizedName);
        else if (app.bundleIdentifier && !app.bundleIdentifier->empty()) d.localizedName = *app.bundleIdentifier;
        else d.localizedName = fmt::format("PID {}", app.pid);
        d.bundleIdentifier = std::move(app.bundleIdentifier);
        d.bundlePath = std::move(app.bundlePath);
        d.isActive = app.isActive;
        d.isRegularApp = app.isRegularApp;
        d.scopeUnit = std::move(app.scopeUnit);
        apps.push_back(std::move(d));
    }
    return apps;
}

}  // namespace hivelo
