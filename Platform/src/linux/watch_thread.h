#pragma once
// A background thread that waits on file descriptors and can be stopped at any moment, even
// from inside its own callback. Used by the pressure-event stream and the mount watcher.
#include <atomic>
#include <functional>
#include <memory>
#include <thread>

namespace platform::detail {

// What the thread body sees: an eventfd to poll beside its own descriptors, and the flag.
class StopSignal {
public:
    StopSignal();
    ~StopSignal();
    StopSignal(const StopSignal&) = delete;
    StopSignal& operator=(const StopSignal&) = delete;

    int fd() const { return fd_; }
    bool requested() const { return requested_.load(std::memory_order_acquire); }
    void request();

private:
    int fd_ = -1;
    std::atomic<bool> requested_{false};
};

class WatchThread {
public:
    // Runs `body` on a new thread; the body returns once the signal is requested.
    // Throws std::system_error when no thread or eventfd can be made.
    explicit WatchThread(std::function<void(const StopSignal&)> body);
    ~WatchThread() { stop(); }
    WatchThread(const WatchThread&) = delete;
    WatchThread& operator=(const WatchThread&) = delete;

    // Requests the stop and joins. Called from the thread itself (a callback stopping its own
    // watch) it detaches instead: the body and its captures stay alive in the shared state
    // until the body has returned, and no further callback runs. Owners call it from one
    // thread at a time (the watch's owner, or the callback).
    void stop();

private:
    struct State {
        StopSignal signal;
        std::function<void(const StopSignal&)> body;
    };
    std::shared_ptr<State> state_;
    std::thread thread_;
};

}  // namespace platform::detail
