#include "QuilKit/Suite/LiveStatus/HiveloLiveStatus.h"

#include <algorithm>

namespace quil {

using platform::json::require;

HiveloOffloadLiveProgress::HiveloOffloadLiveProgress(LiveTimePoint timestamp, bool isRunning, bool isCompletedSummary,
                                                     std::int64_t stepIndex, std::int64_t totalSteps,
                                                     double fractionCompleted, std::string phaseTitleEN,
                                                     std::string phaseTitleTR, std::string detailEN,
                                                     std::string detailTR, std::int64_t allocatedBytes,
                                                     std::int64_t targetBytes, std::vector<std::string> frozenAppNames,
                                                     std::string livePressure)
    : timestamp(timestamp),
      isRunning(isRunning),
      isCompletedSummary(isCompletedSummary),
      stepIndex(stepIndex),
      totalSteps(std::max<std::int64_t>(totalSteps, 1)),
      // "Not at least 0" catches NaN as well as negatives.
      fractionCompleted(!(fractionCompleted >= 0) ? 0.0 : std::min(fractionCompleted, 1.0)),
      phaseTitleEN(std::move(phaseTitleEN)),
      phaseTitleTR(std::move(phaseTitleTR)),
      detailEN(std::move(detailEN)),
      detailTR(std::move(detailTR)),
      allocatedBytes(allocatedBytes),
      targetBytes(targetBytes),
      frozenAppNames(std::move(frozenAppNames)),
      livePressure(std::move(livePressure)) {}

live::Json HiveloOffloadLiveProgress::toJson() const {
    return {
        {"timestamp", live::encodeDate(timestamp)},
        {"isRunning", isRunning},
        {"isCompletedSummary", isCompletedSummary},
        {"stepIndex", stepIndex},
        {"totalSteps", totalSteps},
        {"fractionCompleted", live::finite(fractionCompleted, "fractionCompleted")},
        {"phaseTitleEN", phaseTitleEN},
        {"phaseTitleTR", phaseTitleTR},
        {"detailEN", detailEN},
        {"detailTR", detailTR},
        {"allocatedBytes", allocatedBytes},
        {"targetBytes", targetBytes},
        {"frozenAppNames", frozenAppNames},
        {"livePressure", livePressure},
    };
}

HiveloOffloadLiveProgress HiveloOffloadLiveProgress::fromJson(const live::Json& json) {
    live::requireObject(json);
    HiveloOffloadLiveProgress p;
    p.timestamp = live::requireDate(json, "timestamp");
    p.isRunning = require<bool>(json, "isRunning");
    p.isCompletedSummary = require<bool>(json, "isCompletedSummary");
    p.stepIndex = require<std::int64_t>(json, "stepIndex");
    p.totalSteps = require<std::int64_t>(json, "totalSteps");
    p.fractionCompleted = require<double>(json, "fractionCompleted");
    p.phaseTitleEN = require<std::string>(json, "phaseTitleEN");
    p.phaseTitleTR = require<std::string>(json, "phaseTitleTR");
    p.detailEN = require<std::string>(json, "detailEN");
    p.detailTR = require<std::string>(json, "detailTR");
    p.allocatedBytes = require<std::int64_t>(json, "allocatedBytes");
    p.targetBytes = require<std::int64_t>(json, "targetBytes");
    p.frozenAppNames = live::requireStrings(json, "frozenAppNames");
    p.livePressure = require<std::string>(json, "livePressure");
    return p;
}

bool HiveloLiveStatus::hasVirtualDiskExpansion() const {
    return activeDiskPoolCount > 0 || mountedSparseDiskCount > 0 || mountedRAMDiskCount > 0;
}

std::int64_t HiveloLiveStatus::totalVirtualPoolCapacityBytes() const {
    return live::saturatingAdd(diskPoolVirtualBytes, sparseDiskVirtualBytes);
}

std::int64_t HiveloLiveStatus::totalVirtualDiskActualBytes() const {
    return live::saturatingAdd(diskPoolActualDiskBytes, sparseDiskActualBytes);
}

bool HiveloLiveStatus::isFresh(LiveTimePoint now, double maxAgeSeconds) const {
    return live::isFresh(timestamp, senderPID, now, maxAgeSeconds);
}

live::Json HiveloLiveStatus::toJson() const {
    live::Json json{
        {"timestamp", live::encodeDate(timestamp)},
        {"senderPID", senderPID},
        {"physicalTotalBytes", physicalTotalBytes},
        {"physicalUsedBytes", physicalUsedBytes},
        {"compressedBytes", compressedBytes},
        {"usedPercent", live::finite(usedPercent, "usedPercent")},
        {"swapTotalBytes", swapTotalBytes},
        {"swapUsedBytes", swapUsedBytes},
        {"swapFileCount", swapFileCount},
        {"swapEncrypted", swapEncrypted},
        {"pressureLevel", pressureLevel},
        {"healthScore", healthScore},
        {"activeDiskPoolCount", activeDiskPoolCount},
        {"diskPoolVirtualBytes", diskPoolVirtualBytes},
        {"diskPoolActualDiskBytes", diskPoolActualDiskBytes},
        {"diskPoolNames", diskPoolNames},
        {"mountedSparseDiskCount", mountedSparseDiskCount},
        {"sparseDiskVirtualBytes", sparseDiskVirtualBytes},
        {"sparseDiskActualBytes", sparseDiskActualBytes},
        {"sparseDiskNames", sparseDiskNames},
        {"mountedRAMDiskCount", mountedRAMDiskCount},
        {"ramDiskTotalBytes", ramDiskTotalBytes},
        {"ramDiskNames", ramDiskNames},
        {"frozenAppCount", frozenAppCount},
        {"frozenPIDs", frozenPIDs},
        {"reclaimedFromFrozenBytes", reclaimedFromFrozenBytes},
    };
    if (offloadProgress) json["offloadProgress"] = offloadProgress->toJson();
    return json;
}

HiveloLiveStatus HiveloLiveStatus::fromJson(const live::Json& json) {
    live::requireObject(json);
    HiveloLiveStatus s;
    s.timestamp = live::requireDate(json, "timestamp");
    s.senderPID = require<std::int32_t>(json, "senderPID");
    s.physicalTotalBytes = require<std::int64_t>(json, "physicalTotalBytes");
    s.physicalUsedBytes = require<std::int64_t>(json, "physicalUsedBytes");
    s.compressedBytes = require<std::int64_t>(json, "compressedBytes");
    s.usedPercent = require<double>(json, "usedPercent");
    s.swapTotalBytes = require<std::int64_t>(json, "swapTotalBytes");
    s.swapUsedBytes = require<std::int64_t>(json, "swapUsedBytes");
    s.swapFileCount = require<std::int64_t>(json, "swapFileCount");
    s.swapEncrypted = require<bool>(json, "swapEncrypted");
    s.pressureLevel = require<std::string>(json, "pressureLevel");
    s.healthScore = require<std::int64_t>(json, "healthScore");
    s.activeDiskPoolCount = require<std::int64_t>(json, "activeDiskPoolCount");
    s.diskPoolVirtualBytes = require<std::int64_t>(json, "diskPoolVirtualBytes");
    s.diskPoolActualDiskBytes = require<std::int64_t>(json, "diskPoolActualDiskBytes");
    s.diskPoolNames = live::requireStrings(json, "diskPoolNames");
    s.mountedSparseDiskCount = require<std::int64_t>(json, "mountedSparseDiskCount");
    s.sparseDiskVirtualBytes = require<std::int64_t>(json, "sparseDiskVirtualBytes");
    s.sparseDiskActualBytes = require<std::int64_t>(json, "sparseDiskActualBytes");
    s.sparseDiskNames = live::requireStrings(json, "sparseDiskNames");
    s.mountedRAMDiskCount = require<std::int64_t>(json, "mountedRAMDiskCount");
    s.ramDiskTotalBytes = require<std::int64_t>(json, "ramDiskTotalBytes");
    s.ramDiskNames = live::requireStrings(json, "ramDiskNames");
    s.frozenAppCount = require<std::int64_t>(json, "frozenAppCount");
    s.frozenPIDs = live::requirePIDs(json, "frozenPIDs");
    s.reclaimedFromFrozenBytes = require<std::int64_t>(json, "reclaimedFromFrozenBytes");
    auto progress = json.find("offloadProgress");
    if (progress != json.end() && !progress->is_null()) s.offloadProgress = HiveloOffloadLiveProgress::fromJson(*progress);
    return s;
}

}  // namespace quil
