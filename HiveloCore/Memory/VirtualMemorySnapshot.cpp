#include "HiveloCore/Memory/VirtualMemorySnapshot.h"

#include "HiveloCore/Support/SaturatingArithmetic.h"
#include "platform/json.h"

#include <algorithm>
#include <chrono>
#include <cmath>

namespace hivelo {

using platform::json::value;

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
    if (totalPhysicalBytes < 1) return 0;
    double percent = static_cast<double>(usedBytes) / static_cast<double>(totalPhysicalBytes) * 100.0;
    if (std::isnan(percent)) return 0;
    return std::clamp(percent, 0.0, 100.0);
}

std::int64_t VirtualMemorySnapshot::totalEffectiveCommittedBytes() const {
    return saturatingAdd(usedBytes, swapUsedBytes);
}

double VirtualMemorySnapshot::compressionRatio() const {
    if (compressedBytes <= 0 || uncompressedInCompressorBytes <= 0) return 1;
    return std::max(1.0, static_cast<double>(uncompressedInCompressorBytes) / static_cast<double>(compressedBytes));
}

std::int64_t VirtualMemorySnapshot::compressionSavedBytes() const {
    return std::max<std::int64_t>(saturatingSubtract(uncompressedInCompressorBytes, compressedBytes), 0);
}

SwapThrashingSeverity VirtualMemorySnapshot::thrashingSeverity() const {
    return swapThrashingSeverity(swapInBytesPerSec, swapOutBytesPerSec);
}

std::int64_t VirtualMemorySnapshot::headroomAvailableBytes() const { return std::min(freeBytes, totalPhysicalBytes); }

std::int64_t VirtualMemorySnapshot::projectedDailySwapWriteBytes() const {
    return saturatingTruncate(std::max(0.0, swapOutBytesPerSec) * 86'400.0);
}

int VirtualMemorySnapshot::healthScore() const {
    double score = 100;
    if (pressureLevel == MemoryPressureLevel::warning) score = 76;
    if (pressureLevel == MemoryPressureLevel::critical) score = 50;

    if (totalPhysicalBytes > 0) {
        double physical = static_cast<double>(totalPhysicalBytes);
        double used = static_cast<double>(usedBytes) / physical * 100.0;
        if (used >= 0 && used > 75) score -= (std::min(used, 100.0) - 75.0) * 0.9;
        double swapShare = static_cast<double>(swapUsedBytes) / physical;
        if (swapShare > 0.15) score -= std::min((swapShare - 0.15) * 40.0, 28.0);
    }

    switch (thrashingSeverity()) {
        case SwapThrashingSeverity::elevated: score -= 4; break;
        case SwapThrashingSeverity::thrashing: score -= 12; break;
        case SwapThrashingSeverity::calm: break;
    }
    if (volumeHeadroom.isHeadroomLow()) score -= 18;

    return static_cast<int>(std::clamp(std::round(score), 0.0, 100.0));
}

nlohmann::json VirtualMemorySnapshot::toJson(JSONDateStyle style) const {
    nlohmann::json files = nlohmann::json::array();
    for (const auto& file : swapFiles) files.push_back(file.toJson(style));
    nlohmann::json json = {
        {"timestamp", encodeDate(timestamp, style)},
        {"totalPhysicalBytes", totalPhysicalBytes},
        {"pageSizeBytes", pageSizeBytes},
        {"usedBytes", usedBytes},
        {"appMemoryBytes", appMemoryBytes},
        {"wiredBytes", wiredBytes},
        {"compressedBytes", compressedBytes},
        {"cachedFilesBytes", cachedFilesBytes},
        {"purgeableBytes", purgeableBytes},
        {"freeBytes", freeBytes},
        {"internalUncompressedBytes", internalUncompressedBytes},
        {"uncompressedInCompressorBytes", uncompressedInCompressorBytes},
        {"compressionsTotal", compressionsTotal},
        {"decompressionsTotal", decompressionsTotal},
        {"swapInsTotal", swapInsTotal},
        {"swapOutsTotal", swapOutsTotal},
        {"pageInsPerSec", pageInsPerSec},
        {"pageOutsPerSec", pageOutsPerSec},
        {"swapInsPerSec", swapInsPerSec},
        {"swapOutsPerSec", swapOutsPerSec},
        {"swapInBytesPerSec", swapInBytesPerSec},
        {"swapOutBytesPerSec", swapOutBytesPerSec},
        {"sessionSwapWrittenBytes", sessionSwapWrittenBytes},
        {"swapTotalBytes", swapTotalBytes},
        {"swapUsedBytes", swapUsedBytes},
        {"swapFreeBytes", swapFreeBytes},
        {"swapEncrypted", swapEncrypted},
        {"swapFiles", std::move(files)},
        {"pressureLevel", hivelo::toJson(pressureLevel)},
        {"pressurePercent", pressurePercent},
        {"volumeHeadroom", volumeHeadroom.toJson()},
    };
    if (unifiedGPU) json["unifiedGPU"] = unifiedGPU->toJson();
    return json;
}

VirtualMemorySnapshot VirtualMemorySnapshot::fromJson(const nlohmann::json& json, JSONDateStyle style) {
    if (!json.is_object()) throw platform::json::DecodeError("memory snapshot is not an object");
    VirtualMemorySnapshot s;
    s.timestamp = optionalDate(json, "timestamp", style).value_or(std::chrono::system_clock::now());

    auto readBytes = [&](const char* key, std::int64_t& field) { field = value<std::int64_t>(json, key, field); };
    auto readCount = [&](const char* key, std::uint64_t& field) { field = value<std::uint64_t>(json, key, field); };
    auto readRate = [&](const char* key, double& field) { field = value<double>(json, key, field); };

    readBytes("totalPhysicalBytes", s.totalPhysicalBytes);
    readBytes("pageSizeBytes", s.pageSizeBytes);
    readBytes("usedBytes", s.usedBytes);
    readBytes("appMemoryBytes", s.appMemoryBytes);
    readBytes("wiredBytes", s.wiredBytes);
    readBytes("compressedBytes", s.compressedBytes);
    readBytes("cachedFilesBytes", s.cachedFilesBytes);
    readBytes("purgeableBytes", s.purgeableBytes);
    readBytes("freeBytes", s.freeBytes);
    readBytes("internalUncompressedBytes", s.internalUncompressedBytes);
    readBytes("uncompressedInCompressorBytes", s.uncompressedInCompressorBytes);
    readCount("compressionsTotal", s.compressionsTotal);
    readCount("decompressionsTotal", s.decompressionsTotal);
    readCount("swapInsTotal", s.swapInsTotal);
    readCount("swapOutsTotal", s.swapOutsTotal);
    readRate("pageInsPerSec", s.pageInsPerSec);
    readRate("pageOutsPerSec", s.pageOutsPerSec);
    readRate("swapInsPerSec", s.swapInsPerSec);
    readRate("swapOutsPerSec", s.swapOutsPerSec);
    readRate("swapInBytesPerSec", s.swapInBytesPerSec);
    readRate("swapOutBytesPerSec", s.swapOutBytesPerSec);
    readBytes("sessionSwapWrittenBytes", s.sessionSwapWrittenBytes);
    s.sessionSwapWrittenBytes = std::max<std::int64_t>(s.sessionSwapWrittenBytes, 0);
    readBytes("swapTotalBytes", s.swapTotalBytes);
    readBytes("swapUsedBytes", s.swapUsedBytes);
    readBytes("swapFreeBytes", s.swapFreeBytes);
    s.swapEncrypted = value<bool>(json, "swapEncrypted", s.swapEncrypted);

    if (auto it = json.find("swapFiles"); it != json.end() && it->is_array()) {
        try {
            std::vector<SwapFileEntry> files;
            for (const auto& element : *it) files.push_back(SwapFileEntry::fromJson(element, style));
            s.swapFiles = std::move(files);
        } catch (const platform::json::DecodeError&) {
        }
    }
    if (auto it = json.find("pressureLevel"); it != json.end()) s.pressureLevel = memoryPressureLevelFromJson(*it);
    readRate("pressurePercent", s.pressurePercent);
    if (auto it = json.find("volumeHeadroom"); it != json.end()) {
        try {
            s.volumeHeadroom = VolumeSwapHeadroom::fromJson(*it);
        } catch (const platform::json::DecodeError&) {
        }
    }
    if (auto it = json.find("unifiedGPU"); it != json.end()) {
        try {
            s.unifiedGPU = UnifiedGPUMemorySnapshot::fromJson(*it);
        } catch (const platform::json::DecodeError&) {
        }
    }
    return s;
}

}  // namespace hivelo
