#pragma once
// Starting the application at login (in place of ServiceManagement's main-app service) and the
// kind of display session (in place of the accessibility and screen-capture permission checks).
// An application's login item is the XDG autostart entry
// $XDG_CONFIG_HOME/autostart/<identifier>.desktop; Hivelo's is com.nivaro.hivelo.desktop.
#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

namespace platform {

// SMAppService.Status; Linux never asks for approval.
enum class MainAppLoginStatus { notRegistered, enabled, requiresApproval, notFound };

// Whose login item: the entry's file is "<identifier>.desktop", its Name= is `name`. Each
// application has its own, so one program of the suite never replaces another's.
struct LoginItem {
    std::string identifier;  // "com.nivaro.hivelo"; letters, digits, ".", "-" and "_" only
    std::string name;        // "Hivelo"

    bool operator==(const LoginItem&) const = default;
};

// Hivelo's own item, under the file name its users already have.
LoginItem hiveloLoginItem();

class LoginItems {
public:
    virtual ~LoginItems() = default;

    // enabled when the session will start the item at login: its autostart entry is there and
    // is not switched off (Hidden, X-GNOME-Autostart-enabled, OnlyShowIn/NotShowIn against
    // $XDG_CURRENT_DESKTOP); notRegistered otherwise, also when a link, a FIFO or anything but a
    // regular file sits at the entry's name.
    virtual MainAppLoginStatus mainAppStatus(const LoginItem& item) = 0;
    // Writes the autostart entry that starts `application` (an absolute path) at login,
    // atomically, replacing an earlier one. Throws std::system_error, also for an identifier
    // that is no plain file name; ForeignFolderError (files.h), having made nothing, where the
    // autostart folder is another user's and this program runs as root.
    virtual void registerMainApp(const LoginItem& item, const std::filesystem::path& application) = 0;
    // Removes the autostart entry; nothing to remove is no error. Throws std::system_error
    // (ForeignFolderError in a foreign folder, having removed nothing).
    virtual void unregisterMainApp(const LoginItem& item) = 0;

    // Bundle.main.bundleURL: the running executable.
    virtual std::filesystem::path runningApplicationPath() = 0;
    // Where an installed application is looked for, in order ("~/Applications/Hivelo.app",
    // "/Applications/Hivelo.app"): ~/.local/bin/Hivelo, /usr/local/bin/Hivelo, /usr/bin/Hivelo.
    virtual std::vector<std::filesystem::path> installedApplicationPaths() = 0;
    // getuid().
    virtual std::uint32_t userID() = 0;
};

// The process-wide backend (Linux unless a test put a fake in place).
LoginItems& loginItems();

// $XDG_CONFIG_HOME/systemd/user, where systemd looks for the user's own units; empty when
// there is no config folder.
std::filesystem::path userUnitDirectory();

// The test for the path extension "app": the file name is "Hivelo" in any letter case.
bool isApplicationExecutable(const std::filesystem::path& path);

// The text of the user unit that starts `application` at login (the LaunchAgent's property
// list: run at load, no keep-alive).
std::string userUnitText(const std::filesystem::path& application);

enum class DisplayServer { none, x11, wayland };
// Wayland when $WAYLAND_DISPLAY is set or $XDG_SESSION_TYPE is "wayland"; else X11 when
// $DISPLAY is set; else none.
DisplayServer displayServer();

}  // namespace platform
