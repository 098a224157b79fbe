/*
 * Backs the fake with a FakeSubscriptions list: watch() adds the callback and returns a FakeWatch
 * holding its entry, which stop() or destruction removes, and activate() fires every entry on the
 * caller's thread.
 */
#include "Platform/testing/fake_app_activations.h"

namespace platform::testing {

namespace {

class FakeWatch : public ActivationWatch {
public:
    explicit FakeWatch(std::shared_ptr<FakeSubscriptions<ApplicationActivation>::Entry> entry)
        : entry_(std::move(entry)) {}
    ~FakeWatch() override { stop(); }
    void stop() override { FakeSubscriptions<ApplicationActivation>::stop(entry_); }

private:
    std::shared_ptr<FakeSubscriptions<ApplicationActivation>::Entry> entry_;
};

}  // namespace

void FakeApplicationActivations::activate(const ApplicationActivation& activation) { watches_.fire(activation); }

std::unique_ptr<ActivationWatch> FakeApplicationActivations::watch(
    std::function<void(const ApplicationActivation&)> onActivated, std::string* whyNot) {
    // Mimics a session without an X11 display: no watch, and the reason goes to whyNot only when
    // it is given.
    if (unavailable_) {
        if (whyNot) *whyNot = "no X11 display";
        return nullptr;
    }
    return std::make_unique<FakeWatch>(watches_.add(
        [onActivated = std::move(onActivated)](ApplicationActivation activation) { onActivated(activation); }));
}

}  // namespace platform::testing
