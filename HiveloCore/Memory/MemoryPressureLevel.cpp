/*
 * Converts MemoryPressureLevel to and from its raw text, its JSON and the kernel's level number,
 * gives its English and Turkish titles, and places the 0-100 gauge value within the level's band.
 */
#include "HiveloCore/Memory/MemoryPressureLevel.h"
#include "HiveloCore/Support/RecordCoding.h"
#include "QuilKit/Foundation/QuilMemoryFigures.h"

#include <algorithm>

namespace hivelo {

std::string rawValue(MemoryPressureLevel level) { return std::string(kMemoryPressureLevelRawValues.rawValue(level)); }

std::optional<MemoryPressureLevel> memoryPressureLevelFromRawValue(std::string_view raw) {
    return kMemoryPressureLevelRawValues.fromRawValue(raw);
}

// The normal case breaks out of the switch, so any value outside the three cases also gets the
// normal title; titleTR does the same.
std::string titleEN(MemoryPressureLevel level) {
    switch (level) {
        case MemoryPressureLevel::warning: return "Warning";
        case MemoryPressureLevel::critical: return "Critical";
        case MemoryPressureLevel::normal: break;
    }
    return "Normal";
}

std::string titleTR(MemoryPressureLevel level) {
    switch (level) {
        case MemoryPressureLevel::warning: return "Yüksek Basınç";
        case MemoryPressureLevel::critical: return "Kritik Basınç";
        case MemoryPressureLevel::normal: break;
    }
    return "Normal";
}

// The kernel number is first mapped by QuilKit, and only its three results are translated;
// anything else falls through to normal.
MemoryPressureLevel memoryPressureLevelFromKernelValue(std::int64_t kernelLevel) {
    switch (quil::memoryPressureFromKernelLevel(kernelLevel)) {
        case quil::QuilMemoryPressure::warning: return MemoryPressureLevel::warning;
        case quil::QuilMemoryPressure::critical: return MemoryPressureLevel::critical;
        case quil::QuilMemoryPressure::normal: break;
    }
    return MemoryPressureLevel::normal;
}

// With 16 GB physical, 12 GB used and 2 GB each of compressed and wired memory, used is 75 and
// held is 25. Normal then gives max(25, 54) = 54, warning gives 75 and critical gives 89.
double memoryPressurePercent(MemoryPressureLevel level, std::int64_t usedBytes, std::int64_t compressedBytes,
                             std::int64_t wiredBytes, std::int64_t totalPhysicalBytes) {
    double used = 0;
    double held = 0;
    if (totalPhysicalBytes > 0) {
        const double physical = static_cast<double>(totalPhysicalBytes);
        used = static_cast<double>(usedBytes) / physical * 100.0;
        held = (static_cast<double>(compressedBytes) + static_cast<double>(wiredBytes)) / physical * 100.0;
    }
    switch (level) {
        case MemoryPressureLevel::warning: return std::max(std::min(used, 88.0), 70.0);
        case MemoryPressureLevel::critical: return std::max(std::min(used, 100.0), 89.0);
        case MemoryPressureLevel::normal: break;
    }
    // Even at full use normal stays below the warning band: 0.72 × 100 = 72 is capped at 69.
    return std::min(std::max(held, 0.72 * used), 69.0);
}

nlohmann::json toJson(MemoryPressureLevel level) { return platform::json::encodeRawValue(level); }

MemoryPressureLevel memoryPressureLevelFromJson(const nlohmann::json& value) {
    return platform::json::decodeRawValue<MemoryPressureLevel>(value).value_or(MemoryPressureLevel::normal);
}

}  // namespace hivelo
