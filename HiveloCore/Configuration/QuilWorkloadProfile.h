#pragma once
// One-click presets of the sampling and automatic-freezer settings.
#include "platform/raw_values.h"

#include <array>
#include <nlohmann/json.hpp>
#include <optional>
#include <string>
#include <string_view>

namespace hivelo {

struct HiveloConfiguration;

enum class QuilWorkloadProfile { balanced, developerIDE, aiHeavyCompute, quietBattery };

inline constexpr auto kQuilWorkloadProfileRawValues = platform::rawValues<QuilWorkloadProfile>({
    {QuilWorkloadProfile::balanced, "balanced"},
    {QuilWorkloadProfile::developerIDE, "developerIDE"},
    {QuilWorkloadProfile::aiHeavyCompute, "aiHeavyCompute"},
    {QuilWorkloadProfile::quietBattery, "quietBattery"},
});
constexpr const auto& rawValuesOf(QuilWorkloadProfile) { return kQuilWorkloadProfileRawValues; }
inline constexpr std::array<QuilWorkloadProfile, 4> kAllQuilWorkloadProfiles = kQuilWorkloadProfileRawValues.allCases();

std::string rawValue(QuilWorkloadProfile profile);
// Exactly the four raw values; none otherwise.
std::optional<QuilWorkloadProfile> quilWorkloadProfileFromRawValue(std::string_view raw);
std::string titleEN(QuilWorkloadProfile profile);
std::string titleTR(QuilWorkloadProfile profile);
std::string summaryEN(QuilWorkloadProfile profile);
std::string summaryTR(QuilWorkloadProfile profile);

// Overwrites the fields the profile sets and adds its protected identifiers that are missing.
// Leaves `activeWorkloadProfile` to the caller.
void apply(QuilWorkloadProfile profile, HiveloConfiguration& configuration);
// Whether the configuration still carries the profile's values.
bool matches(QuilWorkloadProfile profile, const HiveloConfiguration& configuration);

nlohmann::json toJson(QuilWorkloadProfile profile);

}  // namespace hivelo
