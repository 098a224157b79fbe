#pragma once
// The disk lab's stateless measurements: how much slower memory backed by a disk file is than
// anonymous memory, on one sample size, in one run. And RAM disks: volumes whose blocks live in
// memory, made through the disk-image tool and the disk utility, kept under a size cap.
#include "HiveloCore/Storage/AttachedDiskImageInfo.h"
#include "HiveloCore/Storage/MmapBenchmarkResult.h"
#include "HiveloCore/Storage/MountedRAMDisk.h"

#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <optional>
#include <stop_token>
#include <string>
#include <vector>

namespace hivelo {

struct DiskBenchmarkAndRAMDiskService {
    DiskBenchmarkAndRAMDiskService() = delete;

    static constexpr std::int64_t minSampleSizeMB = 8;
    static constexpr std::int64_t maxSampleSizeMB = 8'192;

    // Measures anonymous memory, a mapped file in the page cache, and the same file with the
    // cache bypassed (O_DIRECT; where the file system refuses it, flushes and dropped cache
    // pages around the transfers; which one ran is logged). Creates `directory` (0700, with its
    // parents) when missing. The scratch file leaves no name behind, whether the run succeeds
    // or throws. Blocks for the whole run. Throws the folder's std::system_error or
    // DiskPoolError: posixFailure for a failed step or I/O error, insufficientDiskSpace when the
    // volume cannot hold the sample; StorageOperationCancelled when `stop` is requested (looked
    // at between phases and transfers).
    static MmapBenchmarkResult runMemoryVsDiskBenchmark(const std::filesystem::path& directory,
                                                        std::int64_t sampleSizeMB, std::stop_token stop = {});

    // The wrapping sum of one 64-bit word in every 64 bytes (word indices 0, 8, 16, …); 0 for a
    // region shorter than 8 bytes.
    static std::uint64_t checksumStride64(const std::byte* pointer, std::int64_t byteCount);
    // The wrapping sum of the bytes a fixed linear congruential walk reads over the region.
    static std::uint64_t randomAccessWalk(const std::byte* pointer, std::int64_t byteCount, std::int64_t iterations);
    // Consumes a value so that the reads that made it cannot be dropped as dead work.
    static void blackHole(std::uint64_t value);

    static constexpr std::int64_t minRAMDiskMB = 64;
    static constexpr const char* defaultRAMDiskVolumeName = "HiveloDisk";

    // The RAM-disk cap in MiB for that much free memory on a machine of that size. Pure.
    static std::int64_t maxSafeRAMDiskMB(std::int64_t currentFreeRAMBytes, std::int64_t totalPhysicalBytes);
    // Attaches a memory-backed image of `sizeMB` MiB, erases it as a volume named from
    // `volumeName` (filtered; "HiveloDisk" when nothing is left) and returns it mounted. The cap
    // is checked under a lock held for the whole creation, with the room that RAM disks made
    // here may still fill taken off `currentFreeRAMBytes`, so two creations cannot both pass it
    // on the same free figure. A failed erase force-detaches the image, and so does a stop
    // requested while the image was being attached (StorageOperationCancelled): no device stays
    // attached unformatted. A stop seen before the attach runs nothing. Throws DiskPoolError
    // (ramDiskLimitExceeded before anything runs, ramDiskCommandFailed) or the runner's error.
    static MountedRAMDisk createSafeRAMDisk(const std::string& volumeName, std::int64_t sizeMB,
                                            std::int64_t currentFreeRAMBytes, std::stop_token stop = {});
    // The RAM disks mounted now, whoever made them, sorted by name ignoring case. Queries the
    // attached images when none are given; a failed query throws DiskPoolError
    // (ramDiskCommandFailed) rather than report no disks, so none is re-created twice.
    static std::vector<MountedRAMDisk> discoverMountedRAMDisks(
        const std::optional<std::vector<AttachedDiskImageInfo>>& attachedImages = std::nullopt);
    // Detaches the disk, once, unforced. Refuses (ramDiskCommandFailed) when its device now
    // serves another image. Throws DiskPoolError or the runner's error; StorageOperationCancelled
    // (nothing run) when `stop` was requested before the detach.
    static void ejectRAMDisk(const MountedRAMDisk& disk, std::stop_token stop = {});
};

}  // namespace hivelo
