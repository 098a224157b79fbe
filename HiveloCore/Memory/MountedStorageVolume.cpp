/*
 * Builds a storage volume record keyed by its mount path.
 */
#include "HiveloCore/Memory/MountedStorageVolume.h"

namespace hivelo {

// id copies the mountPath parameter before that parameter is moved into the member; this relies on
// id being declared first.
MountedStorageVolume::MountedStorageVolume(std::string name, std::string mountPath, std::string poolDirectoryPath,
                                           std::int64_t totalBytes, std::int64_t availableBytes, bool isInternal)
    : id(mountPath),
      name(std::move(name)),
      mountPath(std::move(mountPath)),
      poolDirectoryPath(std::move(poolDirectoryPath)),
      totalBytes(totalBytes),
      availableBytes(availableBytes),
      isInternal(isInternal) {}

}  // namespace hivelo
