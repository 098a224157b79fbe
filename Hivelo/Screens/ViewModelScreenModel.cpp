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

}  // namespace hivelo
