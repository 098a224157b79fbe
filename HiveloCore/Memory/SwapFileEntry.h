#pragma once
// One swap file or swap area, as the sampler lists it.
#include "HiveloCore/Support/RecordCoding.h"
#include "platform/dates.h"

#include <cstdint>
#include <nlohmann/json.hpp>
#include <optional>
#include <string>

namespace hivelo {

struct SwapFileEntry {
    std::string id;  // the path
    std::string name;
    std::string path;
    std::int64_t sizeBytes = 0;
    std::optional<platform::dates::TimePoint> modifiedAt;

    SwapFileEntry() = default;
    SwapFileEntry(std::string name, std::string path, std::int64_t sizeBytes,
                  std::optional<platform::dates::TimePoint> modifiedAt);

    bool operator==(const SwapFileEntry&) const = default;

    // `modifiedAt` is written only when present.
    nlohmann::json toJson(JSONDateStyle style = JSONDateStyle::secondsSince2001) const;
    // Strict: every key but `modifiedAt` is required; throws platform::json::DecodeError.
    static SwapFileEntry fromJson(const nlohmann::json& json, JSONDateStyle style = JSONDateStyle::secondsSince2001);
};

}  // namespace hivelo
