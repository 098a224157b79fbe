/*
 * Builds attached RAM disk records and converts them to and from JSON with all six keys required.
 * The constructor derives the id from the device node, while decoding reads the id as its own key,
 * so a decoded record may carry an id that differs from its device node.
 */
#include "HiveloCore/Storage/MountedRAMDisk.h"

#include "platform/json_fields.h"

namespace hivelo {

namespace {
using platform::json::field;
using platform::json::recordCoding;
using platform::json::Rule;

constexpr auto kCoding = recordCoding<MountedRAMDisk>(Rule::required,
    field("id", &MountedRAMDisk::id),
    field("deviceNode", &MountedRAMDisk::deviceNode),
    field("volumeName", &MountedRAMDisk::volumeName),
    field("mountPath", &MountedRAMDisk::mountPath),
    field("sizeBytes", &MountedRAMDisk::sizeBytes),
    field("createdAt", &MountedRAMDisk::createdAt));
}  // namespace

MountedRAMDisk::MountedRAMDisk(std::string deviceNode, std::string volumeName, std::string mountPath,
                               std::int64_t sizeBytes, platform::dates::TimePoint createdAt)
    : id(deviceNode),
      deviceNode(std::move(deviceNode)),
      volumeName(std::move(volumeName)),
      mountPath(std::move(mountPath)),
      sizeBytes(sizeBytes),
      createdAt(createdAt) {}

nlohmann::json MountedRAMDisk::toJson(JSONDateStyle style) const { return kCoding.encode(*this, {style}); }

MountedRAMDisk MountedRAMDisk::fromJson(const nlohmann::json& json, JSONDateStyle style) {
    return kCoding.decode(json, {style});
}

}  // namespace hivelo
