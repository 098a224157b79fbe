/*
 * Describes the four workload presets: their stored raw values, their display texts in two
 * languages, how each one rewrites a configuration, and a loose test of whether a configuration
 * still carries it. apply and matches are paired: right after apply(p), matches(p) holds for every
 * profile. Each profile requires a different swap reserve (25, 30, 35 and 20 GB), so at most one
 * profile matches a configuration at a time. Neither function touches activeWorkloadProfile.
 */
#include "HiveloCore/Configuration/QuilWorkloadProfile.h"
#include "HiveloCore/Support/RecordCoding.h"

#include "HiveloCore/Configuration/HiveloConfiguration.h"
#include "platform/running_apps.h"

#include <algorithm>
#include <cmath>

namespace hivelo {

namespace {
const CaseTexts& textsOf(QuilWorkloadProfile profile) {
    // Rows are indexed by the enum's underlying value, so their order must follow the declaration
    // order balanced, developerIDE, aiHeavyCompute, quietBattery; each row holds the titles, then
    // the summaries, English before Turkish. The summaries quote numbers by hand and must be
    // updated when apply changes.
    static const CaseTexts table[] = {
        {"Balanced Daily", "Dengeli Günlük",
         "2s refresh, low-power background mode, 25 GB SSD swap reserve, manual or 82% auto-freeze.",
         "2 sn örnekleme, arka planda düşük güç modu, 25 GB SSD swap tamponu, dengeli eşikler."},
        {"Developer & IDE", "Geliştirici & IDE",
         "Protects Terminal, Xcode, VS Code & IDEs; auto-freezes heavy idle browsers/chat apps above 80% RAM.",
         "Terminal, Xcode, VS Code ve IDE'leri korur; %80 RAM üstünde boşta kalan ağır tarayıcı/sohbet "
         "uygulamalarını dondurur."},
        {"AI / Heavy RAM", "AI / Ağır Bellek",
         "Maximizes free Unified Memory for local LLMs & builds: auto-freezes idle apps at 72% RAM (5 min idle), "
         "35 GB swap reserve.",
         "Yerel LLM ve ağır derlemeler için maksimum fiziksel RAM açar: %72 RAM'de 5 dk pasif uygulamaları "
         "dondurur, 35 GB swap tamponu."},
        {"Quiet / Battery", "Sessiz / Pil",
         "5s refresh, ultra-low background CPU, auto-freeze off, pure passive telemetry.",
         "5 sn örnekleme, ultra düşük arka plan CPU kullanımı, otomatik dondurma kapalı."},
    };
    return table[static_cast<int>(profile)];
}

// Appends each missing identifier at the end and keeps the list's existing order; a repeat inside
// `identifiers` is added only once, because its first copy is found by then.
void addMissing(std::vector<std::string>& list, const std::vector<std::string>& identifiers) {
    for (const auto& identifier : identifiers)
        if (std::find(list.begin(), list.end(), identifier) == list.end()) list.push_back(identifier);
}

// Strictly below the tolerance; NaN never matches.
bool within(double value, double target, double tolerance) { return std::fabs(value - target) < tolerance; }
}  // namespace

std::string rawValue(QuilWorkloadProfile profile) {
    return std::string(kQuilWorkloadProfileRawValues.rawValue(profile));
}

std::optional<QuilWorkloadProfile> quilWorkloadProfileFromRawValue(std::string_view raw) {
    return kQuilWorkloadProfileRawValues.fromRawValue(raw);
}

std::string titleEN(QuilWorkloadProfile profile) { return textsOf(profile).titleEN; }
std::string titleTR(QuilWorkloadProfile profile) { return textsOf(profile).titleTR; }
std::string summaryEN(QuilWorkloadProfile profile) { return textsOf(profile).summaryEN; }
std::string summaryTR(QuilWorkloadProfile profile) { return textsOf(profile).summaryTR; }

void apply(QuilWorkloadProfile profile, HiveloConfiguration& c) {
    auto& rule = c.autoFreeze;
    // These two are set for every profile before the switch; each case sets only its own fields,
    // so any value a case leaves alone keeps whatever the configuration held.
    c.lowPowerWhenBackgrounded = true;
    rule.autoThawOnFocus = true;
    switch (profile) {
        case QuilWorkloadProfile::balanced:
            c.sampleIntervalSeconds = 2.0;
            c.swapHeadroomReserveGB = 25;
            // Balanced leaves triggerOnWarningPressure, maxConcurrentFrozenApps and the protected
            // ids as they were. Switching from the developer profile therefore keeps its limit of
            // 6 and the identifiers it added.
            rule.isEnabled = false;
            rule.triggerUsedPercent = 82.0;
            rule.minIdleMinutes = 10;
            rule.minAppMemoryMB = 512;
            break;
        case QuilWorkloadProfile::developerIDE:
            c.sampleIntervalSeconds = 2.0;
            c.swapHeadroomReserveGB = 30;
            rule.isEnabled = true;
            rule.triggerUsedPercent = 80.0;
            rule.triggerOnWarningPressure = true;
            rule.minIdleMinutes = 8;
            rule.minAppMemoryMB = 512;
            rule.maxConcurrentFrozenApps = 6;
            // Identifiers are only added, never removed, here and in the AI case.
            addMissing(c.protectedBundleIDs,
                       {"com.apple.Terminal", "com.googlecode.iterm2", "com.apple.dt.Xcode", "com.microsoft.VSCode",
                        "com.todesktop.230313mzl4w4u92", "com.google.antigravity", "com.spotify.client",
                        "com.apple.Music"});
            // The same applications as Linux names them.
            addMissing(c.protectedBundleIDs, platform::knownApplicationIDs::terminals());
            addMissing(c.protectedBundleIDs, platform::knownApplicationIDs::codeEditors());
            addMissing(c.protectedBundleIDs, platform::knownApplicationIDs::spotify());
            break;
        case QuilWorkloadProfile::aiHeavyCompute:
            c.sampleIntervalSeconds = 2.0;
            c.swapHeadroomReserveGB = 35;
            rule.isEnabled = true;
            rule.triggerUsedPercent = 72.0;
            rule.triggerOnWarningPressure = true;
            rule.minIdleMinutes = 5;
            rule.minAppMemoryMB = 384;
            rule.maxConcurrentFrozenApps = 8;
            addMissing(c.protectedBundleIDs, {"com.apple.Terminal", "com.googlecode.iterm2", "com.apple.dt.Xcode"});
            addMissing(c.protectedBundleIDs, platform::knownApplicationIDs::terminals());
            break;
        case QuilWorkloadProfile::quietBattery:
            // Only these three fields change; the trigger, idle and memory thresholds keep their
            // previous values.
            c.sampleIntervalSeconds = 5.0;
            c.swapHeadroomReserveGB = 20;
            rule.isEnabled = false;
            break;
    }
}

bool matches(QuilWorkloadProfile profile, const HiveloConfiguration& c) {
    const auto& rule = c.autoFreeze;
    switch (profile) {
        case QuilWorkloadProfile::balanced:
            // E.g. an interval of 2.04 s passes the 0.05 tolerance, while 2.1 s does not.
            return within(c.sampleIntervalSeconds, 2.0, 0.05) && c.lowPowerWhenBackgrounded &&
                   c.swapHeadroomReserveGB == 25 && !rule.isEnabled;
        case QuilWorkloadProfile::developerIDE:
            // Only the tuned numbers and the switch are checked; protected identifiers are not, so
            // removing one keeps the match. A trigger of 80.4 % still passes the 0.5 tolerance; 81
            // % does not.
            return within(c.sampleIntervalSeconds, 2.0, 0.05) && c.swapHeadroomReserveGB == 30 && rule.isEnabled &&
                   rule.minIdleMinutes == 8 && within(rule.triggerUsedPercent, 80.0, 0.5);
        case QuilWorkloadProfile::aiHeavyCompute:
            return within(c.sampleIntervalSeconds, 2.0, 0.05) && c.swapHeadroomReserveGB == 35 && rule.isEnabled &&
                   rule.minIdleMinutes == 5 && within(rule.triggerUsedPercent, 72.0, 0.5);
        case QuilWorkloadProfile::quietBattery:
            return within(c.sampleIntervalSeconds, 5.0, 0.05) && c.lowPowerWhenBackgrounded &&
                   c.swapHeadroomReserveGB == 20 && !rule.isEnabled;
    }
    // Reached only for a value outside the four enumerators.
    return false;
}

// Written as the raw value text, the same one rawValue gives.
nlohmann::json toJson(QuilWorkloadProfile profile) { return platform::json::encodeRawValue(profile); }

}  // namespace hivelo
