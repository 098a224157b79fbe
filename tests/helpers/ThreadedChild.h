#pragma once
// The helper freeze_threads started with one more thread, its main thread optionally waiting in
// vfork; the second thread's id is read from its standard output. Killed and reaped on the way out,
// stopped or not.
#include <cerrno>
#include <csignal>
#include <cstdlib>
#include <fcntl.h>
#include <spawn.h>
#include <string>
#include <sys/types.h>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

extern char** environ;

namespace testchildren {

class ThreadedChild {
public:
    explicit ThreadedChild(bool inVfork) {
        int out[2];
        if (::pipe2(out, O_CLOEXEC) != 0) return;
        posix_spawn_file_actions_t actions;
        posix_spawn_file_actions_init(&actions);
        posix_spawn_file_actions_adddup2(&actions, out[1], STDOUT_FILENO);
        const std::string program = TEST_HELPERS_DIR "/freeze_threads";
        std::vector<std::string> args{program, std::to_string(::getpid()), "1"};
        if (inVfork) args.push_back("vfork");
        std::vector<char*> argv;
        for (auto& a : args) argv.push_back(a.data());
        argv.push_back(nullptr);
        if (::posix_spawn(&pid, program.c_str(), &actions, nullptr, argv.data(), environ) != 0) pid = -1;
        posix_spawn_file_actions_destroy(&actions);
        ::close(out[1]);
        std::string line;
        char c = 0;
        while (pid > 0 && ::read(out[0], &c, 1) == 1 && c != '\n') line += c;
        ::close(out[0]);
        thread = std::atoi(line.c_str());
    }
    ~ThreadedChild() {
        if (pid > 0) {
            ::kill(pid, SIGCONT);
            ::kill(pid, SIGKILL);
            while (::waitpid(pid, nullptr, 0) < 0 && errno == EINTR) {
            }
        }
    }
    ThreadedChild(const ThreadedChild&) = delete;
    ThreadedChild& operator=(const ThreadedChild&) = delete;

    pid_t pid = -1;
    pid_t thread = 0;  // the second thread
};

}  // namespace testchildren
