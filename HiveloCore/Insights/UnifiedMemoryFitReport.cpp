/*
 * Adds the two prep reclaim figures with saturating addition, so a very large pair caps instead of
 * wrapping.
 */
#include "HiveloCore/Insights/UnifiedMemoryFitReport.h"

#include "HiveloCore/Support/SaturatingArithmetic.h"

namespace hivelo {

std::int64_t UnifiedMemoryFitReport::totalReclaimablePrepBytes() const {
    return saturatingAdd(reclaimableIdleAppsBytes, reclaimableBrowserTabsBytes);
}

}  // namespace hivelo
