/*
 * Times anonymous memory against a file mapping and against the same file with caching bypassed.
 * It also makes, lists and ejects memory-backed volumes through external tools. The benchmark runs
 * its nine phases in a fixed order in one call, frees the anonymous memory before the scratch file
 * is made, and checks the stop token between phases and transfers. RAM disk creation and ejection
 * share a process-wide list of disks made here. Creation adds to it under gCreationLock; ejection
 * and a mount-point check remove from it. The room those disks may still fill lowers the free
 * memory the size cap is computed from.
 */
#include "HiveloCore/Storage/DiskBenchmarkAndRAMDiskService.h"

#include "HiveloCore/Memory/HardwareAdaptiveLimits.h"
#include "HiveloCore/Storage/DiskPoolError.h"
#include "HiveloCore/Storage/DiskSpaceReservation.h"
#include "HiveloCore/Storage/DiskToolRunner.h"
#include "HiveloCore/Storage/DiskVolumeName.h"
#include "HiveloCore/Storage/HDIUtilDiskInspector.h"
#include "HiveloCore/Storage/MountPointPresence.h"
#include "HiveloCore/Storage/StorageOperationCancelled.h"
#include "HiveloCore/Support/SaturatingArithmetic.h"
#include "QuilKit/Foundation/QuilAppLogger.h"
#include "QuilKit/Foundation/QuilUnicodeText.h"
#include "platform/data_files.h"
#include "platform/disk_images.h"
#include "platform/files.h"
#include "platform/kernel_memory.h"
#include "platform/paths.h"
#include "platform/uuid.h"
#include "platform/volumes.h"

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <cstring>
#include <fmt/format.h>
#include <exception>
#include <memory>
#include <mutex>
#include <new>
#include <system_error>

namespace hivelo {

namespace {

// Each uncached sequential transfer moves one MiB, so an 8 MiB sample takes 8 writes and 8 reads.
constexpr std::int64_t kTransferBytes = kBytesPerMiB;
// O_DIRECT transfers generally need buffers aligned to the device's block size, and one buffer
// serves both the direct and the fallback path.
constexpr std::size_t kTransferAlignment = 16'384;
// Size of each uncached random read. Offsets are whole multiples of it, so every read starts on a
// 16 KiB boundary.
constexpr std::int64_t kRandomBlockBytes = 16'384;
// Reads per in-memory random walk; both memory latency figures divide the walk's time by this
// count.
constexpr std::int64_t kRandomIterations = 250'000;

// Uses steady_clock, so a wall-clock change during a phase cannot make a timing jump or run
// backwards.
std::uint64_t monotonicNanoseconds() {
    return static_cast<std::uint64_t>(
        std::chrono::duration_cast<std::chrono::nanoseconds>(std::chrono::steady_clock::now().time_since_epoch())
            .count());
}

// A pair of readings out of order gives 0 seconds instead of wrapping around as an unsigned
// difference would.
double seconds(std::uint64_t start, std::uint64_t end) { return static_cast<double>(end >= start ? end - start : 0) / 1e9; }

// MiB per second over the bytes actually moved; a phase too short to time counts as 1 µs.
double rateMBps(std::int64_t bytes, std::uint64_t start, std::uint64_t end) {
    // 256 MiB moved in 0.5 s gives 512 MiB/s. A zero elapsed time is raised to 1 µs, so the
    // division never divides by zero.
    return static_cast<double>(bytes) / static_cast<double>(kBytesPerMiB) / std::max(seconds(start, end), 0.000001);
}

// Gives the aligned_alloc buffer back with free, the matching release for that allocator.
struct FreeDeleter {
    void operator()(std::byte* p) const { std::free(p); }
};

// Runs one system step and returns its result. A std::system_error becomes
// DiskPoolError::posixFailure tagged with the step's name; other exceptions, cancellation
// included, pass through unchanged.
template <class Step>
auto posixStep(const char* operation, Step step) {
    try {
        return step();
    } catch (const std::system_error& error) {
        throw DiskPoolError::posixFailure(operation, error);
    }
}

void logInfo(const std::string& message) { quil::QuilAppLogger::shared("Hivelo").info(message, "benchmark"); }

// Stores to a volatile cannot be dropped, so the reads that computed the stored value are kept as
// well.
volatile std::uint64_t gSink = 0;

}  // namespace

std::uint64_t DiskBenchmarkAndRAMDiskService::checksumStride64(const std::byte* pointer, std::int64_t byteCount) {
    if (!pointer || byteCount < 8) return 0;
    const std::int64_t words = byteCount / 8;
    std::uint64_t sum = 0;
    // i counts 8-byte words and jumps by 8, so one word per 64 bytes is added. A 4,096-byte region
    // has 512 words and sums words 0, 8, …, 504, 64 in all. Bytes past the last full word are
    // never read.
    for (std::int64_t i = 0; i < words; i += 8) {
        std::uint64_t word = 0;
        // memcpy reads the word without assuming the pointer is 8-byte aligned.
        std::memcpy(&word, pointer + i * 8, sizeof word);
        sum += word;
    }
    return sum;
}

std::uint64_t DiskBenchmarkAndRAMDiskService::randomAccessWalk(const std::byte* pointer, std::int64_t byteCount,
                                                               std::int64_t iterations) {
    if (!pointer || byteCount < 1) return 0;
    // Indices are taken modulo span. A 1-byte region reads byte 0 only; otherwise every index
    // stays below byteCount − 1.
    const auto span = static_cast<std::uint64_t>(std::max<std::int64_t>(byteCount - 1, 1));
    // The fixed start state makes every run walk the same offsets, so results from different runs
    // compare.
    std::uint64_t state = 0xD1B54A32D192ED03ULL;
    std::uint64_t sum = 0;
    for (std::int64_t i = 0; i < iterations; ++i) {
        state = state * 0x27BB2EE687B0B0FDULL + 0xB504F32DULL;
        // The state's bits from 20 upward pick the byte. Unsigned multiplication wraps by
        // definition, so the walk never overflows.
        sum += static_cast<std::uint8_t>(pointer[(state >> 20) % span]);
    }
    return sum;
}

void DiskBenchmarkAndRAMDiskService::blackHole(std::uint64_t value) { gSink = value; }

MmapBenchmarkResult DiskBenchmarkAndRAMDiskService::runMemoryVsDiskBenchmark(const std::filesystem::path& directory,
                                                                             std::int64_t sampleSizeMB,
                                                                             std::stop_token stop) {
    // The scratch file and the memory go with the scopes below, so a stop leaves nothing.
    const auto stopIfRequested = [&stop] { StorageOperationCancelled::throwIfRequested(stop, "benchmark"); };
    // Checked before the directory is created, so a run stopped at once leaves nothing on disk.
    stopIfRequested();
    platform::ensurePrivateDirectory(directory);

    // Out-of-range sizes are clamped, not refused: 4 becomes 8 and 10,000 becomes 8,192 MiB.
    const std::int64_t sampleMB = std::clamp(sampleSizeMB, minSampleSizeMB, maxSampleSizeMB);
    const std::int64_t sampleBytes = sampleMB * kBytesPerMiB;
    auto& files = platform::dataFiles();
    MmapBenchmarkResult result;

    // Phases 1-3: anonymous memory.
    auto ram = posixStep("mmap(RAM)", [&] { return files.mapAnonymous(sampleBytes); });
    // ram owns the mapping; region stays valid only until ram.reset() below.
    std::byte* region = ram->data();
    std::uint64_t t0 = monotonicNanoseconds();
    // The first write into fresh anonymous pages also faults them in, so this rate includes that
    // cost.
    std::memset(region, 0x5A, static_cast<std::size_t>(sampleBytes));
    std::uint64_t t1 = monotonicNanoseconds();
    result.ramSequentialWriteMBps = rateMBps(sampleBytes, t0, t1);
    t0 = monotonicNanoseconds();
    // The sum goes to blackHole so the compiler must perform the reads.
    blackHole(checksumStride64(region, sampleBytes));
    t1 = monotonicNanoseconds();
    result.ramSequentialReadMBps = rateMBps(sampleBytes, t0, t1);
    t0 = monotonicNanoseconds();
    blackHole(randomAccessWalk(region, sampleBytes, kRandomIterations));
    t1 = monotonicNanoseconds();
    // 250,000 reads taking 25 ms give 100 ns per read. The elapsed time is floored at 1 µs, as in
    // rateMBps.
    result.ramRandomLatencyNs = std::max(seconds(t0, t1), 0.000001) * 1e9 / kRandomIterations;
    // The anonymous memory is returned before the file phases, so the two samples are never held
    // at once.
    ram.reset();
    stopIfRequested();

    // The scratch file has no name (or loses it at once), so it never outlives the run.
    const std::string fallbackName = fmt::format("hivelo-bench-{}.tmp", platform::newUUIDString().substr(0, 8));
    // Mode 0600 keeps the scratch file private to the current user.
    auto file = posixStep("open(benchmark)", [&] { return files.createScratch(directory, fallbackName, 0600); });
    posixStep("ftruncate(benchmark)", [&] {
        // The file gets its full length before it is reserved and mapped. A mapping longer than
        // the file would raise SIGBUS on access past its end.
        file->setLength(sampleBytes);
        return 0;
    });
    // Writing the mapping into a sparse file on a full volume would end the process (SIGBUS).
    reserveWritableRanges(*file, directory, {{0, sampleBytes}}, sampleBytes, "fallocate(benchmark)");
    // Mapped only after the reservation succeeded, so a volume too small for the sample fails with
    // an error before any page is written.
    auto mapping = posixStep("mmap(benchmark)", [&] { return file->mapShared(sampleBytes); });

    // Phases 4-6: the file through the page cache.
    std::byte* mapped = mapping->data();
    t0 = monotonicNanoseconds();
    // The cached file phases write, checksum and walk the mapping exactly as phases 1-3 did the
    // anonymous memory, so the two sets of figures compare.
    std::memset(mapped, 0xA5, static_cast<std::size_t>(sampleBytes));
    t1 = monotonicNanoseconds();
    result.mmapCachedWriteMBps = rateMBps(sampleBytes, t0, t1);
    t0 = monotonicNanoseconds();
    blackHole(checksumStride64(mapped, sampleBytes));
    t1 = monotonicNanoseconds();
    result.mmapCachedReadMBps = rateMBps(sampleBytes, t0, t1);
    t0 = monotonicNanoseconds();
    blackHole(randomAccessWalk(mapped, sampleBytes, kRandomIterations));
    t1 = monotonicNanoseconds();
    result.mmapCachedRandomLatencyNs = std::max(seconds(t0, t1), 0.000001) * 1e9 / kRandomIterations;
    // msync sends dirty pages to the file before the mapping is dropped and before the uncached
    // phases read the file again. An I/O error here surfaces as posixFailure.
    posixStep("msync(benchmark)", [&] {
        mapping->flush(sampleBytes);
        return 0;
    });
    mapping.reset();
    stopIfRequested();

    // Phases 7-9: the file with the cache out of the way.
    const bool direct = file->enableDirectIO();
    // enableDirectIO reports whether O_DIRECT was taken. The log records which method the uncached
    // figures come from.
    logInfo(direct ? fmt::format("Benchmark in {}: uncached phases with O_DIRECT", directory.string())
                   : fmt::format("Benchmark in {}: the file system refuses O_DIRECT; uncached phases with "
                                 "fdatasync + POSIX_FADV_DONTNEED",
                                 directory.string()));
    auto dropCache = [&] {
        // With O_DIRECT the transfers already bypass the cache, so nothing is flushed or dropped.
        if (direct) return;
        // Dirty pages cannot be dropped from the cache, so the data is synced before
        // dropCachedPages.
        posixStep("fdatasync(benchmark)", [&] {
            file->syncData();
            return 0;
        });
        file->dropCachedPages();
    };

    // aligned_alloc wants the size to be a multiple of the alignment: 1 MiB is 64 × 16 KiB.
    std::unique_ptr<std::byte, FreeDeleter> buffer(
        static_cast<std::byte*>(std::aligned_alloc(kTransferAlignment, static_cast<std::size_t>(kTransferBytes))));
    // aligned_alloc reports failure by returning null, so that is turned into the usual
    // std::bad_alloc here.
    if (!buffer) throw std::bad_alloc();
    std::memset(buffer.get(), 0x3C, static_cast<std::size_t>(kTransferBytes));

    std::int64_t moved = 0;
    t0 = monotonicNanoseconds();
    while (moved < sampleBytes) {
        const std::int64_t count = std::min(kTransferBytes, sampleBytes - moved);
        stopIfRequested();
        // The offset advances by what was actually written, so a short write continues where it
        // stopped.
        const std::int64_t n = posixStep("pwrite(benchmark)", [&] { return file->writeAt(buffer.get(), count, moved); });
        // A zero return ends the loop instead of spinning, and the rate then counts only the bytes
        // moved.
        if (n == 0) break;
        moved += n;
    }
    // The fsync is inside the timed span, so the write rate includes getting the data onto the
    // disk.
    posixStep("fsync(benchmark)", [&] {
        file->syncAll();
        return 0;
    });
    t1 = monotonicNanoseconds();
    result.coldDiskWriteMBps = rateMBps(moved, t0, t1);

    // Without O_DIRECT, this drops the just-written pages so the sequential read comes from the
    // disk, not the cache.
    dropCache();
    moved = 0;
    t0 = monotonicNanoseconds();
    while (moved < sampleBytes) {
        const std::int64_t count = std::min(kTransferBytes, sampleBytes - moved);
        stopIfRequested();
        const std::int64_t n = posixStep("pread(benchmark)", [&] { return file->readAt(buffer.get(), count, moved); });
        // As in the write loop, a zero read ends the phase and the rate counts only what was read.
        if (n == 0) break;
        moved += n;
    }
    t1 = monotonicNanoseconds();
    result.coldDiskReadMBps = rateMBps(moved, t0, t1);

    // The cache is dropped again, so the random reads do not hit pages the sequential read brought
    // in.
    dropCache();
    // An 8 MiB sample makes 128 reads. From 38 MiB up the count is capped at 600 (38 × 16 = 608).
    const std::int64_t reads = std::min<std::int64_t>(sampleMB * 16, 600);
    // A MiB holds 64 blocks of 16 KiB, so an 8 MiB sample has 512 blocks and every read lies
    // wholly inside the file.
    const auto blocks = static_cast<std::uint64_t>(sampleMB * 64);
    std::uint64_t state = 0x9E3779B97F4A7C15ULL;
    t0 = monotonicNanoseconds();
    for (std::int64_t i = 0; i < reads; ++i) {
        state = state * 0x5851F42D4C957F2DULL + 0x14057B7EF767814FULL;
        // Offsets are whole 16 KiB blocks, aligned as O_DIRECT requires.
        const auto offset = static_cast<std::int64_t>((state >> 33) % blocks) * kRandomBlockBytes;
        stopIfRequested();
        posixStep("pread(benchmark)", [&] { return file->readAt(buffer.get(), kRandomBlockBytes, offset); });
    }
    t1 = monotonicNanoseconds();
    // 600 reads taking 1.2 s give 2,000 µs per read.
    result.coldDiskRandomLatencyUs = std::max(seconds(t0, t1), 0.000001) * 1e6 / static_cast<double>(reads);

    // The result's metadata is filled only after every phase succeeded; any throw leaves no result
    // at all.
    result.timestamp = std::chrono::system_clock::now();
    result.id = platform::newUUIDString();
    result.directoryPath = directory.string();
    result.sampleSizeBytes = sampleBytes;
    return result;
}

// ---- RAM disks ----

namespace {

constexpr std::int64_t kSectorsPerMiB = 2'048;

void logRAMDisk(const std::string& message) { quil::QuilAppLogger::shared("Hivelo").info(message, "ram-disks"); }

// The standard error of a failed run, or its standard output when that is empty.
std::string failureOutput(const quil::QuilProcessResult& result) {
    std::string output = result.stderrString();
    return output.empty() ? result.stdoutString() : output;
}

// Turns the inspector's query failure into ramDiskCommandFailed, so callers handle one error kind.
std::vector<AttachedDiskImageInfo> queryImagesOrThrow() {
    try {
        return HDIUtilDiskInspector::queryAttachedImages();
    } catch (const HDIUtilDiskInspector::QueryError& error) {
        throw DiskPoolError::ramDiskCommandFailed(error.what());
    }
}

// RAM disks this process made and has not ejected: what they may still take from memory is
// not in any free-memory figure yet, since their pages are taken only as they are written.
struct MadeRAMDisk {
    std::string device;
    std::string mountPath;
    std::int64_t sizeBytes = 0;
};

std::mutex gCreationLock;  // held for a whole creation, from the cap check to the mount
std::mutex gMadeLock;      // guards gMade; never held while a tool runs
// rememberMade adds an entry after a successful creation. forgetMade removes it after a successful
// eject, and roomStillToFill removes it once its mount point is gone.
std::vector<MadeRAMDisk> gMade;

std::int64_t roomStillToFill() {
    std::lock_guard lock(gMadeLock);
    std::int64_t room = 0;
    // Disks ejected by other means drop out here, so their size stops lowering the cap.
    std::erase_if(gMade, [](const MadeRAMDisk& disk) { return !mountPointIsPresent(disk.mountPath); });
    for (const auto& disk : gMade) {
        std::int64_t used = 0;
        // When no capacity figure is available, used stays 0 and the disk's whole size counts as
        // room still to fill.
        if (auto capacity = platform::volumes().capacity(disk.mountPath))
            used = std::max<std::int64_t>(capacity->totalBytes - capacity->availableBytes, 0);
        // A 2 GiB disk with 500 MiB used adds 1.5 GiB. A disk fuller than its recorded size adds
        // nothing. The sum saturates instead of overflowing.
        room = saturatingAdd(room, std::max<std::int64_t>(disk.sizeBytes - used, 0));
    }
    return room;
}

void rememberMade(MadeRAMDisk disk) {
    std::lock_guard lock(gMadeLock);
    gMade.push_back(std::move(disk));
}

void forgetMade(const std::string& device) {
    std::lock_guard lock(gMadeLock);
    std::erase_if(gMade, [&](const MadeRAMDisk& disk) { return disk.device == device; });
}

}  // namespace

std::int64_t DiskBenchmarkAndRAMDiskService::maxSafeRAMDiskMB(std::int64_t currentFreeRAMBytes,
                                                              std::int64_t totalPhysicalBytes) {
    // Total memory is raised to at least 1 GiB and free memory to at least 0. The four figures
    // after them are zero. Only maxRAMDiskMB is taken from the computed limits.
    HardwareCapabilitySnapshot hardware(std::max<std::int64_t>(totalPhysicalBytes, kBytesPerGiB),
                                        std::max<std::int64_t>(currentFreeRAMBytes, 0), 0, 0, 0, 0, true, 25);
    return HardwareAdaptiveLimits::compute(hardware).maxRAMDiskMB;
}

MountedRAMDisk DiskBenchmarkAndRAMDiskService::createSafeRAMDisk(const std::string& volumeName, std::int64_t sizeMB,
                                                                 std::int64_t currentFreeRAMBytes,
                                                                 std::stop_token stop) {
    // Held until return or throw. A second creation waits here and then sees this disk in
    // roomStillToFill.
    std::lock_guard creation(gCreationLock);
    // With 8 GiB free and 3 GiB still unfilled, the cap is computed on 5 GiB. The subtraction
    // saturates, so a huge unfilled room cannot overflow.
    const std::int64_t free = saturatingSubtract(std::max<std::int64_t>(currentFreeRAMBytes, 0), roomStillToFill());
    const std::int64_t cap = maxSafeRAMDiskMB(free, platform::kernel().physicalMemoryBytes());
    // The error carries the cap, so the caller can show the largest size allowed.
    if (sizeMB < minRAMDiskMB || sizeMB > cap) throw DiskPoolError::ramDiskLimitExceeded(cap);

    const std::string name = filteredDiskVolumeName(volumeName, defaultRAMDiskVolumeName);
    // The last stop check before any tool runs; the attach that follows always runs to completion.
    StorageOperationCancelled::throwIfRequested(stop, "RAM disk creation");
    auto& runner = diskToolRunner();
    const quil::QuilProcessResult attach =
        runner.run(DiskToolRunner::hdiutilPath, {"attach", "-nomount", fmt::format("ram://{}", sizeMB * kSectorsPerMiB)});
    const std::string device = quil::unicode::trimmedWhitespaceAndNewlines(attach.stdoutString());
    // The device name is read from standard output. Output not starting with the block-device
    // prefix counts as a failed attach, even with exit code 0.
    if (attach.exitCode != 0 || device.rfind(platform::disk_images::kBlockDevicePrefix, 0) != 0)
        throw DiskPoolError::ramDiskCommandFailed(failureOutput(attach));

    std::exception_ptr startFailure;
    quil::QuilProcessResult erase;
    // A stop seen from here on is handled by detaching, so the attached device is never left
    // behind.
    const bool stopped = stop.stop_requested();
    if (stopped) logRAMDisk(fmt::format("RAM disk creation stopped after {} was attached; detaching it", device));
    try {
        // Errors from the runner are held in startFailure, so the detach below runs before
        // anything propagates.
        if (!stopped) erase = runner.run(DiskToolRunner::diskutilPath, {"erasevolume", "APFS", name, device});
    } catch (...) {
        startFailure = std::current_exception();
    }
    // A stop, a runner error or a failed erase each force a detach. An error from the detach
    // itself is swallowed, so the original cause is the one thrown.
    if (stopped || startFailure || erase.exitCode != 0) {
        // No half-made device stays attached.
        try {
            (void)runner.run(DiskToolRunner::hdiutilPath, {"detach", device, "-force"});
        } catch (const std::exception&) {
        }
        // Precedence: a stop first, then the runner's own error, then the erase's output.
        if (stopped) throw StorageOperationCancelled("RAM disk creation");
        if (startFailure) std::rethrow_exception(startFailure);
        throw DiskPoolError::ramDiskCommandFailed(failureOutput(erase));
    }

    // A failed query after a successful erase is only logged. The disk exists and is recorded with
    // fallback values.
    std::optional<AttachedDiskImageInfo> image;
    try {
        for (const auto& candidate : HDIUtilDiskInspector::queryAttachedImages()) {
            if (candidate.deviceNode == device) {
                image = candidate;
                break;
            }
        }
    } catch (const HDIUtilDiskInspector::QueryError& error) {
        quil::QuilAppLogger::shared("Hivelo").warn(
            fmt::format("RAM disk {} is mounted, but its mount point could not be read: {}", device, error.what()),
            "ram-disks");
    }
    // The fallback mount path, used when the query failed or shows no mount point.
    std::string mountPath = (platform::paths::volumesRoot() / name).string();
    if (image && image->primaryMountPoint()) mountPath = *image->primaryMountPoint();
    // The record's name comes from the real mount path, which may differ from the requested name.
    // An empty file name falls back to the filtered name.
    std::string recordName = std::filesystem::path(mountPath).filename().string();
    if (recordName.empty()) recordName = name;
    // The size the tool reports is preferred; without it, sizeMB is converted to bytes.
    const std::int64_t sizeBytes = image ? image->sizeBytes : mebibytesToBytes(sizeMB);

    // Recorded so that later creations count this disk's unfilled room against their cap.
    rememberMade({device, mountPath, sizeBytes});
    logRAMDisk(fmt::format("Created the RAM disk {} of {} MB on {} at {}", recordName, sizeMB, device, mountPath));
    return MountedRAMDisk(device, recordName, mountPath, sizeBytes, std::chrono::system_clock::now());
}

std::vector<MountedRAMDisk> DiskBenchmarkAndRAMDiskService::discoverMountedRAMDisks(
    const std::optional<std::vector<AttachedDiskImageInfo>>& attachedImages) {
    // Images passed in are used as they are, so a caller that already queried does not run the
    // tool again.
    const std::vector<AttachedDiskImageInfo> images = attachedImages ? *attachedImages : queryImagesOrThrow();
    std::vector<MountedRAMDisk> disks;
    for (const auto& image : images) {
        if (!image.isRAMDisk) continue;
        auto mountPoint = image.primaryMountPoint();
        // Images that are listed but whose mount point is not present are skipped.
        if (!mountPoint || !mountPointIsPresent(*mountPoint)) continue;
        auto status = platform::dataFiles().status(*mountPoint);
        // The mount point's creation time stands for the disk's. When it cannot be read, the
        // current time is used.
        const auto createdAt = status && status->createdAt ? *status->createdAt : std::chrono::system_clock::now();
        disks.emplace_back(image.deviceNode, std::filesystem::path(*mountPoint).filename().string(), *mountPoint,
                           image.sizeBytes, createdAt);
    }
    // The sort is stable, so names equal ignoring case keep the tool's order.
    std::stable_sort(disks.begin(), disks.end(), [](const MountedRAMDisk& a, const MountedRAMDisk& b) {
        return quil::unicode::localizedCaseInsensitiveCompare(a.volumeName, b.volumeName) < 0;
    });
    return disks;
}

void DiskBenchmarkAndRAMDiskService::ejectRAMDisk(const MountedRAMDisk& disk, std::stop_token stop) {
    StorageOperationCancelled::throwIfRequested(stop, "RAM disk eject");
    // A device number can be taken by another image once this disk is gone: never eject that.
    for (const auto& image : queryImagesOrThrow()) {
        // Only the entry now on the record's device is examined. When no entry has that device,
        // nothing is refused and the detach still runs.
        if (image.deviceNode != disk.deviceNode) continue;
        const auto mountPoint = image.primaryMountPoint();
        // A missing mount point on either side cannot be compared, so it counts as the same disk.
        const bool sameMount = !mountPoint || disk.mountPath.empty() ||
                               HDIUtilDiskInspector::canonicalPath(*mountPoint) ==
                                   HDIUtilDiskInspector::canonicalPath(disk.mountPath);
        if (!image.isRAMDisk || !sameMount)
            throw DiskPoolError::ramDiskCommandFailed(
                fmt::format("{} now serves another disk image ({}); nothing was ejected", disk.deviceNode,
                            mountPoint.value_or(image.imagePath)));
        // The first entry with the device decides.
        break;
    }
    // Not forced, unlike the cleanup in createSafeRAMDisk, so a busy volume makes the tool fail
    // and the disk stays.
    const quil::QuilProcessResult result = diskToolRunner().run(DiskToolRunner::hdiutilPath, {"detach", disk.deviceNode});
    if (result.exitCode != 0) throw DiskPoolError::ramDiskCommandFailed(failureOutput(result));
    // Runs only after a successful detach, so a failed eject keeps the disk counted against the
    // cap.
    forgetMade(disk.deviceNode);
    logRAMDisk(fmt::format("Ejected the RAM disk {} ({})", disk.volumeName, disk.deviceNode));
}

}  // namespace hivelo
