#pragma once
// Which processes must never be frozen. The freeze service refuses to signal them and the
// process grouping marks their application groups protected; both use these rules.
#include <array>
#include <cstdint>
#include <optional>
#include <set>
#include <string>
#include <string_view>
#include <utility>

namespace hivelo {

// Process names (matched exactly, case-sensitive) whose stopping would freeze the session:
// the macOS names, the Linux session's init, display servers, shells and compositors, the
// session and system buses, the sound server, and this program's own binaries.
const std::set<std::string, std::less<>>& criticalProcessNames();

// Application identifiers (matched exactly) that are never frozen, even as regular applications.
const std::set<std::string, std::less<>>& criticalBundleIDs();

// Executable folders of the operating system itself (case-sensitive prefixes).
inline constexpr std::array<std::string_view, 6> kSystemExecutablePrefixes{
    "/System/Library/", "/usr/libexec/", "/usr/sbin/", "/sbin/",
    // Linux system daemons (journald, udevd, logind, the user manager) live here.
    "/usr/lib/systemd/", "/lib/systemd/"};

// This program's own process as the protection rules see it: itself, every process above it
// (stopping the shell that waits for us hangs the terminal), the leader of its session, and its
// own executable (another copy of this program counts as ours too).
struct OwnProcess {
    OwnProcess() = default;
    OwnProcess(std::int32_t pid, std::int32_t parentPid, std::string executablePath,
               std::set<std::int32_t> ancestors = {}, std::int32_t sessionLeader = 0)
        : pid(pid), parentPid(parentPid), executablePath(std::move(executablePath)), ancestors(std::move(ancestors)),
          sessionLeader(sessionLeader) {}

    std::int32_t pid = 0;
    std::int32_t parentPid = 0;
    std::string executablePath;  // lossy UTF-8, as process rows carry it; empty when unreadable
    // The parent, its parent and so on up to pid 1 (or as far as the table could be read).
    std::set<std::int32_t> ancestors;
    std::int32_t sessionLeader = 0;  // 0 when unknown
    // The first process up the parent links whose look failed (not one that is gone or another
    // user's), and why: what is above it is unknown, so it may be this program's terminal. 0 when
    // the walk ended.
    std::int32_t unreadAncestor = 0;
    int unreadAncestorErrno = 0;

    bool operator==(const OwnProcess&) const = default;

    // This process, its parent, an ancestor or its session leader.
    bool isSelfOrAbove(std::int32_t pid) const;

    // Read from the process table in place (a fake one in tests).
    static OwnProcess current();
};

// The protection rule, first match wins:
//  1. pid below 2;
//  2. this program's own process, one of its ancestors, its session leader, or a process of
//     this program's own executable;
//  3. not the current user's;
//  4. a critical process name;
//  5. with a bundle identifier: protected when it is a critical one; otherwise not protected
//     for a regular application; otherwise protected when it begins with "com.apple.";
//  6. without one: not protected for a regular application;
//  7. otherwise protected when the executable lies in a system folder.
bool isProtectedProcess(std::int32_t pid, std::string_view name, const std::optional<std::string>& bundleIdentifier,
                        std::string_view executablePath, bool isRegularGUIApp, bool isOwnUser, const OwnProcess& self);
bool isProtectedProcess(std::int32_t pid, std::string_view name, const std::optional<std::string>& bundleIdentifier,
                        std::string_view executablePath, bool isRegularGUIApp, bool isOwnUser);

}  // namespace hivelo
