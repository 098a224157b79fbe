#include "Platform/src/linux/signals.h"

#include "Platform/src/linux/processes.h"
#include "platform/provider.h"

#include <cerrno>
#include <csignal>
#include <sys/syscall.h>
#include <unistd.h>

namespace platform {
namespace {

int sendThroughPidfd(int pidfd, int signo) {
#ifdef SYS_pidfd_send_signal
    return static_cast<int>(::syscall(SYS_pidfd_send_signal, pidfd, signo, nullptr, 0));
#else
    (void)pidfd;
    (void)signo;
    errno = ENOSYS;
    return -1;
#endif
}

SignalOutcome refusedOutcome(int errnoCode) { return {SignalResult::refused, errnoCode}; }

}  // namespace

int openPidfd(std::int32_t pid) {
#ifdef SYS_pidfd_open
    return static_cast<int>(::syscall(SYS_pidfd_open, static_cast<pid_t>(pid), 0));
#else
    errno = ENOSYS;
    return -1;
#endif
}

int signalNumber(ProcessSignal signal) {
    switch (signal) {
    case ProcessSignal::probe: return 0;
    case ProcessSignal::stop: return SIGSTOP;
    case ProcessSignal::resume: return SIGCONT;
    }
    return 0;
}

SignalOutcome outcomeFromErrno(int errnoCode) {
    switch (errnoCode) {
    case 0: return {SignalResult::ok, 0};
    case ESRCH: return {SignalResult::noSuchProcess, ESRCH};
    case EPERM: return {SignalResult::notPermitted, EPERM};
    default: return {SignalResult::otherError, errnoCode};
    }
}

Signals& signals() {
    static KernelSignals real;
    return provide<Signals>(real);
}

SignalOutcome KernelSignals::send(std::int32_t pid, ProcessSignal signal) {
    if (pid < 2) return refusedOutcome(EINVAL);
    if (::kill(static_cast<pid_t>(pid), signalNumber(signal)) == 0) return {};
    return outcomeFromErrno(errno);
}

SignalOutcome KernelSignals::sendIfSameProcess(std::int32_t pid, std::uint64_t startTime, ProcessSignal signal) {
    if (pid < 2) return refusedOutcome(EINVAL);
    // Reads the real kernel's table: the pidfd below names a real process.
    static ProcfsProcessTable procfsTable;
    int pidfd = openPidfd(pid);
    if (pidfd < 0) {
        int err = errno;
        if (err == ESRCH) return outcomeFromErrno(ESRCH);
        if (err != ENOSYS && err != EPERM) return outcomeFromErrno(err);
        // No pidfds here: compare, then signal by pid. The window between the two is small.
        // A process that could not be looked at is not taken for gone: the look's error says why.
        const auto current = procfsTable.runState(pid);
        if (!current) return outcomeFromErrno(current.errnoCode());
        if (current->startTime != startTime) return refusedOutcome(ESRCH);
        return send(pid, signal);
    }
    // The pidfd holds whatever process has the pid now; if that is not the one started at
    // `startTime`, the comparison fails. If it ends after this, the signal fails with ESRCH.
    const auto current = procfsTable.runState(pid);
    SignalOutcome outcome;
    if (!current) outcome = outcomeFromErrno(current.errnoCode());
    else if (current->startTime != startTime) outcome = refusedOutcome(ESRCH);
    else if (sendThroughPidfd(pidfd, signalNumber(signal)) != 0) outcome = outcomeFromErrno(errno);
    ::close(pidfd);
    return outcome;
}

}  // namespace platform
