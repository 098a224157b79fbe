#pragma once
// The main actor: the one thread on which the kit runs handlers that belong to the user
// interface. The kit never assumes Qt; the application binds the hook to its event loop
// (posting to the GUI thread), tests bind a queue they run by hand, and a program without an
// event loop drains the default queue itself.
#include <chrono>
#include <condition_variable>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <vector>

namespace quil {

using QuilMainActorJob = std::function<void()>;

class QuilMainActorExecutor {
public:
    virtual ~QuilMainActorExecutor() = default;
    // Runs the job on the main actor later (never inside the call), in posting order.
    virtual void post(QuilMainActorJob job) = 0;
    // Runs the job on the main actor once `delay` has passed on the monotonic clock.
    virtual void postAfter(std::chrono::steady_clock::duration delay, QuilMainActorJob job) = 0;
};

// A main-actor queue drained by its owner: jobs run in the order of their due time, jobs due
// at the same time in posting order. The clock is injectable so tests can step through delays
// without waiting.
class QuilMainActorQueue final : public QuilMainActorExecutor {
public:
    using Clock = std::function<std::chrono::steady_clock::time_point()>;

    explicit QuilMainActorQueue(Clock clock = nullptr);

    void post(QuilMainActorJob job) override;
    void postAfter(std::chrono::steady_clock::duration delay, QuilMainActorJob job) override;

    // Runs every job that is due now, including due jobs that those jobs post. Returns how many ran.
    std::size_t runReady();

    // Runs jobs as they fall due until `done` returns true (checked after every job) or
    // `timeout` has passed on the queue's clock. Returns `done()`. Waits for real time, so it is
    // meant for the real clock.
    bool runUntil(const std::function<bool()>& done, std::chrono::steady_clock::duration timeout);

    std::size_t pendingCount() const;
    std::optional<std::chrono::steady_clock::time_point> nextDueTime() const;

private:
    struct Entry {
        std::chrono::steady_clock::time_point due;
        std::uint64_t sequence;
        QuilMainActorJob job;
    };
    std::optional<QuilMainActorJob> takeDueJob();

    Clock clock_;
    mutable std::mutex mutex_;
    std::condition_variable changed_;
    std::vector<Entry> entries_;
    std::uint64_t nextSequence_ = 0;
};

class QuilMainActor {
public:
    // Puts an executor in place (the application's event loop); none returns to the default queue.
    static void bind(std::shared_ptr<QuilMainActorExecutor> executor);

    static void post(QuilMainActorJob job);
    static void postAfter(std::chrono::steady_clock::duration delay, QuilMainActorJob job);

    // Where jobs go while nothing is bound. A program without an event loop drains it with
    // runUntil on its main thread.
    static QuilMainActorQueue& defaultQueue();
};

// Binds an executor for the guard's lifetime and restores the previous one afterwards.
class QuilScopedMainActorBinding {
public:
    explicit QuilScopedMainActorBinding(std::shared_ptr<QuilMainActorExecutor> executor);
    ~QuilScopedMainActorBinding();
    QuilScopedMainActorBinding(const QuilScopedMainActorBinding&) = delete;
    QuilScopedMainActorBinding& operator=(const QuilScopedMainActorBinding&) = delete;

private:
    std::shared_ptr<QuilMainActorExecutor> previous_;
};

}  // namespace quil
