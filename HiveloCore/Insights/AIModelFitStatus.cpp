/*
 * Gives each model fit status its raw string, its EN and TR titles and its JSON value. Raw strings
 * and JSON use kAIModelFitStatusRawValues from the header. Titles come from a local table whose
 * rows are picked by the case's integer value.
 */
#include "HiveloCore/Insights/AIModelFitStatus.h"

#include "HiveloCore/Support/RecordCoding.h"

namespace hivelo {

namespace {
const CaseTexts& textsOf(AIModelFitStatus status) {
    // Keep rows in enum order: exceedsPhysicalRAM has value 3 and takes the last row.
    static const CaseTexts table[] = {
        {"Ready Now", "Hemen Çalışır"},
        {"Ready After Prep", "Hazırlık Sonrası"},
        {"Raise GPU Limit", "GPU Limiti Gerekir"},
        {"Needs More RAM", "RAM Yetersiz"},
    };
    return table[static_cast<int>(status)];
}
}  // namespace

std::string rawValue(AIModelFitStatus status) { return std::string(kAIModelFitStatusRawValues.rawValue(status)); }

std::optional<AIModelFitStatus> aiModelFitStatusFromRawValue(std::string_view raw) {
    return kAIModelFitStatusRawValues.fromRawValue(raw);
}

std::string titleEN(AIModelFitStatus status) { return textsOf(status).titleEN; }
std::string titleTR(AIModelFitStatus status) { return textsOf(status).titleTR; }

nlohmann::json toJson(AIModelFitStatus status) { return platform::json::encodeRawValue(status); }

std::optional<AIModelFitStatus> aiModelFitStatusFromJson(const nlohmann::json& value) {
    return platform::json::decodeRawValue<AIModelFitStatus>(value);
}

}  // namespace hivelo
