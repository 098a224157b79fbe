// Tries to freeze the processes above a freezer, for the tests of the freeze protection.
//   freeze_ancestors TOP_PID STATE_FILE FREEZER [CLI]
// TOP_PID is the test that started this program; nothing at or above it is ever tried. This
// program (S) becomes a subreaper and builds the chain S -> A -> B -> C, where A starts a new
// session. C becomes FREEZER (a copy of this program under another name, so the chain is not
// spared as copies of the freezer's own executable) and tries to freeze each of B, A and S. Then
// B starts C2 and ends, so C2 is adopted by S and A is only C2's session leader, not its
// ancestor; C2 becomes FREEZER too and tries to freeze A. Each try prints one line
// "<who> <pid> <verdict>", verdict "protected", "frozen" (it was resumed at once) or
// "error <text>"; "done" follows the last. With CLI the tries run "CLI freeze <pid> --json" (and
// "CLI thaw <pid>" after a freeze); without, they call the freeze service on STATE_FILE.
// Every process dies with its parent (S with the test), so nothing outlives the test.
#include "HiveloCore/Processes/ProcessFreezeService.h"
#include "Platform/src/linux/processes.h"

#include <cerrno>
#include <csignal>
#include <cstdlib>
#include <fcntl.h>
#include <spawn.h>
#include <string>
#include <sys/prctl.h>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

extern char** environ;

namespace {

void say(const std::string& line) {
    const std::string text = line + "\n";
    (void)!::write(STDOUT_FILENO, text.data(), text.size());  // one write: lines never interleave
}

void dieWithParent(pid_t expectedParent) {
    ::prctl(PR_SET_PDEATHSIG, SIGKILL);
    if (::getppid() != expectedParent) std::_Exit(3);
}

int runCLI(const std::string& cli, const std::vector<std::string>& arguments, std::string& out) {
    int pipeFds[2];
    if (::pipe2(pipeFds, O_CLOEXEC) != 0) return -1;
    std::vector<char*> argv{const_cast<char*>(cli.c_str())};
    for (const auto& argument : arguments) argv.push_back(const_cast<char*>(argument.c_str()));
    argv.push_back(nullptr);
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_adddup2(&actions, pipeFds[1], STDOUT_FILENO);
    pid_t pid = -1;
    const int rc = ::posix_spawn(&pid, cli.c_str(), &actions, nullptr, argv.data(), environ);
    posix_spawn_file_actions_destroy(&actions);
    ::close(pipeFds[1]);
    if (rc != 0) {
        ::close(pipeFds[0]);
        return -1;
    }
    char buffer[4096];
    ssize_t n;
    while ((n = ::read(pipeFds[0], buffer, sizeof buffer)) > 0 || (n < 0 && errno == EINTR))
        if (n > 0) out.append(buffer, static_cast<std::size_t>(n));
    ::close(pipeFds[0]);
    int status = 0;
    while (::waitpid(pid, &status, 0) < 0 && errno == EINTR) {
    }
    return WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
}

std::string tryFreeze(std::int32_t pid, const std::string& stateFile, const std::string& cli) {
    if (!cli.empty()) {
        std::string out;
        const int status = runCLI(cli, {"freeze", std::to_string(pid), "--json"}, out);
        if (status == 0) {
            std::string ignored;
            runCLI(cli, {"thaw", std::to_string(pid)}, ignored);
            return "frozen";
        }
        if (status == 1 && out.find("Protected system or self process cannot be frozen") != std::string::npos)
            return "protected";
        return "error " + std::to_string(status) + " " + out.substr(0, out.find('\n'));
    }
    hivelo::ProcessFreezeService service(stateFile);
    try {
        service.freezePID(pid, "PID " + std::to_string(pid), "pid:" + std::to_string(pid), std::nullopt, 0);
    } catch (const hivelo::ProcessFreezeError& error) {
        if (error.kind() == hivelo::ProcessFreezeError::Kind::protectedProcess) return "protected";
        return std::string("error ") + error.what();
    }
    service.thawPID(pid);
    return "frozen";
}

}  // namespace

// The freezer's two roles, after exec: "ancestors TOP STATE [CLI]" and "leader STATE [CLI]".
int freezer(int argc, char** argv) {
    const std::string role = argv[1];
    if (role == "ancestors" && argc >= 4) {
        const pid_t top = static_cast<pid_t>(std::atol(argv[2]));
        const std::string cli = argc > 4 ? argv[4] : "";
        platform::ProcfsProcessTable table;
        for (std::int32_t pid = ::getppid(); pid > 1 && pid != top;) {
            say("ancestor " + std::to_string(pid) + " " + tryFreeze(pid, argv[3], cli));
            auto info = table.read(pid);
            if (!info) break;
            pid = info->ppid;
        }
        return 0;
    }
    if (role == "leader" && argc >= 3) {
        const pid_t leader = ::getsid(0);
        say("leader " + std::to_string(leader) + " " + tryFreeze(leader, argv[2], argc > 3 ? argv[3] : ""));
        return 0;
    }
    return 2;
}

void become(const std::string& program, std::vector<std::string> arguments) {
    std::vector<char*> argv{const_cast<char*>(program.c_str())};
    for (auto& argument : arguments) argv.push_back(argument.data());
    argv.push_back(nullptr);
    ::execv(program.c_str(), argv.data());
    std::_Exit(6);
}

int main(int argc, char** argv) {
    if (argc >= 2 && (std::string(argv[1]) == "ancestors" || std::string(argv[1]) == "leader"))
        return freezer(argc, argv);
    if (argc < 4) return 2;
    const pid_t top = static_cast<pid_t>(std::atol(argv[1]));
    const std::string stateFile = argv[2];
    const std::string freezerProgram = argv[3];
    const std::string cli = argc > 4 ? argv[4] : "";
    dieWithParent(top);
    ::prctl(PR_SET_CHILD_SUBREAPER, 1);
    const pid_t s = ::getpid();

    const pid_t a = ::fork();
    if (a < 0) return 4;
    if (a == 0) {
        dieWithParent(s);
        ::setsid();
        const pid_t aPid = ::getpid();
        int gate[2];  // C2 waits for B's end: the write end closes when B is gone
        if (::pipe(gate) != 0) std::_Exit(4);
        const pid_t b = ::fork();
        if (b == 0) {
            dieWithParent(aPid);
            const pid_t bPid = ::getpid();
            const pid_t c = ::fork();
            if (c == 0) {
                dieWithParent(bPid);
                ::close(gate[0]);
                ::close(gate[1]);
                std::vector<std::string> arguments{"ancestors", std::to_string(top), stateFile};
                if (!cli.empty()) arguments.push_back(cli);
                become(freezerProgram, arguments);
            }
            while (::waitpid(c, nullptr, 0) < 0 && errno == EINTR) {
            }
            const pid_t c2 = ::fork();
            if (c2 == 0) {
                ::close(gate[1]);
                char byte;
                while (::read(gate[0], &byte, 1) < 0 && errno == EINTR) {
                }
                // B closes its files before the kernel hands its children to S.
                for (int i = 0; i < 2000 && ::getppid() != s; ++i) ::usleep(1000);
                dieWithParent(s);
                ::close(gate[0]);
                std::vector<std::string> arguments{"leader", stateFile};
                if (!cli.empty()) arguments.push_back(cli);
                become(freezerProgram, arguments);
            }
            std::_Exit(0);  // closes B's copy of the gate's write end
        }
        ::close(gate[0]);
        ::close(gate[1]);
        while (::waitpid(b, nullptr, 0) < 0 && errno == EINTR) {
        }
        for (;;) ::pause();
    }

    // S: reap C2 (adopted) once it has tried; A stays until the test ends S.
    for (;;) {
        int status = 0;
        const pid_t ended = ::waitpid(-1, &status, 0);
        if (ended < 0 && errno == EINTR) continue;
        if (ended < 0 || ended == a) return 5;
        // The only other child S ever gets is C2.
        break;
    }
    say("done");
    for (;;) ::pause();
}
