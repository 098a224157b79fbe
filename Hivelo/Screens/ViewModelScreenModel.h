#pragma once
// The screens' model over the application's view model: reads go to its published state, calls
// to its operations, and its publishedStateChanged() becomes stateChanged().
#include "Hivelo/Screens/StudioScreenModel.h"

#include <atomic>
#include <cstdint>
#include <map>
#include <memory>
#include <span>
#include <thread>

namespace hivelo {

class RAMStudioViewModel;

class ViewModelScreenModel final : public StudioScreenModel {
    Q_OBJECT
public:
    // The view model must outlive this object.
    explicit ViewModelScreenModel(RAMStudioViewModel& viewModel, QObject* parent = nullptr);

    quil::QuilLanguage language() const override;
    const VirtualMemorySnapshot& snapshot() const override;
    const std::vector<MemoryHistoryPoint>& history() const override;
    const HiveloConfiguration& config() const override;
    void setConfig(HiveloConfiguration config) override;

    const MemoryAdvisorSummary& advisorSummary() const override;
    const std::vector<MemoryAlertEvent>& activeAlerts() const override;
    void setActiveAlerts(std::vector<MemoryAlertEvent> alerts) override;
    const std::vector<HeavyWorkloadInsight>& workloadInsights() const override;
    bool isOffloading() const override;
    bool isSuiteAppInstalled(quil::QuilSuiteApp app) const override;
    std::int64_t totalNeuralFootprintBytes() const override;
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
    // The Rules & Settings tab (SettingsAndRulesView).
    bool isLaunchAtLoginEnabled() const override;
    void setLaunchAtLogin(bool enabled) override;
    void applyWorkloadProfile(QuilWorkloadProfile profile) override;
    void exportHistoryCSV(const std::optional<std::filesystem::path>& destination) override;
    void exportJSONReport(const std::optional<std::filesystem::path>& destination) override;
    bool isVersionLogsSheetPresented() const override;
    void setIsVersionLogsSheetPresented(bool presented) override;

private:
    RAMStudioViewModel& viewModel_;

    // The App Freezer tab, its rows and the app memory inspector sheet.
    // Start times of the listed groups' processes, read when the list is published.
    void recordListedProcesses();
    // Whether a pid of the row now belongs to another process than the one listed; says so in
    // a toast and asks for a fresh list.
    bool refuseStaleRow(std::span<const std::int32_t> pids, const std::string& name);
    std::map<std::int32_t, std::uint64_t> listedStartTimes_;
    struct Kill {
        std::jthread thread;
        std::shared_ptr<std::atomic<bool>> done;
    };
    std::vector<Kill> kills_;
};

}  // namespace hivelo
