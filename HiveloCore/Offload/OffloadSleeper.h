#pragma once
// The pauses of an offload run. Every pause ends early once a stop is requested, so a cancelled
// run still gives its memory back and returns without waiting; tests put a recording stand-in in
// place of the real clock.
#include <chrono>
#include <stop_token>

namespace hivelo {

class OffloadSleeper {
public:
    virtual ~OffloadSleeper() = default;

    // Waits `duration`, or until `stop` is requested (returns at once when it already is).
    virtual void sleep(std::chrono::milliseconds duration, std::stop_token stop) = 0;

    // Waits on the steady clock. Stateless, shared by every engine.
    static OffloadSleeper& steady();
};

}  // namespace hivelo
