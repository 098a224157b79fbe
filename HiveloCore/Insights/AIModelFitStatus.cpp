#include "HiveloCore/Insights/AIModelFitStatus.h"

#include "HiveloCore/Support/RecordCoding.h"

namespace hivelo {

namespace {
const CaseTexts& textsOf(AIModelFitStatus status) {
    static const CaseTexts table[] = {
        {"fitsNow", "Ready Now", "Hemen Çalışır"},
        {"fitsAfterPrep", "Ready After Prep", "Hazırlık Sonrası"},
        {"needsWiredLimitIncrease", "Raise iogpu Limit", "iogpu Limiti Gerekir"},
        {"exceedsPhysicalRAM", "Needs More RAM", "RAM Yetersiz"},
    };
    return table[static_cast<int>(status)];
}
}  // namespace

std::string rawValue(AIModelFitStatus status) { return textsOf(status).raw; }

std::optional<AIModelFitStatus> aiModelFitStatusFromRawValue(std::string_view raw) {
    return caseWithRawValue(kAllAIModelFitStatuses, raw, [](AIModelFitStatus s) { return textsOf(s).raw; });
}

std::string titleEN(AIModelFitStatus status) { return textsOf(status).titleEN; }
std::string titleTR(AIModelFitStatus status) { return textsOf(status).titleTR; }

nlohmann::json toJson(AIModelFitStatus status) { return rawValue(status); }

std::optional<AIModelFitStatus> aiModelFitStatusFromJson(const nlohmann::json& value) {
    if (!value.is_string()) return std::nullopt;
    return aiModelFitStatusFromRawValue(value.get<std::string>());
}

}  // namespace hivelo
