#include "Platform/src/linux/watch_thread.h"

#include <cerrno>
#include <cstdint>
#include <system_error>
#include <sys/eventfd.h>
#include <unistd.h>

namespace platform::detail {

StopSignal::StopSignal() {
    fd_ = ::eventfd(0, EFD_CLOEXEC | EFD_NONBLOCK);
    if (fd_ < 0) throw std::system_error(errno, std::generic_category(), "eventfd");
}

StopSignal::~StopSignal() {
    if (fd_ >= 0) ::close(fd_);
}

void StopSignal::request() {
    requested_.store(true, std::memory_order_release);
    std::uint64_t one = 1;
    // A full counter (EAGAIN) is already readable, which is all the waiter needs.
    while (::write(fd_, &one, sizeof one) < 0 && errno == EINTR) {
    }
}

WatchThread::WatchThread(std::function<void(const StopSignal&)> body) : state_(std::make_shared<State>()) {
    state_->body = std::move(body);
    // The thread keeps the state alive on its own, so a detached thread never outlives it.
    thread_ = std::thread([state = state_] { state->body(state->signal); });
}

void WatchThread::stop() {
    if (!state_) return;
    state_->signal.request();
    if (thread_.joinable()) {
        if (thread_.get_id() == std::this_thread::get_id())
            thread_.detach();
        else
            thread_.join();
    }
    state_.reset();
}

}  // namespace platform::detail
