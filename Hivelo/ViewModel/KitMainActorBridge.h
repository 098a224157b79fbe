#pragma once
// The kit's main actor on the view model's scheduler: the kit's handlers (suite commands,
// data-changed notices) then run where the view model lives, in the same queue as its own
// jobs. The application binds it once at start (quil::QuilMainActor::bind), before it creates
// the view model; tests bind it over their virtual-time scheduler.
#include "Hivelo/ViewModel/MainActorScheduler.h"
#include "QuilKit/Foundation/QuilMainActor.h"

#include <memory>

namespace hivelo {

class KitMainActorBridge final : public quil::QuilMainActorExecutor {
public:
    // Jobs posted after the scheduler is gone are dropped.
    explicit KitMainActorBridge(std::weak_ptr<MainActorScheduler> scheduler) : scheduler_(std::move(scheduler)) {}

    void post(quil::QuilMainActorJob job) override;
    void postAfter(std::chrono::steady_clock::duration delay, quil::QuilMainActorJob job) override;

private:
    std::weak_ptr<MainActorScheduler> scheduler_;
};

}  // namespace hivelo
