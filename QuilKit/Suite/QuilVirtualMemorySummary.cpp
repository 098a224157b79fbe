#include "QuilKit/Suite/QuilVirtualMemorySummary.h"

#include "QuilKit/Foundation/QuilByteFormatter.h"
#include "QuilKit/Foundation/QuilUnicodeText.h"
#include "QuilKit/Foundation/QuilStateFile.h"
#include "QuilKit/Suite/QuilLiveRecordSupport.h"
#include "QuilKit/Suite/QuilSuiteTelemetryBus.h"
#include "platform/files.h"
#include "platform/kernel_memory.h"
#include "platform/paths.h"
#include "platform/volumes.h"

#include <algorithm>
#include <climits>
#include <fmt/format.h>
#include <limits>
#include <set>

namespace quil {

using live::saturatingAdd;

namespace {
double percentOf(std::int64_t part, std::int64_t whole) {
    if (whole < 1) return 0;
    return live::clamp(static_cast<double>(part) / static_cast<double>(whole) * 100.0, 0.0, 100.0);
}
}  // namespace

bool QuilVirtualMemorySummary::isHiveloVirtualExpansionActive() const {
    return activeDiskPoolCount >= 1 || mountedSparseDiskCount >= 1 || mountedRAMDiskCount >= 1;
}

bool QuilVirtualMemorySummary::isAnyVirtualMemoryActive() const {
    return isHiveloVirtualExpansionActive() || swapUsedBytes >= 1;
}

bool QuilVirtualMemorySummary::isSwapActive() const { return swapUsedBytes >= 1 || swapTotalBytes >= 1; }

double QuilVirtualMemorySummary::physicalUsedPercent() const {
    return percentOf(physicalUsedBytes, physicalTotalBytes);
}

double QuilVirtualMemorySummary::swapUsedPercent() const { return percentOf(swapUsedBytes, swapTotalBytes); }

std::int64_t QuilVirtualMemorySummary::totalHiveloVirtualCapacityBytes() const {
    return saturatingAdd(saturatingAdd(diskPoolVirtualBytes, sparseDiskVirtualBytes), ramDiskTotalBytes);
}

std::int64_t QuilVirtualMemorySummary::totalVirtualAllocatedBytes() const {
    return saturatingAdd(totalHiveloVirtualCapacityBytes(), std::max(swapTotalBytes, swapUsedBytes));
}

std::int64_t QuilVirtualMemorySummary::totalVirtualUsedBytes() const {
    return saturatingAdd(saturatingAdd(saturatingAdd(swapUsedBytes, diskPoolActualDiskBytes), sparseDiskActualBytes),
                         ramDiskTotalBytes);
}

double QuilVirtualMemorySummary::virtualUsedPercent() const {
    return percentOf(totalVirtualUsedBytes(), totalVirtualAllocatedBytes());
}

std::int64_t QuilVirtualMemorySummary::totalEffectiveMemoryCapacityBytes() const {
    return saturatingAdd(physicalTotalBytes, totalVirtualAllocatedBytes());
}

std::int64_t QuilVirtualMemorySummary::totalEffectiveUsedBytes() const {
    return saturatingAdd(physicalUsedBytes, totalVirtualUsedBytes());
}

std::string QuilVirtualMemorySummary::virtualSpaceUsageText() const {
    auto allocated = totalVirtualAllocatedBytes();
    if (allocated < 1) return "0 B";
    return QuilByteFormatter::format(totalVirtualUsedBytes()) + " / " + QuilByteFormatter::format(allocated);
}

std::string QuilVirtualMemorySummary::compactVirtualUsedToken() const {
    auto used = totalVirtualUsedBytes();
    if (used >= 1) {
        double x = static_cast<double>(used) / 1e9;
        if (x >= 100) return fmt::format("{:.0f}G", x);
        if (x >= 1) return fmt::format("{:.1f}G", x);
        return fmt::format("{:.0f}M", static_cast<double>(used) / 1e6);
    }
    auto capacity = saturatingAdd(std::max(swapUsedBytes, swapTotalBytes), totalHiveloVirtualCapacityBytes());
    if (capacity < 1) return "0G";
    double y = static_cast<double>(capacity) / 1e9;
    return y < 10 ? fmt::format("{:.1f}G", y) : fmt::format("{:.0f}G", y);
}

std::string QuilVirtualMemorySummary::compactBadgeText() const {
    std::vector<std::string> parts;
    if (activeDiskPoolCount >= 1) parts.push_back("Pool " + QuilByteFormatter::format(diskPoolVirtualBytes));
    if (mountedSparseDiskCount >= 1) parts.push_back("vDisk " + QuilByteFormatter::format(sparseDiskVirtualBytes));
    if (mountedRAMDiskCount >= 1) parts.push_back("RAMDisk " + QuilByteFormatter::format(ramDiskTotalBytes));
    if (swapUsedBytes >= 1)
        parts.push_back("Swap " + QuilByteFormatter::format(swapUsedBytes));
    else if (parts.empty() && swapTotalBytes >= 1)
        parts.push_back("Swap 0 B / " + QuilByteFormatter::format(swapTotalBytes));
    return fmt::format("{}", fmt::join(parts, " + "));
}

// Building the summary: a member of the telemetry bus, kept beside the record it fills.

namespace fs = std::filesystem;

namespace {

constexpr double kSummaryMaxAgeSeconds = 18;
constexpr std::int64_t kFallbackPageSize = 16384;

std::int64_t pagesToBytes(std::uint64_t pages, std::int64_t pageSize) {
    unsigned __int128 bytes = static_cast<unsigned __int128>(pages) * static_cast<std::uint64_t>(pageSize);
    constexpr auto kMax = static_cast<unsigned __int128>(std::numeric_limits<std::int64_t>::max());
    return bytes > kMax ? std::numeric_limits<std::int64_t>::max() : static_cast<std::int64_t>(bytes);
}

// "customPoolDirectory" of Hivelo's config.json, read as plain JSON; none on any failure.
std::optional<fs::path> customPoolDirectory() {
    auto support = platform::paths::applicationSupportDirectory();
    if (!support) return std::nullopt;
    // Read with the trust checks the engine's own reader applies.
    auto file = QuilStateFile(platform::paths::hiveloFolder(*support) / "config.json").read();
    if (file.status != QuilStateFile::Status::read) return std::nullopt;
    auto json = platform::json::parse(file.bytes);
    if (!json || !json->is_object()) return std::nullopt;
    auto value = platform::json::optional<std::string>(*json, "customPoolDirectory");
    if (!value) return std::nullopt;
    auto path = unicode::trimmedWhitespaceAndNewlines(*value);
    if (path.empty()) return std::nullopt;
    return fs::path(path);
}

// total - available, never below 0.
std::int64_t usedSpace(const platform::VolumeCapacity& capacity) {
    __int128 used = static_cast<__int128>(capacity.totalBytes) - capacity.availableBytes;
    if (used < 0) return 0;
    return used > std::numeric_limits<std::int64_t>::max() ? std::numeric_limits<std::int64_t>::max()
                                                           : static_cast<std::int64_t>(used);
}

}  // namespace

QuilSuiteTelemetryBus::KernelMemoryAndSwap QuilSuiteTelemetryBus::readKernelMemoryAndSwap() {
    auto& kernel = platform::kernel();
    KernelMemoryAndSwap k;
    k.physicalTotal = kernel.physicalMemoryBytes();
    std::int64_t pageSize = kernel.pageSize().value_or(kFallbackPageSize);
    if (pageSize < 1) pageSize = kFallbackPageSize;
    if (auto vm = kernel.vmStatistics()) {
        std::uint64_t appPages = vm->internalPages > vm->purgeablePages ? vm->internalPages - vm->purgeablePages : 0;
        std::uint64_t usedPages = vm->wiredPages;
        for (auto pages : {appPages, vm->compressorPages})
            usedPages = pages > UINT64_MAX - usedPages ? UINT64_MAX : usedPages + pages;
        k.physicalUsed = std::min(pagesToBytes(usedPages, pageSize), k.physicalTotal);
        k.compressed = pagesToBytes(vm->compressorPages, pageSize);
    }
    if (auto swap = kernel.swapUsage()) {
        k.swapTotal = swap->totalBytes;
        k.swapUsed = swap->usedBytes;
        k.swapEncrypted = swap->encrypted;
    } else {
        k.swapTotal = 0;
        k.swapUsed = 0;
        k.swapEncrypted = true;
    }
    int level = kernel.pressureLevel();
    k.pressureLevel = level <= 1 ? "normal" : level <= 3 ? "warning" : "critical";
    return k;
}

QuilSuiteTelemetryBus::MountedSparseDisks QuilSuiteTelemetryBus::detectMountedHiveloSparseDisks() {
    std::vector<fs::path> candidates;
    if (auto caches = platform::paths::cacheHome()) candidates.push_back(platform::paths::hiveloFolder(caches) / "Pools");
    // New bundles go to the default pool folder unless a custom one is set, so it is searched too.
    if (auto support = platform::paths::applicationSupportDirectory())
        candidates.push_back(platform::paths::hiveloFolder(support) / "Pools");
    if (auto custom = customPoolDirectory()) candidates.push_back(*custom);

    MountedSparseDisks found;
    std::set<std::string> seen;
    const fs::path volumesRoot = platform::paths::volumesRoot();
    for (const auto& folder : candidates) {
        std::error_code ec;
        fs::directory_iterator it(folder, ec);
        if (ec) continue;
        for (; it != fs::directory_iterator(); it.increment(ec)) {
            if (ec) break;
            const auto& entry = it->path();
            auto fileName = entry.filename().string();
            if (fileName.empty() || fileName.front() == '.') continue;
            auto extension = entry.extension().string();
            std::transform(extension.begin(), extension.end(), extension.begin(),
                           [](unsigned char c) { return static_cast<char>(c >= 'A' && c <= 'Z' ? c + 32 : c); });
            if (extension != ".sparsebundle") continue;
            auto name = entry.stem().string();
            if (!seen.insert(name).second) continue;
            if (name.empty() || name == "." || name == "..") continue;
            auto volume = volumesRoot / name;
            if (!platform::isMountedFolderBelow(volumesRoot, volume)) continue;
            auto capacity = platform::volumes().capacity(volume);
            if (!capacity || capacity->totalBytes < 1) continue;
            found.count += 1;
            found.totalCapacityBytes = live::saturatingAdd(found.totalCapacityBytes, capacity->totalBytes);
            found.usedBytes = live::saturatingAdd(found.usedBytes, usedSpace(*capacity));
            found.names.push_back(name);
        }
    }
    return found;
}

QuilVirtualMemorySummary QuilSuiteTelemetryBus::readVirtualMemorySummary(LiveTimePoint now) const {
    auto kernel = readKernelMemoryAndSwap();
    QuilVirtualMemorySummary s;
    if (auto status = readHiveloStatus(now, kSummaryMaxAgeSeconds)) {
        s.physicalTotalBytes = status->physicalTotalBytes > 0 ? status->physicalTotalBytes : kernel.physicalTotal;
        s.physicalUsedBytes = status->physicalUsedBytes > 0 ? status->physicalUsedBytes : kernel.physicalUsed;
        s.compressedBytes = status->compressedBytes > 0 ? status->compressedBytes : kernel.compressed;
        s.swapTotalBytes = std::max(kernel.swapTotal, status->swapTotalBytes);
        s.swapUsedBytes = std::max(kernel.swapUsed, status->swapUsedBytes);
        s.swapFileCount = status->swapFileCount;
        s.swapEncrypted = status->swapEncrypted;
        s.pressureLevel = status->pressureLevel;
        s.isHiveloRunning = true;
        s.activeDiskPoolCount = status->activeDiskPoolCount;
        s.diskPoolVirtualBytes = status->diskPoolVirtualBytes;
        s.diskPoolActualDiskBytes = status->diskPoolActualDiskBytes;
        s.diskPoolNames = status->diskPoolNames;
        s.mountedSparseDiskCount = status->mountedSparseDiskCount;
        s.sparseDiskVirtualBytes = status->sparseDiskVirtualBytes;
        s.sparseDiskActualBytes = status->sparseDiskActualBytes;
        s.sparseDiskNames = status->sparseDiskNames;
        s.mountedRAMDiskCount = status->mountedRAMDiskCount;
        s.ramDiskTotalBytes = status->ramDiskTotalBytes;
        s.ramDiskNames = status->ramDiskNames;
        s.frozenAppCount = status->frozenAppCount;
        s.frozenPIDs = status->frozenPIDs;
        s.reclaimedFromFrozenBytes = status->reclaimedFromFrozenBytes;
        return s;
    }
    s.physicalTotalBytes = kernel.physicalTotal;
    s.physicalUsedBytes = kernel.physicalUsed;
    s.compressedBytes = kernel.compressed;
    s.swapTotalBytes = kernel.swapTotal;
    s.swapUsedBytes = kernel.swapUsed;
    s.swapFileCount = 0;
    s.swapEncrypted = kernel.swapEncrypted;
    s.pressureLevel = kernel.pressureLevel;
    s.isHiveloRunning = false;
    auto disks = detectMountedHiveloSparseDisks();
    s.mountedSparseDiskCount = disks.count;
    s.sparseDiskVirtualBytes = disks.totalCapacityBytes;
    s.sparseDiskActualBytes = disks.usedBytes;
    s.sparseDiskNames = std::move(disks.names);
    return s;
}

}  // namespace quil
