#pragma once
// A sparse-bundle virtual disk remembered across launches; the element of "virtual_disks.json".
#include "HiveloCore/Support/RecordCoding.h"
#include "platform/dates.h"

#include <nlohmann/json.hpp>
#include <string>

namespace hivelo {

struct PersistedSparseDiskRecord {
    std::string name;
    std::string bundlePath;
    bool shouldAutoMount = false;
    platform::dates::TimePoint createdAt{};

    bool operator==(const PersistedSparseDiskRecord&) const = default;

    const std::string& id() const { return bundlePath; }

    nlohmann::json toJson(JSONDateStyle style = JSONDateStyle::secondsSince2001) const;
    // Strict: all four keys required. Throws platform::json::DecodeError.
    static PersistedSparseDiskRecord fromJson(const nlohmann::json& json,
                                              JSONDateStyle style = JSONDateStyle::secondsSince2001);
};

}  // namespace hivelo
