#pragma once
// Memory backed by files on a disk of the user's choice: each pool is a file mapped shared and
// read-write into this process, so its pages are backed by that file and not by swap. The
// service creates, stamps, lists, verifies, stress-writes and releases pools, detaches them at
// exit leaving their files, and maps saved or found pool files again at the next launch.
#include "HiveloCore/Configuration/HiveloConfiguration.h"
#include "HiveloCore/Storage/DiskPoolAllocation.h"
#include "HiveloCore/Storage/DiskPoolError.h"
#include "HiveloCore/Storage/MmapBenchmarkResult.h"
#include "HiveloCore/Storage/MountedRAMDisk.h"
#include "HiveloCore/Storage/PoolAllocationMode.h"
#include "HiveloCore/Storage/PoolStressReport.h"
#include "HiveloCore/Storage/PoolVerificationReport.h"
#include "HiveloCore/Storage/UnmappedDiskPool.h"
#include "platform/data_files.h"

#include <cstdint>
#include <filesystem>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <stop_token>
#include <string>
#include <vector>

namespace hivelo {

class DiskMemoryPoolService {
public:
    static constexpr std::int64_t minPoolSizeMB = 16;
    static constexpr std::int64_t maxPoolSizeMB = 2'097'152;  // 2 TiB
    // The extension of pool files.
    static constexpr const char* poolFileExtension = "hivelo-pool";

    struct RestoreResult {
        std::vector<DiskPoolAllocation> active;           // every mapped pool, newest first
        std::vector<DiskPoolAllocation> persistedToKeep;  // the records worth saving again
        // The kept records that are not mapped, each with its reason, in their saved order.
        std::vector<UnmappedDiskPool> unmapped;
    };

    DiskMemoryPoolService() = default;
    // Detaches every pool; the files stay.
    ~DiskMemoryPoolService();
    DiskMemoryPoolService(const DiskMemoryPoolService&) = delete;
    DiskMemoryPoolService& operator=(const DiskMemoryPoolService&) = delete;

    // Creates `folder` (0700, with its parents) when missing, then a pool file of `sizeMB` MiB in
    // it, maps it and enters it in the table. With `verifyPages` one byte per sample position and
    // the last byte are written and their checksum kept. Throws DiskPoolError, the folder's
    // std::system_error, or StorageOperationCancelled when `stop` was requested before the pool
    // was entered. A failure or a stop leaves no file and no table entry behind.
    DiskPoolAllocation createDiskBackedPool(const std::filesystem::path& folder, const std::string& name,
                                            std::int64_t sizeMB, PoolAllocationMode mode, bool verifyPages,
                                            std::stop_token stop = {});

    // The mapped pools with freshly measured disk use, newest first.
    std::vector<DiskPoolAllocation> listActivePools();

    // Reads the sample bytes again and compares their checksum. Throws DiskPoolError.
    PoolVerificationReport verifyActivePool(const std::string& id);
    // Writes and reads back up to `megabytes` MiB through the mapping, never touching the sample
    // positions. Throws DiskPoolError (insufficientDiskSpace when the volume cannot hold the
    // pages to be written), or StorageOperationCancelled when `stop` is requested between chunks
    // (the pool stays as it is: its sample bytes are never written).
    PoolStressReport stressWritePool(const std::string& id, std::int64_t megabytes, std::stop_token stop = {});

    // Unmaps the pool and deletes its file; false when the identifier is not mapped. Throws
    // DiskPoolError (posixFailure "unlink") when the file stays because it could not be deleted;
    // the pool is unmapped all the same.
    bool releasePool(const std::string& id);
    // Unmaps every pool and deletes every pool file.
    void releaseAllPools();
    // Unmaps every pool and keeps every file.
    void detachAllPoolsKeepingFiles();

    // Maps the saved pools whose files are still there, keeps the records of pools that cannot
    // be mapped now (their volume is not mounted, or the mapping failed) and says why, drops the
    // records of files gone from a mounted volume, and adopts the pool files found in
    // `scanDirectories` that no saved record names. A failure is logged when it is new for its
    // file, not on every restore. Never throws.
    RestoreResult restorePools(const std::vector<DiskPoolAllocation>& saved,
                               const std::vector<std::filesystem::path>& scanDirectories);
    // Forgets a record that is not mapped: its file is deleted only when it is a regular file of
    // this user named as pools are ("<name>-<8 hex digits>.hivelo-pool") directly in one of
    // `poolDirectories`, and no mapped pool maps it. A file on a volume that is not mounted is
    // not forgotten: volumeNotMounted, and nothing changes. Throws DiskPoolError (posixFailure
    // "unlink") when such a file cannot be deleted.
    UnmappedPoolRelease releaseUnmappedPool(const DiskPoolAllocation& record,
                                            const std::vector<std::filesystem::path>& poolDirectories);
    // Maps the file `record` names and enters it in the table, or returns the record of the pool
    // that maps that file already. Throws DiskPoolError.
    DiskPoolAllocation reattachExistingPool(const DiskPoolAllocation& record);

    // The folders a restore scans, in order: the effective, default and legacy pool folders of
    // `configuration`, then the pool folder of each volume of the volumes listing.
    static std::vector<std::filesystem::path> restoreScanDirectories(const HiveloConfiguration& configuration);

    // True when `path` lies under one of the volumes roots on a volume that is not mounted now.
    static bool isOnUnmountedExternalVolume(const std::string& path);

    // The adaptive largest pool size in MB for the volume of `folder`.
    static std::int64_t maxSafePoolSizeMB(const std::filesystem::path& folder, std::int64_t internalReserveGB);
    // 1 MiB below 1 MiB; otherwise ⌈⌊size ÷ 1 MiB⌋ ÷ 1024⌉ MiB, at least 1 MiB.
    static std::int64_t adaptiveSampleStrideBytes(std::int64_t sizeBytes);
    // Allocated 512-byte blocks × 512 of the file (not following a final link); 0 when unreadable.
    static std::int64_t readActualDiskBytes(const std::filesystem::path& file);

    // Forwards to DiskBenchmarkAndRAMDiskService::runMemoryVsDiskBenchmark.
    static MmapBenchmarkResult runMemoryVsDiskBenchmark(const std::filesystem::path& directory,
                                                        std::int64_t sampleSizeMB, std::stop_token stop = {});
    // Forward to DiskBenchmarkAndRAMDiskService; the cap takes the machine's physical memory.
    MountedRAMDisk createSafeRAMDisk(const std::string& volumeName, std::int64_t sizeMB, std::int64_t currentFreeRAMBytes,
                                     std::stop_token stop = {});
    static std::int64_t maxSafeRAMDiskMB(std::int64_t currentFreeRAMBytes);
    void ejectRAMDisk(const MountedRAMDisk& disk, std::stop_token stop = {});

private:
    struct MappedHandle;
    using HandlePtr = std::shared_ptr<MappedHandle>;

    static std::string extractPoolName(const std::string& fileName);
    // `expected`: the file examined before, which the opened file must still be.
    DiskPoolAllocation reattach(const DiskPoolAllocation& record, const std::optional<platform::FileIdentity>& expected);
    HandlePtr lookUp(const std::string& id, const char* missingMessage);
    std::vector<DiskPoolAllocation> listLocked();

    // Guards activePools_ and the records inside the handles. Verify and stress take a handle
    // by shared ownership, so a release meanwhile cannot unmap the memory they work on.
    std::mutex lock_;
    // Held by a re-map from its look-up to its insertion; taken before lock_, never inside it.
    std::mutex remapLock_;
    std::map<std::string, HandlePtr> activePools_;
    // The restore failure last logged for each file (canonical path); guarded by lock_.
    std::map<std::string, std::string> loggedRestoreFailures_;
};

}  // namespace hivelo
