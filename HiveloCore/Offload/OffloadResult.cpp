/*
 * Builds an offload result from the run's fields and two memory snapshots, derives signed
 * before-to-after deltas, and encodes or decodes the result as JSON. One coding table serves both
 * directions, so the keys written are exactly the keys read back. Only four figures are kept from
 * each snapshot; the snapshots themselves are not stored.
 */
#include "HiveloCore/Offload/OffloadResult.h"

#include "HiveloCore/Support/SaturatingArithmetic.h"
#include "platform/json_fields.h"

namespace hivelo {

namespace {
using platform::json::field;
using platform::json::recordCoding;
using platform::json::Rule;

// Each key is the stored name of its member and is required when decoding. A member left out of
// this list is neither written nor read, and renaming a key makes earlier records fail to decode.
constexpr auto kCoding = recordCoding<OffloadResult>(Rule::required,
    field("id", &OffloadResult::id).uuid(),
    field("timestamp", &OffloadResult::timestamp),
    field("mode", &OffloadResult::mode),
    field("durationSeconds", &OffloadResult::durationSeconds),
    field("stoppedEarlyByPressureGuard", &OffloadResult::stoppedEarlyByPressureGuard),
    field("wasCancelled", &OffloadResult::wasCancelled),
    field("peakPulseBytes", &OffloadResult::peakPulseBytes),
    field("frozenAppNames", &OffloadResult::frozenAppNames),
    field("beforeUsedBytes", &OffloadResult::beforeUsedBytes),
    field("afterUsedBytes", &OffloadResult::afterUsedBytes),
    field("beforeFreeBytes", &OffloadResult::beforeFreeBytes),
    field("afterFreeBytes", &OffloadResult::afterFreeBytes),
    field("beforeCompressedBytes", &OffloadResult::beforeCompressedBytes),
    field("afterCompressedBytes", &OffloadResult::afterCompressedBytes),
    field("beforeSwapUsedBytes", &OffloadResult::beforeSwapUsedBytes),
    field("afterSwapUsedBytes", &OffloadResult::afterSwapUsedBytes));
}  // namespace

// The before snapshot fills every before field and the after snapshot every after field. Swapping
// the arguments flips the sign of every delta below.
OffloadResult::OffloadResult(std::string id, platform::dates::TimePoint timestamp, OffloadMode mode,
                             double durationSeconds, bool stoppedEarlyByPressureGuard, bool wasCancelled,
                             std::int64_t peakPulseBytes, std::vector<std::string> frozenAppNames,
                             const VirtualMemorySnapshot& before, const VirtualMemorySnapshot& after)
    : id(std::move(id)),
      timestamp(timestamp),
      mode(mode),
      durationSeconds(durationSeconds),
      stoppedEarlyByPressureGuard(stoppedEarlyByPressureGuard),
      wasCancelled(wasCancelled),
      peakPulseBytes(peakPulseBytes),
      frozenAppNames(std::move(frozenAppNames)),
      beforeUsedBytes(before.usedBytes),
      afterUsedBytes(after.usedBytes),
      beforeFreeBytes(before.freeBytes),
      afterFreeBytes(after.freeBytes),
      beforeCompressedBytes(before.compressedBytes),
      afterCompressedBytes(after.compressedBytes),
      beforeSwapUsedBytes(before.swapUsedBytes),
      afterSwapUsedBytes(after.swapUsedBytes) {}

// A positive value means more memory is free after the run: 2 GiB free before and 3 GiB after
// gives +1 GiB. The subtraction saturates instead of overflowing.
std::int64_t OffloadResult::reclaimedFreeBytes() const { return saturatingSubtract(afterFreeBytes, beforeFreeBytes); }
// Reversed order, so a positive value means less memory is in use after the run.
std::int64_t OffloadResult::usedReductionBytes() const { return saturatingSubtract(beforeUsedBytes, afterUsedBytes); }
std::int64_t OffloadResult::swapDeltaBytes() const {
    return saturatingSubtract(afterSwapUsedBytes, beforeSwapUsedBytes);
}
std::int64_t OffloadResult::compressedDeltaBytes() const {
    return saturatingSubtract(afterCompressedBytes, beforeCompressedBytes);
}

// The style sets how the timestamp is written; fromJson takes the matching style to read it back.
nlohmann::json OffloadResult::toJson(JSONDateStyle style) const { return kCoding.encode(*this, {style}); }

OffloadResult OffloadResult::fromJson(const nlohmann::json& json, JSONDateStyle style) {
    return kCoding.decode(json, {style});
}

}  // namespace hivelo
