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

    // The Active Swap Offload tab and the budget rules card.
    const std::vector<OffloadResult>& offloadHistory() const override;
    const std::optional<quil::HiveloOffloadLiveProgress>& activeOffloadBanner() const override;
    OffloadMode selectedOffloadMode() const override;
    double customOffloadTargetMB() const override;
    DynamicLimitsProfile dynamicLimits() const override;
    const HardwareMemoryProfile& hardwareProfile() const override;
    const std::vector<AppMemoryGroup>& appGroups() const override;
    const std::vector<AppMemoryBudgetViolation>& activeBudgetViolations() const override;
    void setSelectedOffloadMode(OffloadMode mode) override;
    void setCustomOffloadTargetMB(double targetMB) override;
    void runOffload(OffloadMode mode, std::int64_t targetMB) override;
    void cancelOffload() override;
    void upsertBudgetRule(const std::string& groupID, const std::string& displayName, std::int64_t maxMemoryMB,
                          AppMemoryBudgetAction action) override;
    void toggleBudgetRule(const std::string& id) override;
    void removeBudgetRule(const std::string& id) override;
    void showToast(const std::string& message, bool isError) override;

private:
    RAMStudioViewModel& viewModel_;
};

}  // namespace hivelo
