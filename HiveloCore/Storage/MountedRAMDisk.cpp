#include "HiveloCore/Storage/MountedRAMDisk.h"

#include "platform/json.h"

namespace hivelo {

using platform::json::require;

MountedRAMDisk::MountedRAMDisk(std::string deviceNode, std::string volumeName, std::string mountPath,
                               std::int64_t sizeBytes, platform::dates::TimePoint createdAt)
    : id(deviceNode),
      deviceNode(std::move(deviceNode)),
      volumeName(std::move(volumeName)),
      mountPath(std::move(mountPath)),
      sizeBytes(sizeBytes),
      createdAt(createdAt) {}

nlohmann::json MountedRAMDisk::toJson(JSONDateStyle style) const {
    return {{"id", id},
            {"deviceNode", deviceNode},
            {"volumeName", volumeName},
            {"mountPath", mountPath},
            {"sizeBytes", sizeBytes},
            {"createdAt", encodeDate(createdAt, style)}};
}

MountedRAMDisk MountedRAMDisk::fromJson(const nlohmann::json& json, JSONDateStyle style) {
    if (!json.is_object()) throw platform::json::DecodeError("RAM disk is not an object");
    MountedRAMDisk disk;
    disk.id = require<std::string>(json, "id");
    disk.deviceNode = require<std::string>(json, "deviceNode");
    disk.volumeName = require<std::string>(json, "volumeName");
    disk.mountPath = require<std::string>(json, "mountPath");
    disk.sizeBytes = require<std::int64_t>(json, "sizeBytes");
    disk.createdAt = requireDate(json, "createdAt", style);
    return disk;
}

}  // namespace hivelo
