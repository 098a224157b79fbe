#pragma once
// One sparse-bundle virtual disk: where its bundle is, whether and where it is mounted, its
// virtual size and what it really takes on the host disk. No state file holds it.
#include "HiveloCore/Support/RecordCoding.h"
#include "platform/dates.h"

#include <cstdint>
#include <nlohmann/json.hpp>
#include <optional>
#include <string>

namespace hivelo {

struct VirtualSparseDisk {
    std::string id;  // the same text as bundlePath
    std::string name;
    std::string bundlePath;  // canonical in every record the service or the listing makes
    std::optional<std::string> mountPath;   // present only while that volume is mounted
    std::optional<std::string> deviceNode;  // absent when the image was not found attached
    std::int64_t virtualSizeBytes = 0;
    std::int64_t actualDiskBytes = 0;
    bool isMounted = false;
    platform::dates::TimePoint createdAt{};

    bool operator==(const VirtualSparseDisk&) const = default;

    // "mountPath" and "deviceNode" are left out when absent.
    nlohmann::json toJson(JSONDateStyle style = JSONDateStyle::secondsSince2001) const;
    // Strict: every key but "mountPath" and "deviceNode" required. Throws platform::json::DecodeError.
    static VirtualSparseDisk fromJson(const nlohmann::json& json, JSONDateStyle style = JSONDateStyle::secondsSince2001);
};

}  // namespace hivelo
