#pragma once
// The colour themes the user picks in the settings (kept in the configuration): an accent for
// highlights and three ground colours for the window's background gradient.
#include "QuilKit/Foundation/QuilColor.h"

#include <array>
#include <cstddef>
#include <nlohmann/json_fwd.hpp>
#include <optional>
#include <string_view>

namespace quil {

// Declaration order is the order of allCases.
enum class QuilProductPalette {
    deepViolet,
    deepCrimson,
    deepAmber,
    deepEmerald,
    deepCobalt,
    deepIndigo,
    deepAbyss,
    deepCoral,
    deepCyan,
};

inline constexpr std::size_t kQuilProductPaletteCount = 9;

struct QuilGroundStops {
    QuilColor topLeft;
    QuilColor middle;
    QuilColor bottomRight;
    bool operator==(const QuilGroundStops&) const = default;
};

struct QuilRGB {
    double r = 0;
    double g = 0;
    double b = 0;
    bool operator==(const QuilRGB&) const = default;
};

// The case name.
std::string_view rawValue(QuilProductPalette palette);
QuilColor accentColor(QuilProductPalette palette);
QuilGroundStops groundStops(QuilProductPalette palette);
// The ground colours once more as stored three-decimal values, top-left, middle, bottom-right.
std::array<QuilRGB, 3> rgbStops(QuilProductPalette palette);

// Encodes as the raw value. Decoding accepts exactly the raw values (case-sensitive) and throws
// nlohmann::json::type_error otherwise.
void to_json(nlohmann::json& j, QuilProductPalette palette);
void from_json(const nlohmann::json& j, QuilProductPalette& palette);

namespace productPalette {

const std::array<QuilProductPalette, kQuilProductPaletteCount>& allCases();
// Exact, case-sensitive raw value.
std::optional<QuilProductPalette> fromRawValue(std::string_view raw);

}  // namespace productPalette

}  // namespace quil
