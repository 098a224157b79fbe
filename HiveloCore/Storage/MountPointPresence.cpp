/*
 * Decides presence in two steps: a path that falls under one of the volumes roots must be a
 * mounted folder there; any other path only needs to exist.
 */
#include "HiveloCore/Storage/MountPointPresence.h"

#include "platform/paths.h"
#include "platform/volumes.h"

#include <filesystem>

namespace hivelo {

namespace fs = std::filesystem;

bool mountPointIsPresent(const std::string& mountPoint) {
    // An empty string is never present.
    if (mountPoint.empty()) return false;
    if (auto volume = platform::volumeFolderOf(mountPoint, platform::paths::volumesRoots()))
        return platform::isMountedFolderBelow(volume->root, volume->folder);
    // With the error_code overload, a permission or I/O error reports absent instead of throwing.
    std::error_code error;
    return fs::exists(mountPoint, error);
}

}  // namespace hivelo
