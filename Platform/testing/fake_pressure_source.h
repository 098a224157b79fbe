#pragma once
// A scriptable PressureEvents: the test emits event bits, delivered on the emitting thread to
// every running stream. Put it in place with platform::ScopedOverride<platform::PressureEvents>.
#include "Platform/testing/fake_subscriptions.h"
#include "platform/pressure_events.h"

#include <atomic>

namespace platform::testing {

class FakePressureSource : public PressureEvents {
public:
    // Delivers `events` (kPressureEvent... bits) to every running stream.
    void emit(unsigned events);
    // Delivers the event bit of a level of KernelMemory (1, 2, 4).
    void emitLevel(int level) { emit(pressureEventForLevel(level)); }
    // Makes start() give none.
    void setStartFails(bool fails) { startFails_ = fails; }
    int activeStreams() { return streams_.active(); }
    int startCalls() const { return startCalls_; }

    std::unique_ptr<PressureEventStream> start(std::function<void(unsigned events)> onEvent) override;

private:
    FakeSubscriptions<unsigned> streams_;
    std::atomic<bool> startFails_{false};
    std::atomic<int> startCalls_{0};
};

}  // namespace platform::testing
