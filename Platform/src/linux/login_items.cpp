/*
 * Creates, reads and removes the freedesktop autostart entry that starts the application at login,
 * and answers a few questions about the session. autostartEntryPath turns an identifier that
 * passes isPlainIdentifier into a ".desktop" file under the configuration home. registerMainApp
 * writes that file from autostartEntryText, whose Exec value is quoted by desktopExecArgument.
 * mainAppStatus reads the file back and judges it with autostartEntryStartsAtLogin against
 * XDG_CURRENT_DESKTOP. userUnitText builds a systemd user unit with systemd's own quoting, and
 * displayServer picks Wayland, X11 or none from environment variables.
 */
#include "Platform/src/linux/login_items.h"

#include "platform/files.h"
#include "platform/paths.h"
#include "platform/provider.h"

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <cstdlib>
#include <fmt/format.h>
#include <optional>
#include <string_view>
#include <system_error>
#include <unistd.h>
#include <vector>

namespace platform {
namespace {

namespace fs = std::filesystem;

// Far more than any autostart entry needs.
constexpr std::size_t kMaxAutostartEntryBytes = 64 * 1024;

// A variable set to the empty string counts as unset, so an empty DISPLAY does not select X11.
bool isSet(const char* name) {
    const char* value = std::getenv(name);
    return value && *value;
}

// An identifier becomes a file name: nothing in it may lead elsewhere or hide the file.
bool isPlainIdentifier(std::string_view identifier) {
    // A leading dot would allow ".", ".." or a hidden file. The allowed characters exclude '/', so
    // the name cannot reach another folder, and the length is capped at 200.
    if (identifier.empty() || identifier.front() == '.' || identifier.size() > 200) return false;
    return std::all_of(identifier.begin(), identifier.end(), [](char c) {
        return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '.' || c == '-' ||
               c == '_';
    });
}

// The carriage return is stripped only at the end, so CRLF lines read like LF lines.
std::string_view trimmedBlanks(std::string_view text) {
    while (!text.empty() && (text.front() == ' ' || text.front() == '\t')) text.remove_prefix(1);
    while (!text.empty() && (text.back() == ' ' || text.back() == '\t' || text.back() == '\r')) text.remove_suffix(1);
    return text;
}

// The pieces of a list separated by `separator`, empty ones dropped.
std::vector<std::string_view> listItems(std::string_view list, char separator) {
    // Empty pieces are dropped, so "a;;b;" split on ';' gives "a" and "b", and an empty list gives
    // no items.
    std::vector<std::string_view> items;
    while (!list.empty()) {
        const std::size_t end = list.find(separator);
        std::string_view item = list.substr(0, end);
        if (!item.empty()) items.push_back(item);
        if (end == std::string_view::npos) break;
        list.remove_prefix(end + 1);
    }
    return items;
}

// The desktop session's booleans: GLib's key files take "true" and "1", "false" and "0".
bool isTrue(std::string_view value) { return value == "true" || value == "1"; }
bool isFalse(std::string_view value) { return value == "false" || value == "0"; }

}  // namespace

// The XdgLoginItems is a function-local static, built on the first call and passed to provide on
// every call.
LoginItems& loginItems() {
    static XdgLoginItems real;
    return provide<LoginItems>(real);
}

LoginItem hiveloLoginItem() { return {"com.nivaro.hivelo", "Hivelo"}; }

// An empty path means no usable entry: either the identifier is rejected or there is no
// configuration home. Callers treat it as not registered, or as an error when registering.
fs::path autostartEntryPath(const LoginItem& item) {
    if (!isPlainIdentifier(item.identifier)) return {};
    auto config = paths::configHome();
    if (!config) return {};
    return *config / "autostart" / (item.identifier + ".desktop");
}

fs::path userUnitDirectory() {
    auto config = paths::configHome();
    if (!config) return {};
    return *config / "systemd" / "user";
}

bool isApplicationExecutable(const fs::path& path) {
    std::string name = path.filename().string();
    // The comparison ignores case, so "Hivelo" and "HIVELO" both match "hivelo".
    std::transform(name.begin(), name.end(), name.begin(), [](unsigned char c) { return std::tolower(c); });
    return name == "hivelo";
}

// There are two layers: first the quoting of the Exec parser, then the key file's string escapes.
// For the argument a"b, the first layer gives "a\"b" and the second doubles the backslash, giving
// "a\\"b".
std::string desktopExecArgument(std::string_view argument) {
    // Inside double quotes, '"', '`', '$' and '\' take a backslash.
    std::string quoted = "\"";
    for (char c : argument) {
        if (c == '"' || c == '`' || c == '$' || c == '\\') quoted += '\\';
        quoted += c;
    }
    quoted += '"';
    // Quoting every argument is always allowed, so no path needs to be examined for it.
    // Then the file format's string escapes, and "%" doubled so it is no field code.
    std::string value;
    for (char c : quoted) {
        switch (c) {
            case '\\': value += "\\\\"; break;
            case '\n': value += "\\n"; break;
            case '\t': value += "\\t"; break;
            case '\r': value += "\\r"; break;
            case '%': value += "%%"; break;
            default: value += c;
        }
    }
    return value;
}

// There is a single layer of escaping. '%' is doubled so systemd reads no specifier, '$' is
// doubled so no variable is expanded, and other control bytes become hex escapes, so byte 0x01 is
// written as \x01.
std::string systemdExecArgument(std::string_view argument) {
    std::string quoted = "\"";
    for (char c : argument) {
        auto byte = static_cast<unsigned char>(c);
        switch (c) {
            case '\\': quoted += "\\\\"; break;
            case '"': quoted += "\\\""; break;
            case '\n': quoted += "\\n"; break;
            case '\t': quoted += "\\t"; break;
            case '\r': quoted += "\\r"; break;
            case '%': quoted += "%%"; break;
            case '$': quoted += "$$"; break;
            default:
                if (byte < 0x20 || byte == 0x7f) quoted += fmt::format("\\x{:02x}", byte);
                else quoted += c;
        }
    }
    quoted += '"';
    return quoted;
}

// Only the backslash and the newline, tab and carriage return are escaped; this is the escaping
// for plain string values such as Name.
std::string desktopStringValue(std::string_view value) {
    std::string escaped;
    for (char c : value) {
        switch (c) {
            case '\\': escaped += "\\\\"; break;
            case '\n': escaped += "\\n"; break;
            case '\t': escaped += "\\t"; break;
            case '\r': escaped += "\\r"; break;
            default: escaped += c;
        }
    }
    return escaped;
}

std::string autostartEntryText(const LoginItem& item, const fs::path& application) {
    return fmt::format(
        "[Desktop Entry]\n"
        "Type=Application\n"
        "Name={}\n"
        "Exec={}\n"
        "Terminal=false\n"
        "X-GNOME-Autostart-enabled=true\n",
        desktopStringValue(item.name), desktopExecArgument(application.string()));
}

// Only keys inside the "[Desktop Entry]" group count, and keys in any other group are skipped.
// With OnlyShowIn=GNOME; and a current desktop list of "ubuntu:GNOME" the entry starts; with "KDE"
// it does not.
bool autostartEntryStartsAtLogin(std::string_view text, std::string_view currentDesktops) {
    bool inMainGroup = false;
    std::optional<std::string_view> onlyShowIn, notShowIn;
    bool hidden = false, switchedOff = false;
    for (std::string_view line : listItems(text, '\n')) {
        line = trimmedBlanks(line);
        if (line.empty() || line.front() == '#') continue;
        if (line.front() == '[') {
            inMainGroup = line == "[Desktop Entry]";
            continue;
        }
        const std::size_t equals = line.find('=');
        if (!inMainGroup || equals == std::string_view::npos) continue;
        const std::string_view key = trimmedBlanks(line.substr(0, equals));
        const std::string_view value = trimmedBlanks(line.substr(equals + 1));
        // Of a repeated key the last line counts.
        if (key == "Hidden") hidden = isTrue(value);
        else if (key == "X-GNOME-Autostart-enabled") switchedOff = isFalse(value);
        else if (key == "OnlyShowIn") onlyShowIn = value;
        else if (key == "NotShowIn") notShowIn = value;
    }
    // Hidden=true or X-GNOME-Autostart-enabled=false stops the entry before the desktop lists are
    // consulted.
    if (hidden || switchedOff) return false;
    const std::vector<std::string_view> desktops = listItems(currentDesktops, ':');
    auto namesACurrentDesktop = [&](std::string_view list) {
        for (std::string_view name : listItems(list, ';'))
            if (std::find(desktops.begin(), desktops.end(), name) != desktops.end()) return true;
        return false;
    };
    // An empty list restricts nothing.
    if (onlyShowIn && !listItems(*onlyShowIn, ';').empty() && !namesACurrentDesktop(*onlyShowIn)) return false;
    // NotShowIn is checked after OnlyShowIn, so a desktop named in both lists does not start the
    // entry.
    if (notShowIn && namesACurrentDesktop(*notShowIn)) return false;
    return true;
}

std::string userUnitText(const fs::path& application) {
    return fmt::format(
        "[Unit]\n"
        "Description=Hivelo\n"
        "\n"
        "[Service]\n"
        "Type=exec\n"
        "ExecStart={}\n"
        "\n"
        "[Install]\n"
        "WantedBy=default.target\n",
        systemdExecArgument(application.string()));
}

MainAppLoginStatus XdgLoginItems::mainAppStatus(const LoginItem& item) {
    const fs::path entry = autostartEntryPath(item);
    if (entry.empty()) return MainAppLoginStatus::notRegistered;
    // Asked while the application starts, so a FIFO under the name must not hold it up. Dotfile
    // managers place the entry as a link, and the session starts what the link leads to: so is
    // it read here (registering writes through the link, removing deletes the link only).
    const auto text = readFile(entry, kMaxAutostartEntryBytes);
    const char* desktops = std::getenv("XDG_CURRENT_DESKTOP");
    // When readFile gives nothing, or the text does not start at login for the current desktops,
    // the item reads as not registered; no other status is returned here.
    if (!text || !autostartEntryStartsAtLogin(*text, desktops ? desktops : "")) return MainAppLoginStatus::notRegistered;
    return MainAppLoginStatus::enabled;
}

// All three checks throw before anything is created on disk.
void XdgLoginItems::registerMainApp(const LoginItem& item, const fs::path& application) {
    if (!isPlainIdentifier(item.identifier))
        throw std::system_error(EINVAL, std::generic_category(), "not a login item identifier: " + item.identifier);
    fs::path entry = autostartEntryPath(item);
    if (entry.empty()) throw std::system_error(ENOENT, std::generic_category(), "no configuration folder");
    if (!application.is_absolute())
        throw std::system_error(EINVAL, std::generic_category(), "not an absolute path: " + application.string());
    // The autostart folder is shared with other programs: create it if needed, keep its mode.
    requireOwnFolder(entry.parent_path());
    // The error_code overload is used so that a failure becomes a system_error naming the folder.
    std::error_code error;
    fs::create_directories(entry.parent_path(), error);
    if (error) throw std::system_error(error, "create " + entry.parent_path().string());
    // The entry is written with mode 0644.
    writeFileThroughLinks(entry, autostartEntryText(item, application), 0644);
}

void XdgLoginItems::unregisterMainApp(const LoginItem& item) {
    fs::path entry = autostartEntryPath(item);
    // With no usable path there is nothing to remove, and the call returns without error.
    if (entry.empty()) return;
    removeFile(entry);
}

fs::path XdgLoginItems::runningApplicationPath() { return paths::executablePath(); }

// Candidates are listed in order: the user's ~/.local/bin first when a home is known, then
// /usr/local/bin, then /usr/bin.
std::vector<fs::path> XdgLoginItems::installedApplicationPaths() {
    std::vector<fs::path> candidates;
    fs::path home = paths::home();
    if (!home.empty()) candidates.push_back(home / ".local" / "bin" / "Hivelo");
    candidates.emplace_back("/usr/local/bin/Hivelo");
    candidates.emplace_back("/usr/bin/Hivelo");
    return candidates;
}

std::uint32_t XdgLoginItems::userID() { return ::getuid(); }

// Wayland wins whenever WAYLAND_DISPLAY is set or the session type says "wayland", even if DISPLAY
// is also set. This is the case when X11 programs run under Wayland.
DisplayServer displayServer() {
    const char* session = std::getenv("XDG_SESSION_TYPE");
    if (isSet("WAYLAND_DISPLAY") || (session && std::string_view(session) == "wayland")) return DisplayServer::wayland;
    if (isSet("DISPLAY")) return DisplayServer::x11;
    return DisplayServer::none;
}

}  // namespace platform
