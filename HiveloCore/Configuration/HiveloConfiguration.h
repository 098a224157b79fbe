#pragma once
// The one settings record of the application and the command-line tool ("config.json").
#include "HiveloCore/Insights/AppMemoryBudgetRule.h"
#include "HiveloCore/Configuration/AutoFreezeRuleSettings.h"
#include "HiveloCore/Configuration/DiskLabPreferences.h"
#include "HiveloCore/Offload/OffloadMode.h"
#include "HiveloCore/Configuration/QuilWorkloadProfile.h"
#include "HiveloCore/Configuration/RAMTrayDisplayStyle.h"
#include "QuilKit/Foundation/QuilLanguage.h"
#include "QuilKit/Foundation/QuilProductPalette.h"

#include <cstdint>
#include <filesystem>
#include <nlohmann/json.hpp>
#include <optional>
#include <string>
#include <vector>

namespace hivelo {

// A default-constructed record is the default configuration; an empty JSON object decodes to it.
struct HiveloConfiguration {
    quil::QuilProductPalette palette = quil::QuilProductPalette::deepCobalt;
    double sampleIntervalSeconds = 2.0;
    bool lowPowerWhenBackgrounded = true;
    bool showMenuBarItem = true;
    RAMTrayDisplayStyle trayStyle = RAMTrayDisplayStyle::stackedDual;
    bool useSemanticTrayColors = true;
    bool hideDockIcon = false;
    bool startMinimized = false;
    std::int64_t swapHeadroomReserveGB = 25;  // decimal GB
    AutoFreezeRuleSettings autoFreeze;
    std::vector<std::string> protectedBundleIDs = defaultProtectedBundleIDs();
    std::string customPoolDirectory;
    bool showFloatingHUD = false;
    std::optional<double> floatingHUDOriginX;
    std::optional<double> floatingHUDOriginY;
    bool launchAtLogin = false;
    bool autoRestoreVirtualDisksOnLaunch = true;
    std::optional<QuilWorkloadProfile> activeWorkloadProfile;
    OffloadMode selectedOffloadMode = OffloadMode::balancedPulse;
    std::optional<std::int64_t> customOffloadTargetMB;
    DiskLabPreferences diskLab;
    bool freezerShowOnlyRegularApps = true;
    std::string freezerSortModeRaw = "memory";
    std::optional<quil::QuilLanguage> preferredLanguage;
    bool showLiveSparklines = true;
    bool expandForensicsCard = true;
    bool expandAIFitCard = false;
    std::vector<AppMemoryBudgetRule> appBudgetRules;

    bool operator==(const HiveloConfiguration&) const = default;

    static std::vector<std::string> defaultProtectedBundleIDs();

    // <Application Support>/Hivelo/Pools (the private temporary folder when there is none).
    // Creates nothing.
    static std::filesystem::path defaultPoolDirectoryURL();
    // <Caches>/Hivelo/Pools, where pools of earlier versions lived.
    static std::filesystem::path legacyCachesPoolDirectoryURL();
    // The custom pool folder, trimmed, when it is an absolute path; otherwise the default folder.
    std::filesystem::path effectivePoolDirectoryURL() const;

    // Optional fields are written only when they hold a value.
    nlohmann::json toJson() const;
    // Lenient field by field; throws platform::json::DecodeError only when the value is not an
    // object. A custom pool folder that resolves to the legacy Caches folder becomes empty.
    static HiveloConfiguration fromJson(const nlohmann::json& json);
};

}  // namespace hivelo
