#pragma once
// Whether a local AI model of one size fits in memory now, after prep, with a raised GPU wired
// limit, or not at all on this machine.
#include "platform/raw_values.h"

#include <array>
#include <nlohmann/json.hpp>
#include <optional>
#include <string>
#include <string_view>

namespace hivelo {

enum class AIModelFitStatus { fitsNow, fitsAfterPrep, needsWiredLimitIncrease, exceedsPhysicalRAM };

inline constexpr auto kAIModelFitStatusRawValues = platform::rawValues<AIModelFitStatus>({
    {AIModelFitStatus::fitsNow, "fitsNow"},
    {AIModelFitStatus::fitsAfterPrep, "fitsAfterPrep"},
    {AIModelFitStatus::needsWiredLimitIncrease, "needsWiredLimitIncrease"},
    {AIModelFitStatus::exceedsPhysicalRAM, "exceedsPhysicalRAM"},
});
constexpr const auto& rawValuesOf(AIModelFitStatus) { return kAIModelFitStatusRawValues; }
inline constexpr std::array<AIModelFitStatus, 4> kAllAIModelFitStatuses = kAIModelFitStatusRawValues.allCases();

// The case name.
std::string rawValue(AIModelFitStatus status);
std::optional<AIModelFitStatus> aiModelFitStatusFromRawValue(std::string_view raw);
std::string titleEN(AIModelFitStatus status);
std::string titleTR(AIModelFitStatus status);

nlohmann::json toJson(AIModelFitStatus status);
// None for anything but one of the four raw values.
std::optional<AIModelFitStatus> aiModelFitStatusFromJson(const nlohmann::json& value);

}  // namespace hivelo
