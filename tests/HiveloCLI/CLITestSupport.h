#pragma once
// Child processes for the command-line tool's tests: sleepers to freeze (optionally under
// another name or as another user) and a runner for the built hivelo-cli binary.
#include <chrono>
#include <csignal>
#include <fcntl.h>
#include <grp.h>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <optional>
#include <spawn.h>
#include <sstream>
#include <string>
#include <sys/prctl.h>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>
#include <vector>

extern char** environ;

namespace clitest {

inline std::string readAll(const std::filesystem::path& file) {
    std::ifstream in(file, std::ios::binary);
    std::stringstream buffer;
    buffer << in.rdbuf();
    return buffer.str();
}

// Every child starts as the leader of a process group of its own. In the group of whoever runs
// the tests, a stopped child is at the mercy of that group: once its last member with a parent
// elsewhere in the session ends (the shell that started ctest in the background, say), the group
// is orphaned and the kernel sends SIGHUP and SIGCONT to its stopped members, which ends a
// stopped sleeper. A group of its own has this test, its parent, as that member while it runs.
inline pid_t spawnProgram(const std::string& program, const std::vector<std::string>& arguments,
                          const std::filesystem::path* stdoutFile = nullptr,
                          const std::filesystem::path* stderrFile = nullptr) {
    std::vector<char*> argv;
    argv.push_back(const_cast<char*>(program.c_str()));
    for (const auto& argument : arguments) argv.push_back(const_cast<char*>(argument.c_str()));
    argv.push_back(nullptr);
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    if (stdoutFile)
        posix_spawn_file_actions_addopen(&actions, STDOUT_FILENO, stdoutFile->c_str(), O_WRONLY | O_CREAT | O_TRUNC,
                                         0600);
    if (stderrFile)
        posix_spawn_file_actions_addopen(&actions, STDERR_FILENO, stderrFile->c_str(), O_WRONLY | O_CREAT | O_TRUNC,
                                         0600);
    posix_spawnattr_t attributes;
    posix_spawnattr_init(&attributes);
    posix_spawnattr_setpgroup(&attributes, 0);
    posix_spawnattr_setflags(&attributes, POSIX_SPAWN_SETPGROUP);
    pid_t pid = -1;
    int rc = posix_spawn(&pid, program.c_str(), &actions, &attributes, argv.data(), environ);
    posix_spawnattr_destroy(&attributes);
    posix_spawn_file_actions_destroy(&actions);
    return rc == 0 ? pid : -1;
}

// The state letter of /proc/<pid>/stat ('S', 'T', ...); none when the process is gone.
inline std::optional<char> processState(pid_t pid) {
    std::ifstream in("/proc/" + std::to_string(pid) + "/stat");
    std::string stat((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    auto close = stat.rfind(')');
    if (close == std::string::npos || close + 2 >= stat.size()) return std::nullopt;
    return stat[close + 2];
}

// Signals arrive asynchronously: wait (briefly) for the state the test expects.
inline std::optional<char> waitForState(pid_t pid, char wanted) {
    std::optional<char> state;
    for (int i = 0; i < 200; ++i) {
        state = processState(pid);
        if (state == wanted) break;
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    return state;
}

// Whether a SIGSTOP is pending for the process: sent, not yet taken (SigPnd or ShdPnd of its
// status).
inline bool stopPending(pid_t pid) {
    std::ifstream in("/proc/" + std::to_string(pid) + "/status");
    std::string line;
    std::uint64_t pending = 0;
    while (std::getline(in, line))
        if (line.starts_with("SigPnd:") || line.starts_with("ShdPnd:"))
            pending |= std::strtoull(line.c_str() + 7, nullptr, 16);
    return (pending & (std::uint64_t{1} << (SIGSTOP - 1))) != 0;
}

// The state letter once a stop sent to the process before the call has shown: 'T' once it is
// stopped, and while a SIGSTOP is pending (a stop is sent before it is taken) it is waited for,
// briefly. The pending signals are read before the state: a stop taken in between shows in the
// state. So a process that is not stopped here was sent no stop.
inline std::optional<char> stateOnceStopShows(pid_t pid) {
    std::optional<char> state;
    for (int i = 0; i < 500; ++i) {
        const bool pending = stopPending(pid);
        state = processState(pid);
        if (state == 'T' || !pending) break;
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    return state;
}

// A sleeping child, resumed, killed and reaped when the guard goes.
class Child {
public:
    // The sleeper helper, started as `program` (a copy under another name when given).
    static Child sleeper(const std::filesystem::path& program) {
        return Child(spawnProgram(program.string(), {std::to_string(::getpid())}));
    }
    // A forked child that becomes `uid` and sleeps; it runs none of the test's code. It leads a
    // process group of its own, as spawned children do (both sides set it, so whichever runs
    // first, it is in place before the constructor returns).
    static Child asUser(uid_t uid) {
        const pid_t parent = ::getpid();
        pid_t pid = ::fork();
        if (pid == 0) {
            if (::setpgid(0, 0) != 0 || ::setgid(uid) != 0 || ::setuid(uid) != 0) ::_exit(3);
            ::prctl(PR_SET_PDEATHSIG, SIGKILL);
            if (::getppid() != parent) ::_exit(3);
            for (;;) ::pause();
        }
        if (pid > 0) ::setpgid(pid, pid);
        return Child(pid);
    }
    explicit Child(pid_t pid) : pid_(pid) {
        // Wait until it sleeps, so a freeze meets a settled process.
        if (pid_ > 0) waitForState(pid_, 'S');
    }
    Child(Child&& other) noexcept : pid_(other.pid_) { other.pid_ = -1; }
    Child(const Child&) = delete;
    ~Child() {
        if (pid_ > 0) {
            ::kill(pid_, SIGCONT);
            ::kill(pid_, SIGKILL);
            ::waitpid(pid_, nullptr, 0);
        }
    }
    pid_t pid() const { return pid_; }

private:
    pid_t pid_;
};

struct CLIOutcome {
    int status = -1;
    std::string out;
    std::string err;
};

// Runs the built tool with the test's environment (its ScopedHome included).
class CLIRun {
public:
    CLIRun(const std::filesystem::path& workFolder, const std::vector<std::string>& arguments, int index = 0)
        : outFile_(workFolder / ("cli-" + std::to_string(index) + ".out")),
          errFile_(workFolder / ("cli-" + std::to_string(index) + ".err")),
          pid_(spawnProgram(HIVELO_CLI_PATH, arguments, &outFile_, &errFile_)) {}
    CLIRun(const CLIRun&) = delete;
    ~CLIRun() {
        if (pid_ > 0) wait();
    }
    CLIOutcome wait() {
        CLIOutcome outcome;
        if (pid_ < 0) return outcome;
        int status = 0;
        ::waitpid(pid_, &status, 0);
        pid_ = -1;
        outcome.status = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
        outcome.out = readAll(outFile_);
        outcome.err = readAll(errFile_);
        return outcome;
    }

private:
    std::filesystem::path outFile_, errFile_;
    pid_t pid_;
};

inline CLIOutcome runCLI(const std::filesystem::path& workFolder, const std::vector<std::string>& arguments) {
    return CLIRun(workFolder, arguments).wait();
}

// Runs the built tool as `uid` (a child that drops to it first), with the test's environment; its
// output goes to files of `workFolder`, opened by the test.
inline CLIOutcome runCLIAs(uid_t uid, const std::filesystem::path& workFolder,
                           const std::vector<std::string>& arguments) {
    static int runs = 0;
    const auto outFile = workFolder / ("as-" + std::to_string(uid) + "-" + std::to_string(runs) + ".out");
    const auto errFile = workFolder / ("as-" + std::to_string(uid) + "-" + std::to_string(runs++) + ".err");
    const int out = ::open(outFile.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
    const int err = ::open(errFile.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
    std::vector<char*> argv;
    const std::string program = HIVELO_CLI_PATH;
    argv.push_back(const_cast<char*>(program.c_str()));
    for (const auto& argument : arguments) argv.push_back(const_cast<char*>(argument.c_str()));
    argv.push_back(nullptr);
    const pid_t pid = ::fork();
    if (pid == 0) {
        if (::setpgid(0, 0) != 0 || ::dup2(out, STDOUT_FILENO) < 0 || ::dup2(err, STDERR_FILENO) < 0 ||
            ::setgroups(0, nullptr) != 0 || ::setgid(uid) != 0 || ::setuid(uid) != 0)
            ::_exit(120);
        ::execv(program.c_str(), argv.data());
        ::_exit(121);
    }
    ::close(out);
    ::close(err);
    CLIOutcome outcome;
    int status = 0;
    if (pid < 0 || ::waitpid(pid, &status, 0) != pid) return outcome;
    outcome.status = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
    outcome.out = readAll(outFile);
    outcome.err = readAll(errFile);
    return outcome;
}

inline std::filesystem::path sleeperPath() { return std::filesystem::path(TEST_HELPERS_DIR) / "cli_sleeper"; }

}  // namespace clitest
