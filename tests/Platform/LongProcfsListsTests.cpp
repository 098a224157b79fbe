// Lists the kernel hands over a page at a time (children files, cgroup.procs): read to their end,
// and a list too long to read whole fails the look instead of being cut. Children lists are read
// until two reads agree.
#include "Platform/src/linux/processes.h"
#include "Platform/src/linux/running_apps.h"
#include "Platform/testing/test_support.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <chrono>
#include <cstdint>
#include <csignal>
#include <cstring>
#include <fcntl.h>
#include <sched.h>
#include <fmt/format.h>
#include <fstream>
#include <functional>
#include <iterator>
#include <sstream>
#include <sys/ioctl.h>
#include <sys/mman.h>
#include <sys/prctl.h>
#include <sys/syscall.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>

using namespace platform;
using platform::testing::TempDir;
using platform::testing::writeTextFile;

namespace {

// Far more children than one page of their pids holds (a page holds about 680).
constexpr std::size_t kManyChildren = 1500;

// A child that shares its parent's memory and only makes system calls, on a stack of its own:
// started with clone(CLONE_VM), so no page tables are copied (a fork of a sanitizer build costs
// tens of milliseconds). It dies with its parent.
__attribute__((no_sanitize("address"))) int waitForParentsEnd(void* parent) {
    ::syscall(SYS_prctl, PR_SET_PDEATHSIG, SIGKILL, 0, 0, 0);
    if (::syscall(SYS_getppid) != reinterpret_cast<std::intptr_t>(parent)) ::syscall(SYS_exit, 0);
    for (;;) ::syscall(SYS_ppoll, nullptr, 0, nullptr, nullptr, 0);
}

// A child of the test with `count` children of its own, each dying with it as it dies with the
// test. On the way out it is told (SIGTERM) to kill and reap them, then ends and is reaped; if it
// does not end in time it is killed, and its children die with it. After the fork only system
// calls are made: the test process may have threads.
class ParentOfMany {
public:
    static constexpr std::size_t kStack = 16 << 10;

    explicit ParentOfMany(std::size_t count) : children_(count) {
        void* stacks = ::mmap(nullptr, count * kStack, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
        if (stacks == MAP_FAILED) return;
        int fds[2];
        if (::pipe2(fds, O_CLOEXEC) != 0) {
            ::munmap(stacks, count * kStack);
            return;
        }
        const pid_t test = ::getpid();
        sigset_t term;
        sigemptyset(&term);
        sigaddset(&term, SIGTERM);
        pid_ = ::fork();
        if (pid_ == 0) {
            ::close(fds[0]);
            ::prctl(PR_SET_PDEATHSIG, SIGKILL);
            if (::getppid() != test) ::_exit(1);
            ::sigprocmask(SIG_BLOCK, &term, nullptr);
            void* self = reinterpret_cast<void*>(static_cast<std::intptr_t>(::getpid()));
            std::size_t made = 0;
            for (; made < children_.size(); ++made) {
                char* top = static_cast<char*>(stacks) + (made + 1) * kStack;
                const pid_t child = ::clone(waitForParentsEnd, top, CLONE_VM | SIGCHLD, self);
                if (child < 0) break;
                children_[made] = child;
            }
            // How many, then their pids.
            (void)!::write(fds[1], &made, sizeof made);
            (void)!::write(fds[1], children_.data(), made * sizeof(pid_t));
            ::close(fds[1]);
            int signal = 0;
            ::sigwait(&term, &signal);
            for (std::size_t i = 0; i < made; ++i) ::kill(children_[i], SIGKILL);
            while (::waitpid(-1, nullptr, 0) > 0 || errno == EINTR) {
            }
            ::_exit(0);
        }
        ::close(fds[1]);
        ::munmap(stacks, count * kStack);
        std::size_t made = 0;
        if (pid_ > 0 && readAll(fds[0], &made, sizeof made) && made <= children_.size() &&
            readAll(fds[0], children_.data(), made * sizeof(pid_t)))
            children_.resize(made);
        else
            children_.clear();
        ::close(fds[0]);
    }
    ~ParentOfMany() {
        if (pid_ <= 0) return;
        ::kill(pid_, SIGTERM);
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(20);
        while (std::chrono::steady_clock::now() < deadline) {
            if (::waitpid(pid_, nullptr, WNOHANG) == pid_) return;
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
        }
        ::kill(pid_, SIGKILL);
        ::waitpid(pid_, nullptr, 0);
    }
    ParentOfMany(const ParentOfMany&) = delete;
    ParentOfMany& operator=(const ParentOfMany&) = delete;

    pid_t pid() const { return pid_; }
    // Sorted, as the table gives them.
    std::vector<std::int32_t> children() const {
        std::vector<std::int32_t> pids(children_.begin(), children_.end());
        std::sort(pids.begin(), pids.end());
        return pids;
    }

private:
    static bool readAll(int fd, void* data, std::size_t size) {
        auto* at = static_cast<char*>(data);
        while (size > 0) {
            const ssize_t n = ::read(fd, at, size);
            if (n < 0 && errno == EINTR) continue;
            if (n <= 0) return false;
            at += n;
            size -= static_cast<std::size_t>(n);
        }
        return true;
    }

    pid_t pid_ = -1;
    std::vector<pid_t> children_;
};

// The first cgroup2 mount, if any.
std::optional<std::filesystem::path> unifiedHierarchy() {
    std::ifstream mounts("/proc/self/mounts");
    std::string line;
    while (std::getline(mounts, line)) {
        std::istringstream fields(line);
        std::string device, where, type;
        if (fields >> device >> where >> type && type == "cgroup2") return where;
    }
    return std::nullopt;
}

// Folders this test made in the cgroup tree, removed deepest first on the way out. A cgroup can
// only go once its processes are gone, which may take a moment after they are reaped.
class MadeCgroups {
public:
    ~MadeCgroups() {
        for (auto it = made_.rbegin(); it != made_.rend(); ++it) {
            const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
            while (::rmdir(it->c_str()) != 0 && errno == EBUSY && std::chrono::steady_clock::now() < deadline)
                std::this_thread::sleep_for(std::chrono::milliseconds(10));
        }
    }
    // errno when the folder could not be made.
    int make(const std::filesystem::path& folder) {
        if (::mkdir(folder.c_str(), 0755) != 0) return errno;
        made_.push_back(folder);
        return 0;
    }

private:
    std::vector<std::filesystem::path> made_;
};

// The file as the stream library reads it, to its end.
std::string wholeFile(const std::filesystem::path& file) {
    std::ifstream in(file);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

std::string entry(const std::string& name) { return "[Desktop Entry]\nType=Application\nName=" + name + "\nExec=x\n"; }

// /proc/900 laid out in a folder, with two threads: the main thread's children list is a FIFO
// the test serves one reading at a time, as the kernel hands over a list whose children change
// between reads; thread 901's list stays "950 ". `reading(n)` is the text of the n-th read.
class ChangingChildren {
public:
    static constexpr std::int32_t kPid = 900;

    ChangingChildren() {
        writeTextFile(task() / "901/children", "950 ");
        std::filesystem::create_directories(task() / std::to_string(kPid));
        if (::mkfifo(list().c_str(), 0600) != 0) ADD_FAILURE() << "mkfifo: " << std::strerror(errno);
    }

    // children() of the process while the readings are served; `served` is how many were read.
    ProcessLook<std::vector<std::int32_t>> children(const std::function<std::string(int)>& reading,
                                                    ChildrenLookBound bound, int& served) {
        served = 0;
        std::atomic<bool> finished{false};
        std::thread server([&] {
            const auto next = list().parent_path() / "children.next";
            while (!finished) {
                // Opens only while children() has the FIFO open for reading.
                const int fd = ::open(list().c_str(), O_WRONLY | O_NONBLOCK | O_CLOEXEC);
                if (fd < 0) {
                    std::this_thread::sleep_for(std::chrono::microseconds(100));
                    continue;
                }
                // A new FIFO in its place first: the next read opens that one, and waits.
                if (::mkfifo(next.c_str(), 0600) != 0 || ::rename(next.c_str(), list().c_str()) != 0)
                    ADD_FAILURE() << "cannot replace the children FIFO: " << std::strerror(errno);
                const std::string text = reading(served++);
                (void)!::write(fd, text.data(), text.size());
                ::close(fd);
            }
        });
        auto result = ProcfsProcessTable(dir_.path(), {}, bound).children(kPid);
        finished = true;
        server.join();
        return result;
    }

private:
    std::filesystem::path task() const { return dir_ / std::to_string(kPid) / "task"; }
    std::filesystem::path list() const { return task() / std::to_string(kPid) / "children"; }

    TempDir dir_;
};

}  // namespace

// A file is read until read() gives nothing: here a fifo that hands its text over in two parts,
// the second sent only once the first was taken, so the first read is short of the buffer. A file
// of exactly the bound is read; one byte more fails the read rather than cutting it.
TEST(ProcfsReadAt, ReadsUntilNothingIsLeftAndFailsPastTheBound) {
    TempDir dir;
    const auto fifo = dir / "fifo";
    ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
    std::thread writer([&] {
        // A reader that stopped early has closed its end: the write fails instead of signalling.
        sigset_t pipeSignal;
        sigemptyset(&pipeSignal);
        sigaddset(&pipeSignal, SIGPIPE);
        ::pthread_sigmask(SIG_BLOCK, &pipeSignal, nullptr);
        const int fd = ::open(fifo.c_str(), O_WRONLY | O_CLOEXEC);
        if (fd < 0) return;
        (void)!::write(fd, "123 456 ", 8);
        // Until the reader has taken the first part (bounded: a reader that stopped early never will).
        int queued = 1;
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(5);
        while (::ioctl(fd, FIONREAD, &queued) == 0 && queued > 0 && std::chrono::steady_clock::now() < deadline)
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        std::this_thread::sleep_for(std::chrono::milliseconds(20));  // the reader is back in read()
        (void)!::write(fd, "789 ", 4);
        ::close(fd);
    });
    std::string text;
    const bool read = procfs::readAt(AT_FDCWD, fifo.c_str(), text);
    writer.join();
    ASSERT_TRUE(read) << std::strerror(errno);
    EXPECT_EQ(text, "123 456 789 ");

    writeTextFile(dir / "bound", std::string(procfs::kReadLimit, '7'));
    ASSERT_TRUE(procfs::readAt(AT_FDCWD, (dir / "bound").c_str(), text)) << std::strerror(errno);
    EXPECT_EQ(text.size(), procfs::kReadLimit);

    writeTextFile(dir / "past", std::string(procfs::kReadLimit + 1, '7'));
    errno = 0;
    EXPECT_FALSE(procfs::readAt(AT_FDCWD, (dir / "past").c_str(), text));
    EXPECT_EQ(errno, EFBIG);
    EXPECT_TRUE(text.empty()) << "nothing of a cut file is left to use";
}

// The kernel's own children file of a process with pages of children: every one is listed.
TEST(ProcfsProcessTable, ChildrenListedOverManyPages) {
    ParentOfMany parent(kManyChildren);
    ASSERT_GT(parent.pid(), 0);
    ASSERT_EQ(parent.children().size(), kManyChildren);
    const std::string raw = wholeFile(fmt::format("/proc/{0}/task/{0}/children", parent.pid()));
    ASSERT_GT(raw.size(), 4096u) << "the list must span pages";

    const auto children = ProcfsProcessTable().children(parent.pid());
    ASSERT_TRUE(children) << children.errnoCode();
    EXPECT_EQ(children->size(), kManyChildren);
    EXPECT_EQ(*children, parent.children());
}

// A child that ends while the lists are read makes the kernel step over another, so one read
// can miss a child that runs all along: the lists are read until two whole reads agree. Lists
// that keep changing fail the look (EAGAIN) once its bound is spent, after as many reads as it
// allows, or after two once its time is up, rather than pass for whole. The readings here are
// served one by one and can take longer than a look's time on a busy machine: the cases that
// count reads give the look an hour.
TEST(ProcfsProcessTable, ChildrenAreReadUntilTwoReadsAgree) {
    using namespace std::chrono_literals;
    const auto script = [](std::vector<std::string> readings) {
        return [readings](int read) { return readings[std::min<std::size_t>(read, readings.size() - 1)]; };
    };
    // Different at every read for a thousand reads, then the same: a look without a bound ends
    // too, with an answer, rather than hang.
    const auto neverAgrees = [](int read) {
        return read < 1000 ? fmt::format("801 {} ", 2000 + read) : std::string("801 ");
    };
    struct Case {
        const char* name;
        std::function<std::string(int)> reading;
        ChildrenLookBound bound;
        std::optional<std::vector<std::int32_t>> listed;  // none: EAGAIN
        int reads;
    };
    const Case cases[] = {
        {"the same twice", script({"801 803 "}), {4, 1h}, std::vector<std::int32_t>{801, 803, 950}, 2},
        {"803 stepped over at first", script({"801 805 ", "801 803 805 "}), {4, 1h},
         std::vector<std::int32_t>{801, 803, 805, 950}, 3},
        {"803 ends, then 807 starts", script({"801 803 805 ", "801 805 ", "801 805 807 "}), {4, 1h},
         std::vector<std::int32_t>{801, 805, 807, 950}, 4},
        {"never the same, within four reads", neverAgrees, {4, 1h}, std::nullopt, 4},
        {"never the same, within no time", neverAgrees, {100, 0s}, std::nullopt, 2},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        ChangingChildren process;
        int served = 0;
        const auto children = process.children(c.reading, c.bound, served);
        if (c.listed) {
            ASSERT_TRUE(children) << std::strerror(children.errnoCode());
            EXPECT_EQ(*children, *c.listed);
        } else {
            EXPECT_TRUE(children.couldNotTell()) << (children ? "an answer" : std::strerror(children.errnoCode()));
        }
        EXPECT_EQ(served, c.reads);
    }
}

// A unit's processes come from cgroup.procs, here of a real cgroup that holds pages of them, the
// unit's first process (whose parent is outside it) listed last. Read short, the list would end
// before it, and one of its children would be taken for the application.
TEST(SessionRunningApplications, UnitProcessesListedOverManyPages) {
    const auto unified = unifiedHierarchy();
    if (::geteuid() != 0 || !unified) GTEST_SKIP() << "needs root and a cgroup2 hierarchy";
    const std::uint32_t uid = ::getuid();
    const auto root = *unified / fmt::format("hivelo-test-{}-many", ::getpid());
    const auto unit = root / "user.slice" / fmt::format("user-{}.slice", uid) / fmt::format("user@{}.service", uid) /
                      "app-hiveloprobe-1.scope";
    MadeCgroups made;
    std::vector<std::filesystem::path> chain;
    for (auto folder = unit; folder != *unified; folder = folder.parent_path()) chain.insert(chain.begin(), folder);
    if (const int error = made.make(chain.front()); error != 0)
        GTEST_SKIP() << "cannot make a cgroup in " << *unified << ": " << std::strerror(error);
    for (std::size_t i = 1; i < chain.size(); ++i) ASSERT_EQ(made.make(chain[i]), 0) << chain[i];

    ParentOfMany parent(kManyChildren);  // ended before the folders go
    ASSERT_GT(parent.pid(), 0);
    ASSERT_EQ(parent.children().size(), kManyChildren);
    {
        const int procs = ::open((unit / "cgroup.procs").c_str(), O_WRONLY | O_CLOEXEC);
        ASSERT_GE(procs, 0) << std::strerror(errno);
        auto move = [&](pid_t pid) {
            const std::string text = std::to_string(pid);
            return ::write(procs, text.data(), text.size()) == static_cast<ssize_t>(text.size());
        };
        bool moved = true;
        for (const pid_t child : parent.children()) moved = moved && move(child);
        moved = moved && move(parent.pid());
        const int error = errno;
        ::close(procs);
        ASSERT_TRUE(moved) << std::strerror(error);
    }
    const std::string raw = wholeFile(unit / "cgroup.procs");
    ASSERT_GT(raw.size(), 4096u) << "the list must span pages";
    ASSERT_EQ(raw.substr(raw.rfind('\n', raw.size() - 2) + 1), std::to_string(parent.pid()) + "\n")
        << "the first process is listed last";

    TempDir apps;
    writeTextFile(apps / "hiveloprobe.desktop", entry("Probe"));
    SessionRunningApplications::Options options;
    options.cgroupRoot = root;
    options.applicationFolders = {apps.path()};
    options.uid = uid;
    options.hasDisplay = false;
    options.locale = "C";
    const auto listed = SessionRunningApplications(options).list();
    ASSERT_EQ(listed.size(), 1u);
    EXPECT_EQ(listed[0].pid, parent.pid());
    EXPECT_EQ(listed[0].scopeUnit, "app-hiveloprobe-1.scope");
}

// A unit or application slice whose processes cannot all be read is left out, not named from
// the part that could be read; a folder removed meanwhile (here: one with no list) held none.
TEST(SessionRunningApplications, UnitsWhoseProcessesCannotBeReadAreLeftOut) {
    TempDir dir;
    const auto proc = dir / "proc";
    const auto apps = dir / "apps";
    const auto units = dir / "cgroup/user.slice/user-1000.slice/user@1000.service/app.slice";
    auto process = [&](std::int32_t pid, std::int32_t ppid, std::uint64_t start) {
        writeTextFile(proc / std::to_string(pid) / "stat",
                      fmt::format("{} (p) S {} 1 1 0 -1 0 0 0 0 0 0 0 0 0 20 0 1 0 {} 1000 10 0\n", pid, ppid, start));
    };
    auto list = [&](const std::filesystem::path& folder, std::initializer_list<std::int32_t> pids) {
        std::string text;
        for (const auto pid : pids) text += std::to_string(pid) + "\n";
        writeTextFile(folder / "cgroup.procs", text);
    };
    // Readable: listed by its first process.
    process(1000, 1, 10);
    process(1001, 1000, 11);
    list(units / "app-readable-1.scope", {1000, 1001});
    writeTextFile(apps / "readable.desktop", entry("Readable"));
    // No list of its own, as a folder removed meanwhile: what is below it counts.
    process(1100, 1, 10);
    list(units / "app-removed-1.scope/inner", {1100});
    writeTextFile(apps / "removed.desktop", entry("Removed"));
    // Past the bound: its first process comes after a child and a megabyte of processes that
    // have ended since.
    process(2000, 1, 10);
    process(2001, 2000, 11);
    {
        std::string text = "2001\n";
        while (text.size() <= procfs::kReadLimit + 8192) text += "999999999\n";
        writeTextFile(units / "app-long-1.scope/cgroup.procs", text + "2000\n");
    }
    writeTextFile(apps / "long.desktop", entry("Long"));
    // Its own list cannot be read (a folder where the file should be); a child's can.
    process(3000, 1, 10);
    process(3001, 3000, 11);
    std::filesystem::create_directories(units / "app-broken-1.scope/cgroup.procs");
    list(units / "app-broken-1.scope/inner", {3001});
    writeTextFile(apps / "broken.desktop", entry("Broken"));
    // An application slice whose own list cannot be read, with a service below it.
    process(4000, 1, 10);
    process(4001, 4000, 11);
    std::filesystem::create_directories(units / "app-sliced.slice/cgroup.procs");
    list(units / "app-sliced.slice/sliced-server.service", {4001});
    writeTextFile(apps / "sliced.desktop", entry("Sliced"));

    SessionRunningApplications::Options options;
    options.procRoot = proc;
    options.cgroupRoot = dir / "cgroup";
    options.applicationFolders = {apps};
    options.uid = 1000;
    options.hasDisplay = false;
    options.locale = "C";
    std::vector<std::pair<std::int32_t, std::string>> listed;
    for (const auto& app : SessionRunningApplications(options).list()) listed.emplace_back(app.pid, app.scopeUnit);
    std::sort(listed.begin(), listed.end());
    EXPECT_EQ(listed, (std::vector<std::pair<std::int32_t, std::string>>{{1000, "app-readable-1.scope"},
                                                                        {1100, "app-removed-1.scope"}}));
}
