#pragma once
// Growable virtual disks that live as bundles in a folder of the user's choice: created,
// mounted, detached, compacted and moved to the Trash through the disk-image tool, found and
// measured by the listing. Holds no state; every operation blocks until its tools exit.
#include "HiveloCore/Storage/AttachedDiskImageInfo.h"
#include "HiveloCore/Storage/SparseDiskError.h"
#include "HiveloCore/Storage/VirtualSparseDisk.h"

#include <cstdint>
#include <filesystem>
#include <optional>
#include <stop_token>
#include <string>
#include <vector>

namespace hivelo {

class SparseBundleDiskService {
public:
    static constexpr std::int64_t maxSparseDiskGB = 8'192;
    static constexpr std::int64_t minSparseDiskGB = 2;
    static constexpr const char* defaultVolumeName = "QuilDisk";
    static constexpr const char* bundleExtension = ".sparsebundle";
    static constexpr const char* invalidSizeMessage = "Virtual ext4 disk size must be between 2 GB and 8 TB.";

    SparseBundleDiskService() = default;

    // Makes `directory` (0700, with its parents) and a bundle "<filtered name>.sparsebundle" of
    // `sizeGB` GiB in it, then mounts it. When something of that name is there already nothing
    // is created: that bundle is mounted and reported with its own size; `created` (when given)
    // tells the two apart. Throws SparseDiskError, the folder's std::system_error, or the
    // runner's error when the tool cannot start. A stop requested before the bundle is mounted
    // throws StorageOperationCancelled; a bundle made by this call is removed again first.
    VirtualSparseDisk createAndMountVirtualDisk(const std::filesystem::path& directory, const std::string& name,
                                                std::int64_t sizeGB, bool* created = nullptr, std::stop_token stop = {});
    // Mounts the bundle unless it is mounted already; returns it as found afterwards. Throws
    // SparseDiskError (also when the attached images cannot be listed: the bundle might be
    // attached, and a second attach must never happen) or the runner's error;
    // StorageOperationCancelled (nothing attached) when `stop` was requested before the attach.
    VirtualSparseDisk mountVirtualDisk(const std::string& bundlePath, const std::string& volumeName,
                                       std::stop_token stop = {});
    // Detaches the device the attached-image list shows for the bundle now; nothing when the
    // bundle is not attached. Throws SparseDiskError or the runner's error.
    void detachVirtualDisk(const VirtualSparseDisk& disk);
    // Detaches a mounted disk, hands the image's unused blocks back to the host disk, mounts it
    // again when it was mounted, and returns the drop in allocated bytes (never negative). A
    // stop requested before the compaction skips it, mounts the disk again as it was and throws
    // StorageOperationCancelled.
    std::int64_t compactVirtualDisk(const VirtualSparseDisk& disk, std::stop_token stop = {});
    // Detaches a mounted disk, then moves the bundle folder to the Trash, checking just before
    // the move that the folder there is still the one examined first. Throws SparseDiskError,
    // std::system_error (the Trash's or the file system's error) or the runner's error.
    void deleteVirtualDisk(const VirtualSparseDisk& disk);

    // Allocated bytes of every file below `folder`, hidden ones included, links not followed;
    // 0 when the folder cannot be read.
    static std::int64_t directoryAllocatedBytes(const std::filesystem::path& folder);
    // The "size" number of the bundle's Info.plist; 0 when unreadable.
    static std::int64_t readSparseBundleVirtualSizeBytes(const std::filesystem::path& bundleURL);
    // The adaptive largest bundle size in GiB for the volume holding `folder`.
    static std::int64_t maxSafeSparseDiskGB(const std::filesystem::path& folder, std::int64_t internalReserveGB);

    // The bundles directly in `directories` (hidden entries, links and folders without an
    // Info.plist left out) and among `extraBundlePaths`, each once under its canonical path,
    // matched against `attachedImages` (queried when absent; when that fails every bundle is
    // reported detached), newest first. Never throws.
    std::vector<VirtualSparseDisk> listVirtualDisks(
        const std::vector<std::filesystem::path>& directories, const std::vector<std::string>& extraBundlePaths,
        const std::optional<std::vector<AttachedDiskImageInfo>>& attachedImages = std::nullopt);
    std::vector<VirtualSparseDisk> listVirtualDisks(const std::filesystem::path& directory);
};

}  // namespace hivelo
