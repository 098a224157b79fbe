#pragma once
// The memory figures, in bytes, that the kernel's page counts, swap usage and pressure level
// give: one mapping for every reader of the kernel's figures (the engine's sampler and the
// suite's memory summary), so that the two never tell a different story.
#include "platform/kernel_memory.h"

#include <cstdint>
#include <optional>
#include <string_view>

namespace quil {

struct QuilMemoryFigures {
    // The page size taken when the kernel's cannot be read.
    static constexpr std::int64_t kFallbackPageSizeBytes = 16'384;

    std::int64_t purgeableBytes = 0;
    std::int64_t internalUncompressedBytes = 0;
    // Internal minus purgeable, never below 0.
    std::int64_t appMemoryBytes = 0;
    std::int64_t wiredBytes = 0;
    std::int64_t compressedBytes = 0;
    // External plus purgeable.
    std::int64_t cachedFilesBytes = 0;
    std::int64_t uncompressedInCompressorBytes = 0;
    // App memory, wired and compressed, at most the physical memory.
    std::int64_t usedBytes = 0;
    // Physical memory minus used, never below 0.
    std::int64_t freeBytes = 0;

    // Page counts times the page size; every product and sum stops at the 64-bit limit instead
    // of wrapping.
    static QuilMemoryFigures fromPages(const platform::VmStatistics& vm, std::int64_t pageSizeBytes,
                                       std::int64_t physicalBytes);
    // The kernel's page size, or the fallback when it is unreadable or not positive.
    static std::int64_t pageSize(const std::optional<std::int64_t>& kernelPageSize);

    bool operator==(const QuilMemoryFigures&) const = default;
};

// Swap usage in bytes. Unreadable usage gives zero figures and "not encrypted": encryption is
// never claimed without evidence.
struct QuilSwapFigures {
    std::int64_t totalBytes = 0;
    std::int64_t usedBytes = 0;
    std::int64_t freeBytes = 0;
    bool encrypted = false;

    static QuilSwapFigures from(const std::optional<platform::SwapUsage>& usage);

    bool operator==(const QuilSwapFigures&) const = default;
};

enum class QuilMemoryPressure { normal, warning, critical };

// The kernel's level number (1 normal, 2 warning, 4 critical): 2 or 3 give warning, 4 or more
// critical, anything else (an unreadable level too) normal.
QuilMemoryPressure memoryPressureFromKernelLevel(std::int64_t kernelLevel);
// "normal", "warning", "critical".
std::string_view rawValue(QuilMemoryPressure pressure);

}  // namespace quil
