/*
 * Hands the kit's jobs to the scheduler for as long as it exists. lock() keeps the scheduler alive
 * for the length of each call.
 */
#include "Hivelo/ViewModel/KitMainActorBridge.h"

#include <utility>

namespace hivelo {

void KitMainActorBridge::post(quil::QuilMainActorJob job) {
    if (auto scheduler = scheduler_.lock()) scheduler->post(std::move(job));
}

void KitMainActorBridge::postAfter(std::chrono::steady_clock::duration delay, quil::QuilMainActorJob job) {
    if (auto scheduler = scheduler_.lock())
        scheduler->postAfter(std::chrono::duration_cast<std::chrono::nanoseconds>(delay), std::move(job));
}

}  // namespace hivelo
