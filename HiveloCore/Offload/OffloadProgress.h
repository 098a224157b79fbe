#pragma once
// One report from a running offload wave. Not persisted.
#include "HiveloCore/Memory/MemoryPressureLevel.h"

#include <cstdint>
#include <string>
#include <vector>

namespace hivelo {

struct OffloadProgress {
    std::int64_t stepIndex = 0;
    std::int64_t totalSteps = 1;
    std::string phaseTitleEN;
    std::string phaseTitleTR;
    std::string detailEN;
    std::string detailTR;
    double fractionCompleted = 0;
    std::int64_t allocatedSoFarBytes = 0;
    std::int64_t targetBytes = 0;
    std::vector<std::string> frozenAppNames;
    MemoryPressureLevel livePressure = MemoryPressureLevel::normal;

    OffloadProgress() = default;
    // Raises `totalSteps` below 1 to 1 and limits the fraction to 0...1 (NaN becomes 0).
    OffloadProgress(std::int64_t stepIndex, std::int64_t totalSteps, std::string phaseTitleEN,
                    std::string phaseTitleTR, std::string detailEN, std::string detailTR, double fractionCompleted,
                    std::int64_t allocatedSoFarBytes, std::int64_t targetBytes,
                    std::vector<std::string> frozenAppNames, MemoryPressureLevel livePressure);

    bool operator==(const OffloadProgress&) const = default;
};

}  // namespace hivelo
