#pragma once
// What the screens read of the studio's published state and which of its operations they call.
// The application binds them to the view model (ViewModelScreenModel); tests bind them to a
// scriptable fake, so every state of a card can be drawn exactly. Later screens add members here.
//
// stateChanged() follows every change of the published state; screens redraw on it.
#include "HiveloCore/Configuration/HiveloConfiguration.h"
#include "HiveloCore/Configuration/QuilWorkloadProfile.h"
#include "HiveloCore/Insights/AppMemoryBudgetAction.h"
#include "HiveloCore/Insights/AppMemoryBudgetViolation.h"
#include "HiveloCore/Insights/AppMemorySamplePoint.h"
#include "HiveloCore/Insights/AppMemoryTrend.h"
#include "HiveloCore/Insights/HeavyWorkloadInsight.h"
#include "HiveloCore/Insights/MemoryAlertEvent.h"
#include "HiveloCore/Insights/MemoryDiffReport.h"
#include "HiveloCore/Insights/UnifiedMemoryFitReport.h"
#include "HiveloCore/Memory/DynamicLimitsProfile.h"
#include "HiveloCore/Memory/HardwareMemoryProfile.h"
#include "HiveloCore/Memory/MemoryAdvisorSummary.h"
#include "HiveloCore/Memory/MemoryHistoryPoint.h"
#include "HiveloCore/Memory/VirtualMemorySnapshot.h"
#include "HiveloCore/Offload/OffloadMode.h"
#include "HiveloCore/Offload/OffloadResult.h"
#include "HiveloCore/Processes/AppMemoryGroup.h"
#include "HiveloCore/Processes/FrozenProcessRecord.h"
#include "QuilKit/Foundation/QuilLanguage.h"
#include "QuilKit/Suite/LiveStatus/HiveloLiveStatus.h"
#include "QuilKit/Suite/LiveStatus/TelmarLiveStatus.h"
#include "QuilKit/Suite/LiveStatus/VarnokLiveStatus.h"
#include "QuilKit/Suite/QuilSuiteApp.h"
#include "QuilKit/Suite/QuilSuiteCommandKind.h"

#include <QObject>

#include <filesystem>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace hivelo {

class StudioScreenModel : public QObject {
    Q_OBJECT
public:
    using QObject::QObject;
    ~StudioScreenModel() override = default;

    virtual quil::QuilLanguage language() const = 0;
    virtual const VirtualMemorySnapshot& snapshot() const = 0;
    // The sampled history, oldest first.
    virtual const std::vector<MemoryHistoryPoint>& history() const = 0;
    virtual const HiveloConfiguration& config() const = 0;

    // Assigns the whole configuration, which the studio then saves.
    virtual void setConfig(HiveloConfiguration config) = 0;

    // The text of the current language.
    std::string text(std::string_view en, std::string_view tr) const;

    // The overview's advice, alerts, workloads and analysis cards.
    virtual const MemoryAdvisorSummary& advisorSummary() const = 0;
    // Newest first.
    virtual const std::vector<MemoryAlertEvent>& activeAlerts() const = 0;
    virtual void setActiveAlerts(std::vector<MemoryAlertEvent> alerts) = 0;
    virtual const std::vector<HeavyWorkloadInsight>& workloadInsights() const = 0;
    virtual bool isOffloading() const = 0;
    // Asked afresh on every draw: a sibling can be installed or removed at any time.
    virtual bool isSuiteAppInstalled(quil::QuilSuiteApp app) const = 0;
    virtual std::int64_t totalNeuralFootprintBytes() const = 0;
    // At most three groups, the fastest pager first.
    virtual std::vector<AppMemoryGroup> topPagingCulprits() const = 0;
    virtual const UnifiedMemoryFitReport& aiFitReport() const = 0;
    virtual const std::optional<MemoryDiffReport>& latestDiffReport() const = 0;

    virtual void executeAdvisorAction() = 0;
    virtual void dismissAlert(const MemoryAlertEvent& alert) = 0;
    virtual void performWorkloadInsightAction(const HeavyWorkloadInsight& insight) = 0;
    // Opens the memory inspector on the group.
    virtual void inspectGroup(const std::string& groupID) = 0;
    virtual void prepareForHeavyWorkload() = 0;
    virtual void copyShellCommand(const std::string& command) = 0;
    virtual void captureMemoryBaseline() = 0;
    virtual void copyDiffMarkdownReport() = 0;
    virtual void clearMemoryBaseline() = 0;

    // The App Freezer tab, its rows and the app memory inspector sheet.
    virtual const std::vector<AppMemoryGroup>& appGroups() const = 0;
    virtual const std::map<std::string, AppMemoryTrend>& appTrends() const = 0;
    // Of every group, listed or not.
    virtual int suspectedLeakCount() const = 0;
    virtual int freezableBrowserRendererCount() const = 0;
    virtual bool hasFrozenRecords() const = 0;
    virtual bool isOverBudget(const AppMemoryGroup& group) const = 0;
    // The group the inspector shows; none while it is closed or once the group has gone.
    virtual std::optional<AppMemoryGroup> inspectedGroup() const = 0;
    // Oldest first.
    virtual std::vector<AppMemorySamplePoint> sampleHistory(const std::string& groupID) const = 0;
    virtual void closeInspector() = 0;
    virtual void freezeIdleBrowserRenderers(std::int64_t minimumMB) = 0;
    virtual void freezeTopIdleApps(int limit) = 0;
    virtual void thawAllFrozenApps() = 0;
    virtual void refreshNow() = 0;
    // A row names its processes as they were when the list was read: an operation on a pid that
    // another process has taken since is refused, never signalled.
    virtual void freezeGroup(const AppMemoryGroup& group) = 0;
    virtual void thawGroup(const AppMemoryGroup& group) = 0;
    virtual void freezeSingleProcess(const ProcessMemoryRow& process, const AppMemoryGroup& group) = 0;
    virtual void thawSingleProcess(const ProcessMemoryRow& process) = 0;
    virtual void toggleWhitelist(const AppMemoryGroup& group) = 0;
    virtual void copyAppForensicsMarkdown(const AppMemoryGroup& group) = 0;
    virtual void upsertBudgetRule(const std::string& groupID, const std::string& displayName,
                                  std::int64_t maxMemoryMB, AppMemoryBudgetAction action) = 0;
    virtual void removeBudgetRule(const std::string& id) = 0;
    // Hands the process tree at `pid` to Varnok's tool in the background and reports how it
    // ended as a toast; `isProcess` picks the process wording over the application's.
    virtual void killProcessTree(std::int32_t pid, const std::string& name, bool isProcess) = 0;
    virtual void inspectInVarnok(std::int32_t pid, const std::string& name) = 0;
    // The Active Swap Offload tab and the budget rules card.
    // Newest first.
    virtual const std::vector<OffloadResult>& offloadHistory() const = 0;
    virtual const std::optional<quil::HiveloOffloadLiveProgress>& activeOffloadBanner() const = 0;
    virtual OffloadMode selectedOffloadMode() const = 0;
    virtual double customOffloadTargetMB() const = 0;
    virtual DynamicLimitsProfile dynamicLimits() const = 0;
    virtual const HardwareMemoryProfile& hardwareProfile() const = 0;
    virtual const std::vector<AppMemoryBudgetViolation>& activeBudgetViolations() const = 0;
    // Both saved into the configuration by the studio.
    virtual void setSelectedOffloadMode(OffloadMode mode) = 0;
    virtual void setCustomOffloadTargetMB(double targetMB) = 0;
    virtual void runOffload(OffloadMode mode, std::int64_t targetMB) = 0;
    virtual void cancelOffload() = 0;
    virtual void toggleBudgetRule(const std::string& id) = 0;
    virtual void showToast(const std::string& message, bool isError) = 0;
    // The floating RAM HUD and the tray popover.
    virtual const std::vector<FrozenProcessRecord>& frozenRecords() const = 0;
    // Siblings' live status, dropped by the studio once stale.
    virtual const std::optional<quil::TelmarLiveStatus>& suiteTelmarStatus() const = 0;
    virtual const std::optional<quil::VarnokLiveStatus>& suiteVarnokStatus() const = 0;
    virtual void dismissOffloadBanner() = 0;
    // Through the suite's shared command bus; the outcome is not reported.
    virtual void sendSuiteCommand(quil::QuilSuiteCommandKind kind, quil::QuilSuiteApp from, quil::QuilSuiteApp to,
                                  std::optional<std::int32_t> targetPID, std::optional<std::string> targetName,
                                  std::optional<std::string> payload, bool launchIfNeeded, bool bringToFront) = 0;
    // The Rules & Settings tab (SettingsAndRulesView).
    // The login item as the system reports it, not the configuration's wish.
    virtual bool isLaunchAtLoginEnabled() const = 0;
    virtual void setLaunchAtLogin(bool enabled) = 0;
    virtual void applyWorkloadProfile(QuilWorkloadProfile profile) = 0;
    // None: the save dialog was cancelled, nothing is written.
    virtual void exportHistoryCSV(const std::optional<std::filesystem::path>& destination) = 0;
    virtual void exportJSONReport(const std::optional<std::filesystem::path>& destination) = 0;
    virtual bool isVersionLogsSheetPresented() const = 0;
    virtual void setIsVersionLogsSheetPresented(bool presented) = 0;

Q_SIGNALS:
    void stateChanged();
};

}  // namespace hivelo
