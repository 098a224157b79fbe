#pragma once
// Which local AI model sizes fit in the memory a GPU can use: now, after freezing idle
// applications and idle browser tabs, with the GPU's wired limit raised, or not on this machine.
#include "HiveloCore/Insights/UnifiedMemoryFitReport.h"
#include "HiveloCore/Memory/VirtualMemorySnapshot.h"
#include "HiveloCore/Processes/ActiveAudioProcessSet.h"
#include "HiveloCore/Processes/AppMemoryGroup.h"

#include <vector>

namespace hivelo {

struct UnifiedMemoryFitAdvisor {
    UnifiedMemoryFitAdvisor() = delete;

    // A pure function of its arguments. Without a GPU in the sample the ceiling is a share of RAM
    // and the report says so; no wired-limit command is ever proposed (Linux has no such setting).
    static UnifiedMemoryFitReport evaluate(const VirtualMemorySnapshot& snapshot,
                                           const std::vector<AppMemoryGroup>& groups,
                                           const ActiveAudioProcessSet& activeAudio);
};

}  // namespace hivelo
