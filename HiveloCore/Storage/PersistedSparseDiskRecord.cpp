/*
 * Converts a remembered sparse-bundle disk to and from JSON through one field table, with every
 * key required, so a file missing shouldAutoMount fails to decode rather than defaulting to false.
 */
#include "HiveloCore/Storage/PersistedSparseDiskRecord.h"

#include "platform/json_fields.h"

namespace hivelo {

namespace {
using platform::json::field;
using platform::json::recordCoding;
using platform::json::Rule;

// The key strings are the saved format; changing one breaks reading files already written.
constexpr auto kCoding = recordCoding<PersistedSparseDiskRecord>(Rule::required,
    field("name", &PersistedSparseDiskRecord::name),
    field("bundlePath", &PersistedSparseDiskRecord::bundlePath),
    field("shouldAutoMount", &PersistedSparseDiskRecord::shouldAutoMount),
    field("createdAt", &PersistedSparseDiskRecord::createdAt));
}  // namespace

// The date style must match the one used by fromJson, or createdAt is read back wrongly or
// rejected.
nlohmann::json PersistedSparseDiskRecord::toJson(JSONDateStyle style) const { return kCoding.encode(*this, {style}); }

PersistedSparseDiskRecord PersistedSparseDiskRecord::fromJson(const nlohmann::json& json, JSONDateStyle style) {
    return kCoding.decode(json, {style});
}

}  // namespace hivelo
