#pragma once
// How one model tier fits this machine's memory, and by how much it falls short.
#include "HiveloCore/Insights/AIModelFitStatus.h"
#include "HiveloCore/Insights/LocalAIModelTier.h"

#include <cstdint>
#include <string>

namespace hivelo {

struct AIModelFitEvaluation {
    std::string id;  // the tier's id
    LocalAIModelTier tier;
    AIModelFitStatus status = AIModelFitStatus::fitsNow;
    std::int64_t shortfallBytes = 0;  // never below 0

    AIModelFitEvaluation() = default;
    // Takes the tier's id and raises a negative shortfall to 0.
    AIModelFitEvaluation(LocalAIModelTier tier, AIModelFitStatus status, std::int64_t shortfallBytes);

    bool operator==(const AIModelFitEvaluation&) const = default;
};

}  // namespace hivelo
