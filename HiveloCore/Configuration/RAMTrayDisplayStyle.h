#pragma once
// Layout of the tray item.
#include <array>
#include <nlohmann/json.hpp>
#include <optional>
#include <string>
#include <string_view>

namespace hivelo {

enum class RAMTrayDisplayStyle { stackedDual, compactInline, gaugeAndPercent, iconOnly };

inline constexpr std::array<RAMTrayDisplayStyle, 4> kAllRAMTrayDisplayStyles{
    RAMTrayDisplayStyle::stackedDual, RAMTrayDisplayStyle::compactInline, RAMTrayDisplayStyle::gaugeAndPercent,
    RAMTrayDisplayStyle::iconOnly};

std::string rawValue(RAMTrayDisplayStyle style);
std::optional<RAMTrayDisplayStyle> ramTrayDisplayStyleFromRawValue(std::string_view raw);
std::string titleEN(RAMTrayDisplayStyle style);
std::string titleTR(RAMTrayDisplayStyle style);

nlohmann::json toJson(RAMTrayDisplayStyle style);
std::optional<RAMTrayDisplayStyle> ramTrayDisplayStyleFromJson(const nlohmann::json& value);

}  // namespace hivelo
