#include "HiveloCore/Memory/SwapFileEntry.h"

#include "platform/json.h"

namespace hivelo {

using platform::json::require;

SwapFileEntry::SwapFileEntry(std::string name, std::string path, std::int64_t sizeBytes,
                             std::optional<platform::dates::TimePoint> modifiedAt)
    : id(path), name(std::move(name)), path(std::move(path)), sizeBytes(sizeBytes), modifiedAt(modifiedAt) {}

nlohmann::json SwapFileEntry::toJson(JSONDateStyle style) const {
    nlohmann::json json = {{"id", id}, {"name", name}, {"path", path}, {"sizeBytes", sizeBytes}};
    if (modifiedAt) json["modifiedAt"] = encodeDate(*modifiedAt, style);
    return json;
}

SwapFileEntry SwapFileEntry::fromJson(const nlohmann::json& json, JSONDateStyle style) {
    if (!json.is_object()) throw platform::json::DecodeError("swap file entry is not an object");
    SwapFileEntry entry;
    entry.id = require<std::string>(json, "id");
    entry.name = require<std::string>(json, "name");
    entry.path = require<std::string>(json, "path");
    entry.sizeBytes = require<std::int64_t>(json, "sizeBytes");
    // Optional, but a value that is present must be a date.
    if (auto it = json.find("modifiedAt"); it != json.end() && !it->is_null())
        entry.modifiedAt = requireDate(json, "modifiedAt", style);
    return entry;
}

}  // namespace hivelo
