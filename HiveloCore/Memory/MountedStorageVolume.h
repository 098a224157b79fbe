#pragma once
// One mounted, writable volume offered as a place for pool files. Not persisted.
#include <cstdint>
#include <string>

namespace hivelo {

struct MountedStorageVolume {
    std::string id;  // the mount path
    std::string name;
    std::string mountPath;
    std::string poolDirectoryPath;
    std::int64_t totalBytes = 0;
    std::int64_t availableBytes = 0;
    bool isInternal = false;

    MountedStorageVolume() = default;
    MountedStorageVolume(std::string name, std::string mountPath, std::string poolDirectoryPath,
                         std::int64_t totalBytes, std::int64_t availableBytes, bool isInternal);

    bool operator==(const MountedStorageVolume&) const = default;
};

}  // namespace hivelo
