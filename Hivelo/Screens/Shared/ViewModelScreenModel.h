/*
 * Declares the adapter that puts the StudioScreenModel interface the screens bind to on top of a
 * RAMStudioViewModel held by reference, so the widgets never name the view model type. Most
 * getters hand out const references, so screens read without copying. Beyond the interface, the
 * class keeps two pieces of its own state for the App Freezer rows. One is the start time of each
 * process last listed, so a pid that now belongs to a different process can be caught before a row
 * acts on it. The other is a list of background threads, each with a completion flag.
 */
#pragma once
// The screens' model over the application's view model: reads go to its published state, calls
// to its operations, and its publishedStateChanged() becomes stateChanged().
#include "Hivelo/Screens/Shared/StudioScreenModel.h"

#include <atomic>
#include <cstdint>
#include <map>
#include <memory>
#include <span>
#include <thread>

namespace hivelo {

// A forward declaration is enough because the class stores only a reference; the full definition
// is needed only where its members are called.
class RAMStudioViewModel;

// Marked final, so no subclass can change these overrides. Q_OBJECT means moc must process this
// header to generate the meta-object code that signals such as stateChanged() need.
class ViewModelScreenModel final : public StudioScreenModel {
    Q_OBJECT
public:
    // The view model must outlive this object.
    explicit ViewModelScreenModel(RAMStudioViewModel& viewModel, QObject* parent = nullptr);

    quil::QuilLanguage language() const override;
    const VirtualMemorySnapshot& snapshot() const override;
    const std::vector<MemoryHistoryPoint>& history() const override;
    const HiveloConfiguration& config() const override;
    // Takes the configuration by value, so a caller can move a whole edited copy in.
    void setConfig(HiveloConfiguration config) override;

    const MemoryAdvisorSummary& advisorSummary() const override;
    const std::vector<MemoryAlertEvent>& activeAlerts() const override;
    void setActiveAlerts(std::vector<MemoryAlertEvent> alerts) override;
    const std::vector<HeavyWorkloadInsight>& workloadInsights() const override;
    bool isOffloading() const override;
    bool isSuiteAppInstalled(quil::QuilSuiteApp app) const override;
    std::int64_t totalNeuralFootprintBytes() const override;
    // Unlike most getters here, this returns the vector by value, so the caller owns its copy and
    // may keep it across later state changes.
    std::vector<AppMemoryGroup> topPagingCulprits() const override;
    const UnifiedMemoryFitReport& aiFitReport() const override;
    const std::optional<MemoryDiffReport>& latestDiffReport() const override;
    void executeAdvisorAction() override;
    void dismissAlert(const MemoryAlertEvent& alert) override;
    void performWorkloadInsightAction(const HeavyWorkloadInsight& insight) override;
    void inspectGroup(const std::string& groupID) override;
    void prepareForHeavyWorkload() override;
    void copyShellCommand(const std::string& command) override;
    void captureMemoryBaseline() override;
    void copyDiffMarkdownReport() override;
    void clearMemoryBaseline() override;

    // The App Freezer tab, its rows and the app memory inspector sheet.
    ~ViewModelScreenModel() override;
    const std::vector<AppMemoryGroup>& appGroups() const override;
    const std::map<std::string, AppMemoryTrend>& appTrends() const override;
    int suspectedLeakCount() const override;
    int freezableBrowserRendererCount() const override;
    bool hasFrozenRecords() const override;
    bool isOverBudget(const AppMemoryGroup& group) const override;
    std::optional<AppMemoryGroup> inspectedGroup() const override;
    std::vector<AppMemorySamplePoint> sampleHistory(const std::string& groupID) const override;
    void closeInspector() override;
    void freezeIdleBrowserRenderers(std::int64_t minimumMB) override;
    void freezeTopIdleApps(int limit) override;
    void thawAllFrozenApps() override;
    void refreshNow() override;
    void freezeGroup(const AppMemoryGroup& group) override;
    void thawGroup(const AppMemoryGroup& group) override;
    void freezeSingleProcess(const ProcessMemoryRow& process, const AppMemoryGroup& group) override;
    void thawSingleProcess(const ProcessMemoryRow& process) override;
    void toggleWhitelist(const AppMemoryGroup& group) override;
    void copyAppForensicsMarkdown(const AppMemoryGroup& group) override;
    void upsertBudgetRule(const std::string& groupID, const std::string& displayName, std::int64_t maxMemoryMB,
                          AppMemoryBudgetAction action) override;
    void removeBudgetRule(const std::string& id) override;
    void killProcessTree(std::int32_t pid, const std::string& name, bool isProcess) override;
    void inspectInVarnok(std::int32_t pid, const std::string& name) override;
    // The Active Swap Offload tab and the budget rules card.
    const std::vector<OffloadResult>& offloadHistory() const override;
    const std::optional<quil::HiveloOffloadLiveProgress>& activeOffloadBanner() const override;
    OffloadMode selectedOffloadMode() const override;
    // The custom target is held as a double while runOffload takes whole megabytes as an int64, so
    // a caller turning the selection into a run must convert.
    double customOffloadTargetMB() const override;
    DynamicLimitsProfile dynamicLimits() const override;
    const HardwareMemoryProfile& hardwareProfile() const override;
    const std::vector<AppMemoryBudgetViolation>& activeBudgetViolations() const override;
    void setSelectedOffloadMode(OffloadMode mode) override;
    void setCustomOffloadTargetMB(double targetMB) override;
    void runOffload(OffloadMode mode, std::int64_t targetMB) override;
    void cancelOffload() override;
    void toggleBudgetRule(const std::string& id) override;
    void showToast(const std::string& message, bool isError) override;
    // The floating RAM HUD and the tray popover.
    const std::vector<FrozenProcessRecord>& frozenRecords() const override;
    const std::optional<quil::TelmarLiveStatus>& suiteTelmarStatus() const override;
    const std::optional<quil::VarnokLiveStatus>& suiteVarnokStatus() const override;
    void dismissOffloadBanner() override;
    void sendSuiteCommand(quil::QuilSuiteCommandKind kind, quil::QuilSuiteApp from, quil::QuilSuiteApp to,
                          std::optional<std::int32_t> targetPID, std::optional<std::string> targetName,
                          std::optional<std::string> payload, bool launchIfNeeded, bool bringToFront) override;
    // The studio window's sidebar (StudioSidebarView).
    RAMStudioTab selectedTab() const override;
    void setSelectedTab(RAMStudioTab value) override;
    const std::vector<DiskPoolAllocation>& activeDiskPools() const override;
    const std::vector<VirtualSparseDisk>& virtualSparseDisks() const override;
    const std::vector<MountedRAMDisk>& mountedRAMDisks() const override;
    std::int64_t totalReclaimedFromFrozenAppsBytes() const override;
    std::int64_t selfFootprintBytes() const override;
    void openCompanionApp(quil::QuilSuiteApp app) override;

    // The disk lab tab: DiskMemoryLabView, its storage picker, pool creator and active pools.
    const std::vector<MountedStorageVolume>& mountedVolumes() const override;
    const std::map<std::string, PoolVerificationReport>& poolVerifications() const override;
    const std::map<std::string, PoolStressReport>& poolStressReports() const override;
    const std::optional<std::string>& isStressTestingPoolID() const override;
    bool isVerifyingPool(const std::string& poolID) const override;
    bool isCreatingPool() const override;
    const std::vector<UnmappedDiskPool>& unmappedDiskPools() const override;
    const std::vector<ReclaimableCacheCategory>& reclaimableCaches() const override;
    bool isScanningCaches() const override;
    void refreshAllStorageAndVirtualDisks() override;
    void selectStorageVolume(const MountedStorageVolume& volume) override;
    std::string poolDirectoryPanelPrompt() const override;
    std::string poolDirectoryPanelMessage() const override;
    void choosePoolDirectory(const std::optional<std::string>& chosenFolder) override;
    void createDiskPool(const std::string& name, std::int64_t sizeMB, PoolAllocationMode mode) override;
    void verifyDiskPool(const DiskPoolAllocation& pool) override;
    void stressWriteDiskPool(const DiskPoolAllocation& pool, std::int64_t megabytes) override;
    void releaseDiskPool(const DiskPoolAllocation& pool) override;
    void releaseUnmappedDiskPool(const UnmappedDiskPool& pool) override;
    void scanReclaimableCaches() override;

    // The studio window's root view and its header bar (MainRAMStudioView, StudioHeaderBar).
    bool isStudioWindowVisible() const override;
    const std::optional<std::string>& toastMessage() const override;
    bool toastIsError() const override;
    bool isVersionLogsSheetPresented() const override;
    void setIsVersionLogsSheetPresented(bool presented) override;
    const std::optional<std::string>& inspectedGroupID() const override;
    quil::QuilAppLogger& logger() const override;
    bool isFloatingHUDVisible() const override;
    bool isPaused() const override;
    void togglePause() override;
    void toggleFloatingHUD() override;
    void chooseLanguage(quil::QuilLanguage language) override;
    void launchSuiteApp(quil::QuilSuiteApp app) override;

    // The disk lab's virtual disk, RAM disk, benchmark and swap-rescue cards.
    bool isManagingSparseDisk() const override;
    void createVirtualSparseDisk(const std::string& name, std::int64_t sizeGB) override;
    void toggleMountSparseDisk(const VirtualSparseDisk& disk) override;
    void compactVirtualSparseDisk(const VirtualSparseDisk& disk) override;
    void deleteVirtualSparseDisk(const VirtualSparseDisk& disk) override;
    bool isSparseDiskAutoRestoreEnabled(const VirtualSparseDisk& disk) const override;
    void toggleSparseDiskAutoRestore(const VirtualSparseDisk& disk) override;
    bool isManagingRAMDisk() const override;
    const std::set<std::string>& autoRestoreRAMDiskNames() const override;
    void createRAMDisk(const std::string& name, std::int64_t sizeMB) override;
    void ejectRAMDisk(const MountedRAMDisk& disk) override;
    void toggleRAMDiskAutoRestore(const MountedRAMDisk& disk) override;
    bool isBenchmarking() const override;
    const std::optional<MmapBenchmarkResult>& latestBenchmark() const override;
    void runRAMvsDiskBenchmark(std::int64_t sampleSizeMB) override;
    void trashCacheCategory(const ReclaimableCacheCategory& category) override;

    // The Rules & Settings tab (SettingsAndRulesView).
    bool isLaunchAtLoginEnabled() const override;
    void setLaunchAtLogin(bool enabled) override;
    void applyWorkloadProfile(QuilWorkloadProfile profile) override;
    void exportHistoryCSV(const std::optional<std::filesystem::path>& destination) override;
    void exportJSONReport(const std::optional<std::filesystem::path>& destination) override;

private:
    // A reference member cannot be null or reseated, and it makes the class non-assignable;
    // nothing here extends the view model's lifetime.
    RAMStudioViewModel& viewModel_;

    // The App Freezer tab, its rows and the app memory inspector sheet.
    // Start times of the listed groups' processes, read when the list is published.
    void recordListedProcesses();
    // Whether a pid of the row now belongs to another process than the one listed; says so in
    // a toast and asks for a fresh list.
    bool refuseStaleRow(std::span<const std::int32_t> pids, const std::string& name);
    // Keyed by pid. A pid alone cannot tell one process from a later one that was given the same
    // number, but pid and start time together can. Comparing a pid's current start time with the
    // value stored here shows whether it is still the process that was listed.
    std::map<std::int32_t, std::uint64_t> listedStartTimes_;
    // Pairs a background thread with a completion flag. std::jthread is move-only, so Kill is
    // move-only as well.
    struct Kill {
        std::jthread thread;
        // Held through a shared_ptr so the thread and the entry can both own the flag. Its address
        // stays fixed on the heap even when the vector grows and moves its Kill entries.
        std::shared_ptr<std::atomic<bool>> done;
    };
    // Destroying this object destroys each Kill, and std::jthread's destructor requests stop and
    // then joins. Destruction therefore waits for any thread in this list that is still running.
    std::vector<Kill> kills_;
};

}  // namespace hivelo
