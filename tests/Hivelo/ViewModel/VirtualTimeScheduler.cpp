/*
 * Runs a virtual clock that moves only when the test calls advance(); nothing else changes
 * elapsed_. postAfter stores each job in entries_ with a due time counted from elapsed_ and a
 * sequence number, while runDetached queues work in detached_ and keeps its priority in
 * priorities_. runOneDue takes one job under the mutex and calls it after releasing the mutex, so
 * a job can post more work without deadlocking. runReady repeats that until nothing is due, and
 * advance steps the clock from one due time to the next until it reaches its target.
 */
#include "VirtualTimeScheduler.h"

#include <algorithm>
#include <utility>

namespace viewmodeltest {

void VirtualTimeScheduler::post(Job job) { postAfter(std::chrono::nanoseconds::zero(), std::move(job)); }

hivelo::ScheduledJob VirtualTimeScheduler::postAfter(std::chrono::nanoseconds delay, Job job) {
    auto handle = hivelo::ScheduledJob::make();
    std::lock_guard lock(mutex_);
    // A negative delay counts as zero, so no job is due before the current time. The sequence
    // number breaks ties, so jobs due at the same moment run in the order they were posted.
    entries_.push_back({elapsed_ + std::max(delay, std::chrono::nanoseconds::zero()), nextSequence_++, std::move(job),
                        handle});
    return handle;
}

void VirtualTimeScheduler::runDetached(hivelo::TaskPriority priority, Job work) {
    std::lock_guard lock(mutex_);
    priorities_.push_back(priority);
    detached_.push_back(std::move(work));
}

std::chrono::system_clock::time_point VirtualTimeScheduler::now() const {
    return kStart + std::chrono::duration_cast<std::chrono::system_clock::duration>(elapsed());
}

std::chrono::nanoseconds VirtualTimeScheduler::elapsed() const {
    std::lock_guard lock(mutex_);
    return elapsed_;
}

bool VirtualTimeScheduler::runOneDue() {
    Job job;
    {
        std::lock_guard lock(mutex_);
        // Detached work goes before any timed entry unless it is held; while it is held, timed
        // entries still run.
        if (!holdDetached_ && !detached_.empty()) {
            job = std::move(detached_.front());
            detached_.pop_front();
        } else {
            auto best = entries_.end();
            for (auto it = entries_.begin(); it != entries_.end(); ++it) {
                if (it->due > elapsed_) continue;
                if (best == entries_.end() || it->due < best->due ||
                    (it->due == best->due && it->sequence < best->sequence))
                    best = it;
            }
            if (best == entries_.end()) return false;
            hivelo::ScheduledJob handle = best->handle;
            job = std::move(best->job);
            entries_.erase(best);
            // A cancelled job is dropped without running, yet the call still returns true so that
            // runReady keeps draining.
            if (handle.isCancelled()) return true;
        }
    }
    job();
    return true;
}

void VirtualTimeScheduler::runReady() {
    while (runOneDue()) {
    }
}

void VirtualTimeScheduler::advance(std::chrono::nanoseconds by) {
    std::chrono::nanoseconds target;
    {
        std::lock_guard lock(mutex_);
        target = elapsed_ + by;
    }
    for (;;) {
        runReady();
        std::lock_guard lock(mutex_);
        std::chrono::nanoseconds next = target;
        bool found = false;
        // Finds the earliest entry due by the target. For example, from 0 s, advance(10 s) with
        // entries at 3 s and 7 s sets the clock to 3 s and runs that entry (plus anything it posts
        // that is already due), then 7 s, then finds nothing and stops at 10 s.
        for (const auto& entry : entries_)
            if (entry.due <= target && (!found || entry.due < next)) {
                next = entry.due;
                found = true;
            }
        if (!found) {
            elapsed_ = target;
            break;
        }
        // The max stops the clock from moving backwards.
        elapsed_ = std::max(elapsed_, next);
    }
    runReady();
}

void VirtualTimeScheduler::holdDetachedWork(bool hold) {
    std::lock_guard lock(mutex_);
    holdDetached_ = hold;
}

std::size_t VirtualTimeScheduler::heldDetachedWorkCount() const {
    std::lock_guard lock(mutex_);
    return detached_.size();
}

std::vector<hivelo::TaskPriority> VirtualTimeScheduler::detachedPriorities() const {
    std::lock_guard lock(mutex_);
    return priorities_;
}

}  // namespace viewmodeltest
