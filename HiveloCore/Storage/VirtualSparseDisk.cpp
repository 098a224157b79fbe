#include "HiveloCore/Storage/VirtualSparseDisk.h"

#include "platform/json.h"

namespace hivelo {

using platform::json::require;

nlohmann::json VirtualSparseDisk::toJson(JSONDateStyle style) const {
    nlohmann::json json = {{"id", id},
                           {"name", name},
                           {"bundlePath", bundlePath},
                           {"virtualSizeBytes", virtualSizeBytes},
                           {"actualDiskBytes", actualDiskBytes},
                           {"isMounted", isMounted},
                           {"createdAt", encodeDate(createdAt, style)}};
    if (mountPath) json["mountPath"] = *mountPath;
    if (deviceNode) json["deviceNode"] = *deviceNode;
    return json;
}

VirtualSparseDisk VirtualSparseDisk::fromJson(const nlohmann::json& json, JSONDateStyle style) {
    if (!json.is_object()) throw platform::json::DecodeError("virtual disk is not an object");
    VirtualSparseDisk disk;
    disk.id = require<std::string>(json, "id");
    disk.name = require<std::string>(json, "name");
    disk.bundlePath = require<std::string>(json, "bundlePath");
    auto optionalText = [&](const char* key) -> std::optional<std::string> {
        auto it = json.find(key);
        if (it == json.end() || it->is_null()) return std::nullopt;
        if (!it->is_string()) throw platform::json::DecodeError(std::string(key) + " is not a string");
        return it->get<std::string>();
    };
    disk.mountPath = optionalText("mountPath");
    disk.deviceNode = optionalText("deviceNode");
    disk.virtualSizeBytes = require<std::int64_t>(json, "virtualSizeBytes");
    disk.actualDiskBytes = require<std::int64_t>(json, "actualDiskBytes");
    disk.isMounted = require<bool>(json, "isMounted");
    disk.createdAt = requireDate(json, "createdAt", style);
    return disk;
}

}  // namespace hivelo
