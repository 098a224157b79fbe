/*
 * Maps each suite command kind to its raw string, the application it addresses and its execution
 * style, all through one constexpr table, kKinds. Lookups by kind index the table by the enum
 * value, and lookups by raw string scan it from the top. Two static_asserts keep the table the
 * same length and order as the enum, so a new kind needs its row at the matching position. JSON
 * conversion of kinds goes entirely through the raw values.
 */
#include "QuilKit/Suite/QuilSuiteCommandKind.h"

#include <cstdint>
#include <nlohmann/json.hpp>

namespace quil {
namespace {

using K = QuilSuiteCommandKind;
using A = QuilSuiteApp;

// One row per kind: the enum case, its exact raw value, the app it addresses and its style code.
struct KindRow {
    K kind;
    std::string_view rawValue;
    A app;
    // Cast straight to QuilSuiteCommandExecutionStyle in executionStyle, so the code must be the
    // enumerator's position in that enum's declaration.
    std::uint8_t style;  // 0 headlessFeature, 1 overlayOrMiniUI, 2 openUI
};

// Row i must hold kind i, because rowOf indexes this array by the enum's integer value; each raw
// value is spelled exactly like its case name.
constexpr KindRow kKinds[] = {
    {K::hiveloSmartOffload, "hiveloSmartOffload", A::hivelo, 0},
    {K::hiveloBalancedOffload, "hiveloBalancedOffload", A::hivelo, 0},
    {K::hiveloThawAll, "hiveloThawAll", A::hivelo, 0},
    {K::hiveloFreezePID, "hiveloFreezePID", A::hivelo, 0},
    {K::hiveloOpenDiskLab, "hiveloOpenDiskLab", A::hivelo, 2},
    {K::hiveloOpenAppFreezer, "hiveloOpenAppFreezer", A::hivelo, 2},
    {K::hiveloToggleHUD, "hiveloToggleHUD", A::hivelo, 1},
    {K::varnokAllFrozen, "varnokAllFrozen", A::varnok, 0},
    {K::varnokOpenCrosshair, "varnokOpenCrosshair", A::varnok, 1},
    {K::varnokToggleQuickHUD, "varnokToggleQuickHUD", A::varnok, 1},
    {K::varnokProcessTree, "varnokProcessTree", A::varnok, 0},
    {K::varnokInspectPID, "varnokInspectPID", A::varnok, 2},
    {K::varnokOpenAnalytics24h, "varnokOpenAnalytics24h", A::varnok, 2},
    {K::varnokOpenStartup, "varnokOpenStartup", A::varnok, 2},
    {K::varnokOpenPorts, "varnokOpenPorts", A::varnok, 2},
    {K::telmarToggleHUD, "telmarToggleHUD", A::telmar, 1},
    {K::telmarOpenMemoryDisk, "telmarOpenMemoryDisk", A::telmar, 2},
    {K::telmarOpenThermalsPower, "telmarOpenThermalsPower", A::telmar, 2},
    {K::telmarStartThermalBenchmark, "telmarStartThermalBenchmark", A::telmar, 2},
    {K::cadrelTogglePlayPause, "cadrelTogglePlayPause", A::cadrel, 0},
    {K::cadrelNextTrack, "cadrelNextTrack", A::cadrel, 0},
    {K::cadrelPreviousTrack, "cadrelPreviousTrack", A::cadrel, 0},
    {K::cadrelSetVolume, "cadrelSetVolume", A::cadrel, 0},
    {K::sondrelToggleAppMute, "sondrelToggleAppMute", A::sondrel, 0},
    {K::sondrelMuteAllActive, "sondrelMuteAllActive", A::sondrel, 0},
    {K::sondrelUnmuteAll, "sondrelUnmuteAll", A::sondrel, 0},
    {K::pemroseAskPrompt, "pemroseAskPrompt", A::pemrose, 0},
    {K::pemroseIndexFolder, "pemroseIndexFolder", A::pemrose, 0},
    {K::pemroseToggleQuickBar, "pemroseToggleQuickBar", A::pemrose, 1},
    {K::hulvaneRefresh, "hulvaneRefresh", A::hulvane, 0},
    {K::hulvaneStartAll, "hulvaneStartAll", A::hulvane, 0},
    {K::hulvaneStopAll, "hulvaneStopAll", A::hulvane, 0},
    {K::hulvaneOpenLogs, "hulvaneOpenLogs", A::hulvane, 2},
    {K::hulvanePruneDangling, "hulvanePruneDangling", A::hulvane, 0},
    {K::lenwickStartTaskSession, "lenwickStartTaskSession", A::lenwick, 1},
    {K::lenwickOpenMiniHUD, "lenwickOpenMiniHUD", A::lenwick, 1},
    {K::lenwickTogglePause, "lenwickTogglePause", A::lenwick, 0},
    {K::lenwickStopSession, "lenwickStopSession", A::lenwick, 0},
    {K::lenwickAddFiveMinutes, "lenwickAddFiveMinutes", A::lenwick, 0},
    {K::lenwickCompleteSession, "lenwickCompleteSession", A::lenwick, 0},
    {K::lenwickToggleHUD, "lenwickToggleHUD", A::lenwick, 1},
    {K::lenwickToggleShield, "lenwickToggleShield", A::lenwick, 0},
    {K::lenwickToggleAmbient, "lenwickToggleAmbient", A::lenwick, 0},
    {K::lenwickUndockFromBrevik, "lenwickUndockFromBrevik", A::lenwick, 0},
    {K::lenwickSyncProjectRules, "lenwickSyncProjectRules", A::lenwick, 0},
    {K::brevikOpenQuickCapture, "brevikOpenQuickCapture", A::brevik, 2},
    {K::brevikOpenMiniCompanion, "brevikOpenMiniCompanion", A::brevik, 1},
    {K::brevikDockLenwickHUD, "brevikDockLenwickHUD", A::brevik, 1},
    {K::brevikSelectTask, "brevikSelectTask", A::brevik, 2},
    {K::brevikCompleteTask, "brevikCompleteTask", A::brevik, 0},
    {K::brevikRefreshFromLenwick, "brevikRefreshFromLenwick", A::brevik, 0},
    {K::brevikOpenToday, "brevikOpenToday", A::brevik, 2},
};
// Catches a missing or extra row at compile time; kQuilSuiteCommandKindCount has to change
// together with the enum and this table.
static_assert(std::size(kKinds) == kQuilSuiteCommandKindCount);

// Checks that row i holds the kind whose value is i. For example, swapping the first two rows
// makes this return false and stops the build.
constexpr bool rowsInDeclarationOrder() {
    for (std::size_t i = 0; i < std::size(kKinds); ++i)
        if (static_cast<std::size_t>(kKinds[i].kind) != i) return false;
    return true;
}
static_assert(rowsInDeclarationOrder(), "the style table is read by position");

// Indexes without a bounds check, which holds only for values that are declared enumerators.
const KindRow& rowOf(K kind) { return kKinds[static_cast<std::size_t>(kind)]; }

// Indexed by the style's integer value, so this order must match the enum declaration:
// headlessFeature is 0, overlayOrMiniUI is 1, openUI is 2.
constexpr std::string_view kStyleRawValues[] = {"headlessFeature", "overlayOrMiniUI", "openUI"};

}  // namespace

std::string_view rawValue(QuilSuiteCommandExecutionStyle style) {
    return kStyleRawValues[static_cast<std::size_t>(style)];
}

namespace suiteCommandExecutionStyle {
// Exact, case-sensitive match against the three names, so "OpenUI" yields none.
std::optional<QuilSuiteCommandExecutionStyle> fromRawValue(std::string_view raw) {
    for (std::size_t i = 0; i < std::size(kStyleRawValues); ++i)
        if (kStyleRawValues[i] == raw) return static_cast<QuilSuiteCommandExecutionStyle>(i);
    return std::nullopt;
}
}  // namespace suiteCommandExecutionStyle

std::string_view rawValue(QuilSuiteCommandKind kind) { return rowOf(kind).rawValue; }

void to_json(nlohmann::json& j, QuilSuiteCommandKind kind) { j = std::string(rawValue(kind)); }

// A non-string and an unknown string end the same way, with type_error 302 that quotes the JSON.
// For example, 5 gives "not a suite command kind: 5".
void from_json(const nlohmann::json& j, QuilSuiteCommandKind& kind) {
    if (j.is_string()) {
        if (auto found = suiteCommandKind::fromRawValue(j.get_ref<const std::string&>())) {
            kind = *found;
            return;
        }
    }
    throw nlohmann::json::type_error::create(302, "not a suite command kind: " + j.dump(), &j);
}

namespace suiteCommandKind {

// Built once, on first call, from the table's order, which the static_assert makes the enum's
// order; C++ initializes the local static only once, even under concurrent calls.
const std::array<QuilSuiteCommandKind, kQuilSuiteCommandKindCount>& allCases() {
    static const auto cases = [] {
        std::array<QuilSuiteCommandKind, kQuilSuiteCommandKindCount> out{};
        for (std::size_t i = 0; i < out.size(); ++i) out[i] = kKinds[i].kind;
        return out;
    }();
    return cases;
}

// Linear scan over the table that returns the first row whose raw value is equal.
std::optional<QuilSuiteCommandKind> fromRawValue(std::string_view raw) {
    for (const auto& row : kKinds)
        if (row.rawValue == raw) return row.kind;
    return std::nullopt;
}

// Reads the row's code, for example style 1 for hiveloToggleHUD, giving overlayOrMiniUI.
QuilSuiteCommandExecutionStyle executionStyle(QuilSuiteCommandKind kind) {
    return static_cast<QuilSuiteCommandExecutionStyle>(rowOf(kind).style);
}

bool isHeadlessFeature(QuilSuiteCommandKind kind) {
    return executionStyle(kind) == QuilSuiteCommandExecutionStyle::headlessFeature;
}

// Read from the row, for example A::lenwick for lenwickUndockFromBrevik.
QuilSuiteApp addressedApp(QuilSuiteCommandKind kind) { return rowOf(kind).app; }

}  // namespace suiteCommandKind

}  // namespace quil
