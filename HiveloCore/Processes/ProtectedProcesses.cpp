/*
 * Implements the protection rules. It holds two fixed sets of critical names and identifiers,
 * walks up from this process to collect its ancestors, and searches down from a pid for this
 * program or its ancestors. It then applies the ordered rule chain that decides whether a pid is
 * protected. OwnProcess::current is read first and handed to checkBelow and isProtectedProcess;
 * the overload without it rereads the table on each call. Failed looks at a pid all go through
 * explainFailedLook, which probes with a signal to tell gone, another user's and hidden processes
 * apart.
 */
#include "HiveloCore/Processes/ProtectedProcesses.h"

#include "QuilKit/Foundation/QuilProcessRunner.h"
#include "platform/processes.h"
#include "platform/signals.h"

#include <cerrno>
#include <vector>

namespace hivelo {

namespace {
// Caps the parent walk so a process table that keeps changing cannot keep it going; reaching the
// cap marks the walk as looped.
constexpr int kAncestorWalkBound = 4096;
}  // namespace

// Built once on first call; std::less<> lets contains take a string_view without building a
// std::string.
const std::set<std::string, std::less<>>& criticalProcessNames() {
    static const std::set<std::string, std::less<>> names{
        // macOS
        "kernel_task", "launchd", "WindowServer", "loginwindow", "Dock", "Finder", "SystemUIServer", "ControlCenter",
        "NotificationCenter", "UserEventAgent", "coreaudiod", "bluetoothd", "mds", "mds_stores", "powerd", "watchdogd",
        "diskarbitrationd", "fseventsd", "cfprefsd", "distnoted", "lsd", "trustd", "securityd", "opendirectoryd",
        "Hivelo",
        // Linux: init and the kernel's thread starter
        "systemd", "init", "kthreadd",
        // display servers, shells and compositors
        "Xorg", "Xwayland", "gnome-shell", "mutter", "kwin_x11", "kwin_wayland", "plasmashell", "ksmserver",
        "kded5", "kded6", "kglobalaccel", "sway", "Hyprland", "weston", "labwc", "wayfire", "xfwm4", "xfce4-session",
        "cinnamon", "muffin", "marco", "mate-session", "lxqt-session", "openbox",
        // session managers, login and authorisation
        "gnome-session-binary", "gnome-session", "systemd-logind", "gdm", "gdm3", "gdm-session-worker",
        "gdm-x-session", "gdm-wayland-session", "sddm", "sddm-helper", "lightdm", "polkitd",
        // buses, accessibility and input methods every application waits on
        "dbus-daemon", "dbus-broker", "dbus-broker-launch", "at-spi-bus-launcher", "at-spi2-registryd", "ibus-daemon",
        "fcitx5",
        // sound
        "pipewire", "pipewire-pulse", "wireplumber", "pulseaudio",
        // network
        "NetworkManager",
        // desktop portals and their backends
        "xdg-desktop-portal", "xdg-desktop-portal-gnome", "xdg-desktop-portal-gtk", "xdg-desktop-portal-kde",
        "xdg-desktop-portal-wlr", "xdg-desktop-portal-hyprland", "xdg-desktop-portal-lxqt", "xdg-desktop-portal-xapp",
        "xdg-document-portal", "xdg-permission-store",
        // this program
        "hivelo", "hivelo-cli"};
    return names;
}

const std::set<std::string, std::less<>>& criticalBundleIDs() {
    static const std::set<std::string, std::less<>> ids{
        "com.apple.finder",     "com.apple.dock",      "com.apple.systemuiserver", "com.apple.controlcenter",
        "com.apple.notificationcenterui", "com.apple.loginwindow", "com.nivaro.hivelo"};
    return ids;
}

// parentPid and sessionLeader match only from 2 up, so an unknown 0 or init never matches through
// them; ancestors can still hold 1, since the walk inserts it before stopping.
bool OwnProcess::isSelfOrAbove(std::int32_t candidate) const {
    if (candidate == pid) return true;
    if (parentPid >= 2 && candidate == parentPid) return true;
    if (sessionLeader >= 2 && candidate == sessionLeader) return true;
    return ancestors.contains(candidate);
}

// A seen-but-unreadable pid means the look itself failed, so its errno is kept, with EIO when it
// gave none; otherwise the probe's result decides, and any unexpected probe result is a failure
// with EIO.
FailedLook explainFailedLook(std::int32_t pid, bool unseen, int errnoCode) {
    using Kind = FailedLook::Kind;
    if (!unseen) return {Kind::failed, errnoCode ? errnoCode : EIO};
    switch (platform::signals().send(pid, platform::ProcessSignal::probe).result) {
    case platform::SignalResult::ok: return {Kind::oursHidden, 0};
    case platform::SignalResult::notPermitted: return {Kind::anotherUsers, 0};
    case platform::SignalResult::noSuchProcess: return {Kind::gone, 0};
    default: return {Kind::failed, EIO};
    }
}

OwnProcess OwnProcess::current() {
    auto& table = platform::processes();
    OwnProcess self;
    self.pid = table.selfPid();
    self.parentPid = table.selfParentPid();
    self.executablePath = quil::decodeUTF8Lossy(table.executablePath(self.pid));
    // Records the first step past which the walk lost track, and why.
    const auto unread = [&self](std::int32_t pid, int errnoCode) {
        self.unreadAncestor = pid;
        self.unreadAncestorErrno = errnoCode;
    };
    // Up the parent links to init. A walk that loops or runs past its bound (a table that
    // changed under it) did not reach the top, so it counts as cut off by an unreadable step.
    std::int32_t next = self.parentPid;
    // Example: parent 400 whose parent is 1 gives ancestors {400, 1}: 400 is read and yields 1,
    // then 1 is inserted and the loop stops.
    for (int depth = 0; next >= 1; ++depth) {
        // A failed insert means the pid was already visited, so the links loop.
        if (depth >= kAncestorWalkBound || !self.ancestors.insert(next).second) {
            unread(next, ELOOP);
            self.walkLooped = true;
            break;
        }
        if (next == 1) break;
        auto info = table.read(next);
        if (info) {
            next = info->ppid;
            continue;
        }
        // A step /proc will not show: sudo, su, a login, a process that is not dumpable, one of
        // ours under another group. What is above it may still be this user's terminal.
        const FailedLook why = explainFailedLook(next, info);
        // A gone step ends the walk without marking it unread: nothing above it is ours any more.
        if (why.kind == FailedLook::Kind::gone) break;
        if (why.kind == FailedLook::Kind::failed) {
            unread(next, why.errnoCode);
            break;
        }
        // Reached only for oursHidden or anotherUsers, where the kernel may still name the parent.
        auto parent = table.parentFromKernel(next);
        if (parent) {
            next = *parent;
            continue;
        }
        // Ended meanwhile, or its parent lies outside this pid namespace: nothing above is ours.
        if (parent.noSuchProcess()) break;
        // A kernel that cannot tell parents cuts the walk without an error, so it goes to
        // walkCutAt rather than unreadAncestor.
        if (parent.unsupported()) self.walkCutAt = next;
        else unread(next, parent.errnoCode());
        break;
    }
    const std::int32_t session = table.selfSessionId();
    // A session id equal to our own pid means this process leads its session, so no separate
    // leader is kept.
    if (session >= 1 && session != self.pid) self.sessionLeader = session;
    return self;
}

// Depth-first search over children with an explicit stack; `seen` keeps a pid from being listed
// twice. Ending with nothing found returns the default, clear.
BelowCheck checkBelow(std::int32_t pid, const OwnProcess& self) {
    using Kind = BelowCheck::Kind;
    auto& table = platform::processes();
    std::vector<std::int32_t> pending{pid};
    std::set<std::int32_t> seen{pid};
    while (!pending.empty()) {
        const std::int32_t parent = pending.back();
        pending.pop_back();
        auto children = table.children(parent);
        if (!children) {
            if (children.unsupported()) return {Kind::cannotList, parent, EOPNOTSUPP};
            const FailedLook why = explainFailedLook(parent, children);
            switch (why.kind) {
            case FailedLook::Kind::gone: continue;  // ended: nothing runs below it any more
            case FailedLook::Kind::failed: return {Kind::failed, parent, why.errnoCode};
            case FailedLook::Kind::anotherUsers:
            case FailedLook::Kind::oursHidden: return {Kind::unreadable, parent, 0};
            }
        }
        for (std::int32_t child : *children) {
            // Checked before `seen`, so any child that is this program or above it ends the search
            // at once.
            if (self.isSelfOrAbove(child)) return {Kind::runsBelow, child, 0};
            if (seen.insert(child).second) pending.push_back(child);
        }
    }
    return {};
}

// Order matters. Example: a regular application named "Finder" is protected by the name rule
// before its bundle is looked at. A regular application with "com.apple.Safari" returns false
// before the "com.apple." test, while a non-regular "com.apple.foo" returns true.
bool isProtectedProcess(std::int32_t pid, std::string_view name, const std::optional<std::string>& bundleIdentifier,
                        std::string_view executablePath, bool isRegularGUIApp, bool isOwnUser, const OwnProcess& self) {
    if (pid < 2) return true;
    if (self.isSelfOrAbove(pid)) return true;
    // Skipped when our own path is empty, so an unreadable path cannot match every process whose
    // path is also empty.
    if (!self.executablePath.empty() && executablePath == self.executablePath) return true;
    if (!isOwnUser) return true;
    if (criticalProcessNames().contains(name)) return true;
    if (bundleIdentifier) {
        if (criticalBundleIDs().contains(*bundleIdentifier)) return true;
        if (isRegularGUIApp) return false;
        if (bundleIdentifier->starts_with("com.apple.")) return true;
    } else if (isRegularGUIApp) {
        return false;
    }
    // Only processes that are not regular applications get here.
    for (auto prefix : kSystemExecutablePrefixes)
        if (executablePath.starts_with(prefix)) return true;
    return false;
}

bool isProtectedProcess(std::int32_t pid, std::string_view name, const std::optional<std::string>& bundleIdentifier,
                        std::string_view executablePath, bool isRegularGUIApp, bool isOwnUser) {
    return isProtectedProcess(pid, name, bundleIdentifier, executablePath, isRegularGUIApp, isOwnUser,
                              OwnProcess::current());
}

}  // namespace hivelo
