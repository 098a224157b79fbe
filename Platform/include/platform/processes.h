#pragma once
// The process table: what the kernel says about every process (in place of proc_listallpids,
// proc_pidinfo, proc_pid_rusage, proc_pidpath and proc_name). The Linux backend reads procfs.
#include <cerrno>
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <vector>

namespace platform {

// One process, read in a single pass over /proc/<pid>/stat and /proc/<pid>/status.
struct ProcessInfo {
    std::int32_t pid = 0;
    std::int32_t ppid = 0;
    std::int32_t sessionId = 0;  // stat field 6: the pid of the session's leader
    std::uint32_t uid = 0;  // real uid, from the kernel
    std::string comm;       // the kernel's short name (at most 15 bytes)
    char state = '?';       // stat field 3
    // Clock ticks since boot when the process started (stat field 22). Together with the boot
    // id this tells a process apart from a later one that got the same pid.
    std::uint64_t startTime = 0;
    bool isStopped = false;       // state 'T' (stopped) or 't' (tracing stop)
    // A SIGSTOP is queued that the process has not acted on yet: it is about to stop.
    bool stopPending = false;
    // PF_KTHREAD in the stat flags. Not the pid: inside a pid namespace pid 2 and its children
    // are ordinary processes.
    bool isKernelThread = false;
    std::int64_t residentBytes = 0;           // VmRSS
    std::int64_t physicalFootprintBytes = 0;  // RssAnon + RssShmem + VmSwap
    std::int64_t lifetimePeakBytes = 0;       // VmHWM
    std::int64_t wiredBytes = 0;              // VmLck + VmPin
    std::uint64_t pageIns = 0;                // majflt
    std::uint64_t cpuTimeNs = 0;              // utime + stime
    // Bytes read plus written (read_bytes + write_bytes of /proc/<pid>/io); none when not
    // asked for or not readable (another user's process without privileges).
    std::optional<std::uint64_t> diskIOBytes;

    bool operator==(const ProcessInfo&) const = default;
};

// What a caller keeps to name one process across time: a pid is only the same process when
// its start time and the boot are the same.
struct ProcessIdentity {
    std::int32_t pid = 0;
    std::uint64_t startTime = 0;
    std::string bootId;

    bool operator==(const ProcessIdentity&) const = default;
};

// Stat's state letter of a stopped process: 'T' (stopped) or 't' (tracing stop).
inline bool isStoppedState(char state) { return state == 'T' || state == 't'; }

// What one small read tells of a process: whether it runs and which process it is.
struct ProcessRunState {
    char state = '?';  // stat field 3
    std::uint64_t startTime = 0;

    bool isStopped() const { return isStoppedState(state); }
    bool operator==(const ProcessRunState&) const = default;
};

// Whether a process is stopped, or a stop already sent to it is still taking hold.
struct ProcessStopState {
    std::uint64_t startTime = 0;  // stat field 22: which process this is
    bool hasEnded = false;        // only a zombie is left of it
    bool isStopped = false;       // its main thread is stopped ('T' or 't')
    // Not stopped yet, but a stop is landing: a SIGSTOP is queued, or a thread of the process
    // has stopped already (the one that took the signal need not be the main thread).
    bool isStopping = false;

    bool isStoppedOrStopping() const { return isStopped || isStopping; }
    bool operator==(const ProcessStopState&) const = default;
};

// What one look at a process found: its reading, or why there is none. Without a reading,
// `noSuchProcess()` says /proc has no such process (its folder is gone, it vanished while being
// read, or /proc mounted hidepid=2 hides it); `isRefused()` that /proc shows the pid but refuses
// every read of it (EPERM, EACCES: hidepid=1 and a process the reader may not trace: another
// user's, or this user's when the reader runs under another group or the process is not
// dumpable); `couldNotTell()` that a look ran out of its bound (EAGAIN) at a process that is
// there; `unsupported()` that this kernel has no way to tell (EOPNOTSUPP). Anything else is a look
// that failed for this program's own want (EMFILE, ENFILE, ENOMEM, EIO, ...) and says nothing
// about the process: it may well be there. Only kill(pid, 0) tells a hidden or refused process
// from one that is gone, and whose it is.
template <class T>
class ProcessLook : public std::optional<T> {
public:
    ProcessLook(T reading) : std::optional<T>(std::move(reading)) {}
    static ProcessLook none() { return ProcessLook(Failure{ESRCH}); }
    // No reading, for the reason `errnoCode` gives: ESRCH or ENOENT, no such process; 0 counts
    // as EIO.
    static ProcessLook fromErrno(int errnoCode) {
        if (errnoCode == ENOENT) errnoCode = ESRCH;
        return ProcessLook(Failure{errnoCode == 0 ? EIO : errnoCode});
    }

    int errnoCode() const { return this->has_value() ? 0 : errnoCode_; }
    bool noSuchProcess() const { return !this->has_value() && errnoCode_ == ESRCH; }
    bool couldNotLook() const { return !this->has_value() && errnoCode_ != ESRCH; }
    bool isRefused() const { return !this->has_value() && (errnoCode_ == EPERM || errnoCode_ == EACCES); }
    // /proc showed nothing of it, or refused it: what it is, only kill(pid, 0) can tell.
    bool isUnseen() const { return noSuchProcess() || isRefused(); }
    bool couldNotTell() const { return !this->has_value() && errnoCode_ == EAGAIN; }
    bool unsupported() const { return !this->has_value() && errnoCode_ == EOPNOTSUPP; }

private:
    struct Failure {
        int errnoCode;
    };
    explicit ProcessLook(Failure failure) : errnoCode_(failure.errnoCode) {}
    int errnoCode_ = ESRCH;
};

class ProcessTable {
public:
    virtual ~ProcessTable() = default;

    // Every pid the kernel lists, in listing order. Fills `out` (cleared first, capacity kept).
    virtual void listPids(std::vector<std::int32_t>& out) = 0;
    std::vector<std::int32_t> listPids() {
        std::vector<std::int32_t> out;
        listPids(out);
        return out;
    }

    // The process; none when it does not exist or vanished while being read, or when it could
    // not be read (the look says which).
    virtual ProcessLook<ProcessInfo> read(std::int32_t pid, bool withDiskIO = false) = 0;
    // One read of the process; its disk counters are read too only when `wantsDiskIO` says so
    // for what was read first, and are then the same process's (none when it ended meanwhile).
    virtual std::optional<ProcessInfo> readWithDiskIOIf(std::int32_t pid,
                                                        const std::function<bool(const ProcessInfo&)>& wantsDiskIO);

    // Only the start time (one small read); none when the process does not exist or could not
    // be read.
    std::optional<std::uint64_t> startTime(std::int32_t pid) {
        auto run = runState(pid);
        if (!run) return std::nullopt;
        return run->startTime;
    }
    // The state and start time (one small read, no memory figures).
    virtual ProcessLook<ProcessRunState> runState(std::int32_t pid) = 0;
    // Whether the process is stopped or being stopped, read so that a stop sent before the
    // call is never missed. A look that cannot tell within its bound (threads leaving all the
    // while) fails with EAGAIN rather than take long or guess.
    virtual ProcessLook<ProcessStopState> stopState(std::int32_t pid) = 0;
    // The identity of a running process; none when it does not exist or could not be read.
    std::optional<ProcessIdentity> identity(std::int32_t pid);

    // The processes whose parent is `pid`, as /proc lists them for each of its threads (also
    // those /proc will not show themselves). EOPNOTSUPP where this kernel does not list them. A
    // child that ends while the lists are read can make one read miss another child, so they are
    // read until two reads agree; lists that keep changing beyond the look's bound fail it with
    // EAGAIN rather than pass for whole.
    virtual ProcessLook<std::vector<std::int32_t>> children(std::int32_t pid) = 0;
    // The parent of a process, asked of the kernel through a pidfd rather than /proc, so also of
    // one that /proc will not show. EOPNOTSUPP where this kernel cannot tell (before Linux 6.13);
    // ESRCH also when the parent lies outside this program's pid namespace.
    virtual ProcessLook<std::int32_t> parentFromKernel(std::int32_t pid) = 0;

    // readlink of /proc/<pid>/exe, without the " (deleted)" mark of a replaced program file;
    // empty when unreadable (kernel threads, zombies, no access).
    virtual std::string executablePath(std::int32_t pid) = 0;
    // /proc/<pid>/comm without the line break; empty when unreadable.
    virtual std::string name(std::int32_t pid) = 0;

    // /proc/sys/kernel/random/boot_id; empty when unreadable.
    virtual std::string bootId() = 0;

    virtual std::int32_t selfPid() = 0;
    virtual std::int32_t selfParentPid() = 0;
    virtual std::uint32_t selfUid() = 0;  // real uid
    // The pid of this process's session leader (the shell of its terminal, as a rule); 0 when
    // unknown.
    virtual std::int32_t selfSessionId() = 0;
};

// The process-wide table (procfs unless a test put a fake in place).
ProcessTable& processes();

}  // namespace platform
