#include "HiveloCore/Storage/PersistedRAMDiskSpec.h"

#include "QuilKit/Foundation/QuilUnicodeText.h"
#include "platform/json.h"

#include <algorithm>

namespace hivelo {

using platform::json::require;

PersistedRAMDiskSpec::PersistedRAMDiskSpec(std::string volumeName, std::int64_t sizeMB,
                                           platform::dates::TimePoint createdAt)
    : volumeName(std::move(volumeName)), sizeMB(std::max(sizeMB, kMinimumSizeMB)), createdAt(createdAt) {}

std::string PersistedRAMDiskSpec::id() const {
    // Root-locale lower-casing, so a Turkish user locale changes nothing.
    return quil::unicode::lowercased(volumeName);
}

nlohmann::json PersistedRAMDiskSpec::toJson(JSONDateStyle style) const {
    return {{"volumeName", volumeName}, {"sizeMB", sizeMB}, {"createdAt", encodeDate(createdAt, style)}};
}

PersistedRAMDiskSpec PersistedRAMDiskSpec::fromJson(const nlohmann::json& json, JSONDateStyle style) {
    if (!json.is_object()) throw platform::json::DecodeError("RAM disk spec is not an object");
    PersistedRAMDiskSpec spec;
    spec.volumeName = require<std::string>(json, "volumeName");
    spec.sizeMB = require<std::int64_t>(json, "sizeMB");
    spec.createdAt = requireDate(json, "createdAt", style);
    return spec;
}

}  // namespace hivelo
