#include "HiveloCore/Insights/BaselineGroupEntry.h"

#include "platform/json.h"

#include <algorithm>
#include <utility>

namespace hivelo {

BaselineGroupEntry::BaselineGroupEntry(std::string id, std::string displayName,
                                       std::optional<std::string> bundleIdentifier, std::int64_t memoryBytes,
                                       std::int64_t processCount)
    : id(std::move(id)),
      displayName(std::move(displayName)),
      bundleIdentifier(std::move(bundleIdentifier)),
      memoryBytes(std::max<std::int64_t>(memoryBytes, 0)),
      processCount(std::max<std::int64_t>(processCount, 0)) {}

nlohmann::ordered_json BaselineGroupEntry::toJson() const {
    nlohmann::ordered_json json;
    json["id"] = id;
    json["displayName"] = displayName;
    if (bundleIdentifier) json["bundleIdentifier"] = *bundleIdentifier;
    json["memoryBytes"] = memoryBytes;
    json["processCount"] = processCount;
    return json;
}

BaselineGroupEntry BaselineGroupEntry::fromJson(const nlohmann::json& json) {
    using platform::json::DecodeError;
    using platform::json::require;
    if (!json.is_object()) throw DecodeError("baseline group entry is not an object");
    BaselineGroupEntry entry;
    entry.id = require<std::string>(json, "id");
    entry.displayName = require<std::string>(json, "displayName");
    if (auto it = json.find("bundleIdentifier"); it != json.end() && !it->is_null()) {
        if (!it->is_string()) throw DecodeError("invalid key \"bundleIdentifier\"");
        entry.bundleIdentifier = it->get<std::string>();
    }
    entry.memoryBytes = require<std::int64_t>(json, "memoryBytes");
    entry.processCount = require<std::int64_t>(json, "processCount");
    return entry;
}

}  // namespace hivelo
