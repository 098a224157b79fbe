#include "HiveloCore/Configuration/HiveloConfiguration.h"

#include "HiveloCore/Support/RecordCoding.h"
#include "QuilKit/Foundation/QuilUnicodeText.h"
#include "platform/json.h"
#include "platform/paths.h"

#include <system_error>

namespace hivelo {

using platform::json::value;
namespace fs = std::filesystem;

namespace {

// Symbolic links resolved as far as the path exists, "." and ".." removed, no trailing slash.
std::string resolvedPath(const fs::path& path) {
    std::error_code error;
    fs::path resolved = fs::weakly_canonical(path, error);
    if (error) resolved = path.lexically_normal();
    std::string text = resolved.string();
    while (text.size() > 1 && text.back() == '/') text.pop_back();
    return text;
}

// The stored folder is kept as written unless it names the legacy Caches pool folder.
std::string migratedCustomPoolDirectory(std::string stored) {
    auto trimmed = quil::unicode::trimmedWhitespaceAndNewlines(stored);
    if (trimmed.empty() || !fs::path(trimmed).is_absolute()) return stored;
    if (resolvedPath(trimmed) == resolvedPath(HiveloConfiguration::legacyCachesPoolDirectoryURL())) return {};
    return stored;
}

template <class Enum, class FromJson>
Enum enumValue(const nlohmann::json& json, const char* key, Enum fallback, FromJson fromJson) {
    auto it = json.find(key);
    if (it == json.end()) return fallback;
    return fromJson(*it).value_or(fallback);
}

}  // namespace

std::vector<std::string> HiveloConfiguration::defaultProtectedBundleIDs() {
    return {"com.apple.Terminal", "com.googlecode.iterm2", "com.spotify.client", "com.apple.Music",
            "com.apple.dt.Xcode"};
}

fs::path HiveloConfiguration::defaultPoolDirectoryURL() {
    return platform::paths::hiveloFolder(platform::paths::applicationSupportDirectory()) / "Pools";
}

fs::path HiveloConfiguration::legacyCachesPoolDirectoryURL() {
    return platform::paths::hiveloFolder(platform::paths::cacheHome()) / "Pools";
}

fs::path HiveloConfiguration::effectivePoolDirectoryURL() const {
    // Trimmed before use, and only an absolute folder counts: a relative one would depend on
    // whichever working directory the program happens to run in.
    auto trimmed = quil::unicode::trimmedWhitespaceAndNewlines(customPoolDirectory);
    if (trimmed.empty() || !fs::path(trimmed).is_absolute()) return defaultPoolDirectoryURL();
    return fs::path(trimmed);
}

nlohmann::json HiveloConfiguration::toJson() const {
    nlohmann::json rules = nlohmann::json::array();
    for (const auto& rule : appBudgetRules) rules.push_back(rule.toJson());
    nlohmann::json json = {
        {"palette", std::string(quil::rawValue(palette))},
        {"sampleIntervalSeconds", sampleIntervalSeconds},
        {"lowPowerWhenBackgrounded", lowPowerWhenBackgrounded},
        {"showMenuBarItem", showMenuBarItem},
        {"trayStyle", hivelo::toJson(trayStyle)},
        {"useSemanticTrayColors", useSemanticTrayColors},
        {"hideDockIcon", hideDockIcon},
        {"startMinimized", startMinimized},
        {"swapHeadroomReserveGB", swapHeadroomReserveGB},
        {"autoFreeze", autoFreeze.toJson()},
        {"protectedBundleIDs", protectedBundleIDs},
        {"customPoolDirectory", customPoolDirectory},
        {"showFloatingHUD", showFloatingHUD},
        {"launchAtLogin", launchAtLogin},
        {"autoRestoreVirtualDisksOnLaunch", autoRestoreVirtualDisksOnLaunch},
        {"selectedOffloadMode", hivelo::toJson(selectedOffloadMode)},
        {"diskLab", diskLab.toJson()},
        {"freezerShowOnlyRegularApps", freezerShowOnlyRegularApps},
        {"freezerSortModeRaw", freezerSortModeRaw},
        {"showLiveSparklines", showLiveSparklines},
        {"expandForensicsCard", expandForensicsCard},
        {"expandAIFitCard", expandAIFitCard},
        {"appBudgetRules", std::move(rules)},
    };
    if (floatingHUDOriginX) json["floatingHUDOriginX"] = *floatingHUDOriginX;
    if (floatingHUDOriginY) json["floatingHUDOriginY"] = *floatingHUDOriginY;
    if (activeWorkloadProfile) json["activeWorkloadProfile"] = hivelo::toJson(*activeWorkloadProfile);
    if (customOffloadTargetMB) json["customOffloadTargetMB"] = *customOffloadTargetMB;
    if (preferredLanguage) json["preferredLanguage"] = std::string(quil::rawValue(*preferredLanguage));
    return json;
}

HiveloConfiguration HiveloConfiguration::fromJson(const nlohmann::json& json) {
    if (!json.is_object()) throw platform::json::DecodeError("configuration is not an object");
    const HiveloConfiguration d;
    HiveloConfiguration c;

    auto stringEnum = [&json](const char* key, auto fromRaw) -> decltype(fromRaw(std::string_view{})) {
        auto raw = platform::json::optional<std::string>(json, key);
        if (!raw) return std::nullopt;
        return fromRaw(*raw);
    };

    c.palette = stringEnum("palette", quil::productPalette::fromRawValue).value_or(d.palette);
    c.sampleIntervalSeconds = value<double>(json, "sampleIntervalSeconds", d.sampleIntervalSeconds);
    c.lowPowerWhenBackgrounded = value<bool>(json, "lowPowerWhenBackgrounded", d.lowPowerWhenBackgrounded);
    c.showMenuBarItem = value<bool>(json, "showMenuBarItem", d.showMenuBarItem);
    c.trayStyle = stringEnum("trayStyle", ramTrayDisplayStyleFromRawValue).value_or(d.trayStyle);
    c.useSemanticTrayColors = value<bool>(json, "useSemanticTrayColors", d.useSemanticTrayColors);
    c.hideDockIcon = value<bool>(json, "hideDockIcon", d.hideDockIcon);
    c.startMinimized = value<bool>(json, "startMinimized", d.startMinimized);
    c.swapHeadroomReserveGB = value<std::int64_t>(json, "swapHeadroomReserveGB", d.swapHeadroomReserveGB);
    if (auto it = json.find("autoFreeze"); it != json.end()) c.autoFreeze = AutoFreezeRuleSettings::fromJson(*it);
    // All or nothing: one element that is not a text brings back the whole default list.
    c.protectedBundleIDs = optionalStringArray(json, "protectedBundleIDs").value_or(d.protectedBundleIDs);
    c.customPoolDirectory = value<std::string>(json, "customPoolDirectory", d.customPoolDirectory);
    c.showFloatingHUD = value<bool>(json, "showFloatingHUD", d.showFloatingHUD);
    c.floatingHUDOriginX = platform::json::optional<double>(json, "floatingHUDOriginX");
    c.floatingHUDOriginY = platform::json::optional<double>(json, "floatingHUDOriginY");
    c.launchAtLogin = value<bool>(json, "launchAtLogin", d.launchAtLogin);
    c.autoRestoreVirtualDisksOnLaunch =
        value<bool>(json, "autoRestoreVirtualDisksOnLaunch", d.autoRestoreVirtualDisksOnLaunch);
    c.activeWorkloadProfile = stringEnum("activeWorkloadProfile", quilWorkloadProfileFromRawValue);
    c.selectedOffloadMode = stringEnum("selectedOffloadMode", offloadModeFromRawValue).value_or(d.selectedOffloadMode);
    c.customOffloadTargetMB = platform::json::optional<std::int64_t>(json, "customOffloadTargetMB");
    if (auto it = json.find("diskLab"); it != json.end()) c.diskLab = DiskLabPreferences::fromJson(*it);
    c.freezerShowOnlyRegularApps = value<bool>(json, "freezerShowOnlyRegularApps", d.freezerShowOnlyRegularApps);
    c.freezerSortModeRaw = value<std::string>(json, "freezerSortModeRaw", d.freezerSortModeRaw);
    // Any non-null value becomes a language (unknown codes the system's); only null or
    // missing leaves it absent.
    if (auto it = json.find("preferredLanguage"); it != json.end() && !it->is_null())
        c.preferredLanguage = quil::language::decode(*it);
    c.showLiveSparklines = value<bool>(json, "showLiveSparklines", d.showLiveSparklines);
    c.expandForensicsCard = value<bool>(json, "expandForensicsCard", d.expandForensicsCard);
    c.expandAIFitCard = value<bool>(json, "expandAIFitCard", d.expandAIFitCard);
    // All or nothing: an element that is not an object empties the list.
    if (auto it = json.find("appBudgetRules"); it != json.end() && it->is_array()) {
        try {
            std::vector<AppMemoryBudgetRule> rules;
            for (const auto& element : *it) rules.push_back(AppMemoryBudgetRule::fromJson(element));
            c.appBudgetRules = std::move(rules);
        } catch (const platform::json::DecodeError&) {
            c.appBudgetRules.clear();
        }
    }

    c.customPoolDirectory = migratedCustomPoolDirectory(std::move(c.customPoolDirectory));
    return c;
}

}  // namespace hivelo
