#pragma once
// One application group as it stood when a memory baseline was taken.
#include <cstdint>
#include <nlohmann/json.hpp>
#include <optional>
#include <string>

namespace hivelo {

struct BaselineGroupEntry {
    std::string id;  // the group's id
    std::string displayName;
    std::optional<std::string> bundleIdentifier;
    std::int64_t memoryBytes = 0;   // the group's effective memory
    std::int64_t processCount = 0;  // pids in the group

    BaselineGroupEntry() = default;
    // Raises a negative memory or process count to 0.
    BaselineGroupEntry(std::string id, std::string displayName, std::optional<std::string> bundleIdentifier,
                       std::int64_t memoryBytes, std::int64_t processCount);

    bool operator==(const BaselineGroupEntry&) const = default;

    // Keys in field order; "bundleIdentifier" only when present.
    nlohmann::ordered_json toJson() const;
    // Strict: every key but "bundleIdentifier" required; values kept as they come (no clamping).
    // Throws platform::json::DecodeError.
    static BaselineGroupEntry fromJson(const nlohmann::json& json);
};

}  // namespace hivelo
