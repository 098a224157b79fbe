#include "platform/tool_locator.h"

#include "platform/paths.h"

#include <algorithm>
#include <array>
#include <cstdlib>
#include <fcntl.h>
#include <string>
#include <sys/stat.h>
#include <unistd.h>
#include <utility>

namespace platform::tools {
namespace {

// The macOS tools the engine starts and the names of our stand-ins for them.
constexpr std::array<std::pair<std::string_view, std::string_view>, 3> kStandIns{{
    {"/usr/bin/hdiutil", "hdiutil"},
    {"/usr/sbin/diskutil", "diskutil"},
    {"/bin/launchctl", "launchctl"},
}};
constexpr std::string_view kOpen = "/usr/bin/open";

// A name containing "/" could reach outside the searched folder, so only single path components
// are accepted.
bool acceptableName(std::string_view name) { return !name.empty() && name.find('/') == std::string_view::npos; }

}  // namespace

// Requires a regular file that the effective user and group may execute (AT_EACCESS); a folder
// with execute bits does not count.
bool isExecutableFile(const path& file) {
    struct stat st{};
    if (::stat(file.c_str(), &st) != 0 || !S_ISREG(st.st_mode)) return false;
    return ::faccessat(AT_FDCWD, file.c_str(), X_OK, AT_EACCESS) == 0;
}

std::vector<path> standInDirectories() {
    std::vector<path> folders;
    // When set, non-empty and absolute, this folder replaces every other one; a relative value is
    // ignored.
    if (const char* v = std::getenv("NIVARO_TOOLS_DIR"); v && *v && path(v).is_absolute()) {
        folders.emplace_back(v);
        return folders;
    }
    path exeDir = paths::executableDirectory();
    // An executable in /opt/h/bin gives /opt/h/libexec/hivelo.
    if (!exeDir.empty()) folders.push_back((exeDir.parent_path() / "libexec" / "hivelo").lexically_normal());
#ifdef HIVELO_BINARY_DIR
    if (paths::runningFromBuildTree()) {
        path build = (path(HIVELO_BINARY_DIR) / "libexec" / "hivelo").lexically_normal();
        // Not added twice when the build folder is the same as the installed one.
        if (std::find(folders.begin(), folders.end(), build) == folders.end()) folders.push_back(build);
    }
#endif
    return folders;
}

std::vector<path> searchPathDirectories() {
    std::vector<path> folders;
    const char* value = std::getenv("PATH");
    if (!value) return folders;
    std::string_view rest(value);
    while (true) {
        auto colon = rest.find(':');
        std::string_view entry = rest.substr(0, colon);
        // Empty and relative entries are skipped, so the current folder is never searched:
        // "/usr/bin::bin:/bin" yields /usr/bin and /bin.
        if (!entry.empty() && entry.front() == '/') folders.emplace_back(entry);
        if (colon == std::string_view::npos) break;
        rest.remove_prefix(colon + 1);
    }
    return folders;
}

std::optional<path> findOnSearchPath(std::string_view name) {
    if (!acceptableName(name)) return std::nullopt;
    for (const auto& folder : searchPathDirectories()) {
        path candidate = folder / name;
        if (isExecutableFile(candidate)) return candidate;
    }
    return std::nullopt;
}

path resolve(const path& executable) {
    const std::string& text = executable.native();
    // The comparison is on the exact text, so "/usr//bin/open" is not matched.
    if (text == kOpen) return findOnSearchPath("xdg-open").value_or(executable);
    for (const auto& [macPath, name] : kStandIns) {
        if (text != macPath) continue;
        for (const auto& folder : standInDirectories()) {
            path candidate = folder / name;
            if (isExecutableFile(candidate)) return candidate;
        }
        return executable;
    }
    return executable;
}

}  // namespace platform::tools
