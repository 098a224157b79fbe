#pragma once
// The commands one application of the suite may ask of another, and how each is delivered.
#include "QuilKit/Suite/QuilSuiteApp.h"

#include <array>
#include <cstddef>
#include <nlohmann/json_fwd.hpp>
#include <optional>
#include <string_view>

namespace quil {

enum class QuilSuiteCommandExecutionStyle {
    headlessFeature,  // done in the background: the target's tool first, else the running target
    overlayOrMiniUI,  // a floating overlay or small panel; the target is never brought forward
    openUI,           // the target opens or focuses its main interface
};

std::string_view rawValue(QuilSuiteCommandExecutionStyle style);

namespace suiteCommandExecutionStyle {
std::optional<QuilSuiteCommandExecutionStyle> fromRawValue(std::string_view raw);
}

// Only the kinds addressed to members of this system are carried, in their catalogue order.
// Each case name begins with the short name of the application it addresses.
enum class QuilSuiteCommandKind {
    hiveloSmartOffload, hiveloBalancedOffload, hiveloThawAll, hiveloFreezePID, hiveloOpenDiskLab,
    hiveloOpenAppFreezer, hiveloToggleHUD,
    varnokAllFrozen, varnokOpenCrosshair, varnokToggleQuickHUD, varnokProcessTree, varnokInspectPID,
    varnokOpenAnalytics24h, varnokOpenStartup, varnokOpenPorts,
    telmarToggleHUD, telmarOpenMemoryDisk, telmarOpenThermalsPower, telmarStartThermalBenchmark,
    cadrelTogglePlayPause, cadrelNextTrack, cadrelPreviousTrack, cadrelSetVolume,
    sondrelToggleAppMute, sondrelMuteAllActive, sondrelUnmuteAll,
    pemroseAskPrompt, pemroseIndexFolder, pemroseToggleQuickBar,
    hulvaneRefresh, hulvaneStartAll, hulvaneStopAll, hulvaneOpenLogs, hulvanePruneDangling,
    lenwickStartTaskSession, lenwickOpenMiniHUD, lenwickTogglePause, lenwickStopSession,
    lenwickAddFiveMinutes, lenwickCompleteSession, lenwickToggleHUD, lenwickToggleShield,
    lenwickToggleAmbient, lenwickUndockFromBrevik, lenwickSyncProjectRules,
    brevikOpenQuickCapture, brevikOpenMiniCompanion, brevikDockLenwickHUD, brevikSelectTask,
    brevikCompleteTask, brevikRefreshFromLenwick, brevikOpenToday,
};

inline constexpr std::size_t kQuilSuiteCommandKindCount = 52;

std::string_view rawValue(QuilSuiteCommandKind kind);

// Encodes as the raw value; decoding accepts exactly the raw values and throws
// nlohmann::json::type_error otherwise.
void to_json(nlohmann::json& j, QuilSuiteCommandKind kind);
void from_json(const nlohmann::json& j, QuilSuiteCommandKind& kind);

namespace suiteCommandKind {

const std::array<QuilSuiteCommandKind, kQuilSuiteCommandKindCount>& allCases();
// Exact, case-sensitive case name.
std::optional<QuilSuiteCommandKind> fromRawValue(std::string_view raw);

QuilSuiteCommandExecutionStyle executionStyle(QuilSuiteCommandKind kind);
bool isHeadlessFeature(QuilSuiteCommandKind kind);

// The application the kind is addressed to: the only one that accepts it.
QuilSuiteApp addressedApp(QuilSuiteCommandKind kind);

}  // namespace suiteCommandKind

}  // namespace quil
