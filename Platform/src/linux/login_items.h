#pragma once
// The XDG backend of LoginItems: an autostart entry, and the texts of the files it writes.
#include "platform/login_items.h"

#include <cstdint>
#include <filesystem>
#include <string>
#include <string_view>
#include <vector>

namespace platform {

// The status reads the entry without blocking and only as a regular file, at the end of a link
// too: a FIFO or a folder there (or at the end of a link) reads as notRegistered. Registering
// writes through a link to the file it leads to; unregistering removes the entry's name, a link
// itself rather than what it leads to.
class XdgLoginItems : public LoginItems {
public:
    MainAppLoginStatus mainAppStatus(const LoginItem& item) override;
    void registerMainApp(const LoginItem& item, const std::filesystem::path& application) override;
    void unregisterMainApp(const LoginItem& item) override;
    std::filesystem::path runningApplicationPath() override;
    std::vector<std::filesystem::path> installedApplicationPaths() override;
    std::uint32_t userID() override;
};

// $XDG_CONFIG_HOME/autostart/<identifier>.desktop; empty when there is no config folder or the
// identifier is not a plain name made of letters, digits, ".", "-" and "_".
std::filesystem::path autostartEntryPath(const LoginItem& item);
// The text of the autostart entry that starts `application` under the item's name.
std::string autostartEntryText(const LoginItem& item, const std::filesystem::path& application);
// Whether a session whose $XDG_CURRENT_DESKTOP is `currentDesktops` starts the autostart entry
// `text` at login: not when its [Desktop Entry] group says Hidden=true or
// X-GNOME-Autostart-enabled=false, when OnlyShowIn names none of the current desktops, or
// when NotShowIn names one of them.
bool autostartEntryStartsAtLogin(std::string_view text, std::string_view currentDesktops);
// A string value of a desktop entry: "\", line breaks and tabs escaped.
std::string desktopStringValue(std::string_view value);
// One argument of a desktop entry's Exec key: always quoted, with the quoting rules of the
// Desktop Entry Specification and the string escapes of its file format ("%" doubled).
std::string desktopExecArgument(std::string_view argument);
// One argument of a systemd ExecStart line: double-quoted, "\" and "\"" escaped, control
// characters as C escapes, "%" doubled (specifiers) and "$" doubled (variables).
std::string systemdExecArgument(std::string_view argument);

}  // namespace platform
