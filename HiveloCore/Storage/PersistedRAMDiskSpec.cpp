/*
 * Holds a RAM disk that is to be re-created, clamps its size on construction, derives a
 * case-insensitive identity from its name and converts it to and from JSON with all three keys
 * required.
 */
#include "HiveloCore/Storage/PersistedRAMDiskSpec.h"

#include "QuilKit/Foundation/QuilUnicodeText.h"
#include "platform/json_fields.h"

#include <algorithm>

namespace hivelo {

namespace {
using platform::json::field;
using platform::json::recordCoding;
using platform::json::Rule;

// These keys are the format of saved files; renaming one makes existing files fail to decode.
constexpr auto kCoding = recordCoding<PersistedRAMDiskSpec>(Rule::required,
    field("volumeName", &PersistedRAMDiskSpec::volumeName),
    field("sizeMB", &PersistedRAMDiskSpec::sizeMB),
    field("createdAt", &PersistedRAMDiskSpec::createdAt));
}  // namespace

PersistedRAMDiskSpec::PersistedRAMDiskSpec(std::string volumeName, std::int64_t sizeMB,
                                           platform::dates::TimePoint createdAt)
    : volumeName(std::move(volumeName)), sizeMB(std::max(sizeMB, kMinimumSizeMB)), createdAt(createdAt) {}

// Example: "RAMDisk" and "ramdisk" both give the id "ramdisk", so they count as one disk.
std::string PersistedRAMDiskSpec::id() const {
    // Root-locale lower-casing, so a Turkish user locale changes nothing.
    return quil::unicode::lowercased(volumeName);
}

nlohmann::json PersistedRAMDiskSpec::toJson(JSONDateStyle style) const { return kCoding.encode(*this, {style}); }

PersistedRAMDiskSpec PersistedRAMDiskSpec::fromJson(const nlohmann::json& json, JSONDateStyle style) {
    return kCoding.decode(json, {style});
}

}  // namespace hivelo
