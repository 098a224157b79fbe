/*
 * Maps each palette theme to one table row holding its name, its accent, its three ground colours
 * as hex, and the same three stops as stored RGB fractions. Every query indexes that row, and JSON
 * coding goes through the name. Compile-time checks tie the table to the enum's count and order,
 * so indexing by an enum value always finds that case's own row.
 */
#include "QuilKit/Foundation/QuilProductPalette.h"

#include <nlohmann/json.hpp>
#include <string>

namespace quil {
namespace {

// One theme's data; `topLeft`, `middle` and `bottomRight` and the three entries of `rgb` describe
// the same stops in the same order.
struct PaletteRow {
    QuilProductPalette palette;
    std::string_view rawValue;
    std::uint32_t accent;
    std::uint32_t topLeft, middle, bottomRight;
    std::array<QuilRGB, 3> rgb;
};

constexpr PaletteRow kRows[] = {
    {QuilProductPalette::deepViolet, "deepViolet", 0xA98BFF, 0x462A7D, 0x311F59, 0x1D133B,
     {{{0.275, 0.165, 0.49}, {0.192, 0.122, 0.349}, {0.114, 0.075, 0.231}}}},
    {QuilProductPalette::deepCrimson, "deepCrimson", 0xFF6B9D, 0x7A2248, 0x4A1634, 0x240D1D,
     {{{0.478, 0.133, 0.282}, {0.29, 0.086, 0.204}, {0.141, 0.051, 0.114}}}},
    {QuilProductPalette::deepAmber, "deepAmber", 0xFFA95C, 0x783C1E, 0x4A2515, 0x24130C,
     {{{0.471, 0.235, 0.118}, {0.29, 0.145, 0.082}, {0.141, 0.075, 0.047}}}},
    {QuilProductPalette::deepEmerald, "deepEmerald", 0x47E6C1, 0x156256, 0x103F3D, 0x0B2124,
     {{{0.082, 0.384, 0.337}, {0.063, 0.247, 0.239}, {0.043, 0.129, 0.141}}}},
    {QuilProductPalette::deepCobalt, "deepCobalt", 0x5CC4FF, 0x1D4E89, 0x16335E, 0x0D1C38,
     {{{0.114, 0.306, 0.537}, {0.086, 0.2, 0.369}, {0.051, 0.11, 0.22}}}},
    {QuilProductPalette::deepIndigo, "deepIndigo", 0x7CA4FF, 0x24347A, 0x182356, 0x0D1433,
     {{{0.141, 0.204, 0.478}, {0.094, 0.137, 0.337}, {0.051, 0.078, 0.2}}}},
    {QuilProductPalette::deepAbyss, "deepAbyss", 0x66D9EF, 0x1F4A5C, 0x153445, 0x0C1F2B,
     {{{0.122, 0.29, 0.361}, {0.082, 0.204, 0.271}, {0.047, 0.122, 0.169}}}},
    {QuilProductPalette::deepCoral, "deepCoral", 0xF472D0, 0x6E1F63, 0x471645, 0x240B26,
     {{{0.431, 0.122, 0.388}, {0.278, 0.086, 0.271}, {0.141, 0.043, 0.149}}}},
    {QuilProductPalette::deepCyan, "deepCyan", 0x38E8FF, 0x0D5668, 0x0B3A4A, 0x07202B,
     {{{0.051, 0.337, 0.408}, {0.043, 0.227, 0.29}, {0.027, 0.125, 0.169}}}},
};
static_assert(std::size(kRows) == kQuilProductPaletteCount);

constexpr bool rowsInDeclarationOrder() {
    for (std::size_t i = 0; i < std::size(kRows); ++i)
        if (static_cast<std::size_t>(kRows[i].palette) != i) return false;
    return true;
}
// Index i must hold the case whose value is i, because row() indexes by the enum value; a
// reordered or missing row fails the build.
static_assert(rowsInDeclarationOrder());

// An out-of-range value, reachable only by casting an integer, falls back to deepCobalt: 9 fails i
// < 9 and takes index 4, so no lookup reads past the table.
const PaletteRow& row(QuilProductPalette palette) {
    auto i = static_cast<std::size_t>(palette);
    return kRows[i < std::size(kRows) ? i : static_cast<std::size_t>(QuilProductPalette::deepCobalt)];
}

}  // namespace

std::string_view rawValue(QuilProductPalette palette) { return row(palette).rawValue; }

QuilColor accentColor(QuilProductPalette palette) { return QuilColor::fromHex(row(palette).accent); }

QuilGroundStops groundStops(QuilProductPalette palette) {
    const auto& r = row(palette);
    return {QuilColor::fromHex(r.topLeft), QuilColor::fromHex(r.middle), QuilColor::fromHex(r.bottomRight)};
}

std::array<QuilRGB, 3> rgbStops(QuilProductPalette palette) { return row(palette).rgb; }

void to_json(nlohmann::json& j, QuilProductPalette palette) { j = std::string(rawValue(palette)); }

// A string that names no case throws type_error 302 with the text quoted, so an unknown theme in
// the configuration fails to decode instead of silently becoming a default.
void from_json(const nlohmann::json& j, QuilProductPalette& palette) {
    const auto& text = j.get_ref<const std::string&>();  // throws type_error for a non-string
    auto decoded = productPalette::fromRawValue(text);
    if (!decoded)
        throw nlohmann::json::type_error::create(302, "unknown product palette \"" + text + "\"", &j);
    palette = *decoded;
}

namespace productPalette {

// Built once at compile time from the table's order, which the asserts above tie to declaration
// order.
const std::array<QuilProductPalette, kQuilProductPaletteCount>& allCases() {
    static constexpr std::array<QuilProductPalette, kQuilProductPaletteCount> cases = [] {
        std::array<QuilProductPalette, kQuilProductPaletteCount> out{};
        for (std::size_t i = 0; i < out.size(); ++i) out[i] = kRows[i].palette;
        return out;
    }();
    return cases;
}

// A linear scan over the nine rows; names are unique in the table, so at most one row matches.
std::optional<QuilProductPalette> fromRawValue(std::string_view raw) {
    for (const auto& r : kRows)
        if (r.rawValue == raw) return r.palette;
    return std::nullopt;
}

}  // namespace productPalette

}  // namespace quil
