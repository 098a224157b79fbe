/*
 * Forwards each read and operation of the screens' model to the application's view model, which it
 * holds by reference and does not own. Most reads hand back the view model's own references, so a
 * screen sees the published state as it stands at the moment of the call. The constructor ties the
 * view model's publishedStateChanged() to stateChanged(), so screens redraw on each publication
 * without this class tracking changes itself. Two calls skip the view model: the sibling install
 * check asks the suite directly, and suite commands go straight onto the shared command bus.
 */
#include "Hivelo/Screens/ViewModelScreenModel.h"

#include "Hivelo/ViewModel/RAMStudioViewModel.h"
// The floating RAM HUD and the tray popover.
#include "QuilKit/Suite/QuilSuiteCommandBus.h"

namespace hivelo {

ViewModelScreenModel::ViewModelScreenModel(RAMStudioViewModel& viewModel, QObject* parent)
    : StudioScreenModel(parent), viewModel_(viewModel) {
    // This is a signal-to-signal connection, so each emission of publishedStateChanged() emits
    // stateChanged() at once. Because this object is the context, the connection ends when this
    // object is destroyed, so a view model that outlives it stops reaching it.
    connect(&viewModel_, &RAMStudioViewModel::publishedStateChanged, this, &StudioScreenModel::stateChanged);
}

quil::QuilLanguage ViewModelScreenModel::language() const { return viewModel_.language(); }
const VirtualMemorySnapshot& ViewModelScreenModel::snapshot() const { return viewModel_.snapshot(); }
const std::vector<MemoryHistoryPoint>& ViewModelScreenModel::history() const { return viewModel_.history(); }
const HiveloConfiguration& ViewModelScreenModel::config() const { return viewModel_.config(); }
// The configuration arrives by value and is moved on, so a caller passing a temporary hands it
// over without a second copy.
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
// Asked of the suite rather than the view model, so the answer reflects the moment of the call and
// not the last publication.
bool ViewModelScreenModel::isSuiteAppInstalled(quil::QuilSuiteApp app) const { return quil::suiteApp::isInstalled(app); }
std::int64_t ViewModelScreenModel::totalNeuralFootprintBytes() const { return viewModel_.totalNeuralFootprintBytes(); }
// Returned by value, as a copy of the view model's result; this forward does not itself enforce
// the three-group cap.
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
// Opening the inspector amounts to setting the view model's inspected group id; nothing else is
// done here.
void ViewModelScreenModel::inspectGroup(const std::string& groupID) { viewModel_.setInspectedGroupID(groupID); }
void ViewModelScreenModel::prepareForHeavyWorkload() { viewModel_.prepareForHeavyWorkload(); }
void ViewModelScreenModel::copyShellCommand(const std::string& command) { viewModel_.copyShellCommand(command); }
void ViewModelScreenModel::captureMemoryBaseline() { viewModel_.captureMemoryBaseline(); }
void ViewModelScreenModel::copyDiffMarkdownReport() { viewModel_.copyDiffMarkdownReport(); }
void ViewModelScreenModel::clearMemoryBaseline() { viewModel_.clearMemoryBaseline(); }

// The floating RAM HUD and the tray popover.
const std::vector<AppMemoryGroup>& ViewModelScreenModel::appGroups() const { return viewModel_.appGroups(); }
const std::vector<FrozenProcessRecord>& ViewModelScreenModel::frozenRecords() const {
    return viewModel_.frozenRecords();
}
const std::optional<quil::HiveloOffloadLiveProgress>& ViewModelScreenModel::activeOffloadBanner() const {
    return viewModel_.activeOffloadBanner();
}
const std::optional<quil::TelmarLiveStatus>& ViewModelScreenModel::suiteTelmarStatus() const {
    return viewModel_.suiteTelmarStatus();
}
const std::optional<quil::VarnokLiveStatus>& ViewModelScreenModel::suiteVarnokStatus() const {
    return viewModel_.suiteVarnokStatus();
}
// The count is the size of the view model's list of freezable renderer processes, so the whole
// list is asked for on each call; an empty list gives zero.
std::size_t ViewModelScreenModel::freezableBrowserRendererCount() const {
    return viewModel_.freezableBrowserRendererProcesses().size();
}
void ViewModelScreenModel::runOffload(OffloadMode mode, std::int64_t targetMB) { viewModel_.runOffload(mode, targetMB); }
void ViewModelScreenModel::cancelOffload() { viewModel_.cancelOffload(); }
void ViewModelScreenModel::dismissOffloadBanner() { viewModel_.dismissOffloadBanner(); }
void ViewModelScreenModel::freezeGroup(const AppMemoryGroup& group) { viewModel_.freezeGroup(group); }
void ViewModelScreenModel::thawGroup(const AppMemoryGroup& group) { viewModel_.thawGroup(group); }
void ViewModelScreenModel::thawAllFrozenApps() { viewModel_.thawAllFrozenApps(); }
void ViewModelScreenModel::freezeIdleBrowserRenderers(std::int64_t minimumMB) {
    viewModel_.freezeIdleBrowserRenderers(minimumMB);
}
void ViewModelScreenModel::showToast(const std::string& message, bool isError) { viewModel_.showToast(message, isError); }
void ViewModelScreenModel::sendSuiteCommand(quil::QuilSuiteCommandKind kind, quil::QuilSuiteApp from,
                                            quil::QuilSuiteApp to, std::optional<std::int32_t> targetPID,
                                            std::optional<std::string> targetName, std::optional<std::string> payload,
                                            bool launchIfNeeded, bool bringToFront) {
    // Sent through the process-wide shared bus, not the view model. The name and payload optionals
    // are moved on, leaving this call's own copies empty afterwards.
    quil::QuilSuiteCommandBus::shared().send(kind, from, to, targetPID, std::move(targetName), std::move(payload),
                                             launchIfNeeded, bringToFront);
}

}  // namespace hivelo
