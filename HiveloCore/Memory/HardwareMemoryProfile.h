#pragma once
// The machine's description as the studio shows it at launch; read once per process.
#include <cstdint>
#include <string>

namespace hivelo {

struct HardwareMemoryProfile {
    std::string chipName;
    std::int64_t physicalBytes = 0;
    std::int64_t pageSizeBytes = 16'384;
    // The operating system's human-readable version text (distribution and kernel on Linux).
    std::string macOSVersion;

    bool operator==(const HardwareMemoryProfile&) const = default;
};

}  // namespace hivelo
