#pragma once
// Signals to other processes: the liveness probe (signal 0), SIGSTOP and SIGCONT. The same
// POSIX calls as on macOS, but never with a pid below 2: kill(0, …) reaches our own process
// group, kill(-1, …) every process we may signal, and pid 1 is init.
#include <cstdint>
#include <string>

namespace platform {

enum class ProcessSignal { probe, stop, resume };  // 0, SIGSTOP, SIGCONT

enum class SignalResult {
    ok,
    noSuchProcess,     // ESRCH
    notPermitted,      // EPERM
    refused,           // pid below 2, or the process is not the one named: nothing was sent
    otherError,
};

struct SignalOutcome {
    SignalResult result = SignalResult::ok;
    int errnoCode = 0;  // the error behind a failure (EINVAL for a refused pid, ESRCH for a replaced process)

    bool ok() const { return result == SignalResult::ok; }
    // The liveness test of a probe: the process exists, also when it belongs to another user.
    bool processExists() const { return result == SignalResult::ok || result == SignalResult::notPermitted; }
    bool operator==(const SignalOutcome&) const = default;
};

class Signals {
public:
    virtual ~Signals() = default;

    // kill(pid, signal). A pid below 2 is refused without a system call.
    virtual SignalOutcome send(std::int32_t pid, ProcessSignal signal) = 0;

    // Sends only to the process that started at `startTime` (clock ticks since boot, see
    // ProcessTable): the process is pinned with a pidfd, its start time compared, and the
    // signal sent through the pidfd, so a pid taken over by a new process is never signalled.
    // A different start time gives `refused` with ESRCH; a process that is gone, `noSuchProcess`;
    // one that could not be looked at (no descriptor for the pidfd or its start time), `otherError`
    // with the error of that look: nothing was sent, and the process may well be there.
    virtual SignalOutcome sendIfSameProcess(std::int32_t pid, std::uint64_t startTime, ProcessSignal signal) = 0;
};

// The process-wide signal sender (the kernel unless a test put a fake in place).
Signals& signals();

}  // namespace platform
