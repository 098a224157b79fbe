#pragma once
// The disk lab's stateless measurements: how much slower memory backed by a disk file is than
// anonymous memory, on one sample size, in one run.
#include "HiveloCore/Storage/MmapBenchmarkResult.h"

#include <cstddef>
#include <cstdint>
#include <filesystem>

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
    // volume cannot hold the sample.
    static MmapBenchmarkResult runMemoryVsDiskBenchmark(const std::filesystem::path& directory,
                                                        std::int64_t sampleSizeMB);

    // The wrapping sum of one 64-bit word in every 64 bytes (word indices 0, 8, 16, …); 0 for a
    // region shorter than 8 bytes.
    static std::uint64_t checksumStride64(const std::byte* pointer, std::int64_t byteCount);
    // The wrapping sum of the bytes a fixed linear congruential walk reads over the region.
    static std::uint64_t randomAccessWalk(const std::byte* pointer, std::int64_t byteCount, std::int64_t iterations);
    // Consumes a value so that the reads that made it cannot be dropped as dead work.
    static void blackHole(std::uint64_t value);
};

}  // namespace hivelo
