// Creates one stamped disk pool, verifies it and releases it (its file deleted), as the disk lab
// does for a new pool; prints the verification and exits 0 only when the checksum matched.
// usage: pool_create_verify <folder> <size MiB> [sparse|preallocated]
#include "HiveloCore/Storage/DiskMemoryPoolService.h"

#include <cstdio>
#include <cstdlib>
#include <exception>
#include <string>

int main(int argc, char** argv) {
    if (argc < 3) {
        std::fputs("usage: pool_create_verify <folder> <size MiB> [sparse|preallocated]\n", stderr);
        return 64;
    }
    const std::string mode = argc > 3 ? argv[3] : "preallocated";
    try {
        hivelo::DiskMemoryPoolService service;
        auto pool = service.createDiskBackedPool(argv[1], "bench", std::atoll(argv[2]),
                                                 mode == "sparse" ? hivelo::PoolAllocationMode::sparse
                                                                  : hivelo::PoolAllocationMode::preallocated,
                                                 true);
        auto report = service.verifyActivePool(pool.id);
        service.releasePool(pool.id);
        std::printf("%s %s %lld\n", report.matchedOriginalChecksum ? "matched" : "MISMATCH", report.checksumHex.c_str(),
                    static_cast<long long>(report.verifiedPages));
        return report.matchedOriginalChecksum ? 0 : 1;
    } catch (const std::exception& error) {
        std::fprintf(stderr, "pool_create_verify: %s\n", error.what());
        return 1;
    }
}
