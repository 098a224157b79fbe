#include "HiveloCore/Insights/MemoryBaselineSnapshot.h"

#include "platform/json.h"

#include <utility>

namespace hivelo {

MemoryBaselineSnapshot::MemoryBaselineSnapshot(platform::dates::TimePoint capturedAt, std::int64_t physicalUsedBytes,
                                               std::int64_t compressedBytes, std::int64_t swapUsedBytes,
                                               std::int64_t gpuInUseBytes,
                                               std::map<std::string, BaselineGroupEntry> groupsByID)
    : capturedAt(capturedAt),
      physicalUsedBytes(physicalUsedBytes),
      compressedBytes(compressedBytes),
      swapUsedBytes(swapUsedBytes),
      gpuInUseBytes(gpuInUseBytes),
      groupsByID(std::move(groupsByID)) {}

nlohmann::ordered_json MemoryBaselineSnapshot::toJson(JSONDateStyle style) const {
    nlohmann::ordered_json json;
    json["capturedAt"] = encodeDate(capturedAt, style);
    json["physicalUsedBytes"] = physicalUsedBytes;
    json["compressedBytes"] = compressedBytes;
    json["swapUsedBytes"] = swapUsedBytes;
    json["gpuInUseBytes"] = gpuInUseBytes;
    nlohmann::ordered_json groups = nlohmann::ordered_json::object();
    for (const auto& [id, entry] : groupsByID) groups[id] = entry.toJson();
    json["groupsByID"] = std::move(groups);
    return json;
}

MemoryBaselineSnapshot MemoryBaselineSnapshot::fromJson(const nlohmann::json& json, JSONDateStyle style) {
    using platform::json::DecodeError;
    using platform::json::require;
    if (!json.is_object()) throw DecodeError("memory baseline is not an object");
    MemoryBaselineSnapshot baseline;
    baseline.capturedAt = requireDate(json, "capturedAt", style);
    baseline.physicalUsedBytes = require<std::int64_t>(json, "physicalUsedBytes");
    baseline.compressedBytes = require<std::int64_t>(json, "compressedBytes");
    baseline.swapUsedBytes = require<std::int64_t>(json, "swapUsedBytes");
    baseline.gpuInUseBytes = require<std::int64_t>(json, "gpuInUseBytes");
    auto groups = json.find("groupsByID");
    if (groups == json.end() || !groups->is_object()) throw DecodeError("missing or invalid key \"groupsByID\"");
    for (const auto& [id, value] : groups->items()) baseline.groupsByID.emplace(id, BaselineGroupEntry::fromJson(value));
    return baseline;
}

}  // namespace hivelo
