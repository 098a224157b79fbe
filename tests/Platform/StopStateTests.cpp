// Whether a stop sent to a process is seen by the procfs table's stopState: read by read on a
// folder laid out like /proc whose status the test hands out, and on the real kernel with a
// child whose threads leave while its stop is being looked for, with too few descriptors, and
// with a listing of the threads that fails.
#include "Platform/src/linux/processes.h"
#include "Platform/testing/test_support.h"
#include "helpers/ThreadedChild.h"
#include "platform/signals.h"

#include <gtest/gtest.h>

#include <atomic>
#include <cerrno>
#include <chrono>
#include <csignal>
#include <cstddef>
#include <cstdint>
#include <fcntl.h>
#include <filesystem>
#include <fmt/format.h>
#include <functional>
#include <linux/audit.h>
#include <linux/filter.h>
#include <linux/seccomp.h>
#include <optional>
#include <ostream>
#include <random>
#include <spawn.h>
#include <sstream>
#include <string>
#include <sys/prctl.h>
#include <sys/ptrace.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>
#include <vector>

extern char** environ;

using namespace platform;
using platform::testing::TempDir;
using platform::testing::writeTextFile;
namespace fs = std::filesystem;
using namespace std::chrono_literals;

namespace platform {
void PrintTo(const ProcessStopState& s, std::ostream* out) {
    *out << fmt::format("{{startTime {}, hasEnded {}, isStopped {}, isStopping {}}}", s.startTime, s.hasEnded,
                        s.isStopped, s.isStopping);
}
}  // namespace platform

namespace {

// ---------------------------------------------------------------------------------------------
// A scripted /proc/<pid>

constexpr std::int32_t kPid = 700;
constexpr std::uint64_t kStart = 5000;

std::string statOf(std::int32_t tid, char state) {
    return fmt::format("{} (worker) {} 1 {} {} 0 -1 4194304 96 0 0 0 3 1 0 0 20 0 3 0 {} 3133440 10 "
                       "18446744073709551615 1 1 0 0 0 0 0 0 0 0 0 0 17 2 0 0 0 0 0 1 1 1 1 1 1 1 0\n",
                       tid, state, kPid, kPid, kStart);
}

void writeThread(const fs::path& task, std::int32_t tid, char state) {
    writeTextFile(task / std::to_string(tid) / "stat", statOf(tid, state));
}

std::string statusOf(int threads, bool stopQueued = false) {
    return fmt::format("Name:\tworker\nUid:\t1000\t1000\t1000\t1000\nThreads:\t{}\nSigQ:\t0/63\nSigPnd:\t{:016x}\n"
                       "ShdPnd:\t0000000000000000\n",
                       threads, stopQueued ? std::uint64_t{1} << (SIGSTOP - 1) : 0);
}

// /proc/700 laid out in a folder, its main thread running. Its status is a FIFO that the test
// serves one reading at a time; before each, that reading's change is made to the folder, as
// if the process moved on at the very moment the kernel printed its status. A reading past the
// last gets the last status again, unchanged.
class ScriptedProcess {
public:
    struct Reading {
        std::function<void(const fs::path& task)> change;
        std::string status;
    };

    explicit ScriptedProcess(const std::vector<std::int32_t>& otherThreads) {
        writeTextFile(folder() / "stat", statOf(kPid, 'S'));
        writeThread(task(), kPid, 'S');
        for (std::int32_t tid : otherThreads) writeThread(task(), tid, 'S');
        if (::mkfifo((folder() / "status").c_str(), 0600) != 0) ADD_FAILURE() << "mkfifo: " << errno;
    }

    fs::path folder() const { return proc_ / std::to_string(kPid); }
    fs::path task() const { return folder() / "task"; }

    // stopState of the process while the readings are served; `served` is how many were read.
    // The walks are bounded by their number only, unless the case says otherwise: a reading
    // served here can take longer than a look's time on a busy machine.
    ProcessLook<ProcessStopState> stopState(const std::vector<Reading>& readings, int& served,
                                            StopLookBound bound = {StopLookBound{}.walks, std::chrono::hours(1)}) {
        served = 0;
        std::atomic<bool> finished{false};
        std::thread server([&] {
            const fs::path fifo = folder() / "status";
            const fs::path next = folder() / "status.next";
            while (!finished) {
                // Opens only while stopState has the FIFO open for reading.
                const int fd = ::open(fifo.c_str(), O_WRONLY | O_NONBLOCK | O_CLOEXEC);
                if (fd < 0) {
                    std::this_thread::sleep_for(100us);
                    continue;
                }
                // A new FIFO in its place first: the next reading opens that one, and waits.
                if (::mkfifo(next.c_str(), 0600) != 0 || ::rename(next.c_str(), fifo.c_str()) != 0)
                    ADD_FAILURE() << "cannot replace the status FIFO: " << errno;
                const auto index = std::min<std::size_t>(static_cast<std::size_t>(served), readings.size() - 1);
                if (static_cast<std::size_t>(served) < readings.size() && readings[index].change)
                    readings[index].change(task());
                ++served;
                (void)!::write(fd, readings[index].status.data(), readings[index].status.size());
                ::close(fd);
            }
        });
        auto result = ProcfsProcessTable(proc_.path(), bound).stopState(kPid);
        finished = true;
        server.join();
        return result;
    }

private:
    TempDir proc_;
};

// ---------------------------------------------------------------------------------------------
// The real kernel: the helper freeze_exiting_threads, driven one round at a time

std::string readSmallFile(const std::string& path) {
    std::string text;
    const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) return text;
    char buf[4096];
    ssize_t n;
    while ((n = ::read(fd, buf, sizeof buf)) > 0) text.append(buf, static_cast<std::size_t>(n));
    ::close(fd);
    return text;
}

// Each round's leaving threads are traced here, so each stays listed as a zombie, inside its
// exit, until this test reaps it: the test picks the moment each one goes.
class ExitingThreadsChild {
public:
    explicit ExitingThreadsChild(int exiters) {
        int in[2], out[2];
        if (::pipe2(in, O_CLOEXEC) != 0) return;
        if (::pipe2(out, O_CLOEXEC) != 0) {
            ::close(in[0]);
            ::close(in[1]);
            return;
        }
        posix_spawn_file_actions_t actions;
        posix_spawn_file_actions_init(&actions);
        posix_spawn_file_actions_adddup2(&actions, in[0], STDIN_FILENO);
        posix_spawn_file_actions_adddup2(&actions, out[1], STDOUT_FILENO);
        const std::string program = TEST_HELPERS_DIR "/freeze_exiting_threads";
        std::vector<std::string> args{program, std::to_string(::getpid()), std::to_string(exiters)};
        std::vector<char*> argv;
        for (auto& a : args) argv.push_back(a.data());
        argv.push_back(nullptr);
        if (::posix_spawn(&pid, program.c_str(), &actions, nullptr, argv.data(), environ) != 0) pid = -1;
        posix_spawn_file_actions_destroy(&actions);
        ::close(in[0]);
        ::close(out[1]);
        commandFd_ = in[1];
        outFd_ = out[0];
        if (pid > 0) readRound();
    }
    ~ExitingThreadsChild() {
        if (pid > 0) {
            ::kill(pid, SIGKILL);
            for (pid_t tid : traced_) reap(tid);
            while (::waitpid(pid, nullptr, 0) < 0 && errno == EINTR) {
            }
        }
        if (commandFd_ >= 0) ::close(commandFd_);
        if (outFd_ >= 0) ::close(outFd_);
    }
    ExitingThreadsChild(const ExitingThreadsChild&) = delete;
    ExitingThreadsChild& operator=(const ExitingThreadsChild&) = delete;

    // Traces the threads that leave with this round; the error number, or 0.
    int traceLeaving() {
        for (pid_t tid : leaving) {
            if (::ptrace(PTRACE_SEIZE, tid, nullptr, nullptr) != 0) return errno;
            traced_.push_back(tid);
        }
        return 0;
    }
    // The round's leaving threads exit; they stay zombies until reaped.
    bool leave() { return ::write(commandFd_, "g", 1) == 1; }
    // Lets one zombie go.
    static void reap(pid_t tid) {
        while (::waitpid(tid, nullptr, __WALL) < 0 && errno == EINTR) {
        }
    }
    // Resumes the child and has it make the next round.
    bool nextRound() {
        traced_.clear();
        return ::kill(pid, SIGCONT) == 0 && ::write(commandFd_, "n", 1) == 1 && readRound();
    }
    char stateOf(pid_t tid) const {
        const auto stat = procfs::parseStat(readSmallFile(fmt::format("/proc/{}/task/{}/stat", pid, tid)));
        return stat ? stat->state : '?';
    }

    pid_t pid = -1;
    pid_t target = 0;            // listed after every thread of `leaving`
    std::vector<pid_t> leaving;  // in the order they are listed

private:
    bool readRound() {
        std::string line;
        char c = 0;
        while (::read(outFd_, &c, 1) == 1 && c != '\n') line += c;
        std::istringstream in(line);
        leaving.clear();
        target = 0;
        in >> target;
        for (pid_t tid = 0; in >> tid;) leaving.push_back(tid);
        return target > 0;
    }
    int commandFd_ = -1;
    int outFd_ = -1;
    std::vector<pid_t> traced_;
};

template <class Pred>
bool eventually(Pred pred) {
    const auto deadline = std::chrono::steady_clock::now() + 5s;
    while (!pred()) {
        if (std::chrono::steady_clock::now() > deadline) return false;
        std::this_thread::yield();
    }
    return true;
}

}  // namespace

// The pending signals are read before any thread's state, and a walk over the threads that
// may have been cut short is made again: each case changes the process right as its status is
// printed.
TEST(StopStateReads, EachChangeAtTheStatusReadIsSeen) {
    using Reading = ScriptedProcess::Reading;
    constexpr std::int32_t other = 701, late = 702;
    struct Case {
        const char* name;
        std::vector<Reading> readings;
        bool stopping;
        int served;  // status readings taken
    } cases[] = {
        // The other thread takes the stop off the queue right after the queue is printed:
        // only its state, read after, shows it.
        {"a stop taken right after the pending signals were read",
         {{[](const fs::path& task) { writeThread(task, other, 'T'); }, statusOf(2)}},
         true, 1},
        // The listing named two threads of three (the stopped one was stepped over); by the
        // next reading a thread has left and the listing names the stopped one.
        {"a walk that named fewer threads than the count is made again",
         {{{}, statusOf(3)},
          {[](const fs::path& task) {
               fs::remove_all(task / std::to_string(other));
               writeThread(task, late, 'T');
           },
           statusOf(2)}},
         true, 2},
        {"a stop queued by the next reading",
         {{{}, statusOf(3)},
          {[](const fs::path& task) { fs::remove_all(task / std::to_string(other)); }, statusOf(2, true)}},
         true, 2},
        // Threads are being made: the count does not fall, and no stop had been taken.
        {"a count that does not fall ends the walks", {{{}, statusOf(3)}, {{}, statusOf(3)}}, false, 2},
        {"a walk that named every thread is the answer", {{{}, statusOf(2)}}, false, 1},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        ScriptedProcess process({other});
        int served = 0;
        const auto state = process.stopState(c.readings, served);
        EXPECT_EQ(state, (ProcessStopState{kStart, false, false, c.stopping}));
        EXPECT_EQ(served, c.served);
    }
}

// Threads that keep leaving keep the count falling, and every walk comes up short: the look
// gives up once its walks or its time are spent, and says it cannot tell; it never answers
// "running" (nor waits until the threads are gone). A stop that shows within the bound is seen.
TEST(StopStateReads, ALookGivesUpWhenItsBoundIsSpent) {
    using Reading = ScriptedProcess::Reading;
    constexpr std::int32_t other = 701;
    // 60 threads by the count, and each reading one fewer; the listing names two.
    std::vector<Reading> leaving;
    for (int threads = 60; threads > 2; --threads) leaving.push_back({{}, statusOf(threads)});
    std::vector<Reading> stopAfterTwoWalks{leaving[0], leaving[1],
                                           {[](const fs::path& task) { writeThread(task, other, 'T'); }, statusOf(58)}};
    const auto forever = std::chrono::hours(1);
    struct Case {
        const char* name;
        const std::vector<Reading>& readings;
        StopLookBound bound;
        std::optional<ProcessStopState> answer;  // none: cannot tell (EAGAIN)
        int served;
    } cases[] = {
        {"four walks", leaving, {4, forever}, std::nullopt, 5},
        {"one walk", leaving, {1, forever}, std::nullopt, 2},
        {"no time for a second walk", leaving, {100, std::chrono::nanoseconds(0)}, std::nullopt, 2},
        {"a stop seen on the third walk", stopAfterTwoWalks, {4, forever}, ProcessStopState{kStart, false, false, true},
         3},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        ScriptedProcess process({other});
        int served = 0;
        const auto state = process.stopState(c.readings, served, c.bound);
        if (c.answer) {
            EXPECT_EQ(state, *c.answer);
        } else {
            EXPECT_TRUE(state.couldNotLook()) << (state ? ::testing::PrintToString(*state) : "no such process");
            EXPECT_EQ(state.errnoCode(), EAGAIN);
        }
        EXPECT_EQ(served, c.served);
    }
}

// A stop taken by the last-listed thread while the threads listed before it leave: the listing
// of task/ ends early, or steps over a thread, when the thread it has just named is released,
// so a single walk can miss the only stopped thread. The child's main thread waits in vfork and
// cannot stop; the leaving threads are already inside their exit when the stop lands (so they
// take no part in it), and the test releases them one by one, from the one right before the
// stopped thread back, while two threads look at the process the whole time. Every look must
// see the stop, or (when the machine holds it up past its time bound) say it cannot tell, which
// keeps a record as well; never may it say the process runs.
TEST(StopStateWhileThreadsExit, AStopOnALaterThreadIsSeenEveryTime) {
    constexpr int kRounds = 100;
    constexpr int kLeaving = 16;
    ProcfsProcessTable table;
    ExitingThreadsChild child(kLeaving);
    ASSERT_GT(child.pid, 0);
    ASSERT_GT(child.target, 0);
    ASSERT_TRUE(eventually([&] { return table.runState(child.pid)->state == 'D'; }));
    std::minstd_rand random(7);
    std::atomic<int> missed{0};
    std::atomic<int> undecided{0};
    int missedRounds = 0;
    int roundsWithoutAnAnswer = 0;
    for (int round = 0; round < kRounds; ++round) {
        SCOPED_TRACE(round);
        if (round > 0) {
            ASSERT_TRUE(child.nextRound());
        }
        if (const int error = child.traceLeaving()) GTEST_SKIP() << "cannot trace the child's threads: errno " << error;
        ASSERT_TRUE(child.leave());
        for (pid_t tid : child.leaving) ASSERT_TRUE(eventually([&] { return child.stateOf(tid) == 'Z'; })) << tid;
        ASSERT_EQ(::syscall(SYS_tgkill, child.pid, child.target, SIGSTOP), 0);
        ASSERT_TRUE(eventually([&] { return child.stateOf(child.target) == 'T'; }));

        // At random moments, so that some land while a look is walking the threads.
        std::vector<std::chrono::microseconds> pauses;
        for (std::size_t i = 0; i < child.leaving.size(); ++i) pauses.emplace_back(random() % 100);
        const int missedBefore = missed;
        std::atomic<int> seen{0};
        std::atomic<bool> released{false};
        auto look = [&] {
            for (int after = 0; after < 3;) {
                if (released) ++after;
                const auto stop = table.stopState(child.pid);
                if (stop.couldNotLook()) ++undecided;
                else if (!stop || !stop->isStoppedOrStopping()) ++missed;
                else ++seen;
            }
        };
        std::thread other(look);
        std::thread reaper([&] {
            for (std::size_t i = child.leaving.size(); i-- > 0;) {
                const auto until = std::chrono::steady_clock::now() + pauses[i];
                while (std::chrono::steady_clock::now() < until) {
                }
                ExitingThreadsChild::reap(child.leaving[i]);
            }
            released = true;
        });
        look();
        reaper.join();
        other.join();
        missedRounds += missed > missedBefore;
        roundsWithoutAnAnswer += seen == 0;
    }
    EXPECT_EQ(missedRounds, 0) << missed << " looks saw neither a stopped nor a stopping process";
    EXPECT_EQ(roundsWithoutAnAnswer, 0) << undecided << " looks could not tell";
}

// ---------------------------------------------------------------------------------------------
// Too few descriptors

namespace {

// The helper with its main thread waiting in vfork: a stop taken by its other thread leaves the
// process half stopped, so a look at it walks its threads.
struct HalfStoppedChild : testchildren::ThreadedChild {
    HalfStoppedChild() : ThreadedChild(true) {}
};

// What a look gave, in a word: its answer, "gone", or the error of a look that failed.
template <class T>
std::string outcomeOf(const ProcessLook<T>& look, const std::function<std::string(const T&)>& answer) {
    if (look) return answer(*look);
    return look.noSuchProcess() ? "gone" : "errno:" + std::to_string(look.errnoCode());
}

}  // namespace

// A look that runs out of descriptors fails with EMFILE; it never takes the process for gone,
// ended or running. A child forked here looks, under a limit on open files raised one by one
// (nothing else open but its standard streams and the pipe it reports on), at a process whose
// stop is held by a thread other than its main one (the look that opens the most: the process's
// folder, its task folder and a thread's stat) and at a pid that is not there; and sends it the
// probe signal pinned to its start time, whose look at the process needs a pidfd and a file.
TEST(StopStateUnderADescriptorLimit, ALookThatRunsOutOfDescriptorsFailsAndNeverSaysGone) {
    HalfStoppedChild child;
    ASSERT_GT(child.pid, 0);
    ASSERT_GT(child.thread, 0);
    ProcfsProcessTable table;
    ASSERT_TRUE(eventually([&] { return table.runState(child.pid)->state == 'D'; }));
    ASSERT_EQ(::syscall(SYS_tgkill, child.pid, child.thread, SIGSTOP), 0);
    ASSERT_TRUE(eventually([&] {
        const auto stop = table.stopState(child.pid);
        return stop && stop->isStopping;
    }));
    const std::uint64_t start = *table.startTime(child.pid);
    // A pid that no process has: one of a child that was reaped.
    const pid_t reaped = ::fork();
    if (reaped == 0) ::_exit(0);
    ASSERT_GT(reaped, 0);
    ASSERT_EQ(::waitpid(reaped, nullptr, 0), reaped);

    int report[2];
    ASSERT_EQ(::pipe2(report, O_CLOEXEC), 0);
    const pid_t looker = ::fork();
    ASSERT_GE(looker, 0);
    if (looker == 0) {
        // Each look once with room to spare first: the sanitizers' first check of a call opens
        // descriptors of its own, which the limit would refuse.
        const auto stopAnswer = [&](const ProcessStopState& s) {
            if (s.startTime != start) return std::string("another process");
            return std::string(s.hasEnded ? "ended" : s.isStopping ? "stopping" : s.isStopped ? "stopped" : "running");
        };
        const auto runAnswer = [&](const ProcessRunState& r) {
            return r.startTime == start ? std::string(1, r.state) : std::string("another process");
        };
        const auto readAnswer = [&](const ProcessInfo& i) {
            return i.startTime == start ? std::string(1, i.state) : std::string("another process");
        };
        auto signal = [&] {
            const auto sent = signals().sendIfSameProcess(child.pid, start, ProcessSignal::probe);
            if (sent.ok()) return std::string("sent");
            if (sent.result == SignalResult::noSuchProcess) return std::string("gone");
            return "errno:" + std::to_string(sent.errnoCode);
        };
        auto looks = [&] {
            return outcomeOf<ProcessStopState>(table.stopState(child.pid), stopAnswer) + " " +
                   outcomeOf<ProcessRunState>(table.runState(child.pid), runAnswer) + " " +
                   outcomeOf<ProcessInfo>(table.read(child.pid), readAnswer) + " " +
                   outcomeOf<ProcessStopState>(table.stopState(reaped), stopAnswer) + " " + signal();
        };
        std::string lines = "warm " + looks() + "\n";
        if (::dup2(report[1], 3) != 3 || ::close_range(4, ~0U, 0) != 0) ::_exit(2);
        rlimit limit{};
        if (::getrlimit(RLIMIT_NOFILE, &limit) != 0) ::_exit(2);
        for (rlim_t files = 4; files <= 8; ++files) {
            const rlimit lower{files, limit.rlim_max};
            if (::setrlimit(RLIMIT_NOFILE, &lower) != 0) ::_exit(2);
            lines += std::to_string(files) + " " + looks() + "\n";
        }
        const bool written = ::write(3, lines.data(), lines.size()) == static_cast<ssize_t>(lines.size());
        ::_exit(written ? 0 : 2);
    }
    ::close(report[1]);
    std::string lines;
    char buffer[512];
    for (ssize_t n; (n = ::read(report[0], buffer, sizeof buffer)) > 0;)
        lines.append(buffer, static_cast<std::size_t>(n));
    ::close(report[0]);
    int status = 0;
    ASSERT_EQ(::waitpid(looker, &status, 0), looker);
    ASSERT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << status;

    const std::string failed = "errno:" + std::to_string(EMFILE);
    std::istringstream in(lines);
    std::string label, stop, run, read, none, sent;
    int limits = 0;
    bool answeredAll = false;
    while (in >> label >> stop >> run >> read >> none >> sent) {
        SCOPED_TRACE(label);
        EXPECT_TRUE(stop == "stopping" || stop == failed) << stop;
        EXPECT_TRUE(run == "D" || run == failed) << run;
        EXPECT_TRUE(read == "D" || read == failed) << read;
        EXPECT_TRUE(none == "gone" || none == failed) << none;
        EXPECT_TRUE(sent == "sent" || sent == failed) << sent;
        if (label != "warm") ++limits;
        answeredAll = stop == "stopping" && run == "D" && read == "D" && none == "gone" && sent == "sent";
        if (label == "4") {
            EXPECT_EQ(stop, failed) << "no descriptor left at all";
        }
    }
    EXPECT_EQ(limits, 5) << lines;
    EXPECT_TRUE(answeredAll) << "every look answers with enough descriptors:\n" << lines;
}

// ---------------------------------------------------------------------------------------------
// A listing of the threads that fails

namespace {

// From here on, every read of a folder's entries in this process fails with `error`; every other
// call runs. False when the system does not let a process filter its own calls.
bool failFolderListings(int error) {
#if defined(__x86_64__) || defined(__aarch64__)
#if defined(__x86_64__)
    constexpr std::uint32_t arch = AUDIT_ARCH_X86_64;
#else
    constexpr std::uint32_t arch = AUDIT_ARCH_AARCH64;
#endif
    std::vector<std::uint32_t> calls{__NR_getdents64};
#ifdef __NR_getdents
    calls.push_back(__NR_getdents);
#endif
    const auto n = static_cast<std::uint8_t>(calls.size());
    // A call of another architecture runs; of the listing calls each jumps to the error.
    std::vector<sock_filter> program{
        BPF_STMT(BPF_LD | BPF_W | BPF_ABS, offsetof(seccomp_data, arch)),
        BPF_JUMP(BPF_JMP | BPF_JEQ | BPF_K, arch, 0, static_cast<std::uint8_t>(n + 1)),
        BPF_STMT(BPF_LD | BPF_W | BPF_ABS, offsetof(seccomp_data, nr)),
    };
    for (std::uint8_t i = 0; i < n; ++i)
        program.push_back(BPF_JUMP(BPF_JMP | BPF_JEQ | BPF_K, calls[i], static_cast<std::uint8_t>(n - i), 0));
    program.push_back(BPF_STMT(BPF_RET | BPF_K, SECCOMP_RET_ALLOW));
    program.push_back(BPF_STMT(BPF_RET | BPF_K, SECCOMP_RET_ERRNO | (static_cast<std::uint32_t>(error) & SECCOMP_RET_DATA)));
    const sock_fprog filter{static_cast<unsigned short>(program.size()), program.data()};
    return ::prctl(PR_SET_NO_NEW_PRIVS, 1, 0, 0, 0) == 0 &&
           ::syscall(SYS_seccomp, SECCOMP_SET_MODE_FILTER, 0, &filter) == 0;
#else
    (void)error;
    return false;
#endif
}

}  // namespace

// A walk over the threads whose listing fails partway has not seen every thread: the look fails
// with the listing's error. Taken for a whole walk, the empty listing would say that no thread
// is left (ended) and none stopped. A child forked here looks, its every listing failing with
// EIO, at a running process and at one whose stop is held by a thread other than its main one.
TEST(StopStateWithAFailingListing, ALookFailsWithTheListingsErrorRatherThanAnswer) {
    testchildren::ThreadedChild running(false);
    HalfStoppedChild halfStopped;
    ASSERT_GT(running.pid, 0);
    ASSERT_GT(halfStopped.pid, 0);
    ProcfsProcessTable table;
    ASSERT_TRUE(eventually([&] { return table.runState(halfStopped.pid)->state == 'D'; }));
    ASSERT_EQ(::syscall(SYS_tgkill, halfStopped.pid, halfStopped.thread, SIGSTOP), 0);
    ASSERT_TRUE(eventually([&] {
        const auto stop = table.stopState(halfStopped.pid);
        return stop && stop->isStopping;
    }));
    const auto unfiltered = table.stopState(running.pid);
    ASSERT_TRUE(unfiltered && !unfiltered->isStoppedOrStopping() && !unfiltered->hasEnded);

    struct Case {
        const char* what;
        pid_t pid;
    } cases[] = {{"running", running.pid}, {"stopping", halfStopped.pid}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        int report[2];
        ASSERT_EQ(::pipe2(report, O_CLOEXEC), 0);
        const pid_t looker = ::fork();
        ASSERT_GE(looker, 0);
        if (looker == 0) {
            std::string outcome = "unfiltered";
            if (failFolderListings(EIO)) {
                outcome = outcomeOf<ProcessStopState>(table.stopState(c.pid), [](const ProcessStopState& s) {
                    return std::string(s.hasEnded ? "ended" : s.isStopping ? "stopping" : s.isStopped ? "stopped" : "running");
                });
            }
            // Left at once: the leak check at exit lists the threads itself.
            const bool written = ::write(report[1], outcome.data(), outcome.size()) == static_cast<ssize_t>(outcome.size());
            ::_exit(written ? 0 : 2);
        }
        ::close(report[1]);
        std::string outcome;
        char buffer[128];
        for (ssize_t n; (n = ::read(report[0], buffer, sizeof buffer)) > 0;) outcome.append(buffer, static_cast<std::size_t>(n));
        ::close(report[0]);
        int status = 0;
        ASSERT_EQ(::waitpid(looker, &status, 0), looker);
        ASSERT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << status;
        if (outcome == "unfiltered") GTEST_SKIP() << "this system lets no process filter its own calls";
        EXPECT_EQ(outcome, "errno:" + std::to_string(EIO));
    }
}
