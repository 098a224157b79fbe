#include "Platform/src/linux/login_items.h"

#include "platform/files.h"
#include "platform/paths.h"
#include "platform/provider.h"

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <cstdlib>
#include <fmt/format.h>
#include <sys/stat.h>
#include <system_error>
#include <unistd.h>

namespace platform {
namespace {

namespace fs = std::filesystem;

bool isSet(const char* name) {
    const char* value = std::getenv(name);
    return value && *value;
}

}  // namespace

LoginItems& loginItems() {
    static XdgLoginItems real;
    return provide<LoginItems>(real);
}

fs::path mainAppAutostartEntryPath() {
    auto config = paths::configHome();
    if (!config) return {};
    return *config / "autostart" / std::string(kMainAppAutostartFileName);
}

fs::path userUnitDirectory() {
    auto config = paths::configHome();
    if (!config) return {};
    return *config / "systemd" / "user";
}

bool isApplicationExecutable(const fs::path& path) {
    std::string name = path.filename().string();
    std::transform(name.begin(), name.end(), name.begin(), [](unsigned char c) { return std::tolower(c); });
    return name == "hivelo";
}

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

std::string autostartEntryText(const fs::path& application) {
    return fmt::format(
        "[Desktop Entry]\n"
        "Type=Application\n"
        "Name=Hivelo\n"
        "Exec={}\n"
        "Terminal=false\n"
        "X-GNOME-Autostart-enabled=true\n",
        desktopExecArgument(application.string()));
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

MainAppLoginStatus XdgLoginItems::mainAppStatus() {
    fs::path entry = mainAppAutostartEntryPath();
    struct stat st{};
    if (entry.empty() || ::lstat(entry.c_str(), &st) != 0 || !S_ISREG(st.st_mode)) return MainAppLoginStatus::notRegistered;
    return MainAppLoginStatus::enabled;
}

void XdgLoginItems::registerMainApp(const fs::path& application) {
    fs::path entry = mainAppAutostartEntryPath();
    if (entry.empty()) throw std::system_error(ENOENT, std::generic_category(), "no configuration folder");
    if (!application.is_absolute())
        throw std::system_error(EINVAL, std::generic_category(), "not an absolute path: " + application.string());
    // The autostart folder is shared with other programs: create it if needed, keep its mode.
    std::error_code error;
    fs::create_directories(entry.parent_path(), error);
    if (error) throw std::system_error(error, "create " + entry.parent_path().string());
    writeFileAtomically(entry, autostartEntryText(application), 0644);
}

void XdgLoginItems::unregisterMainApp() {
    fs::path entry = mainAppAutostartEntryPath();
    if (entry.empty()) return;
    if (::unlink(entry.c_str()) != 0 && errno != ENOENT)
        throw std::system_error(errno, std::generic_category(), "remove " + entry.string());
}

fs::path XdgLoginItems::runningApplicationPath() { return paths::executablePath(); }

std::vector<fs::path> XdgLoginItems::installedApplicationPaths() {
    std::vector<fs::path> candidates;
    fs::path home = paths::home();
    if (!home.empty()) candidates.push_back(home / ".local" / "bin" / "Hivelo");
    candidates.emplace_back("/usr/local/bin/Hivelo");
    candidates.emplace_back("/usr/bin/Hivelo");
    return candidates;
}

std::uint32_t XdgLoginItems::userID() { return ::getuid(); }

DisplayServer displayServer() {
    const char* session = std::getenv("XDG_SESSION_TYPE");
    if (isSet("WAYLAND_DISPLAY") || (session && std::string_view(session) == "wayland")) return DisplayServer::wayland;
    if (isSet("DISPLAY")) return DisplayServer::x11;
    return DisplayServer::none;
}

}  // namespace platform
