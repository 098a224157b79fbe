/*
 * Turns starting at login on and off in one of two ways. One is registering the main app with the
 * platform's login-item service, when useSMAppService is set. The other is writing a user unit
 * file into the unit folder and telling launchctl. isEnabled counts either as on. enable tries the
 * service first and removes the unit file once the service reports enabled; otherwise it writes
 * the unit. disable does both removals and reports a foreign folder when the item stays on. With a
 * unit folder given by the caller, launchctl is never run.
 */
#include "HiveloCore/Storage/HiveloLoginItemService.h"

#include "platform/files.h"
#include "platform/login_items.h"

#include <cerrno>
#include <exception>
#include <fmt/format.h>
#include <system_error>

namespace hivelo {

namespace fs = std::filesystem;

namespace {

// An empty path, or an error while checking, counts as nothing there.
bool somethingAt(const fs::path& path) {
    std::error_code error;
    return !path.empty() && fs::exists(path, error);
}

}  // namespace

HiveloLoginItemService::HiveloLoginItemService(std::optional<fs::path> launchAgentsDirectory,
                                               std::optional<fs::path> appBundleURL, bool useSMAppService,
                                               ToolRunner runner)
    : launchAgentsDirectory_(launchAgentsDirectory ? std::move(*launchAgentsDirectory) : platform::userUnitDirectory()),
      customAppBundleURL_(std::move(appBundleURL)),
      useSMAppService_(useSMAppService),
      usesRealLaunchAgentsDirectory_(!launchAgentsDirectory),
      runner_(std::move(runner)) {
    // Without a runner, tools run through QuilProcessRunner.
    if (!runner_) {
        runner_ = [](const fs::path& executable, const std::vector<std::string>& arguments) {
            return quil::QuilProcessRunner::run(executable, arguments, std::nullopt, std::nullopt, true);
        };
    }
}

fs::path HiveloLoginItemService::launchAgentPlistURL() const {
    return launchAgentsDirectory_ / (std::string(launchAgentLabel) + ".service");
}

bool HiveloLoginItemService::isEnabled() const {
    // The service status is consulted only when useSMAppService is set; otherwise the unit file
    // alone decides.
    if (useSMAppService_ && platform::loginItems().mainAppStatus(platform::hiveloLoginItem()) == platform::MainAppLoginStatus::enabled) return true;
    return somethingAt(launchAgentPlistURL());
}

LoginItemUpdateResult HiveloLoginItemService::setEnabled(bool enabled) { return enabled ? enable() : disable(); }

bool HiveloLoginItemService::syncIfNeeded(bool desiredEnabled) {
    // Only turns the item on. When desiredEnabled is false nothing is removed, and the current
    // state is returned. For example, an existing unit file still gives true.
    if (!desiredEnabled || isEnabled()) return isEnabled();
    return enable().isEnabled;
}

LoginItemUpdateResult HiveloLoginItemService::enable() {
    auto& items = platform::loginItems();
    if (useSMAppService_) {
        const fs::path running = items.runningApplicationPath();
        // Registration is tried only when the running binary is an application executable;
        // otherwise the unit file path is taken.
        if (platform::isApplicationExecutable(running)) {
            try {
                items.registerMainApp(platform::hiveloLoginItem(), running);
            } catch (const std::exception&) {
                // The unit below is tried instead.
            }
            // The status is read again instead of trusting the call, since a throwing registration
            // is ignored above.
            if (items.mainAppStatus(platform::hiveloLoginItem()) == platform::MainAppLoginStatus::enabled) {
                // After the service takes over, the unit file is removed so that only one method
                // stays active.
                removeLaunchAgent();
                return {true, true, LoginItemRegistrationMethod::serviceManagement, std::nullopt};
            }
        }
    }

    auto application = findApplication();
    if (!application) {
        // The reported state comes from isEnabled, because an earlier registration may still be
        // on.
        return {isEnabled(), false, std::nullopt, std::string(kApplicationNotFoundMessage)};
    }
    try {
        std::error_code error;
        // A missing folder becomes an ENOENT system_error, which the catch below turns into a
        // failure result with its text.
        if (launchAgentsDirectory_.empty()) throw std::system_error(ENOENT, std::generic_category(), "no unit folder");
        platform::requireOwnFolder(launchAgentsDirectory_);
        fs::create_directories(launchAgentsDirectory_, error);
        if (error) throw std::system_error(error, "create " + launchAgentsDirectory_.string());
        // A unit a dotfile manager placed as a link stays one: its file gets the new text.
        platform::writeFileThroughLinks(launchAgentPlistURL(), platform::userUnitText(*application), 0644);
    } catch (const std::system_error& error) {
        // A failed write reports the current state and the error text, with no registration
        // method.
        return {isEnabled(), false, std::nullopt, std::string(error.what())};
    }
    // A unit written into a caller-chosen folder is never passed to launchctl.
    if (usesRealLaunchAgentsDirectory_) tellLaunchctl("enable");
    return {true, true, LoginItemRegistrationMethod::launchAgent, std::nullopt};
}

LoginItemUpdateResult HiveloLoginItemService::disable() {
    std::optional<platform::ForeignFolder> foreign;
    if (useSMAppService_) {
        try {
            platform::loginItems().unregisterMainApp(platform::hiveloLoginItem());
        } catch (const platform::ForeignFolderError& error) {
            // A foreign folder found by the service takes precedence over one found for the unit
            // folder below.
            foreign = error.folder();
        } catch (const std::exception&) {
        }
    }
    if (auto unitFolder = removeLaunchAgent(); unitFolder && !foreign) foreign = std::move(unitFolder);
    const bool stillEnabled = isEnabled();
    std::optional<std::string> message;
    // A message is given only when the item is still on and a foreign folder explains why.
    if (stillEnabled && foreign) message = platform::describe(*foreign);
    // The second field is true exactly when the item ended up off.
    return {stillEnabled, !stillEnabled, std::nullopt, std::move(message)};
}

std::optional<platform::ForeignFolder> HiveloLoginItemService::removeLaunchAgent() {
    // Run as root with another user's folders, their unit and its links in default.target.wants
    // (which systemctl would replace with root's) stay as they are.
    if (auto foreign = platform::foreignFolder(launchAgentsDirectory_)) return foreign;
    // systemd finds the unit's install section in its file: disable before the file goes.
    if (usesRealLaunchAgentsDirectory_) tellLaunchctl("disable");
    try {
        // A file that cannot be removed stays in place, and the caller learns of it through
        // isEnabled.
        platform::removeFile(launchAgentPlistURL());
    } catch (const std::system_error&) {
        // Still there: isEnabled() tells the caller.
    }
    return std::nullopt;
}

void HiveloLoginItemService::tellLaunchctl(const std::string& verb) {
    // The target is "gui/<user id>/<label>" for the current user.
    const std::string target = fmt::format("gui/{}/{}", platform::loginItems().userID(), launchAgentLabel);
    try {
        (void)runner_("/bin/launchctl", {verb, target});
    } catch (const std::exception&) {
        // Its outcome is not ours to act on: the unit file is what counts.
    }
}

std::optional<fs::path> HiveloLoginItemService::findApplication() const {
    // The unit's ExecStart needs an absolute path.
    if (customAppBundleURL_) return fs::absolute(*customAppBundleURL_);
    auto& items = platform::loginItems();
    const fs::path running = items.runningApplicationPath().lexically_normal();
    // The running binary is used when it exists; otherwise the first installed path that exists,
    // in the order the platform lists them.
    if (platform::isApplicationExecutable(running) && somethingAt(running)) return running;
    for (const auto& candidate : items.installedApplicationPaths())
        if (somethingAt(candidate)) return candidate;
    return std::nullopt;
}

}  // namespace hivelo
