#pragma once
// The main actor in virtual time for tests: nothing runs until the test drives the scheduler,
// delays pass when the test advances the clock, and detached work runs on the test's thread
// (or is held back, to catch a tick in flight).
#include "Hivelo/ViewModel/MainActorScheduler.h"

#include <chrono>
#include <cstdint>
#include <deque>
#include <mutex>
#include <vector>

namespace viewmodeltest {

class VirtualTimeScheduler final : public hivelo::MainActorScheduler {
public:
    // 2026-03-01T09:00:00Z.
    static constexpr std::chrono::system_clock::time_point kStart{std::chrono::seconds(1'772'355'600)};

    void post(Job job) override;
    hivelo::ScheduledJob postAfter(std::chrono::nanoseconds delay, Job job) override;
    void runDetached(hivelo::TaskPriority priority, Job work) override;
    std::chrono::system_clock::time_point now() const override;

    // Runs everything due now (and the detached work, unless held) until nothing is left.
    void runReady();
    // Moves the clock forward job by job, running each as it falls due, then runs what is ready.
    void advance(std::chrono::nanoseconds by);
    void advanceSeconds(double seconds) {
        advance(std::chrono::nanoseconds(static_cast<std::int64_t>(seconds * 1e9)));
    }
    std::chrono::nanoseconds elapsed() const;
    double elapsedSeconds() const { return std::chrono::duration<double>(elapsed()).count(); }

    // While held, detached work waits until released.
    void holdDetachedWork(bool hold);
    std::size_t heldDetachedWorkCount() const;
    // The priority of every piece of detached work, in the order it was started.
    std::vector<hivelo::TaskPriority> detachedPriorities() const;

private:
    struct Entry {
        std::chrono::nanoseconds due;
        std::uint64_t sequence;
        Job job;
        hivelo::ScheduledJob handle;
    };
    bool runOneDue();

    mutable std::mutex mutex_;
    std::chrono::nanoseconds elapsed_{0};
    std::uint64_t nextSequence_ = 0;
    std::vector<Entry> entries_;
    std::deque<Job> detached_;
    std::vector<hivelo::TaskPriority> priorities_;
    bool holdDetached_ = false;
};

}  // namespace viewmodeltest
