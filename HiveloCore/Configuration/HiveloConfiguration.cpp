#include "HiveloCore/Configuration/HiveloConfiguration.h"

#include "QuilKit/Foundation/QuilUnicodeText.h"
#include "platform/json_fields.h"
#include "platform/paths.h"
#include "platform/running_apps.h"

#include <system_error>

namespace hivelo {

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

using platform::json::field;
using platform::json::recordCoding;
using platform::json::Rule;
using Config = HiveloConfiguration;

// The palette by its raw value.
constexpr auto kPalette = platform::json::rawValueCoder(
    [](quil::QuilProductPalette palette) { return quil::rawValue(palette); }, quil::productPalette::fromRawValue);
// Any value becomes a language (unknown codes the system's).
constexpr auto kLanguage = platform::json::coder(
    [](quil::QuilLanguage language) { return std::string(quil::rawValue(language)); },
    [](const nlohmann::json& value) -> std::optional<quil::QuilLanguage> { return quil::language::decode(value); });

// Lists are all or nothing: one element that does not decode brings back the default list.
constexpr auto kCoding = recordCoding<Config>(Rule::lenient,
    field("palette", &Config::palette).coder(kPalette),
    field("sampleIntervalSeconds", &Config::sampleIntervalSeconds),
    field("lowPowerWhenBackgrounded", &Config::lowPowerWhenBackgrounded),
    field("showMenuBarItem", &Config::showMenuBarItem),
    field("trayStyle", &Config::trayStyle),
    field("useSemanticTrayColors", &Config::useSemanticTrayColors),
    field("hideDockIcon", &Config::hideDockIcon),
    field("startMinimized", &Config::startMinimized),
    field("swapHeadroomReserveGB", &Config::swapHeadroomReserveGB),
    field("autoFreeze", &Config::autoFreeze),
    field("protectedBundleIDs", &Config::protectedBundleIDs),
    field("customPoolDirectory", &Config::customPoolDirectory),
    field("showFloatingHUD", &Config::showFloatingHUD),
    field("floatingHUDOriginX", &Config::floatingHUDOriginX),
    field("floatingHUDOriginY", &Config::floatingHUDOriginY),
    field("launchAtLogin", &Config::launchAtLogin),
    field("autoRestoreVirtualDisksOnLaunch", &Config::autoRestoreVirtualDisksOnLaunch),
    field("activeWorkloadProfile", &Config::activeWorkloadProfile),
    field("selectedOffloadMode", &Config::selectedOffloadMode),
    field("customOffloadTargetMB", &Config::customOffloadTargetMB),
    field("diskLab", &Config::diskLab),
    field("freezerShowOnlyRegularApps", &Config::freezerShowOnlyRegularApps),
    field("freezerSortModeRaw", &Config::freezerSortModeRaw),
    field("preferredLanguage", &Config::preferredLanguage).coder(kLanguage),
    field("showLiveSparklines", &Config::showLiveSparklines),
    field("expandForensicsCard", &Config::expandForensicsCard),
    field("expandAIFitCard", &Config::expandAIFitCard),
    field("appBudgetRules", &Config::appBudgetRules));

}  // namespace

std::vector<std::string> HiveloConfiguration::defaultProtectedBundleIDs() {
    std::vector<std::string> ids{"com.apple.Terminal", "com.googlecode.iterm2", "com.spotify.client",
                                 "com.apple.Music", "com.apple.dt.Xcode"};
    // The same kinds of application as Linux names them; the macOS identifiers match nothing here.
    for (const auto* more : {&platform::knownApplicationIDs::terminals(), &platform::knownApplicationIDs::spotify()})
        ids.insert(ids.end(), more->begin(), more->end());
    return ids;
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

nlohmann::json HiveloConfiguration::toJson() const { return kCoding.encode(*this); }

HiveloConfiguration HiveloConfiguration::fromJson(const nlohmann::json& json) {
    auto configuration = kCoding.decode(json);
    configuration.customPoolDirectory = migratedCustomPoolDirectory(std::move(configuration.customPoolDirectory));
    return configuration;
}

}  // namespace hivelo
