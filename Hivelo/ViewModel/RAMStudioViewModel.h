#pragma once
// The application's one state owner. It lives on the main actor (the GUI thread), owns the
// engine services for the life of the process, samples memory on its interval, keeps the
// history and the alerts, saves the settings, publishes Hivelo's live status to the suite and
// shuts down safely. Screens, the tray, the HUD and the popover only read its published state
// and call its operations.
//
// Published properties store the new value first, then emit their change signal and
// publishedStateChanged(), then run their observer (config, selectedOffloadMode,
// customOffloadTargetMB, selectedTab) with the previous value. Their setters never compare; the
// writers that recompute a value on every tick assign only when it differs (operator==).
//
// The class is written in several source files: RAMStudioViewModel.cpp (construction,
// published state, settings, surfaces, toasts and shutdown), RAMStudioViewModel+Sampling.cpp
// (the loop and the tick), RAMStudioViewModel+LiveStatus.cpp (live status and derived values)
// and RAMStudioViewModel+FreezerAndOffload.cpp (the offload wave and the freezer operations);
// the forensics and budget, and disk-lab operations each get a file of their own.
#include "Hivelo/ViewModel/MainActorScheduler.h"
#include "Hivelo/ViewModel/RAMStudioServices.h"
#include "Hivelo/ViewModel/RAMStudioTab.h"

#include "HiveloCore/Configuration/HiveloConfiguration.h"
#include "HiveloCore/Insights/AppMemoryBudgetViolation.h"
#include "HiveloCore/Insights/AppMemoryTrend.h"
#include "HiveloCore/Insights/HeavyWorkloadInsight.h"
#include "HiveloCore/Insights/MemoryAlertEvent.h"
#include "HiveloCore/Insights/MemoryBaselineSnapshot.h"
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
#include "HiveloCore/Offload/OffloadProgress.h"
#include "HiveloCore/Offload/OffloadResult.h"
#include "HiveloCore/Processes/ActiveAudioProcessSet.h"
#include "HiveloCore/Processes/AppMemoryGroup.h"
#include "HiveloCore/Processes/FrozenProcessRecord.h"
#include "HiveloCore/Processes/ProcessMemoryRow.h"
#include "HiveloCore/Storage/DiskPoolAllocation.h"
#include "HiveloCore/Storage/UnmappedDiskPool.h"
#include "HiveloCore/Storage/MmapBenchmarkResult.h"
#include "HiveloCore/Storage/MountedRAMDisk.h"
#include "HiveloCore/Storage/PersistedRAMDiskSpec.h"
#include "HiveloCore/Storage/PersistedSparseDiskRecord.h"
#include "HiveloCore/Storage/PoolAllocationMode.h"
#include "HiveloCore/Storage/PoolStressReport.h"
#include "HiveloCore/Storage/PoolVerificationReport.h"
#include "HiveloCore/Storage/VirtualSparseDisk.h"
#include "QuilKit/Foundation/QuilLanguage.h"
#include "QuilKit/Suite/LiveStatus/HiveloLiveStatus.h"
#include "QuilKit/Suite/LiveStatus/TelmarLiveStatus.h"
#include "QuilKit/Suite/LiveStatus/VarnokLiveStatus.h"
#include "HiveloCore/Configuration/QuilWorkloadProfile.h"
#include "HiveloCore/Insights/AppMemoryBudgetAction.h"
#include "HiveloCore/Insights/AppMemoryBudgetRule.h"
#include "HiveloCore/Insights/AppMemorySamplePoint.h"
#include "QuilKit/Suite/QuilSuiteApp.h"
#include "QuilKit/Suite/QuilSuiteCommandBus.h"
#include "platform/app_activation.h"

#include <QObject>

#include <chrono>
#include <cstdint>
#include <exception>
#include <filesystem>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <string_view>
#include <vector>

namespace quil {
class QuilPasteboard;
}

namespace hivelo {

// A point on the screen, in screen points.
struct ScreenPoint {
    double x = 0;
    double y = 0;

    bool operator==(const ScreenPoint&) const = default;
};

// One idle browser renderer the user may freeze, with the application it belongs to.
struct FreezableBrowserRenderer {
    AppMemoryGroup group;
    ProcessMemoryRow process;

    bool operator==(const FreezableBrowserRenderer&) const = default;
};

class RAMStudioViewModel final : public QObject {
    Q_OBJECT

public:
    static constexpr std::size_t kHistoryLimit = 360;
    static constexpr std::size_t kAlertLimit = 12;
    static constexpr std::int64_t kProcessScanMinimumBytes = 8'000'000;
    static constexpr double kSiblingStatusMaxAgeSeconds = 18;
    static constexpr std::chrono::milliseconds kToastDuration{3'200};
    static constexpr std::int64_t kDiffMinimumDeltaBytes = 5'000'000;
    static constexpr std::int64_t kDiffMaxRowsPerDirection = 10;
    static constexpr std::int64_t kMinimumOffloadTargetMB = 512;
    static constexpr std::int64_t kRendererMinimumBytes = 150'000'000;
    // How long the safe shutdown waits for a cancelled offload wave to give its memory back,
    // and then for the cancelled disk work to finish or undo what it made.
    static constexpr std::chrono::milliseconds kShutdownWaveWait{10'000};

    using TelemetryCallback =
        std::function<void(const VirtualMemorySnapshot&, const std::vector<MemoryHistoryPoint>&, const HiveloConfiguration&)>;
    using ConfigCallback = std::function<void(const HiveloConfiguration&)>;
    using RequestCallback = std::function<void()>;

    // Loads the settings and the persisted lists, takes a first sample and starts the pressure
    // observer, the sampling loop and a first tick with a process scan. Call on the main actor.
    RAMStudioViewModel(std::shared_ptr<MainActorScheduler> scheduler, std::shared_ptr<RAMStudioServices> services,
                       QObject* parent = nullptr);
    // Stops the pressure observer and the long-lived tasks; nothing posted afterwards runs.
    ~RAMStudioViewModel() override;
    RAMStudioViewModel(const RAMStudioViewModel&) = delete;
    RAMStudioViewModel& operator=(const RAMStudioViewModel&) = delete;

    // MARK: Published state

    const VirtualMemorySnapshot& snapshot() const { return snapshot_; }
    const std::vector<MemoryHistoryPoint>& history() const { return history_; }
    const std::vector<AppMemoryGroup>& appGroups() const { return appGroups_; }
    const std::map<std::string, AppMemoryTrend>& appTrends() const { return appTrends_; }
    const std::vector<HeavyWorkloadInsight>& workloadInsights() const { return workloadInsights_; }
    const std::vector<MemoryAlertEvent>& activeAlerts() const { return activeAlerts_; }
    const std::vector<FrozenProcessRecord>& frozenRecords() const { return frozenRecords_; }
    const MemoryAdvisorSummary& advisorSummary() const { return advisorSummary_; }
    std::int64_t selfFootprintBytes() const { return selfFootprintBytes_; }
    const ActiveAudioProcessSet& activeAudio() const { return activeAudio_; }
    const std::optional<MemoryBaselineSnapshot>& memoryBaseline() const { return memoryBaseline_; }
    const std::optional<MemoryDiffReport>& latestDiffReport() const { return latestDiffReport_; }
    const UnifiedMemoryFitReport& aiFitReport() const { return aiFitReport_; }
    const std::vector<AppMemoryBudgetViolation>& activeBudgetViolations() const { return activeBudgetViolations_; }
    const std::optional<std::string>& inspectedGroupID() const { return inspectedGroupID_; }
    bool isVersionLogsSheetPresented() const { return isVersionLogsSheetPresented_; }
    const std::optional<quil::VarnokLiveStatus>& suiteVarnokStatus() const { return suiteVarnokStatus_; }
    const std::optional<quil::TelmarLiveStatus>& suiteTelmarStatus() const { return suiteTelmarStatus_; }
    bool isOffloading() const { return isOffloading_; }
    const std::optional<OffloadProgress>& offloadProgress() const { return offloadProgress_; }
    const std::optional<quil::HiveloOffloadLiveProgress>& activeOffloadBanner() const { return activeOffloadBanner_; }
    const std::vector<OffloadResult>& offloadHistory() const { return offloadHistory_; }
    OffloadMode selectedOffloadMode() const { return selectedOffloadMode_; }
    double customOffloadTargetMB() const { return customOffloadTargetMB_; }
    const std::vector<DiskPoolAllocation>& activeDiskPools() const { return activeDiskPools_; }
    // Saved pools the last restore kept but could not map, with the reason, in their saved order.
    const std::vector<UnmappedDiskPool>& unmappedDiskPools() const { return unmappedDiskPools_; }
    const std::map<std::string, PoolVerificationReport>& poolVerifications() const { return poolVerifications_; }
    const std::map<std::string, PoolStressReport>& poolStressReports() const { return poolStressReports_; }
    const std::optional<std::string>& isStressTestingPoolID() const { return isStressTestingPoolID_; }
    const std::vector<MountedStorageVolume>& mountedVolumes() const { return mountedVolumes_; }
    const std::vector<VirtualSparseDisk>& virtualSparseDisks() const { return virtualSparseDisks_; }
    bool isManagingSparseDisk() const { return isManagingSparseDisk_; }
    const std::vector<ReclaimableCacheCategory>& reclaimableCaches() const { return reclaimableCaches_; }
    bool isScanningCaches() const { return isScanningCaches_; }
    bool isCreatingPool() const { return isCreatingPool_; }
    bool isBenchmarking() const { return isBenchmarking_; }
    const std::optional<MmapBenchmarkResult>& latestBenchmark() const { return latestBenchmark_; }
    const std::vector<MountedRAMDisk>& mountedRAMDisks() const { return mountedRAMDisks_; }
    bool isManagingRAMDisk() const { return isManagingRAMDisk_; }
    bool isLaunchAtLoginEnabled() const { return isLaunchAtLoginEnabled_; }
    const std::set<std::string>& autoMountSparseDiskPaths() const { return autoMountSparseDiskPaths_; }
    const std::set<std::string>& autoRestoreRAMDiskNames() const { return autoRestoreRAMDiskNames_; }
    bool isStudioWindowVisible() const { return isStudioWindowVisible_; }
    bool isPopoverVisible() const { return isPopoverVisible_; }
    bool isFloatingHUDVisible() const { return isFloatingHUDVisible_; }
    RAMStudioTab selectedTab() const { return selectedTab_; }
    quil::QuilLanguage language() const { return language_; }
    bool isPaused() const { return isPaused_; }
    const HiveloConfiguration& config() const { return config_; }
    const std::optional<std::string>& toastMessage() const { return toastMessage_; }
    bool toastIsError() const { return toastIsError_; }

    void setSnapshot(VirtualMemorySnapshot value);
    void setHistory(std::vector<MemoryHistoryPoint> value);
    void setAppGroups(std::vector<AppMemoryGroup> value);
    void setAppTrends(std::map<std::string, AppMemoryTrend> value);
    void setWorkloadInsights(std::vector<HeavyWorkloadInsight> value);
    void setActiveAlerts(std::vector<MemoryAlertEvent> value);
    void setFrozenRecords(std::vector<FrozenProcessRecord> value);
    void setAdvisorSummary(MemoryAdvisorSummary value);
    void setSelfFootprintBytes(std::int64_t value);
    void setActiveAudio(ActiveAudioProcessSet value);
    void setMemoryBaseline(std::optional<MemoryBaselineSnapshot> value);
    void setLatestDiffReport(std::optional<MemoryDiffReport> value);
    void setAiFitReport(UnifiedMemoryFitReport value);
    void setActiveBudgetViolations(std::vector<AppMemoryBudgetViolation> value);
    void setInspectedGroupID(std::optional<std::string> value);
    void setIsVersionLogsSheetPresented(bool value);
    void setSuiteVarnokStatus(std::optional<quil::VarnokLiveStatus> value);
    void setSuiteTelmarStatus(std::optional<quil::TelmarLiveStatus> value);
    void setIsOffloading(bool value);
    void setOffloadProgress(std::optional<OffloadProgress> value);
    void setActiveOffloadBanner(std::optional<quil::HiveloOffloadLiveProgress> value);
    void setOffloadHistory(std::vector<OffloadResult> value);
    void setSelectedOffloadMode(OffloadMode value);
    void setCustomOffloadTargetMB(double value);
    void setActiveDiskPools(std::vector<DiskPoolAllocation> value);
    void setUnmappedDiskPools(std::vector<UnmappedDiskPool> value);
    void setPoolVerifications(std::map<std::string, PoolVerificationReport> value);
    void setPoolStressReports(std::map<std::string, PoolStressReport> value);
    void setIsStressTestingPoolID(std::optional<std::string> value);
    void setMountedVolumes(std::vector<MountedStorageVolume> value);
    void setVirtualSparseDisks(std::vector<VirtualSparseDisk> value);
    void setIsManagingSparseDisk(bool value);
    // The result of a scan: the list is only ever set from one, so it marks a scan as done.
    void setReclaimableCaches(std::vector<ReclaimableCacheCategory> value);
    void setIsScanningCaches(bool value);
    void setIsCreatingPool(bool value);
    void setIsBenchmarking(bool value);
    void setLatestBenchmark(std::optional<MmapBenchmarkResult> value);
    void setMountedRAMDisks(std::vector<MountedRAMDisk> value);
    void setIsManagingRAMDisk(bool value);
    void setIsLaunchAtLoginEnabled(bool value);
    void setAutoMountSparseDiskPaths(std::set<std::string> value);
    void setAutoRestoreRAMDiskNames(std::set<std::string> value);
    void setIsStudioWindowVisible(bool value);
    void setIsPopoverVisible(bool value);
    void setIsFloatingHUDVisible(bool value);
    void setSelectedTab(RAMStudioTab value);
    void setLanguage(quil::QuilLanguage value);
    void setIsPaused(bool value);
    void setConfig(HiveloConfiguration value);
    void setToastMessage(std::optional<std::string> value);
    void setToastIsError(bool value);

    // One assignment of `config` changed in place by `change`.
    void modifyConfig(const std::function<void(HiveloConfiguration&)>& change);

    // MARK: Other state

    const HardwareMemoryProfile& hardwareProfile() const { return hardwareProfile_; }
    RAMStudioServices& services() const { return *services_; }
    const std::vector<DiskPoolAllocation>& persistedDiskPools() const { return persistedDiskPools_; }
    const std::vector<PersistedSparseDiskRecord>& persistedSparseDisks() const { return persistedSparseDisks_; }
    const std::vector<PersistedRAMDiskSpec>& persistedRAMDiskSpecs() const { return persistedRAMDiskSpecs_; }

    // MARK: Disk lab (RAMStudioViewModel+DiskLab.cpp)

    // Once per launch: lists the storage and the disk images, reconciles the sparse-disk
    // records and, with auto-restore on, maps the saved pools, mounts the bundles marked for it
    // and re-creates the pinned RAM disks. Shows nothing and logs nothing.
    void restorePersistentStorageAndDisksOnLaunch();
    // Coalesces bursts of volume notifications into one refresh after kVolumeRefreshDebounce.
    void scheduleStorageAndVirtualDisksRefresh();
    // Relists everything off the main actor; only the newest refresh's result is applied.
    void refreshAllStorageAndVirtualDisks();
    void refreshMountedVolumes() { refreshAllStorageAndVirtualDisks(); }
    void selectStorageVolume(const MountedStorageVolume& volume);
    // The shell shows the folder dialog (with these texts) and hands over the chosen folder;
    // none when the dialog was cancelled, which changes nothing.
    std::string poolDirectoryPanelPrompt() const;
    std::string poolDirectoryPanelMessage() const;
    void choosePoolDirectory(const std::optional<std::string>& chosenFolder);
    // The effective pool folder, the default and legacy ones, then each volume's pool folder.
    static std::vector<std::filesystem::path> buildKnownPoolDirectories(
        const std::filesystem::path& effectiveDir, const std::vector<MountedStorageVolume>& volumes);

    void createDiskPool(const std::string& name, std::int64_t sizeMB, PoolAllocationMode mode);
    void verifyDiskPool(const DiskPoolAllocation& pool);
    void stressWriteDiskPool(const DiskPoolAllocation& pool, std::int64_t megabytes);
    // Ignored while a verification or stress write of that pool runs.
    void releaseDiskPool(const DiskPoolAllocation& pool);
    // Forgets the saved record of a pool that is not mapped; deletes its file only when that is
    // a pool file of ours in one of the known pool folders. A file that cannot be deleted keeps
    // the record and shows the failure.
    void releaseUnmappedDiskPool(const UnmappedDiskPool& pool);
    bool isVerifyingPool(const std::string& poolID) const { return verifyingPoolIDs_.count(poolID) > 0; }

    void runRAMvsDiskBenchmark(std::int64_t sampleSizeMB);

    void createRAMDisk(const std::string& name, std::int64_t sizeMB);
    void ejectRAMDisk(const MountedRAMDisk& disk);

    void createVirtualSparseDisk(const std::string& name, std::int64_t sizeGB);
    void toggleMountSparseDisk(const VirtualSparseDisk& disk);
    void compactVirtualSparseDisk(const VirtualSparseDisk& disk);
    void deleteVirtualSparseDisk(const VirtualSparseDisk& disk);

    bool isSparseDiskAutoRestoreEnabled(const VirtualSparseDisk& disk) const;
    void toggleSparseDiskAutoRestore(const VirtualSparseDisk& disk);
    bool isRAMDiskAutoRestoreEnabled(const MountedRAMDisk& disk) const;
    void toggleRAMDiskAutoRestore(const MountedRAMDisk& disk);

    // One record per canonical bundle path (the later record wins): records whose bundle is
    // gone are dropped unless it lies on a volume that is not mounted now; found bundles without
    // a record get one, marked for auto-mount when mounted. Newest first.
    static std::vector<PersistedSparseDiskRecord> reconcilePersistedSparseRecords(
        const std::vector<PersistedSparseDiskRecord>& existing, const std::vector<VirtualSparseDisk>& discovered);
    // Whether a pinned RAM disk counts as there: a present name (lower case) equals the key or
    // begins with the key and one space ("scratch 1" covers "scratch").
    static bool isRAMDiskSpecPresent(const std::string& lowercasedKey, const std::set<std::string>& presentNames);

    static constexpr std::chrono::milliseconds kVolumeRefreshDebounce{450};

    // Installed by the application shell; until then nothing is called. Called on the main actor.
    void setOnTelemetryUpdated(TelemetryCallback callback) { onTelemetryUpdated_ = std::move(callback); }
    void setOnConfigUpdated(ConfigCallback callback) { onConfigUpdated_ = std::move(callback); }
    void setOnOpenStudioRequested(RequestCallback callback) { onOpenStudioRequested_ = std::move(callback); }
    void setOnToggleFloatingHUDRequested(RequestCallback callback) {
        onToggleFloatingHUDRequested_ = std::move(callback);
    }

    // MARK: Derived values (computed on every read)

    // Low-power mode is set and neither the studio window, the popover nor the HUD is shown.
    bool isInLowPowerBackgroundMode() const;
    std::int64_t totalReclaimedFromFrozenAppsBytes() const;
    int suspectedLeakCount() const;
    std::vector<FreezableBrowserRenderer> freezableBrowserRendererProcesses() const;
    int freezableBrowserRendererCount() const;
    std::int64_t freezableBrowserRendererBytes() const;
    DynamicLimitsProfile dynamicLimits() const;
    std::int64_t maxSafeDiskPoolMB() const;
    std::int64_t maxSafeRAMDiskMB() const;
    std::int64_t maxSafeSparseDiskGB() const;
    // The loop's wait: the interval clamped to 1...10 s (NaN: 10), stretched in low-power mode
    // to the larger of 2.5 times that and 5 s.
    std::chrono::nanoseconds samplingInterval() const;

    // MARK: Surfaces, pause and refresh

    void setStudioWindowVisible(bool visible);
    void setPopoverVisible(bool visible);
    void toggleFloatingHUD();
    // `origin` is the HUD panel's position as the shell reports it.
    void updateFloatingHUDState(bool isVisible, std::optional<ScreenPoint> origin, bool persist);
    void saveFloatingHUDOrigin(ScreenPoint origin);
    void togglePause();
    void refreshNow();
    // The text of the current language.
    std::string t(std::string_view en, std::string_view tr) const;

    // MARK: Toasts and shutdown

    void showToast(std::string message, bool isError);
    bool hasActiveBlockingWork() const;
    // The quit's "cancel the task": stops the offload wave and every blocking disk operation
    // (pool creation, stress write, benchmark, virtual and RAM disks) at its next check. Each
    // finishes or undoes what it made, then clears its busy flag on the main actor as usual; a
    // cancelled operation shows no toast.
    void cancelAllBlockingWork();
    // Cancels the blocking work and waits for it (bounded), saves the settings, thaws every
    // process this application froze, detaches the pools (their files stay) and removes the
    // live status. The view model does nothing afterwards.
    void performSafeShutdownCleanup();

    // MARK: Smart offload (RAMStudioViewModel+FreezerAndOffload.cpp)

    static constexpr std::size_t kOffloadHistoryLimit = 60;
    static constexpr std::chrono::milliseconds kOffloadPeerNotifyInterval{160};
    static constexpr std::chrono::seconds kOffloadSummaryDuration{8};

    // Starts one wave and returns; a request while a wave runs is dropped. No mode takes the
    // selected one, no target the custom target rounded to whole MiB.
    void runOffload(std::optional<OffloadMode> mode = std::nullopt, std::optional<std::int64_t> targetMB = std::nullopt);
    // The wave stops at its next check and still reports its result.
    void cancelOffload();

    // MARK: Freezing and thawing

    // Each reports its outcome in a toast; the freeze service decides what may be signalled.
    void freezeGroup(const AppMemoryGroup& group);
    void thawGroup(const AppMemoryGroup& group);
    void freezeSingleProcess(const ProcessMemoryRow& process, const AppMemoryGroup& group);
    void thawSingleProcess(const ProcessMemoryRow& process);
    void thawAllFrozenApps();
    // Adds the group's application to the protected list, or takes it out (exact match).
    void toggleWhitelist(const AppMemoryGroup& group);

    // MARK: Alerts, language, login item, baselines and companion actions
    // (RAMStudioViewModel+Actions.cpp)

    static constexpr int kAdvisorFreezeLimit = 3;
    static constexpr std::int64_t kAdvisorOffloadTargetMB = 2048;
    static constexpr std::int64_t kInsightRendererMinimumMB = 150;

    // Where copied reports and commands go; the shell installs the desktop's clipboard. Without
    // one nothing can be copied and the copy operations say so.
    void setPasteboard(std::shared_ptr<quil::QuilPasteboard> pasteboard) { pasteboard_ = std::move(pasteboard); }

    void dismissAlert(const MemoryAlertEvent& alert);
    void clearAllAlerts();
    // The language menu's choice: the interface language, the kit's preference and the
    // configuration (none while the kit follows the system language).
    void chooseLanguage(quil::QuilLanguage language);
    // Turkish from any language but Turkish, English from Turkish.
    void toggleLanguage();
    void setLaunchAtLogin(bool enabled);
    void captureMemoryBaseline();
    void clearMemoryBaseline();
    void copyDiffMarkdownReport();
    void openCompanionApp(quil::QuilSuiteApp app);
    void performWorkloadInsightAction(const HeavyWorkloadInsight& insight);
    void executeAdvisorAction();

    // MARK: Heavy-workload preparation and app forensics (RAMStudioViewModel+Forensics.cpp)

    static constexpr std::size_t kPrepMaxApps = 10;
    static constexpr std::int64_t kPrepRendererMinimumBytes = 150'000'000;
    static constexpr double kPagingCulpritMinimumRate = 4.0;
    static constexpr double kPagingCulpritRateTolerance = 0.5;
    static constexpr std::size_t kPagingCulpritLimit = 3;
    static constexpr std::size_t kForensicsChildRowLimit = 20;

    void prepareForHeavyWorkload();
    // At most three groups paging in at 4 per second or more, the heaviest pagers first.
    std::vector<AppMemoryGroup> topPagingCulprits() const;
    std::int64_t totalNeuralFootprintBytes() const;
    // The group the inspector shows, while it is still listed.
    std::optional<AppMemoryGroup> inspectedGroup() const;
    void inspectAppGroup(const AppMemoryGroup& group);
    void closeAppInspector();
    std::vector<AppMemorySamplePoint> sampleHistory(const std::string& groupID) const;
    // The report copyAppForensicsMarkdown puts on the pasteboard.
    std::string makeAppForensicsMarkdown(const AppMemoryGroup& group) const;
    void copyAppForensicsMarkdown(const AppMemoryGroup& group);

    // MARK: Budget rules (RAMStudioViewModel+Budgets.cpp)

    static constexpr std::int64_t kBudgetRendererMinimumBytes = 120'000'000;

    // The first rule naming the group by id, or by display name ignoring case; enabled or not.
    std::optional<AppMemoryBudgetRule> budgetRule(const AppMemoryGroup& group) const;
    bool isOverBudget(const AppMemoryGroup& group) const;
    // Adds a rule, or replaces the rule of that group id (same id and place, switched on).
    void upsertBudgetRule(const std::string& groupID, const std::string& displayName, std::int64_t maxMemoryMB,
                          AppMemoryBudgetAction action);
    void removeBudgetRule(std::string id);
    void toggleBudgetRule(std::string id);
    // On every tick that scanned processes, after the automatic freezer.
    void evaluateAppBudgetRules(const std::vector<AppMemoryGroup>& groups);

    // MARK: Exports and workload profiles (RAMStudioViewModel+Exports.cpp)

    // The screens ask for the file; none means the user cancelled and nothing happens. The file
    // is replaced atomically; a failure is an error toast and leaves it as it was.
    void exportHistoryCSV(const std::optional<std::filesystem::path>& destination);
    void exportJSONReport(const std::optional<std::filesystem::path>& destination);
    void copyShellCommand(const std::string& command);
    void applyWorkloadProfile(QuilWorkloadProfile profile);

    // MARK: Swap-headroom cache rescue (RAMStudioViewModel+Exports.cpp)

    void scanReclaimableCaches();
    // Moves what the category's folder holds to the Trash, then scans again.
    void trashCacheCategory(const ReclaimableCacheCategory& category);

    // MARK: Automatic and bulk freezing

    static constexpr double kIdleWeightCapSeconds = 1800;
    static constexpr double kIdleWeightSeconds = 600;
    static constexpr std::int64_t kRendererFloorMB = 64;

    // On every tick that scanned processes; nothing while auto-freeze is off or a wave runs.
    void evaluateAutoFreezeIfNeeded(const VirtualMemorySnapshot& snapshot, const std::vector<AppMemoryGroup>& groups);
    // The desktop activated an application: it counts as active now and, with auto-thaw on
    // focus, what was frozen of it resumes.
    void handleApplicationActivated(const std::optional<std::string>& bundleIdentifier, std::int32_t pid,
                                    const std::optional<std::string>& name);
    // Freezes the best-ranked idle applications, at least one.
    void freezeTopIdleApps(int limit);
    // Freezes idle browser renderers of at least `minimumMB` (never below 64 MiB).
    void freezeIdleBrowserRenderers(std::int64_t minimumMB);

    // MARK: Suite commands (RAMStudioViewModel+SuiteCommands.cpp)

    static constexpr std::int64_t kSuiteGentleOffloadMB = 1024;
    static constexpr std::int64_t kSuiteBalancedOffloadMB = 2048;
    // User-perceived characters of a sibling's text that a toast or the log shows.
    static constexpr std::size_t kSuiteDisplayTextLimit = 80;

    // One command of a sibling, as the listener started at construction hands it over; returns
    // without waiting for the work it starts.
    void handleSuiteCommand(const quil::QuilSuiteCommandEnvelope& envelope);
    // A sibling's text made fit to show and log: control characters dropped, length capped.
    static std::string suiteDisplayText(std::string_view text);

    // MARK: Live status

    void publishAndSyncSuiteTelemetry(bool notifyPeers);
    void dismissOffloadBanner();
    // "+1.5 KB", "-2.0 MB", "0 B".
    static std::string signedBytes(std::int64_t delta);
    // A path as the view model compares paths: standardised, symbolic links resolved.
    static std::string canonicalPath(const std::string& path);

Q_SIGNALS:
    void snapshotChanged();
    void historyChanged();
    void appGroupsChanged();
    void appTrendsChanged();
    void workloadInsightsChanged();
    void activeAlertsChanged();
    void frozenRecordsChanged();
    void advisorSummaryChanged();
    void selfFootprintBytesChanged();
    void activeAudioChanged();
    void memoryBaselineChanged();
    void latestDiffReportChanged();
    void aiFitReportChanged();
    void activeBudgetViolationsChanged();
    void inspectedGroupIDChanged();
    void isVersionLogsSheetPresentedChanged();
    void suiteVarnokStatusChanged();
    void suiteTelmarStatusChanged();
    void isOffloadingChanged();
    void offloadProgressChanged();
    void activeOffloadBannerChanged();
    void offloadHistoryChanged();
    void selectedOffloadModeChanged();
    void customOffloadTargetMBChanged();
    void activeDiskPoolsChanged();
    void unmappedDiskPoolsChanged();
    void poolVerificationsChanged();
    void poolStressReportsChanged();
    void isStressTestingPoolIDChanged();
    void mountedVolumesChanged();
    void virtualSparseDisksChanged();
    void isManagingSparseDiskChanged();
    void reclaimableCachesChanged();
    void isScanningCachesChanged();
    void isCreatingPoolChanged();
    void isBenchmarkingChanged();
    void latestBenchmarkChanged();
    void mountedRAMDisksChanged();
    void isManagingRAMDiskChanged();
    void isLaunchAtLoginEnabledChanged();
    void autoMountSparseDiskPathsChanged();
    void autoRestoreRAMDiskNamesChanged();
    void isStudioWindowVisibleChanged();
    void isPopoverVisibleChanged();
    void isFloatingHUDVisibleChanged();
    void selectedTabChanged();
    void languageChanged();
    void isPausedChanged();
    void configChanged();
    void toastMessageChanged();
    void toastIsErrorChanged();
    // After every assignment of any published property, for observers of the whole object.
    void publishedStateChanged();

private:
    // What the reading half of a tick hands back; the groups, trends and audio only when it
    // scanned processes.
    struct SampleReading {
        VirtualMemorySnapshot snapshot;
        std::optional<std::vector<AppMemoryGroup>> groups;
        std::optional<std::map<std::string, AppMemoryTrend>> trends;
        std::int64_t selfFootprintBytes = 0;
        std::optional<ActiveAudioProcessSet> activeAudio;
    };

    template <class T>
    void publish(T& storage, T value, void (RAMStudioViewModel::*changed)());
    template <class T>
    void publishIfDifferent(T& storage, T value, void (RAMStudioViewModel::*changed)());

    // A job that runs only while this view model exists and has not shut down.
    MainActorScheduler::Job guarded(std::function<void(RAMStudioViewModel&)> body) const;
    platform::dates::TimePoint now() const { return scheduler_->now(); }

    // Observers of the published properties.
    void configDidChange(const HiveloConfiguration& previous);
    void selectedOffloadModeDidChange();
    void customOffloadTargetMBDidChange();
    void selectedTabDidChange();

    void handlePressureTransition(MemoryPressureLevel level);
    void startForcedTick();

    // Sampling (RAMStudioViewModel+Sampling.cpp).
    void startSamplingLoop();
    void samplingLoopIteration(const TaskHandle& task);
    void samplingLoopWake(const TaskHandle& task);
    // `completion` runs on the main actor when the tick is done, or at once when another tick
    // is in flight and this one is dropped.
    void performSampleTick(bool forceProcessScan, std::function<void()> completion = {});
    bool shouldScanProcesses(std::int64_t tickNumber, bool forceProcessScan) const;
    void applySampleReading(SampleReading reading);
    std::optional<std::vector<FrozenProcessRecord>> readFrozenRecords();
    void applyOffloadProgress(OffloadProgress report);
    void completeOffload(OffloadResult result);
    // Publishes what the freeze service holds now, unless its file cannot be read.
    void reloadFrozenRecords();
    // A freezer operation that could not use the frozen-process file: logged and shown.
    void reportFreezerFailure(const std::string& logPrefix, const ProcessFreezeError& error);
    // As reportFreezerFailure, for a thaw, after reading the records again: it may have resumed
    // and written the rest before it failed.
    void reportThawFailure(const std::string& logPrefix, const ProcessFreezeError& error);
    // A thaw's toast (none when `en` is empty); the records it kept, with why, are named after
    // it, and the toast is then an error.
    void showThawToast(const std::string& en, const std::string& tr, bool isError,
                       const std::vector<KeptRecord>& kept);
    // Suite commands and desktop activations, both delivered on the main actor.
    void startSuiteCommandListener();
    void startActivationWatch();
    void startSuiteOffload(OffloadMode mode, std::int64_t targetMB);
    void freezeSuitePID(const quil::QuilSuiteCommandEnvelope& envelope);

    void log(std::string_view category, std::string_view message) const;

    // Budget rules: the alert of one violation at the front of the list, which keeps 12.
    void raiseBudgetAlert(const AppMemoryBudgetViolation& violation, bool noTabFrozen);
    void insertAlert(MemoryAlertEvent alert);
    // Puts the text on the pasteboard; false (with an error toast) when there is none.
    bool copyToPasteboard(const std::string& text);
    void writeExport(const std::filesystem::path& destination, const std::function<std::string()>& makeContents,
                     std::string_view successEN, std::string_view successTR);

    std::shared_ptr<MainActorScheduler> scheduler_;
    std::shared_ptr<RAMStudioServices> services_;
    // Jobs hold it weakly; it goes with the view model and at the safe shutdown.
    std::shared_ptr<int> life_ = std::make_shared<int>(0);

    // Published properties, in declaration order.
    VirtualMemorySnapshot snapshot_;
    std::vector<MemoryHistoryPoint> history_;
    std::vector<AppMemoryGroup> appGroups_;
    std::map<std::string, AppMemoryTrend> appTrends_;
    std::vector<HeavyWorkloadInsight> workloadInsights_;
    std::vector<MemoryAlertEvent> activeAlerts_;
    std::vector<FrozenProcessRecord> frozenRecords_;
    MemoryAdvisorSummary advisorSummary_;
    std::int64_t selfFootprintBytes_ = 0;
    ActiveAudioProcessSet activeAudio_ = ActiveAudioProcessSet::empty();
    std::optional<MemoryBaselineSnapshot> memoryBaseline_;
    std::optional<MemoryDiffReport> latestDiffReport_;
    UnifiedMemoryFitReport aiFitReport_;
    std::vector<AppMemoryBudgetViolation> activeBudgetViolations_;
    std::optional<std::string> inspectedGroupID_;
    bool isVersionLogsSheetPresented_ = false;
    std::optional<quil::VarnokLiveStatus> suiteVarnokStatus_;
    std::optional<quil::TelmarLiveStatus> suiteTelmarStatus_;
    bool isOffloading_ = false;
    std::optional<OffloadProgress> offloadProgress_;
    std::optional<quil::HiveloOffloadLiveProgress> activeOffloadBanner_;
    std::vector<OffloadResult> offloadHistory_;
    OffloadMode selectedOffloadMode_ = OffloadMode::balancedPulse;
    double customOffloadTargetMB_ = 4096;
    std::vector<DiskPoolAllocation> activeDiskPools_;
    std::vector<UnmappedDiskPool> unmappedDiskPools_;
    std::map<std::string, PoolVerificationReport> poolVerifications_;
    std::map<std::string, PoolStressReport> poolStressReports_;
    std::optional<std::string> isStressTestingPoolID_;
    std::vector<MountedStorageVolume> mountedVolumes_;
    std::vector<VirtualSparseDisk> virtualSparseDisks_;
    bool isManagingSparseDisk_ = false;
    std::vector<ReclaimableCacheCategory> reclaimableCaches_;
    bool isScanningCaches_ = false;
    bool isCreatingPool_ = false;
    bool isBenchmarking_ = false;
    std::optional<MmapBenchmarkResult> latestBenchmark_;
    std::vector<MountedRAMDisk> mountedRAMDisks_;
    bool isManagingRAMDisk_ = false;
    bool isLaunchAtLoginEnabled_ = false;
    std::set<std::string> autoMountSparseDiskPaths_;
    std::set<std::string> autoRestoreRAMDiskNames_;
    bool isStudioWindowVisible_ = true;
    bool isPopoverVisible_ = false;
    bool isFloatingHUDVisible_ = false;
    RAMStudioTab selectedTab_ = RAMStudioTab::overview;
    quil::QuilLanguage language_ = quil::QuilLanguage::en;
    bool isPaused_ = false;
    HiveloConfiguration config_;
    std::optional<std::string> toastMessage_;
    bool toastIsError_ = false;

    // Other stored properties.
    HardwareMemoryProfile hardwareProfile_;
    TelemetryCallback onTelemetryUpdated_;
    ConfigCallback onConfigUpdated_;
    RequestCallback onOpenStudioRequested_;
    RequestCallback onToggleFloatingHUDRequested_;
    std::vector<DiskPoolAllocation> persistedDiskPools_;
    std::vector<PersistedSparseDiskRecord> persistedSparseDisks_;
    std::vector<PersistedRAMDiskSpec> persistedRAMDiskSpecs_;

    // Disk lab (RAMStudioViewModel+DiskLab.cpp).
    struct StorageListing;
    struct LaunchRestore;
    // Off the main actor: the attached images, volumes, virtual disks, RAM disks and, when given
    // the saved records, the restored pools.
    static void listStorage(StorageListing& listing, RAMStudioServices& services, const std::filesystem::path& effectiveDir,
                            const std::vector<std::string>& recordedBundles,
                            const std::vector<DiskPoolAllocation>* poolsToRestore);
    void applyStorageListing(const StorageListing& listing, bool reconcileOnlyWhenChanged);
    void applyLaunchRestore(std::shared_ptr<StorageListing> listing, std::vector<DiskPoolAllocation> poolsAtStart,
                            bool autoRestore);
    void runLaunchRestoreStep(std::shared_ptr<LaunchRestore> restore);
    void finishLaunchRestore(bool changed);
    void upsertPersistedDiskPool(const DiskPoolAllocation& pool);
    void upsertPersistedSparseDisk(PersistedSparseDiskRecord record);
    void upsertPersistedRAMDiskSpec(PersistedRAMDiskSpec spec);
    void syncAutoRestoreIndicators();
    // Runs `work` off the main actor and `apply` with its outcome on the main actor while the
    // view model exists; `task` (when given) is finished once the outcome is posted, so a quit
    // waiting on it sees the apply queued.
    void runDiskWork(TaskPriority priority, std::function<void()> work,
                     std::function<void(RAMStudioViewModel&, std::exception_ptr)> apply, TaskHandle task = {});
    // Every listing takes the next number; only the newest one's lists are applied.
    std::uint64_t storageGeneration_ = 0;
    std::multiset<std::string> verifyingPoolIDs_;
    TaskHandle samplingTask_;
    TaskHandle offloadTask_;
    // The blocking disk operations, one at a time each (their busy flags say so).
    TaskHandle poolCreationTask_;
    TaskHandle poolStressTask_;
    TaskHandle benchmarkTask_;
    TaskHandle sparseDiskTask_;
    TaskHandle ramDiskTask_;
    TaskHandle offloadBannerDismissTask_;
    TaskHandle volumeRefreshDebounceTask_;
    platform::dates::TimePoint lastOffloadPeerNotifyAt_ = platform::dates::TimePoint::min();
    quil::QuilSuiteObservationToken suiteCommandListener_;
    // None without X11 activation events; auto-thaw on focus then never fires.
    std::unique_ptr<platform::ActivationWatch> activationWatch_;
    TaskHandle toastDismissTask_;
    bool isBootstrapping_ = true;
    std::int64_t tickCounter_ = 0;
    bool isSamplingInFlight_ = false;
    // The frozen-process file could not be read on the last try; logged once per streak.
    bool frozenStateUnreadable_ = false;
    // Auto-thaw on focus: per application (its activity key), the kept records it was last told
    // of, so that the same ones are not told again at every focus.
    std::map<std::string, std::vector<FrozenProcessRecord>> keptToldOnFocus_;
    std::shared_ptr<quil::QuilPasteboard> pasteboard_;
};

template <class T>
void RAMStudioViewModel::publish(T& storage, T value, void (RAMStudioViewModel::*changed)()) {
    storage = std::move(value);
    Q_EMIT(this->*changed)();
    Q_EMIT publishedStateChanged();
}

template <class T>
void RAMStudioViewModel::publishIfDifferent(T& storage, T value, void (RAMStudioViewModel::*changed)()) {
    if (storage == value) return;
    publish(storage, std::move(value), changed);
}

}  // namespace hivelo
