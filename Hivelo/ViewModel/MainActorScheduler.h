#pragma once
// The main actor of the application: the one thread that owns the view model's state. Work
// reaches it in three ways: posted, posted after a delay (a handle cancels it), or run detached
// on a worker pool, from where it posts its result back. The application binds the scheduler to
// the Qt event loop; tests bind a virtual-time scheduler, so delays pass without waiting.
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <functional>
#include <memory>
#include <mutex>
#include <stop_token>

namespace hivelo {

// How urgent detached work is. Background work yields to everything else on the machine.
enum class TaskPriority { userInitiated, utility, background };

// One delayed job. Cancelling it before it runs keeps it from running; copies share the job.
class ScheduledJob {
public:
    ScheduledJob() = default;  // no job
    static ScheduledJob make();

    void cancel() const;
    bool isCancelled() const;
    bool isEmpty() const { return !cancelled_; }

private:
    std::shared_ptr<std::atomic<bool>> cancelled_;
};

// A long-lived task held in a property: its work looks at the stop token, its waits are
// cancelled with it, and an owner that must not go on while the work runs (the quit) can wait
// for the work to say it finished. Copies share the task.
class TaskHandle {
public:
    TaskHandle() = default;  // no task
    static TaskHandle start();

    explicit operator bool() const { return state_ != nullptr; }

    // Requests a stop and cancels the wait the task is in, if any. Any thread.
    void cancel() const;
    bool isCancelled() const;
    std::stop_token stopToken() const;

    // The delay the task waits in now; cancelling the task cancels it.
    void setPendingWait(ScheduledJob job) const;

    // The task's work has ended (called by the work, from any thread).
    void finish() const;
    bool isFinished() const;
    // True when the work finished within `timeout`; an empty handle counts as finished.
    bool waitUntilFinished(std::chrono::milliseconds timeout) const;

private:
    struct State {
        std::stop_source stop;
        mutable std::mutex mutex;
        std::condition_variable finishedChanged;
        bool finished = false;
        ScheduledJob pendingWait;
    };
    std::shared_ptr<State> state_;
};

class MainActorScheduler {
public:
    using Job = std::function<void()>;

    // An implementation waits in its destructor for the detached work it started, so that work
    // may post back through a plain pointer to the scheduler for as long as it runs.
    virtual ~MainActorScheduler() = default;

    // Runs the job on the main actor later, never inside the call, in posting order. Any thread.
    virtual void post(Job job) = 0;
    // Runs the job on the main actor once `delay` has passed, unless the handle was cancelled
    // first. Any thread.
    virtual ScheduledJob postAfter(std::chrono::nanoseconds delay, Job job) = 0;
    // Runs `work` on a worker thread. The work must not touch main-actor state and must not
    // throw; it hands its result back with post().
    virtual void runDetached(TaskPriority priority, Job work) = 0;

    // The main actor's wall-clock time.
    virtual std::chrono::system_clock::time_point now() const = 0;
};

}  // namespace hivelo
