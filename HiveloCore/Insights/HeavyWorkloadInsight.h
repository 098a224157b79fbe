#pragma once
// One family of memory-hungry software that holds enough memory to be worth a tip.
#include "HiveloCore/Insights/HeavyWorkloadActionKind.h"

#include <cstdint>
#include <optional>
#include <string>

namespace hivelo {

struct HeavyWorkloadInsight {
    std::string id;  // the family, e.g. "llm-runners"
    std::string categoryEN;
    std::string categoryTR;
    std::int64_t totalMemoryBytes = 0;  // the matched groups' effective memory
    std::int64_t processCount = 0;      // the matched groups' processes
    std::string tipEN;
    std::string tipTR;
    std::optional<std::string> shellCommand;
    HeavyWorkloadActionKind actionKind = HeavyWorkloadActionKind::openAppFreezer;

    HeavyWorkloadInsight() = default;
    // Without an action kind: copyCommand when there is a shell command, else openAppFreezer.
    HeavyWorkloadInsight(std::string id, std::string categoryEN, std::string categoryTR, std::int64_t totalMemoryBytes,
                         std::int64_t processCount, std::string tipEN, std::string tipTR,
                         std::optional<std::string> shellCommand,
                         std::optional<HeavyWorkloadActionKind> actionKind = std::nullopt);

    bool operator==(const HeavyWorkloadInsight&) const = default;
};

}  // namespace hivelo
