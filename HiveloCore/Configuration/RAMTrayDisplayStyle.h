/*
 * Declares the four tray layouts and one constexpr table that pairs each case with its raw string.
 * The case list and rawValuesOf are both derived from that table. The functions below are defined
 * in the matching .cpp, which also looks up titles by case order.
 */
#pragma once
// Layout of the tray item.
#include "platform/raw_values.h"

#include <array>
#include <nlohmann/json.hpp>
#include <optional>
#include <string>
#include <string_view>

namespace hivelo {

enum class RAMTrayDisplayStyle { stackedDual, compactInline, gaugeAndPercent, iconOnly };

// These strings are what rawValue returns and the only ones ramTrayDisplayStyleFromRawValue
// accepts.
inline constexpr auto kRAMTrayDisplayStyleRawValues = platform::rawValues<RAMTrayDisplayStyle>({
    {RAMTrayDisplayStyle::stackedDual, "stackedDual"},
    {RAMTrayDisplayStyle::compactInline, "compactInline"},
    {RAMTrayDisplayStyle::gaugeAndPercent, "gaugeAndPercent"},
    {RAMTrayDisplayStyle::iconOnly, "iconOnly"},
});
constexpr const auto& rawValuesOf(RAMTrayDisplayStyle) { return kRAMTrayDisplayStyleRawValues; }
// The declared size of 4 must match the number of table entries.
inline constexpr std::array<RAMTrayDisplayStyle, 4> kAllRAMTrayDisplayStyles = kRAMTrayDisplayStyleRawValues.allCases();

std::string rawValue(RAMTrayDisplayStyle style);
std::optional<RAMTrayDisplayStyle> ramTrayDisplayStyleFromRawValue(std::string_view raw);
std::string titleEN(RAMTrayDisplayStyle style);
std::string titleTR(RAMTrayDisplayStyle style);

nlohmann::json toJson(RAMTrayDisplayStyle style);
std::optional<RAMTrayDisplayStyle> ramTrayDisplayStyleFromJson(const nlohmann::json& value);

}  // namespace hivelo
