#include "Platform/src/linux/running_apps.h"

#include "Platform/src/linux/processes.h"
#include "Platform/src/linux/x11_windows.h"
#include "Platform/src/text_scan.h"
#include "platform/files.h"
#include "platform/paths.h"
#include "platform/provider.h"

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <dirent.h>
#include <fcntl.h>
#include <system_error>
#include <unistd.h>
#include <unordered_map>
#include <unordered_set>

namespace platform {
namespace desktop {
namespace {

std::vector<std::string_view> split(std::string_view text, char separator) {
    std::vector<std::string_view> parts;
    std::size_t pos = 0;
    for (;;) {
        std::size_t end = text.find(separator, pos);
        parts.push_back(text.substr(pos, end == std::string_view::npos ? std::string_view::npos : end - pos));
        if (end == std::string_view::npos) break;
        pos = end + 1;
    }
    return parts;
}

bool endsWith(std::string_view s, std::string_view suffix) {
    return s.size() >= suffix.size() && s.substr(s.size() - suffix.size()) == suffix;
}

int hexValue(char c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    return -1;
}

}  // namespace

bool isApplicationUnitName(std::string_view unit) {
    if (unit.rfind("app-", 0) != 0) return false;
    if (endsWith(unit, ".scope")) return unit.size() > 4 + 6;
    if (endsWith(unit, ".service")) return unit.size() > 4 + 8;
    return false;
}

bool isApplicationSliceName(std::string_view unit) {
    return unit.starts_with("app-") && endsWith(unit, ".slice") && unit.size() > 4 + 6;
}

std::optional<std::string> applicationUnitInCgroup(std::string_view cgroupText, std::uint32_t uid) {
    const std::string manager = "user@" + std::to_string(uid) + ".service";
    // The unified hierarchy ("0::") names units exactly; on hybrid setups systemd's own
    // "name=systemd" hierarchy does too. Controller hierarchies are not looked at.
    std::optional<std::string> fromNamed;
    for (std::string_view line : split(cgroupText, '\n')) {
        auto first = line.find(':');
        if (first == std::string_view::npos) continue;
        auto second = line.find(':', first + 1);
        if (second == std::string_view::npos) continue;
        std::string_view hierarchy = line.substr(0, first);
        std::string_view controllers = line.substr(first + 1, second - first - 1);
        bool unified = hierarchy == "0" && controllers.empty();
        if (!unified && controllers != "name=systemd") continue;
        bool belowManager = false, throughSlices = true;
        std::optional<std::string> unit;
        std::string_view slice;
        for (std::string_view component : split(line.substr(second + 1), '/')) {
            if (!belowManager) {
                belowManager = component == manager;
                continue;
            }
            if (isApplicationUnitName(component)) {
                unit = std::string(component);
                break;
            }
            // Slices hold units; what a unit holds below it is its own affair.
            throughSlices = throughSlices && endsWith(component, ".slice");
            if (throughSlices && isApplicationSliceName(component)) slice = component;
        }
        if (!unit && !slice.empty()) unit = std::string(slice);
        if (unit && unified) return unit;
        if (unit && !fromNamed) fromNamed = unit;
    }
    return fromNamed;
}

std::string unescapeUnitText(std::string_view text) {
    std::string out;
    out.reserve(text.size());
    for (std::size_t i = 0; i < text.size(); ++i) {
        if (text[i] == '\\' && i + 3 < text.size() && text[i + 1] == 'x') {
            int hi = hexValue(text[i + 2]), lo = hexValue(text[i + 3]);
            if (hi >= 0 && lo >= 0) {
                out += static_cast<char>(hi * 16 + lo);
                i += 3;
                continue;
            }
        }
        out += text[i];
    }
    return out;
}

std::vector<std::string> desktopIdCandidates(std::string_view unit) {
    std::vector<std::string> candidates;
    const bool slice = isApplicationSliceName(unit);
    if (!slice && !isApplicationUnitName(unit)) return candidates;
    bool scope = endsWith(unit, ".scope");
    std::string_view body = unit.substr(4, unit.size() - 4 - (scope || slice ? 6 : 8));

    std::vector<std::string_view> bases;
    if (slice) {
        // dbus-broker's "dbus-:1.<n>-<bus name>", escaped: the bus name alone first.
        const std::string unescaped = unescapeUnitText(body);
        constexpr std::string_view kBroker = "dbus-:";
        if (unescaped.starts_with(kBroker)) {
            const auto dash = unescaped.find('-', kBroker.size());
            const std::string_view uniqueName = std::string_view(unescaped).substr(
                kBroker.size(), dash == std::string::npos ? 0 : dash - kBroker.size());
            if (dash != std::string::npos && !uniqueName.empty() && dash + 1 < unescaped.size() &&
                std::all_of(uniqueName.begin(), uniqueName.end(), [](char c) { return (c >= '0' && c <= '9') || c == '.'; }))
                candidates.push_back(unescaped.substr(dash + 1));
        }
        bases.push_back(body);
    } else if (scope) {
        // "-<random>" ends a scope name; try without it first.
        auto dash = body.rfind('-');
        if (dash != std::string_view::npos && dash > 0) bases.push_back(body.substr(0, dash));
        bases.push_back(body);
    } else {
        auto at = body.find('@');
        bases.push_back(body.substr(0, at));
    }
    auto add = [&](std::string_view raw) {
        if (raw.empty()) return;
        std::string id = unescapeUnitText(raw);
        if (std::find(candidates.begin(), candidates.end(), id) == candidates.end()) candidates.push_back(std::move(id));
    };
    for (std::string_view base : bases) {
        add(base);
        auto dash = base.find('-');
        if (dash != std::string_view::npos) add(base.substr(dash + 1));  // without "<launcher>-"
    }
    return candidates;
}

}  // namespace desktop

namespace {

std::string currentLocale() {
    for (const char* name : {"LC_ALL", "LC_MESSAGES", "LANG"}) {
        const char* v = std::getenv(name);
        if (v && *v) return v;
    }
    return {};
}

bool displayPresent() {
    for (const char* name : {"DISPLAY", "WAYLAND_DISPLAY"}) {
        const char* v = std::getenv(name);
        if (v && *v) return true;
    }
    return false;
}

struct UnitMember {
    std::int32_t pid;
    std::int32_t ppid;
    std::uint64_t startTime;
};

std::optional<procfs::StatFields> statOf(const std::filesystem::path& procRoot, std::int32_t pid) {
    auto text = readFile(procRoot / std::to_string(pid) / "stat", 1 << 16);
    if (!text) return std::nullopt;
    return procfs::parseStat(*text);
}

// Calls `visit(name, fd)` for each folder right below `folderFd` (never through a link); the
// descriptor is closed after the visit. False when the listing failed or a folder in it could not
// be opened for any reason but its removal meanwhile: then what is below is not known whole.
template <class Visit>
bool forEachSubfolder(int folderFd, Visit visit) {
    const int listFd = ::openat(folderFd, ".", O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (listFd < 0) return false;
    DIR* dir = ::fdopendir(listFd);
    if (!dir) {
        ::close(listFd);
        return false;
    }
    bool whole = true;
    for (;;) {
        errno = 0;
        const dirent* entry = ::readdir(dir);
        if (!entry) {
            whole = whole && errno == 0;
            break;
        }
        if ((entry->d_type != DT_DIR && entry->d_type != DT_UNKNOWN) || entry->d_name[0] == '.') continue;
        const int child = ::openat(folderFd, entry->d_name, O_RDONLY | O_DIRECTORY | O_CLOEXEC | O_NOFOLLOW);
        if (child < 0) {
            // Gone, or not a folder after all (a file or a link where the type was not given).
            if (errno != ENOENT && errno != ENOTDIR && errno != ELOOP) whole = false;
            continue;
        }
        visit(entry->d_name, child);
        ::close(child);
    }
    ::closedir(dir);
    return whole;
}

// The processes listed in one cgroup folder; false when the list could not be read whole. A
// folder removed meanwhile held none: a cgroup can only be removed once it is empty.
bool collectOwnProcesses(int folderFd, std::vector<std::int32_t>& pids, std::string& text) {
    if (!procfs::readAt(folderFd, "cgroup.procs", text)) return errno == ENOENT || errno == ENODEV;
    std::string_view rest = text;
    while (!rest.empty()) {
        const auto end = rest.find('\n');
        const std::string_view line = rest.substr(0, end);
        rest = end == std::string_view::npos ? std::string_view{} : rest.substr(end + 1);
        std::int32_t pid = 0;
        bool digits = !line.empty() && line.size() < 10;
        for (char c : line) {
            if (c < '0' || c > '9') {
                digits = false;
                break;
            }
            pid = pid * 10 + (c - '0');
        }
        if (digits && pid > 0) pids.push_back(pid);
    }
    return true;
}

// How far below where it starts a walk of the cgroup tree reads. A folder further down is left
// unread, and counts as one that could not be read: what it holds is not known.
constexpr int kMaxFolderDepth = 32;

// The processes listed in a cgroup folder and every folder below it; false when any of it could
// not be read.
bool collectProcesses(int folderFd, std::vector<std::int32_t>& pids, std::string& text, int depth) {
    bool whole = collectOwnProcesses(folderFd, pids, text);
    whole = forEachSubfolder(folderFd, [&](const char*, int child) {
                whole = depth < kMaxFolderDepth && collectProcesses(child, pids, text, depth + 1) && whole;
            }) && whole;
    return whole;
}

// Walks the manager's folders down to the first application unit on each path (app.slice,
// session.slice and the like are passed through), as the unit of a process is the first
// application unit below the manager in its cgroup path. Where a path has none, what lies in
// an application slice (entered through slices only) belongs to the innermost such slice.
// Units whose processes could not all be read go to `unread`: a part of a unit's processes
// would name the wrong one as its first.
void collectUnits(int folderFd, std::unordered_map<std::string, std::vector<std::int32_t>>& units,
                  std::unordered_set<std::string>& unread, std::string& text, const std::string& slice,
                  bool throughSlices, int depth) {
    bool belowBound = true;
    const bool whole = forEachSubfolder(folderFd, [&](const char* name, int child) {
        if (depth >= kMaxFolderDepth) {
            belowBound = false;
            return;
        }
        if (desktop::isApplicationUnitName(name)) {
            if (!collectProcesses(child, units[name], text, 0)) unread.insert(name);
            return;
        }
        const bool childThroughSlices = throughSlices && std::string_view(name).ends_with(".slice");
        const std::string childSlice = childThroughSlices && desktop::isApplicationSliceName(name) ? std::string(name)
                                                                                                     : slice;
        if (!childSlice.empty() && !collectOwnProcesses(child, units[childSlice], text)) unread.insert(childSlice);
        collectUnits(child, units, unread, text, childSlice, childThroughSlices, depth + 1);
    });
    // A folder below that could not be opened, or lies past the bound, may hold processes of the
    // slice this one is in.
    if ((!whole || !belowBound) && !slice.empty()) unread.insert(slice);
}

SessionRunningApplications::Options sessionOptions() {
    SessionRunningApplications::Options options;
    options.windows = x11WindowOwnersFromEnvironment();
    return options;
}

}  // namespace

RunningApplications& runningApplications() {
    static SessionRunningApplications real(sessionOptions());
    return provide<RunningApplications>(real);
}

SessionRunningApplications::SessionRunningApplications() : SessionRunningApplications(Options{}) {}

SessionRunningApplications::SessionRunningApplications(Options options)
    : options_(std::move(options)), windows_(options_.windows) {}

void SessionRunningApplications::setWindowOwners(std::shared_ptr<WindowOwners> windows) {
    std::lock_guard lock(windowsMutex_);
    windows_ = std::move(windows);
}

std::optional<std::string> SessionRunningApplications::applicationScope(std::int32_t pid) {
    if (pid < 1) return std::nullopt;
    // Asked for every process: kept between calls, and read as a procfs file (no size check).
    thread_local std::string path, text;
    path.assign(options_.procRoot.native()).append("/").append(std::to_string(pid)).append("/cgroup");
    if (!procfs::readAt(AT_FDCWD, path.c_str(), text)) return std::nullopt;
    return desktop::applicationUnitInCgroup(text, options_.uid.value_or(static_cast<std::uint32_t>(::getuid())));
}

std::unordered_map<std::string, std::vector<std::int32_t>> SessionRunningApplications::applicationUnitProcesses() const {
    std::unordered_map<std::string, std::vector<std::int32_t>> units;
    const std::string uid = std::to_string(options_.uid.value_or(static_cast<std::uint32_t>(::getuid())));
    const std::string manager = "user.slice/user-" + uid + ".slice/user@" + uid + ".service";
    // The unified hierarchy names units exactly; on hybrid setups systemd's own named hierarchy
    // does too.
    for (const char* hierarchy : {"", "unified/", "systemd/"}) {
        const std::string folder = options_.cgroupRoot.native() + "/" + hierarchy + manager;
        const int fd = ::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
        if (fd < 0) continue;
        std::string text;
        std::unordered_set<std::string> unread;
        collectUnits(fd, units, unread, text, {}, true, 0);
        ::close(fd);
        // Left out rather than listed from a part of their processes.
        for (const auto& unit : unread) units.erase(unit);
        return units;
    }
    return units;
}

std::vector<std::int32_t> ownersOf(const std::vector<ClientWindow>& windows) {
    std::vector<std::int32_t> pids;
    for (const auto& window : windows)
        if (std::find(pids.begin(), pids.end(), window.pid) == pids.end()) pids.push_back(window.pid);
    return pids;
}

std::vector<std::int32_t> WindowOwners::windowOwnerPids() { return ownersOf(clientWindows()); }

std::optional<desktop::DesktopEntry> SessionRunningApplications::entryOfWindowOwner(
    std::int32_t pid, const std::vector<const ClientWindow*>& windows) {
    // What a window names itself by, then its class, then the program that owns it.
    for (const ClientWindow* w : windows)
        for (const std::string* name : {&w->applicationID, &w->desktopFile})
            if (!name->empty())
                if (auto entry = entries_.forDesktopFileName(*name)) return entry;
    for (const ClientWindow* w : windows)
        if (auto entry = entries_.forWindowClass(w->classInstance, w->className)) return entry;
    std::error_code ec;
    const auto program = std::filesystem::read_symlink(options_.procRoot / std::to_string(pid) / "exe", ec);
    if (ec) return std::nullopt;
    return entries_.forExecutable(program.native());
}

std::vector<RunningApplication> SessionRunningApplications::list() {
    // Members of each application unit.
    std::unordered_map<std::string, std::vector<UnitMember>> units;
    for (auto& [unit, pids] : applicationUnitProcesses()) {
        for (std::int32_t pid : pids) {
            auto stat = statOf(options_.procRoot, pid);
            if (!stat) continue;
            units[unit].push_back({pid, stat->ppid, stat->startTime});
        }
    }

    const std::vector<std::filesystem::path> folders =
        options_.applicationFolders.empty() ? paths::applicationDirectories() : options_.applicationFolders;
    entries_.update(folders, options_.locale.value_or(currentLocale()));

    struct Found {
        RunningApplication app;
        std::uint64_t startTime;
    };
    std::vector<Found> found;
    // Processes that belong to a unit: not applications of their own when they own a window.
    std::unordered_map<std::int32_t, std::string> unitOfPid;
    for (auto& [unit, members] : units) {
        // The application's process is the unit's first process: one whose parent is outside
        // the unit, the oldest of those.
        const UnitMember* lead = nullptr;
        for (const auto& m : members) {
            bool parentInside = std::any_of(members.begin(), members.end(),
                                            [&](const UnitMember& o) { return o.pid == m.ppid && o.pid != m.pid; });
            if (parentInside) continue;
            if (!lead || m.startTime < lead->startTime || (m.startTime == lead->startTime && m.pid < lead->pid)) lead = &m;
        }
        bool named = false;
        for (const std::string& id : lead ? desktop::desktopIdCandidates(unit) : std::vector<std::string>{}) {
            auto entry = entries_.find(id);
            if (!entry) continue;
            RunningApplication app;
            app.pid = lead->pid;
            app.localizedName = entry->name.empty() ? id : entry->name;
            app.bundleIdentifier = id;
            app.bundlePath = entry->file.string();
            app.isRegularApp = entry->type == "Application" && !entry->noDisplay;
            app.scopeUnit = unit;
            found.push_back({std::move(app), lead->startTime});
            named = true;
            break;
        }
        // An application scope or service keeps its processes whatever it names; a slice that
        // names no application (a session service's, say) leaves them as they were.
        if (named || desktop::isApplicationUnitName(unit))
            for (const auto& m : members) unitOfPid.emplace(m.pid, unit);
    }

    const bool display = options_.hasDisplay.value_or(displayPresent());
    std::shared_ptr<WindowOwners> windows;
    {
        std::lock_guard lock(windowsMutex_);
        windows = windows_;
    }
    if (display && windows) {
        auto active = windows->activeWindowPid();
        if (active) {
            auto activeUnit = unitOfPid.find(*active);
            for (auto& f : found)
                f.app.isActive = f.app.pid == *active ||
                                 (activeUnit != unitOfPid.end() && activeUnit->second == f.app.scopeUnit);
        }
        // Windows whose owner is in no application unit stand for applications of their own,
        // named by the desktop entry their windows or program point to, as task bars name them.
        const auto clientWindows = windows->clientWindows();
        for (std::int32_t owner : ownersOf(clientWindows)) {
            if (owner < 1 || unitOfPid.count(owner)) continue;
            if (std::any_of(found.begin(), found.end(), [&](const Found& f) { return f.app.pid == owner; })) continue;
            auto stat = statOf(options_.procRoot, owner);
            if (!stat) continue;
            std::vector<const ClientWindow*> itsWindows;
            for (const auto& w : clientWindows)
                if (w.pid == owner) itsWindows.push_back(&w);
            RunningApplication app;
            app.pid = owner;
            app.localizedName = stat->comm.empty() ? "PID " + std::to_string(owner) : stat->comm;
            if (auto entry = entryOfWindowOwner(owner, itsWindows)) {
                if (!entry->name.empty()) app.localizedName = entry->name;
                app.bundleIdentifier = entry->id;
                app.bundlePath = entry->file.string();
            }
            app.isActive = active && *active == owner;
            // It has a window in the task bar, whatever its entry says of menus.
            app.isRegularApp = true;
            found.push_back({std::move(app), stat->startTime});
        }
    }

    std::sort(found.begin(), found.end(), [](const Found& a, const Found& b) {
        return a.startTime != b.startTime ? a.startTime < b.startTime : a.app.pid < b.app.pid;
    });
    std::vector<RunningApplication> apps;
    apps.reserve(found.size());
    for (auto& f : found) apps.push_back(std::move(f.app));
    return apps;
}

namespace knownApplicationIDs {

const std::vector<std::string>& terminals() {
    static const std::vector<std::string> ids{
        "org.gnome.Terminal",     "org.gnome.Console",   "org.gnome.Ptyxis", "org.kde.konsole",
        "xfce4-terminal",         "com.gexperts.Tilix",  "kitty",            "Alacritty",
        "org.wezfurlong.wezterm", "com.mitchellh.ghostty",
        // xterm as Debian names its entries, and as other distributions do.
        "debian-xterm", "debian-uxterm", "xterm", "uxterm",
        "terminator", "mate-terminal", "lxterminal", "qterminal", "foot", "footclient"};
    return ids;
}

const std::vector<std::string>& spotify() {
    static const std::vector<std::string> ids{"spotify", "com.spotify.Client"};
    return ids;
}

const std::vector<std::string>& codeEditors() {
    static const std::vector<std::string> ids{"code", "com.visualstudio.code", "cursor", "antigravity"};
    return ids;
}

}  // namespace knownApplicationIDs

std::optional<std::string> desktopEntryIcon(const std::string& desktopFile) {
    if (desktopFile.empty()) return std::nullopt;
    auto text = readFile(desktopFile, 1 << 20);
    if (!text) return std::nullopt;
    auto entry = desktop::parseDesktopEntry(*text, "");
    if (!entry || entry->icon.empty()) return std::nullopt;
    return entry->icon;
}

}  // namespace platform
