/*
 * Reads the kernel's memory figures into VirtualMemorySnapshot values and enriches them across
 * calls. sample builds the plain figures through figuresOf. Then, under lock_, it fixes the
 * session's swap-out baseline, derives paging rates from the previous sample's counters and moves
 * that base forward. After the lock it adds the GPU share, the swap areas and the root volume's
 * headroom, each from a cache keyed on time and input unless the force flag is set. currentFigures
 * and the remaining readers touch none of this state.
 */
#include "HiveloCore/Memory/VirtualMemoryReader.h"

#include "HiveloCore/Configuration/HiveloConfiguration.h"
#include "HiveloCore/Support/SaturatingArithmetic.h"
#include "QuilKit/Foundation/QuilMemoryFigures.h"
#include "platform/data_files.h"
#include "platform/kernel_memory.h"
#include "platform/os_info.h"
#include "platform/volumes.h"

#include <algorithm>
#include <charconv>
#include <chrono>
#include <filesystem>
#include <limits>
#include <system_error>

namespace hivelo {

namespace fs = std::filesystem;
using platform::dates::TimePoint;

namespace {

// Serves as the sort key for swap file names that carry no number, and as the cap used when
// turning page counts into bytes.
constexpr std::int64_t kInt64Max = std::numeric_limits<std::int64_t>::max();

using platform::dates::secondsBetween;

// A negative age means the wall clock was set back; such a cache would otherwise be reused
// until the clock caught up with it, so it counts as stale.
bool isFresh(const std::optional<TimePoint>& last, TimePoint now, double maximumAgeSeconds) {
    // A cache that was never filled counts as stale, so the first call always reads.
    if (!last) return false;
    double age = secondsBetween(*last, now);
    return age >= 0 && age < maximumAgeSeconds;
}

// Callers pass only intervals longer than kMinimumRateIntervalSeconds. Pageouts rising from 1,200
// to 1,500 over 2.0 s give 150 per second.
double ratePerSecond(std::uint64_t current, std::uint64_t base, double seconds) {
    // A counter below its base was reset; its rate for this interval is unknown and reads 0.
    if (current < base) return 0;
    return static_cast<double>(current - base) / seconds;
}

// The number after "swapfile" orders the kernel's files: swapfile1, swapfile2, swapfile10.
// A remainder that is not a decimal integer sorts last.
std::int64_t swapFileSortKey(const std::string& name) {
    static constexpr std::string_view kStem = "swapfile";
    std::string rest;
    // Every occurrence of the stem is dropped, not only a leading one: swapfile12 leaves 12,
    // swapfile alone leaves nothing, and swapfileA leaves A.
    for (std::size_t i = 0; i < name.size();) {
        if (name.compare(i, kStem.size(), kStem) == 0) {
            i += kStem.size();
        } else {
            rest.push_back(name[i++]);
        }
    }
    // A decimal integer with an optional sign, nothing else.
    std::string_view text = rest;
    // from_chars accepts a minus sign but not a plus, so a plus is stripped here and a plus
    // followed by a minus is refused. swapfile-1 gives -1 and sorts ahead of swapfile1.
    bool plus = !text.empty() && text.front() == '+';
    if (plus) text.remove_prefix(1);
    if (text.empty() || (plus && text.front() == '-')) return kInt64Max;
    std::int64_t value = 0;
    auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
    // Text after the digits, as in 12.bak, or a number beyond the int64 range sorts last.
    if (error != std::errc() || end != text.data() + text.size()) return kInt64Max;
    return value;
}

// Each key is computed once and paired with its moved entry; equal keys fall back to the name.
// swapfile10, swapfile2 and swapfileX come out as swapfile2, swapfile10, swapfileX.
void sortSwapFiles(std::vector<SwapFileEntry>& files) {
    std::vector<std::pair<std::int64_t, SwapFileEntry>> keyed;
    keyed.reserve(files.size());
    for (auto& file : files) keyed.emplace_back(swapFileSortKey(file.name), std::move(file));
    std::stable_sort(keyed.begin(), keyed.end(), [](const auto& a, const auto& b) {
        if (a.first != b.first) return a.first < b.first;
        return a.second.name < b.second.name;
    });
    // The entries left in files have been moved from, so the vector is emptied and refilled in key
    // order.
    files.clear();
    for (auto& [key, file] : keyed) files.push_back(std::move(file));
}

// Keeps a lone slash, so the root path stays /.
std::string withoutTrailingSlashes(std::string path) {
    while (path.size() > 1 && path.back() == '/') path.pop_back();
    return path;
}

// "." and ".." removed, symbolic links resolved and trailing slashes dropped, so that every
// spelling of a mount path compares equal. Parts that do not exist are kept as written.
std::string canonicalPath(const std::string& path) {
    fs::path lexical = fs::path(path).lexically_normal();
    std::error_code error;
    // Resolves the leading part that exists and keeps the rest lexical; on error, only the lexical
    // form is compared. /Volumes/Data/../Data/ becomes /Volumes/Data when nothing along it is a
    // link.
    fs::path resolved = fs::weakly_canonical(lexical, error);
    return withoutTrailingSlashes(error ? lexical.string() : resolved.string());
}

std::string lastPathComponent(const std::string& path) {
    std::string trimmed = withoutTrailingSlashes(path);
    std::size_t slash = trimmed.rfind('/');
    // The path / yields an empty name, since the trimmed path keeps its single slash.
    return slash == std::string::npos ? trimmed : trimmed.substr(slash + 1);
}

}  // namespace

VirtualMemoryReader::VirtualMemoryReader() = default;

namespace {

// The snapshot's figures of one kernel reading, without what depends on earlier samples, the
// swap areas, the headroom or the GPU. Without the page figures, the fallback snapshot.
VirtualMemorySnapshot figuresOf(const platform::MemoryReading& reading, TimePoint now) {
    const std::int64_t physical = reading.physicalMemoryBytes;
    const std::int64_t pageSize = quil::QuilMemoryFigures::pageSize(reading.pageSize);
    // Without page statistics the snapshot is built from the time, the physical size and the page
    // size alone.
    if (!reading.vmStatistics) return VirtualMemorySnapshot::unavailable(now, physical, pageSize);
    const platform::VmStatistics& vm = *reading.vmStatistics;

    const quil::QuilMemoryFigures figures = quil::QuilMemoryFigures::fromPages(vm, pageSize, physical);
    VirtualMemorySnapshot s;
    s.timestamp = now;
    s.totalPhysicalBytes = physical;
    s.pageSizeBytes = pageSize;
    s.purgeableBytes = figures.purgeableBytes;
    s.internalUncompressedBytes = figures.internalUncompressedBytes;
    s.appMemoryBytes = figures.appMemoryBytes;
    s.wiredBytes = figures.wiredBytes;
    s.compressedBytes = figures.compressedBytes;
    s.cachedFilesBytes = figures.cachedFilesBytes;
    s.uncompressedInCompressorBytes = figures.uncompressedInCompressorBytes;
    s.usedBytes = figures.usedBytes;
    s.freeBytes = figures.freeBytes;
    // Cumulative counters are copied as read; rates need the previous sample, so they are left to
    // sample.
    s.compressionsTotal = vm.compressions;
    s.decompressionsTotal = vm.decompressions;
    s.swapInsTotal = vm.swapins;
    s.swapOutsTotal = vm.swapouts;

    const quil::QuilSwapFigures swap = quil::QuilSwapFigures::from(reading.swapUsage);
    s.swapTotalBytes = swap.totalBytes;
    s.swapUsedBytes = swap.usedBytes;
    s.swapFreeBytes = swap.freeBytes;
    s.swapEncrypted = swap.encrypted;

    // The gauge percent needs the used, compressed and wired bytes set above, so this step stays
    // last.
    s.pressureLevel = memoryPressureLevelFromKernelValue(reading.pressureLevel);
    s.pressurePercent = memoryPressurePercent(s.pressureLevel, s.usedBytes, s.compressedBytes, s.wiredBytes, physical);
    return s;
}

}  // namespace

// Touches no reader state or cache, so it can be called between samples without moving the rate
// base or the session baseline. Its rates and swap-area fields stay as figuresOf left them.
VirtualMemorySnapshot VirtualMemoryReader::currentFigures(TimePoint now) {
    return figuresOf(platform::kernel().reading(false), now);
}

VirtualMemorySnapshot VirtualMemoryReader::sample(TimePoint now, std::int64_t recommendedReserveGB,
                                                  bool forceDiskMetadataRefresh) {
    const platform::MemoryReading reading = platform::kernel().reading(true);
    VirtualMemorySnapshot s = figuresOf(reading, now);
    // Without the page figures nothing else is worth reading; the reader's state stays as it was.
    if (!reading.vmStatistics) return s;
    const platform::VmStatistics& vm = *reading.vmStatistics;
    const std::int64_t pageSize = s.pageSizeBytes;

    {
        std::lock_guard guard(lock_);
        // The first sample with page figures fixes the session baseline for the reader's life.
        if (!sessionBaselineSwapOuts_) sessionBaselineSwapOuts_ = vm.swapouts;
        // A swap-out counter below the baseline, as after a reset, counts as nothing written.
        std::uint64_t written = vm.swapouts >= *sessionBaselineSwapOuts_ ? vm.swapouts - *sessionBaselineSwapOuts_ : 0;
        // The page count is capped so that pages times page size fits in int64. With 16,384-byte
        // pages, 250 swap-outs past the baseline give 4,096,000 bytes.
        std::uint64_t largestPages = static_cast<std::uint64_t>(kInt64Max / std::max<std::int64_t>(pageSize, 1));
        s.sessionSwapWrittenBytes = static_cast<std::int64_t>(std::min(written, largestPages)) * pageSize;

        if (previousPaging_) {
            double seconds = secondsBetween(previousPaging_->timestamp, now);
            // The first sample, an interval that is too short, and a clock set back all leave the
            // rates as figuresOf left them.
            if (seconds > kMinimumRateIntervalSeconds) {
                s.pageInsPerSec = ratePerSecond(vm.pageins, previousPaging_->pageins, seconds);
                s.pageOutsPerSec = ratePerSecond(vm.pageouts, previousPaging_->pageouts, seconds);
                s.swapInsPerSec = ratePerSecond(vm.swapins, previousPaging_->swapins, seconds);
                s.swapOutsPerSec = ratePerSecond(vm.swapouts, previousPaging_->swapouts, seconds);
            }
        }
        // The base always moves to the latest sample, whoever took it, so the next rates cover
        // only the interval since this one.
        previousPaging_ = PagingCounters{vm.pageins, vm.pageouts, vm.swapins, vm.swapouts, now};
    }
    // Byte rates come from swap page rates: 100 swap-outs a second with 16,384-byte pages give
    // 1,638,400 bytes a second.
    s.swapInBytesPerSec = s.swapInsPerSec * static_cast<double>(pageSize);
    s.swapOutBytesPerSec = s.swapOutsPerSec * static_cast<double>(pageSize);

    // swapFilesFor and headroomFor take lock_ themselves, so they run after the block above has
    // released it. The one force flag bypasses all three caches.
    s.unifiedGPU = gpuReader_.sample(now, forceDiskMetadataRefresh);
    s.swapFiles = swapFilesFor(now, s.swapTotalBytes, forceDiskMetadataRefresh);
    s.volumeHeadroom = headroomFor(now, recommendedReserveGB, forceDiskMetadataRefresh);
    return s;
}

std::vector<SwapFileEntry> VirtualMemoryReader::swapFilesFor(TimePoint now, std::int64_t swapTotalBytes, bool force) {
    if (!force) {
        std::lock_guard guard(lock_);
        // A change in the swap total forces a rescan, even within the cache time.
        if (swapTotalBytes == lastSwapTotalBytes_ && isFresh(lastSwapFilesScanAt_, now, kSwapFilesCacheSeconds))
            return cachedSwapFiles_;
    }
    // The scan runs outside the lock, so overlapping calls may both scan; the later store wins.
    std::vector<SwapFileEntry> files = scanSystemSwapAreas();
    std::lock_guard guard(lock_);
    cachedSwapFiles_ = files;
    lastSwapFilesScanAt_ = now;
    lastSwapTotalBytes_ = swapTotalBytes;
    return files;
}

VolumeSwapHeadroom VirtualMemoryReader::headroomFor(TimePoint now, std::int64_t recommendedReserveGB, bool force) {
    if (!force) {
        std::lock_guard guard(lock_);
        // A different reserve forces a new read, since the cached headroom was built for the old
        // one.
        if (cachedHeadroom_ && recommendedReserveGB == lastHeadroomReserveGB_ &&
            isFresh(lastHeadroomScanAt_, now, kHeadroomCacheSeconds))
            return *cachedHeadroom_;
    }
    // Only the root volume is measured.
    VolumeSwapHeadroom headroom =
        readVolumeHeadroom("/", VolumeSwapHeadroom::protectedReserveBytes(recommendedReserveGB));
    std::lock_guard guard(lock_);
    cachedHeadroom_ = headroom;
    lastHeadroomScanAt_ = now;
    // Keyed on the reserve as asked, before the 5 GB floor.
    lastHeadroomReserveGB_ = recommendedReserveGB;
    return headroom;
}

MemoryPressureLevel VirtualMemoryReader::readPressureLevel() {
    return memoryPressureLevelFromKernelValue(platform::kernel().pressureLevel());
}

// An unreadable directory gives an empty list; an error while iterating keeps the entries found so
// far.
std::vector<SwapFileEntry> VirtualMemoryReader::scanSystemSwapFiles(const std::string& directoryPath) {
    std::vector<SwapFileEntry> files;
    std::error_code error;
    fs::directory_iterator it(directoryPath, error);
    if (error) return files;
    for (fs::directory_iterator end; it != end; it.increment(error)) {
        if (error) break;
        std::string name = it->path().filename().string();
        // rfind from position 0 is a prefix test, so only names starting with swapfile are kept.
        if (name.rfind("swapfile", 0) != 0) continue;
        std::string path = (fs::path(directoryPath) / name).string();
        // The entry itself, not what a link points at.
        auto status = platform::dataFiles().status(path);
        // Entries whose status cannot be read are skipped.
        if (!status) continue;
        files.emplace_back(name, path, status->sizeBytes, status->modifiedAt);
    }
    sortSwapFiles(files);
    return files;
}

std::vector<SwapFileEntry> VirtualMemoryReader::scanSystemSwapAreas() {
    std::vector<SwapFileEntry> files;
    for (const auto& area : platform::kernel().swapAreas()) {
        std::string name = lastPathComponent(area.path);
        // A path whose last part is empty, such as /, keeps the full path as its name.
        files.emplace_back(name.empty() ? area.path : name, area.path, area.sizeBytes, area.modifiedAt);
    }
    sortSwapFiles(files);
    return files;
}

VolumeSwapHeadroom VirtualMemoryReader::readVolumeHeadroom(const std::string& volumePath,
                                                           std::int64_t recommendedReserveBytes) {
    VolumeSwapHeadroom headroom{volumePath, 0, 0, 0, recommendedReserveBytes};
    // Without capacity figures the totals stay 0 but the reserve is kept. availableBytes is never
    // below importantAvailableBytes.
    if (auto capacity = platform::volumes().capacity(volumePath)) {
        headroom.totalBytes = capacity->totalBytes;
        headroom.importantAvailableBytes = capacity->importantAvailableBytes;
        headroom.availableBytes = std::max(capacity->availableBytes, capacity->importantAvailableBytes);
    }
    return headroom;
}

std::vector<MountedStorageVolume> VirtualMemoryReader::listMountedStorageVolumes(
    const std::set<std::string>& excludingMountPaths) {
    std::set<std::string> excluded;
    // Exclusions and mount paths are canonicalised alike, so /Volumes/Data/ and /Volumes/Data
    // match.
    for (const auto& path : excludingMountPaths) excluded.insert(canonicalPath(path));

    auto& volumes = platform::volumes();
    std::vector<platform::MountedVolume> mounted = volumes.mountedVolumes();
    std::vector<MountedStorageVolume> out;
    if (mounted.empty()) return out;

    const std::string defaultPoolDirectory = HiveloConfiguration::defaultPoolDirectoryURL().string();
    for (const auto& volume : mounted) {
        if (excluded.count(canonicalPath(volume.mountPath)) != 0) continue;
        // An unknown read-only flag counts as writable. An unknown or zero size drops the volume,
        // so totalBytes below always has a value.
        if (volume.isReadOnly.value_or(false)) continue;
        if (volume.totalBytes.value_or(0) < 1) continue;

        const bool isRoot = volume.mountPath == "/";
        std::int64_t available = std::max(volume.availableBytes.value_or(0), volume.importantAvailableBytes.value_or(0));
        // When the internal flag is unknown, only the root counts as internal.
        bool isInternal = volume.isInternal.value_or(isRoot);
        std::string name = volume.name ? *volume.name
                           : isRoot    ? volumes.rootVolumeName()
                                       : lastPathComponent(volume.mountPath);
        // The root uses the configured default pool directory; every other volume uses a hidden
        // .Hivelo-Pools folder at its mount path.
        std::string poolDirectory = isRoot ? defaultPoolDirectory : (fs::path(volume.mountPath) / ".Hivelo-Pools").string();
        out.emplace_back(std::move(name), volume.mountPath, std::move(poolDirectory), *volume.totalBytes, available,
                         isInternal);
    }
    // Internal volumes come first, then those with the most space available; equal ones keep the
    // order the platform listed them in.
    std::stable_sort(out.begin(), out.end(), [](const MountedStorageVolume& a, const MountedStorageVolume& b) {
        if (a.isInternal != b.isInternal) return a.isInternal;
        return a.availableBytes > b.availableBytes;
    });
    return out;
}

HardwareMemoryProfile VirtualMemoryReader::readHardwareMemoryProfile() {
    auto& kernel = platform::kernel();
    HardwareMemoryProfile profile;
    auto cpu = kernel.cpuName();
    // Without a CPU name, the kernel's fallback name is used.
    profile.chipName = cpu ? *cpu : kernel.fallbackCpuName();
    profile.physicalBytes = kernel.physicalMemoryBytes();
    profile.pageSizeBytes = quil::QuilMemoryFigures::pageSize(kernel.pageSize());
    profile.macOSVersion = platform::osDescription();
    return profile;
}

std::int64_t VirtualMemoryReader::readSelfFootprintBytes() { return platform::kernel().selfFootprintBytes(); }

}  // namespace hivelo
