#pragma once
// Volume capacities, the mounted volumes and mount changes (in place of the URL volume
// resource values, the file manager's mounted-volume list and DiskArbitration). The Linux
// backend reads statvfs, /proc/self/mountinfo, sysfs and /dev/disk/by-label.
#include <cstdint>
#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace platform {

// What the root volume is called when its filesystem has no label (macOS: "Macintosh HD").
inline constexpr std::string_view kRootVolumeFallbackName = "Root";

// Capacities of the volume holding a path.
struct VolumeCapacity {
    std::int64_t totalBytes = 0;               // f_blocks * f_frsize
    std::int64_t availableBytes = 0;           // f_bavail * f_frsize
    std::int64_t importantAvailableBytes = 0;  // Linux keeps no separate figure: the same as available

    bool operator==(const VolumeCapacity&) const = default;
};

// One mounted volume as the system reports it. A value the system does not report is absent.
struct MountedVolume {
    std::string mountPath;
    std::optional<std::string> name;  // the filesystem's label
    std::optional<std::int64_t> totalBytes;
    std::optional<std::int64_t> availableBytes;
    std::optional<std::int64_t> importantAvailableBytes;
    std::optional<bool> isInternal;  // not removable and not on USB
    // The Linux backend lists writable volumes only, so it always says false; fakes may say
    // true or nothing to stand for a system that reports otherwise.
    std::optional<bool> isReadOnly;
    std::string device;          // the mount source, e.g. "/dev/nvme0n1p2"
    std::string filesystemType;  // "ext4", "btrfs", ...

    bool operator==(const MountedVolume&) const = default;
};

// A running mount watch; stops (and joins its thread) when destroyed.
class MountChangeWatch {
public:
    virtual ~MountChangeWatch() = default;
    // No callback runs after stop() returns (or, called from the callback, after it returns).
    virtual void stop() = 0;
};

class Volumes {
public:
    virtual ~Volumes() = default;

    // The capacities of the volume holding `path`; none when it cannot be read.
    virtual std::optional<VolumeCapacity> capacity(const std::filesystem::path& path) = 0;
    // Mounted real block filesystems that are writable, in mount order, without hidden
    // system mounts (/boot, /efi) and file bind mounts. Empty when the list cannot be read.
    virtual std::vector<MountedVolume> mountedVolumes() = 0;
    // The root filesystem's label, else kRootVolumeFallbackName.
    virtual std::string rootVolumeName() = 0;
    // Calls `onChange` on a thread of the watch's own whenever the mount table changes;
    // none when watching cannot start.
    virtual std::unique_ptr<MountChangeWatch> watchMountChanges(std::function<void()> onChange) = 0;
};

// The process-wide backend (Linux unless a test put a fake in place).
Volumes& volumes();

// True when `folder` is a real folder (not a link) on another device than `root`: something is
// mounted there. A plain folder under the volumes root is not a mounted volume.
bool isMountedFolderBelow(const std::filesystem::path& root, const std::filesystem::path& folder);

// The folder of a removable volume that a path names: the first folder below one of the
// volumes roots, and that root.
struct VolumeFolder {
    std::filesystem::path root;
    std::filesystem::path folder;

    bool operator==(const VolumeFolder&) const = default;
};
// The volume folder of `path` (written out: "." and ".." taken away, not resolved) when it lies
// below one of `roots` (paths::volumesRoots() in the engine); none for a path outside them and
// for a root itself.
std::optional<VolumeFolder> volumeFolderOf(const std::filesystem::path& path,
                                           const std::vector<std::filesystem::path>& roots);

}  // namespace platform
