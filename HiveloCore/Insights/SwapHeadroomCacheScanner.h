#pragma once
// The swap-space rescue: a fixed list of cache folders under the home folder whose contents can
// be rebuilt or downloaded again, how much each holds, and moving one folder's contents to the
// user's Trash. It never deletes anything and never touches a path outside the home folder.
#include "HiveloCore/Insights/ReclaimableCacheCategory.h"
#include "HiveloCore/Insights/SwapHeadroomError.h"

#include <cstdint>
#include <filesystem>
#include <string_view>
#include <vector>

namespace hivelo {

class SwapHeadroomCacheScanner {
public:
    // A folder holding less than this is not worth listing.
    static constexpr std::int64_t kMinimumListedBytes = 5'000'000;
    // A bigger folder reports the size of its first files only.
    static constexpr std::int64_t kMaxMeasuredFiles = 80'000;

    // The outcome of one rescue: children that went to the Trash, and those that stayed (never
    // deleted).
    struct TrashResult {
        std::int64_t movedCount = 0;
        std::int64_t failedCount = 0;
        bool operator==(const TrashResult&) const = default;
    };

    SwapHeadroomCacheScanner() = default;

    // The categories whose folder exists under `homeURL` and holds at least kMinimumListedBytes,
    // largest first (equal sizes in table order). Never fails; unreadable parts count as empty.
    std::vector<ReclaimableCacheCategory> scan(const std::filesystem::path& homeURL) const;

    // Moves every direct child of the category's folder (looked up by id, never given as a path)
    // to the Trash, one by one; the folder itself stays. Throws SwapHeadroomError for an unknown
    // id, a folder outside `allowedHomeRoot`, a folder that is or lies under a symbolic link below
    // it, or a folder that cannot be opened or listed; then nothing is touched.
    TrashResult moveContentsToTrash(std::string_view categoryID, const std::filesystem::path& allowedHomeRoot) const;
};

}  // namespace hivelo
