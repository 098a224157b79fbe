/*
 * Builds a baseline entry and codes it to and from JSON through one strict field list shared by
 * both directions.
 */
#include "HiveloCore/Insights/BaselineGroupEntry.h"

#include "platform/json_fields.h"

#include <algorithm>
#include <utility>

namespace hivelo {

namespace {
using platform::json::field;
using platform::json::recordCoding;
using platform::json::Rule;

// Encoding into nlohmann::ordered_json, which keeps insertion order, is what makes the output
// follow this list.
constexpr auto kCoding = recordCoding<BaselineGroupEntry, nlohmann::ordered_json>(Rule::required,
    field("id", &BaselineGroupEntry::id),
    field("displayName", &BaselineGroupEntry::displayName),
    field("bundleIdentifier", &BaselineGroupEntry::bundleIdentifier),
    field("memoryBytes", &BaselineGroupEntry::memoryBytes),
    field("processCount", &BaselineGroupEntry::processCount));
}  // namespace

BaselineGroupEntry::BaselineGroupEntry(std::string id, std::string displayName,
                                       std::optional<std::string> bundleIdentifier, std::int64_t memoryBytes,
                                       std::int64_t processCount)
    : id(std::move(id)),
      displayName(std::move(displayName)),
      bundleIdentifier(std::move(bundleIdentifier)),
      memoryBytes(std::max<std::int64_t>(memoryBytes, 0)),
      processCount(std::max<std::int64_t>(processCount, 0)) {}

nlohmann::ordered_json BaselineGroupEntry::toJson() const { return kCoding.encode(*this); }

// Decoding takes a plain nlohmann::json, so any key order is accepted on input.
BaselineGroupEntry BaselineGroupEntry::fromJson(const nlohmann::json& json) { return kCoding.decode(json); }

}  // namespace hivelo
