#pragma once
// One sample of one process: its memory, its paging, CPU and disk rates since the previous
// sample, and who owns it. Rates count per second; CPU counts 100 per core.
#include <cstdint>
#include <string>

namespace hivelo {

struct ProcessMemoryRow {
    std::int32_t id = 0;  // always equal to pid
    std::int32_t pid = 0;
    std::int32_t ppid = 0;
    std::uint32_t uid = 0;
    std::string name;            // never empty in scanner output
    std::string executablePath;  // empty when unreadable
    std::int64_t physicalFootprintBytes = 0;
    std::int64_t residentBytes = 0;
    std::int64_t lifetimePeakBytes = 0;
    std::int64_t wiredBytes = 0;
    std::int64_t neuralFootprintBytes = 0;  // no neural engine on Linux: 0
    std::uint64_t pageInsTotal = 0;
    double pageInsPerSec = 0;
    double cpuPercent = 0;
    double diskIOBytesPerSec = 0;
    bool isStopped = false;
    bool isOwnUser = false;

    ProcessMemoryRow() = default;
    // Sets id to pid, raises negative peak, wired and neural figures to 0 and replaces any rate
    // that is not at least 0 (NaN included) by 0. Footprint and resident size are kept as given.
    ProcessMemoryRow(std::int32_t pid, std::int32_t ppid, std::uint32_t uid, std::string name,
                     std::string executablePath, std::int64_t physicalFootprintBytes, std::int64_t residentBytes,
                     std::int64_t lifetimePeakBytes, std::int64_t wiredBytes, std::int64_t neuralFootprintBytes,
                     std::uint64_t pageInsTotal, double pageInsPerSec, double cpuPercent, double diskIOBytesPerSec,
                     bool isStopped, bool isOwnUser);

    bool operator==(const ProcessMemoryRow&) const = default;

    // The footprint when above 0, else the resident size.
    std::int64_t effectiveMemoryBytes() const;
    // A browser's renderer or web-content process, judged by name and path, ignoring case.
    bool isBrowserRendererProcess() const;
};

}  // namespace hivelo
