#pragma once
// What Hivelo tells the other members of the suite about memory right now ("hivelo-live.json"),
// with the progress of a running offload nested in it.
#include "QuilKit/Suite/QuilLiveRecordSupport.h"

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace quil {

struct HiveloOffloadLiveProgress {
    LiveTimePoint timestamp{};
    bool isRunning = false;
    bool isCompletedSummary = false;
    std::int64_t stepIndex = 0;
    std::int64_t totalSteps = 1;
    double fractionCompleted = 0;
    std::string phaseTitleEN{};
    std::string phaseTitleTR{};
    std::string detailEN{};
    std::string detailTR{};
    std::int64_t allocatedBytes = 0;
    std::int64_t targetBytes = 0;
    std::vector<std::string> frozenAppNames{};
    std::string livePressure = "normal";  // "normal", "warning" or "critical"

    HiveloOffloadLiveProgress() = default;
    // Raises `totalSteps` below 1 to 1 and limits the fraction to 0...1 (NaN becomes 0).
    HiveloOffloadLiveProgress(LiveTimePoint timestamp, bool isRunning, bool isCompletedSummary, std::int64_t stepIndex,
                              std::int64_t totalSteps, double fractionCompleted, std::string phaseTitleEN,
                              std::string phaseTitleTR, std::string detailEN, std::string detailTR,
                              std::int64_t allocatedBytes, std::int64_t targetBytes,
                              std::vector<std::string> frozenAppNames, std::string livePressure);

    // Throws live::EncodeError when the fraction is not finite.
    live::Json toJson() const;
    // Strict: all fourteen keys, values as they stand. Throws live::DecodeError.
    static HiveloOffloadLiveProgress fromJson(const live::Json& json);

    bool operator==(const HiveloOffloadLiveProgress&) const = default;
};

struct HiveloLiveStatus {
    LiveTimePoint timestamp{};
    std::int32_t senderPID = 0;
    std::int64_t physicalTotalBytes = 0;
    std::int64_t physicalUsedBytes = 0;
    std::int64_t compressedBytes = 0;
    double usedPercent = 0;
    std::int64_t swapTotalBytes = 0;
    std::int64_t swapUsedBytes = 0;
    std::int64_t swapFileCount = 0;
    bool swapEncrypted = false;
    std::string pressureLevel = "normal";
    std::int64_t healthScore = 0;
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
    std::optional<HiveloOffloadLiveProgress> offloadProgress{};

    bool hasVirtualDiskExpansion() const;
    // Pools and sparse disks; RAM disks are not counted. Saturates at the 64-bit limits.
    std::int64_t totalVirtualPoolCapacityBytes() const;
    std::int64_t totalVirtualDiskActualBytes() const;

    bool isFresh(LiveTimePoint now, double maxAgeSeconds) const;

    // Leaves out `offloadProgress` when there is none. Throws live::EncodeError.
    live::Json toJson() const;
    // Strict on the first 26 keys; `offloadProgress` may be absent or null. Throws live::DecodeError.
    static HiveloLiveStatus fromJson(const live::Json& json);

    bool operator==(const HiveloLiveStatus&) const = default;
};

}  // namespace quil
