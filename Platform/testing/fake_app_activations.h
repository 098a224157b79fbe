#pragma once
// A scriptable ApplicationActivations: the test plays activations, delivered on its own thread
// to every running watch. Put it in place with platform::ScopedOverride<platform::ApplicationActivations>.
#include "Platform/testing/fake_subscriptions.h"
#include "platform/app_activation.h"

#include <atomic>

namespace platform::testing {

class FakeApplicationActivations : public ApplicationActivations {
public:
    // Delivers the activation to every running watch.
    void activate(const ApplicationActivation& activation);
    // Makes watch() give none, as a session without an X11 display does.
    void setUnavailable(bool unavailable) { unavailable_ = unavailable; }
    int activeWatches() { return watches_.active(); }

    std::unique_ptr<ActivationWatch> watch(std::function<void(const ApplicationActivation&)> onActivated,
                                           std::string* whyNot = nullptr) override;

private:
    FakeSubscriptions<ApplicationActivation> watches_;
    std::atomic<bool> unavailable_{false};
};

}  // namespace platform::testing
