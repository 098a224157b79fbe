/*
 * Starts a private Xvfb in a forked child and learns its display through a pipe: the child hands
 * an inherited write end to -displayfd, and the parent reads until a newline arrives or ten
 * seconds pass. The destructor wakes, terminates and reaps the child, escalating to SIGKILL; stop
 * and resume send SIGSTOP and SIGCONT to it. findProgramInPath searches $PATH, or /usr/bin:/bin
 * when PATH is unset.
 */
#include "Platform/testing/xvfb_server.h"

#include <chrono>
#include <csignal>
#include <cstdlib>
#include <fcntl.h>
#include <filesystem>
#include <poll.h>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>

namespace platform::testing {

std::string findProgramInPath(const std::string& name) {
    const char* path = std::getenv("PATH");
    const std::string list = path ? path : "/usr/bin:/bin";
    std::size_t pos = 0;
    while (pos <= list.size()) {
        std::size_t end = list.find(':', pos);
        if (end == std::string::npos) end = list.size();
        const std::filesystem::path candidate = std::filesystem::path(list.substr(pos, end - pos)) / name;
        // An empty entry, as in "/a::/b" or after a trailing colon, gives a bare name with no
        // folder and is skipped.
        if (!candidate.parent_path().empty() && ::access(candidate.c_str(), X_OK) == 0) return candidate.string();
        pos = end + 1;
    }
    return {};
}

XvfbServer::XvfbServer(const std::string& screen) {
    const std::string program = findProgramInPath("Xvfb");
    if (program.empty()) {
        why_ = "Xvfb is not installed (apt-get install xvfb)";
        return;
    }
    int fds[2];
    if (::pipe2(fds, O_CLOEXEC) != 0) {
        why_ = "pipe failed";
        return;
    }
    pid_ = ::fork();
    if (pid_ == 0) {
        // The pipe is close-on-exec, so only this copy survives exec, and its number is what Xvfb
        // is told.
        const int out = ::dup(fds[1]);  // without close-on-exec, for -displayfd
        const int null = ::open("/dev/null", O_RDWR);
        ::dup2(null, 0);
        ::dup2(null, 1);
        ::dup2(null, 2);
        const std::string fd = std::to_string(out);
        ::execl(program.c_str(), "Xvfb", "-displayfd", fd.c_str(), "-nolisten", "tcp", "-screen", "0", screen.c_str(),
                static_cast<char*>(nullptr));
        ::_exit(127);
    }
    ::close(fds[1]);
    if (pid_ < 0) {
        ::close(fds[0]);
        why_ = "fork failed";
        return;
    }
    // Xvfb writes its display number once it accepts connections.
    std::string number;
    // The parent closed its write end above, so an Xvfb that exits without writing ends the read
    // with 0 instead of waiting out the deadline.
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
    while (number.empty() || number.back() != '\n') {
        const auto left =
            std::chrono::duration_cast<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now());
        pollfd p{fds[0], POLLIN, 0};
        if (left.count() <= 0 || ::poll(&p, 1, static_cast<int>(left.count())) <= 0) break;
        char buf[16];
        const ssize_t n = ::read(fds[0], buf, sizeof buf);
        if (n <= 0) break;
        number.append(buf, static_cast<std::size_t>(n));
    }
    ::close(fds[0]);
    if (number.empty() || number.back() != '\n') {
        why_ = "Xvfb did not start";
        return;
    }
    number.pop_back();
    display_ = ":" + number;
}

XvfbServer::~XvfbServer() {
    if (pid_ <= 0) return;
    ::kill(pid_, SIGCONT);  // a test may have left it stopped
    ::kill(pid_, SIGTERM);
    // 200 checks 10 ms apart give Xvfb about two seconds to exit on SIGTERM before it is killed.
    for (int i = 0; i < 200; ++i) {
        if (::waitpid(pid_, nullptr, WNOHANG) == pid_) return;
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    ::kill(pid_, SIGKILL);
    ::waitpid(pid_, nullptr, 0);
}

void XvfbServer::stop() {
    if (pid_ > 0) ::kill(pid_, SIGSTOP);
}

void XvfbServer::resume() {
    if (pid_ > 0) ::kill(pid_, SIGCONT);
}

}  // namespace platform::testing
