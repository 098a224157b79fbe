/*
 * Builds a heavy-workload insight by moving each string argument into its field and copying the
 * two counts; the only derived value is the action kind, chosen when the caller leaves it out.
 */
#include "HiveloCore/Insights/HeavyWorkloadInsight.h"

#include <utility>

namespace hivelo {

// Members initialise in declaration order, so shellCommand is already filled when actionKind reads
// this->shellCommand; a command with no kind gives copyCommand, and neither gives openAppFreezer.
HeavyWorkloadInsight::HeavyWorkloadInsight(std::string id, std::string categoryEN, std::string categoryTR,
                                           std::int64_t totalMemoryBytes, std::int64_t processCount,
                                           std::string tipEN, std::string tipTR,
                                           std::optional<std::string> shellCommand,
                                           std::optional<HeavyWorkloadActionKind> actionKind)
    : id(std::move(id)),
      categoryEN(std::move(categoryEN)),
      categoryTR(std::move(categoryTR)),
      totalMemoryBytes(totalMemoryBytes),
      processCount(processCount),
      tipEN(std::move(tipEN)),
      tipTR(std::move(tipTR)),
      shellCommand(std::move(shellCommand)),
      actionKind(actionKind.value_or(this->shellCommand ? HeavyWorkloadActionKind::copyCommand
                                                        : HeavyWorkloadActionKind::openAppFreezer)) {}

}  // namespace hivelo
