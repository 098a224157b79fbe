/*
 * Turns SIGTERM, SIGINT and SIGHUP into calls of a callback on an ordinary thread rather than
 * inside a signal handler. The handler only writes the signal number as one byte into a pipe whose
 * write end is published in wakeFd. A watch thread polls that pipe together with a second stop
 * pipe and passes each byte it reads to the callback. Since wakeFd and the signal dispositions are
 * process-wide, a second watch is refused while one runs. Destroying the watch restores the
 * default dispositions, clears wakeFd, wakes the thread through the stop pipe, joins it and closes
 * all four descriptors.
 */
#include "platform/termination_signals.h"

#include <atomic>
#include <cerrno>
#include <csignal>
#include <cstring>
#include <fcntl.h>
#include <poll.h>
#include <thread>
#include <unistd.h>

namespace platform {
namespace {

constexpr int kSignals[] = {SIGTERM, SIGINT, SIGHUP};

// The write end of the running watch's pipe; -1 while none runs. The handler may only touch
// this and write(2).
std::atomic<int> wakeFd{-1};

extern "C" void onTerminationSignal(int signalNumber) {
    // write(2) may change errno, and the interrupted code could be reading it, so it is put back
    // before returning.
    const int savedErrno = errno;
    const int fd = wakeFd.load();
    if (fd >= 0) {
        const unsigned char number = static_cast<unsigned char>(signalNumber);
        // The signal pipe is non-blocking, so when it is full the byte is dropped instead of
        // stalling the handler.
        [[maybe_unused]] const ssize_t written = ::write(fd, &number, 1);
    }
    errno = savedErrno;
}

class LinuxTerminationSignalWatch final : public TerminationSignalWatch {
public:
    LinuxTerminationSignalWatch(int signalPipe[2], int stopPipe[2], std::function<void(int)> onRequest)
        : signalRead_(signalPipe[0]), signalWrite_(signalPipe[1]), stopRead_(stopPipe[0]), stopWrite_(stopPipe[1]),
          onRequest_(std::move(onRequest)) {
        // Published before any handler is installed, so a signal that arrives right after
        // sigaction already finds the pipe.
        wakeFd.store(signalWrite_);
        for (int number : kSignals) {
            struct sigaction action {};
            action.sa_handler = onTerminationSignal;
            sigemptyset(&action.sa_mask);
            // SA_RESTART lets system calls the signal interrupts elsewhere resume instead of
            // failing with EINTR.
            action.sa_flags = SA_RESTART;
            ::sigaction(number, &action, nullptr);
        }
        // Started last, once every member that run() reads has been set.
        thread_ = std::thread([this] { run(); });
    }

    ~LinuxTerminationSignalWatch() override {
        // Default dispositions and wakeFd = -1 come before the descriptors are closed, so new
        // handler runs stop writing to the pipe first.
        for (int number : kSignals) ::signal(number, SIG_DFL);
        wakeFd.store(-1);
        const unsigned char stop = 0;
        // Any byte on the stop pipe makes run() return, whether or not signal bytes are still
        // pending.
        [[maybe_unused]] const ssize_t written = ::write(stopWrite_, &stop, 1);
        thread_.join();
        for (int fd : {signalRead_, signalWrite_, stopRead_, stopWrite_}) ::close(fd);
    }

private:
    void run() {
        for (;;) {
            pollfd fds[2] = {{signalRead_, POLLIN, 0}, {stopRead_, POLLIN, 0}};
            if (::poll(fds, 2, -1) < 0) {
                if (errno == EINTR) continue;
                return;
            }
            // Stop is checked before the signal pipe, so signals still queued at stop time are not
            // delivered.
            if (fds[1].revents) return;
            unsigned char number = 0;
            // Only one byte is read per wakeup, so several pending signals reach onRequest_ one
            // per loop, in order.
            if (fds[0].revents && ::read(signalRead_, &number, 1) == 1) onRequest_(number);
        }
    }

    int signalRead_, signalWrite_, stopRead_, stopWrite_;
    std::function<void(int)> onRequest_;
    std::thread thread_;
};

}  // namespace

std::unique_ptr<TerminationSignalWatch> watchTerminationSignals(std::function<void(int)> onRequest,
                                                                std::string* whyNot) {
    // wakeFd stays at -1 until a watch is constructed, so this is also the check that no watch
    // runs.
    if (wakeFd.load() >= 0) {
        if (whyNot) *whyNot = "a termination-signal watch already runs";
        return nullptr;
    }
    int signalPipe[2];
    int stopPipe[2];
    // Only the signal pipe is non-blocking, because the handler writes to it; the stop pipe gets a
    // single write from the destructor.
    if (::pipe2(signalPipe, O_CLOEXEC | O_NONBLOCK) != 0) {
        if (whyNot) *whyNot = std::string("pipe: ") + std::strerror(errno);
        return nullptr;
    }
    if (::pipe2(stopPipe, O_CLOEXEC) != 0) {
        if (whyNot) *whyNot = std::string("pipe: ") + std::strerror(errno);
        ::close(signalPipe[0]);
        ::close(signalPipe[1]);
        return nullptr;
    }
    // The watch takes ownership of all four descriptors and closes them in its destructor.
    return std::make_unique<LinuxTerminationSignalWatch>(signalPipe, stopPipe, std::move(onRequest));
}

}  // namespace platform
