#pragma once
// Recognises families of memory-hungry software among the running applications (local AI
// runners, containers and VMs, browsers, Electron apps, JavaScript dev servers, the Xcode
// toolchain) and gives each family that holds enough memory one insight.
#include "HiveloCore/Insights/HeavyWorkloadInsight.h"
#include "HiveloCore/Processes/AppMemoryGroup.h"

#include <vector>

namespace hivelo {

struct HeavyWorkloadDetector {
    HeavyWorkloadDetector() = delete;

    // At most one insight per family, largest memory first (equal totals in family order).
    static std::vector<HeavyWorkloadInsight> detect(const std::vector<AppMemoryGroup>& groups);
};

}  // namespace hivelo
