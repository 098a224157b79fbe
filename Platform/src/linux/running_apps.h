#pragma once
// The session backend of RunningApplications: systemd application units matched to desktop
// entries, with the display's windows where there is one.
#include "platform/running_apps.h"

#include <cstdint>
#include <filesystem>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

namespace platform {

// Windows on the display: on X11 the owners of _NET_CLIENT_LIST (_NET_WM_PID) and the owner
// of _NET_ACTIVE_WINDOW. Without one, applications come from units alone and none is active.
class WindowOwners {
public:
    virtual ~WindowOwners() = default;
    virtual std::vector<std::int32_t> windowOwnerPids() = 0;
    virtual std::optional<std::int32_t> activeWindowPid() = 0;
};

class SessionRunningApplications : public RunningApplications {
public:
    struct Options {
        std::filesystem::path procRoot = "/proc";
        // The cgroup file system: application units are listed from the user manager's tree
        // below it (the unified hierarchy, else systemd's named one).
        std::filesystem::path cgroupRoot = "/sys/fs/cgroup";
        // Folders searched for desktop entries, highest precedence first; empty means
        // $XDG_DATA_HOME/applications, then each of $XDG_DATA_DIRS/applications.
        std::vector<std::filesystem::path> applicationFolders;
        std::optional<std::uint32_t> uid;  // whose session; this process's real uid when absent
        std::optional<bool> hasDisplay;    // from $DISPLAY / $WAYLAND_DISPLAY when absent
        std::optional<std::string> locale; // for Name[…]; from LC_ALL, LC_MESSAGES, LANG when absent
        std::shared_ptr<WindowOwners> windows;
    };

    SessionRunningApplications();
    explicit SessionRunningApplications(Options options);

    std::vector<RunningApplication> list() override;
    std::optional<std::string> applicationScope(std::int32_t pid) override;

    // Puts the display's window source in place (X11 backends call this once they connect).
    void setWindowOwners(std::shared_ptr<WindowOwners> windows);

private:
    // The processes of each application unit below the user manager, in one walk of its tree.
    std::unordered_map<std::string, std::vector<std::int32_t>> applicationUnitProcesses() const;

    Options options_;
    std::mutex windowsMutex_;
    std::shared_ptr<WindowOwners> windows_;
};

namespace desktop {

// The application unit in the text of /proc/<pid>/cgroup, looked for below this user's
// manager ("user@<uid>.service"); none when the process runs in none.
std::optional<std::string> applicationUnitInCgroup(std::string_view cgroupText, std::uint32_t uid);

// True for "app-….scope" and "app-….service" unit names.
bool isApplicationUnitName(std::string_view unit);

// Desktop-file ids (without ".desktop") the unit may stand for, most likely first. Launchers
// that follow the naming convention escape "-" inside the id as "\x2d"; older ones do not, so
// the id is tried with and without a leading launcher word.
std::vector<std::string> desktopIdCandidates(std::string_view unit);

// Undoes systemd's "\xNN" escaping.
std::string unescapeUnitText(std::string_view text);

struct DesktopEntry {
    std::string id;  // desktop-file id without ".desktop"
    std::filesystem::path file;
    std::string name;  // Name= in the best matching locale
    std::string type;
    bool noDisplay = false;
    bool hidden = false;
    std::string icon;  // Icon=: a theme icon name or an absolute file; empty when missing

    bool operator==(const DesktopEntry&) const = default;
};

// The [Desktop Entry] group of one desktop file. None when the group or Name= is missing.
std::optional<DesktopEntry> parseDesktopEntry(std::string_view text, std::string_view locale);

// Every desktop entry file below the folders, by id; the first folder that has an id wins.
// A file in a subfolder "a/b.desktop" has the id "a-b".
std::map<std::string, std::filesystem::path> indexDesktopFiles(const std::vector<std::filesystem::path>& folders);

}  // namespace desktop
}  // namespace platform
