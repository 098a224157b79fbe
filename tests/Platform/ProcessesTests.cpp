#include "Platform/src/linux/processes.h"
#include "Platform/src/linux/signals.h"
#include "Platform/testing/fake_process_table.h"
#include "Platform/testing/fake_signals.h"
#include "Platform/testing/test_support.h"
#include "helpers/ThreadedChild.h"
#include "platform/files.h"
#include "platform/paths.h"
#include "platform/provider.h"
#include "support/KernelParents.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <csignal>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <fmt/format.h>
#include <fstream>
#include <functional>
#include <iostream>
#include <iterator>
#include <spawn.h>
#include <sys/mman.h>
#include <sys/prctl.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <thread>
#include <time.h>
#include <unistd.h>

extern char** environ;

using namespace platform;
using platform::testing::FakeProcessTable;
using platform::testing::FakeSignals;
using platform::testing::TempDir;
using platform::testing::writeTextFile;

namespace {

// A /proc/<pid>/stat line; every field the parser does not use is a plausible filler.
std::string statLine(std::int32_t pid, const std::string& comm, char state, std::int32_t ppid, std::uint32_t flags,
                     std::uint64_t majflt, std::uint64_t utime, std::uint64_t stime, std::uint64_t start,
                     std::int64_t rssPages) {
    return fmt::format("{} ({}) {} {} {} {} 0 -1 {} 96 0 {} 0 {} {} 0 0 20 0 1 0 {} 3133440 {} "
                       "18446744073709551615 1 1 0 0 0 0 0 0 0 0 0 0 17 2 0 0 0 0 0 1 1 1 1 1 1 1 0\n",
                       pid, comm, state, ppid, ppid, ppid, flags, majflt, utime, stime, start, rssPages);
}

// A child that waits for signals. It only makes system calls: the test process has threads.
struct Child {
    pid_t pid = -1;
    int readyFd = -1;  // one byte arrives when the child has done its setup

    ~Child() {
        if (pid > 0) {
            ::kill(pid, SIGKILL);
            ::waitpid(pid, nullptr, 0);
        }
        if (readyFd >= 0) ::close(readyFd);
    }
    void reap() {
        ::kill(pid, SIGKILL);
        ::waitpid(pid, nullptr, 0);
        pid = -1;
    }
    char waitReady() {
        char c = 0;
        EXPECT_EQ(::read(readyFd, &c, 1), 1);
        return c;
    }
};

// `setup` runs in the child before it reports ready and waits; it returns the byte reported.
// The child leads a process group of its own (set on both sides, so it is in place whichever
// runs first): stopped in the test runner's group, it would get SIGHUP and SIGCONT from the
// kernel once that group is orphaned.
template <class Setup>
void spawn(Child& child, Setup setup) {
    int fds[2];
    ASSERT_EQ(::pipe(fds), 0);
    pid_t pid = ::fork();
    ASSERT_GE(pid, 0);
    if (pid == 0) {
        ::setpgid(0, 0);
        ::close(fds[0]);
        char c = setup();
        (void)!::write(fds[1], &c, 1);
        for (;;) ::pause();
    }
    ::setpgid(pid, pid);
    ::close(fds[1]);
    child.pid = pid;
    child.readyFd = fds[0];
}

void spawnIdle(Child& child) {
    spawn(child, [] { return 'r'; });
}

// Polls the table until `pred` holds for the process (the state change after a signal is not
// synchronous with kill's return); gives the last reading.
template <class Pred>
std::optional<ProcessInfo> readUntil(ProcessTable& table, std::int32_t pid, Pred pred) {
    auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(5);
    std::optional<ProcessInfo> info;
    do {
        info = table.read(pid);
        if (info && pred(*info)) return info;
        std::this_thread::sleep_for(std::chrono::milliseconds(2));
    } while (std::chrono::steady_clock::now() < deadline);
    return info;
}

}  // namespace

TEST(ProcStat, FieldsCountFromTheLastParenthesis) {
    struct Case {
        std::string comm;
        char state;
    } cases[] = {
        {"bash", 'S'},         {"a) (b", 'T'},     {"with space", 't'}, {")", 'R'},
        {"((x)) S 1 2", 'Z'},  {"", 'D'},          {"tab\there", 'I'},
    };
    for (const auto& c : cases) {
        auto parsed = procfs::parseStat(statLine(321, c.comm, c.state, 77, 0x400040, 5, 300, 50, 123456, 414));
        ASSERT_TRUE(parsed) << c.comm;
        EXPECT_EQ(parsed->comm, c.comm);
        EXPECT_EQ(parsed->state, c.state) << c.comm;
        EXPECT_EQ(parsed->ppid, 77) << c.comm;
        EXPECT_EQ(parsed->flags, 0x400040u) << c.comm;
        EXPECT_EQ(parsed->majflt, 5u) << c.comm;
        EXPECT_EQ(parsed->utime, 300u) << c.comm;
        EXPECT_EQ(parsed->stime, 50u) << c.comm;
        EXPECT_EQ(parsed->startTime, 123456u) << c.comm;
        EXPECT_EQ(parsed->rssPages, 414) << c.comm;
    }
    // This machine's own line parses too.
    auto own = readFile("/proc/self/stat");
    ASSERT_TRUE(own);
    auto parsed = procfs::parseStat(*own);
    ASSERT_TRUE(parsed);
    EXPECT_EQ(parsed->ppid, getppid());

    std::string full = statLine(1, "x", 'S', 1, 0, 0, 0, 0, 9, 0);
    for (std::string bad : {std::string(), std::string("12 (x S 1 2 3"), full.substr(0, full.find(" 3133440")),
                            std::string("12 (x) S one 2 3 4 5 6 7 8 9 10 11 12 13 14 15 16 17 18 19 20 21 22 23"),
                            std::string("12 (x) SS 1 2 3 4 5 6 7 8 9 10 11 12 13 14 15 16 17 18 19 20 21 22 23")})
        EXPECT_FALSE(procfs::parseStat(bad)) << bad;
}

TEST(ProcStatus, MemoryLinesInBytesAndRealUid) {
    auto s = procfs::parseStatus(
        "Name:\tweb (x)\nState:\tS (sleeping)\nPPid:\t1\nUid:\t1000\t0\t0\t0\nVmHWM:\t  2048 kB\n"
        "VmRSS:\t  1024 kB\nVmLck:\t 8 kB\nVmPin:\t 4 kB\nRssAnon:\t 600 kB\nRssFile:\t 400 kB\n"
        "RssShmem:\t 24 kB\nVmSwap:\t 100 kB\n");
    ASSERT_TRUE(s);
    EXPECT_EQ(s->realUid, 1000u);  // the real uid, not the effective one
    EXPECT_EQ(s->vmRSS, 1024 * 1024);
    EXPECT_EQ(s->vmHWM, 2048 * 1024);
    EXPECT_EQ(s->vmLck + s->vmPin, 12 * 1024);
    EXPECT_EQ(s->rssAnon + s->rssShmem + s->vmSwap, 724 * 1024);

    // Kernel threads and zombies have no memory lines.
    auto kthread = procfs::parseStatus("Name:\tkworker/0:1\nUid:\t0\t0\t0\t0\nKthread:\t1\n");
    ASSERT_TRUE(kthread);
    EXPECT_EQ(kthread->vmRSS, 0);
    EXPECT_EQ(kthread->rssAnon, 0);

    EXPECT_FALSE(procfs::parseStatus(""));
    EXPECT_FALSE(procfs::parseStatus("Name:\tx\nVmRSS:\t1 kB\n"));  // no owner: unusable

    EXPECT_EQ(procfs::parseIOBytes("rchar: 9\nwchar: 9\nread_bytes: 4096\nwrite_bytes: 8192\n"), 12288u);
    EXPECT_FALSE(procfs::parseIOBytes("rchar: 9\n"));
}

// The backend's reading of a whole process, on a fixture tree laid out like /proc.
TEST(ProcfsProcessTable, ReadsFixtureTree) {
    TempDir proc;
    const std::string status = "Uid:\t1000\t1000\t1000\t1000\nVmHWM:\t 9000 kB\nVmRSS:\t 5000 kB\nVmLck:\t 16 kB\n"
                               "VmPin:\t 4 kB\nRssAnon:\t 3000 kB\nRssShmem:\t 200 kB\nVmSwap:\t 50 kB\n";
    writeTextFile(proc / "700/stat", statLine(700, "web (main)", 't', 650, 0x400100, 12, 250, 150, 777, 1250));
    writeTextFile(proc / "700/status", status);
    writeTextFile(proc / "700/io", "read_bytes: 100\nwrite_bytes: 23\n");
    writeTextFile(proc / "3/stat", statLine(3, "rcu_gp", 'I', 2, 0x208040, 0, 0, 0, 5, 0));
    writeTextFile(proc / "3/status", "Uid:\t0\t0\t0\t0\n");
    writeTextFile(proc / "9/stat", statLine(9, "half", 'S', 1, 0, 0, 0, 0, 5, 0));  // no status: vanished
    writeTextFile(proc / "self/stat", "not a pid\n");
    writeTextFile(proc / "sys/kernel/random/boot_id", "0eb3fecb-d609-48e3-ac12-55df047704aa\n");

    ProcfsProcessTable table(proc.path());
    auto pids = table.listPids();
    std::sort(pids.begin(), pids.end());
    EXPECT_EQ(pids, (std::vector<std::int32_t>{3, 9, 700}));

    auto web = table.read(700, true);
    ASSERT_TRUE(web);
    EXPECT_EQ(web->comm, "web (main)");
    EXPECT_EQ(web->ppid, 650);
    EXPECT_EQ(web->uid, 1000u);
    EXPECT_TRUE(web->isStopped);  // 't', tracing stop, counts as stopped
    EXPECT_FALSE(web->isKernelThread);
    EXPECT_EQ(web->startTime, 777u);
    EXPECT_EQ(web->residentBytes, 5000 * 1024);
    EXPECT_EQ(web->physicalFootprintBytes, 3250 * 1024);
    EXPECT_EQ(web->lifetimePeakBytes, 9000 * 1024);
    EXPECT_EQ(web->wiredBytes, 20 * 1024);
    EXPECT_EQ(web->pageIns, 12u);
    EXPECT_EQ(web->cpuTimeNs, procfs::ticksToNanoseconds(400));
    EXPECT_EQ(web->diskIOBytes, 123u);
    EXPECT_FALSE(table.read(700)->diskIOBytes);  // only read when asked for
    // Or when the first reading says so: asked with what was read.
    std::vector<std::int32_t> asked;
    const std::function<bool(const ProcessInfo&)> stoppedOnly = [&](const ProcessInfo& info) {
        asked.push_back(info.pid);
        return info.isStopped;
    };
    EXPECT_EQ(table.readWithDiskIOIf(700, stoppedOnly), web);
    writeTextFile(proc / "3/io", "read_bytes: 1\nwrite_bytes: 1\n");
    ASSERT_TRUE(table.readWithDiskIOIf(3, stoppedOnly));
    EXPECT_FALSE(table.readWithDiskIOIf(3, stoppedOnly)->diskIOBytes);
    EXPECT_FALSE(table.readWithDiskIOIf(9, stoppedOnly));
    EXPECT_EQ(asked, (std::vector<std::int32_t>{700, 3, 3}));

    std::filesystem::create_symlink("/usr/bin/gnome-shell (deleted)", proc / "700/exe");
    EXPECT_EQ(table.executablePath(700), "/usr/bin/gnome-shell");  // replaced by an upgrade, still running
    EXPECT_EQ(table.executablePath(3), "");
    EXPECT_EQ(table.name(700), "");  // no comm file in the fixture

    auto kthread = table.read(3);
    ASSERT_TRUE(kthread);
    EXPECT_TRUE(kthread->isKernelThread);
    // Files that are not there are a process that is not there, not a look that failed.
    EXPECT_TRUE(table.read(9).noSuchProcess());
    EXPECT_TRUE(table.read(0).noSuchProcess());
    EXPECT_TRUE(table.read(-700).noSuchProcess());
    EXPECT_TRUE(table.runState(701).noSuchProcess());
    EXPECT_TRUE(table.stopState(701).noSuchProcess());
    EXPECT_EQ(table.startTime(700), 777u);
    EXPECT_EQ(table.bootId(), "0eb3fecb-d609-48e3-ac12-55df047704aa");
    EXPECT_EQ(table.identity(700), (ProcessIdentity{700, 777, "0eb3fecb-d609-48e3-ac12-55df047704aa"}));
    EXPECT_FALSE(table.identity(701));
}

// A child belongs to the thread that started it: every thread's list counts, once each. A thread
// folder without a list is a kernel that keeps none; text that is not a list of pids is a broken
// read, not an empty one.
TEST(ProcfsProcessTable, ChildrenFromEveryThreadsList) {
    TempDir proc;
    writeTextFile(proc / "800/task/800/children", "801 805 ");
    writeTextFile(proc / "800/task/802/children", "803 801 \n");
    writeTextFile(proc / "800/task/806/children", "");
    writeTextFile(proc / "810/task/810/children", "");
    std::filesystem::create_directories(proc / "900/task/900");
    for (const auto& [pid, text] : std::vector<std::pair<int, std::string>>{
             {901, "801 x "}, {902, "801"}, {903, "0 "}, {904, "-4 "}, {905, "801  802 "}})
        writeTextFile(proc / std::to_string(pid) / "task" / std::to_string(pid) / "children", text);
    std::filesystem::create_directories(proc / "950/task");  // every thread gone

    ProcfsProcessTable table(proc.path());
    const auto listed = [&](std::int32_t pid) { return std::optional<std::vector<std::int32_t>>(table.children(pid)); };
    EXPECT_EQ(listed(800), (std::vector<std::int32_t>{801, 803, 805}));
    EXPECT_EQ(listed(810), std::vector<std::int32_t>{});
    EXPECT_TRUE(table.children(900).unsupported());
    for (const int pid : {901, 902, 903, 904, 905}) EXPECT_EQ(table.children(pid).errnoCode(), EIO) << pid;
    EXPECT_TRUE(table.children(950).noSuchProcess());
    EXPECT_TRUE(table.children(960).noSuchProcess());
}

// A thread without a children list has ended only when its folder is not there. Where the folder
// cannot be looked at, nothing is known of that thread's children and the look fails. faccessat
// asks for the real user: on one thread, with the real user nobody and the effective one root,
// the list is opened as root while the thread folder cannot be looked up in task/ (mode 0700).
TEST(ProcfsProcessTable, ChildrenOfAThreadThatCannotBeLookedAtFailTheLook) {
    if (::geteuid() != 0) GTEST_SKIP() << "needs root: the real user of one thread is changed";
    TempDir proc;
    writeTextFile(proc / "820/task/820/children", "821 ");
    std::filesystem::create_directories(proc / "820/task/822");  // no list, and cannot be looked at
    std::filesystem::permissions(proc / "820/task", std::filesystem::perms::owner_all);
    writeTextFile(proc / "830/task/830/children", "831 ");
    std::filesystem::create_directory_symlink("gone", proc / "830/task/833");  // a thread that ended

    ProcfsProcessTable table(proc.path());
    std::optional<ProcessLook<std::vector<std::int32_t>>> unknown, ended;
    int refused = 0;
    std::thread([&] {
        // The system call itself: it changes this thread only, where libc would change them all.
        if (::syscall(SYS_setresuid, 65534, -1, -1) != 0) {
            refused = errno;
            return;
        }
        unknown.emplace(table.children(820));
        ended.emplace(table.children(830));
        ::syscall(SYS_setresuid, 0, -1, -1);
    }).join();
    if (refused != 0) GTEST_SKIP() << "cannot change the real user of a thread: " << std::strerror(refused);
    ASSERT_TRUE(unknown && ended);
    EXPECT_EQ(unknown->errnoCode(), EACCES);
    EXPECT_EQ(std::optional<std::vector<std::int32_t>>(*ended), std::vector<std::int32_t>{831});
}

// The kernel's own lists: a child of this test is in them, where this kernel was built with
// them. The kernel is asked itself, apart from the table, for the child's parent through a pidfd:
// where it names one (Linux 6.13 on), the table names the same; only where it does not know the
// request may the table say it cannot tell. A reaped child is in neither.
TEST(ProcfsProcessTable, ChildrenAndParentFromTheKernel) {
    ProcfsProcessTable table;
    Child child;
    spawnIdle(child);
    child.waitReady();
    const auto children = table.children(::getpid());
    if (children.unsupported()) {
        std::cout << "[   INFO   ] this kernel keeps no /proc children lists\n";
    } else {
        ASSERT_TRUE(children) << children.errnoCode();
        EXPECT_NE(std::find(children->begin(), children->end(), child.pid), children->end());
    }
    const auto kernel = kernelparents::ask(child.pid);
    const auto parent = table.parentFromKernel(child.pid);
    switch (kernel.kind) {
    case kernelparents::Answer::Kind::named:
        EXPECT_EQ(kernel.parent, ::getpid());
        EXPECT_EQ(std::optional<std::int32_t>(parent), kernel.parent) << std::strerror(parent.errnoCode());
        break;
    case kernelparents::Answer::Kind::unknownRequest:
        std::cout << "[   INFO   ] this kernel does not name a parent through a pidfd: " << std::strerror(kernel.error)
                  << "\n";
        EXPECT_TRUE(parent.unsupported()) << std::strerror(parent.errnoCode());
        break;
    case kernelparents::Answer::Kind::failed:
        ADD_FAILURE() << "the kernel's own answer for a child of this test: " << std::strerror(kernel.error);
        break;
    }
    const pid_t reaped = child.pid;
    child.reap();
    EXPECT_TRUE(table.parentFromKernel(reaped).noSuchProcess());
    if (!children.unsupported()) {
        const auto after = table.children(::getpid());
        ASSERT_TRUE(after);
        EXPECT_EQ(std::find(after->begin(), after->end(), reaped), after->end());
    }
}

TEST(ProcfsProcessTable, OwnProcess) {
    ProcfsProcessTable table;
    auto pids = table.listPids();
    EXPECT_NE(std::find(pids.begin(), pids.end(), getpid()), pids.end());
    auto self = table.read(getpid(), true);
    ASSERT_TRUE(self);
    EXPECT_EQ(self->ppid, getppid());
    EXPECT_EQ(self->uid, getuid());
    EXPECT_FALSE(self->isStopped);
    EXPECT_FALSE(self->isKernelThread);
    EXPECT_GT(self->residentBytes, 0);
    EXPECT_GT(self->physicalFootprintBytes, 0);
    EXPECT_GE(self->lifetimePeakBytes, self->residentBytes);
    EXPECT_TRUE(self->diskIOBytes);
    EXPECT_EQ(table.executablePath(getpid()), paths::executablePath().string());
    EXPECT_EQ(table.name(getpid()), self->comm);
    EXPECT_EQ(table.selfPid(), getpid());
    EXPECT_EQ(table.selfParentPid(), getppid());
    EXPECT_EQ(table.selfUid(), getuid());
    EXPECT_EQ(table.bootId().size(), 36u);
    EXPECT_EQ(processes().bootId(), table.bootId());
}

TEST(ProcfsProcessTable, ChildStopsAndResumesThroughSignals) {
    Child child;
    spawnIdle(child);
    child.waitReady();
    ProcfsProcessTable table;

    auto before = readUntil(table, child.pid, [](const ProcessInfo& p) { return p.state == 'S'; });
    ASSERT_TRUE(before);
    EXPECT_EQ(before->ppid, getpid());
    EXPECT_EQ(before->uid, getuid());
    EXPECT_FALSE(before->isStopped);
    EXPECT_GT(before->startTime, 0u);
    EXPECT_GE(before->startTime, table.read(getpid())->startTime);  // started after us
    EXPECT_EQ(table.startTime(child.pid), before->startTime);

    EXPECT_TRUE(signals().send(child.pid, ProcessSignal::stop).ok());
    auto stopped = readUntil(table, child.pid, [](const ProcessInfo& p) { return p.isStopped; });
    ASSERT_TRUE(stopped);
    EXPECT_EQ(stopped->state, 'T');
    EXPECT_EQ(stopped->startTime, before->startTime);  // the same process
    // The small read sees the same: stopped, and which process it is.
    EXPECT_EQ(table.runState(child.pid), (ProcessRunState{'T', before->startTime}));
    EXPECT_TRUE(table.runState(child.pid)->isStopped());

    EXPECT_TRUE(signals().sendIfSameProcess(child.pid, before->startTime, ProcessSignal::resume).ok());
    auto resumed = readUntil(table, child.pid, [](const ProcessInfo& p) { return p.state == 'S'; });
    ASSERT_TRUE(resumed);
    EXPECT_EQ(resumed->state, 'S');
    EXPECT_FALSE(table.runState(child.pid)->isStopped());

    // A start time that is not the process's: nothing is sent.
    auto outcome = signals().sendIfSameProcess(child.pid, before->startTime + 1, ProcessSignal::stop);
    EXPECT_EQ(outcome.result, SignalResult::refused);
    EXPECT_EQ(outcome.errnoCode, ESRCH);
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
    EXPECT_FALSE(table.read(child.pid)->isStopped);

    // Gone: every read says there is no such process, every signal ESRCH.
    const std::int32_t pid = child.pid;
    const auto start = before->startTime;
    child.reap();
    EXPECT_TRUE(table.read(pid).noSuchProcess());
    EXPECT_FALSE(table.startTime(pid));
    EXPECT_TRUE(table.runState(pid).noSuchProcess());
    EXPECT_TRUE(table.stopState(pid).noSuchProcess());
    EXPECT_EQ(table.executablePath(pid), "");
    EXPECT_EQ(signals().send(pid, ProcessSignal::probe).result, SignalResult::noSuchProcess);
    EXPECT_FALSE(signals().send(pid, ProcessSignal::probe).processExists());
    EXPECT_EQ(signals().sendIfSameProcess(pid, start, ProcessSignal::resume).result, SignalResult::noSuchProcess);
}

TEST(ProcfsProcessTable, ChildFootprintWiredAndCpuTime) {
    constexpr std::size_t anon = 24u << 20, shared = 8u << 20, locked = 64u << 10;
    Child child;
    spawn(child, [] {
        char result = 'l';
        auto touch = [](void* p, std::size_t n) {
            for (std::size_t i = 0; i < n; i += 4096) static_cast<volatile char*>(p)[i] = 1;
        };
        void* a = ::mmap(nullptr, anon, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
        void* s = ::mmap(nullptr, shared, PROT_READ | PROT_WRITE, MAP_SHARED | MAP_ANONYMOUS, -1, 0);
        if (a == MAP_FAILED || s == MAP_FAILED) return 'f';
        touch(a, anon);
        touch(s, shared);
        // The system call itself: sanitizer builds turn mlock() into a no-op.
        if (::syscall(SYS_mlock, a, locked) != 0) result = 'u';  // no right to lock memory here
        // Burn 300 ms of CPU time, measured by the child itself.
        timespec ts{};
        do {
            volatile unsigned sink = 0;
            for (unsigned i = 0; i < 100000; ++i) sink = sink + i;
            ::clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &ts);
        } while (ts.tv_sec == 0 && ts.tv_nsec < 300'000'000);
        return result;
    });
    char setup = child.waitReady();
    ASSERT_NE(setup, 'f');

    auto info = ProcfsProcessTable().read(child.pid);
    ASSERT_TRUE(info);
    EXPECT_GE(info->physicalFootprintBytes, static_cast<std::int64_t>(anon + shared));
    EXPECT_GE(info->residentBytes, static_cast<std::int64_t>(anon + shared));
    EXPECT_GE(info->lifetimePeakBytes, info->residentBytes);
    if (setup == 'l') {
        EXPECT_GE(info->wiredBytes, static_cast<std::int64_t>(locked));
    } else {
        EXPECT_EQ(info->wiredBytes, 0) << "nothing could be locked, and memory locks are not inherited";
    }
    EXPECT_GE(info->cpuTimeNs, 250'000'000u);  // tick-rounded accounting of the 300 ms
}

TEST(Signals, PidsBelowTwoAreRefusedWithoutASystemCall) {
    // kill(0 | -1 | 1, 0) would succeed for root and for our own group; a refusal shows no call was made.
    for (std::int32_t pid : {0, 1, -1, -12345}) {
        auto outcome = KernelSignals().send(pid, ProcessSignal::probe);
        EXPECT_EQ(outcome.result, SignalResult::refused) << pid;
        EXPECT_EQ(outcome.errnoCode, EINVAL) << pid;
        EXPECT_FALSE(outcome.processExists()) << pid;
        EXPECT_EQ(KernelSignals().sendIfSameProcess(pid, 0, ProcessSignal::probe).result, SignalResult::refused);
    }
    FakeSignals fake;
    for (std::int32_t pid : {0, 1, -1})
        for (auto sig : {ProcessSignal::probe, ProcessSignal::stop, ProcessSignal::resume})
            EXPECT_EQ(fake.send(pid, sig).result, SignalResult::refused);
    EXPECT_TRUE(fake.calls().empty());
}

TEST(Signals, ErrnoMapping) {
    EXPECT_EQ(outcomeFromErrno(ESRCH), (SignalOutcome{SignalResult::noSuchProcess, ESRCH}));
    EXPECT_EQ(outcomeFromErrno(EPERM), (SignalOutcome{SignalResult::notPermitted, EPERM}));
    EXPECT_EQ(outcomeFromErrno(EINVAL), (SignalOutcome{SignalResult::otherError, EINVAL}));
    EXPECT_TRUE(outcomeFromErrno(EPERM).processExists());  // another user's process is alive
    EXPECT_EQ(signalNumber(ProcessSignal::stop), SIGSTOP);
    EXPECT_EQ(signalNumber(ProcessSignal::resume), SIGCONT);
    EXPECT_EQ(signalNumber(ProcessSignal::probe), 0);
}

// The fakes engine tests build on: a table that changes between listings, and signals that
// follow it.
TEST(FakeProcessTable, ScriptedChangesAndSignals) {
    FakeProcessTable table;
    FakeSignals signalsFake(&table);
    ScopedOverride<ProcessTable> tableGuard(table);
    ScopedOverride<Signals> signalsGuard(signalsFake);

    table.add(FakeProcessTable::process(300, "editor", 1000, 50'000'000, 10), "/usr/bin/editor");
    table.add(FakeProcessTable::process(301, "daemon", 0, 9'000'000, 11));
    signalsFake.script(302, SignalResult::notPermitted);

    EXPECT_EQ(processes().listPids(), (std::vector<std::int32_t>{300, 301}));
    // Between this listing and the next, 301 ends and a new process takes over pid 300.
    table.beforeListing([](FakeProcessTable& t) {
        t.end(301);
        t.reuse(FakeProcessTable::process(300, "other", 1000, 1, 99), "/usr/bin/other");
    });
    EXPECT_EQ(processes().read(300)->startTime, 10u);
    EXPECT_TRUE(signals().sendIfSameProcess(300, 10, ProcessSignal::stop).ok());
    EXPECT_TRUE(processes().read(300)->isStopped);
    EXPECT_EQ(processes().read(300)->state, 'T');

    EXPECT_EQ(processes().listPids(), (std::vector<std::int32_t>{300}));  // the scripted step ran
    EXPECT_EQ(processes().executablePath(300), "/usr/bin/other");
    EXPECT_FALSE(processes().read(300)->isStopped);
    auto stale = signals().sendIfSameProcess(300, 10, ProcessSignal::resume);
    EXPECT_EQ(stale.result, SignalResult::refused);
    EXPECT_EQ(signals().send(301, ProcessSignal::probe).result, SignalResult::noSuchProcess);

    table.add(FakeProcessTable::process(302, "root-owned", 0));
    EXPECT_EQ(signals().send(302, ProcessSignal::stop).errnoCode, EPERM);
    EXPECT_FALSE(table.peek(302)->isStopped);
    EXPECT_TRUE(signals().send(302, ProcessSignal::probe).processExists());

    table.vanishAfterListing(302);
    auto listed = processes().listPids();
    EXPECT_NE(std::find(listed.begin(), listed.end(), 302), listed.end());
    EXPECT_FALSE(processes().read(302));
    EXPECT_FALSE(processes().read(302));

    EXPECT_EQ(signalsFake.delivered(ProcessSignal::stop), (std::vector<std::int32_t>{300}));
    EXPECT_EQ(signalsFake.calls().size(), 5u);
}

// Inside a pid namespace (a container) pid 2 and its children are ordinary processes; only the
// kernel's own flag marks a kernel thread. The session and a queued SIGSTOP are read too.
TEST(ProcfsProcessTable, KernelThreadsByTheirFlagSessionsAndQueuedStops) {
    TempDir proc;
    const std::string status = "Uid:\t1000\t1000\t1000\t1000\n";
    // pid comm state ppid pgrp session tty tpgid flags ...
    auto line = [](std::int32_t pid, const char* comm, std::int32_t ppid, std::int32_t session, std::uint32_t flags) {
        return fmt::format("{} ({}) S {} {} {} 34816 {} {} 0 0 0 0 0 0 0 0 20 0 1 0 100 1000 10 "
                           "18446744073709551615 1 1 0 0 0 0 0 0 0 0 0 0 17 2 0 0 0 0 0 1 1 1 1 1 1 1 0\n",
                           pid, comm, ppid, session, session, session, flags);
    };
    writeTextFile(proc / "2/stat", line(2, "bash", 1, 1, 0x400100));          // a container's second process
    writeTextFile(proc / "2/status", status + "SigPnd:\t0000000000000000\nShdPnd:\t0000000000040000\n");
    writeTextFile(proc / "5/stat", line(5, "sleep", 2, 2, 0x400000));         // its child
    writeTextFile(proc / "5/status", status + "SigPnd:\t0000000000040000\nShdPnd:\t0000000000000000\n");
    writeTextFile(proc / "6/stat", line(6, "kworker/0:1", 2, 0, 0x04208060));  // PF_KTHREAD
    writeTextFile(proc / "6/status", "Uid:\t0\t0\t0\t0\nSigPnd:\t0000000000000100\nShdPnd:\t0000000000000000\n");
    ProcfsProcessTable table(proc.path());

    struct Case {
        std::int32_t pid;
        bool kernelThread;
        std::int32_t session;
        bool stopPending;
    } cases[] = {{2, false, 1, true}, {5, false, 2, true}, {6, true, 0, false}};
    for (const auto& c : cases) {
        auto info = table.read(c.pid);
        ASSERT_TRUE(info) << c.pid;
        EXPECT_EQ(info->isKernelThread, c.kernelThread) << c.pid;
        EXPECT_EQ(info->sessionId, c.session) << c.pid;
        EXPECT_EQ(info->stopPending, c.stopPending) << c.pid;
    }
    EXPECT_EQ(table.selfSessionId(), static_cast<std::int32_t>(::getsid(0)));
}

// A process that cannot act on SIGSTOP yet (a vfork parent waits for its child in an
// uninterruptible sleep) shows it queued, and not stopped.
TEST(ProcfsProcessTable, AQueuedStopIsSeenBeforeItTakesEffect) {
    Child child;
    spawn(child, [] {
        const pid_t parent = ::getpid();
        if (::vfork() == 0) {
            ::prctl(PR_SET_PDEATHSIG, SIGKILL);
            if (::getppid() != parent) ::_exit(3);
            for (;;) ::pause();
        }
        return 'r';  // not reached while the vforked child lives
    });
    ProcfsProcessTable table;
    auto waiting = readUntil(table, child.pid, [](const ProcessInfo& p) { return p.state == 'D'; });
    ASSERT_TRUE(waiting && waiting->state == 'D') << (waiting ? waiting->state : '?');
    ASSERT_EQ(::kill(child.pid, SIGSTOP), 0);
    auto queued = readUntil(table, child.pid, [](const ProcessInfo& p) { return p.stopPending; });
    ASSERT_TRUE(queued);
    EXPECT_TRUE(queued->stopPending);
    EXPECT_FALSE(queued->isStopped);
    EXPECT_EQ(table.stopState(child.pid), (ProcessStopState{queued->startTime, false, false, true}));
    child.reap();
}

using testchildren::ThreadedChild;

// The state letter of one of a process's threads.
char threadState(pid_t pid, pid_t tid) {
    std::ifstream in(fmt::format("/proc/{}/task/{}/stat", pid, tid));
    std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    auto stat = procfs::parseStat(text);
    return stat ? stat->state : '?';
}

template <class Pred>
bool eventually(Pred pred) {
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(5);
    while (!pred()) {
        if (std::chrono::steady_clock::now() > deadline) return false;
        std::this_thread::sleep_for(std::chrono::milliseconds(2));
    }
    return true;
}

// What the prune of frozen records asks: is a stop sent before the question taken hold or still
// landing. A stop taken by a thread other than the main one stops that thread at once, with
// nothing left queued, while the main thread runs on (here: waits in vfork, where it cannot act
// on the stop); read from the main thread alone, the process would look running with nothing
// queued.
TEST(ProcfsProcessTable, StopStateSeesAStopLandOnAnyThread) {
    ProcfsProcessTable table;
    {
        ThreadedChild child(false);
        ASSERT_GT(child.pid, 0);
        ASSERT_GT(child.thread, 0);
        const auto start = *table.startTime(child.pid);
        EXPECT_EQ(table.stopState(child.pid), (ProcessStopState{start, false, false, false}));
        ASSERT_EQ(::kill(child.pid, SIGSTOP), 0);
        EXPECT_TRUE(eventually([&] { return table.stopState(child.pid)->isStopped; }));
        EXPECT_TRUE(table.stopState(child.pid)->isStoppedOrStopping());
        ASSERT_EQ(::kill(child.pid, SIGCONT), 0);
        EXPECT_TRUE(eventually([&] { return !table.stopState(child.pid)->isStoppedOrStopping(); }));
    }

    ThreadedChild child(true);
    ASSERT_GT(child.pid, 0);
    ASSERT_TRUE(eventually([&] { return table.runState(child.pid)->state == 'D'; }));
    const auto start = *table.startTime(child.pid);
    ASSERT_EQ(::syscall(SYS_tgkill, child.pid, child.thread, SIGSTOP), 0);
    ASSERT_TRUE(eventually([&] { return threadState(child.pid, child.thread) == 'T'; }));
    const auto main = table.read(child.pid);
    ASSERT_TRUE(main);
    EXPECT_FALSE(main->isStopped || main->stopPending) << "the main thread alone shows nothing";
    EXPECT_EQ(table.stopState(child.pid), (ProcessStopState{start, false, false, true}));

    // Once the vfork child is gone, the main thread stops too.
    std::ifstream in(fmt::format("/proc/{}/task/{}/children", child.pid, child.pid));
    pid_t vforked = 0;
    ASSERT_TRUE(in >> vforked);
    ASSERT_EQ(::kill(vforked, SIGKILL), 0);
    EXPECT_TRUE(eventually([&] { return table.stopState(child.pid)->isStopped; }));
}

// A process that ended is gone once reaped, and has ended while only its zombie is left.
TEST(ProcfsProcessTable, StopStateOfAnEndedProcess) {
    ProcfsProcessTable table;
    const pid_t pid = ::fork();
    ASSERT_GE(pid, 0);
    if (pid == 0) ::_exit(0);
    ASSERT_TRUE(eventually([&] { return table.runState(pid) && table.runState(pid)->state == 'Z'; }));
    const auto zombie = table.stopState(pid);
    ASSERT_TRUE(zombie);
    EXPECT_TRUE(zombie->hasEnded);
    EXPECT_FALSE(zombie->isStoppedOrStopping());
    ASSERT_EQ(::waitpid(pid, nullptr, 0), pid);
    EXPECT_TRUE(table.stopState(pid).noSuchProcess());
}
