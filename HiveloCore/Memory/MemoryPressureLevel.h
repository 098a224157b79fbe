#pragma once
// The kernel's memory-pressure level as the sampler maps it.
#include "platform/raw_values.h"

#include <array>
#include <cstdint>
#include <nlohmann/json.hpp>
#include <optional>
#include <string>
#include <string_view>

namespace hivelo {

enum class MemoryPressureLevel { normal, warning, critical };

inline constexpr auto kMemoryPressureLevelRawValues = platform::rawValues<MemoryPressureLevel>({
    {MemoryPressureLevel::normal, "normal"},
    {MemoryPressureLevel::warning, "warning"},
    {MemoryPressureLevel::critical, "critical"},
});
constexpr const auto& rawValuesOf(MemoryPressureLevel) { return kMemoryPressureLevelRawValues; }
inline constexpr std::array<MemoryPressureLevel, 3> kAllMemoryPressureLevels = kMemoryPressureLevelRawValues.allCases();

// "normal", "warning", "critical".
std::string rawValue(MemoryPressureLevel level);
// None for any other text.
std::optional<MemoryPressureLevel> memoryPressureLevelFromRawValue(std::string_view raw);

std::string titleEN(MemoryPressureLevel level);
std::string titleTR(MemoryPressureLevel level);

// The kernel's level number (1 normal, 2 warning, 4 critical): 2 or 3 give warning, 4 or more
// critical, anything else normal.
MemoryPressureLevel memoryPressureLevelFromKernelValue(std::int64_t kernelLevel);

// The 0-100 gauge shown beside the level: each level keeps to its own band (normal at most 69,
// warning 70-88, critical 89-100), placed within it by the usage. With u = used share and
// w = (compressed + wired) share of physical memory in percent (both 0 without physical memory):
// normal min(max(w, 0.72 u), 69); warning max(min(u, 88), 70); critical max(min(u, 100), 89).
double memoryPressurePercent(MemoryPressureLevel level, std::int64_t usedBytes, std::int64_t compressedBytes,
                             std::int64_t wiredBytes, std::int64_t totalPhysicalBytes);

// Encodes as the raw value.
nlohmann::json toJson(MemoryPressureLevel level);
// Any value that is not one of the three raw values reads as normal.
MemoryPressureLevel memoryPressureLevelFromJson(const nlohmann::json& value);

}  // namespace hivelo
