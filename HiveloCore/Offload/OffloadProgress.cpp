/*
 * Builds a progress report that keeps totalSteps at least 1 and fractionCompleted within 0...1,
 * and passes every other field through unchanged.
 */
#include "HiveloCore/Offload/OffloadProgress.h"

#include <algorithm>

namespace hivelo {

// For example, a totalSteps of 0 becomes 1, a fraction of 1.3 becomes 1.0 and -0.2 becomes 0.0.
// The stepIndex is not checked against totalSteps.
OffloadProgress::OffloadProgress(std::int64_t stepIndex, std::int64_t totalSteps, std::string phaseTitleEN,
                                 std::string phaseTitleTR, std::string detailEN, std::string detailTR,
                                 double fractionCompleted, std::int64_t allocatedSoFarBytes, std::int64_t targetBytes,
                                 std::vector<std::string> frozenAppNames, MemoryPressureLevel livePressure)
    : stepIndex(stepIndex),
      totalSteps(std::max<std::int64_t>(totalSteps, 1)),
      phaseTitleEN(std::move(phaseTitleEN)),
      phaseTitleTR(std::move(phaseTitleTR)),
      detailEN(std::move(detailEN)),
      detailTR(std::move(detailTR)),
      // "Not at least 0" catches NaN as well as negatives.
      fractionCompleted(!(fractionCompleted >= 0) ? 0.0 : std::min(fractionCompleted, 1.0)),
      allocatedSoFarBytes(allocatedSoFarBytes),
      targetBytes(targetBytes),
      frozenAppNames(std::move(frozenAppNames)),
      livePressure(livePressure) {}

}  // namespace hivelo
