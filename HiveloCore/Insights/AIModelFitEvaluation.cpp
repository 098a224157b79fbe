/*
 * Constructs a tier's fit evaluation. `id` must stay declared before `tier`, because members
 * initialise in declaration order and the tier is moved in.
 */
#include "HiveloCore/Insights/AIModelFitEvaluation.h"

#include <algorithm>
#include <utility>

namespace hivelo {

AIModelFitEvaluation::AIModelFitEvaluation(LocalAIModelTier tier, AIModelFitStatus status, std::int64_t shortfallBytes)
    : id(tier.id), tier(std::move(tier)), status(status), shortfallBytes(std::max<std::int64_t>(shortfallBytes, 0)) {}

}  // namespace hivelo
