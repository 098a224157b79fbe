/*
 * Encodes and decodes Hivelo's memory snapshot and the offload progress nested in it, through two
 * field tables, one per type, which toJson and fromJson share. The progress constructor keeps its
 * step count and fraction in range. The status adds derived views over its disk-pool, sparse-disk
 * and RAM-disk fields and judges freshness from its timestamp and sender PID. fromJson on either
 * type returns what the table decoded, without the constructor's limits.
 */
#include "QuilKit/Suite/LiveStatus/HiveloLiveStatus.h"

#include <algorithm>

namespace quil {

namespace {
using platform::json::field;
using platform::json::recordCoding;
using platform::json::Rule;

// The key strings define the wire format. Progress has no sender PID of its own and is carried
// inside the status under offloadProgress.
constexpr auto kProgressCoding = recordCoding<HiveloOffloadLiveProgress>(Rule::required,
    field("timestamp", &HiveloOffloadLiveProgress::timestamp),
    field("isRunning", &HiveloOffloadLiveProgress::isRunning),
    field("isCompletedSummary", &HiveloOffloadLiveProgress::isCompletedSummary),
    field("stepIndex", &HiveloOffloadLiveProgress::stepIndex),
    field("totalSteps", &HiveloOffloadLiveProgress::totalSteps),
    field("fractionCompleted", &HiveloOffloadLiveProgress::fractionCompleted),
    field("phaseTitleEN", &HiveloOffloadLiveProgress::phaseTitleEN),
    field("phaseTitleTR", &HiveloOffloadLiveProgress::phaseTitleTR),
    field("detailEN", &HiveloOffloadLiveProgress::detailEN),
    field("detailTR", &HiveloOffloadLiveProgress::detailTR),
    field("allocatedBytes", &HiveloOffloadLiveProgress::allocatedBytes),
    field("targetBytes", &HiveloOffloadLiveProgress::targetBytes),
    field("frozenAppNames", &HiveloOffloadLiveProgress::frozenAppNames),
    field("livePressure", &HiveloOffloadLiveProgress::livePressure));

// Only the fields listed here are encoded or read, so a new member must be added both to the
// struct and to this table.
constexpr auto kStatusCoding = recordCoding<HiveloLiveStatus>(Rule::required,
    field("timestamp", &HiveloLiveStatus::timestamp),
    field("senderPID", &HiveloLiveStatus::senderPID),
    field("physicalTotalBytes", &HiveloLiveStatus::physicalTotalBytes),
    field("physicalUsedBytes", &HiveloLiveStatus::physicalUsedBytes),
    field("compressedBytes", &HiveloLiveStatus::compressedBytes),
    field("usedPercent", &HiveloLiveStatus::usedPercent),
    field("swapTotalBytes", &HiveloLiveStatus::swapTotalBytes),
    field("swapUsedBytes", &HiveloLiveStatus::swapUsedBytes),
    field("swapFileCount", &HiveloLiveStatus::swapFileCount),
    field("swapEncrypted", &HiveloLiveStatus::swapEncrypted),
    field("pressureLevel", &HiveloLiveStatus::pressureLevel),
    field("healthScore", &HiveloLiveStatus::healthScore),
    field("activeDiskPoolCount", &HiveloLiveStatus::activeDiskPoolCount),
    field("diskPoolVirtualBytes", &HiveloLiveStatus::diskPoolVirtualBytes),
    field("diskPoolActualDiskBytes", &HiveloLiveStatus::diskPoolActualDiskBytes),
    field("diskPoolNames", &HiveloLiveStatus::diskPoolNames),
    field("mountedSparseDiskCount", &HiveloLiveStatus::mountedSparseDiskCount),
    field("sparseDiskVirtualBytes", &HiveloLiveStatus::sparseDiskVirtualBytes),
    field("sparseDiskActualBytes", &HiveloLiveStatus::sparseDiskActualBytes),
    field("sparseDiskNames", &HiveloLiveStatus::sparseDiskNames),
    field("mountedRAMDiskCount", &HiveloLiveStatus::mountedRAMDiskCount),
    field("ramDiskTotalBytes", &HiveloLiveStatus::ramDiskTotalBytes),
    field("ramDiskNames", &HiveloLiveStatus::ramDiskNames),
    field("frozenAppCount", &HiveloLiveStatus::frozenAppCount),
    field("frozenPIDs", &HiveloLiveStatus::frozenPIDs),
    field("reclaimedFromFrozenBytes", &HiveloLiveStatus::reclaimedFromFrozenBytes),
    field("offloadProgress", &HiveloLiveStatus::offloadProgress));
}  // namespace

// stepIndex, the byte counts and the strings are stored as given; only totalSteps and the fraction
// are adjusted. For example, totalSteps 0 or -3 becomes 1, and a fraction of 1.7 or +infinity
// becomes 1.0 while -0.2 becomes 0.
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

live::Json HiveloOffloadLiveProgress::toJson() const { return kProgressCoding.encode(*this, live::kContext); }

HiveloOffloadLiveProgress HiveloOffloadLiveProgress::fromJson(const live::Json& json) {
    return kProgressCoding.decode(json, live::kContext);
}

// Looks only at the three counts, not at byte totals or name lists. One mounted RAM disk alone
// makes it true, even though the two byte totals below leave RAM disks out.
bool HiveloLiveStatus::hasVirtualDiskExpansion() const {
    return activeDiskPoolCount > 0 || mountedSparseDiskCount > 0 || mountedRAMDiskCount > 0;
}

std::int64_t HiveloLiveStatus::totalVirtualPoolCapacityBytes() const {
    // Saturates rather than wrapping: a pool of INT64_MAX - 10 bytes plus 20 sparse bytes yields
    // INT64_MAX instead of a negative sum.
    return live::saturatingAdd(diskPoolVirtualBytes, sparseDiskVirtualBytes);
}

std::int64_t HiveloLiveStatus::totalVirtualDiskActualBytes() const {
    return live::saturatingAdd(diskPoolActualDiskBytes, sparseDiskActualBytes);
}

// Delegates to the shared live helper, so freshness is judged the same way as for the other status
// records.
bool HiveloLiveStatus::isFresh(LiveTimePoint now, double maxAgeSeconds) const {
    return live::isFresh(timestamp, senderPID, now, maxAgeSeconds);
}

live::Json HiveloLiveStatus::toJson() const { return kStatusCoding.encode(*this, live::kContext); }

// Returns the decoded record as read, and a nested offloadProgress is not re-normalised either.
HiveloLiveStatus HiveloLiveStatus::fromJson(const live::Json& json) {
    return kStatusCoding.decode(json, live::kContext);
}

}  // namespace quil
