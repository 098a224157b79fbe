#include "HiveloCore/Storage/DiskBenchmarkAndRAMDiskService.h"

#include "HiveloCore/Storage/DiskPoolError.h"
#include "HiveloCore/Storage/DiskSpaceReservation.h"
#include "HiveloCore/Support/SaturatingArithmetic.h"
#include "QuilKit/Foundation/QuilAppLogger.h"
#include "platform/data_files.h"
#include "platform/files.h"
#include "platform/uuid.h"

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <cstring>
#include <fmt/format.h>
#include <memory>
#include <new>
#include <system_error>

namespace hivelo {

namespace {

constexpr std::int64_t kTransferBytes = kBytesPerMiB;
constexpr std::size_t kTransferAlignment = 16'384;
constexpr std::int64_t kRandomBlockBytes = 16'384;
constexpr std::int64_t kRandomIterations = 250'000;

std::uint64_t monotonicNanoseconds() {
    return static_cast<std::uint64_t>(
        std::chrono::duration_cast<std::chrono::nanoseconds>(std::chrono::steady_clock::now().time_since_epoch())
            .count());
}

double seconds(std::uint64_t start, std::uint64_t end) { return static_cast<double>(end >= start ? end - start : 0) / 1e9; }

// MiB per second over the bytes actually moved; a phase too short to time counts as 1 µs.
double rateMBps(std::int64_t bytes, std::uint64_t start, std::uint64_t end) {
    return static_cast<double>(bytes) / static_cast<double>(kBytesPerMiB) / std::max(seconds(start, end), 0.000001);
}

struct FreeDeleter {
    void operator()(std::byte* p) const { std::free(p); }
};

template <class Step>
auto posixStep(const char* operation, Step step) {
    try {
        return step();
    } catch (const std::system_error& error) {
        throw DiskPoolError::posixFailure(operation, error.code().value());
    }
}

void logInfo(const std::string& message) { quil::QuilAppLogger::shared("Hivelo").info(message, "benchmark"); }

volatile std::uint64_t gSink = 0;

}  // namespace

std::uint64_t DiskBenchmarkAndRAMDiskService::checksumStride64(const std::byte* pointer, std::int64_t byteCount) {
    if (!pointer || byteCount < 8) return 0;
    const std::int64_t words = byteCount / 8;
    std::uint64_t sum = 0;
    for (std::int64_t i = 0; i < words; i += 8) {
        std::uint64_t word = 0;
        std::memcpy(&word, pointer + i * 8, sizeof word);
        sum += word;
    }
    return sum;
}

std::uint64_t DiskBenchmarkAndRAMDiskService::randomAccessWalk(const std::byte* pointer, std::int64_t byteCount,
                                                               std::int64_t iterations) {
    if (!pointer || byteCount < 1) return 0;
    const auto span = static_cast<std::uint64_t>(std::max<std::int64_t>(byteCount - 1, 1));
    std::uint64_t state = 0xD1B54A32D192ED03ULL;
    std::uint64_t sum = 0;
    for (std::int64_t i = 0; i < iterations; ++i) {
        state = state * 0x27BB2EE687B0B0FDULL + 0xB504F32DULL;
        sum += static_cast<std::uint8_t>(pointer[(state >> 20) % span]);
    }
    return sum;
}

void DiskBenchmarkAndRAMDiskService::blackHole(std::uint64_t value) { gSink = value; }

MmapBenchmarkResult DiskBenchmarkAndRAMDiskService::runMemoryVsDiskBenchmark(const std::filesystem::path& directory,
                                                                             std::int64_t sampleSizeMB) {
    platform::ensurePrivateDirectory(directory);

    const std::int64_t sampleMB = std::clamp(sampleSizeMB, minSampleSizeMB, maxSampleSizeMB);
    const std::int64_t sampleBytes = sampleMB * kBytesPerMiB;
    auto& files = platform::dataFiles();
    MmapBenchmarkResult result;

    // Phases 1-3: anonymous memory.
    auto ram = posixStep("mmap(RAM)", [&] { return files.mapAnonymous(sampleBytes); });
    std::byte* region = ram->data();
    std::uint64_t t0 = monotonicNanoseconds();
    std::memset(region, 0x5A, static_cast<std::size_t>(sampleBytes));
    std::uint64_t t1 = monotonicNanoseconds();
    result.ramSequentialWriteMBps = rateMBps(sampleBytes, t0, t1);
    t0 = monotonicNanoseconds();
    blackHole(checksumStride64(region, sampleBytes));
    t1 = monotonicNanoseconds();
    result.ramSequentialReadMBps = rateMBps(sampleBytes, t0, t1);
    t0 = monotonicNanoseconds();
    blackHole(randomAccessWalk(region, sampleBytes, kRandomIterations));
    t1 = monotonicNanoseconds();
    result.ramRandomLatencyNs = std::max(seconds(t0, t1), 0.000001) * 1e9 / kRandomIterations;

    // The scratch file has no name (or loses it at once), so it never outlives the run.
    const std::string fallbackName = fmt::format("hivelo-bench-{}.tmp", platform::newUUIDString().substr(0, 8));
    auto file = posixStep("open(benchmark)", [&] { return files.createScratch(directory, fallbackName, 0600); });
    posixStep("ftruncate(benchmark)", [&] {
        file->setLength(sampleBytes);
        return 0;
    });
    // Writing the mapping into a sparse file on a full volume would end the process (SIGBUS).
    reserveWritableRanges(*file, directory, {{0, sampleBytes}}, sampleBytes, "fallocate(benchmark)");
    auto mapping = posixStep("mmap(benchmark)", [&] { return file->mapShared(sampleBytes); });

    // Phases 4-6: the file through the page cache.
    std::byte* mapped = mapping->data();
    t0 = monotonicNanoseconds();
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
    posixStep("msync(benchmark)", [&] {
        mapping->flush(sampleBytes);
        return 0;
    });
    mapping.reset();

    // Phases 7-9: the file with the cache out of the way.
    const bool direct = file->enableDirectIO();
    logInfo(direct ? fmt::format("Benchmark in {}: uncached phases with O_DIRECT", directory.string())
                   : fmt::format("Benchmark in {}: the file system refuses O_DIRECT; uncached phases with "
                                 "fdatasync + POSIX_FADV_DONTNEED",
                                 directory.string()));
    auto dropCache = [&] {
        if (direct) return;
        posixStep("fdatasync(benchmark)", [&] {
            file->syncData();
            return 0;
        });
        file->dropCachedPages();
    };

    std::unique_ptr<std::byte, FreeDeleter> buffer(
        static_cast<std::byte*>(std::aligned_alloc(kTransferAlignment, static_cast<std::size_t>(kTransferBytes))));
    if (!buffer) throw std::bad_alloc();
    std::memset(buffer.get(), 0x3C, static_cast<std::size_t>(kTransferBytes));

    std::int64_t moved = 0;
    t0 = monotonicNanoseconds();
    while (moved < sampleBytes) {
        const std::int64_t count = std::min(kTransferBytes, sampleBytes - moved);
        const std::int64_t n = posixStep("pwrite(benchmark)", [&] { return file->writeAt(buffer.get(), count, moved); });
        if (n == 0) break;
        moved += n;
    }
    posixStep("fsync(benchmark)", [&] {
        file->syncAll();
        return 0;
    });
    t1 = monotonicNanoseconds();
    result.coldDiskWriteMBps = rateMBps(moved, t0, t1);

    dropCache();
    moved = 0;
    t0 = monotonicNanoseconds();
    while (moved < sampleBytes) {
        const std::int64_t count = std::min(kTransferBytes, sampleBytes - moved);
        const std::int64_t n = posixStep("pread(benchmark)", [&] { return file->readAt(buffer.get(), count, moved); });
        if (n == 0) break;
        moved += n;
    }
    t1 = monotonicNanoseconds();
    result.coldDiskReadMBps = rateMBps(moved, t0, t1);

    dropCache();
    const std::int64_t reads = std::min<std::int64_t>(sampleMB * 16, 600);
    const auto blocks = static_cast<std::uint64_t>(sampleMB * 64);
    std::uint64_t state = 0x9E3779B97F4A7C15ULL;
    t0 = monotonicNanoseconds();
    for (std::int64_t i = 0; i < reads; ++i) {
        state = state * 0x5851F42D4C957F2DULL + 0x14057B7EF767814FULL;
        const auto offset = static_cast<std::int64_t>((state >> 33) % blocks) * kRandomBlockBytes;
        posixStep("pread(benchmark)", [&] { return file->readAt(buffer.get(), kRandomBlockBytes, offset); });
    }
    t1 = monotonicNanoseconds();
    result.coldDiskRandomLatencyUs = std::max(seconds(t0, t1), 0.000001) * 1e6 / static_cast<double>(reads);

    result.timestamp = std::chrono::system_clock::now();
    result.id = platform::newUUIDString();
    result.directoryPath = directory.string();
    result.sampleSizeBytes = sampleBytes;
    return result;
}

}  // namespace hivelo
