/*
 * Connects the platform pressure-event stream to one callback and filters each level through
 * State::admit. State lives in a shared_ptr, and the stream's handler holds only a weak_ptr, so an
 * event after destruction finds no state and returns. The lock guards the source, the last level
 * and the last report time. The callback runs after the lock is released, which is why it may call
 * stop().
 */
#include "HiveloCore/Memory/KernelPressureEventObserver.h"

#include "platform/pressure_events.h"

#include <mutex>
#include <optional>

namespace hivelo {

using SteadyTime = std::chrono::steady_clock::time_point;

struct KernelPressureEventObserver::State {
    std::mutex lock;
    std::unique_ptr<platform::PressureEventStream> source;
    MemoryPressureLevel lastLevel = MemoryPressureLevel::normal;
    std::optional<SteadyTime> lastDispatchedAt;  // none stands for the distant past
    double debounceSeconds = 0.25;
    Clock clock;

    // Under the lock: whether to report `level`, remembering it when so.
    bool admit(MemoryPressureLevel level) {
        SteadyTime now = clock();
        // warning→critical is a rise, critical→critical is not, and critical→warning is a fall.
        bool rising = (level == MemoryPressureLevel::warning && lastLevel == MemoryPressureLevel::normal) ||
                      (level == MemoryPressureLevel::critical && lastLevel != MemoryPressureLevel::critical);
        // Compared in floating seconds so that a huge debounce cannot overflow a duration.
        bool settled = !lastDispatchedAt ||
                       std::chrono::duration<double>(now - *lastDispatchedAt).count() >= debounceSeconds;
        // A repeat of the same level is never reported. Example with 0.25 s: critical at 0 and
        // warning at 0.1 gives no report for the warning; another warning at 0.3 is reported.
        bool report = rising || (level != lastLevel && settled);
        if (report) {
            lastLevel = level;
            lastDispatchedAt = now;
        }
        return report;
    }
};

KernelPressureEventObserver::KernelPressureEventObserver(double debounceSeconds, Clock clock)
    : state_(std::make_shared<State>()) {
    // The >= comparison is false for NaN, so NaN takes the 0.25 branch.
    state_->debounceSeconds = debounceSeconds >= 0.25 ? debounceSeconds : 0.25;  // NaN fails the test too
    state_->clock = clock ? std::move(clock) : Clock([] { return std::chrono::steady_clock::now(); });
}

KernelPressureEventObserver::~KernelPressureEventObserver() { stop(); }

MemoryPressureLevel KernelPressureEventObserver::levelFromEvents(unsigned events) {
    if ((events & platform::kPressureEventCritical) != 0) return MemoryPressureLevel::critical;
    if ((events & platform::kPressureEventWarning) != 0) return MemoryPressureLevel::warning;
    return MemoryPressureLevel::normal;
}

void KernelPressureEventObserver::start(std::function<void(MemoryPressureLevel)> onPressureTransition) {
    std::lock_guard guard(state_->lock);
    // A second start keeps the first callback.
    if (state_->source) return;
    std::weak_ptr<State> weak = state_;
    state_->source = platform::pressureEvents().start(
        [weak, callback = std::move(onPressureTransition)](unsigned events) {
            // Once the observer is destroyed the lock fails and the event is dropped.
            auto state = weak.lock();
            if (!state) return;
            MemoryPressureLevel level = levelFromEvents(events);
            bool report;
            {
                std::lock_guard guard(state->lock);
                report = state->admit(level);
            }
            if (report && callback) callback(level);
        });
}

void KernelPressureEventObserver::stop() {
    std::unique_ptr<platform::PressureEventStream> source;
    {
        std::lock_guard guard(state_->lock);
        // The source is moved out under the lock, so a concurrent stop or isStarted sees it gone
        // at once.
        source = std::move(state_->source);
    }
    // Outside the lock: stopping waits for a handler that may be waiting for the lock.
    if (source) source->stop();
}

double KernelPressureEventObserver::debounceSeconds() const { return state_->debounceSeconds; }

bool KernelPressureEventObserver::isStarted() const {
    std::lock_guard guard(state_->lock);
    return state_->source != nullptr;
}

}  // namespace hivelo
