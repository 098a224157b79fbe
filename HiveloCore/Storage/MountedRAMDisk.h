#pragma once
// One attached RAM disk.
#include "HiveloCore/Support/RecordCoding.h"
#include "platform/dates.h"

#include <cstdint>
#include <nlohmann/json.hpp>
#include <string>

namespace hivelo {

struct MountedRAMDisk {
    std::string id;  // the device node when made here; a decoded record keeps its stored id
    std::string deviceNode;
    std::string volumeName;
    std::string mountPath;
    std::int64_t sizeBytes = 0;
    platform::dates::TimePoint createdAt{};

    MountedRAMDisk() = default;
    MountedRAMDisk(std::string deviceNode, std::string volumeName, std::string mountPath, std::int64_t sizeBytes,
                   platform::dates::TimePoint createdAt);

    bool operator==(const MountedRAMDisk&) const = default;

    nlohmann::json toJson(JSONDateStyle style = JSONDateStyle::secondsSince2001) const;
    // Strict: all six keys required. Throws platform::json::DecodeError.
    static MountedRAMDisk fromJson(const nlohmann::json& json, JSONDateStyle style = JSONDateStyle::secondsSince2001);
};

}  // namespace hivelo
