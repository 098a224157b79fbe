#pragma once
// Which processes must never be frozen. The freeze service refuses to signal them and the
// process grouping marks their application groups protected; both use these rules.
#include "platform/processes.h"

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

// What a failed look at a pid means. Where /proc showed nothing of it or refused it, only
// kill(pid, 0) can tell what it is; any other failure, of the look or of that probe, is a failed
// look with its error.
struct FailedLook {
    enum class Kind {
        gone,          // ESRCH
        anotherUsers,  // EPERM: not this user's to signal
        oursHidden,    // there and this user's: /proc hides it from this user and group only
        failed,        // `errnoCode` says why
    };
    Kind kind = Kind::failed;
    int errnoCode = 0;
};
FailedLook explainFailedLook(std::int32_t pid, bool unseen, int errnoCode);
template <class T>
FailedLook explainFailedLook(std::int32_t pid, const platform::ProcessLook<T>& look) {
    return explainFailedLook(pid, look.isUnseen(), look.errnoCode());
}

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
    // The parent, its parent and so on up to pid 1 (or as far as the table could be read). Past
    // a step that /proc will not show, the kernel is asked for its parent through a pidfd.
    std::set<std::int32_t> ancestors;
    std::int32_t sessionLeader = 0;  // 0 when unknown
    // The first process up the parent links whose look failed (not one that is gone or another
    // user's), and why: what is above it is unknown, so it may be this program's terminal. 0 when
    // the walk ended.
    std::int32_t unreadAncestor = 0;
    int unreadAncestorErrno = 0;
    // The walk stopped at `unreadAncestor` because the links looped or ran past its bound (a table
    // that changed under it): it did not reach the top either (errno ELOOP).
    bool walkLooped = false;
    // The first process up the parent links that /proc will not show (sudo, su, a process that
    // is not dumpable, one of this user's under another group) and whose parent the kernel would
    // not tell: the walk ends there, and what is above it is unknown. 0 when the walk was whole.
    std::int32_t walkCutAt = 0;

    bool operator==(const OwnProcess&) const = default;

    // This process, its parent, an ancestor or its session leader.
    bool isSelfOrAbove(std::int32_t pid) const;

    // Read from the process table in place (a fake one in tests).
    static OwnProcess current();
};

// Whether this program may run below `pid`, a process of this user that /proc shows, as far as
// the processes below it tell. Only asked where the walk up was cut: what runs below a step
// that /proc will not show is unknown, so a process with such a step below it may be above us.
struct BelowCheck {
    enum class Kind {
        clear,        // nothing below it is this program, above it, or unknown
        runsBelow,    // `at` is this program or one of the processes above it
        unreadable,   // `at`, below it, is there but /proc will not show it
        cannotList,   // this kernel does not list children (`errnoCode` EOPNOTSUPP)
        failed,       // a look failed for this program's own want (`errnoCode`)
    };
    Kind kind = Kind::clear;
    std::int32_t at = 0;
    int errnoCode = 0;
};
BelowCheck checkBelow(std::int32_t pid, const OwnProcess& self);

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
