#include "HiveloCore/Storage/PersistedSparseDiskRecord.h"

#include "platform/json.h"

namespace hivelo {

using platform::json::require;

nlohmann::json PersistedSparseDiskRecord::toJson(JSONDateStyle style) const {
    return {{"name", name},
            {"bundlePath", bundlePath},
            {"shouldAutoMount", shouldAutoMount},
            {"createdAt", encodeDate(createdAt, style)}};
}

PersistedSparseDiskRecord PersistedSparseDiskRecord::fromJson(const nlohmann::json& json, JSONDateStyle style) {
    if (!json.is_object()) throw platform::json::DecodeError("sparse disk record is not an object");
    return PersistedSparseDiskRecord{require<std::string>(json, "name"), require<std::string>(json, "bundlePath"),
                                     require<bool>(json, "shouldAutoMount"), requireDate(json, "createdAt", style)};
}

}  // namespace hivelo
