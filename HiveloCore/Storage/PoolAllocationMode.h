/*
 * Declares the two ways a pool file takes its space, a single raw-value table that ties each one
 * to its stored string, and the conversion and title functions built on that table.
 */
#pragma once
// How a disk-backed pool's file takes its space.
#include "platform/raw_values.h"

#include <array>
#include <nlohmann/json.hpp>
#include <optional>
#include <string>
#include <string_view>

namespace hivelo {

enum class PoolAllocationMode { sparse, preallocated };

// These strings are what saved files contain; changing one makes files already written unreadable.
inline constexpr auto kPoolAllocationModeRawValues = platform::rawValues<PoolAllocationMode>({
    {PoolAllocationMode::sparse, "sparse"},
    {PoolAllocationMode::preallocated, "preallocated"},
});
constexpr const auto& rawValuesOf(PoolAllocationMode) { return kPoolAllocationModeRawValues; }
// Holds every mode; it is built from the table, so adding a mode there also adds it here, and the
// array size must change with it.
inline constexpr std::array<PoolAllocationMode, 2> kAllPoolAllocationModes = kPoolAllocationModeRawValues.allCases();

std::string rawValue(PoolAllocationMode mode);
// Exactly "sparse" or "preallocated" (case-sensitive); none otherwise.
std::optional<PoolAllocationMode> poolAllocationModeFromRawValue(std::string_view raw);
// Display titles; any mode that is not preallocated gets the sparse title.
std::string titleEN(PoolAllocationMode mode);
std::string titleTR(PoolAllocationMode mode);

nlohmann::json toJson(PoolAllocationMode mode);
// None for any value that is not one of the table's raw strings.
std::optional<PoolAllocationMode> poolAllocationModeFromJson(const nlohmann::json& value);

}  // namespace hivelo
