/*
 * Keeps a table of memory-mapped files used as disk-backed memory pools, keyed by pool id. It
 * creates, verifies, stress-writes, releases and restores them. Each entry is a shared
 * MappedHandle that owns the open file and its mapping. Callers copy the handle out under lock_
 * and work on the mapping outside it, so a concurrent release unmaps only when the last copy goes.
 * Creation and re-attachment check identity, ownership and size before mapping, and deletions go
 * through removeIfSame, so only the mapped file is removed. restorePools re-maps saved records,
 * adopts pool-named files found in the scan folders and logs each failure only when it is new.
 */
#include "HiveloCore/Storage/DiskMemoryPoolService.h"

#include "HiveloCore/Configuration/HiveloConfiguration.h"
#include "HiveloCore/Memory/HardwareAdaptiveLimits.h"
#include "HiveloCore/Memory/VirtualMemoryReader.h"
#include "HiveloCore/Storage/DiskBenchmarkAndRAMDiskService.h"
#include "HiveloCore/Storage/DiskSpaceReservation.h"
#include "HiveloCore/Storage/HDIUtilDiskInspector.h"
#include "HiveloCore/Storage/StorageOperationCancelled.h"
#include "HiveloCore/Support/SaturatingArithmetic.h"
#include "QuilKit/Foundation/QuilAppLogger.h"
#include "QuilKit/Foundation/QuilUnicodeText.h"
#include "platform/data_files.h"
#include "platform/files.h"
#include "platform/kernel_memory.h"
#include "platform/paths.h"
#include "platform/sha256.h"
#include "platform/uuid.h"
#include "platform/volumes.h"

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <chrono>
#include <cstring>
#include <fmt/format.h>
#include <set>
#include <system_error>
#include <utility>

namespace hivelo {

namespace fs = std::filesystem;

namespace {

// A file is re-mapped only if its size lies between these: 16 MiB to 2 TiB.
constexpr std::int64_t kMinMappableBytes = 16 * kBytesPerMiB;              // 16 MiB
constexpr std::int64_t kMaxMappableBytes = 2'097'152LL * kBytesPerMiB;      // 2 TiB
// The reserve handed to readVolumeHeadroom, both at creation and for the size cap.
constexpr std::int64_t kFreeSpaceReserveBytes = 25'000'000'000;
// Together with the 16 KiB skip, each stress chunk ends exactly at the next MiB boundary: 16,384 +
// 1,032,192 = 1,048,576.
constexpr std::int64_t kStressChunkBytes = 1'032'192;  // 1 MiB − 16 KiB
// Sample offsets are multiples of the stride, itself whole MiB, so they all fall into these
// skipped bytes and a stress write never changes what verification hashes.
constexpr std::int64_t kStressSkipBytes = 16'384;      // the first 16 KiB of every MiB stay untouched
constexpr std::int64_t kStressMaxMB = 32'768;
// The stress pattern: 8,192 words of 8 bytes.
constexpr std::size_t kPatternWords = 8'192;  // 64 KiB
// Creation checks for a stop at samples 0, 256, 512, and so on.
constexpr std::uint64_t kSamplesPerStopCheck = 256;
constexpr const char* kNoLongerMapped = "Selected disk pool is no longer mapped.";
constexpr const char* kInvalidPoolSize = "Pool size must be between 16 MB and 2048 GB.";
constexpr const char* kFileOutOfBounds = "Backing pool file size is outside supported bounds.";

void logWarning(const std::string& message) { quil::QuilAppLogger::shared("Hivelo").warn(message, "disk-pools"); }

// Paths are compared in canonical form throughout, so links and different spellings of one folder
// meet.
std::string canonicalPath(const fs::path& path) { return HDIUtilDiskInspector::canonicalPath(path.string()); }

bool isInside(const std::string& path, const std::string& folder) {
    // Every absolute path is inside the root folder. The general test below would wrongly require
    // a second slash after it.
    if (folder == "/") return !path.empty() && path.front() == '/';
    // The separator test keeps "/Volumes/Database" out of "/Volumes/Data".
    return path == folder || (path.size() > folder.size() && path.compare(0, folder.size(), folder) == 0 &&
                              path[folder.size()] == '/');
}

// The entry of the volumes listing that holds `path`: the one with the longest mount path.
std::optional<MountedStorageVolume> volumeHolding(const fs::path& path) {
    const std::string canonical = canonicalPath(path);
    std::optional<MountedStorageVolume> best;
    for (auto& volume : VirtualMemoryReader::listMountedStorageVolumes({})) {
        const std::string mount = canonicalPath(volume.mountPath);
        if (!isInside(canonical, mount)) continue;
        // The longest mount path wins, so a volume mounted inside another is chosen over the one
        // containing it.
        if (!best || mount.size() > canonicalPath(best->mountPath).size()) best = std::move(volume);
    }
    return best;
}

std::string volumeDisplayName(const fs::path& folder, const std::string& fallback) {
    auto volume = volumeHolding(folder);
    // Falls back when the volume is unknown or has no name.
    return volume && !volume->name.empty() ? volume->name : fallback;
}

std::string cleanedPoolName(const std::string& name) {
    std::string cleaned = name;
    // NUL would cut the path short where it reaches the system.
    std::replace(cleaned.begin(), cleaned.end(), '\0', '-');
    std::replace(cleaned.begin(), cleaned.end(), '/', '-');
    std::replace(cleaned.begin(), cleaned.end(), ':', '-');
    cleaned = quil::unicode::trimmedWhitespaceAndNewlines(cleaned);
    // "a/b:c" becomes "a-b-c"; a name of only blanks becomes "QuilPool".
    return cleaned.empty() ? "QuilPool" : cleaned;
}

// ⌈size in MiB ÷ 1024⌉ MiB for whole MiB: (x + 1,047,552) with the low 20 bits cleared.
constexpr std::int64_t strideFor(std::int64_t x) { return (x + 1'047'552) & ~std::int64_t{0xFFFFF}; }

std::uint64_t monotonicNanoseconds() {
    return static_cast<std::uint64_t>(
        std::chrono::duration_cast<std::chrono::nanoseconds>(std::chrono::steady_clock::now().time_since_epoch())
            .count());
}

// Seconds between two readings of monotonicNanoseconds(), never negative.
double secondsBetweenTicks(std::uint64_t start, std::uint64_t end) {
    return static_cast<double>(end >= start ? end - start : 0) / 1e9;
}

std::string hashPrefixHex(platform::Sha256& hash) {
    auto digest = hash.finish();
    // The checksum is the first 8 digest bytes in lowercase hexadecimal, not the whole digest.
    return platform::hexLower(digest.data(), 8);
}

// The sample offsets 0, T, 2T, … below `length`, without overflowing near the top of the range.
template <class Visit>
std::int64_t forEachSampleOffset(std::int64_t length, std::int64_t stride, Visit visit) {
    std::int64_t count = 0;
    for (std::int64_t offset = 0; offset < length;) {
        visit(offset);
        ++count;
        // The stride is compared with what is left instead of being added first, so offset +
        // stride is never formed when it could overflow. 100 MiB with a 1 MiB stride visits 100
        // offsets, 0 to 99 MiB.
        if (stride > length - offset) break;
        offset += stride;
    }
    return count;
}

// The table's key: a UUID in its upper-case form, any other text as it is.
std::string poolKey(const std::string& id) {
    return platform::isUUIDString(id) ? platform::canonicalUUIDString(id) : id;
}

}  // namespace

// One mapped pool: the record shown to callers, the path and file identity checked before any
// deletion, and the file and mapping kept open while any copy of the handle lives.
struct DiskMemoryPoolService::MappedHandle {
    DiskPoolAllocation allocation;
    std::string canonicalFilePath;
    platform::FileIdentity identity;
    std::unique_ptr<platform::DataFile> file;
    std::unique_ptr<platform::MemoryMapping> mapping;

    // Unmaps, then closes the descriptor.
    ~MappedHandle() {
        mapping.reset();
        file.reset();
    }

    // Where the file is deleted: its path with the links resolved when it was mapped. The
    // deletion follows no link as the folder, and the folder chosen may be reached through one.
    std::string deletionPath() const { return canonicalFilePath.empty() ? allocation.filePath : canonicalFilePath; }

    std::int64_t allocatedBytes() const {
        try {
            // A failed status call reports 0 allocated bytes instead of throwing, so listing never
            // fails over one file.
            return file->status().allocatedBytes;
        } catch (const std::exception&) {
            return 0;
        }
    }
};

// Unmaps and closes every pool but deletes no file, so the files can be restored later.
DiskMemoryPoolService::~DiskMemoryPoolService() { detachAllPoolsKeepingFiles(); }

// ---- creation

DiskPoolAllocation DiskMemoryPoolService::createDiskBackedPool(const fs::path& folder, const std::string& name,
                                                               std::int64_t sizeMB, PoolAllocationMode mode,
                                                               bool verifyPages, std::stop_token stop) {
    // The size is checked before anything touches the disk.
    if (sizeMB < minPoolSizeMB || sizeMB > maxPoolSizeMB) throw DiskPoolError::invalidSize(kInvalidPoolSize);
    StorageOperationCancelled::throwIfRequested(stop, "pool creation");
    const std::int64_t sizeBytes = mebibytesToBytes(sizeMB);

    platform::ensurePrivateDirectory(folder);

    const std::int64_t available =
        VirtualMemoryReader::readVolumeHeadroom(folder.string(), kFreeSpaceReserveBytes).availableBytes;
    // A preallocated pool needs its size plus 1 GB. A sparse one needs its size plus 512 MB, but
    // never more than 2 GB: a 4,096 MB sparse pool needs 2,000,000,000 bytes.
    const std::int64_t required = mode == PoolAllocationMode::preallocated
                                      ? sizeBytes + 1'000'000'000
                                      : std::min<std::int64_t>(sizeBytes + 512'000'000, 2'000'000'000);
    // An available figure of 0 or less skips the check instead of refusing.
    if (available > 0 && available < required) throw DiskPoolError::insufficientDiskSpace(available, required);

    const std::string id = platform::newUUIDString();
    const std::string poolName = cleanedPoolName(name);
    // The name "Scratch" with an id starting "0a1b2c3d" gives "Scratch-0a1b2c3d.<extension>", the
    // shape isPoolFileName and extractPoolName expect.
    const fs::path filePath = folder / fmt::format("{}-{}.{}", poolName, id.substr(0, 8), poolFileExtension);

    auto& files = platform::dataFiles();
    std::unique_ptr<platform::DataFile> file;
    try {
        // Exclusive creation fails when the path exists, so no file already there is ever taken as
        // a new pool.
        file = files.createExclusive(filePath, 0600);
    } catch (const std::system_error& error) {
        throw DiskPoolError::posixFailure("open", error);
    }

    // The handle owns the file from here, so every failure below unwinds through the catch that
    // deletes it.
    auto handle = std::make_shared<MappedHandle>();
    handle->file = std::move(file);
    const auto stopIfRequested = [&stop] { StorageOperationCancelled::throwIfRequested(stop, "pool creation"); };
    try {
        try {
            // The identity is read first, because the cleanup deletes only a file with this
            // identity.
            handle->identity = handle->file->status().identity;
        } catch (const std::system_error& error) {
            throw DiskPoolError::posixFailure("fstat", error);
        }
        if (mode == PoolAllocationMode::preallocated) {
            try {
                // Blocks are reserved before the length is set, so a preallocated pool fails here
                // on a full volume rather than when its pages are written.
                handle->file->reserveSpace(0, sizeBytes);
            } catch (const std::system_error& error) {
                throw DiskPoolError::posixFailure("fallocate", error);
            }
        }
        stopIfRequested();
        try {
            handle->file->setLength(sizeBytes);
        } catch (const std::system_error& error) {
            throw DiskPoolError::posixFailure("ftruncate", error);
        }
        try {
            // A shared mapping, so writes to the pool reach the file.
            handle->mapping = handle->file->mapShared(sizeBytes);
        } catch (const std::system_error& error) {
            throw DiskPoolError::posixFailure("mmap", error);
        }
        handle->mapping->adviseRandomAccess();
        stopIfRequested();

        // sizeMB × 1024 bytes rounded up to whole MiB: 1 MiB for up to 1,024 MiB, 2 MiB for 1,025
        // to 2,048 MiB. A pool therefore gets at most 1,024 samples.
        const std::int64_t stride = strideFor(sizeMB * 1024);
        std::int64_t pagesTouched = 0;
        std::optional<std::string> checksum;
        if (verifyPages) {
            if (mode == PoolAllocationMode::sparse) {
                std::vector<ByteRange> samplePages;
                // Each sample byte and the last byte get a one-byte reserved range, so writing
                // them through the mapping cannot raise SIGBUS on a full volume.
                forEachSampleOffset(sizeBytes, stride, [&](std::int64_t offset) { samplePages.push_back({offset, 1}); });
                samplePages.push_back({sizeBytes - 1, 1});
                reserveWritableRanges(*handle->file, folder, samplePages, sizeBytes, "fallocate");
            }
            std::byte* base = handle->mapping->data();
            platform::Sha256 hash;
            pagesTouched = forEachSampleOffset(sizeBytes, stride, [&](std::int64_t offset) {
                // k is the sample's index: 0, 1, 2, and so on.
                const auto k = static_cast<std::uint64_t>(offset / stride);
                // Each sample write may fault a page in from the disk: look now and then.
                if (k % kSamplesPerStopCheck == 0) stopIfRequested();
                // Sample k holds (31k + 7) mod 256: 7, 38, 69, and so on. The same bytes go into
                // the hash in order, so verifyActivePool reproduces the checksum from an unchanged
                // file.
                const auto value = static_cast<std::uint8_t>((31 * k + 7) % 256);
                base[offset] = static_cast<std::byte>(value);
                hash.update(&value, 1);
            });
            const std::uint8_t last = 0xEE;
            // The last byte gets its own marker and is hashed after the samples, in the order
            // verification reads them.
            base[sizeBytes - 1] = static_cast<std::byte>(last);
            hash.update(&last, 1);
            checksum = hashPrefixHex(hash);
        }

        DiskPoolAllocation& record = handle->allocation;
        record.id = id;
        record.name = poolName;
        record.filePath = filePath.string();
        record.volumePath = volumeDisplayName(folder, folder.string());
        record.sizeBytes = sizeBytes;
        // Measured after the sample writes, so a sparse pool's figure includes the blocks they
        // allocated.
        record.actualDiskBytes = handle->allocatedBytes();
        record.allocationMode = mode;
        record.sampleStrideBytes = stride;
        record.createdAt = std::chrono::system_clock::now();
        record.isMappedActive = true;
        record.pagesTouchedCount = pagesTouched;
        record.checksumHex = checksum;
        handle->canonicalFilePath = canonicalPath(filePath);
        // The last look before the pool is entered; after it the pool is kept whole.
        stopIfRequested();
    } catch (...) {
        // No half-made pool: unmap, close and delete the file we made.
        const platform::FileIdentity identity = handle->identity;
        // Dropping the handle unmaps and closes the file before the deletion.
        handle.reset();
        try {
            // A default identity means the status step failed, so there is nothing to compare
            // against.
            if (identity != platform::FileIdentity{}) {
                // Through the folder's real path: the deletion does not follow a link as the folder.
                files.removeIfSame(canonicalPath(filePath), identity);
            } else {
                platform::removeFile(filePath);  // unexamined, but made exclusively by us a moment ago
            }
        } catch (const std::exception&) {
        }
        // Whatever was thrown is rethrown unchanged after the cleanup.
        throw;
    }

    DiskPoolAllocation result = handle->allocation;
    {
        std::lock_guard guard(lock_);
        // The pool is entered only after every step succeeded, so no caller ever sees one
        // half-built.
        activePools_[id] = std::move(handle);
    }
    return result;
}

// ---- listing, verification, stress

std::vector<DiskPoolAllocation> DiskMemoryPoolService::listLocked() {
    std::vector<DiskPoolAllocation> records;
    records.reserve(activePools_.size());
    for (auto& [id, handle] : activePools_) {
        // allocatedBytes makes one status call per pool while lock_ is held.
        const std::int64_t allocated = handle->allocatedBytes();
        if (allocated != handle->allocation.actualDiskBytes) handle->allocation.actualDiskBytes = allocated;
        records.push_back(handle->allocation);
    }
    // Newest first. The sort is stable, so equal times keep the table's key order.
    std::stable_sort(records.begin(), records.end(),
                     [](const DiskPoolAllocation& a, const DiskPoolAllocation& b) { return a.createdAt > b.createdAt; });
    return records;
}

std::vector<DiskPoolAllocation> DiskMemoryPoolService::listActivePools() {
    std::lock_guard guard(lock_);
    return listLocked();
}

DiskMemoryPoolService::HandlePtr DiskMemoryPoolService::lookUp(const std::string& id, const char* missingMessage) {
    std::lock_guard guard(lock_);
    auto it = activePools_.find(poolKey(id));
    // An unknown id is reported as invalidSize carrying the given message.
    if (it == activePools_.end()) throw DiskPoolError::invalidSize(missingMessage);
    // A copy of the shared handle, so the caller keeps the mapping alive even if the pool is
    // released meanwhile.
    return it->second;
}

namespace {

// The mapped file must still be at least as long as the mapping: reading or writing past its
// end would raise SIGBUS.
void requireFullLength(platform::DataFile& file, std::int64_t length, const char* operation) {
    std::int64_t size = 0;
    try {
        size = file.status().sizeBytes;
    } catch (const std::system_error& error) {
        throw DiskPoolError::posixFailure(operation, error);
    }
    // A file shortened since it was mapped is reported as ESTALE instead of being read.
    if (size < length) throw DiskPoolError::posixFailure(operation, ESTALE);
}

}  // namespace

PoolVerificationReport DiskMemoryPoolService::verifyActivePool(const std::string& id) {
    HandlePtr handle = lookUp(id, kNoLongerMapped);
    std::int64_t length = 0, stride = 0;
    std::optional<std::string> storedChecksum;
    std::string poolID;
    {
        // The fields are copied under lock_; the mapping is then read without it.
        std::lock_guard guard(lock_);
        length = handle->mapping->length();
        // At least 1 MiB, because a zero stride would never advance the sample walk.
        stride = std::max<std::int64_t>(handle->allocation.sampleStrideBytes, kBytesPerMiB);
        storedChecksum = handle->allocation.checksumHex;
        poolID = handle->allocation.id;
    }
    requireFullLength(*handle->file, length, "verify");

    const std::byte* base = handle->mapping->data();
    platform::Sha256 hash;
    const std::uint64_t t0 = monotonicNanoseconds();
    std::int64_t samples = 0;
    // A zero-length mapping reads and hashes nothing.
    if (length >= 1) {
        samples = forEachSampleOffset(length, stride, [&](std::int64_t offset) {
            const auto value = static_cast<std::uint8_t>(base[offset]);
            hash.update(&value, 1);
        });
        const auto last = static_cast<std::uint8_t>(base[length - 1]);
        hash.update(&last, 1);
    }
    const std::uint64_t t1 = monotonicNanoseconds();
    const std::string checksum = hashPrefixHex(hash);

    PoolVerificationReport report;
    report.poolID = poolID;
    report.verifiedPages = samples;
    // Throughput counts 16 KiB per sample, or one sixty-fourth of the length when that is more.
    // 1,024 samples over 2 GiB count 33,554,432 bytes, not 16,777,216.
    const double counted = static_cast<double>(std::max<std::int64_t>(saturatingMultiply(samples, 16'384), length / 64));
    // A run under 0.1 ms is counted as 0.1 ms.
    report.readThroughputMBps = counted / static_cast<double>(kBytesPerMiB) / std::max(secondsBetweenTicks(t0, t1), 0.0001);
    report.checksumHex = checksum;
    // A pool with no stored checksum, one made without verification, always counts as matching.
    report.matchedOriginalChecksum = !storedChecksum || *storedChecksum == checksum;
    report.verifiedAt = std::chrono::system_clock::now();
    return report;
}

PoolStressReport DiskMemoryPoolService::stressWritePool(const std::string& id, std::int64_t megabytes,
                                                       std::stop_token stop) {
    StorageOperationCancelled::throwIfRequested(stop, "pool stress write");
    HandlePtr handle = lookUp(id, kNoLongerMapped);
    std::int64_t length = 0;
    std::string filePath, poolID;
    {
        std::lock_guard guard(lock_);
        length = handle->mapping->length();
        filePath = handle->allocation.filePath;
        poolID = handle->allocation.id;
    }

    // The target is in whole MiB: at least 1, at most the pool's whole MiB and 32,768. Asking 100
    // MB of a 64 MiB pool gives 64.
    const std::int64_t targetMB = std::max<std::int64_t>(1, std::min({megabytes, length / kBytesPerMiB, kStressMaxMB}));
    const std::int64_t targetBytes = targetMB * kBytesPerMiB;

    std::vector<ByteRange> chunks;
    std::int64_t planned = 0;
    for (std::int64_t i = 0;; ++i) {
        // Chunk i starts 16 KiB into MiB i. The arithmetic saturates, so a large i cannot
        // overflow.
        const std::int64_t start = saturatingAdd(saturatingMultiply(i, kBytesPerMiB), kStressSkipBytes);
        if (start >= length) break;
        // The −1 leaves the pool's last byte untouched, the byte verification hashes last.
        const std::int64_t chunk = std::min(length - start - 1, kStressChunkBytes);
        if (chunk <= 0) break;
        chunks.push_back({start, chunk});
        planned += chunk;
        // Planning stops once the chunks add up to the target or the next chunk would start past
        // the pool's end.
        if (planned >= targetBytes) break;
    }

    // The path must still name the mapped file, and the file must still be whole.
    auto onDisk = platform::dataFiles().status(filePath);
    // The file at the recorded path must still be the mapped one. The reservation below works
    // through the open descriptor but is given the path's folder.
    if (!onDisk || onDisk->identity != handle->identity) {
        {
            // A release that came in meanwhile took the file away with the pool.
            std::lock_guard guard(lock_);
            auto it = activePools_.find(poolID);
            // A pool released meanwhile is reported like an unknown pool; a file swapped under a
            // live pool is reported as ESTALE.
            if (it == activePools_.end() || it->second != handle) throw DiskPoolError::invalidSize(kNoLongerMapped);
        }
        throw DiskPoolError::posixFailure("stress", ESTALE);
    }
    requireFullLength(*handle->file, length, "stress");
    if (!chunks.empty()) {
        const std::int64_t first = chunks.front().offset;
        const std::int64_t end = chunks.back().offset + chunks.back().length;
        // One range from the first chunk's start to the last chunk's end is reserved, gaps
        // included, so the writes below cannot raise SIGBUS on a full volume.
        reserveWritableRanges(*handle->file, fs::path(filePath).parent_path(), {{first, end - first}}, length,
                              "fallocate");
    }

    std::vector<std::uint64_t> pattern(kPatternWords);
    // Xorshift steps from a fixed seed, so every run writes the same 64 KiB pattern.
    std::uint64_t x = 0xA5A55A5AF00DCAFEULL;
    for (auto& word : pattern) {
        x ^= x << 13;
        x ^= x >> 7;
        x ^= x << 17;
        word = x;
    }
    const auto* patternBytes = reinterpret_cast<const std::byte*>(pattern.data());
    const std::int64_t patternSize = static_cast<std::int64_t>(pattern.size() * sizeof(std::uint64_t));

    std::byte* base = handle->mapping->data();
    // The flush and the read-back cover the mapping's first targetBytes, capped at its length.
    const std::int64_t flushed = std::min(targetBytes, length);
    const std::uint64_t t0 = monotonicNanoseconds();
    for (const auto& chunk : chunks) {
        // The stop is checked once per chunk, about every MiB.
        StorageOperationCancelled::throwIfRequested(stop, "pool stress write");
        for (std::int64_t done = 0; done < chunk.length;) {
            const std::int64_t piece = std::min(patternSize, chunk.length - done);
            std::memcpy(base + chunk.offset + done, patternBytes, static_cast<std::size_t>(piece));
            done += piece;
        }
    }
    try {
        // The msync is inside the timed span, so the write rate includes getting the data to the
        // file.
        handle->mapping->flush(flushed);
    } catch (const std::system_error& error) {
        throw DiskPoolError::posixFailure("msync", error);
    }
    const std::uint64_t t1 = monotonicNanoseconds();

    const std::uint64_t t2 = monotonicNanoseconds();
    DiskBenchmarkAndRAMDiskService::blackHole(DiskBenchmarkAndRAMDiskService::checksumStride64(base, flushed));
    const std::uint64_t t3 = monotonicNanoseconds();

    PoolStressReport report;
    report.poolID = poolID;
    report.writtenBytes = targetBytes;
    // Both rates divide targetMB by the elapsed time, floored at 0.1 ms.
    report.writeThroughputMBps = static_cast<double>(targetMB) / std::max(secondsBetweenTicks(t0, t1), 0.0001);
    report.readThroughputMBps = static_cast<double>(targetMB) / std::max(secondsBetweenTicks(t2, t3), 0.0001);
    report.actualDiskBytesAfter = handle->allocatedBytes();
    report.completedAt = std::chrono::system_clock::now();
    return report;
}

// ---- release

bool DiskMemoryPoolService::releasePool(const std::string& id) {
    HandlePtr handle;
    {
        std::lock_guard guard(lock_);
        auto it = activePools_.find(poolKey(id));
        // An unknown id returns false instead of throwing.
        if (it == activePools_.end()) return false;
        // The entry is removed under lock_; unmapping and deletion happen after the lock is
        // released.
        handle = std::move(it->second);
        activePools_.erase(it);
    }
    const std::string filePath = handle->deletionPath();
    const platform::FileIdentity identity = handle->identity;
    // Drops this reference. The mapping goes once any verify or stress run still holding a copy
    // has finished.
    handle.reset();
    try {
        // Only the file this pool mapped: a file put there since is not ours to delete.
        platform::dataFiles().removeIfSame(filePath, identity);
    } catch (const std::system_error& error) {
        throw DiskPoolError::posixFailure("unlink", error);
    } catch (const std::exception&) {
        // Errors that are not system errors are reported as EIO.
        throw DiskPoolError::posixFailure("unlink", EIO);
    }
    return true;
}

void DiskMemoryPoolService::releaseAllPools() {
    std::map<std::string, HandlePtr> taken;
    {
        std::lock_guard guard(lock_);
        // The whole table is swapped out at once, so pools created after this point are left
        // alone.
        taken.swap(activePools_);
    }
    std::vector<std::pair<std::string, platform::FileIdentity>> files;
    for (const auto& [id, handle] : taken) files.emplace_back(handle->deletionPath(), handle->identity);
    // All of these handles go before any deletion, so no file is deleted while mapped through
    // them.
    taken.clear();
    for (const auto& [path, identity] : files) {
        // Errors are ignored, so one failing file does not keep the others from being deleted.
        try {
            platform::dataFiles().removeIfSame(path, identity);
        } catch (const std::exception&) {
        }
    }
}

void DiskMemoryPoolService::detachAllPoolsKeepingFiles() {
    std::map<std::string, HandlePtr> taken;
    {
        std::lock_guard guard(lock_);
        // The handles are destroyed when taken leaves scope, after lock_ is released; no file is
        // deleted.
        taken.swap(activePools_);
    }
}

// ---- restore

DiskPoolAllocation DiskMemoryPoolService::reattachExistingPool(const DiskPoolAllocation& record) {
    // With no expected identity, any own regular file at the path is accepted.
    return reattach(record, std::nullopt);
}

DiskPoolAllocation DiskMemoryPoolService::reattach(const DiskPoolAllocation& record,
                                                   const std::optional<platform::FileIdentity>& expected) {
    const std::string path = canonicalPath(record.filePath);

    // Re-maps run one at a time, from the look-up to the insertion, so two restores cannot map
    // one file twice. The table's own lock is only taken for the look-ups and the insertion:
    // opening a file on a slow volume must not hold up listing, verification or release.
    std::lock_guard remapGuard(remapLock_);
    auto findMapped = [&](auto matches) -> std::optional<DiskPoolAllocation> {
        std::lock_guard guard(lock_);
        for (const auto& [id, handle] : activePools_)
            if (matches(*handle)) return handle->allocation;
        return std::nullopt;
    };
    // When a pool already maps this path, its record is returned and nothing is opened.
    if (auto mapped = findMapped([&](const MappedHandle& h) { return h.canonicalFilePath == path; })) return *mapped;

    auto handle = std::make_shared<MappedHandle>();
    try {
        // A pool's pages are written through its mapping: a file of root's left in another
        // user's folder stays as it is, unmapped, in a run as root.
        platform::requireOwnFolder(fs::path(path).parent_path());
        // A failure in the folder check or the open is reported as a posixFailure of
        // open(reattach).
        handle->file = platform::dataFiles().openExisting(path);
    } catch (const std::system_error& error) {
        throw DiskPoolError::posixFailure("open(reattach)", error);
    }
    platform::DataFileStatus status;
    try {
        status = handle->file->status();
    } catch (const std::system_error& error) {
        throw DiskPoolError::posixFailure("fstat", error);
    }
    // Only our own regular files, and only the very file that was examined before.
    if (!status.isRegularFile) throw DiskPoolError::posixFailure("open(reattach)", EINVAL);
    if (!status.ownedByCurrentUser) throw DiskPoolError::posixFailure("open(reattach)", EPERM);
    // The identity from the caller's earlier status call must match the opened file, so a file
    // swapped in between is refused.
    if (expected && *expected != status.identity) throw DiskPoolError::posixFailure("open(reattach)", ESTALE);
    // The same file under another name (a hard link) is mapped already too.
    if (auto mapped = findMapped([&](const MappedHandle& h) { return h.identity == status.identity; })) return *mapped;

    const std::int64_t length = status.sizeBytes;
    // A file outside 16 MiB to 2 TiB is refused before it is mapped.
    if (length < kMinMappableBytes || length > kMaxMappableBytes) throw DiskPoolError::invalidSize(kFileOutOfBounds);
    try {
        handle->mapping = handle->file->mapShared(length);
    } catch (const std::system_error& error) {
        throw DiskPoolError::posixFailure("mmap(reattach)", error);
    }
    handle->mapping->adviseRandomAccess();
    handle->identity = status.identity;
    handle->canonicalFilePath = path;
    // The volume name falls back to the record's stored one when the volume holding the file is
    // not found.
    const std::string volumeName = volumeDisplayName(fs::path(path).parent_path(), record.volumePath);

    const bool sameSize = length == record.sizeBytes;
    std::int64_t stride = 0;
    // A file of unchanged size with a checksum keeps its recorded stride, so verification samples
    // the offsets the checksum was made from.
    if (sameSize && record.checksumHex && record.sampleStrideBytes >= kBytesPerMiB) {
        stride = record.sampleStrideBytes;
    } else {
        // length / 1024 gives strideFor the unit it expects: a 3 GiB file gives 3,145,728 and a 3
        // MiB stride. A larger recorded stride of at least 1 MiB is kept instead.
        const std::int64_t fitting = strideFor(length / 1024);
        stride = record.sampleStrideBytes >= kBytesPerMiB && record.sampleStrideBytes > fitting
                     ? record.sampleStrideBytes
                     : fitting;
    }

    DiskPoolAllocation& mapped = handle->allocation;
    // A UUID id is re-keyed in upper case, so lookUp and this insertion agree.
    mapped.id = poolKey(record.id);
    mapped.name = record.name;
    mapped.allocationMode = record.allocationMode;
    mapped.createdAt = record.createdAt;
    mapped.filePath = path;
    mapped.volumePath = volumeName;
    mapped.sizeBytes = length;
    mapped.actualDiskBytes = status.allocatedBytes;
    mapped.sampleStrideBytes = stride;
    mapped.isMappedActive = true;
    // The samples of a resized file no longer match, so the touched count and checksum are
    // dropped.
    mapped.pagesTouchedCount = sameSize ? record.pagesTouchedCount : 0;
    mapped.checksumHex = sameSize ? record.checksumHex : std::nullopt;
    DiskPoolAllocation result = mapped;

    HandlePtr replaced;  // a pool mapped under the same identifier; unmapped once the lock is released
    std::lock_guard guard(lock_);
    // Inserting under an id already present replaces that pool; its old handle moves into
    // replaced.
    auto& slot = activePools_[result.id];
    replaced = std::move(slot);
    slot = std::move(handle);
    return result;
}

std::string DiskMemoryPoolService::extractPoolName(const std::string& fileName) {
    std::string stem = fileName;
    // The extension is cut at the last dot: "Scratch-0a1b2c3d.hivelo-pool" becomes
    // "Scratch-0a1b2c3d".
    if (auto dot = stem.rfind('.'); dot != std::string::npos) stem.erase(dot);
    // dash > 0 keeps a name that starts with the dash, such as "-0a1b2c3d", whole.
    if (auto dash = stem.rfind('-'); dash != std::string::npos && dash > 0) {
        const std::string suffix = stem.substr(dash + 1);
        const bool isShortID = suffix.size() == 8 && std::all_of(suffix.begin(), suffix.end(), [](unsigned char c) {
                                   return std::isxdigit(c) != 0;
                               });
        // "Scratch-0a1b2c3d" gives "Scratch", while "Scratch-v2" stays "Scratch-v2".
        if (isShortID) return stem.substr(0, dash);
    }
    return stem.empty() ? "QuilPool" : stem;
}

namespace {

// "<name>-<8 hexadecimal digits>.hivelo-pool" with a name of at least one character, as
// createDiskBackedPool names its files.
bool isPoolFileName(const std::string& fileName) {
    const std::string extension = std::string(".") + DiskMemoryPoolService::poolFileExtension;
    if (fileName.size() <= extension.size() || fileName.compare(fileName.size() - extension.size(), extension.size(),
                                                                extension) != 0)
        return false;
    const std::string stem = fileName.substr(0, fileName.size() - extension.size());
    // At least ten characters: one for the name, the dash and eight digits, so "a-0a1b2c3d" is the
    // shortest stem accepted.
    if (stem.size() < 10 || stem[stem.size() - 9] != '-') return false;
    return std::all_of(stem.end() - 8, stem.end(), [](unsigned char c) { return std::isxdigit(c) != 0; });
}

enum class Presence { present, absent, unknown };

// Whether something is at `path`; when that cannot be told, `why` says so.
Presence presenceOf(const std::string& path, std::string& why) {
    std::error_code error;
    fs::file_status status = fs::status(path, error);
    if (!error) return status.type() == fs::file_type::not_found ? Presence::absent : Presence::present;
    // A missing file, or a path part that is not a folder, means absent. Other errors, such as a
    // denied permission, leave presence unknown.
    if (error == std::errc::no_such_file_or_directory || error == std::errc::not_a_directory) return Presence::absent;
    why = error.message();
    return Presence::unknown;
}

std::string lowercased(std::string text) {
    std::transform(text.begin(), text.end(), text.begin(), [](unsigned char c) { return std::tolower(c); });
    return text;
}

// ⌊size × 8 ÷ 10⌋ without overflowing for any size.
std::int64_t fourFifths(std::int64_t size) {
    // __int128 keeps size × 8 from overflowing, so even a size near the int64 top gives four
    // fifths of itself.
    return static_cast<std::int64_t>(static_cast<__int128>(size) * 8 / 10);
}

}  // namespace

DiskMemoryPoolService::RestoreResult DiskMemoryPoolService::restorePools(const std::vector<DiskPoolAllocation>& saved,
                                                                         const std::vector<fs::path>& scanDirectories) {
    RestoreResult result;
    std::set<std::string> seenPools;
    // What went wrong this time, by file; logged below only where it is news.
    std::map<std::string, std::string> failures;
    // A file met again under another name (a hard link) comes back as the pool already kept.
    auto keepMapped = [&](DiskPoolAllocation record) {
        // reattach returns the existing pool's record when the file is mapped already, so a second
        // path to it adds nothing.
        for (const auto& kept : result.persistedToKeep)
            if (kept.id == record.id && kept.isMappedActive) return;
        result.persistedToKeep.push_back(std::move(record));
    };
    auto keepUnmapped = [&](DiskPoolAllocation kept, UnmappedDiskPool::Reason reason, std::string detail) {
        result.persistedToKeep.push_back(kept);
        result.unmapped.push_back({std::move(kept), reason, std::move(detail)});
    };

    for (const auto& record : saved) {
        const std::string path = canonicalPath(record.filePath);
        // Records are deduplicated by canonical path, so two spellings of one path count once.
        if (!seenPools.insert(path).second) continue;  // of several records for one file only the first counts
        std::string why;
        switch (presenceOf(path, why)) {
            case Presence::present:
                try {
                    // No expected identity is passed, so any own regular file now at the path is
                    // mapped.
                    keepMapped(reattach(record, std::nullopt));
                } catch (const std::exception& error) {
                    // Kept, not mapped: a failure now (a file being copied back, a busy volume)
                    // must not make the pool's file an orphan that nothing remembers.
                    failures[path] = fmt::format("Pool {} ({}) was not mapped again: {}", record.name, path, error.what());
                    DiskPoolAllocation kept = record;
                    kept.isMappedActive = false;
                    keepUnmapped(std::move(kept), UnmappedDiskPool::Reason::mapFailed, error.what());
                }
                break;
            case Presence::absent:
                // A missing file on a drive that is not mounted stays remembered. Any other
                // missing file's record is left out of the result and so forgotten.
                if (isOnUnmountedExternalVolume(path)) keepUnmapped(record, UnmappedDiskPool::Reason::volumeNotMounted, {});
                break;
            case Presence::unknown:
                // Cannot tell whether the file is there: forget nothing.
                failures[path] = fmt::format("Pool {} ({}) cannot be looked at: {}", record.name, path, why);
                // The record is kept unmapped with the error text as its detail.
                keepUnmapped(record, UnmappedDiskPool::Reason::presenceUnknown, why);
                break;
        }
    }

    std::set<std::string> seenFolders;
    auto& files = platform::dataFiles();
    for (const auto& directory : scanDirectories) {
        const std::string folder = canonicalPath(directory);
        // Folders are deduplicated canonically, which also removes the repeats
        // restoreScanDirectories can list.
        if (!seenFolders.insert(folder).second) continue;
        std::error_code error;
        fs::directory_iterator it(folder, error);
        // An unreadable folder is skipped.
        if (error) continue;
        std::vector<std::string> names;
        for (fs::directory_iterator end; it != end; it.increment(error)) {
            // A listing error ends this folder's listing; names read before it are still handled.
            if (error) break;
            names.push_back(it->path().filename().string());
        }
        for (const auto& name : names) {
            // Hidden names are skipped.
            if (name.empty() || name.front() == '.') continue;
            // The extension matches regardless of case.
            if (lowercased(fs::path(name).extension().string()) != std::string(".") + poolFileExtension) continue;
            const std::string path = (fs::path(folder) / name).string();
            // Files already handled through a saved record are not adopted a second time.
            if (seenPools.count(path) != 0) continue;
            auto status = files.status(path);
            if (!status) continue;
            // Only our own regular files: a link could point the mapping (and later a stress
            // write or a deletion) at any file this user may write.
            if (status->isSymbolicLink || !status->isRegularFile || !status->ownedByCurrentUser) {
                failures[path] = fmt::format("{} is not adopted as a pool: not a regular file of this user", path);
                continue;
            }
            seenPools.insert(path);

            DiskPoolAllocation found;
            // A fresh id, since adopted files carry no saved one.
            found.id = platform::newUUIDString();
            found.name = extractPoolName(name);
            found.filePath = path;
            found.volumePath = volumeDisplayName(folder, folder);
            found.sizeBytes = status->sizeBytes;
            found.actualDiskBytes = status->allocatedBytes;
            // The mode is guessed from allocation: at least four fifths of the size allocated
            // counts as preallocated. For example, 850 MiB allocated in a 1,000 MiB file counts as
            // preallocated.
            found.allocationMode = status->sizeBytes >= 1 && status->allocatedBytes >= fourFifths(status->sizeBytes)
                                       ? PoolAllocationMode::preallocated
                                       : PoolAllocationMode::sparse;
            found.sampleStrideBytes = adaptiveSampleStrideBytes(status->sizeBytes);
            found.createdAt = status->createdAt.value_or(std::chrono::system_clock::now());
            found.isMappedActive = false;
            found.pagesTouchedCount = 0;
            try {
                // The identity from this status call is passed, so reattach refuses a file swapped
                // since.
                keepMapped(reattach(found, status->identity));
            } catch (const std::exception& failure) {
                failures[path] = fmt::format("Pool file {} was not adopted: {}", path, failure.what());
            }
        }
    }

    std::vector<std::string> news;
    {
        std::lock_guard guard(lock_);
        // result.active is read under the same lock as the failure bookkeeping.
        result.active = listLocked();
        for (const auto& [path, message] : failures) {
            auto logged = loggedRestoreFailures_.find(path);
            // A message is logged when its path is new or its text changed since the last restore.
            if (logged == loggedRestoreFailures_.end() || logged->second != message) news.push_back(message);
        }
        // A file that is fine again, or forgotten, is logged anew should it fail later.
        loggedRestoreFailures_ = std::move(failures);
    }
    // Logged after the lock is released.
    for (const auto& message : news) logWarning(message);
    return result;
}

UnmappedPoolRelease DiskMemoryPoolService::releaseUnmappedPool(const DiskPoolAllocation& record,
                                                              const std::vector<fs::path>& poolDirectories) {
    // The folders resolved, the file's own name not: a link named like a pool is not followed.
    const fs::path named(record.filePath);
    const std::string folder = canonicalPath(named.parent_path());
    const fs::path file = fs::path(folder) / named.filename();
    auto status = platform::dataFiles().status(file);
    if (!status) {
        std::string why;
        // When the status call fails but the file may still be there, the file is kept.
        if (presenceOf(file.string(), why) != Presence::absent) return UnmappedPoolRelease::fileKept;
        // Away with its drive, not gone: forgetting it now would have the file adopted as a new
        // pool once the drive is back.
        if (isOnUnmountedExternalVolume(file.string()) || isOnUnmountedExternalVolume(record.filePath))
            return UnmappedPoolRelease::volumeNotMounted;
        // Absent and not on an unmounted drive: the record may be forgotten.
        return UnmappedPoolRelease::fileAbsent;
    }
    const bool inPoolFolder = std::any_of(poolDirectories.begin(), poolDirectories.end(),
                                          [&](const fs::path& directory) { return canonicalPath(directory) == folder; });
    if (!inPoolFolder || !isPoolFileName(file.filename().string()) || status->isSymbolicLink ||
        !status->isRegularFile || !status->ownedByCurrentUser)
        return UnmappedPoolRelease::fileKept;
    {
        // A file some pool maps now is that pool's, not the forgotten record's.
        std::lock_guard guard(lock_);
        // The identity check covers the same file reached through another name.
        for (const auto& [id, handle] : activePools_)
            if (handle->identity == status->identity) return UnmappedPoolRelease::fileKept;
    }
    try {
        // removeIfSame returning false is reported as an absent file.
        if (!platform::dataFiles().removeIfSame(file, status->identity)) return UnmappedPoolRelease::fileAbsent;
    } catch (const std::system_error& error) {
        throw DiskPoolError::posixFailure("unlink", error);
    } catch (const std::exception&) {
        throw DiskPoolError::posixFailure("unlink", EIO);
    }
    {
        std::lock_guard guard(lock_);
        // The path's logged failure is cleared, so a new file there is logged afresh.
        loggedRestoreFailures_.erase(file.string());
    }
    return UnmappedPoolRelease::fileDeleted;
}

std::vector<fs::path> DiskMemoryPoolService::restoreScanDirectories(const HiveloConfiguration& configuration) {
    // Repeats among these folders are removed by restorePools, which skips folders already seen.
    std::vector<fs::path> folders{configuration.effectivePoolDirectoryURL(), HiveloConfiguration::defaultPoolDirectoryURL(),
                                  HiveloConfiguration::legacyCachesPoolDirectoryURL()};
    for (const auto& volume : VirtualMemoryReader::listMountedStorageVolumes({}))
        folders.emplace_back(volume.poolDirectoryPath);
    return folders;
}

bool DiskMemoryPoolService::isOnUnmountedExternalVolume(const std::string& path) {
    const auto volume = platform::volumeFolderOf(path, platform::paths::volumesRoots());
    // True only for a path under one of the volume roots whose volume folder is not mounted; any
    // other path gives false.
    return volume && !platform::isMountedFolderBelow(volume->root, volume->folder);
}

// ---- limits and measurements

std::int64_t DiskMemoryPoolService::maxSafePoolSizeMB(const fs::path& folder, std::int64_t internalReserveGB) {
    fs::path existing = folder;
    std::error_code error;
    // Walks up to the nearest folder that exists, so a pool folder not yet created still gets its
    // volume's figures. The parent comparison stops the walk at the root.
    while (!fs::exists(existing, error) && existing.has_parent_path() && existing != existing.parent_path())
        existing = existing.parent_path();

    const auto headroom = VirtualMemoryReader::readVolumeHeadroom(existing.string(), kFreeSpaceReserveBytes);
    // With no readable free space, a fixed 32,768 MB is returned.
    if (headroom.availableBytes < 1) return 32'768;

    auto volume = volumeHolding(existing);
    // A volume that cannot be found is treated as internal.
    const bool isInternal = volume ? volume->isInternal : true;
    const std::int64_t total = std::max<std::int64_t>(headroom.totalBytes, 0);
    // The snapshot gets at least 1 GiB of memory, no free-memory figure, the volume's total and
    // available bytes twice and an internal reserve of at least 5 GB. Only maxDiskPoolMB is used.
    HardwareCapabilitySnapshot hardware(std::max<std::int64_t>(platform::kernel().physicalMemoryBytes(), kBytesPerGiB), 0,
                                        total, headroom.availableBytes, total, headroom.availableBytes, isInternal,
                                        std::max<std::int64_t>(internalReserveGB, 5));
    return HardwareAdaptiveLimits::compute(hardware).maxDiskPoolMB;
}

std::int64_t DiskMemoryPoolService::adaptiveSampleStrideBytes(std::int64_t sizeBytes) {
    if (sizeBytes < kBytesPerMiB) return kBytesPerMiB;
    const std::int64_t mebibytes = sizeBytes / kBytesPerMiB;
    // One MiB per 1,024 MiB, rounded up, at least 1 MiB. 3,000 MiB gives 3 MiB, the stride
    // strideFor gives a pool of that size.
    return std::max<std::int64_t>(1, (mebibytes + 1023) / 1024) * kBytesPerMiB;
}

std::int64_t DiskMemoryPoolService::readActualDiskBytes(const fs::path& file) {
    auto status = platform::dataFiles().status(file);
    // A file whose status cannot be read counts as 0 bytes.
    return status ? status->allocatedBytes : 0;
}

MmapBenchmarkResult DiskMemoryPoolService::runMemoryVsDiskBenchmark(const fs::path& directory,
                                                                    std::int64_t sampleSizeMB, std::stop_token stop) {
    // Forwards to the stateless service; the pool table plays no part in the benchmark.
    return DiskBenchmarkAndRAMDiskService::runMemoryVsDiskBenchmark(directory, sampleSizeMB, std::move(stop));
}

MountedRAMDisk DiskMemoryPoolService::createSafeRAMDisk(const std::string& volumeName, std::int64_t sizeMB,
                                                       std::int64_t currentFreeRAMBytes, std::stop_token stop) {
    return DiskBenchmarkAndRAMDiskService::createSafeRAMDisk(volumeName, sizeMB, currentFreeRAMBytes, std::move(stop));
}

std::int64_t DiskMemoryPoolService::maxSafeRAMDiskMB(std::int64_t currentFreeRAMBytes) {
    return DiskBenchmarkAndRAMDiskService::maxSafeRAMDiskMB(currentFreeRAMBytes, platform::kernel().physicalMemoryBytes());
}

void DiskMemoryPoolService::ejectRAMDisk(const MountedRAMDisk& disk, std::stop_token stop) {
    DiskBenchmarkAndRAMDiskService::ejectRAMDisk(disk, std::move(stop));
}

}  // namespace hivelo
