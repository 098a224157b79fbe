#pragma once
// The session backend of RunningApplications: systemd application units matched to desktop
// entries, with the display's windows where there is one.
#include "Platform/src/linux/desktop_entries.h"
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

// One top-level window of the display, with what it says of its owner and its application.
struct ClientWindow {
    std::int32_t pid = 0;            // _NET_WM_PID
    std::string applicationID;       // _GTK_APPLICATION_ID: a desktop-file id
    std::string desktopFile;         // _KDE_NET_WM_DESKTOP_FILE: a desktop-file id or file
    std::string classInstance;       // WM_CLASS, its first text
    std::string className;           // WM_CLASS, its second text

    bool operator==(const ClientWindow&) const = default;
};

// Windows on the display: on X11 the windows of _NET_CLIENT_LIST with their owners
// (_NET_WM_PID), and the owner of _NET_ACTIVE_WINDOW. Without one, applications come from units
// alone and none is active.
class WindowOwners {
public:
    virtual ~WindowOwners() = default;
    // The windows that name their owner, in the display's order.
    virtual std::vector<ClientWindow> clientWindows() = 0;
    virtual std::optional<std::int32_t> activeWindowPid() = 0;
    // ownersOf(clientWindows()).
    std::vector<std::int32_t> windowOwnerPids();
};

// The owners of `windows`, each once, in order.
std::vector<std::int32_t> ownersOf(const std::vector<ClientWindow>& windows);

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
    // The desktop entry a window owner outside every application unit stands for.
    std::optional<desktop::DesktopEntry> entryOfWindowOwner(std::int32_t pid,
                                                            const std::vector<const ClientWindow*>& windows);

    Options options_;
    std::mutex windowsMutex_;
    std::shared_ptr<WindowOwners> windows_;
    desktop::DesktopEntries entries_;
};

namespace desktop {

// The application unit in the text of /proc/<pid>/cgroup, looked for below this user's
// manager ("user@<uid>.service"): the first "app-….scope" or "app-….service" on the path, else
// the innermost "app-….slice" the path passes through while it goes through slices only (the
// slice an application's own units run in); none when the process runs in none.
std::optional<std::string> applicationUnitInCgroup(std::string_view cgroupText, std::uint32_t uid);

// True for "app-….scope" and "app-….service" unit names.
bool isApplicationUnitName(std::string_view unit);
// True for "app-….slice" (not "app.slice", which holds every application).
bool isApplicationSliceName(std::string_view unit);

// Desktop-file ids (without ".desktop") an application unit or slice may stand for, most likely
// first. Launchers that follow the naming convention escape "-" inside the id as "\x2d"; older
// ones do not, so the id is tried with and without a leading launcher word. A slice that
// dbus-broker made for a service it activated ("app-dbus\x2d:1.<n>\x2d<name>.slice") stands
// for the bus name, which is the desktop-file id of a D-Bus activated application.
std::vector<std::string> desktopIdCandidates(std::string_view unit);

// Undoes systemd's "\xNN" escaping.
std::string unescapeUnitText(std::string_view text);

}  // namespace desktop
}  // namespace platform
