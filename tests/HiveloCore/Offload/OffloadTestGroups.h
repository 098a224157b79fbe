#pragma once
// A regular desktop application's group that the offload engine may freeze.
#include "HiveloCore/Processes/AppMemoryGroup.h"

#include <cstdint>
#include <string>

namespace hivelo::testing {

inline AppMemoryGroup eligibleGroup(const std::string& name, std::int32_t pid, std::int64_t bytes,
                                    double idleSeconds) {
    AppMemoryGroup group;
    group.id = "org.example." + name;
    group.displayName = name;
    group.bundleIdentifier = group.id;
    group.leadPID = pid;
    group.pids = {pid};
    group.totalFootprintBytes = bytes;
    group.isGUIApp = true;
    group.isRegularGUIApp = true;
    group.idleSeconds = idleSeconds;
    return group;
}

}  // namespace hivelo::testing
