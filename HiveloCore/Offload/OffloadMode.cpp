/*
 * Maps each offload mode to its raw value, its EN and TR title and summary texts, its fixed
 * default wave size and its JSON form. The text and size lookups index a table by the enum's
 * integer value, so their rows must follow the declaration order of OffloadMode. The raw value and
 * JSON conversions go through kOffloadModeRawValues.
 */
#include "HiveloCore/Offload/OffloadMode.h"
#include "HiveloCore/Support/RecordCoding.h"

namespace hivelo {

namespace {
// Rows run gentleFreeze, balancedPulse, deepSwapOffload. For example, balancedPulse casts to 1 and
// takes the second row, so a new mode needs a row in the same position.
const CaseTexts& textsOf(OffloadMode mode) {
    static const CaseTexts table[] = {
        {"Gentle Freeze & Nudge", "Nazik Dondurma & Rahatlatma",
         "Freezes top idle background apps (SIGSTOP) and applies a tiny safe memory nudge so Linux compresses "
         "inactive pages.",
         "Boşta bekleyen en ağır arka plan uygulamalarını dondurur (SIGSTOP) ve Linux'un pasif sayfaları "
         "sıkıştırmasını nazikçe tetikler."},
        {"Balanced Swap Offload", "Dengeli Swap Aktarımı",
         "Freezes idle heavy apps, then allocates & immediately releases controlled 64 MB chunks to encourage Linux "
         "to move cold pages to Compressed RAM / Swap.",
         "Ağır arka plan uygulamalarını uyutur, ardından kontrollü 64 MB bloklarla Linux çekirdeğinin soğuk "
         "sayfaları Sıkıştırılmış RAM ve Disk Swap'a aktarmasını sağlar."},
        {"Deep Swap Push", "Derin Swap İtme",
         "Runs a larger controlled pressure wave (capped strictly below Critical pressure) to maximize reclaimed "
         "physical RAM for your active app.",
         "Kritik basınç sınırının altında otomatik duran daha geniş bir kontrollü dalga ile ön plandaki "
         "uygulamanız için maksimum fiziksel RAM açar."},
    };
    return table[static_cast<int>(mode)];
}
}  // namespace

// Copies the table's text into a string the caller owns.
std::string rawValue(OffloadMode mode) { return std::string(kOffloadModeRawValues.rawValue(mode)); }

std::optional<OffloadMode> offloadModeFromRawValue(std::string_view raw) {
    return kOffloadModeRawValues.fromRawValue(raw);
}

std::string titleEN(OffloadMode mode) { return textsOf(mode).titleEN; }
std::string titleTR(OffloadMode mode) { return textsOf(mode).titleTR; }
std::string summaryEN(OffloadMode mode) { return textsOf(mode).summaryEN; }
std::string summaryTR(OffloadMode mode) { return textsOf(mode).summaryTR; }
std::int64_t defaultTargetMB(OffloadMode mode) {
    // Same order as the enum: deepSwapOffload casts to 2 and gives 8192 MiB.
    static constexpr std::int64_t kDefaultTargetMB[] = {1536, 4096, 8192};
    return kDefaultTargetMB[static_cast<int>(mode)];
}

// Written as the raw value text, so renaming a raw value leaves earlier JSON undecodable.
nlohmann::json toJson(OffloadMode mode) { return platform::json::encodeRawValue(mode); }

std::optional<OffloadMode> offloadModeFromJson(const nlohmann::json& value) {
    return platform::json::decodeRawValue<OffloadMode>(value);
}

}  // namespace hivelo
