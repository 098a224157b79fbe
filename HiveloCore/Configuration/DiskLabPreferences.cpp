/*
 * Stores the disk lab's form values as a JSON object through one static table of key and member
 * pairs, shared by encoding and decoding.
 */
#include "HiveloCore/Configuration/DiskLabPreferences.h"

#include "platform/json_fields.h"

namespace hivelo {

namespace {
using platform::json::field;
using platform::json::recordCoding;
using platform::json::Rule;

// As with the freezer rule, a renamed key makes older files fall back to that member's default.
constexpr auto kCoding = recordCoding<DiskLabPreferences>(Rule::lenient,
    field("selectedSubTabRaw", &DiskLabPreferences::selectedSubTabRaw),
    field("sparseDiskName", &DiskLabPreferences::sparseDiskName),
    field("sparseDiskSizeGB", &DiskLabPreferences::sparseDiskSizeGB),
    field("poolName", &DiskLabPreferences::poolName),
    field("poolSizeMB", &DiskLabPreferences::poolSizeMB),
    field("poolAllocationMode", &DiskLabPreferences::poolAllocationMode),
    field("stressWriteMB", &DiskLabPreferences::stressWriteMB),
    field("benchmarkSampleMB", &DiskLabPreferences::benchmarkSampleMB),
    field("ramDiskName", &DiskLabPreferences::ramDiskName),
    field("ramDiskSizeMB", &DiskLabPreferences::ramDiskSizeMB));
}  // namespace

nlohmann::json DiskLabPreferences::toJson() const { return kCoding.encode(*this); }

DiskLabPreferences DiskLabPreferences::fromJson(const nlohmann::json& json) {
    // Anything but an object yields the defaults written in the header.
    if (!json.is_object()) return {};
    return kCoding.decode(json);
}

}  // namespace hivelo
