#pragma once
// The one system-wide memory sampler: the kernel's page figures and counters, rates since the
// previous sample, swap, pressure, the root volume's headroom and the GPU, plus a few stateless
// readings about volumes and the machine.
#include "HiveloCore/Memory/HardwareMemoryProfile.h"
#include "HiveloCore/Memory/MemoryPressureLevel.h"
#include "HiveloCore/Memory/MountedStorageVolume.h"
#include "HiveloCore/Memory/SwapFileEntry.h"
#include "HiveloCore/Memory/UnifiedGPUMemoryReader.h"
#include "HiveloCore/Memory/VirtualMemorySnapshot.h"
#include "HiveloCore/Memory/VolumeSwapHeadroom.h"
#include "platform/dates.h"

#include <cstdint>
#include <mutex>
#include <optional>
#include <set>
#include <string>
#include <vector>

namespace hivelo {

class VirtualMemoryReader {
public:
    // Samples closer together than this give no rates; they only move the base.
    static constexpr double kMinimumRateIntervalSeconds = 0.05;
    // The swap-area list is reused this long while the swap total stays the same.
    static constexpr double kSwapFilesCacheSeconds = 10;
    // The root volume's headroom is reused this long while the reserve stays the same.
    static constexpr double kHeadroomCacheSeconds = 6;

    // Reads nothing from the kernel; the GPU reader looks for its device once.
    VirtualMemoryReader();
    VirtualMemoryReader(const VirtualMemoryReader&) = delete;
    VirtualMemoryReader& operator=(const VirtualMemoryReader&) = delete;

    // One sample stamped `now`, which is also the time base of the rates and caches. Never
    // fails: unreadable sources fall back to documented values. `recommendedReserveGB` is in
    // decimal GB and counts as at least 5. `forceDiskMetadataRefresh` bypasses the swap-area,
    // headroom and GPU caches. Safe from several threads at once.
    VirtualMemorySnapshot sample(platform::dates::TimePoint now, std::int64_t recommendedReserveGB,
                                 bool forceDiskMetadataRefresh);

    // One reading of the kernel's page, swap and pressure figures, each file read once, for a
    // one-off report: no rates, swap encryption, swap areas, headroom or GPU (those keep their
    // default values). Uses no state of a reader.
    static VirtualMemorySnapshot currentFigures(platform::dates::TimePoint now);

    // The kernel's current level (normal when it cannot be read). Uses no state of the reader.
    static MemoryPressureLevel readPressureLevel();

    // The entries of `directoryPath` whose names begin with "swapfile", sorted by the number
    // after it (no number sorts last); empty when the folder cannot be listed.
    static std::vector<SwapFileEntry> scanSystemSwapFiles(const std::string& directoryPath);
    // The kernel's active swap areas as swap-file entries, in the same order as the scan.
    static std::vector<SwapFileEntry> scanSystemSwapAreas();

    // The headroom of the volume holding `volumePath`; zero figures when it cannot be read.
    static VolumeSwapHeadroom readVolumeHeadroom(const std::string& volumePath, std::int64_t recommendedReserveBytes);

    // The mounted, writable volumes with a capacity, except the excluded mount paths (compared
    // after resolving "."/"..", symbolic links and trailing slashes): internal ones first, then
    // by free space.
    static std::vector<MountedStorageVolume> listMountedStorageVolumes(const std::set<std::string>& excludingMountPaths);
    static HardwareMemoryProfile readHardwareMemoryProfile();
    // This process's own footprint in bytes; 0 when it cannot be read.
    static std::int64_t readSelfFootprintBytes();

private:
    struct PagingCounters {
        std::uint64_t pageins = 0;
        std::uint64_t pageouts = 0;
        std::uint64_t swapins = 0;
        std::uint64_t swapouts = 0;
        platform::dates::TimePoint timestamp{};
    };

    std::vector<SwapFileEntry> swapFilesFor(platform::dates::TimePoint now, std::int64_t swapTotalBytes, bool force);
    VolumeSwapHeadroom headroomFor(platform::dates::TimePoint now, std::int64_t recommendedReserveGB, bool force);

    std::mutex lock_;
    UnifiedGPUMemoryReader gpuReader_;
    std::optional<PagingCounters> previousPaging_;
    std::optional<std::uint64_t> sessionBaselineSwapOuts_;
    std::vector<SwapFileEntry> cachedSwapFiles_;
    // Absent stands for the distant past.
    std::optional<platform::dates::TimePoint> lastSwapFilesScanAt_;
    std::int64_t lastSwapTotalBytes_ = -1;
    std::optional<VolumeSwapHeadroom> cachedHeadroom_;
    std::optional<platform::dates::TimePoint> lastHeadroomScanAt_;
    std::int64_t lastHeadroomReserveGB_ = -1;
};

}  // namespace hivelo
