/*
 * Implements the screens' model over the application's view model: nearly every getter and
 * operation forwards to it, and its publishedStateChanged becomes stateChanged. Freezing and
 * killing get a guard against reused pids: after each published list the start time of every
 * listed pid is recorded, and an operation on a pid now running with another start time is refused
 * with a toast and a fresh scan. A kill runs on its own std::jthread through the suite's command
 * bus and posts its outcome back as a toast; kills_ holds those threads until they finish or this
 * object goes.
 */
#include "Hivelo/Screens/Shared/ViewModelScreenModel.h"

#include "Hivelo/Screens/Freezer/AppFreezerRowFigures.h"
#include "Hivelo/ViewModel/RAMStudioViewModel.h"
#include "QuilKit/Foundation/QuilText.h"
#include "QuilKit/Suite/QuilSuiteCommandBus.h"
#include "platform/processes.h"

#include <QMetaObject>
#include <QPointer>

namespace hivelo {

// The view model is held by reference, so it must outlive this object; the forwarding members
// below ask it at call time and keep no copy of their own.
ViewModelScreenModel::ViewModelScreenModel(RAMStudioViewModel& viewModel, QObject* parent)
    : StudioScreenModel(parent), viewModel_(viewModel) {
    // Every published change of the view model is passed on as stateChanged, the one signal the
    // screens redraw on.
    connect(&viewModel_, &RAMStudioViewModel::publishedStateChanged, this, &StudioScreenModel::stateChanged);
    // Ahead of the screens, which redraw on the published change that follows.
    connect(&viewModel_, &RAMStudioViewModel::appGroupsChanged, this, &ViewModelScreenModel::recordListedProcesses);
    // Also run once here, so the list already published has start times before any
    // appGroupsChanged arrives; with an empty map every running pid would count as unlisted and
    // each freeze would be refused until the next scan.
    recordListedProcesses();
}

quil::QuilLanguage ViewModelScreenModel::language() const { return viewModel_.language(); }
const VirtualMemorySnapshot& ViewModelScreenModel::snapshot() const { return viewModel_.snapshot(); }
const std::vector<MemoryHistoryPoint>& ViewModelScreenModel::history() const { return viewModel_.history(); }
const HiveloConfiguration& ViewModelScreenModel::config() const { return viewModel_.config(); }
// The whole configuration is moved on; modifyConfig in the base class calls this only when an edit
// changed something.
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
// Asked of the suite helper directly on every call, not of the view model, so an install or
// removal shows on the next draw.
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
// Opening the inspector only sets the view model's inspected group id; closeInspector clears the
// same id, and inspectedGroup reads the group the view model finds for it.
void ViewModelScreenModel::inspectGroup(const std::string& groupID) { viewModel_.setInspectedGroupID(groupID); }
void ViewModelScreenModel::prepareForHeavyWorkload() { viewModel_.prepareForHeavyWorkload(); }
void ViewModelScreenModel::copyShellCommand(const std::string& command) { viewModel_.copyShellCommand(command); }
void ViewModelScreenModel::captureMemoryBaseline() { viewModel_.captureMemoryBaseline(); }
void ViewModelScreenModel::copyDiffMarkdownReport() { viewModel_.copyDiffMarkdownReport(); }
void ViewModelScreenModel::clearMemoryBaseline() { viewModel_.clearMemoryBaseline(); }

// The App Freezer tab, its rows and the app memory inspector sheet.
ViewModelScreenModel::~ViewModelScreenModel() {
    // Each run stops its tool on the request; its toast goes nowhere once this object has gone.
    for (auto& kill : kills_) kill.thread.request_stop();
    // Clearing the vector destroys each std::jthread, which joins its thread, so the destructor
    // waits here until every command still running has returned after its stop request.
    kills_.clear();
}

const std::vector<AppMemoryGroup>& ViewModelScreenModel::appGroups() const { return viewModel_.appGroups(); }
const std::map<std::string, AppMemoryTrend>& ViewModelScreenModel::appTrends() const { return viewModel_.appTrends(); }
int ViewModelScreenModel::suspectedLeakCount() const { return viewModel_.suspectedLeakCount(); }
int ViewModelScreenModel::freezableBrowserRendererCount() const { return viewModel_.freezableBrowserRendererCount(); }
// Derived from the frozen record list rather than asked of the view model: true as soon as one
// record exists.
bool ViewModelScreenModel::hasFrozenRecords() const { return !viewModel_.frozenRecords().empty(); }
bool ViewModelScreenModel::isOverBudget(const AppMemoryGroup& group) const { return viewModel_.isOverBudget(group); }
std::optional<AppMemoryGroup> ViewModelScreenModel::inspectedGroup() const { return viewModel_.inspectedGroup(); }
std::vector<AppMemorySamplePoint> ViewModelScreenModel::sampleHistory(const std::string& groupID) const {
    return viewModel_.sampleHistory(groupID);
}
// Clearing the id is all closing takes; inspectedGroup then yields nothing.
void ViewModelScreenModel::closeInspector() { viewModel_.setInspectedGroupID(std::nullopt); }
void ViewModelScreenModel::freezeIdleBrowserRenderers(std::int64_t minimumMB) {
    viewModel_.freezeIdleBrowserRenderers(minimumMB);
}
void ViewModelScreenModel::freezeTopIdleApps(int limit) { viewModel_.freezeTopIdleApps(limit); }
void ViewModelScreenModel::thawAllFrozenApps() { viewModel_.thawAllFrozenApps(); }
void ViewModelScreenModel::refreshNow() { viewModel_.refreshNow(); }

void ViewModelScreenModel::recordListedProcesses() {
    // Read right after the scan is published, so a pid reused later is told apart.
    listedStartTimes_.clear();
    auto& table = platform::processes();
    for (const auto& group : viewModel_.appGroups()) {
        for (const auto pid : group.pids) {
            // A pid whose start time cannot be read now is left out; if it is running when an
            // operation comes, refuseStaleRow treats it as changed. Example: pid 812 read with
            // start time 100 is stored as 812 → 100, while an unreadable pid 813 gets no entry.
            if (const auto start = table.startTime(pid)) listedStartTimes_[pid] = *start;
        }
    }
}

// Returns true when the operation must be refused. Pids are checked in order; the first one
// running now but either unrecorded or started at another time ends the loop with one error toast
// and a fresh scan. An empty span, or pids all gone or all unchanged, returns false. Example: pid
// 412 recorded at 100 and reading 100 now passes; reading 250 now is refused.
bool ViewModelScreenModel::refuseStaleRow(std::span<const std::int32_t> pids, const std::string& name) {
    auto& table = platform::processes();
    for (const auto pid : pids) {
        const auto now = table.startTime(pid);
        if (!now) continue;  // gone: nothing there to signal
        const auto listed = listedStartTimes_.find(pid);
        if (listed != listedStartTimes_.end() && listed->second == *now) continue;
        viewModel_.showToast(quil::quilText(name + " changed since the list was read; try again on the fresh list",
                                            name + " liste okunduktan sonra değişti; yenilenen listede tekrar deneyin",
                                            std::nullopt, viewModel_.language()),
                             true);
        // The fresh scan is asked for at once, as the toast tells the user to try again on the
        // fresh list.
        viewModel_.refreshNow();
        return true;
    }
    return false;
}

void ViewModelScreenModel::freezeGroup(const AppMemoryGroup& group) {
    // The group's whole pid list goes through the check, so one stale pid refuses the entire
    // freeze and no part of the group is frozen.
    if (!refuseStaleRow(group.pids, group.displayName)) viewModel_.freezeGroup(group);
}
void ViewModelScreenModel::thawGroup(const AppMemoryGroup& group) {
    // Resumes only recorded processes, each by the identity its record holds.
    viewModel_.thawGroup(group);
}
void ViewModelScreenModel::freezeSingleProcess(const ProcessMemoryRow& process, const AppMemoryGroup& group) {
    // A one-element array, so the single pid can pass through the same span-based check as a
    // group's pids.
    const std::int32_t pid[] = {process.pid};
    if (!refuseStaleRow(pid, process.name)) viewModel_.freezeSingleProcess(process, group);
}
void ViewModelScreenModel::thawSingleProcess(const ProcessMemoryRow& process) {
    const std::int32_t pid[] = {process.pid};
    // Unlike thawGroup, a single thaw is checked against the recorded start times first.
    if (!refuseStaleRow(pid, process.name)) viewModel_.thawSingleProcess(process);
}
void ViewModelScreenModel::toggleWhitelist(const AppMemoryGroup& group) { viewModel_.toggleWhitelist(group); }
void ViewModelScreenModel::copyAppForensicsMarkdown(const AppMemoryGroup& group) {
    viewModel_.copyAppForensicsMarkdown(group);
}
// The Active Swap Offload tab and the budget rules card.
const std::vector<OffloadResult>& ViewModelScreenModel::offloadHistory() const { return viewModel_.offloadHistory(); }
const std::optional<quil::HiveloOffloadLiveProgress>& ViewModelScreenModel::activeOffloadBanner() const {
    return viewModel_.activeOffloadBanner();
}
OffloadMode ViewModelScreenModel::selectedOffloadMode() const { return viewModel_.selectedOffloadMode(); }
double ViewModelScreenModel::customOffloadTargetMB() const { return viewModel_.customOffloadTargetMB(); }
DynamicLimitsProfile ViewModelScreenModel::dynamicLimits() const { return viewModel_.dynamicLimits(); }
const HardwareMemoryProfile& ViewModelScreenModel::hardwareProfile() const { return viewModel_.hardwareProfile(); }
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
void ViewModelScreenModel::removeBudgetRule(const std::string& id) { viewModel_.removeBudgetRule(id); }

// Three steps in order: a pid isKillablePID rejects gets an error toast naming the pid, a stale
// row is refused with its own toast, and only then is a thread started. The method returns at
// once; the outcome arrives later as a toast.
void ViewModelScreenModel::killProcessTree(std::int32_t pid, const std::string& name, bool isProcess) {
    const auto language = viewModel_.language();
    const std::string pidText = std::to_string(pid);
    if (!isKillablePID(pid)) {
        viewModel_.showToast(quil::quilText("PID " + pidText + " cannot be killed", "PID " + pidText + " sonlandırılamaz",
                                            std::nullopt, language),
                             true);
        return;
    }
    const std::int32_t pids[] = {pid};
    // refuseStaleRow has already shown its toast and asked for a scan, so nothing more is said
    // here.
    if (refuseStaleRow(pids, name)) return;
    // Finished runs are dropped first so kills_ does not grow with each kill; done is set as the
    // thread's last step, so destroying those threads does not wait on a command.
    std::erase_if(kills_, [](const Kill& kill) { return kill.done->load(); });
    // The services' own bus when they carry one, else the suite's shared bus; the choice is made
    // inside the thread from this captured value.
    auto bus = viewModel_.services().commandBus;
    // Shared between the thread and its entry in kills_, so the flag stays valid whichever of the
    // two ends first.
    auto done = std::make_shared<std::atomic<bool>>(false);
    // A guarded pointer: the posted toast checks it and does nothing if this object is gone by the
    // time it runs.
    QPointer<ViewModelScreenModel> self(this);
    // The pid, name, wording choice and language are captured by value, so the thread reads none
    // of this object's members; the stop token is the one the jthread supplies, which the
    // destructor's request_stop sets.
    std::jthread thread([bus, done, self, pid, name, isProcess, language](std::stop_token stop) {
        auto& commands = bus ? *bus : quil::QuilSuiteCommandBus::shared();
        // The stop token is handed to execute, so a stop request reaches the running command;
        // execute returns the result the toast is built from.
        const auto result =
            commands.execute(quil::QuilSuiteCommandKind::varnokProcessTree, quil::QuilSuiteApp::hivelo,
                             quil::QuilSuiteApp::varnok, pid, name, std::nullopt, true, false, {}, 45.0, stop);
        // The result, pid, name and the process-or-application choice become one toast's text and
        // error flag.
        const auto toast = appFreezerKillOutcome(result, pid, name, isProcess, language);
        // Posted as a queued call, so showToast runs on the thread this object lives in and not on
        // the worker.
        QMetaObject::invokeMethod(
            self.data(),
            [self, toast] {
                if (self) self->viewModel_.showToast(toast.text, toast.isError);
            },
            Qt::QueuedConnection);
        // Set after the toast is posted, so a later kill erases this entry only once the thread
        // has nothing left to do.
        done->store(true);
    });
    // The running jthread is moved into the list; it is joined when a later kill erases its
    // finished entry or when this object is destroyed.
    kills_.push_back({std::move(thread), std::move(done)});
}

void ViewModelScreenModel::inspectInVarnok(std::int32_t pid, const std::string& name) {
    // The same killable check as a kill, but silent: a rejected pid sends nothing and shows no
    // toast.
    if (!isKillablePID(pid)) return;
    auto bus = viewModel_.services().commandBus;
    auto& commands = bus ? *bus : quil::QuilSuiteCommandBus::shared();
    // send returns without an outcome, unlike execute; in sendSuiteCommand's order the two trues
    // ask to launch the tool if needed and to bring it to the front.
    commands.send(quil::QuilSuiteCommandKind::varnokInspectPID, quil::QuilSuiteApp::hivelo, quil::QuilSuiteApp::varnok,
                  pid, name, std::nullopt, true, true);
}
void ViewModelScreenModel::toggleBudgetRule(const std::string& id) { viewModel_.toggleBudgetRule(id); }
void ViewModelScreenModel::showToast(const std::string& message, bool isError) { viewModel_.showToast(message, isError); }
// The floating RAM HUD and the tray popover.
const std::vector<FrozenProcessRecord>& ViewModelScreenModel::frozenRecords() const {
    return viewModel_.frozenRecords();
}
const std::optional<quil::TelmarLiveStatus>& ViewModelScreenModel::suiteTelmarStatus() const {
    return viewModel_.suiteTelmarStatus();
}
const std::optional<quil::VarnokLiveStatus>& ViewModelScreenModel::suiteVarnokStatus() const {
    return viewModel_.suiteVarnokStatus();
}
void ViewModelScreenModel::dismissOffloadBanner() { viewModel_.dismissOffloadBanner(); }
void ViewModelScreenModel::sendSuiteCommand(quil::QuilSuiteCommandKind kind, quil::QuilSuiteApp from,
                                            quil::QuilSuiteApp to, std::optional<std::int32_t> targetPID,
                                            std::optional<std::string> targetName, std::optional<std::string> payload,
                                            bool launchIfNeeded, bool bringToFront) {
    // The same bus choice as a kill; the arguments pass through unchanged and nothing comes back.
    auto bus = viewModel_.services().commandBus;
    auto& commands = bus ? *bus : quil::QuilSuiteCommandBus::shared();
    commands.send(kind, from, to, targetPID, std::move(targetName), std::move(payload), launchIfNeeded, bringToFront);
}

// The studio window's sidebar (StudioSidebarView).
RAMStudioTab ViewModelScreenModel::selectedTab() const { return viewModel_.selectedTab(); }
void ViewModelScreenModel::setSelectedTab(RAMStudioTab value) { viewModel_.setSelectedTab(value); }
const std::vector<DiskPoolAllocation>& ViewModelScreenModel::activeDiskPools() const {
    return viewModel_.activeDiskPools();
}
const std::vector<VirtualSparseDisk>& ViewModelScreenModel::virtualSparseDisks() const {
    return viewModel_.virtualSparseDisks();
}
const std::vector<MountedRAMDisk>& ViewModelScreenModel::mountedRAMDisks() const {
    return viewModel_.mountedRAMDisks();
}
std::int64_t ViewModelScreenModel::totalReclaimedFromFrozenAppsBytes() const {
    return viewModel_.totalReclaimedFromFrozenAppsBytes();
}
std::int64_t ViewModelScreenModel::selfFootprintBytes() const { return viewModel_.selfFootprintBytes(); }
void ViewModelScreenModel::openCompanionApp(quil::QuilSuiteApp app) { viewModel_.openCompanionApp(app); }

// The disk lab tab: DiskMemoryLabView, its storage picker, pool creator and active pools.
const std::vector<MountedStorageVolume>& ViewModelScreenModel::mountedVolumes() const {
    return viewModel_.mountedVolumes();
}
const std::map<std::string, PoolVerificationReport>& ViewModelScreenModel::poolVerifications() const {
    return viewModel_.poolVerifications();
}
const std::map<std::string, PoolStressReport>& ViewModelScreenModel::poolStressReports() const {
    return viewModel_.poolStressReports();
}
const std::optional<std::string>& ViewModelScreenModel::isStressTestingPoolID() const {
    return viewModel_.isStressTestingPoolID();
}
bool ViewModelScreenModel::isVerifyingPool(const std::string& poolID) const { return viewModel_.isVerifyingPool(poolID); }
bool ViewModelScreenModel::isCreatingPool() const { return viewModel_.isCreatingPool(); }
const std::vector<ReclaimableCacheCategory>& ViewModelScreenModel::reclaimableCaches() const {
    return viewModel_.reclaimableCaches();
}
bool ViewModelScreenModel::isScanningCaches() const { return viewModel_.isScanningCaches(); }
void ViewModelScreenModel::refreshAllStorageAndVirtualDisks() { viewModel_.refreshAllStorageAndVirtualDisks(); }
void ViewModelScreenModel::selectStorageVolume(const MountedStorageVolume& volume) {
    viewModel_.selectStorageVolume(volume);
}
// Both texts are asked of the view model on each call, for the folder dialog shown before
// choosePoolDirectory gets the chosen folder or nullopt.
std::string ViewModelScreenModel::poolDirectoryPanelPrompt() const { return viewModel_.poolDirectoryPanelPrompt(); }
std::string ViewModelScreenModel::poolDirectoryPanelMessage() const { return viewModel_.poolDirectoryPanelMessage(); }
void ViewModelScreenModel::choosePoolDirectory(const std::optional<std::string>& chosenFolder) {
    viewModel_.choosePoolDirectory(chosenFolder);
}
void ViewModelScreenModel::createDiskPool(const std::string& name, std::int64_t sizeMB, PoolAllocationMode mode) {
    viewModel_.createDiskPool(name, sizeMB, mode);
}
void ViewModelScreenModel::verifyDiskPool(const DiskPoolAllocation& pool) {
    viewModel_.verifyDiskPool(pool);
    // The view model publishes nothing when a verification starts, only when it ends; the
    // pool's buttons must lock now.
    Q_EMIT stateChanged();
}
// Unlike verifyDiskPool, nothing is emitted here; the screens redraw when the view model next
// publishes.
void ViewModelScreenModel::stressWriteDiskPool(const DiskPoolAllocation& pool, std::int64_t megabytes) {
    viewModel_.stressWriteDiskPool(pool, megabytes);
}
void ViewModelScreenModel::releaseDiskPool(const DiskPoolAllocation& pool) { viewModel_.releaseDiskPool(pool); }
void ViewModelScreenModel::releaseUnmappedDiskPool(const UnmappedDiskPool& pool) {
    viewModel_.releaseUnmappedDiskPool(pool);
}
const std::vector<UnmappedDiskPool>& ViewModelScreenModel::unmappedDiskPools() const {
    return viewModel_.unmappedDiskPools();
}
void ViewModelScreenModel::scanReclaimableCaches() { viewModel_.scanReclaimableCaches(); }

// The studio window's root view and its header bar (MainRAMStudioView, StudioHeaderBar).
bool ViewModelScreenModel::isStudioWindowVisible() const { return viewModel_.isStudioWindowVisible(); }
const std::optional<std::string>& ViewModelScreenModel::toastMessage() const { return viewModel_.toastMessage(); }
bool ViewModelScreenModel::toastIsError() const { return viewModel_.toastIsError(); }
bool ViewModelScreenModel::isVersionLogsSheetPresented() const { return viewModel_.isVersionLogsSheetPresented(); }
void ViewModelScreenModel::setIsVersionLogsSheetPresented(bool presented) {
    viewModel_.setIsVersionLogsSheetPresented(presented);
}
const std::optional<std::string>& ViewModelScreenModel::inspectedGroupID() const {
    return viewModel_.inspectedGroupID();
}
// The services must carry a logger: the reference is taken straight from their pointer.
quil::QuilAppLogger& ViewModelScreenModel::logger() const { return *viewModel_.services().logger; }
bool ViewModelScreenModel::isFloatingHUDVisible() const { return viewModel_.isFloatingHUDVisible(); }
bool ViewModelScreenModel::isPaused() const { return viewModel_.isPaused(); }
void ViewModelScreenModel::togglePause() { viewModel_.togglePause(); }
void ViewModelScreenModel::toggleFloatingHUD() { viewModel_.toggleFloatingHUD(); }
void ViewModelScreenModel::chooseLanguage(quil::QuilLanguage language) { viewModel_.chooseLanguage(language); }
// Like isSuiteAppInstalled, this goes to the suite helper directly and not through the view model.
void ViewModelScreenModel::launchSuiteApp(quil::QuilSuiteApp app) { quil::suiteApp::launch(app); }

// The disk lab's virtual disk, RAM disk, benchmark and swap-rescue cards.
bool ViewModelScreenModel::isManagingSparseDisk() const { return viewModel_.isManagingSparseDisk(); }
void ViewModelScreenModel::createVirtualSparseDisk(const std::string& name, std::int64_t sizeGB) {
    viewModel_.createVirtualSparseDisk(name, sizeGB);
}
void ViewModelScreenModel::toggleMountSparseDisk(const VirtualSparseDisk& disk) { viewModel_.toggleMountSparseDisk(disk); }
void ViewModelScreenModel::compactVirtualSparseDisk(const VirtualSparseDisk& disk) {
    viewModel_.compactVirtualSparseDisk(disk);
}
void ViewModelScreenModel::deleteVirtualSparseDisk(const VirtualSparseDisk& disk) {
    viewModel_.deleteVirtualSparseDisk(disk);
}
bool ViewModelScreenModel::isSparseDiskAutoRestoreEnabled(const VirtualSparseDisk& disk) const {
    return viewModel_.isSparseDiskAutoRestoreEnabled(disk);
}
void ViewModelScreenModel::toggleSparseDiskAutoRestore(const VirtualSparseDisk& disk) {
    viewModel_.toggleSparseDiskAutoRestore(disk);
}
bool ViewModelScreenModel::isManagingRAMDisk() const { return viewModel_.isManagingRAMDisk(); }
const std::set<std::string>& ViewModelScreenModel::autoRestoreRAMDiskNames() const {
    return viewModel_.autoRestoreRAMDiskNames();
}
void ViewModelScreenModel::createRAMDisk(const std::string& name, std::int64_t sizeMB) {
    viewModel_.createRAMDisk(name, sizeMB);
}
void ViewModelScreenModel::ejectRAMDisk(const MountedRAMDisk& disk) { viewModel_.ejectRAMDisk(disk); }
void ViewModelScreenModel::toggleRAMDiskAutoRestore(const MountedRAMDisk& disk) {
    viewModel_.toggleRAMDiskAutoRestore(disk);
}
bool ViewModelScreenModel::isBenchmarking() const { return viewModel_.isBenchmarking(); }
const std::optional<MmapBenchmarkResult>& ViewModelScreenModel::latestBenchmark() const {
    return viewModel_.latestBenchmark();
}
void ViewModelScreenModel::runRAMvsDiskBenchmark(std::int64_t sampleSizeMB) {
    viewModel_.runRAMvsDiskBenchmark(sampleSizeMB);
}
void ViewModelScreenModel::trashCacheCategory(const ReclaimableCacheCategory& category) {
    viewModel_.trashCacheCategory(category);
}

// The Rules & Settings tab (SettingsAndRulesView).
bool ViewModelScreenModel::isLaunchAtLoginEnabled() const { return viewModel_.isLaunchAtLoginEnabled(); }
// Only the request goes to the view model; isLaunchAtLoginEnabled reads back the system's state,
// not this value.
void ViewModelScreenModel::setLaunchAtLogin(bool enabled) { viewModel_.setLaunchAtLogin(enabled); }
void ViewModelScreenModel::applyWorkloadProfile(QuilWorkloadProfile profile) { viewModel_.applyWorkloadProfile(profile); }
void ViewModelScreenModel::exportHistoryCSV(const std::optional<std::filesystem::path>& destination) {
    // A cancelled dialog's nullopt is forwarded unchanged rather than filtered here; the JSON
    // export below does the same.
    viewModel_.exportHistoryCSV(destination);
}
void ViewModelScreenModel::exportJSONReport(const std::optional<std::filesystem::path>& destination) {
    viewModel_.exportJSONReport(destination);
}

}  // namespace hivelo
