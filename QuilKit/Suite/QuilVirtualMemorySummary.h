#pragma once
// One glance at the machine's memory for any member of the suite: physical memory, swap, the
// pressure level and Hivelo's virtual-memory expansion. Built by
// QuilSuiteTelemetryBus::readVirtualMemorySummary; not persisted.
#include <cstdint>
#include <string>
#include <vector>

namespace quil {

struct QuilVirtualMemorySummary {
    std::int64_t physicalTotalBytes = 0;
    std::int64_t physicalUsedBytes = 0;
    std::int64_t compressedBytes = 0;
    std::int64_t swapTotalBytes = 0;
    std::int64_t swapUsedBytes = 0;
    std::int64_t swapFileCount = 0;
    bool swapEncrypted = false;
    std::string pressureLevel = "normal";
    bool isHiveloRunning = false;
    std::int64_t activeDiskPoolCount = 0;
    std::int64_t diskPoolVirtualBytes = 0;
    std::int64_t diskPoolActualDiskBytes = 0;
    std::vector<std::string> diskPoolNames{};
    std::int64_t mountedSparseDiskCount = 0;
    std::int64_t sparseDiskVirtualBytes = 0;
    std::int64_t sparseDiskActualBytes = 0;
    std::vector<std::string> sparseDiskNames{};
    std::int64_t mountedRAMDiskCount = 0;
    std::int64_t ramDiskTotalBytes = 0;
    std::vector<std::string> ramDiskNames{};
    std::int64_t frozenAppCount = 0;
    std::vector<std::int32_t> frozenPIDs{};
    std::int64_t reclaimedFromFrozenBytes = 0;

    // Sums of byte figures saturate at the 64-bit limits (only a corrupt status could reach them).
    bool isHiveloVirtualExpansionActive() const;
    bool isAnyVirtualMemoryActive() const;
    bool isSwapActive() const;
    double physicalUsedPercent() const;
    double swapUsedPercent() const;
    // Pools, sparse disks and RAM disks.
    std::int64_t totalHiveloVirtualCapacityBytes() const;
    // That capacity plus the larger of the swap total and swap use.
    std::int64_t totalVirtualAllocatedBytes() const;
    // Swap use, the space pools and sparse disks occupy, and RAM disks in full.
    std::int64_t totalVirtualUsedBytes() const;
    double virtualUsedPercent() const;
    std::int64_t totalEffectiveMemoryCapacityBytes() const;
    std::int64_t totalEffectiveUsedBytes() const;
    // "0 B" when nothing is allocated, else "<used> / <allocated>".
    std::string virtualSpaceUsageText() const;
    // A short figure for a badge: "150G", "2.5G", "500M", "0G".
    std::string compactVirtualUsedToken() const;
    // "Pool 2.00 GB + Swap 1.50 GB"; empty when nothing is in use.
    std::string compactBadgeText() const;

    bool operator==(const QuilVirtualMemorySummary&) const = default;
};

}  // namespace quil
