#pragma once
// Memory-pressure transitions (in place of a dispatch memory-pressure source). The Linux
// backend: a PSI trigger on /proc/pressure/memory, polled for POLLPRI where the kernel allows it,
// together with a 1 s poll of the pressure level of KernelMemory.
#include <functional>
#include <memory>

namespace platform {

// Event bits as the dispatch source reports them.
inline constexpr unsigned kPressureEventNormal = 0x1;
inline constexpr unsigned kPressureEventWarning = 0x2;
inline constexpr unsigned kPressureEventCritical = 0x4;

// The event bit of a pressure level of KernelMemory (1, 2, 4; above 4 counts as critical,
// 3 as warning, anything else as normal).
unsigned pressureEventForLevel(int level);

// A running stream of pressure events; stops (and joins its thread) when destroyed.
class PressureEventStream {
public:
    virtual ~PressureEventStream() = default;
    // No event is delivered after stop() returns (or, called from the callback, after it returns).
    virtual void stop() = 0;
};

class PressureEvents {
public:
    virtual ~PressureEvents() = default;
    // Delivers the event bit of each new pressure level, one at a time, on a thread of the
    // stream's own. The level starts as normal, so only a change is ever delivered. None when
    // the stream cannot start.
    virtual std::unique_ptr<PressureEventStream> start(std::function<void(unsigned events)> onEvent) = 0;
};

// The process-wide source (the kernel's unless a test put a fake in place).
PressureEvents& pressureEvents();

}  // namespace platform
