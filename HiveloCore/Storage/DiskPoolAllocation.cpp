#include "HiveloCore/Storage/DiskPoolAllocation.h"

#include "platform/json.h"

namespace hivelo {

using platform::json::DecodeError;
using platform::json::require;

nlohmann::json DiskPoolAllocation::toJson(JSONDateStyle style) const {
    nlohmann::json json = {{"id", id},
                           {"name", name},
                           {"filePath", filePath},
                           {"volumePath", volumePath},
                           {"sizeBytes", sizeBytes},
                           {"actualDiskBytes", actualDiskBytes},
                           {"allocationMode", hivelo::toJson(allocationMode)},
                           {"sampleStrideBytes", sampleStrideBytes},
                           {"createdAt", encodeDate(createdAt, style)},
                           {"isMappedActive", isMappedActive},
                           {"pagesTouchedCount", pagesTouchedCount}};
    if (checksumHex) json["checksumHex"] = *checksumHex;
    return json;
}

DiskPoolAllocation DiskPoolAllocation::fromJson(const nlohmann::json& json, JSONDateStyle style) {
    if (!json.is_object()) throw DecodeError("disk pool is not an object");
    DiskPoolAllocation pool;
    pool.id = requireUUID(json, "id");
    pool.name = require<std::string>(json, "name");
    pool.filePath = require<std::string>(json, "filePath");
    pool.volumePath = require<std::string>(json, "volumePath");
    pool.sizeBytes = require<std::int64_t>(json, "sizeBytes");
    pool.actualDiskBytes = require<std::int64_t>(json, "actualDiskBytes");
    auto mode = json.contains("allocationMode") ? poolAllocationModeFromJson(json.at("allocationMode")) : std::nullopt;
    if (!mode) throw DecodeError("missing or unknown allocation mode");
    pool.allocationMode = *mode;
    pool.sampleStrideBytes = require<std::int64_t>(json, "sampleStrideBytes");
    pool.createdAt = requireDate(json, "createdAt", style);
    pool.isMappedActive = require<bool>(json, "isMappedActive");
    pool.pagesTouchedCount = require<std::int64_t>(json, "pagesTouchedCount");
    if (auto it = json.find("checksumHex"); it != json.end() && !it->is_null())
        pool.checksumHex = require<std::string>(json, "checksumHex");
    return pool;
}

}  // namespace hivelo
