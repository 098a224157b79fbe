#pragma once
// Running applications of the session (in place of the workspace's list of running
// applications). An application is a systemd application unit of this user's session
// ("app-[<launcher>-]<desktop id>-<random>.scope", "app-[<launcher>-]<desktop id>@<random>.service",
// or the slice "app-<desktop id>.slice" its services run in) matched to its desktop entry, or,
// on a display, a window owner outside such units matched to an entry the way task bars match
// windows: the desktop-file id stands for the bundle identifier, the .desktop file for the
// bundle path.
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace platform {

struct RunningApplication {
    std::int32_t pid = 0;
    std::string localizedName;
    std::optional<std::string> bundleIdentifier;  // desktop-file id without ".desktop"
    std::optional<std::string> bundlePath;        // path of the .desktop file
    bool isActive = false;
    bool isRegularApp = false;  // shown in menus and docks (not NoDisplay)
    std::string scopeUnit;      // its systemd unit or slice; empty for an application known by its window

    bool operator==(const RunningApplication&) const = default;
};

class RunningApplications {
public:
    virtual ~RunningApplications() = default;
    // The session's applications, in launch order.
    virtual std::vector<RunningApplication> list() = 0;
    // The application unit a process runs in (matches RunningApplication::scopeUnit); none
    // when it runs in none of this user's application units.
    virtual std::optional<std::string> applicationScope(std::int32_t pid) = 0;
};

// The icon a desktop entry names (Icon=: a theme icon name or an absolute file), in place of the
// workspace's icon of a bundle; none when the file is missing, unreadable or no valid desktop
// entry, or names no icon.
std::optional<std::string> desktopEntryIcon(const std::string& desktopFile);

// Bundle identifiers (desktop-file ids) that this platform reports for kinds of application
// whose macOS identifiers name nothing here: what a distribution package, a Flatpak or the
// maker's own package installs.
namespace knownApplicationIDs {
// Terminal emulators.
const std::vector<std::string>& terminals();
// Spotify's client: its own package and the Flatpak.
const std::vector<std::string>& spotify();
// Visual Studio Code (package and Flatpak), Cursor and Antigravity.
const std::vector<std::string>& codeEditors();
}  // namespace knownApplicationIDs

// The process-wide list (the session unless a test put a fake in place).
RunningApplications& runningApplications();

}  // namespace platform
