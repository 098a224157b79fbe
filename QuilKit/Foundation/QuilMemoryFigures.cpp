/*
 * Turns the kernel's page counts, swap usage and pressure level into byte figures and named
 * states. Every page count becomes a signed byte count through saturating conversion and
 * multiplication. The derived figures (app memory, cached files, used, free) are then built from
 * those products, with used capped at physical memory.
 */
#include "QuilKit/Foundation/QuilMemoryFigures.h"

#include "platform/saturating_arithmetic.h"

#include <algorithm>

namespace quil {

namespace {

using platform::saturatingAdd;
using platform::saturatingMultiply;
using platform::saturatingSigned;
using platform::saturatingSubtract;

// The unsigned count is made signed first, then multiplied, so a huge count stops at the 64-bit
// limit instead of turning negative.
std::int64_t pagesToBytes(std::uint64_t pages, std::int64_t pageSize) {
    return saturatingMultiply(saturatingSigned(pages), pageSize);
}

}  // namespace

QuilMemoryFigures QuilMemoryFigures::fromPages(const platform::VmStatistics& vm, std::int64_t pageSizeBytes,
                                               std::int64_t physicalBytes) {
    QuilMemoryFigures f;
    f.purgeableBytes = pagesToBytes(vm.purgeablePages, pageSizeBytes);
    f.internalUncompressedBytes = pagesToBytes(vm.internalPages, pageSizeBytes);
    // For example, 1000 internal pages and 200 purgeable pages at 16384 bytes each give an app
    // memory of 800 × 16384 = 13,107,200 bytes.
    f.appMemoryBytes = std::max<std::int64_t>(f.internalUncompressedBytes - f.purgeableBytes, 0);
    f.wiredBytes = pagesToBytes(vm.wiredPages, pageSizeBytes);
    f.compressedBytes = pagesToBytes(vm.compressorPages, pageSizeBytes);
    // Purgeable bytes are taken out of app memory and added to cached files, so they are counted
    // only as cache.
    f.cachedFilesBytes = saturatingAdd(pagesToBytes(vm.externalPages, pageSizeBytes), f.purgeableBytes);
    f.uncompressedInCompressorBytes = pagesToBytes(vm.uncompressedInCompressorPages, pageSizeBytes);
    // If app, wired and compressed memory together exceed physical memory, used becomes exactly
    // physical and free becomes 0.
    f.usedBytes = std::min(saturatingAdd(saturatingAdd(f.appMemoryBytes, f.wiredBytes), f.compressedBytes), physicalBytes);
    // The max keeps free at 0 or above even when the physical size passed in is negative.
    f.freeBytes = std::max<std::int64_t>(saturatingSubtract(physicalBytes, f.usedBytes), 0);
    return f;
}

std::int64_t QuilMemoryFigures::pageSize(const std::optional<std::int64_t>& kernelPageSize) {
    // For example, nullopt or 0 gives 16384, while 4096 is kept.
    return kernelPageSize && *kernelPageSize > 0 ? *kernelPageSize : kFallbackPageSizeBytes;
}

QuilSwapFigures QuilSwapFigures::from(const std::optional<platform::SwapUsage>& usage) {
    if (!usage) return {};
    // The kernel's available bytes become freeBytes.
    return {usage->totalBytes, usage->usedBytes, usage->availableBytes, usage->encrypted};
}

QuilMemoryPressure memoryPressureFromKernelLevel(std::int64_t kernelLevel) {
    // Level 1, 0 and negative values all fall through to normal.
    if (kernelLevel >= 4) return QuilMemoryPressure::critical;
    if (kernelLevel == 2 || kernelLevel == 3) return QuilMemoryPressure::warning;
    return QuilMemoryPressure::normal;
}

std::string_view rawValue(QuilMemoryPressure pressure) {
    switch (pressure) {
        case QuilMemoryPressure::warning: return "warning";
        case QuilMemoryPressure::critical: return "critical";
        case QuilMemoryPressure::normal: break;
    }
    // Reached for normal and for any out-of-range enum value alike.
    return "normal";
}

}  // namespace quil
