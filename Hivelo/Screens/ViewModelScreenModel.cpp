#include "Hivelo/Screens/ViewModelScreenModel.h"

#include "Hivelo/ViewModel/RAMStudioViewModel.h"

namespace hivelo {

ViewModelScreenModel::ViewModelScreenModel(RAMStudioViewModel& viewModel, QObject* parent)
    : StudioScreenModel(parent), viewModel_(viewModel) {
    connect(&viewModel_, &RAMStudioViewModel::publishedStateChanged, this, &StudioScreenModel::stateChanged);
}

quil::QuilLanguage ViewModelScreenModel::language() const { return viewModel_.language(); }
const VirtualMemorySnapshot& ViewModelScreenModel::snapshot() const { return viewModel_.snapshot(); }
const std::vector<MemoryHistoryPoint>& ViewModelScreenModel::history() const { return viewModel_.history(); }
const HiveloConfiguration& ViewModelScreenModel::config() const { return viewModel_.config(); }
void ViewModelScreenModel::setConfig(HiveloConfiguration config) { viewModel_.setConfig(std::move(config)); }

// The overview's advice, alerts, workloads and analysis cards.
const MemoryAdvisorSummary& ViewModelScreenModel::advisorSummary() const { return viewModel_.advisorSummary(); }
const std::vector<MemoryAlertEvent>& ViewModelScreenModel::activeAlerts() const { return viewModel_.activeAlerts(); }
void ViewModelScreenModel::setActiveAlerts(std::vector<MemoryAlertEvent> alerts) {
    viewModel_.setActiveAlerts(std::move(alerts));
}
const std::vector<HeavyWorkloadInsight>& ViewModelScreenModel::workloadInsights() const {
    return viewModel_.workloadInsights();
}
bool ViewModelScreenModel::isOffloading() const { return viewModel_.isOffloading(); }
bool ViewModelScreenModel::isSuiteAppInstalled(quil::QuilSuiteApp app) const { return quil::suiteApp::isInstalled(app); }
std::int64_t ViewModelScreenModel::totalNeuralFootprintBytes() const { return viewModel_.totalNeuralFootprintBytes(); }
std::vector<AppMemoryGroup> ViewModelScreenModel::topPagingCulprits() const { return viewModel_.topPagingCulprits(); }
const UnifiedMemoryFitReport& ViewModelScreenModel::aiFitReport() const { return viewModel_.aiFitReport(); }
const std::optional<MemoryDiffReport>& ViewModelScreenModel::latestDiffReport() const {
    return viewModel_.latestDiffReport();
}
void ViewModelScreenModel::executeAdvisorAction() { viewModel_.executeAdvisorAction(); }
void ViewModelScreenModel::dismissAlert(const MemoryAlertEvent& alert) { viewModel_.dismissAlert(alert); }
void ViewModelScreenModel::performWorkloadInsightAction(const HeavyWorkloadInsight& insight) {
    viewModel_.performWorkloadInsightAction(insight);
}
void ViewModelScreenModel::inspectGroup(const std::string& groupID) { viewModel_.setInspectedGroupID(groupID); }
void ViewModelScreenModel::prepareForHeavyWorkload() { viewModel_.prepareForHeavyWorkload(); }
void ViewModelScreenModel::copyShellCommand(const std::string& command) { viewModel_.copyShellCommand(command); }
void ViewModelScreenModel::captureMemoryBaseline() { viewModel_.captureMemoryBaseline(); }
void ViewModelScreenModel::copyDiffMarkdownReport() { viewModel_.copyDiffMarkdownReport(); }
void ViewModelScreenModel::clearMemoryBaseline() { viewModel_.clearMemoryBaseline(); }

// The Active Swap Offload tab and the budget rules card.
const std::vector<OffloadResult>& ViewModelScreenModel::offloadHistory() const { return viewModel_.offloadHistory(); }
const std::optional<quil::HiveloOffloadLiveProgress>& ViewModelScreenModel::activeOffloadBanner() const {
    return viewModel_.activeOffloadBanner();
}
OffloadMode ViewModelScreenModel::selectedOffloadMode() const { return viewModel_.selectedOffloadMode(); }
double ViewModelScreenModel::customOffloadTargetMB() const { return viewModel_.customOffloadTargetMB(); }
DynamicLimitsProfile ViewModelScreenModel::dynamicLimits() const { return viewModel_.dynamicLimits(); }
const HardwareMemoryProfile& ViewModelScreenModel::hardwareProfile() const { return viewModel_.hardwareProfile(); }
const std::vector<AppMemoryGroup>& ViewModelScreenModel::appGroups() const { return viewModel_.appGroups(); }
const std::vector<AppMemoryBudgetViolation>& ViewModelScreenModel::activeBudgetViolations() const {
    return viewModel_.activeBudgetViolations();
}
void ViewModelScreenModel::setSelectedOffloadMode(OffloadMode mode) { viewModel_.setSelectedOffloadMode(mode); }
void ViewModelScreenModel::setCustomOffloadTargetMB(double targetMB) { viewModel_.setCustomOffloadTargetMB(targetMB); }
void ViewModelScreenModel::runOffload(OffloadMode mode, std::int64_t targetMB) { viewModel_.runOffload(mode, targetMB); }
void ViewModelScreenModel::cancelOffload() { viewModel_.cancelOffload(); }
void ViewModelScreenModel::upsertBudgetRule(const std::string& groupID, const std::string& displayName,
                                            std::int64_t maxMemoryMB, AppMemoryBudgetAction action) {
    viewModel_.upsertBudgetRule(groupID, displayName, maxMemoryMB, action);
}
void ViewModelScreenModel::toggleBudgetRule(const std::string& id) { viewModel_.toggleBudgetRule(id); }
void ViewModelScreenModel::removeBudgetRule(const std::string& id) { viewModel_.removeBudgetRule(id); }
void ViewModelScreenModel::showToast(const std::string& message, bool isError) { viewModel_.showToast(message, isError); }

}  // namespace hivelo
