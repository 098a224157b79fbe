/*
 * Builds one before-and-after memory row for an application from the values passed in.
 */
#include "HiveloCore/Insights/AppMemoryDiffRow.h"

#include "HiveloCore/Support/SaturatingArithmetic.h"

#include <utility>

namespace hivelo {

AppMemoryDiffRow::AppMemoryDiffRow(std::string id, std::string displayName,
                                   std::optional<std::string> bundleIdentifier, std::int64_t beforeBytes,
                                   std::int64_t afterBytes, std::int64_t beforeProcessCount,
                                   std::int64_t afterProcessCount, bool isNewApp, bool isExitedApp)
    : id(std::move(id)),
      displayName(std::move(displayName)),
      bundleIdentifier(std::move(bundleIdentifier)),
      beforeBytes(beforeBytes),
      afterBytes(afterBytes),
      deltaBytes(saturatingSubtract(afterBytes, beforeBytes)),
      beforeProcessCount(beforeProcessCount),
      afterProcessCount(afterProcessCount),
      isNewApp(isNewApp),
      isExitedApp(isExitedApp) {}

}  // namespace hivelo
