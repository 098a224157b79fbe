#include "platform/child_process.h"

#include <algorithm>
#include <array>
#include <cerrno>
#include <csignal>
#include <cstdint>
#include <cstring>
#include <fcntl.h>
#include <mutex>
#include <poll.h>
#include <spawn.h>
#include <stdexcept>
#include <sys/eventfd.h>
#include <sys/ioctl.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <system_error>
#include <thread>
#include <unistd.h>
#include <utility>

extern char** environ;

namespace platform {
namespace {

constexpr std::size_t kReadChunk = 65536;

[[noreturn]] void throwErrno(int error, const std::string& what) {
    throw std::system_error(error, std::generic_category(), what);
}

void closeFd(int& fd) {
    if (fd >= 0) ::close(fd);
    fd = -1;
}

// Keeps our descriptors clear of 0, 1 and 2, which the child's file actions rewrite.
int moveAboveStandardStreams(int fd) {
    if (fd > 2) return fd;
    int moved = fcntl(fd, F_DUPFD_CLOEXEC, 3);
    int error = errno;
    ::close(fd);
    if (moved < 0) errno = error;
    return moved;
}

struct Pipe {
    int read = -1;
    int write = -1;
    ~Pipe() {
        closeFd(read);
        closeFd(write);
    }
    void open() {
        int fds[2];
        if (pipe2(fds, O_CLOEXEC) != 0) throwErrno(errno, "cannot create a pipe");
        read = moveAboveStandardStreams(fds[0]);
        write = moveAboveStandardStreams(fds[1]);
        if (read < 0 || write < 0) throwErrno(errno, "cannot create a pipe");
    }
};

bool holdsNul(std::string_view text) { return text.find('\0') != std::string_view::npos; }

std::vector<std::string> childEnvironment(const std::map<std::string, std::string>& overlay) {
    std::vector<std::string> env;
    for (char** entry = environ; entry && *entry; ++entry) {
        std::string_view e(*entry);
        auto eq = e.find('=');
        std::string name(e.substr(0, eq));
        if (overlay.count(name)) continue;
        env.emplace_back(e);
    }
    for (const auto& [name, value] : overlay) env.push_back(name + "=" + value);
    return env;
}

class SpawnSetup {
public:
    SpawnSetup() {
        if (int e = posix_spawn_file_actions_init(&actions_)) throwErrno(e, "posix_spawn_file_actions_init");
        if (int e = posix_spawnattr_init(&attr_)) {
            posix_spawn_file_actions_destroy(&actions_);
            throwErrno(e, "posix_spawnattr_init");
        }
    }
    ~SpawnSetup() {
        posix_spawnattr_destroy(&attr_);
        posix_spawn_file_actions_destroy(&actions_);
    }
    SpawnSetup(const SpawnSetup&) = delete;
    SpawnSetup& operator=(const SpawnSetup&) = delete;
    posix_spawn_file_actions_t actions_;
    posix_spawnattr_t attr_;
};

void check(int error, const char* what) {
    if (error) throwErrno(error, what);
}

}  // namespace

int ChildExitStatus::terminationStatus() const { return exited ? code : 128 + signal; }

struct ChildProcess::State {
    enum class Phase { configured, terminatedBeforeLaunch, running, reaped };

    explicit State(SpawnOptions o) : options(std::move(o)) {}

    void closeDescriptors() {
        closeFd(outFd);
        closeFd(errFd);
        closeFd(exitFd);
    }
    ChildExitStatus reap();

    SpawnOptions options;
    mutable std::mutex mutex;  // guards phase, pid: the pid is valid for kill() until reaped
    Phase phase = State::Phase::configured;
    pid_t pid = -1;
    int outFd = -1;
    int errFd = -1;
    int exitFd = -1;     // readable once the child has exited: a pidfd, else an eventfd
    std::thread waiter;  // only where pidfd_open is refused: signals exitFd on exit
};

ChildProcess::ChildProcess(SpawnOptions options) : state_(std::make_unique<State>(std::move(options))) {}

ChildProcess::~ChildProcess() {
    State& s = *state_;
    std::lock_guard lock(s.mutex);
    if (s.phase == State::Phase::running) {
        ::kill(s.pid, SIGKILL);
        if (s.waiter.joinable()) s.waiter.join();
        int status = 0;
        while (waitpid(s.pid, &status, 0) < 0 && errno == EINTR) {
        }
        s.phase = State::Phase::reaped;
    }
    if (s.waiter.joinable()) s.waiter.join();
    s.closeDescriptors();
}

bool ChildProcess::launch() {
    State& s = *state_;
    std::lock_guard lock(s.mutex);
    if (s.phase == State::Phase::terminatedBeforeLaunch) return false;
    if (s.phase != State::Phase::configured) throw std::logic_error("ChildProcess launched twice");
    const SpawnOptions& options = s.options;

    const std::string executable = options.executable.string();
    if (executable.empty() || holdsNul(executable)) throwErrno(EINVAL, "invalid executable path");
    for (const auto& a : options.arguments)
        if (holdsNul(a)) throwErrno(EINVAL, "argument of " + executable + " holds a NUL byte");
    std::vector<std::string> env;
    if (options.environment) {
        for (const auto& [name, value] : *options.environment)
            if (name.empty() || name.find('=') != std::string::npos || holdsNul(name) || holdsNul(value))
                throwErrno(EINVAL, "invalid environment variable for " + executable);
        env = childEnvironment(*options.environment);
    }
    if (options.workingDirectory && holdsNul(options.workingDirectory->string()))
        throwErrno(EINVAL, "invalid working folder for " + executable);

    std::vector<char*> argv;
    argv.push_back(const_cast<char*>(executable.c_str()));
    for (const auto& a : options.arguments) argv.push_back(const_cast<char*>(a.c_str()));
    argv.push_back(nullptr);
    std::vector<char*> envp;
    if (options.environment) {
        for (auto& e : env) envp.push_back(e.data());
        envp.push_back(nullptr);
    }

    Pipe out, err;
    out.open();
    err.open();

    SpawnSetup setup;
    check(posix_spawn_file_actions_addopen(&setup.actions_, 0, "/dev/null", O_RDONLY, 0), "spawn actions");
    check(posix_spawn_file_actions_adddup2(&setup.actions_, out.write, 1), "spawn actions");
    check(posix_spawn_file_actions_adddup2(&setup.actions_, err.write, 2), "spawn actions");
    if (options.workingDirectory)
        check(posix_spawn_file_actions_addchdir_np(&setup.actions_, options.workingDirectory->c_str()),
              "spawn actions");
    // Descriptors another thread opened without close-on-exec must not leak into the tool.
    check(posix_spawn_file_actions_addclosefrom_np(&setup.actions_, 3), "spawn actions");

    // The tool starts with no blocked signals and default dispositions, whatever we ignore.
    sigset_t none, all;
    sigemptyset(&none);
    sigfillset(&all);
    sigdelset(&all, SIGKILL);
    sigdelset(&all, SIGSTOP);
    check(posix_spawnattr_setsigmask(&setup.attr_, &none), "spawn attributes");
    check(posix_spawnattr_setsigdefault(&setup.attr_, &all), "spawn attributes");
    check(posix_spawnattr_setflags(&setup.attr_, POSIX_SPAWN_SETSIGMASK | POSIX_SPAWN_SETSIGDEF),
          "spawn attributes");

    pid_t pid = -1;
    int error = posix_spawn(&pid, executable.c_str(), &setup.actions_, &setup.attr_, argv.data(),
                            options.environment ? envp.data() : environ);
    if (error) {
        std::string what = "cannot start " + executable;
        if (options.workingDirectory) what += " in " + options.workingDirectory->string();
        throwErrno(error, what);
    }
    s.pid = pid;
    s.phase = State::Phase::running;

    closeFd(out.write);
    closeFd(err.write);
    fcntl(out.read, F_SETFL, fcntl(out.read, F_GETFL) | O_NONBLOCK);
    fcntl(err.read, F_SETFL, fcntl(err.read, F_GETFL) | O_NONBLOCK);
    s.outFd = std::exchange(out.read, -1);
    s.errFd = std::exchange(err.read, -1);

    s.exitFd = static_cast<int>(::syscall(SYS_pidfd_open, pid, 0));
    if (s.exitFd < 0) {
        // Older kernels and some sandboxes refuse pidfds: a thread waits (leaving the zombie in
        // place, so the pid stays ours until we reap) and then signals an eventfd.
        s.exitFd = eventfd(0, EFD_CLOEXEC | EFD_NONBLOCK);
        if (s.exitFd < 0) {
            ::kill(pid, SIGKILL);  // we could never notice its end
            throwErrno(errno, "cannot watch " + executable);
        }
        int notify = s.exitFd;
        s.waiter = std::thread([pid, notify] {
            siginfo_t info{};
            while (waitid(P_PID, static_cast<id_t>(pid), &info, WEXITED | WNOWAIT) < 0 && errno == EINTR) {
            }
            std::uint64_t one = 1;
            [[maybe_unused]] auto n = ::write(notify, &one, sizeof one);
        });
    }
    return true;
}

ChildExitStatus ChildProcess::readUntilExit(const ChunkHandler& onChunk) {
    State& s = *state_;
    {
        std::lock_guard lock(s.mutex);
        if (s.phase != State::Phase::running) throw std::logic_error("ChildProcess is not running");
    }
    std::string buffer(kReadChunk, '\0');
    struct Source {
        int* fd;
        OutputStream stream;
    };
    const std::array<Source, 2> sources{{{&s.outFd, OutputStream::standardOutput},
                                         {&s.errFd, OutputStream::standardError}}};

    bool exited = false;
    while (!exited) {
        std::array<pollfd, 3> fds{};
        fds[0] = {s.outFd, POLLIN, 0};  // a negative fd is skipped by poll
        fds[1] = {s.errFd, POLLIN, 0};
        fds[2] = {s.exitFd, POLLIN, 0};
        int n = ::poll(fds.data(), fds.size(), -1);
        if (n < 0) {
            if (errno == EINTR) continue;
            throwErrno(errno, "poll");
        }
        for (std::size_t i = 0; i < sources.size(); ++i) {
            if (*sources[i].fd < 0 || fds[i].revents == 0) continue;
            ssize_t got = ::read(*sources[i].fd, buffer.data(), buffer.size());
            if (got > 0) {
                onChunk(sources[i].stream, std::string_view(buffer.data(), static_cast<std::size_t>(got)), false);
            } else if (got == 0 || (errno != EAGAIN && errno != EINTR)) {
                closeFd(*sources[i].fd);  // end of stream
            }
        }
        if (fds[2].revents) exited = true;
    }

    // Only what the tool left behind: a grandchild holding the write ends must not keep us here.
    for (const auto& source : sources) {
        if (*source.fd < 0) continue;
        int available = 0;
        if (ioctl(*source.fd, FIONREAD, &available) == 0 && available > 0) {
            std::string rest;
            rest.reserve(static_cast<std::size_t>(available));
            while (rest.size() < static_cast<std::size_t>(available)) {
                std::size_t want = std::min(buffer.size(), static_cast<std::size_t>(available) - rest.size());
                ssize_t got = ::read(*source.fd, buffer.data(), want);
                if (got < 0 && errno == EINTR) continue;
                if (got <= 0) break;
                rest.append(buffer.data(), static_cast<std::size_t>(got));
            }
            if (!rest.empty()) onChunk(source.stream, rest, true);
        }
        closeFd(*source.fd);
    }
    return s.reap();
}

ChildExitStatus ChildProcess::State::reap() {
    if (waiter.joinable()) waiter.join();
    std::lock_guard lock(mutex);
    int status = 0;
    pid_t r;
    while ((r = waitpid(pid, &status, 0)) < 0 && errno == EINTR) {
    }
    phase = State::Phase::reaped;
    closeDescriptors();
    ChildExitStatus result;
    if (r < 0) {
        result.exited = true;  // reaped elsewhere (SIGCHLD ignored): the status is gone
        result.code = -1;
    } else if (WIFEXITED(status)) {
        result.exited = true;
        result.code = WEXITSTATUS(status);
    } else if (WIFSIGNALED(status)) {
        result.signal = WTERMSIG(status);
    }
    return result;
}

bool ChildProcess::terminate() {
    State& s = *state_;
    std::lock_guard lock(s.mutex);
    switch (s.phase) {
        case State::Phase::configured:
            s.phase = State::Phase::terminatedBeforeLaunch;
            return false;
        case State::Phase::running:
            // Until we reap it the pid cannot be reused, so this reaches our child only.
            return ::kill(s.pid, SIGTERM) == 0;
        default:
            return false;
    }
}

bool ChildProcess::isRunning() const {
    const State& s = *state_;
    std::lock_guard lock(s.mutex);
    if (s.phase != State::Phase::running) return false;
    siginfo_t info{};
    if (waitid(P_PID, static_cast<id_t>(s.pid), &info, WEXITED | WNOHANG | WNOWAIT) != 0) return false;
    return info.si_pid == 0;
}

std::optional<std::int32_t> ChildProcess::pid() const {
    std::lock_guard lock(state_->mutex);
    if (state_->pid < 0) return std::nullopt;
    return static_cast<std::int32_t>(state_->pid);
}

void launchDetached(const SpawnOptions& options) {
    const std::string executable = options.executable.string();
    if (executable.empty() || holdsNul(executable)) throwErrno(EINVAL, "invalid executable path");
    for (const auto& a : options.arguments)
        if (holdsNul(a)) throwErrno(EINVAL, "argument of " + executable + " holds a NUL byte");
    std::vector<std::string> env;
    if (options.environment) {
        for (const auto& [name, value] : *options.environment)
            if (name.empty() || name.find('=') != std::string::npos || holdsNul(name) || holdsNul(value))
                throwErrno(EINVAL, "invalid environment variable for " + executable);
        env = childEnvironment(*options.environment);
    }
    const std::string folder = options.workingDirectory ? options.workingDirectory->string() : "/";
    if (holdsNul(folder)) throwErrno(EINVAL, "invalid working folder for " + executable);

    // Everything the children need is built here: after fork only async-signal-safe calls run.
    std::vector<char*> argv;
    argv.push_back(const_cast<char*>(executable.c_str()));
    for (const auto& a : options.arguments) argv.push_back(const_cast<char*>(a.c_str()));
    argv.push_back(nullptr);
    std::vector<char*> envp;
    for (auto& e : env) envp.push_back(e.data());
    envp.push_back(nullptr);
    char* const* environment = options.environment ? envp.data() : environ;

    // The grandchild reports a failed exec through this pipe; a successful exec closes it.
    Pipe report;
    report.open();

    pid_t intermediate = ::fork();
    if (intermediate < 0) throwErrno(errno, "cannot start " + executable);
    if (intermediate == 0) {
        ::setsid();
        pid_t grandchild = ::fork();
        if (grandchild != 0) ::_exit(grandchild < 0 ? 1 : 0);
        sigset_t none;
        sigemptyset(&none);
        ::sigprocmask(SIG_SETMASK, &none, nullptr);
        struct sigaction dfl{};
        dfl.sa_handler = SIG_DFL;
        for (int s = 1; s < NSIG; ++s) ::sigaction(s, &dfl, nullptr);
        int error = 0;
        int null = ::open("/dev/null", O_RDWR);
        if (null < 0 || ::dup2(null, 0) < 0 || ::dup2(null, 1) < 0 || ::dup2(null, 2) < 0) error = errno;
        if (!error && ::chdir(folder.c_str()) != 0) error = errno;
        if (!error) {
            // Descriptors another thread opened without close-on-exec must not leak into it.
            ::syscall(SYS_close_range, 3u, ~0u, 4u /* CLOSE_RANGE_CLOEXEC */);
            ::execve(executable.c_str(), argv.data(), environment);
            error = errno;
        }
        [[maybe_unused]] auto n = ::write(report.write, &error, sizeof error);
        ::_exit(127);
    }

    closeFd(report.write);
    int status = 0;
    pid_t reaped;
    while ((reaped = ::waitpid(intermediate, &status, 0)) < 0 && errno == EINTR) {
    }
    // With SIGCHLD ignored the intermediate is reaped for us and its status is gone.
    if (reaped == intermediate && (!WIFEXITED(status) || WEXITSTATUS(status) != 0))
        throwErrno(EAGAIN, "cannot start " + executable);
    int error = 0;
    ssize_t got;
    while ((got = ::read(report.read, &error, sizeof error)) < 0 && errno == EINTR) {
    }
    if (got == static_cast<ssize_t>(sizeof error) && error != 0) {
        std::string what = "cannot start " + executable;
        if (options.workingDirectory) what += " in " + folder;
        throwErrno(error, what);
    }
}

}  // namespace platform

