/*
 * Implements the hand-drained main-actor queue and the routing of jobs to a bound executor or to
 * the default queue. Each post stamps its job with a due time from the injected clock and a rising
 * sequence number, then wakes any waiter. takeDueJob removes the earliest due entry, breaking ties
 * by sequence, so runReady and runUntil take jobs one at a time and never hold the lock while a
 * job runs. QuilMainActor reads the bound executor under a separate mutex, and the scoped binding
 * swaps an executor in and puts the earlier one back when it is destroyed.
 */
#include "QuilKit/Foundation/QuilMainActor.h"

#include <algorithm>
#include <utility>

namespace quil {

QuilMainActorQueue::QuilMainActorQueue(Clock clock)
    : clock_(clock ? std::move(clock) : Clock([] { return std::chrono::steady_clock::now(); })) {}

void QuilMainActorQueue::post(QuilMainActorJob job) { postAfter(std::chrono::steady_clock::duration::zero(), std::move(job)); }

void QuilMainActorQueue::postAfter(std::chrono::steady_clock::duration delay, QuilMainActorJob job) {
    if (!job) return;
    // A negative delay is clamped to zero, so a job is never due before the moment it was posted.
    auto due = clock_() + std::max(delay, std::chrono::steady_clock::duration::zero());
    {
        std::lock_guard lock(mutex_);
        // The sequence rises with each post, which makes jobs with equal due times run in posting
        // order.
        entries_.push_back({due, nextSequence_++, std::move(job)});
    }
    // The notify happens after the lock is released, so a runUntil waiter that wakes already finds
    // the entry in place.
    changed_.notify_all();
}

std::optional<QuilMainActorJob> QuilMainActorQueue::takeDueJob() {
    std::lock_guard lock(mutex_);
    auto now = clock_();
    auto best = entries_.end();
    // The vector is unsorted, so the whole list is scanned. For example, with now at t=6 and
    // entries (due 5, seq 3) and (due 5, seq 1), the entry with seq 1 is chosen.
    for (auto it = entries_.begin(); it != entries_.end(); ++it) {
        if (it->due > now) continue;
        if (best == entries_.end() || it->due < best->due || (it->due == best->due && it->sequence < best->sequence))
            best = it;
    }
    if (best == entries_.end()) return std::nullopt;
    // The job is moved out and its entry erased under the lock, so each entry is handed out once.
    QuilMainActorJob job = std::move(best->job);
    entries_.erase(best);
    return job;
}

std::size_t QuilMainActorQueue::runReady() {
    std::size_t ran = 0;
    // Each pass takes a fresh job, so a zero-delay job posted by a running job still runs in this
    // same call. The loop ends only when nothing is due.
    while (auto job = takeDueJob()) {
        (*job)();
        ++ran;
    }
    return ran;
}

bool QuilMainActorQueue::runUntil(const std::function<bool()>& done, std::chrono::steady_clock::duration timeout) {
    const auto deadline = clock_() + timeout;
    while (!done()) {
        if (auto job = takeDueJob()) {
            (*job)();
            continue;
        }
        auto now = clock_();
        if (now >= deadline) break;
        std::unique_lock lock(mutex_);
        auto wakeAt = deadline;
        // Sleeps until the earliest entry falls due or the deadline passes, whichever comes first.
        // A post notifies changed_ and cuts the wait short.
        for (auto& entry : entries_) wakeAt = std::min(wakeAt, entry.due);
        // An entry that fell due since takeDueJob returned sends the loop around again instead of
        // waiting for zero time.
        if (wakeAt <= now) continue;
        changed_.wait_for(lock, wakeAt - now);
    }
    // done() is checked once more, so a job that meets the condition just before the deadline
    // still gives true.
    return done();
}

std::size_t QuilMainActorQueue::pendingCount() const {
    std::lock_guard lock(mutex_);
    return entries_.size();
}

std::optional<std::chrono::steady_clock::time_point> QuilMainActorQueue::nextDueTime() const {
    std::lock_guard lock(mutex_);
    std::optional<std::chrono::steady_clock::time_point> next;
    for (auto& entry : entries_)
        if (!next || entry.due < *next) next = entry.due;
    return next;
}

namespace {

std::mutex bindingMutex;
std::shared_ptr<QuilMainActorExecutor>& boundExecutor() {
    static std::shared_ptr<QuilMainActorExecutor> executor;
    return executor;
}

// Copies the shared_ptr under the lock, so the executor stays alive while a job is posted to it
// even if another thread rebinds at the same moment.
std::shared_ptr<QuilMainActorExecutor> currentExecutor() {
    std::lock_guard lock(bindingMutex);
    return boundExecutor();
}

}  // namespace

void QuilMainActor::bind(std::shared_ptr<QuilMainActorExecutor> executor) {
    std::lock_guard lock(bindingMutex);
    boundExecutor() = std::move(executor);
}

void QuilMainActor::post(QuilMainActorJob job) {
    if (auto executor = currentExecutor()) executor->post(std::move(job));
    else defaultQueue().post(std::move(job));
}

void QuilMainActor::postAfter(std::chrono::steady_clock::duration delay, QuilMainActorJob job) {
    if (auto executor = currentExecutor()) executor->postAfter(delay, std::move(job));
    else defaultQueue().postAfter(delay, std::move(job));
}

QuilMainActorQueue& QuilMainActor::defaultQueue() {
    // Never destroyed: bus threads may still post while the process exits.
    static auto* queue = new QuilMainActorQueue();
    return *queue;
}

QuilScopedMainActorBinding::QuilScopedMainActorBinding(std::shared_ptr<QuilMainActorExecutor> executor) {
    std::lock_guard lock(bindingMutex);
    // Keeps whatever was bound before, possibly null, to put back later.
    previous_ = std::exchange(boundExecutor(), std::move(executor));
}

QuilScopedMainActorBinding::~QuilScopedMainActorBinding() {
    std::lock_guard lock(bindingMutex);
    // Restores the earlier executor whatever was bound in the meantime. Guards destroyed in
    // reverse order therefore unwind nested bindings level by level.
    boundExecutor() = std::move(previous_);
}

}  // namespace quil
