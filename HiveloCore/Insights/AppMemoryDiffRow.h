#pragma once
// How one application's memory changed between a baseline and now.
#include <cstdint>
#include <optional>
#include <string>

namespace hivelo {

struct AppMemoryDiffRow {
    std::string id;  // the group id
    std::string displayName;
    std::optional<std::string> bundleIdentifier;
    std::int64_t beforeBytes = 0;  // 0 for a new application
    std::int64_t afterBytes = 0;   // 0 for an exited application
    std::int64_t deltaBytes = 0;   // after minus before
    std::int64_t beforeProcessCount = 0;
    std::int64_t afterProcessCount = 0;
    bool isNewApp = false;
    bool isExitedApp = false;

    AppMemoryDiffRow() = default;
    // Sets deltaBytes to afterBytes minus beforeBytes (saturating).
    AppMemoryDiffRow(std::string id, std::string displayName, std::optional<std::string> bundleIdentifier,
                     std::int64_t beforeBytes, std::int64_t afterBytes, std::int64_t beforeProcessCount,
                     std::int64_t afterProcessCount, bool isNewApp, bool isExitedApp);

    bool operator==(const AppMemoryDiffRow&) const = default;
};

}  // namespace hivelo
