#pragma once
// Starts the application when the user logs in, and undoes it. The main application's login
// item (the XDG autostart entry) comes first; the fallback is a systemd user unit, the
// stand-in for a LaunchAgent, switched through launchctl. At most one of the two stays.
#include "HiveloCore/Storage/LoginItemUpdateResult.h"
#include "QuilKit/Foundation/QuilProcessRunner.h"
#include "platform/files.h"

#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace hivelo {

class HiveloLoginItemService {
public:
    static constexpr const char* launchAgentLabel = "com.nivaro.hivelo.login";
    // Why an enabling failed when there is no application to start; English in every language.
    static constexpr std::string_view kApplicationNotFoundMessage = "Hivelo application not found for login registration.";

    // Runs a tool and returns its result (exit code and output are not read); may throw.
    using ToolRunner =
        std::function<quil::QuilProcessResult(const std::filesystem::path& executable, const std::vector<std::string>& arguments)>;

    // Without `launchAgentsDirectory` the unit goes to the user's own unit folder
    // ($XDG_CONFIG_HOME/systemd/user) and only then is launchctl told about changes.
    // `appBundleURL` names the application to register instead of the running one.
    // `useSMAppService` allows the main application's login item. Without `runner` tools run
    // through QuilProcessRunner. Touches nothing on disk.
    explicit HiveloLoginItemService(std::optional<std::filesystem::path> launchAgentsDirectory = std::nullopt,
                                    std::optional<std::filesystem::path> appBundleURL = std::nullopt,
                                    bool useSMAppService = true, ToolRunner runner = nullptr);

    const std::filesystem::path& launchAgentsDirectory() const { return launchAgentsDirectory_; }
    const std::optional<std::filesystem::path>& customAppBundleURL() const { return customAppBundleURL_; }
    bool useSMAppService() const { return useSMAppService_; }
    bool usesRealLaunchAgentsDirectory() const { return usesRealLaunchAgentsDirectory_; }
    // The unit file "com.nivaro.hivelo.login.service" in launchAgentsDirectory().
    std::filesystem::path launchAgentPlistURL() const;

    // The main application's login item is enabled (when allowed), or the unit file exists.
    bool isEnabled() const;
    LoginItemUpdateResult setEnabled(bool enabled);
    // Enables when `desiredEnabled` and launching at login is not in force yet; never disables.
    // Returns isEnabled afterwards.
    bool syncIfNeeded(bool desiredEnabled);

private:
    LoginItemUpdateResult enable();
    LoginItemUpdateResult disable();
    // The unit folder when it is foreign (platform::foreignFolder): then nothing is removed and
    // launchctl is not told.
    std::optional<platform::ForeignFolder> removeLaunchAgent();
    void tellLaunchctl(const std::string& verb);
    std::optional<std::filesystem::path> findApplication() const;

    std::filesystem::path launchAgentsDirectory_;
    std::optional<std::filesystem::path> customAppBundleURL_;
    bool useSMAppService_;
    bool usesRealLaunchAgentsDirectory_;
    ToolRunner runner_;
};

}  // namespace hivelo
