#pragma once
// The XDG backend of LoginItems: an autostart entry, and the texts of the files it writes.
#include "platform/login_items.h"

#include <cstdint>
#include <filesystem>
#include <string>
#include <string_view>
#include <vector>

namespace platform {

// The file name of the autostart entry.
inline constexpr std::string_view kMainAppAutostartFileName = "com.nivaro.hivelo.desktop";

class XdgLoginItems : public LoginItems {
public:
    MainAppLoginStatus mainAppStatus() override;
    void registerMainApp(const std::filesystem::path& application) override;
    void unregisterMainApp() override;
    std::filesystem::path runningApplicationPath() override;
    std::vector<std::filesystem::path> installedApplicationPaths() override;
    std::uint32_t userID() override;
};

// $XDG_CONFIG_HOME/autostart/com.nivaro.hivelo.desktop; empty when there is no config folder.
std::filesystem::path mainAppAutostartEntryPath();
// The text of the autostart entry that starts `application`.
std::string autostartEntryText(const std::filesystem::path& application);
// One argument of a desktop entry's Exec key: always quoted, with the quoting rules of the
// Desktop Entry Specification and the string escapes of its file format ("%" doubled).
std::string desktopExecArgument(std::string_view argument);
// One argument of a systemd ExecStart line: double-quoted, "\" and "\"" escaped, control
// characters as C escapes, "%" doubled (specifiers) and "$" doubled (variables).
std::string systemdExecArgument(std::string_view argument);

}  // namespace platform
