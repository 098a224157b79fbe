#pragma once
// One system-wide memory sample and the figures the screens derive from it.
#include "HiveloCore/Support/RecordCoding.h"
#include "HiveloCore/Memory/MemoryPressureLevel.h"
#include "HiveloCore/Memory/SwapFileEntry.h"
#include "HiveloCore/Memory/SwapThrashingSeverity.h"
#include "HiveloCore/Memory/UnifiedGPUMemorySnapshot.h"
#include "HiveloCore/Memory/VolumeSwapHeadroom.h"
#include "platform/dates.h"

#include <cstdint>
#include <nlohmann/json.hpp>
#include <optional>
#include <vector>

namespace hivelo {

// The defaults below are the values a field takes when it cannot be decoded.
struct VirtualMemorySnapshot {
    platform::dates::TimePoint timestamp{};
    std::int64_t totalPhysicalBytes = 0;
    std::int64_t pageSizeBytes = 16'384;
    std::int64_t usedBytes = 0;
    std::int64_t appMemoryBytes = 0;
    std::int64_t wiredBytes = 0;
    std::int64_t compressedBytes = 0;
    std::int64_t cachedFilesBytes = 0;
    std::int64_t purgeableBytes = 0;
    std::int64_t freeBytes = 0;
    std::int64_t internalUncompressedBytes = 0;
    std::int64_t uncompressedInCompressorBytes = 0;
    std::uint64_t compressionsTotal = 0;
    std::uint64_t decompressionsTotal = 0;
    std::uint64_t swapInsTotal = 0;
    std::uint64_t swapOutsTotal = 0;
    double pageInsPerSec = 0;
    double pageOutsPerSec = 0;
    double swapInsPerSec = 0;
    double swapOutsPerSec = 0;
    double swapInBytesPerSec = 0;
    double swapOutBytesPerSec = 0;
    std::int64_t sessionSwapWrittenBytes = 0;
    std::int64_t swapTotalBytes = 0;
    std::int64_t swapUsedBytes = 0;
    std::int64_t swapFreeBytes = 0;
    // Encryption that cannot be determined reads as not encrypted: never claim it without evidence.
    bool swapEncrypted = false;
    std::vector<SwapFileEntry> swapFiles;
    MemoryPressureLevel pressureLevel = MemoryPressureLevel::normal;
    double pressurePercent = 0;
    VolumeSwapHeadroom volumeHeadroom = VolumeSwapHeadroom::unavailableRoot();
    std::optional<UnifiedGPUMemorySnapshot> unifiedGPU;

    bool operator==(const VirtualMemorySnapshot&) const = default;

    // The complete sample handed out when the kernel statistics cannot be read: physical memory
    // and page size filled, everything else at its default (normal pressure, default headroom,
    // no swap files, no GPU).
    static VirtualMemorySnapshot unavailable(platform::dates::TimePoint now, std::int64_t totalPhysicalBytes,
                                             std::int64_t pageSizeBytes);

    // 0...100; 0 without physical memory.
    double usedPercent() const;
    std::int64_t totalEffectiveCommittedBytes() const;
    // At least 1; exactly 1 when either side is 0 or less.
    double compressionRatio() const;
    std::int64_t compressionSavedBytes() const;
    SwapThrashingSeverity thrashingSeverity() const;
    std::int64_t headroomAvailableBytes() const;
    // Saturates for a decoded rate whose daily product would not fit.
    std::int64_t projectedDailySwapWriteBytes() const;
    // 0...100.
    int healthScore() const;

    // `unifiedGPU` is written only when present.
    nlohmann::json toJson(JSONDateStyle style = JSONDateStyle::secondsSince2001) const;
    // Lenient: each key that is missing or unreadable takes its default (the timestamp: now).
    // Throws platform::json::DecodeError only for a value that is not an object.
    static VirtualMemorySnapshot fromJson(const nlohmann::json& json,
                                          JSONDateStyle style = JSONDateStyle::secondsSince2001);
};

}  // namespace hivelo
