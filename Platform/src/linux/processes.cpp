#include "Platform/src/linux/processes.h"

#include "Platform/src/linux/signals.h"
#include "Platform/src/text_scan.h"
#include "platform/provider.h"
#include "platform/saturating_arithmetic.h"

#include <algorithm>
#include <cerrno>
#include <charconv>
#include <chrono>
#include <cstring>
#include <csignal>
#include <dirent.h>
#include <fcntl.h>
#include <limits>
#include <sys/ioctl.h>
#include <unistd.h>

namespace platform {

// procfs reports size 0, so a file is read until read() gives 0. A list (a children file,
// cgroup.procs) is handed over a page at a time, each read ending at a whole entry, so a read
// shorter than asked for is not the end. A file past the bound fails: a cut list would pass for
// the whole one.
bool procfs::readAt(int dirFd, const char* name, std::string& out) {
    out.clear();
    int fd;
    do fd = ::openat(dirFd, name, O_RDONLY | O_CLOEXEC | O_NOFOLLOW);
    while (fd < 0 && errno == EINTR);
    if (fd < 0) return false;
    char buf[4096];
    int error = 0;
    for (;;) {
        const ssize_t n = ::read(fd, buf, sizeof buf);
        if (n < 0) {
            if (errno == EINTR) continue;
            error = errno;
            break;
        }
        if (n == 0) break;
        if (static_cast<std::size_t>(n) > kReadLimit - out.size()) {
            error = EFBIG;
            break;
        }
        out.append(buf, static_cast<std::size_t>(n));
    }
    ::close(fd);
    if (error == 0) return true;
    out.clear();
    errno = error;
    return false;
}

namespace {

using procfs::readAt;

template <class T>
bool parseNumber(std::string_view text, T& value) {
    if (text.empty()) return false;
    auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), value);
    return ec == std::errc() && end == text.data() + text.size();
}

std::int64_t kilobytes(std::string_view value) {
    value = text::trim(value);
    if (value.size() > 3 && value.substr(value.size() - 3) == " kB") value = text::trim(value.substr(0, value.size() - 3));
    std::int64_t kb = 0;
    if (!parseNumber(value, kb) || kb < 0) return 0;
    if (kb > std::numeric_limits<std::int64_t>::max() / 1024) return std::numeric_limits<std::int64_t>::max();
    return kb * 1024;
}

// A zombie, or a task on its way out: only its exit status is left.
bool hasEndedState(char state) { return state == 'Z' || state == 'X' || state == 'x'; }

long clockTicksPerSecond() {
    static const long ticks = [] {
        long t = sysconf(_SC_CLK_TCK);
        return t > 0 ? t : 100;
    }();
    return ticks;
}

// "<root>/<pid><rest>", put together on the stack: a scan makes one per process. Not ok for a
// pid below 1 or a root too long.
class PidPath {
public:
    PidPath(const std::string& root, std::int32_t pid, std::string_view rest) {
        if (pid < 1 || root.size() + rest.size() + 16 > sizeof path_) return;
        std::memcpy(path_, root.data(), root.size());
        char* end = path_ + root.size();
        *end++ = '/';
        end = std::to_chars(end, path_ + sizeof path_ - 1, pid).ptr;
        std::memcpy(end, rest.data(), rest.size());
        end[rest.size()] = '\0';
        ok_ = true;
    }
    bool ok() const { return ok_; }
    const char* c_str() const { return path_; }

private:
    char path_[4096];
    bool ok_ = false;
};

// An open /proc/<pid> folder. Files opened through it belong to that one process: when the
// process ends, opens fail instead of reaching a later process that got the same pid.
class PidFolder {
public:
    PidFolder(const std::string& root, std::int32_t pid) {
        PidPath path(root, pid, "");
        if (!path.ok()) {
            error_ = pid < 1 ? ESRCH : ENAMETOOLONG;
            return;
        }
        fd_ = ::open(path.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
        if (fd_ < 0) error_ = errno;
    }
    ~PidFolder() {
        if (fd_ >= 0) ::close(fd_);
    }
    PidFolder(const PidFolder&) = delete;
    PidFolder& operator=(const PidFolder&) = delete;
    bool ok() const { return fd_ >= 0; }
    int fd() const { return fd_; }
    int error() const { return error_; }  // why it could not be opened

private:
    int fd_ = -1;
    int error_ = 0;
};

// A look that ended with errno as it is now: no such process for ENOENT and ESRCH (the folder
// or the task is gone), a failed look for anything else.
template <class T>
ProcessLook<T> lookEnded() {
    return ProcessLook<T>::fromErrno(errno);
}

}  // namespace

namespace procfs {

std::optional<StatFields> parseStat(std::string_view text) {
    // The last ')' by memrchr: the figures after the name are most of the text, and a scan
    // reads a thousand of these.
    if (text.empty()) return std::nullopt;
    const char* begin = text.data();
    const char* end = begin + text.size();
    const auto* open = static_cast<const char*>(std::memchr(begin, '(', text.size()));
    const auto* close = static_cast<const char*>(::memrchr(begin, ')', text.size()));
    if (!open || !close || close < open) return std::nullopt;
    StatFields f;
    f.comm.assign(open + 1, close);

    // Fields from 3 on, blank-separated.
    std::string_view fields[22];
    std::size_t count = 0;
    const char* pos = close + 1;
    while (count < 22) {
        while (pos < end && (*pos == ' ' || *pos == '\n')) ++pos;
        if (pos >= end) break;
        const char* fieldEnd = pos;
        while (fieldEnd < end && *fieldEnd != ' ' && *fieldEnd != '\n') ++fieldEnd;
        fields[count++] = std::string_view(pos, static_cast<std::size_t>(fieldEnd - pos));
        pos = fieldEnd;
    }
    if (count < 22) return std::nullopt;
    auto field = [&](int number) { return fields[number - 3]; };
    if (field(3).size() != 1) return std::nullopt;
    f.state = field(3)[0];
    if (!parseNumber(field(4), f.ppid) || !parseNumber(field(6), f.session) || !parseNumber(field(9), f.flags) ||
        !parseNumber(field(12), f.majflt) || !parseNumber(field(14), f.utime) || !parseNumber(field(15), f.stime) ||
        !parseNumber(field(22), f.startTime) || !parseNumber(field(24), f.rssPages))
        return std::nullopt;
    if (f.rssPages < 0) f.rssPages = 0;
    return f;
}

std::optional<StatusFields> parseStatus(std::string_view text) {
    StatusFields s;
    // Each key counts once; once all are there the rest of the file (signal masks, capabilities,
    // cpu lists) is not looked at.
    enum : unsigned {
        kUid = 1u << 0, kSigPnd = 1u << 1, kShdPnd = 1u << 2, kRSS = 1u << 3, kHWM = 1u << 4, kLck = 1u << 5,
        kPin = 1u << 6, kSwap = 1u << 7, kAnon = 1u << 8, kShmem = 1u << 9, kThreads = 1u << 10,
        kEvery = (1u << 11) - 1
    };
    unsigned seen = 0;
    auto once = [&](unsigned key) {
        if (seen & key) return false;
        seen |= key;
        return true;
    };
    while (!text.empty() && seen != kEvery) {
        const std::size_t lineEnd = text.find('\n');
        const std::string_view line = text.substr(0, lineEnd);
        text.remove_prefix(lineEnd == std::string_view::npos ? text.size() : lineEnd + 1);
        // Most of the 50-odd lines are none of ours: their first letter tells, before any search.
        const char first = line.empty() ? '\0' : line.front();
        if (first != 'U' && first != 'S' && first != 'V' && first != 'R' && first != 'T') continue;
        auto colon = line.find(':');
        if (colon == std::string_view::npos) continue;
        std::string_view key = line.substr(0, colon);
        std::string_view value = line.substr(colon + 1);
        if (key == "Uid") {
            if (!once(kUid)) continue;
            value = text::trim(value);
            auto tab = value.find_first_of(" \t");
            if (parseNumber(value.substr(0, tab), s.realUid)) s.hasUid = true;
        } else if ((key == "SigPnd" && once(kSigPnd)) || (key == "ShdPnd" && once(kShdPnd))) {
            std::uint64_t mask = 0;
            value = text::trim(value);
            auto [end, ec] = std::from_chars(value.data(), value.data() + value.size(), mask, 16);
            if (ec == std::errc() && end == value.data() + value.size()) s.pendingSignals |= mask;
        } else if (key == "Threads" && once(kThreads)) {
            if (!parseNumber(text::trim(value), s.threads)) s.threads = 0;
        } else if (key == "VmRSS" && once(kRSS)) s.vmRSS = kilobytes(value);
        else if (key == "VmHWM" && once(kHWM)) s.vmHWM = kilobytes(value);
        else if (key == "VmLck" && once(kLck)) s.vmLck = kilobytes(value);
        else if (key == "VmPin" && once(kPin)) s.vmPin = kilobytes(value);
        else if (key == "VmSwap" && once(kSwap)) s.vmSwap = kilobytes(value);
        else if (key == "RssAnon" && once(kAnon)) s.rssAnon = kilobytes(value);
        else if (key == "RssShmem" && once(kShmem)) s.rssShmem = kilobytes(value);
    }
    if (!s.hasUid) return std::nullopt;
    return s;
}

std::optional<std::vector<std::int32_t>> parseChildren(std::string_view text) {
    std::vector<std::int32_t> pids;
    while (!text.empty()) {
        const std::size_t blank = text.find(' ');
        if (blank == std::string_view::npos) {
            // The kernel ends the last pid with a blank; a lone line break may follow.
            if (text != "\n") return std::nullopt;
            break;
        }
        std::int32_t pid = 0;
        if (!parseNumber(text.substr(0, blank), pid) || pid < 1) return std::nullopt;
        pids.push_back(pid);
        text.remove_prefix(blank + 1);
    }
    return pids;
}

std::optional<std::uint64_t> parseIOBytes(std::string_view text) {
    std::optional<std::uint64_t> read, written;
    text::forEachLine(text, [&](std::string_view line) {
        auto colon = line.find(':');
        if (colon == std::string_view::npos) return;
        std::uint64_t v = 0;
        if (!parseNumber(text::trim(line.substr(colon + 1)), v)) return;
        if (line.substr(0, colon) == "read_bytes") read = v;
        else if (line.substr(0, colon) == "write_bytes") written = v;
    });
    if (!read || !written) return std::nullopt;
    return *read + *written;
}

std::uint64_t ticksToNanoseconds(std::uint64_t ticks) {
    const auto hz = static_cast<std::uint64_t>(clockTicksPerSecond());
    return (ticks / hz) * 1'000'000'000ull + (ticks % hz) * 1'000'000'000ull / hz;
}

std::uint64_t startTimeSeconds(std::uint64_t startTimeTicks) {
    return startTimeTicks / static_cast<std::uint64_t>(clockTicksPerSecond());
}

}  // namespace procfs

std::optional<ProcessInfo> ProcessTable::readWithDiskIOIf(std::int32_t pid,
                                                         const std::function<bool(const ProcessInfo&)>& wantsDiskIO) {
    auto info = read(pid, false);
    if (!info || !wantsDiskIO(*info)) return info;
    auto withDisk = read(pid, true);
    if (!withDisk || withDisk->startTime != info->startTime) return std::nullopt;  // ended or replaced meanwhile
    return withDisk;
}

std::optional<ProcessIdentity> ProcessTable::identity(std::int32_t pid) {
    auto start = startTime(pid);
    if (!start) return std::nullopt;
    return ProcessIdentity{pid, *start, bootId()};
}

ProcessTable& processes() {
    static ProcfsProcessTable real;
    return provide<ProcessTable>(real);
}

ProcfsProcessTable::ProcfsProcessTable(std::filesystem::path procRoot, StopLookBound bound,
                                       ChildrenLookBound childrenBound)
    : root_(std::move(procRoot)), bound_(bound), childrenBound_(childrenBound) {}

void ProcfsProcessTable::listPids(std::vector<std::int32_t>& out) {
    out.clear();
    DIR* dir = ::opendir(root_.c_str());
    if (!dir) return;
    while (dirent* entry = ::readdir(dir)) {
        std::int32_t pid = 0;
        std::string_view name(entry->d_name);
        if (name.empty() || name[0] < '1' || name[0] > '9') continue;
        if (parseNumber(name, pid) && pid > 0) out.push_back(pid);
    }
    ::closedir(dir);
}

ProcessLook<ProcessInfo> ProcfsProcessTable::read(std::int32_t pid, bool withDiskIO) {
    return readProcess(pid, [withDiskIO](const ProcessInfo&) { return withDiskIO; });
}

std::optional<ProcessInfo> ProcfsProcessTable::readWithDiskIOIf(
    std::int32_t pid, const std::function<bool(const ProcessInfo&)>& wantsDiskIO) {
    return readProcess(pid, wantsDiskIO);
}

ProcessLook<ProcessInfo> ProcfsProcessTable::readProcess(std::int32_t pid,
                                                         const std::function<bool(const ProcessInfo&)>& wantsDiskIO) {
    PidFolder folder(root_.native(), pid);
    if (!folder.ok()) return ProcessLook<ProcessInfo>::fromErrno(folder.error());
    // Kept between reads: a scan reads a thousand of these.
    thread_local std::string text;
    // The pending signals before the state: a SIGSTOP that lands in between then shows in the
    // state (see stopState), where read the other way round it would show in neither.
    if (!readAt(folder.fd(), "status", text)) return lookEnded<ProcessInfo>();
    auto status = procfs::parseStatus(text);
    if (!status) return ProcessLook<ProcessInfo>::fromErrno(EIO);
    if (!readAt(folder.fd(), "stat", text)) return lookEnded<ProcessInfo>();
    auto stat = procfs::parseStat(text);
    if (!stat) return ProcessLook<ProcessInfo>::fromErrno(EIO);

    ProcessInfo info;
    info.pid = pid;
    info.ppid = stat->ppid;
    info.sessionId = stat->session;
    info.uid = status->realUid;
    info.comm = std::move(stat->comm);
    info.state = stat->state;
    info.startTime = stat->startTime;
    info.isStopped = isStoppedState(stat->state);
    info.stopPending = (status->pendingSignals & (std::uint64_t{1} << (SIGSTOP - 1))) != 0;
    info.isKernelThread = (stat->flags & procfs::kKernelThreadFlag) != 0;
    info.residentBytes = status->vmRSS;
    info.physicalFootprintBytes = saturatingAdd(saturatingAdd(status->rssAnon, status->rssShmem), status->vmSwap);
    info.lifetimePeakBytes = status->vmHWM;
    info.wiredBytes = saturatingAdd(status->vmLck, status->vmPin);
    info.pageIns = stat->majflt;
    info.cpuTimeNs = procfs::ticksToNanoseconds(stat->utime + stat->stime);
    // Through the same folder: the counters are this process's, whoever has the pid by now.
    if (wantsDiskIO(info) && readAt(folder.fd(), "io", text)) info.diskIOBytes = procfs::parseIOBytes(text);
    return info;
}

ProcessLook<ProcessRunState> ProcfsProcessTable::runState(std::int32_t pid) {
    // One file, opened by its path: its one read is of one process, so no folder is needed.
    const PidPath path(root_.native(), pid, "/stat");
    thread_local std::string text;
    if (!path.ok()) return ProcessLook<ProcessRunState>::fromErrno(pid < 1 ? ESRCH : ENAMETOOLONG);
    if (!readAt(AT_FDCWD, path.c_str(), text)) return lookEnded<ProcessRunState>();
    auto stat = procfs::parseStat(text);
    if (!stat) return ProcessLook<ProcessRunState>::fromErrno(EIO);
    return ProcessRunState{stat->state, stat->startTime};
}

namespace {

// One walk over /proc/<pid>/task.
struct ThreadWalk {
    std::uint32_t listed = 0;  // threads the listing named, once each
    bool anyThreadLeft = false;
    bool mainStopped = false;
    bool otherStopped = false;
};

// Calls `visit(tid, name, tasksFd)` for each thread listed in task/ of the open /proc/<pid> folder;
// `visit` answers 0 to go on, or the errno that ends the walk. Answers 0 once the listing is done,
// or the errno that ended it: the listing's own, or `visit`'s.
template <class Visit>
int forEachThread(int folderFd, Visit&& visit) {
    const int tasksFd = ::openat(folderFd, "task", O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (tasksFd < 0) return errno;
    DIR* tasks = ::fdopendir(tasksFd);
    if (!tasks) {
        const int error = errno;
        ::close(tasksFd);
        return error;
    }
    int result = 0;
    for (;;) {
        errno = 0;
        const dirent* entry = ::readdir(tasks);
        if (!entry) {
            result = errno;
            break;
        }
        std::int32_t tid = 0;
        const std::string_view name(entry->d_name);
        if (!parseNumber(name, tid) || tid < 1) continue;
        result = visit(tid, name, ::dirfd(tasks));
        if (result != 0) break;
    }
    ::closedir(tasks);
    return result;
}

// None when the process is gone (its task folder went with it) or a thread that is there could
// not be read: a thread skipped for any reason but its end could be the stopped one.
ProcessLook<ThreadWalk> walkThreads(int folderFd, std::int32_t pid, std::string& text) {
    thread_local std::vector<std::int32_t> seen;
    seen.clear();
    ThreadWalk walk;
    const int error = forEachThread(folderFd, [&](std::int32_t tid, std::string_view name, int tasksFd) {
        seen.push_back(tid);
        const std::string threadStat = std::string(name) + "/stat";
        if (!readAt(tasksFd, threadStat.c_str(), text)) {
            if (errno == ENOENT || errno == ESRCH) return 0;  // the thread ended
            return errno;
        }
        const auto thread = procfs::parseStat(text);
        if (!thread) return EIO;
        if (!hasEndedState(thread->state)) walk.anyThreadLeft = true;
        if (isStoppedState(thread->state)) (tid == pid ? walk.mainStopped : walk.otherStopped) = true;
        return 0;
    });
    if (error != 0) return ProcessLook<ThreadWalk>::fromErrno(error);
    std::sort(seen.begin(), seen.end());
    walk.listed = static_cast<std::uint32_t>(std::unique(seen.begin(), seen.end()) - seen.begin());
    return walk;
}

}  // namespace

ProcessLook<ProcessStopState> ProcfsProcessTable::stopState(std::int32_t pid) {
    using Look = ProcessLook<ProcessStopState>;
    PidFolder folder(root_.native(), pid);
    if (!folder.ok()) return Look::fromErrno(folder.error());
    thread_local std::string text;
    if (!readAt(folder.fd(), "stat", text)) return lookEnded<ProcessStopState>();
    auto stat = procfs::parseStat(text);
    if (!stat) return Look::fromErrno(EIO);
    ProcessStopState state;
    state.startTime = stat->startTime;
    if (isStoppedState(stat->state)) {
        state.isStopped = true;  // a stopped process takes one read
        return state;
    }
    // Running when its state was read, which the kernel prints without taking the signal lock.
    // A thread that takes a SIGSTOP off the pending signals marks itself stopped in the same
    // hold of that lock, and the pending signals are printed under it: so they are read first
    // and the state of every thread after them, and a stop sent before this call shows in one
    // of the two. Only that thread stops at once; the main thread may run on for a while.
    //
    // The listing of task/ can end early, or step over a thread, when the thread it has just
    // named is released meanwhile, so a walk that names fewer threads than the count printed
    // with the pending signals may have missed the stopped one: the status is read and the
    // threads walked again. Once a stop has been taken no thread can be added until the
    // process resumes, so then every walk that comes up short means a thread has gone and the
    // count falls; a count that does not fall means threads are being made, so no stop had
    // been taken, and the walk stands.
    //
    // A process whose threads keep leaving keeps the count falling for as long as it has
    // threads (seconds, for thousands of them), so the walks are bounded: once the bound is
    // spent the look cannot tell, and says so rather than answer either way.
    const auto started = std::chrono::steady_clock::now();
    std::uint32_t lastCount = std::numeric_limits<std::uint32_t>::max();
    for (int walks = 0;; ++walks) {
        if (!readAt(folder.fd(), "status", text)) return lookEnded<ProcessStopState>();
        auto status = procfs::parseStatus(text);
        if (!status) return Look::fromErrno(EIO);
        // A zombie's leftover queue stops nothing: only a thread that is left can act on it.
        const bool stopQueued = (status->pendingSignals & (std::uint64_t{1} << (SIGSTOP - 1))) != 0;
        if (stopQueued && !hasEndedState(stat->state)) {
            state.isStopping = true;
            return state;
        }
        if (status->threads >= lastCount) {
            if (stopQueued && !state.hasEnded) state.isStopping = true;
            return state;
        }
        if (walks >= bound_.walks || (walks > 0 && std::chrono::steady_clock::now() - started >= bound_.time))
            return Look::fromErrno(EAGAIN);
        const auto walk = walkThreads(folder.fd(), pid, text);
        if (!walk) return Look::fromErrno(walk.errnoCode());
        state.isStopped = walk->mainStopped;
        state.isStopping = walk->otherStopped || (stopQueued && walk->anyThreadLeft);
        state.hasEnded = !walk->anyThreadLeft;
        if (state.isStoppedOrStopping() || walk->listed >= status->threads) return state;
        lastCount = status->threads;
    }
}

namespace {

// One pass over the children lists of every thread of the open /proc/<pid> folder: the pids,
// sorted, each once; none when every thread has gone.
ProcessLook<std::vector<std::int32_t>> childrenPass(int folderFd, std::string& text) {
    using Look = ProcessLook<std::vector<std::int32_t>>;
    // A child belongs to the thread that started it, so every thread's list counts.
    std::vector<std::int32_t> pids;
    bool anyThread = false;
    const int error = forEachThread(folderFd, [&](std::int32_t, std::string_view name, int tasksFd) {
        const std::string thread(name);
        if (!readAt(tasksFd, (thread + "/children").c_str(), text)) {
            if (errno != ENOENT && errno != ESRCH) return errno;
            // The thread ended, or this kernel keeps no such list: its folder tells which. Only
            // a folder that is not there is an ended thread; any other answer leaves it unknown.
            if (::faccessat(tasksFd, thread.c_str(), F_OK, 0) == 0) return EOPNOTSUPP;
            return errno == ENOENT || errno == ESRCH ? 0 : errno;
        }
        anyThread = true;
        const auto listed = procfs::parseChildren(text);
        if (!listed) return EIO;
        pids.insert(pids.end(), listed->begin(), listed->end());
        return 0;
    });
    if (error != 0) return Look::fromErrno(error);
    if (!anyThread) return Look::none();
    std::sort(pids.begin(), pids.end());
    pids.erase(std::unique(pids.begin(), pids.end()), pids.end());
    return pids;
}

}  // namespace

ProcessLook<std::vector<std::int32_t>> ProcfsProcessTable::children(std::int32_t pid) {
    using Look = ProcessLook<std::vector<std::int32_t>>;
    PidFolder folder(root_.native(), pid);
    if (!folder.ok()) return Look::fromErrno(folder.error());
    // The kernel takes a list one child per hold of its lock. Where the child it listed last has
    // ended meanwhile, it finds its place again by counting from the start, where that child no
    // longer counts, and steps over the next one (its own comment in fs/proc/array.c says so);
    // the one stepped over may be the shell above this program. So the lists are read until two
    // whole passes agree. Lists that keep changing for longer than the bound cannot be told.
    std::string text;
    const auto started = std::chrono::steady_clock::now();
    auto last = childrenPass(folder.fd(), text);
    for (int passes = 1; last; ++passes) {
        if (passes >= std::max(childrenBound_.passes, 2) ||
            (passes >= 2 && std::chrono::steady_clock::now() - started >= childrenBound_.time))
            return Look::fromErrno(EAGAIN);
        auto next = childrenPass(folder.fd(), text);
        if (!next || *next == *last) return next;
        last = std::move(next);
    }
    return last;
}

namespace {

// PIDFD_GET_INFO's reply as Linux 6.13 first gave it; later kernels take this size too.
struct PidfdInfo {
    std::uint64_t mask = 0;
    std::uint64_t cgroupId = 0;
    std::uint32_t pid = 0, tgid = 0, ppid = 0;
    std::uint32_t ruid = 0, rgid = 0, euid = 0, egid = 0, suid = 0, sgid = 0, fsuid = 0, fsgid = 0;
    std::uint32_t spare = 0;
};
static_assert(sizeof(PidfdInfo) == 64);
constexpr unsigned long kPidfdGetInfo = _IOWR(0xFF, 11, PidfdInfo);
constexpr std::uint64_t kPidfdInfoPid = 1;

}  // namespace

ProcessLook<std::int32_t> ProcfsProcessTable::parentFromKernel(std::int32_t pid) {
    using Look = ProcessLook<std::int32_t>;
    if (pid < 1) return Look::none();
    // The kernel's own table, not the one under root_: fixture trees have no pidfds.
    const int pidfd = openPidfd(pid);
    if (pidfd < 0) return Look::fromErrno(errno == ENOSYS ? EOPNOTSUPP : errno);
    PidfdInfo info;
    info.mask = kPidfdInfoPid;
    const int result = ::ioctl(pidfd, kPidfdGetInfo, &info);
    const int error = errno;
    ::close(pidfd);
    if (result != 0) {
        // Kernels before 6.13 know no such request: before 6.11 a pidfd takes no ioctl at all
        // (ENOTTY), and 6.11 and 6.12 refuse any argument before they look at the request (EINVAL).
        if (error == ENOTTY || error == EINVAL || error == EOPNOTSUPP) return Look::fromErrno(EOPNOTSUPP);
        return Look::fromErrno(error);
    }
    if ((info.mask & kPidfdInfoPid) == 0) return Look::fromErrno(EOPNOTSUPP);
    if (info.ppid == 0 || info.ppid > static_cast<std::uint32_t>(std::numeric_limits<std::int32_t>::max()))
        return Look::none();
    return static_cast<std::int32_t>(info.ppid);
}

std::string ProcfsProcessTable::executablePath(std::int32_t pid) {
    if (pid < 1) return {};
    auto link = root_ / std::to_string(pid) / "exe";
    char buf[4096];
    ssize_t n = ::readlink(link.c_str(), buf, sizeof buf);
    if (n <= 0 || static_cast<std::size_t>(n) >= sizeof buf) return {};
    std::string path(buf, static_cast<std::size_t>(n));
    // A program whose file was replaced (a package upgrade) keeps running; the kernel marks the
    // old path. Its name must stay the program's name, or name-based protection would miss it.
    constexpr std::string_view deleted = " (deleted)";
    if (path.size() > deleted.size() && path.compare(path.size() - deleted.size(), deleted.size(), deleted) == 0)
        path.resize(path.size() - deleted.size());
    return path;
}

std::string ProcfsProcessTable::name(std::int32_t pid) {
    PidFolder folder(root_.native(), pid);
    if (!folder.ok()) return {};
    std::string text;
    if (!readAt(folder.fd(), "comm", text)) return {};
    while (!text.empty() && (text.back() == '\n' || text.back() == '\r')) text.pop_back();
    return text;
}

std::string ProcfsProcessTable::bootId() {
    int fd = ::open((root_ / "sys/kernel/random/boot_id").c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) return {};
    std::string text;
    char buf[128];
    ssize_t n;
    while ((n = ::read(fd, buf, sizeof buf)) > 0) text.append(buf, static_cast<std::size_t>(n));
    ::close(fd);
    return std::string(text::trim(text));
}

std::int32_t ProcfsProcessTable::selfPid() { return static_cast<std::int32_t>(::getpid()); }
std::int32_t ProcfsProcessTable::selfParentPid() { return static_cast<std::int32_t>(::getppid()); }
std::uint32_t ProcfsProcessTable::selfUid() { return static_cast<std::uint32_t>(::getuid()); }
std::int32_t ProcfsProcessTable::selfSessionId() {
    const pid_t session = ::getsid(0);
    return session > 0 ? static_cast<std::int32_t>(session) : 0;
}

}  // namespace platform
