#pragma once
// The screens' model over the application's view model: reads go to its published state, calls
// to its operations, and its publishedStateChanged() becomes stateChanged().
#include "Hivelo/Screens/StudioScreenModel.h"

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

    // The floating RAM HUD and the tray popover.
    const std::vector<AppMemoryGroup>& appGroups() const override;
    const std::vector<FrozenProcessRecord>& frozenRecords() const override;
    const std::optional<quil::HiveloOffloadLiveProgress>& activeOffloadBanner() const override;
    const std::optional<quil::TelmarLiveStatus>& suiteTelmarStatus() const override;
    const std::optional<quil::VarnokLiveStatus>& suiteVarnokStatus() const override;
    std::size_t freezableBrowserRendererCount() const override;
    void runOffload(OffloadMode mode, std::int64_t targetMB) override;
    void cancelOffload() override;
    void dismissOffloadBanner() override;
    void freezeGroup(const AppMemoryGroup& group) override;
    void thawGroup(const AppMemoryGroup& group) override;
    void thawAllFrozenApps() override;
    void freezeIdleBrowserRenderers(std::int64_t minimumMB) override;
    void showToast(const std::string& message, bool isError) override;
    void sendSuiteCommand(quil::QuilSuiteCommandKind kind, quil::QuilSuiteApp from, quil::QuilSuiteApp to,
                          std::optional<std::int32_t> targetPID, std::optional<std::string> targetName,
                          std::optional<std::string> payload, bool launchIfNeeded, bool bringToFront) override;

private:
    RAMStudioViewModel& viewModel_;
};

}  // namespace hivelo
