#pragma once
// What the screens read of the studio's published state and which of its operations they call.
// The application binds them to the view model (ViewModelScreenModel); tests bind them to a
// scriptable fake, so every state of a card can be drawn exactly. Later screens add members here.
//
// stateChanged() follows every change of the published state; screens redraw on it.
#include "Hivelo/ViewModel/RAMStudioTab.h"
#include "HiveloCore/Configuration/HiveloConfiguration.h"
#include "HiveloCore/Configuration/QuilWorkloadProfile.h"
#include "HiveloCore/Insights/AppMemoryBudgetAction.h"
#include "HiveloCore/Insights/AppMemoryBudgetViolation.h"
#include "HiveloCore/Insights/AppMemorySamplePoint.h"
#include "HiveloCore/Insights/AppMemoryTrend.h"
#include "HiveloCore/Insights/HeavyWorkloadInsight.h"
#include "HiveloCore/Insights/MemoryAlertEvent.h"
#include "HiveloCore/Insights/MemoryDiffReport.h"
#include "HiveloCore/Insights/ReclaimableCacheCategory.h"
#include "HiveloCore/Insights/UnifiedMemoryFitReport.h"
#include "HiveloCore/Memory/DynamicLimitsProfile.h"
#include "HiveloCore/Memory/HardwareMemoryProfile.h"
#include "HiveloCore/Memory/MemoryAdvisorSummary.h"
#include "HiveloCore/Memory/MemoryHistoryPoint.h"
#include "HiveloCore/Memory/MountedStorageVolume.h"
#include "HiveloCore/Memory/VirtualMemorySnapshot.h"
#include "HiveloCore/Offload/OffloadMode.h"
#include "HiveloCore/Offload/OffloadResult.h"
#include "HiveloCore/Processes/AppMemoryGroup.h"
#include "HiveloCore/Processes/FrozenProcessRecord.h"
#include "HiveloCore/Storage/DiskPoolAllocation.h"
#include "HiveloCore/Storage/MmapBenchmarkResult.h"
#include "HiveloCore/Storage/MountedRAMDisk.h"
#include "HiveloCore/Storage/PoolAllocationMode.h"
#include "HiveloCore/Storage/PoolStressReport.h"
#include "HiveloCore/Storage/PoolVerificationReport.h"
#include "HiveloCore/Storage/UnmappedDiskPool.h"
#include "HiveloCore/Storage/VirtualSparseDisk.h"
#include "QuilKit/Foundation/QuilAppLogger.h"
#include "QuilKit/Foundation/QuilLanguage.h"
#include "QuilKit/Suite/LiveStatus/HiveloLiveStatus.h"
#include "QuilKit/Suite/LiveStatus/TelmarLiveStatus.h"
#include "QuilKit/Suite/LiveStatus/VarnokLiveStatus.h"
#include "QuilKit/Suite/QuilSuiteApp.h"
#include "QuilKit/Suite/QuilSuiteCommandKind.h"

#include <QObject>

#include <filesystem>
#include <functional>
#include <map>
#include <optional>
#include <set>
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
    // The configuration with `change` applied, assigned only when that changed it.
    void modifyConfig(const std::function<void(HiveloConfiguration&)>& change);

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
    // The studio window's sidebar (StudioSidebarView).
    virtual RAMStudioTab selectedTab() const = 0;
    virtual void setSelectedTab(RAMStudioTab value) = 0;
    // Newest first.
    virtual const std::vector<DiskPoolAllocation>& activeDiskPools() const = 0;
    virtual const std::vector<VirtualSparseDisk>& virtualSparseDisks() const = 0;
    virtual const std::vector<MountedRAMDisk>& mountedRAMDisks() const = 0;
    virtual std::int64_t totalReclaimedFromFrozenAppsBytes() const = 0;
    virtual std::int64_t selfFootprintBytes() const = 0;
    // Launches or activates an installed sibling; otherwise an error toast says it is not installed.
    virtual void openCompanionApp(quil::QuilSuiteApp app) = 0;

    // The disk lab tab: DiskMemoryLabView, its storage picker, pool creator and active pools.
    virtual const std::vector<MountedStorageVolume>& mountedVolumes() const = 0;
    // By pool id.
    virtual const std::map<std::string, PoolVerificationReport>& poolVerifications() const = 0;
    virtual const std::map<std::string, PoolStressReport>& poolStressReports() const = 0;
    virtual const std::optional<std::string>& isStressTestingPoolID() const = 0;
    virtual bool isVerifyingPool(const std::string& poolID) const = 0;
    virtual bool isCreatingPool() const = 0;
    // Saved pools that could not be mapped, with the reason; released one by one.
    virtual const std::vector<UnmappedDiskPool>& unmappedDiskPools() const = 0;
    virtual const std::vector<ReclaimableCacheCategory>& reclaimableCaches() const = 0;
    virtual bool isScanningCaches() const = 0;
    virtual void refreshAllStorageAndVirtualDisks() = 0;
    virtual void selectStorageVolume(const MountedStorageVolume& volume) = 0;
    // The folder dialog's texts; the chosen folder (none when cancelled) goes to choosePoolDirectory.
    virtual std::string poolDirectoryPanelPrompt() const = 0;
    virtual std::string poolDirectoryPanelMessage() const = 0;
    virtual void choosePoolDirectory(const std::optional<std::string>& chosenFolder) = 0;
    virtual void createDiskPool(const std::string& name, std::int64_t sizeMB, PoolAllocationMode mode) = 0;
    virtual void verifyDiskPool(const DiskPoolAllocation& pool) = 0;
    virtual void stressWriteDiskPool(const DiskPoolAllocation& pool, std::int64_t megabytes) = 0;
    virtual void releaseDiskPool(const DiskPoolAllocation& pool) = 0;
    virtual void releaseUnmappedDiskPool(const UnmappedDiskPool& pool) = 0;
    virtual void scanReclaimableCaches() = 0;

    // The studio window's root view and its header bar (MainRAMStudioView, StudioHeaderBar).
    virtual bool isStudioWindowVisible() const = 0;
    virtual const std::optional<std::string>& toastMessage() const = 0;
    virtual bool toastIsError() const = 0;
    virtual bool isVersionLogsSheetPresented() const = 0;
    virtual void setIsVersionLogsSheetPresented(bool presented) = 0;
    // The group the inspector sheet was opened on; none while it is closed.
    virtual const std::optional<std::string>& inspectedGroupID() const = 0;
    // The application's runtime log, which the Version & Logs sheet lists.
    virtual quil::QuilAppLogger& logger() const = 0;
    virtual bool isFloatingHUDVisible() const = 0;
    virtual bool isPaused() const = 0;
    virtual void togglePause() = 0;
    // Nothing happens until the shell has installed its HUD toggle.
    virtual void toggleFloatingHUD() = 0;
    // The language menu's choice.
    virtual void chooseLanguage(quil::QuilLanguage language) = 0;
    // Starts or activates an installed sibling; the outcome is not reported.
    virtual void launchSuiteApp(quil::QuilSuiteApp app) = 0;

    // The disk lab's virtual disk, RAM disk, benchmark and swap-rescue cards.
    virtual bool isManagingSparseDisk() const = 0;
    virtual void createVirtualSparseDisk(const std::string& name, std::int64_t sizeGB) = 0;
    virtual void toggleMountSparseDisk(const VirtualSparseDisk& disk) = 0;
    virtual void compactVirtualSparseDisk(const VirtualSparseDisk& disk) = 0;
    virtual void deleteVirtualSparseDisk(const VirtualSparseDisk& disk) = 0;
    virtual bool isSparseDiskAutoRestoreEnabled(const VirtualSparseDisk& disk) const = 0;
    virtual void toggleSparseDiskAutoRestore(const VirtualSparseDisk& disk) = 0;
    virtual bool isManagingRAMDisk() const = 0;
    // Lower-cased volume names.
    virtual const std::set<std::string>& autoRestoreRAMDiskNames() const = 0;
    virtual void createRAMDisk(const std::string& name, std::int64_t sizeMB) = 0;
    virtual void ejectRAMDisk(const MountedRAMDisk& disk) = 0;
    virtual void toggleRAMDiskAutoRestore(const MountedRAMDisk& disk) = 0;
    virtual bool isBenchmarking() const = 0;
    virtual const std::optional<MmapBenchmarkResult>& latestBenchmark() const = 0;
    virtual void runRAMvsDiskBenchmark(std::int64_t sampleSizeMB) = 0;
    virtual void trashCacheCategory(const ReclaimableCacheCategory& category) = 0;

    // The Rules & Settings tab (SettingsAndRulesView).
    // The login item as the system reports it, not the configuration's wish.
    virtual bool isLaunchAtLoginEnabled() const = 0;
    virtual void setLaunchAtLogin(bool enabled) = 0;
    virtual void applyWorkloadProfile(QuilWorkloadProfile profile) = 0;
    // None: the save dialog was cancelled, nothing is written.
    virtual void exportHistoryCSV(const std::optional<std::filesystem::path>& destination) = 0;
    virtual void exportJSONReport(const std::optional<std::filesystem::path>& destination) = 0;

Q_SIGNALS:
    void stateChanged();
};

}  // namespace hivelo
