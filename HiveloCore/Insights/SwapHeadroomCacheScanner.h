#pragma once
// The swap-space rescue: a fixed list of cache folders under the home folder whose contents can
// be rebuilt or downloaded again, how much each holds, and moving one folder's contents to the
// user's Trash. It never deletes anything and never touches a path outside the home folder.
#include "HiveloCore/Insights/ReclaimableCacheCategory.h"
#include "HiveloCore/Insights/SwapHeadroomError.h"

#include <cstdint>
#include <filesystem>
#include <optional>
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

    // Folders of developer tools' caches lie in the user's caches folder ($XDG_CACHE_HOME); the
    // others directly in the home folder. Caches outside the home folder are left alone.

    // The categories whose folder exists under its root, with no symbolic link from just below
    // the root down to it (the rescue could not empty it otherwise), and holds at least
    // kMinimumListedBytes; largest first (equal sizes in table order). Never fails; unreadable
    // parts count as empty. Without `cachesURL` the platform's caches folder is used.
    std::vector<ReclaimableCacheCategory> scan(const std::filesystem::path& homeURL) const;
    std::vector<ReclaimableCacheCategory> scan(const std::filesystem::path& homeURL,
                                               const std::optional<std::filesystem::path>& cachesURL) const;

    // Moves every direct child of the category's folder (looked up by id, never given as a path)
    // to the Trash, one by one; the folder itself stays. Throws SwapHeadroomError for an unknown
    // id, a folder outside `allowedHomeRoot` (a caches folder outside it too), a folder that is
    // or lies under a symbolic link below its root, or a folder that cannot be opened or listed,
    // or, run as root, a folder or Trash of another user's (platform::foreignFolder); then
    // nothing is touched.
    TrashResult moveContentsToTrash(std::string_view categoryID, const std::filesystem::path& allowedHomeRoot) const;
    TrashResult moveContentsToTrash(std::string_view categoryID, const std::filesystem::path& allowedHomeRoot,
                                    const std::optional<std::filesystem::path>& cachesURL) const;
};

}  // namespace hivelo
