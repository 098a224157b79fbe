/*
 * Each getter returns a public field named with a Value suffix, which a test assigns directly.
 * Each operation appends its name, with any arguments after colons, to `calls`. Only some setters
 * also change the state and then call publish(): the configuration, alerts, offload mode and
 * target, tab, language, pause, the Version & Logs sheet, budget rules, sparse disk auto-restore
 * and launch at login. The rest only record. setLaunchAtLogin and applyWorkloadProfile call other
 * overrides in turn (setConfig, showToast, refreshNow), so a single call can leave several entries
 * in `calls` and in `configWrites`.
 */
#pragma once
// The screens' model scripted by a test: state is set directly, publish() reports the change as
// the view model would, and every operation is recorded instead of carried out.
#include "Hivelo/Screens/Shared/StudioScreenModel.h"

#include <algorithm>
#include <filesystem>
#include <map>
#include <memory>
#include <optional>
#include <sstream>
#include <set>
#include <string>
#include <vector>

namespace screenstest {

// Final, and every override is backed by a plain field or an in-memory change, so no test reaches
// the real system through it.
class FakeStudioScreenModel final : public hivelo::StudioScreenModel {
public:
    // English by default, so text built from the language reads in English unless a test or
    // chooseLanguage changes it.
    quil::QuilLanguage languageValue = quil::QuilLanguage::en;
    hivelo::VirtualMemorySnapshot snapshotValue;
    std::vector<hivelo::MemoryHistoryPoint> historyValue;
    hivelo::HiveloConfiguration configValue;

    // Every configuration handed to setConfig, in order.
    std::vector<hivelo::HiveloConfiguration> configWrites;

    quil::QuilLanguage language() const override { return languageValue; }
    const hivelo::VirtualMemorySnapshot& snapshot() const override { return snapshotValue; }
    const std::vector<hivelo::MemoryHistoryPoint>& history() const override { return historyValue; }
    const hivelo::HiveloConfiguration& config() const override { return configValue; }

    // Records the write and, like the view model, publishes the new configuration.
    void setConfig(hivelo::HiveloConfiguration config) override {
        // The copy is recorded before the move, and the value is stored before publish, so
        // anything reacting to stateChanged already reads the new configuration.
        configWrites.push_back(config);
        configValue = std::move(config);
        publish();
    }

    // Public so that a test can change fields directly and then announce the change itself;
    // nothing is emitted until this is called.
    void publish() { Q_EMIT stateChanged(); }

    // The overview's advice, alerts, workloads and analysis cards.
    hivelo::MemoryAdvisorSummary advisorValue;
    std::vector<hivelo::MemoryAlertEvent> alertsValue;
    std::vector<hivelo::HeavyWorkloadInsight> workloadsValue;
    bool offloadingValue = false;
    std::set<quil::QuilSuiteApp> installedApps;
    std::int64_t neuralFootprintValue = 0;
    std::vector<hivelo::AppMemoryGroup> culpritsValue;
    hivelo::UnifiedMemoryFitReport aiFitValue;
    std::optional<hivelo::MemoryDiffReport> diffValue;

    // The operations called, in order, by name; the argument (an alert or insight id, a group id
    // or a command) after a colon.
    std::vector<std::string> calls;

    const hivelo::MemoryAdvisorSummary& advisorSummary() const override { return advisorValue; }
    const std::vector<hivelo::MemoryAlertEvent>& activeAlerts() const override { return alertsValue; }
    // Recorded by name only, without the alerts, unlike the operations that take an id.
    void setActiveAlerts(std::vector<hivelo::MemoryAlertEvent> alerts) override {
        calls.push_back("setActiveAlerts");
        alertsValue = std::move(alerts);
        publish();
    }
    const std::vector<hivelo::HeavyWorkloadInsight>& workloadInsights() const override { return workloadsValue; }
    bool isOffloading() const override { return offloadingValue; }
    // std::set::contains needs C++20; a test marks an app installed by inserting it into
    // installedApps.
    bool isSuiteAppInstalled(quil::QuilSuiteApp app) const override { return installedApps.contains(app); }
    std::int64_t totalNeuralFootprintBytes() const override { return neuralFootprintValue; }
    // Returned by value, so each call hands back a fresh copy of culpritsValue.
    std::vector<hivelo::AppMemoryGroup> topPagingCulprits() const override { return culpritsValue; }
    const hivelo::UnifiedMemoryFitReport& aiFitReport() const override { return aiFitValue; }
    const std::optional<hivelo::MemoryDiffReport>& latestDiffReport() const override { return diffValue; }

    void executeAdvisorAction() override { calls.push_back("executeAdvisorAction"); }
    // Removes by id, as the view model does.
    void dismissAlert(const hivelo::MemoryAlertEvent& alert) override {
        calls.push_back("dismissAlert:" + alert.id);
        // Every alert with that id is removed. An id not in the list is still recorded, and
        // publish still runs.
        std::erase_if(alertsValue, [&](const auto& a) { return a.id == alert.id; });
        publish();
    }
    void performWorkloadInsightAction(const hivelo::HeavyWorkloadInsight& insight) override {
        // Only recorded: the insight stays in workloadsValue and nothing is published.
        calls.push_back("performWorkloadInsightAction:" + insight.id);
    }
    void inspectGroup(const std::string& groupID) override { calls.push_back("inspectGroup:" + groupID); }
    void prepareForHeavyWorkload() override { calls.push_back("prepareForHeavyWorkload"); }
    void copyShellCommand(const std::string& command) override { calls.push_back("copyShellCommand:" + command); }
    void captureMemoryBaseline() override { calls.push_back("captureMemoryBaseline"); }
    void copyDiffMarkdownReport() override { calls.push_back("copyDiffMarkdownReport"); }
    void clearMemoryBaseline() override { calls.push_back("clearMemoryBaseline"); }

    // The App Freezer tab, its rows and the app memory inspector sheet.
    std::vector<hivelo::AppMemoryGroup> groupsValue;
    std::map<std::string, hivelo::AppMemoryTrend> trendsValue;
    int leakCountValue = 0;
    int rendererCountValue = 0;
    bool hasFrozenValue = false;
    std::set<std::string> overBudgetIDs;
    std::optional<std::string> inspectedIDValue;
    std::map<std::string, std::vector<hivelo::AppMemorySamplePoint>> samplesValue;

    const std::vector<hivelo::AppMemoryGroup>& appGroups() const override { return groupsValue; }
    const std::map<std::string, hivelo::AppMemoryTrend>& appTrends() const override { return trendsValue; }
    int suspectedLeakCount() const override { return leakCountValue; }
    int freezableBrowserRendererCount() const override { return rendererCountValue; }
    bool hasFrozenRecords() const override { return hasFrozenValue; }
    // Decided only by the group's id, so two groups with the same id are both over budget or both
    // within it.
    bool isOverBudget(const hivelo::AppMemoryGroup& group) const override { return overBudgetIDs.contains(group.id); }
    // Looks the id up in groupsValue on each call. If no id is set, or no group has it, the result
    // is empty; with duplicate ids the first group wins.
    std::optional<hivelo::AppMemoryGroup> inspectedGroup() const override {
        for (const auto& g : groupsValue) {
            if (inspectedIDValue && g.id == *inspectedIDValue) return g;
        }
        return std::nullopt;
    }
    std::vector<hivelo::AppMemorySamplePoint> sampleHistory(const std::string& groupID) const override {
        auto found = samplesValue.find(groupID);
        // An id without samples gives an empty history rather than an error.
        return found == samplesValue.end() ? std::vector<hivelo::AppMemorySamplePoint>{} : found->second;
    }
    void closeInspector() override {
        calls.push_back("closeInspector");
        // Clearing the id empties both inspectedGroup and inspectedGroupID before the views hear
        // of it.
        inspectedIDValue.reset();
        publish();
    }
    void freezeIdleBrowserRenderers(std::int64_t minimumMB) override {
        // For example, 200 records as "freezeIdleBrowserRenderers:200".
        calls.push_back("freezeIdleBrowserRenderers:" + std::to_string(minimumMB));
    }
    void freezeTopIdleApps(int limit) override { calls.push_back("freezeTopIdleApps:" + std::to_string(limit)); }
    void thawAllFrozenApps() override { calls.push_back("thawAllFrozenApps"); }
    void refreshNow() override { calls.push_back("refreshNow"); }
    void freezeGroup(const hivelo::AppMemoryGroup& group) override { calls.push_back("freezeGroup:" + group.id); }
    void thawGroup(const hivelo::AppMemoryGroup& group) override { calls.push_back("thawGroup:" + group.id); }
    void freezeSingleProcess(const hivelo::ProcessMemoryRow& process, const hivelo::AppMemoryGroup& group) override {
        // The pid comes first and then the group id, e.g. "freezeSingleProcess:812:browser".
        calls.push_back("freezeSingleProcess:" + std::to_string(process.pid) + ":" + group.id);
    }
    void thawSingleProcess(const hivelo::ProcessMemoryRow& process) override {
        calls.push_back("thawSingleProcess:" + std::to_string(process.pid));
    }
    void toggleWhitelist(const hivelo::AppMemoryGroup& group) override { calls.push_back("toggleWhitelist:" + group.id); }
    void copyAppForensicsMarkdown(const hivelo::AppMemoryGroup& group) override {
        calls.push_back("copyAppForensicsMarkdown:" + group.id);
    }
    void killProcessTree(std::int32_t pid, const std::string& name, bool isProcess) override {
        // The kind tag sits between the name and the pid, e.g. "killProcessTree:app:42:Editor" or
        // "killProcessTree:process:42:worker".
        calls.push_back(std::string(isProcess ? "killProcessTree:process:" : "killProcessTree:app:") +
                        std::to_string(pid) + ":" + name);
    }
    void inspectInVarnok(std::int32_t pid, const std::string& name) override {
        calls.push_back("inspectInVarnok:" + std::to_string(pid) + ":" + name);
    }
    // The Active Swap Offload tab and the budget rules card. Calls are recorded with every
    // argument after colons; the setters and rule operations also change the state and publish,
    // as the view model does.
    std::vector<hivelo::OffloadResult> offloadHistoryValue;
    std::optional<quil::HiveloOffloadLiveProgress> bannerValue;
    hivelo::OffloadMode offloadModeValue = hivelo::OffloadMode::balancedPulse;
    // The custom target starts at 4096 MB.
    double offloadTargetValue = 4096;
    hivelo::DynamicLimitsProfile limitsValue;
    hivelo::HardwareMemoryProfile hardwareValue;
    std::vector<hivelo::AppMemoryBudgetViolation> violationsValue;

    const std::vector<hivelo::OffloadResult>& offloadHistory() const override { return offloadHistoryValue; }
    const std::optional<quil::HiveloOffloadLiveProgress>& activeOffloadBanner() const override { return bannerValue; }
    hivelo::OffloadMode selectedOffloadMode() const override { return offloadModeValue; }
    double customOffloadTargetMB() const override { return offloadTargetValue; }
    hivelo::DynamicLimitsProfile dynamicLimits() const override { return limitsValue; }
    const hivelo::HardwareMemoryProfile& hardwareProfile() const override { return hardwareValue; }
    const std::vector<hivelo::AppMemoryBudgetViolation>& activeBudgetViolations() const override {
        return violationsValue;
    }
    void setSelectedOffloadMode(hivelo::OffloadMode mode) override {
        // rawValue gives the mode's stored name, the same text a test expects in `calls`.
        calls.push_back("setSelectedOffloadMode:" + hivelo::rawValue(mode));
        offloadModeValue = mode;
        publish();
    }
    void setCustomOffloadTargetMB(double targetMB) override {
        std::ostringstream text;
        // Default stream formatting uses six significant digits: 4096.0 records as "4096", 1536.5
        // as "1536.5", and 12345.67 as "12345.7".
        text << targetMB;
        calls.push_back("setCustomOffloadTargetMB:" + text.str());
        offloadTargetValue = targetMB;
        publish();
    }
    void runOffload(hivelo::OffloadMode mode, std::int64_t targetMB) override {
        // Only recorded: no result is added to offloadHistoryValue and no banner is set.
        calls.push_back("runOffload:" + hivelo::rawValue(mode) + ":" + std::to_string(targetMB));
    }
    void cancelOffload() override { calls.push_back("cancelOffload"); }
    // Replaces the rule of the same group id (switched on again) or appends one, ids "rule-<n>".
    void upsertBudgetRule(const std::string& groupID, const std::string& displayName, std::int64_t maxMemoryMB,
                          hivelo::AppMemoryBudgetAction action) override {
        // The rule list is edited in configValue directly, not through setConfig, so configWrites
        // gets nothing here.
        calls.push_back("upsertBudgetRule:" + groupID + ":" + displayName + ":" + std::to_string(maxMemoryMB) + ":" +
                        hivelo::rawValue(action));
        auto& rules = configValue.appBudgetRules;
        auto it = std::find_if(rules.begin(), rules.end(), [&](const auto& r) { return r.groupID == groupID; });
        // An existing rule keeps its id. A new one is numbered from the count before it is added:
        // with two rules present it becomes "rule-3".
        const std::string id = it != rules.end() ? it->id : "rule-" + std::to_string(rules.size() + 1);
        hivelo::AppMemoryBudgetRule rule(id, groupID, displayName, maxMemoryMB, action, true);
        // The match is replaced as a whole, including isEnabled set to true, so a disabled rule
        // comes back switched on; only the first rule with that group id is touched.
        if (it != rules.end()) *it = rule;
        else rules.push_back(rule);
        publish();
    }
    void toggleBudgetRule(const std::string& id) override {
        calls.push_back("toggleBudgetRule:" + id);
        // Flips every rule with that id. An unknown id changes nothing but still publishes.
        for (auto& rule : configValue.appBudgetRules)
            if (rule.id == id) rule.isEnabled = !rule.isEnabled;
        publish();
    }
    void removeBudgetRule(const std::string& id) override {
        calls.push_back("removeBudgetRule:" + id);
        std::erase_if(configValue.appBudgetRules, [&](const auto& r) { return r.id == id; });
        // Violations that point at the removed rule go too, so the violations card no longer lists
        // them.
        std::erase_if(violationsValue, [&](const auto& v) { return v.rule.id == id; });
        publish();
    }
    void showToast(const std::string& message, bool isError) override {
        // Only recorded: toastMessageValue and toastIsErrorValue keep whatever the test set.
        calls.push_back("showToast:" + message + ":" + (isError ? "error" : "info"));
    }
    // The floating RAM HUD and the tray popover. Their operations go to `calls` too, with every
    // argument: "runOffload:gentleFreeze:1024", "freezeGroup:<group id>", "showToast:<text>:info".
    struct SuiteSend {
        // The defaulted operator== lets a test compare a whole expected send with EXPECT_EQ.
        quil::QuilSuiteCommandKind kind;
        quil::QuilSuiteApp from;
        quil::QuilSuiteApp to;
        std::optional<std::int32_t> targetPID;
        std::optional<std::string> targetName;
        std::optional<std::string> payload;
        bool launchIfNeeded;
        bool bringToFront;
        bool operator==(const SuiteSend&) const = default;
    };
    std::vector<hivelo::FrozenProcessRecord> frozenValue;
    std::optional<quil::TelmarLiveStatus> telmarValue;
    std::optional<quil::VarnokLiveStatus> varnokValue;
    // Every suite command sent, in order (also named in `calls`).
    std::vector<SuiteSend> suiteSends;

    const std::vector<hivelo::FrozenProcessRecord>& frozenRecords() const override { return frozenValue; }
    const std::optional<quil::TelmarLiveStatus>& suiteTelmarStatus() const override { return telmarValue; }
    const std::optional<quil::VarnokLiveStatus>& suiteVarnokStatus() const override { return varnokValue; }
    void dismissOffloadBanner() override { calls.push_back("dismissOffloadBanner"); }
    void sendSuiteCommand(quil::QuilSuiteCommandKind kind, quil::QuilSuiteApp from, quil::QuilSuiteApp to,
                          std::optional<std::int32_t> targetPID, std::optional<std::string> targetName,
                          std::optional<std::string> payload, bool launchIfNeeded, bool bringToFront) override {
        // `calls` gets only the kind; the target, payload and flags are kept in suiteSends.
        calls.push_back("sendSuiteCommand:" + std::string(quil::rawValue(kind)));
        suiteSends.push_back({kind, from, to, targetPID, std::move(targetName), std::move(payload), launchIfNeeded,
                              bringToFront});
    }
    // The studio window's sidebar (StudioSidebarView). setSelectedTab records
    // "setSelectedTab:<tab>", stores and publishes; openCompanionApp records "openCompanionApp:<app>".
    hivelo::RAMStudioTab selectedTabValue = hivelo::RAMStudioTab::overview;
    std::vector<hivelo::VirtualSparseDisk> sparseDisksValue;
    std::vector<hivelo::MountedRAMDisk> ramDisksValue;
    std::int64_t reclaimedFromFrozenValue = 0;
    std::int64_t selfFootprintValue = 0;

    hivelo::RAMStudioTab selectedTab() const override { return selectedTabValue; }
    void setSelectedTab(hivelo::RAMStudioTab value) override {
        // Uses the same raw tab names that tests look for, e.g. "setSelectedTab:diskLab".
        calls.push_back("setSelectedTab:" + hivelo::rawValue(value));
        selectedTabValue = value;
        publish();
    }
    const std::vector<hivelo::VirtualSparseDisk>& virtualSparseDisks() const override { return sparseDisksValue; }
    const std::vector<hivelo::MountedRAMDisk>& mountedRAMDisks() const override { return ramDisksValue; }
    std::int64_t totalReclaimedFromFrozenAppsBytes() const override { return reclaimedFromFrozenValue; }
    std::int64_t selfFootprintBytes() const override { return selfFootprintValue; }
    void openCompanionApp(quil::QuilSuiteApp app) override {
        calls.push_back("openCompanionApp:" + std::string(quil::rawValue(app)));
    }
    // The disk lab tab: DiskMemoryLabView, its storage picker, pool creator and active pools.
    // Operations go to `calls` with their arguments: "createDiskPool:<name>:<MiB>:<mode>",
    // "verifyDiskPool:<id>", "stressWriteDiskPool:<id>:<MiB>", "releaseDiskPool:<id>", "releaseUnmappedDiskPool:<id>",
    // "selectStorageVolume:<id>", "choosePoolDirectory:<folder or none>",
    // "refreshAllStorageAndVirtualDisks", "scanReclaimableCaches".
    std::vector<hivelo::MountedStorageVolume> volumesValue;
    std::vector<hivelo::DiskPoolAllocation> poolsValue;
    std::vector<hivelo::UnmappedDiskPool> unmappedPoolsValue;
    std::map<std::string, hivelo::PoolVerificationReport> verificationsValue;
    std::map<std::string, hivelo::PoolStressReport> stressReportsValue;
    std::optional<std::string> stressingPoolValue;
    std::set<std::string> verifyingPoolsValue;
    bool creatingPoolValue = false;
    std::vector<hivelo::ReclaimableCacheCategory> cachesValue;
    bool scanningCachesValue = false;

    const std::vector<hivelo::MountedStorageVolume>& mountedVolumes() const override { return volumesValue; }
    const std::vector<hivelo::DiskPoolAllocation>& activeDiskPools() const override { return poolsValue; }
    const std::map<std::string, hivelo::PoolVerificationReport>& poolVerifications() const override {
        return verificationsValue;
    }
    const std::map<std::string, hivelo::PoolStressReport>& poolStressReports() const override {
        return stressReportsValue;
    }
    const std::optional<std::string>& isStressTestingPoolID() const override { return stressingPoolValue; }
    // count is 0 or 1 for a set, so this is true only for ids in verifyingPoolsValue.
    bool isVerifyingPool(const std::string& poolID) const override { return verifyingPoolsValue.count(poolID) > 0; }
    bool isCreatingPool() const override { return creatingPoolValue; }
    const std::vector<hivelo::ReclaimableCacheCategory>& reclaimableCaches() const override { return cachesValue; }
    bool isScanningCaches() const override { return scanningCachesValue; }
    void refreshAllStorageAndVirtualDisks() override { calls.push_back("refreshAllStorageAndVirtualDisks"); }
    void selectStorageVolume(const hivelo::MountedStorageVolume& volume) override {
        calls.push_back("selectStorageVolume:" + volume.id);
    }
    std::string poolDirectoryPanelPrompt() const override { return text("Select Disk / Folder", "Disk / Klasör Seç"); }
    std::string poolDirectoryPanelMessage() const override { return text("Choose a folder.", "Bir klasör seçin."); }
    void choosePoolDirectory(const std::optional<std::string>& chosenFolder) override {
        // A cancelled picker passes an empty optional and records "choosePoolDirectory:none".
        calls.push_back("choosePoolDirectory:" + chosenFolder.value_or("none"));
    }
    void createDiskPool(const std::string& name, std::int64_t sizeMB, hivelo::PoolAllocationMode mode) override {
        calls.push_back("createDiskPool:" + name + ":" + std::to_string(sizeMB) + ":" + hivelo::rawValue(mode));
    }
    void verifyDiskPool(const hivelo::DiskPoolAllocation& pool) override { calls.push_back("verifyDiskPool:" + pool.id); }
    void stressWriteDiskPool(const hivelo::DiskPoolAllocation& pool, std::int64_t megabytes) override {
        calls.push_back("stressWriteDiskPool:" + pool.id + ":" + std::to_string(megabytes));
    }
    void releaseDiskPool(const hivelo::DiskPoolAllocation& pool) override { calls.push_back("releaseDiskPool:" + pool.id); }
    const std::vector<hivelo::UnmappedDiskPool>& unmappedDiskPools() const override { return unmappedPoolsValue; }
    void releaseUnmappedDiskPool(const hivelo::UnmappedDiskPool& pool) override {
        // Unmapped pools are named by the id of their record.
        calls.push_back("releaseUnmappedDiskPool:" + pool.record.id);
    }
    void scanReclaimableCaches() override { calls.push_back("scanReclaimableCaches"); }

    // The studio window's root view and its header bar (MainRAMStudioView, StudioHeaderBar).
    // Setters change the state and publish; operations go to `calls` ("setSelectedTab:diskLab",
    // "chooseLanguage:tr", "launchSuiteApp:Varnok", "togglePause", "toggleFloatingHUD").
    bool studioWindowVisibleValue = true;
    std::optional<std::string> toastMessageValue;
    bool toastIsErrorValue = false;
    bool versionLogsSheetValue = false;
    bool hudVisibleValue = false;
    bool pausedValue = false;
    // Tests that open the Version & Logs sheet point it at a folder of their own.
    quil::QuilAppLogger* loggerValue = nullptr;

    bool isStudioWindowVisible() const override { return studioWindowVisibleValue; }
    const std::optional<std::string>& toastMessage() const override { return toastMessageValue; }
    bool toastIsError() const override { return toastIsErrorValue; }
    bool isVersionLogsSheetPresented() const override { return versionLogsSheetValue; }
    void setIsVersionLogsSheetPresented(bool presented) override {
        calls.push_back(std::string("setIsVersionLogsSheetPresented:") + (presented ? "true" : "false"));
        versionLogsSheetValue = presented;
        publish();
    }
    const std::optional<std::string>& inspectedGroupID() const override { return inspectedIDValue; }
    // Without one, a logger of a folder nobody writes: the sheet lists no entries.
    quil::QuilAppLogger& logger() const override {
        // A logger set by the test always wins over the built-in empty one.
        if (loggerValue) return *loggerValue;
        // Built on first use and then reused, so repeated calls return the same logger object.
        if (!emptyLogger)
            emptyLogger = std::make_unique<quil::QuilAppLogger>(
                "Hivelo", std::filesystem::temp_directory_path() / "hivelo-screens-fake-no-logs", 4096, 1, nullptr);
        return *emptyLogger;
    }
    // Mutable so that the const logger() can create it lazily; the fake owns it and frees it with
    // itself.
    mutable std::unique_ptr<quil::QuilAppLogger> emptyLogger;
    bool isFloatingHUDVisible() const override { return hudVisibleValue; }
    bool isPaused() const override { return pausedValue; }
    void togglePause() override {
        calls.push_back("togglePause");
        // Flips the stored flag, so a second call restores the first state.
        pausedValue = !pausedValue;
        publish();
    }
    // Only recorded: hudVisibleValue keeps the value the test set.
    void toggleFloatingHUD() override { calls.push_back("toggleFloatingHUD"); }
    void chooseLanguage(quil::QuilLanguage language) override {
        calls.push_back("chooseLanguage:" + std::string(quil::rawValue(language)));
        // Stored before publish, so views rebuilding their text on stateChanged already read the
        // new language.
        languageValue = language;
        publish();
    }
    void launchSuiteApp(quil::QuilSuiteApp app) override {
        calls.push_back("launchSuiteApp:" + std::string(quil::rawValue(app)));
    }

    // The disk lab's virtual disk, RAM disk, benchmark and swap-rescue cards. Operations go to
    // `calls` with their argument (a disk's or category's id, a name and a size) after colons.
    bool managingSparseValue = false;
    std::set<std::string> sparseAutoRestoreIDs;
    bool managingRAMValue = false;
    std::set<std::string> ramAutoRestoreNames;
    bool benchmarkingValue = false;
    std::optional<hivelo::MmapBenchmarkResult> benchmarkValue;

    bool isManagingSparseDisk() const override { return managingSparseValue; }
    void createVirtualSparseDisk(const std::string& name, std::int64_t sizeGB) override {
        calls.push_back("createVirtualSparseDisk:" + name + ":" + std::to_string(sizeGB));
    }
    void toggleMountSparseDisk(const hivelo::VirtualSparseDisk& disk) override {
        calls.push_back("toggleMountSparseDisk:" + disk.id);
    }
    void compactVirtualSparseDisk(const hivelo::VirtualSparseDisk& disk) override {
        calls.push_back("compactVirtualSparseDisk:" + disk.id);
    }
    void deleteVirtualSparseDisk(const hivelo::VirtualSparseDisk& disk) override {
        calls.push_back("deleteVirtualSparseDisk:" + disk.id);
    }
    bool isSparseDiskAutoRestoreEnabled(const hivelo::VirtualSparseDisk& disk) const override {
        return sparseAutoRestoreIDs.contains(disk.id);
    }
    void toggleSparseDiskAutoRestore(const hivelo::VirtualSparseDisk& disk) override {
        calls.push_back("toggleSparseDiskAutoRestore:" + disk.id);
        // erase returns 0 when the id was absent, and the id is then inserted, so each call flips
        // membership: present becomes absent and absent becomes present.
        if (!sparseAutoRestoreIDs.erase(disk.id)) sparseAutoRestoreIDs.insert(disk.id);
        publish();
    }
    bool isManagingRAMDisk() const override { return managingRAMValue; }
    const std::set<std::string>& autoRestoreRAMDiskNames() const override { return ramAutoRestoreNames; }
    void createRAMDisk(const std::string& name, std::int64_t sizeMB) override {
        calls.push_back("createRAMDisk:" + name + ":" + std::to_string(sizeMB));
    }
    void ejectRAMDisk(const hivelo::MountedRAMDisk& disk) override { calls.push_back("ejectRAMDisk:" + disk.id); }
    void toggleRAMDiskAutoRestore(const hivelo::MountedRAMDisk& disk) override {
        // Only recorded: ramAutoRestoreNames, which holds names rather than ids, does not change.
        calls.push_back("toggleRAMDiskAutoRestore:" + disk.id);
    }
    bool isBenchmarking() const override { return benchmarkingValue; }
    const std::optional<hivelo::MmapBenchmarkResult>& latestBenchmark() const override { return benchmarkValue; }
    void runRAMvsDiskBenchmark(std::int64_t sampleSizeMB) override {
        calls.push_back("runRAMvsDiskBenchmark:" + std::to_string(sampleSizeMB));
    }
    void trashCacheCategory(const hivelo::ReclaimableCacheCategory& category) override {
        calls.push_back("trashCacheCategory:" + category.id);
    }

    // The Rules & Settings tab (SettingsAndRulesView). A profile is applied as the view model
    // does it; the login item takes `loginItemRefuses` into account and reports like the view
    // model; exports record the destination ("exportHistoryCSV:<path>", "...:cancelled").
    bool launchAtLoginValue = false;
    // When true, setLaunchAtLogin keeps the old state and reports an error toast.
    bool loginItemRefuses = false;

    bool isLaunchAtLoginEnabled() const override { return launchAtLoginValue; }
    // Traced from everything off: enabling records "setLaunchAtLogin:on", stores true, writes one
    // configuration with launchAtLogin true, records "showToast:Launch at Login updated:info" and
    // publishes. With loginItemRefuses set, the state and configuration stay unchanged, no
    // configuration is written, and the toast ends in ":error".
    void setLaunchAtLogin(bool enabled) override {
        calls.push_back(std::string("setLaunchAtLogin:") + (enabled ? "on" : "off"));
        if (!loginItemRefuses) launchAtLoginValue = enabled;
        // The configuration is written only when it disagrees with the stored flag, so repeating
        // the same request adds nothing to configWrites.
        if (configValue.launchAtLogin != launchAtLoginValue) {
            auto copy = configValue;
            copy.launchAtLogin = launchAtLoginValue;
            setConfig(copy);
        }
        showToast(loginItemRefuses ? "Could not update Launch at Login setting" : "Launch at Login updated",
                  loginItemRefuses);
        publish();
    }
    // Leaves "applyWorkloadProfile:<profile>", then "showToast:Applied profile: <title>:info",
    // then "refreshNow" in `calls`. The configuration is written, and published, only if setting
    // the active profile and applying it changed something.
    void applyWorkloadProfile(hivelo::QuilWorkloadProfile profile) override {
        calls.push_back("applyWorkloadProfile:" + hivelo::rawValue(profile));
        auto copy = configValue;
        copy.activeWorkloadProfile = profile;
        hivelo::apply(profile, copy);
        // Re-applying the profile that is already active and already applied leaves configWrites
        // unchanged and publishes nothing.
        if (copy != configValue) setConfig(copy);
        showToast("Applied profile: " + hivelo::titleEN(profile), false);
        refreshNow();
    }
    void exportHistoryCSV(const std::optional<std::filesystem::path>& destination) override {
        // Records the chosen path, or "cancelled" when no destination was given; no file is
        // written.
        calls.push_back("exportHistoryCSV:" + (destination ? destination->string() : std::string("cancelled")));
    }
    void exportJSONReport(const std::optional<std::filesystem::path>& destination) override {
        calls.push_back("exportJSONReport:" + (destination ? destination->string() : std::string("cancelled")));
    }
};

}  // namespace screenstest
