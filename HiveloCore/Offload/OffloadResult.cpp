#include "HiveloCore/Offload/OffloadResult.h"

#include "HiveloCore/Support/SaturatingArithmetic.h"
#include "platform/json.h"

namespace hivelo {

using platform::json::require;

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

std::int64_t OffloadResult::reclaimedFreeBytes() const { return saturatingSubtract(afterFreeBytes, beforeFreeBytes); }
std::int64_t OffloadResult::usedReductionBytes() const { return saturatingSubtract(beforeUsedBytes, afterUsedBytes); }
std::int64_t OffloadResult::swapDeltaBytes() const {
    return saturatingSubtract(afterSwapUsedBytes, beforeSwapUsedBytes);
}
std::int64_t OffloadResult::compressedDeltaBytes() const {
    return saturatingSubtract(afterCompressedBytes, beforeCompressedBytes);
}

nlohmann::json OffloadResult::toJson(JSONDateStyle style) const {
    return {{"id", id},
            {"timestamp", encodeDate(timestamp, style)},
            {"mode", hivelo::toJson(mode)},
            {"durationSeconds", durationSeconds},
            {"stoppedEarlyByPressureGuard", stoppedEarlyByPressureGuard},
            {"wasCancelled", wasCancelled},
            {"peakPulseBytes", peakPulseBytes},
            {"frozenAppNames", frozenAppNames},
            {"beforeUsedBytes", beforeUsedBytes},
            {"afterUsedBytes", afterUsedBytes},
            {"beforeFreeBytes", beforeFreeBytes},
            {"afterFreeBytes", afterFreeBytes},
            {"beforeCompressedBytes", beforeCompressedBytes},
            {"afterCompressedBytes", afterCompressedBytes},
            {"beforeSwapUsedBytes", beforeSwapUsedBytes},
            {"afterSwapUsedBytes", afterSwapUsedBytes}};
}

OffloadResult OffloadResult::fromJson(const nlohmann::json& json, JSONDateStyle style) {
    using platform::json::DecodeError;
    if (!json.is_object()) throw DecodeError("offload result is not an object");
    OffloadResult r;
    r.id = requireUUID(json, "id");
    r.timestamp = requireDate(json, "timestamp", style);
    auto mode = offloadModeFromJson(json.contains("mode") ? json["mode"] : nlohmann::json());
    if (!mode) throw DecodeError("unknown offload mode");
    r.mode = *mode;
    r.durationSeconds = require<double>(json, "durationSeconds");
    r.stoppedEarlyByPressureGuard = require<bool>(json, "stoppedEarlyByPressureGuard");
    r.wasCancelled = require<bool>(json, "wasCancelled");
    r.peakPulseBytes = require<std::int64_t>(json, "peakPulseBytes");
    r.frozenAppNames = requireStringArray(json, "frozenAppNames");
    r.beforeUsedBytes = require<std::int64_t>(json, "beforeUsedBytes");
    r.afterUsedBytes = require<std::int64_t>(json, "afterUsedBytes");
    r.beforeFreeBytes = require<std::int64_t>(json, "beforeFreeBytes");
    r.afterFreeBytes = require<std::int64_t>(json, "afterFreeBytes");
    r.beforeCompressedBytes = require<std::int64_t>(json, "beforeCompressedBytes");
    r.afterCompressedBytes = require<std::int64_t>(json, "afterCompressedBytes");
    r.beforeSwapUsedBytes = require<std::int64_t>(json, "beforeSwapUsedBytes");
    r.afterSwapUsedBytes = require<std::int64_t>(json, "afterSwapUsedBytes");
    return r;
}

}  // namespace hivelo
