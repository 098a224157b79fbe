#pragma once
// The local-AI fit estimate of one memory sample: the figures it rests on, one evaluation per
// standard tier and, where the system has a setting that raises the GPU's limit, the command
// that raises it (none on Linux).
#include "HiveloCore/Insights/AIModelFitEvaluation.h"

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace hivelo {

struct UnifiedMemoryFitReport {
    std::int64_t physicalRAMBytes = 0;
    // Whether the sample had a GPU. Without one the ceiling and the figures below are memory a
    // model could use in RAM, not a GPU's.
    bool hasGPU = false;
    std::int64_t metalCeilingBytes = 0;  // the GPU working-set ceiling, or 75 % of RAM without a GPU
    std::int64_t availableNowBytes = 0;
    std::int64_t reclaimableIdleAppsBytes = 0;
    std::int64_t reclaimableBrowserTabsBytes = 0;
    std::int64_t projectedAvailableAfterPrepBytes = 0;
    std::vector<AIModelFitEvaluation> evaluations;  // in tier order
    std::optional<std::string> recommendedWiredLimitCommand;

    bool operator==(const UnifiedMemoryFitReport&) const = default;

    std::int64_t totalReclaimablePrepBytes() const;
};

}  // namespace hivelo
