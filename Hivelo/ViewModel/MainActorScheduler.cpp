/*
 * ScheduledJob and TaskHandle are handles to shared state: their copies point to the same flag or
 * State. Default-constructed handles have no state, so cancel does nothing, isCancelled is false,
 * and a TaskHandle reports itself finished.
 */
#include "Hivelo/ViewModel/MainActorScheduler.h"

#include <utility>

namespace hivelo {

ScheduledJob ScheduledJob::make() {
    ScheduledJob job;
    // The flag is atomic so any thread can cancel while the main actor reads it; the release store
    // pairs with the acquire load.
    job.cancelled_ = std::make_shared<std::atomic<bool>>(false);
    return job;
}

void ScheduledJob::cancel() const {
    if (cancelled_) cancelled_->store(true, std::memory_order_release);
}

bool ScheduledJob::isCancelled() const { return cancelled_ && cancelled_->load(std::memory_order_acquire); }

TaskHandle TaskHandle::start() {
    TaskHandle handle;
    handle.state_ = std::make_shared<State>();
    return handle;
}

void TaskHandle::cancel() const {
    if (!state_) return;
    // The stop is requested before pendingWait is read, and setPendingWait stores the wait before
    // it checks isCancelled. Whichever order the two calls run in, the pending wait ends up
    // cancelled.
    state_->stop.request_stop();
    ScheduledJob wait;
    {
        std::lock_guard lock(state_->mutex);
        wait = state_->pendingWait;
    }
    // The copy is taken under the lock but cancelled outside it.
    wait.cancel();
}

bool TaskHandle::isCancelled() const { return state_ && state_->stop.stop_requested(); }

std::stop_token TaskHandle::stopToken() const { return state_ ? state_->stop.get_token() : std::stop_token(); }

void TaskHandle::setPendingWait(ScheduledJob job) const {
    if (!state_) return;
    {
        std::lock_guard lock(state_->mutex);
        state_->pendingWait = job;
    }
    // A cancel that came in between still reaches the new wait.
    if (isCancelled()) job.cancel();
}

void TaskHandle::finish() const {
    if (!state_) return;
    {
        std::lock_guard lock(state_->mutex);
        state_->finished = true;
    }
    // Notifies after the lock is released, so woken waiters do not block on it straight away.
    state_->finishedChanged.notify_all();
}

bool TaskHandle::isFinished() const {
    if (!state_) return true;
    std::lock_guard lock(state_->mutex);
    return state_->finished;
}

bool TaskHandle::waitUntilFinished(std::chrono::milliseconds timeout) const {
    if (!state_) return true;
    std::unique_lock lock(state_->mutex);
    // The predicate guards against spurious wakeups. The call returns false when the timeout
    // passes with the work still unfinished.
    return state_->finishedChanged.wait_for(lock, timeout, [&] { return state_->finished; });
}

}  // namespace hivelo
