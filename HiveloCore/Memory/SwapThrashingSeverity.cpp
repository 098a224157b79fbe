/*
 * Grades swap activity into three severities from the swap-in and swap-out byte rates. It supplies
 * each severity's raw text and JSON, and its English and Turkish title and summary, all read from
 * one table.
 */
#include "HiveloCore/Memory/SwapThrashingSeverity.h"
#include "HiveloCore/Support/RecordCoding.h"

#include <algorithm>

namespace hivelo {

namespace {
// Rows are indexed by the enum's value, so they must stay in declaration order: calm, elevated,
// thrashing.
const CaseTexts& textsOf(SwapThrashingSeverity severity) {
    static const CaseTexts table[] = {
        {"Calm (Cold Swap)", "Sakin (Soğuk Swap)",
         "Swap pages sit cold on SSD with minimal I/O — zero performance stall.",
         "Swap sayfaları SSD'de soğuk bekliyor — performans kaybı veya disk yorgunluğu yok."},
        {"Active Paging", "Aktif Sayfalama", "Linux is actively moving pages between RAM and SSD.",
         "Linux aktif olarak RAM ve SSD arasında sayfa taşıyor."},
        {"Swap Thrashing", "Swap Çırpınması!",
         "Heavy simultaneous Swap-In and Swap-Out I/O — physical RAM is fighting over hot working sets.",
         "Aynı anda yoğun Swap-In ve Swap-Out I/O oluşuyor — fiziksel RAM sıcak çalışma kümesi için daralıyor."},
    };
    return table[static_cast<int>(severity)];
}
}  // namespace

std::string rawValue(SwapThrashingSeverity severity) {
    return std::string(kSwapThrashingSeverityRawValues.rawValue(severity));
}

std::optional<SwapThrashingSeverity> swapThrashingSeverityFromRawValue(std::string_view raw) {
    return kSwapThrashingSeverityRawValues.fromRawValue(raw);
}

std::string titleEN(SwapThrashingSeverity severity) { return textsOf(severity).titleEN; }
std::string titleTR(SwapThrashingSeverity severity) { return textsOf(severity).titleTR; }
std::string summaryEN(SwapThrashingSeverity severity) { return textsOf(severity).summaryEN; }
std::string summaryTR(SwapThrashingSeverity severity) { return textsOf(severity).summaryTR; }

SwapThrashingSeverity swapThrashingSeverity(double swapInBytesPerSec, double swapOutBytesPerSec) {
    // std::max with 0 first also turns NaN into 0.
    double in = std::max(0.0, swapInBytesPerSec);
    double out = std::max(0.0, swapOutBytesPerSec);
    // Thrashing needs heavy traffic both ways, or steady swap-in within heavy total traffic. A
    // rate of 9,000,000 in and 9,000,000 out passes the first test. A rate of 3,000,000 in and
    // 30,000,000 out passes the second, since 33,000,000 is at least 32,000,000.
    if ((in >= 8'000'000 && out >= 8'000'000) || (in >= 2'000'000 && in + out >= 32'000'000))
        return SwapThrashingSeverity::thrashing;
    // A rate of 1,000,000 in and 5,000,000 out is elevated through the out threshold alone.
    if (in >= 1'500'000 || out >= 4'000'000) return SwapThrashingSeverity::elevated;
    return SwapThrashingSeverity::calm;
}

nlohmann::json toJson(SwapThrashingSeverity severity) { return platform::json::encodeRawValue(severity); }

}  // namespace hivelo
