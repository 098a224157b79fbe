/*
 * Maps each tray display style to its stored raw string, its EN and TR titles, and its JSON value.
 * Raw strings and JSON both go through the header's kRAMTrayDisplayStyleRawValues table. The
 * titles come from a file-local table indexed by the case's integer value.
 */
#include "HiveloCore/Configuration/RAMTrayDisplayStyle.h"
#include "HiveloCore/Support/RecordCoding.h"

namespace hivelo {

namespace {
const CaseTexts& textsOf(RAMTrayDisplayStyle style) {
    // Rows must follow the enum's declaration order: iconOnly has value 3, so it reads the fourth
    // row.
    static const CaseTexts table[] = {
        {"Dual Stacked (RAM + Swap)", "Çift Katlı (RAM + Swap)"},
        {"Compact Inline", "Kompakt Tek Satır"},
        {"Pressure Bar + RAM%", "Basınç Çubuğu + RAM%"},
        {"Icon Only", "Sadece İkon"},
    };
    return table[static_cast<int>(style)];
}
}  // namespace

std::string rawValue(RAMTrayDisplayStyle style) { return std::string(kRAMTrayDisplayStyleRawValues.rawValue(style)); }

std::optional<RAMTrayDisplayStyle> ramTrayDisplayStyleFromRawValue(std::string_view raw) {
    return kRAMTrayDisplayStyleRawValues.fromRawValue(raw);
}

std::string titleEN(RAMTrayDisplayStyle style) { return textsOf(style).titleEN; }
std::string titleTR(RAMTrayDisplayStyle style) { return textsOf(style).titleTR; }

nlohmann::json toJson(RAMTrayDisplayStyle style) { return platform::json::encodeRawValue(style); }

std::optional<RAMTrayDisplayStyle> ramTrayDisplayStyleFromJson(const nlohmann::json& value) {
    return platform::json::decodeRawValue<RAMTrayDisplayStyle>(value);
}

}  // namespace hivelo
