#include "HiveloCore/Storage/MountPointPresence.h"

#include "platform/paths.h"
#include "platform/volumes.h"

#include <filesystem>

namespace hivelo {

namespace fs = std::filesystem;

bool mountPointIsPresent(const std::string& mountPoint) {
    if (mountPoint.empty()) return false;
    auto standardised = [](const fs::path& p) {
        std::string text = p.lexically_normal().string();
        while (text.size() > 1 && text.back() == '/') text.pop_back();
        return fs::path(text);
    };
    const fs::path path = standardised(mountPoint);
    const fs::path root = standardised(platform::paths::volumesRoot());
    const fs::path relative = path.lexically_relative(root);
    const bool belowRoot = !relative.empty() && relative != "." && *relative.begin() != "..";
    if (belowRoot) return platform::isMountedFolderBelow(root, root / *relative.begin());
    std::error_code error;
    return fs::exists(path, error);
}

}  // namespace hivelo
