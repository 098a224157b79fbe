/*
 * Maps a virtual disk record to and from JSON through one shared field table, so encoding and
 * decoding always use the same keys and the caller's date style.
 */
#include "HiveloCore/Storage/VirtualSparseDisk.h"

#include "platform/json_fields.h"

namespace hivelo {

namespace {
using platform::json::field;
using platform::json::recordCoding;
using platform::json::Rule;

// Keys match the member names. Rule::required makes decode reject a record that lacks any key
// except the two optional ones.
constexpr auto kCoding = recordCoding<VirtualSparseDisk>(Rule::required,
    field("id", &VirtualSparseDisk::id),
    field("name", &VirtualSparseDisk::name),
    field("bundlePath", &VirtualSparseDisk::bundlePath),
    field("mountPath", &VirtualSparseDisk::mountPath),
    field("deviceNode", &VirtualSparseDisk::deviceNode),
    field("virtualSizeBytes", &VirtualSparseDisk::virtualSizeBytes),
    field("actualDiskBytes", &VirtualSparseDisk::actualDiskBytes),
    field("isMounted", &VirtualSparseDisk::isMounted),
    field("createdAt", &VirtualSparseDisk::createdAt));
}  // namespace

nlohmann::json VirtualSparseDisk::toJson(JSONDateStyle style) const { return kCoding.encode(*this, {style}); }

VirtualSparseDisk VirtualSparseDisk::fromJson(const nlohmann::json& json, JSONDateStyle style) {
    return kCoding.decode(json, {style});
}

}  // namespace hivelo
