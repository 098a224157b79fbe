#pragma once
// Hands each meaningful change of the kernel's memory-pressure level to one callback: a rise
// at once, a fall or sideways move only when the last report is at least the debounce old,
// so a flickering level does not flood the receiver.
#include "HiveloCore/Memory/MemoryPressureLevel.h"

#include <chrono>
#include <functional>
#include <memory>

namespace hivelo {

class KernelPressureEventObserver {
public:
    // The debounce is measured on a monotonic clock; tests put their own in place.
    using Clock = std::function<std::chrono::steady_clock::time_point()>;

    // Values below 0.25 s, and NaN, become 0.25 s.
    explicit KernelPressureEventObserver(double debounceSeconds, Clock clock = {});
    // Stops the source; no callback runs once the observer is gone.
    ~KernelPressureEventObserver();
    KernelPressureEventObserver(const KernelPressureEventObserver&) = delete;
    KernelPressureEventObserver& operator=(const KernelPressureEventObserver&) = delete;

    // Installs the pressure source (platform::pressureEvents()) unless one is installed, in
    // which case nothing happens and this callback is not used. The callback runs on the
    // source's own thread, never while the observer's lock is held.
    void start(std::function<void(MemoryPressureLevel)> onPressureTransition);
    // Removes the source; the remembered level and report time stay. Callable from any
    // thread, also from the callback.
    void stop();

    double debounceSeconds() const;
    bool isStarted() const;

    // critical when the events hold the critical bit, else warning when they hold the warning
    // bit, else normal.
    static MemoryPressureLevel levelFromEvents(unsigned events);

private:
    struct State;
    // Shared with the source's handler, which holds it weakly.
    std::shared_ptr<State> state_;
};

}  // namespace hivelo
