/*
 * Implements the snapshot's derived figures and its JSON coding. Each figure is computed from the
 * stored fields at call time. Divisions by a non-positive total are guarded, and results are
 * clamped or saturated rather than left to overflow. healthScore combines pressure, RAM use, swap
 * share, the thrashing severity and the volume's low-headroom flag into one number. toJson and
 * fromJson use the same lenient field table, kCoding, so both directions read and write the same
 * keys; fromJson then floors the session swap total at zero.
 */
#include "HiveloCore/Memory/VirtualMemorySnapshot.h"

#include "HiveloCore/Support/SaturatingArithmetic.h"
#include "platform/json_fields.h"

#include <algorithm>
#include <chrono>
#include <cmath>

namespace hivelo {

namespace {
using platform::json::field;
using platform::json::recordCoding;
using platform::json::Rule;

using Snapshot = VirtualMemorySnapshot;
// The timestamp defaults to now.
constexpr auto kCoding = recordCoding<Snapshot>(Rule::lenient,
    field("timestamp", &Snapshot::timestamp).fallback([](const Snapshot&) { return std::chrono::system_clock::now(); }),
    field("totalPhysicalBytes", &Snapshot::totalPhysicalBytes),
    field("pageSizeBytes", &Snapshot::pageSizeBytes),
    field("usedBytes", &Snapshot::usedBytes),
    field("appMemoryBytes", &Snapshot::appMemoryBytes),
    field("wiredBytes", &Snapshot::wiredBytes),
    field("compressedBytes", &Snapshot::compressedBytes),
    field("cachedFilesBytes", &Snapshot::cachedFilesBytes),
    field("purgeableBytes", &Snapshot::purgeableBytes),
    field("freeBytes", &Snapshot::freeBytes),
    field("internalUncompressedBytes", &Snapshot::internalUncompressedBytes),
    field("uncompressedInCompressorBytes", &Snapshot::uncompressedInCompressorBytes),
    field("compressionsTotal", &Snapshot::compressionsTotal),
    field("decompressionsTotal", &Snapshot::decompressionsTotal),
    field("swapInsTotal", &Snapshot::swapInsTotal),
    field("swapOutsTotal", &Snapshot::swapOutsTotal),
    field("pageInsPerSec", &Snapshot::pageInsPerSec),
    field("pageOutsPerSec", &Snapshot::pageOutsPerSec),
    field("swapInsPerSec", &Snapshot::swapInsPerSec),
    field("swapOutsPerSec", &Snapshot::swapOutsPerSec),
    field("swapInBytesPerSec", &Snapshot::swapInBytesPerSec),
    field("swapOutBytesPerSec", &Snapshot::swapOutBytesPerSec),
    field("sessionSwapWrittenBytes", &Snapshot::sessionSwapWrittenBytes),
    field("swapTotalBytes", &Snapshot::swapTotalBytes),
    field("swapUsedBytes", &Snapshot::swapUsedBytes),
    field("swapFreeBytes", &Snapshot::swapFreeBytes),
    field("swapEncrypted", &Snapshot::swapEncrypted),
    field("swapFiles", &Snapshot::swapFiles),
    field("pressureLevel", &Snapshot::pressureLevel),
    field("pressurePercent", &Snapshot::pressurePercent),
    field("volumeHeadroom", &Snapshot::volumeHeadroom),
    field("unifiedGPU", &Snapshot::unifiedGPU));
}  // namespace

VirtualMemorySnapshot VirtualMemorySnapshot::unavailable(platform::dates::TimePoint now,
                                                         std::int64_t totalPhysicalBytes,
                                                         std::int64_t pageSizeBytes) {
    VirtualMemorySnapshot snapshot;
    snapshot.timestamp = now;
    snapshot.totalPhysicalBytes = totalPhysicalBytes;
    snapshot.pageSizeBytes = pageSizeBytes;
    return snapshot;
}

double VirtualMemorySnapshot::usedPercent() const {
    // The clamp keeps a decoded usedBytes outside 0...total in range: 20 GB used of 16 GB would
    // give 125 and reads as 100.
    if (totalPhysicalBytes < 1) return 0;
    double percent = static_cast<double>(usedBytes) / static_cast<double>(totalPhysicalBytes) * 100.0;
    if (std::isnan(percent)) return 0;
    return std::clamp(percent, 0.0, 100.0);
}

std::int64_t VirtualMemorySnapshot::totalEffectiveCommittedBytes() const {
    return saturatingAdd(usedBytes, swapUsedBytes);
}

double VirtualMemorySnapshot::compressionRatio() const {
    // Example: 6 GB of pages held in 2 GB of compressed storage gives 3.0. A decoded uncompressed
    // figure below the compressed one would fall under 1, and the max raises it to 1.
    if (compressedBytes <= 0 || uncompressedInCompressorBytes <= 0) return 1;
    return std::max(1.0, static_cast<double>(uncompressedInCompressorBytes) / static_cast<double>(compressedBytes));
}

std::int64_t VirtualMemorySnapshot::compressionSavedBytes() const {
    // The floor gives 0 when the compressed figure exceeds the uncompressed one, so a decoded
    // inconsistent pair never reports negative savings.
    return std::max<std::int64_t>(saturatingSubtract(uncompressedInCompressorBytes, compressedBytes), 0);
}

SwapThrashingSeverity VirtualMemorySnapshot::thrashingSeverity() const {
    return swapThrashingSeverity(swapInBytesPerSec, swapOutBytesPerSec);
}

// Free memory is capped at physical memory, so a decoded free figure larger than RAM cannot
// overstate the headroom.
std::int64_t VirtualMemorySnapshot::headroomAvailableBytes() const { return std::min(freeBytes, totalPhysicalBytes); }

std::int64_t VirtualMemorySnapshot::projectedDailySwapWriteBytes() const {
    // The current swap-out byte rate is multiplied by the 86,400 seconds of a day, and a negative
    // rate counts as 0. Example: 1 MB/s projects to 86.4 GB.
    return saturatingTruncate(std::max(0.0, swapOutBytesPerSec) * 86'400.0);
}

int VirtualMemorySnapshot::healthScore() const {
    // The score starts from a base chosen by pressure (100 normal, 76 warning, 50 critical), and
    // each later step subtracts a penalty from it.
    double score = 100;
    if (pressureLevel == MemoryPressureLevel::warning) score = 76;
    if (pressureLevel == MemoryPressureLevel::critical) score = 50;

    if (totalPhysicalBytes > 0) {
        double physical = static_cast<double>(totalPhysicalBytes);
        double used = static_cast<double>(usedBytes) / physical * 100.0;
        // Each percentage point of RAM use above 75 costs 0.9. Use is capped at 100%, so this
        // penalty is at most 22.5; for example, 90% used costs 13.5.
        if (used >= 0 && used > 75) score -= (std::min(used, 100.0) - 75.0) * 0.9;
        double swapShare = static_cast<double>(swapUsedBytes) / physical;
        // Swap use beyond 15% of physical memory costs 40 points per unit of share, at most 28.
        // Example: 4 GB of swap on 16 GB of RAM is a share of 0.25, which costs 4.
        if (swapShare > 0.15) score -= std::min((swapShare - 0.15) * 40.0, 28.0);
    }

    switch (thrashingSeverity()) {
        case SwapThrashingSeverity::elevated: score -= 4; break;
        case SwapThrashingSeverity::thrashing: score -= 12; break;
        case SwapThrashingSeverity::calm: break;
    }
    // Low volume headroom costs a flat 18 points, the largest single fixed penalty here.
    if (volumeHeadroom.isHeadroomLow()) score -= 18;

    // The penalties can push the score below zero. Critical pressure (50), full RAM (-22.5),
    // capped swap (-28) and thrashing (-12) reach -12.5, which is reported as 0.
    return static_cast<int>(std::clamp(std::round(score), 0.0, 100.0));
}

nlohmann::json VirtualMemorySnapshot::toJson(JSONDateStyle style) const { return kCoding.encode(*this, {style}); }

VirtualMemorySnapshot VirtualMemorySnapshot::fromJson(const nlohmann::json& json, JSONDateStyle style) {
    auto snapshot = kCoding.decode(json, {style});
    // A negative session total decoded from JSON is floored at 0. This is the only field fromJson
    // corrects after decoding.
    snapshot.sessionSwapWrittenBytes = std::max<std::int64_t>(snapshot.sessionSwapWrittenBytes, 0);
    return snapshot;
}

}  // namespace hivelo
