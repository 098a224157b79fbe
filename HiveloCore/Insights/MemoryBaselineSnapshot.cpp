/*
 * Builds memory baselines and moves them to and from JSON through one field table, encoding into
 * nlohmann::ordered_json so the written keys follow the listed order.
 */
#include "HiveloCore/Insights/MemoryBaselineSnapshot.h"

#include "platform/json_fields.h"

#include <utility>

namespace hivelo {

namespace {
using platform::json::field;
using platform::json::recordCoding;
using platform::json::Rule;

// Plain nlohmann::json sorts object keys alphabetically, while ordered_json keeps insertion order;
// decode takes a plain json, where key order makes no difference.
constexpr auto kCoding = recordCoding<MemoryBaselineSnapshot, nlohmann::ordered_json>(Rule::required,
    field("capturedAt", &MemoryBaselineSnapshot::capturedAt),
    field("physicalUsedBytes", &MemoryBaselineSnapshot::physicalUsedBytes),
    field("compressedBytes", &MemoryBaselineSnapshot::compressedBytes),
    field("swapUsedBytes", &MemoryBaselineSnapshot::swapUsedBytes),
    field("gpuInUseBytes", &MemoryBaselineSnapshot::gpuInUseBytes),
    field("groupsByID", &MemoryBaselineSnapshot::groupsByID));
}  // namespace

// The group map is taken by value and moved in, so a caller passing a temporary avoids a copy.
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
    return kCoding.encode(*this, {style});
}

// A baseline encoded with one date style must be decoded with the same style for capturedAt to
// read back correctly.
MemoryBaselineSnapshot MemoryBaselineSnapshot::fromJson(const nlohmann::json& json, JSONDateStyle style) {
    return kCoding.decode(json, {style});
}

}  // namespace hivelo
