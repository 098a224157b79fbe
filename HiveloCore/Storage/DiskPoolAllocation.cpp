/*
 * Encodes and decodes a pool record through one field table, so both directions share the same
 * JSON keys and date style.
 */
#include "HiveloCore/Storage/DiskPoolAllocation.h"

#include "platform/json_fields.h"

namespace hivelo {

namespace {
using platform::json::field;
using platform::json::recordCoding;
using platform::json::Rule;

// The keys listed here are the keys of the saved records. Under Rule::required, decode rejects a
// record missing any of them except the optional checksum, so renaming a key here makes every
// saved record fail to decode.
constexpr auto kCoding = recordCoding<DiskPoolAllocation>(Rule::required,
    field("id", &DiskPoolAllocation::id).uuid(),
    field("name", &DiskPoolAllocation::name),
    field("filePath", &DiskPoolAllocation::filePath),
    field("volumePath", &DiskPoolAllocation::volumePath),
    field("sizeBytes", &DiskPoolAllocation::sizeBytes),
    field("actualDiskBytes", &DiskPoolAllocation::actualDiskBytes),
    field("allocationMode", &DiskPoolAllocation::allocationMode),
    field("sampleStrideBytes", &DiskPoolAllocation::sampleStrideBytes),
    field("createdAt", &DiskPoolAllocation::createdAt),
    field("isMappedActive", &DiskPoolAllocation::isMappedActive),
    field("pagesTouchedCount", &DiskPoolAllocation::pagesTouchedCount),
    field("checksumHex", &DiskPoolAllocation::checksumHex));
}  // namespace

// The caller's date style is passed on, so createdAt is written in the same form that fromJson
// must be given to read it back.
nlohmann::json DiskPoolAllocation::toJson(JSONDateStyle style) const { return kCoding.encode(*this, {style}); }

DiskPoolAllocation DiskPoolAllocation::fromJson(const nlohmann::json& json, JSONDateStyle style) {
    return kCoding.decode(json, {style});
}

}  // namespace hivelo
