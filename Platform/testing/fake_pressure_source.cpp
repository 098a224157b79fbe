/*
 * A scriptable pressure source: start() registers the handler with a subscription list and wraps
 * the entry in a stream, and emit() hands the event bits to that list to fire.
 */
#include "Platform/testing/fake_pressure_source.h"

namespace platform::testing {

namespace {

class FakeStream : public PressureEventStream {
public:
    explicit FakeStream(std::shared_ptr<FakeSubscriptions<unsigned>::Entry> entry) : entry_(std::move(entry)) {}
    // Stopping in the destructor ties the subscription's life to the stream that start() returned.
    ~FakeStream() override { stop(); }
    void stop() override { FakeSubscriptions<unsigned>::stop(entry_); }

private:
    std::shared_ptr<FakeSubscriptions<unsigned>::Entry> entry_;
};

}  // namespace

void FakePressureSource::emit(unsigned events) { streams_.fire(events); }

std::unique_ptr<PressureEventStream> FakePressureSource::start(std::function<void(unsigned events)> onEvent) {
    // Counted before the failure check, so refused starts also show in startCalls().
    ++startCalls_;
    if (startFails_) return nullptr;
    return std::make_unique<FakeStream>(streams_.add(std::move(onEvent)));
}

}  // namespace platform::testing
