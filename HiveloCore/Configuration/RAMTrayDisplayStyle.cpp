#include "HiveloCore/Configuration/RAMTrayDisplayStyle.h"
#include "HiveloCore/Support/RecordCoding.h"

namespace hivelo {

namespace {
const CaseTexts& textsOf(RAMTrayDisplayStyle style) {
    static const CaseTexts table[] = {
        {"stackedDual", "Dual Stacked (RAM + Swap)", "Çift Katlı (RAM + Swap)"},
        {"compactInline", "Compact Inline", "Kompakt Tek Satır"},
        {"gaugeAndPercent", "Pressure Bar + RAM%", "Basınç Çubuğu + RAM%"},
        {"iconOnly", "Icon Only", "Sadece İkon"},
    };
    return table[static_cast<int>(style)];
}
}  // namespace

std::string rawValue(RAMTrayDisplayStyle style) { return textsOf(style).raw; }

std::optional<RAMTrayDisplayStyle> ramTrayDisplayStyleFromRawValue(std::string_view raw) {
    return caseWithRawValue(kAllRAMTrayDisplayStyles, raw, [](RAMTrayDisplayStyle style) { return textsOf(style).raw; });
}

std::string titleEN(RAMTrayDisplayStyle style) { return textsOf(style).titleEN; }
std::string titleTR(RAMTrayDisplayStyle style) { return textsOf(style).titleTR; }

nlohmann::json toJson(RAMTrayDisplayStyle style) { return rawValue(style); }

std::optional<RAMTrayDisplayStyle> ramTrayDisplayStyleFromJson(const nlohmann::json& value) {
    if (!value.is_string()) return std::nullopt;
    return ramTrayDisplayStyleFromRawValue(value.get<std::string>());
}

}  // namespace hivelo
