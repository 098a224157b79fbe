#include "Platform/src/linux/running_apps.h"

#include "Platform/src/linux/processes.h"
#include "Platform/src/linux/x11_windows.h"
#include "Platform/src/text_scan.h"
#include "platform/files.h"
#include "platform/paths.h"
#include "platform/provider.h"

#include <algorithm>
#include <cstdlib>
#include <dirent.h>
#include <fcntl.h>
#include <system_error>
#include <unistd.h>
#include <unordered_map>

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

// Desktop entry string values escape \s, \n, \t, \r and \\.
std::string unescapeDesktopValue(std::string_view v) {
    std::string out;
    out.reserve(v.size());
    for (std::size_t i = 0; i < v.size(); ++i) {
        if (v[i] != '\\' || i + 1 == v.size()) {
            out += v[i];
            continue;
        }
        char c = v[++i];
        switch (c) {
        case 's': out += ' '; break;
        case 'n': out += '\n'; break;
        case 't': out += '\t'; break;
        case 'r': out += '\r'; break;
        case '\\': out += '\\'; break;
        default: out += '\\'; out += c; break;
        }
    }
    return out;
}

using text::trim;

// The Name[…] keys to look for, best first: lang_COUNTRY@MODIFIER, lang_COUNTRY, lang@MODIFIER, lang.
std::vector<std::string> localeKeys(std::string_view locale) {
    std::vector<std::string> keys;
    auto dot = locale.find('.');
    auto at = locale.find('@');
    std::string_view modifier = at == std::string_view::npos ? std::string_view{} : locale.substr(at + 1);
    std::string_view base = locale.substr(0, std::min(dot, at));
    if (base.empty() || base == "C" || base == "POSIX") return keys;
    auto underscore = base.find('_');
    std::string_view lang = base.substr(0, underscore);
    if (underscore != std::string_view::npos) {
        if (!modifier.empty()) keys.push_back(std::string(base) + "@" + std::string(modifier));
        keys.emplace_back(base);
    }
    if (!modifier.empty()) keys.push_back(std::string(lang) + "@" + std::string(modifier));
    keys.emplace_back(lang);
    return keys;
}

}  // namespace

bool isApplicationUnitName(std::string_view unit) {
    if (unit.rfind("app-", 0) != 0) return false;
    if (endsWith(unit, ".scope")) return unit.size() > 4 + 6;
    if (endsWith(unit, ".service")) return unit.size() > 4 + 8;
    return false;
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
        bool belowManager = false;
        std::optional<std::string> unit;
        for (std::string_view component : split(line.substr(second + 1), '/')) {
            if (!belowManager) {
                belowManager = component == manager;
                continue;
            }
            if (isApplicationUnitName(component)) {
                unit = std::string(component);
                break;
            }
        }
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
    if (!isApplicationUnitName(unit)) return candidates;
    bool scope = endsWith(unit, ".scope");
    std::string_view body = unit.substr(4, unit.size() - 4 - (scope ? 6 : 8));

    std::vector<std::string_view> bases;
    if (scope) {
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

std::optional<DesktopEntry> parseDesktopEntry(std::string_view text, std::string_view locale) {
    DesktopEntry entry;
    bool inGroup = false, sawGroup = false;
    std::vector<std::string> keys = localeKeys(locale);
    std::size_t bestRank = keys.size() + 1;  // lower is better; keys.size() is plain Name=
    for (std::string_view raw : split(text, '\n')) {
        std::string_view line = trim(raw);
        if (line.empty() || line.front() == '#') continue;
        if (line.front() == '[') {
            inGroup = line == "[Desktop Entry]";
            if (inGroup) {
                if (sawGroup) break;  // a repeated group is invalid; keep the first
                sawGroup = true;
            }
            continue;
        }
        if (!inGroup) continue;
        auto eq = line.find('=');
        if (eq == std::string_view::npos) continue;
        std::string_view key = trim(line.substr(0, eq));
        std::string_view value = trim(line.substr(eq + 1));
        if (key == "Name") {
            if (keys.size() < bestRank) {
                bestRank = keys.size();
                entry.name = unescapeDesktopValue(value);
            }
        } else if (key.rfind("Name[", 0) == 0 && key.back() == ']') {
            std::string_view tag = key.substr(5, key.size() - 6);
            for (std::size_t i = 0; i < keys.size() && i < bestRank; ++i) {
                if (keys[i] == tag) {
                    bestRank = i;
                    entry.name = unescapeDesktopValue(value);
                    break;
                }
            }
        } else if (key == "Type") {
            entry.type = std::string(value);
        } else if (key == "NoDisplay") {
            entry.noDisplay = value == "true";
        } else if (key == "Hidden") {
            entry.hidden = value == "true";
        } else if (key == "Icon") {
            entry.icon = unescapeDesktopValue(value);
        }
    }
    if (!sawGroup || bestRank > keys.size()) return std::nullopt;
    return entry;
}

std::map<std::string, std::filesystem::path> indexDesktopFiles(const std::vector<std::filesystem::path>& folders) {
    namespace fs = std::filesystem;
    std::map<std::string, fs::path> index;
    for (const auto& folder : folders) {
        std::error_code ec;
        fs::recursive_directory_iterator it(folder, fs::directory_options::skip_permission_denied, ec), end;
        for (; !ec && it != end; it.increment(ec)) {
            const fs::path& file = it->path();
            if (file.extension() != ".desktop") continue;
            std::error_code typeEc;
            if (!it->is_regular_file(typeEc)) continue;
            std::string relative = file.lexically_relative(folder).string();
            relative.resize(relative.size() - 8);  // ".desktop"
            std::replace(relative.begin(), relative.end(), '/', '-');
            index.emplace(std::move(relative), file);  // an earlier folder keeps its entry
        }
    }
    return index;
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
// descriptor is closed after the visit.
template <class Visit>
void forEachSubfolder(int folderFd, Visit visit) {
    const int listFd = ::openat(folderFd, ".", O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (listFd < 0) return;
    DIR* dir = ::fdopendir(listFd);
    if (!dir) {
        ::close(listFd);
        return;
    }
    while (const dirent* entry = ::readdir(dir)) {
        if ((entry->d_type != DT_DIR && entry->d_type != DT_UNKNOWN) || entry->d_name[0] == '.') continue;
        const int child = ::openat(folderFd, entry->d_name, O_RDONLY | O_DIRECTORY | O_CLOEXEC | O_NOFOLLOW);
        if (child < 0) continue;
        visit(entry->d_name, child);
        ::close(child);
    }
    ::closedir(dir);
}

// The processes listed in a cgroup folder and every folder below it.
void collectProcesses(int folderFd, std::vector<std::int32_t>& pids, std::string& text, int depth) {
    if (procfs::readAt(folderFd, "cgroup.procs", text)) {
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
    }
    if (depth > 32) return;
    forEachSubfolder(folderFd, [&](const char*, int child) { collectProcesses(child, pids, text, depth + 1); });
}

// Walks the manager's folders down to the first application unit on each path (app.slice,
// session.slice and the like are passed through), as the unit of a process is the first
// application unit below the manager in its cgroup path.
void collectUnits(int folderFd, std::unordered_map<std::string, std::vector<std::int32_t>>& units, std::string& text,
                  int depth) {
    if (depth > 32) return;
    forEachSubfolder(folderFd, [&](const char* name, int child) {
        if (desktop::isApplicationUnitName(name))
            collectProcesses(child, units[name], text, 0);
        else
            collectUnits(child, units, text, depth + 1);
    });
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
        collectUnits(fd, units, text, 0);
        ::close(fd);
        return units;
    }
    return units;
}

std::vector<RunningApplication> SessionRunningApplications::list() {
    // Members of each application unit.
    std::unordered_map<std::string, std::vector<UnitMember>> units;
    std::unordered_map<std::int32_t, std::string> unitOfPid;
    for (auto& [unit, pids] : applicationUnitProcesses()) {
        for (std::int32_t pid : pids) {
            auto stat = statOf(options_.procRoot, pid);
            if (!stat) continue;
            units[unit].push_back({pid, stat->ppid, stat->startTime});
            unitOfPid.emplace(pid, unit);
        }
    }

    const std::vector<std::filesystem::path> folders =
        options_.applicationFolders.empty() ? paths::applicationDirectories() : options_.applicationFolders;
    const auto index = desktop::indexDesktopFiles(folders);
    const std::string locale = options_.locale.value_or(currentLocale());

    struct Found {
        RunningApplication app;
        std::uint64_t startTime;
    };
    std::vector<Found> found;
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
        if (!lead) continue;
        for (const std::string& id : desktop::desktopIdCandidates(unit)) {
            auto it = index.find(id);
            if (it == index.end()) continue;
            auto text = readFile(it->second, 1 << 20);
            if (!text) continue;
            auto entry = desktop::parseDesktopEntry(*text, locale);
            if (!entry || entry->hidden) continue;
            RunningApplication app;
            app.pid = lead->pid;
            app.localizedName = entry->name.empty() ? id : entry->name;
            app.bundleIdentifier = id;
            app.bundlePath = it->second.string();
            app.isRegularApp = entry->type == "Application" && !entry->noDisplay;
            app.scopeUnit = unit;
            found.push_back({std::move(app), lead->startTime});
            break;
        }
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
        // Windows whose owner is in no application unit stand for applications of their own.
        for (std::int32_t owner : windows->windowOwnerPids()) {
            if (owner < 1 || unitOfPid.count(owner)) continue;
            if (std::any_of(found.begin(), found.end(), [&](const Found& f) { return f.app.pid == owner; })) continue;
            auto stat = statOf(options_.procRoot, owner);
            if (!stat) continue;
            RunningApplication app;
            app.pid = owner;
            app.localizedName = stat->comm.empty() ? "PID " + std::to_string(owner) : stat->comm;
            app.isActive = active && *active == owner;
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
