/*
 * Builds and runs the application's single state owner. The constructor loads the settings and the
 * persisted lists and takes a first sample while isBootstrapping_ is set, so the observers of the
 * published properties do not write anything back. It then starts the suite listener, the
 * activation watch, the pressure observer and the sampling loop, and queues the disk restore and a
 * first forced tick. Every setter goes through publish. The config, offload-mode, offload-target
 * and tab setters then run an observer: that observer saves the settings, restarts the loop or
 * forces a tick. The safe shutdown follows a fixed order: refuse freezes, cancel and wait, cut off
 * queued jobs, save, thaw, detach.
 */
#include "Hivelo/ViewModel/RAMStudioViewModel.h"

#include "HiveloCore/Insights/UnifiedMemoryFitAdvisor.h"
#include "HiveloCore/Storage/HDIUtilDiskInspector.h"
#include "HiveloCore/Support/SaturatingArithmetic.h"
#include "QuilKit/Foundation/QuilText.h"
#include "QuilKit/Suite/QuilSuiteApp.h"
#include "platform/files.h"
#include "platform/paths.h"

#include <algorithm>
#include <cmath>
#include <string>
#include <utility>

namespace hivelo {

RAMStudioViewModel::RAMStudioViewModel(std::shared_ptr<MainActorScheduler> scheduler,
                                       std::shared_ptr<RAMStudioServices> services, QObject* parent)
    : QObject(parent), scheduler_(std::move(scheduler)), services_(std::move(services)) {
    RAMStudioServices& s = *services_;

    HiveloConfiguration loaded = s.configStore->loadConfig();
    // The system language is used when the kit follows the system or no language was saved;
    // otherwise the saved preference wins, even if it differs from the system's.
    language_ = quil::language::isFollowingSystem() || !loaded.preferredLanguage ? quil::language::current()
                                                                                  : *loaded.preferredLanguage;
    // Registers the login item when it is wanted and missing; never removes one. The result
    // reaches config.json with the next save.
    const bool launchAtLogin = s.loginItemService->syncIfNeeded(loaded.launchAtLogin);
    // The synced value goes both into the configuration and into the published flag, so the switch
    // shows what the login-item service reports rather than what was saved.
    loaded.launchAtLogin = launchAtLogin;
    config_ = std::move(loaded);
    isLaunchAtLoginEnabled_ = launchAtLogin;

    hardwareProfile_ = VirtualMemoryReader::readHardwareMemoryProfile();
    snapshot_ = s.memoryReader->sample(now(), config_.swapHeadroomReserveGB, true);
    // No process scan has run yet, so the advisor and the fit report start from the snapshot
    // alone, with no groups and no active audio; the first tick replaces them.
    advisorSummary_ = MemoryAdvisorSummary::evaluate(snapshot_, std::vector<AppMemoryGroup>{});
    aiFitReport_ = UnifiedMemoryFitAdvisor::evaluate(snapshot_, {}, ActiveAudioProcessSet::empty());
    // History begins with this one point, so charts have a value before the loop's first tick.
    history_ = {MemoryHistoryPoint(snapshot_)};

    offloadHistory_ = s.configStore->loadOffloadHistory();
    latestBenchmark_ = s.configStore->loadLatestBenchmark();
    persistedDiskPools_ = s.configStore->loadDiskPools();
    persistedSparseDisks_ = s.configStore->loadVirtualSparseDisks();
    persistedRAMDiskSpecs_ = s.configStore->loadRAMDiskSpecs();
    // Keyed by canonical path, so a bundle found later through a different spelling or a symbolic
    // link still matches its record.
    for (const auto& record : persistedSparseDisks_)
        if (record.shouldAutoMount) autoMountSparseDiskPaths_.insert(canonicalPath(record.bundlePath));
    for (const auto& spec : persistedRAMDiskSpecs_) autoRestoreRAMDiskNames_.insert(spec.id());

    // An unreadable frozen-process file starts the list empty instead of failing construction.
    frozenRecords_ = readFrozenRecords().value_or(std::vector<FrozenProcessRecord>{});
    mountedVolumes_ = VirtualMemoryReader::listMountedStorageVolumes({});
    selfFootprintBytes_ = VirtualMemoryReader::readSelfFootprintBytes();

    // Their observers return at once while bootstrapping: the configuration keeps what was
    // loaded, also a missing target.
    setSelectedOffloadMode(config_.selectedOffloadMode);
    // With no saved target, the mode's default from dynamicLimits() is shown, and because
    // bootstrapping is still on, the configuration keeps no target. A saved target of, say, 3000
    // MiB is shown as 3000.0.
    setCustomOffloadTargetMB(config_.customOffloadTargetMB
                                 ? static_cast<double>(*config_.customOffloadTargetMB)
                                 : static_cast<double>(dynamicLimits().defaultOffloadMB(selectedOffloadMode_)));
    // From here on, every assignment of an observed property reaches its observer and may save the
    // settings.
    isBootstrapping_ = false;

    // Root with another user's home (sudo -E, a root service keeping HOME): everything of theirs
    // stays as it is, so nothing is saved this run. Said once, here; each save stays quiet.
    if (auto foreign = platform::foreignFolder(platform::paths::hiveloFolder(platform::paths::applicationSupportDirectory()))) {
        const std::string why = platform::describe(*foreign);
        s.logger->warn("Nothing is saved this run: " + why, "lifecycle");
        showToast(t("Hivelo cannot save anything: " + why, "Hivelo hiçbir şeyi kaydedemiyor: " + why), true);
    }

    // The listeners start only after the configuration and the loaded lists are in place, since a
    // command or activation may arrive at once.
    startSuiteCommandListener();
    startActivationWatch();
    // The observer calls from its own thread; the transition is handled on the main actor.
    std::weak_ptr<MainActorScheduler> weakScheduler = scheduler_;
    std::weak_ptr<int> weakLife = life_;
    // Each transition is posted through a weak scheduler and a weak life token. If the scheduler
    // is gone, the level is dropped; if the view model has shut down, the queued job does nothing.
    s.pressureObserver->start([weakScheduler, weakLife, self = this](MemoryPressureLevel level) {
        auto scheduler = weakScheduler.lock();
        if (!scheduler) return;
        scheduler->post([weakLife, self, level] {
            if (weakLife.lock()) self->handlePressureTransition(level);
        });
    });
    startSamplingLoop();
    // The disk lab's restore and the first tick are independent: the tick does not wait for it.
    scheduler_->post(guarded([](RAMStudioViewModel& vm) { vm.restorePersistentStorageAndDisksOnLaunch(); }));
    // The first tick scans processes at once instead of waiting for the loop's first interval.
    scheduler_->post(guarded([](RAMStudioViewModel& vm) { vm.performSampleTick(true); }));
}

// The observer stops first so no new transitions are posted. life_ is destroyed with the members,
// so jobs still queued find their weak token expired and skip their body.
RAMStudioViewModel::~RAMStudioViewModel() {
    services_->pressureObserver->stop();
    samplingTask_.cancel();
    offloadTask_.cancel();
    volumeRefreshDebounceTask_.cancel();
}

// Only the weak token decides whether the body runs. It lapses when life_ is reset at shutdown or
// destroyed with the object, so this pointer is never dereferenced after either.
MainActorScheduler::Job RAMStudioViewModel::guarded(std::function<void(RAMStudioViewModel&)> body) const {
    std::weak_ptr<int> weakLife = life_;
    auto* self = const_cast<RAMStudioViewModel*>(this);
    return [weakLife, self, body = std::move(body)] {
        if (weakLife.lock()) body(*self);
    };
}

void RAMStudioViewModel::log(std::string_view category, std::string_view message) const {
    services_->logger->log(quil::QuilLogLevel::info, category, message);
}

// MARK: Published state

void RAMStudioViewModel::setSnapshot(VirtualMemorySnapshot value) {
    publish(snapshot_, std::move(value), &RAMStudioViewModel::snapshotChanged);
}
void RAMStudioViewModel::setHistory(std::vector<MemoryHistoryPoint> value) {
    publish(history_, std::move(value), &RAMStudioViewModel::historyChanged);
}
void RAMStudioViewModel::setAppGroups(std::vector<AppMemoryGroup> value) {
    publish(appGroups_, std::move(value), &RAMStudioViewModel::appGroupsChanged);
}
void RAMStudioViewModel::setAppTrends(std::map<std::string, AppMemoryTrend> value) {
    publish(appTrends_, std::move(value), &RAMStudioViewModel::appTrendsChanged);
}
void RAMStudioViewModel::setWorkloadInsights(std::vector<HeavyWorkloadInsight> value) {
    publish(workloadInsights_, std::move(value), &RAMStudioViewModel::workloadInsightsChanged);
}
void RAMStudioViewModel::setActiveAlerts(std::vector<MemoryAlertEvent> value) {
    publish(activeAlerts_, std::move(value), &RAMStudioViewModel::activeAlertsChanged);
}
void RAMStudioViewModel::setFrozenRecords(std::vector<FrozenProcessRecord> value) {
    publish(frozenRecords_, std::move(value), &RAMStudioViewModel::frozenRecordsChanged);
}
void RAMStudioViewModel::setAdvisorSummary(MemoryAdvisorSummary value) {
    publish(advisorSummary_, std::move(value), &RAMStudioViewModel::advisorSummaryChanged);
}
void RAMStudioViewModel::setSelfFootprintBytes(std::int64_t value) {
    publish(selfFootprintBytes_, value, &RAMStudioViewModel::selfFootprintBytesChanged);
}
void RAMStudioViewModel::setActiveAudio(ActiveAudioProcessSet value) {
    publish(activeAudio_, std::move(value), &RAMStudioViewModel::activeAudioChanged);
}
void RAMStudioViewModel::setMemoryBaseline(std::optional<MemoryBaselineSnapshot> value) {
    publish(memoryBaseline_, std::move(value), &RAMStudioViewModel::memoryBaselineChanged);
}
void RAMStudioViewModel::setLatestDiffReport(std::optional<MemoryDiffReport> value) {
    publish(latestDiffReport_, std::move(value), &RAMStudioViewModel::latestDiffReportChanged);
}
void RAMStudioViewModel::setAiFitReport(UnifiedMemoryFitReport value) {
    publish(aiFitReport_, std::move(value), &RAMStudioViewModel::aiFitReportChanged);
}
void RAMStudioViewModel::setActiveBudgetViolations(std::vector<AppMemoryBudgetViolation> value) {
    publish(activeBudgetViolations_, std::move(value), &RAMStudioViewModel::activeBudgetViolationsChanged);
}
void RAMStudioViewModel::setInspectedGroupID(std::optional<std::string> value) {
    publish(inspectedGroupID_, std::move(value), &RAMStudioViewModel::inspectedGroupIDChanged);
}
void RAMStudioViewModel::setIsVersionLogsSheetPresented(bool value) {
    publish(isVersionLogsSheetPresented_, value, &RAMStudioViewModel::isVersionLogsSheetPresentedChanged);
}
void RAMStudioViewModel::setSuiteVarnokStatus(std::optional<quil::VarnokLiveStatus> value) {
    publish(suiteVarnokStatus_, std::move(value), &RAMStudioViewModel::suiteVarnokStatusChanged);
}
void RAMStudioViewModel::setSuiteTelmarStatus(std::optional<quil::TelmarLiveStatus> value) {
    publish(suiteTelmarStatus_, std::move(value), &RAMStudioViewModel::suiteTelmarStatusChanged);
}
void RAMStudioViewModel::setIsOffloading(bool value) {
    publish(isOffloading_, value, &RAMStudioViewModel::isOffloadingChanged);
}
void RAMStudioViewModel::setOffloadProgress(std::optional<OffloadProgress> value) {
    publish(offloadProgress_, std::move(value), &RAMStudioViewModel::offloadProgressChanged);
}
void RAMStudioViewModel::setActiveOffloadBanner(std::optional<quil::HiveloOffloadLiveProgress> value) {
    publish(activeOffloadBanner_, std::move(value), &RAMStudioViewModel::activeOffloadBannerChanged);
}
void RAMStudioViewModel::setOffloadHistory(std::vector<OffloadResult> value) {
    publish(offloadHistory_, std::move(value), &RAMStudioViewModel::offloadHistoryChanged);
}
void RAMStudioViewModel::setSelectedOffloadMode(OffloadMode value) {
    // Stored and signalled first; the observer then sees the new value and syncs it into the
    // configuration.
    publish(selectedOffloadMode_, value, &RAMStudioViewModel::selectedOffloadModeChanged);
    selectedOffloadModeDidChange();
}
void RAMStudioViewModel::setCustomOffloadTargetMB(double value) {
    publish(customOffloadTargetMB_, value, &RAMStudioViewModel::customOffloadTargetMBChanged);
    customOffloadTargetMBDidChange();
}
void RAMStudioViewModel::setActiveDiskPools(std::vector<DiskPoolAllocation> value) {
    publish(activeDiskPools_, std::move(value), &RAMStudioViewModel::activeDiskPoolsChanged);
}
void RAMStudioViewModel::setUnmappedDiskPools(std::vector<UnmappedDiskPool> value) {
    publish(unmappedDiskPools_, std::move(value), &RAMStudioViewModel::unmappedDiskPoolsChanged);
}
void RAMStudioViewModel::setPoolVerifications(std::map<std::string, PoolVerificationReport> value) {
    publish(poolVerifications_, std::move(value), &RAMStudioViewModel::poolVerificationsChanged);
}
void RAMStudioViewModel::setPoolStressReports(std::map<std::string, PoolStressReport> value) {
    publish(poolStressReports_, std::move(value), &RAMStudioViewModel::poolStressReportsChanged);
}
void RAMStudioViewModel::setIsStressTestingPoolID(std::optional<std::string> value) {
    publish(isStressTestingPoolID_, std::move(value), &RAMStudioViewModel::isStressTestingPoolIDChanged);
}
void RAMStudioViewModel::setMountedVolumes(std::vector<MountedStorageVolume> value) {
    publish(mountedVolumes_, std::move(value), &RAMStudioViewModel::mountedVolumesChanged);
}
void RAMStudioViewModel::setVirtualSparseDisks(std::vector<VirtualSparseDisk> value) {
    publish(virtualSparseDisks_, std::move(value), &RAMStudioViewModel::virtualSparseDisksChanged);
}
void RAMStudioViewModel::setIsManagingSparseDisk(bool value) {
    publish(isManagingSparseDisk_, value, &RAMStudioViewModel::isManagingSparseDiskChanged);
}
void RAMStudioViewModel::setReclaimableCaches(std::vector<ReclaimableCacheCategory> value) {
    publish(reclaimableCaches_, std::move(value), &RAMStudioViewModel::reclaimableCachesChanged);
}
void RAMStudioViewModel::setIsScanningCaches(bool value) {
    publish(isScanningCaches_, value, &RAMStudioViewModel::isScanningCachesChanged);
}
void RAMStudioViewModel::setIsCreatingPool(bool value) {
    publish(isCreatingPool_, value, &RAMStudioViewModel::isCreatingPoolChanged);
}
void RAMStudioViewModel::setIsBenchmarking(bool value) {
    publish(isBenchmarking_, value, &RAMStudioViewModel::isBenchmarkingChanged);
}
void RAMStudioViewModel::setLatestBenchmark(std::optional<MmapBenchmarkResult> value) {
    publish(latestBenchmark_, std::move(value), &RAMStudioViewModel::latestBenchmarkChanged);
}
void RAMStudioViewModel::setMountedRAMDisks(std::vector<MountedRAMDisk> value) {
    publish(mountedRAMDisks_, std::move(value), &RAMStudioViewModel::mountedRAMDisksChanged);
}
void RAMStudioViewModel::setIsManagingRAMDisk(bool value) {
    publish(isManagingRAMDisk_, value, &RAMStudioViewModel::isManagingRAMDiskChanged);
}
void RAMStudioViewModel::setIsLaunchAtLoginEnabled(bool value) {
    publish(isLaunchAtLoginEnabled_, value, &RAMStudioViewModel::isLaunchAtLoginEnabledChanged);
}
void RAMStudioViewModel::setAutoMountSparseDiskPaths(std::set<std::string> value) {
    publish(autoMountSparseDiskPaths_, std::move(value), &RAMStudioViewModel::autoMountSparseDiskPathsChanged);
}
void RAMStudioViewModel::setAutoRestoreRAMDiskNames(std::set<std::string> value) {
    publish(autoRestoreRAMDiskNames_, std::move(value), &RAMStudioViewModel::autoRestoreRAMDiskNamesChanged);
}
void RAMStudioViewModel::setIsStudioWindowVisible(bool value) {
    publish(isStudioWindowVisible_, value, &RAMStudioViewModel::isStudioWindowVisibleChanged);
}
void RAMStudioViewModel::setIsPopoverVisible(bool value) {
    publish(isPopoverVisible_, value, &RAMStudioViewModel::isPopoverVisibleChanged);
}
void RAMStudioViewModel::setIsFloatingHUDVisible(bool value) {
    publish(isFloatingHUDVisible_, value, &RAMStudioViewModel::isFloatingHUDVisibleChanged);
}
void RAMStudioViewModel::setSelectedTab(RAMStudioTab value) {
    publish(selectedTab_, value, &RAMStudioViewModel::selectedTabChanged);
    selectedTabDidChange();
}
void RAMStudioViewModel::setLanguage(quil::QuilLanguage value) {
    publish(language_, value, &RAMStudioViewModel::languageChanged);
}
void RAMStudioViewModel::setIsPaused(bool value) { publish(isPaused_, value, &RAMStudioViewModel::isPausedChanged); }
void RAMStudioViewModel::setConfig(HiveloConfiguration value) {
    // A copy of the old configuration is taken before the assignment so the observer can compare
    // old with new.
    HiveloConfiguration previous = config_;
    publish(config_, std::move(value), &RAMStudioViewModel::configChanged);
    configDidChange(previous);
}
void RAMStudioViewModel::setToastMessage(std::optional<std::string> value) {
    publish(toastMessage_, std::move(value), &RAMStudioViewModel::toastMessageChanged);
}
void RAMStudioViewModel::setToastIsError(bool value) {
    publish(toastIsError_, value, &RAMStudioViewModel::toastIsErrorChanged);
}

void RAMStudioViewModel::modifyConfig(const std::function<void(HiveloConfiguration&)>& change) {
    // Changing a copy and assigning it once means a single publish and one run of configDidChange,
    // whatever number of fields `change` edits.
    HiveloConfiguration changed = config_;
    change(changed);
    setConfig(std::move(changed));
}

// MARK: Settings propagation

void RAMStudioViewModel::configDidChange(const HiveloConfiguration& previous) {
    // The configuration loaded at launch is neither saved back nor reported to the shell.
    if (isBootstrapping_) return;
    // Setters never compare, so an assignment of an equal configuration ends here without a save
    // or a callback.
    if (config_ == previous) return;
    // A profile whose values were edited away is dropped; the inner assignment saves and reports.
    if (config_.activeWorkloadProfile && !matches(*config_.activeWorkloadProfile, config_)) {
        modifyConfig([](HiveloConfiguration& c) { c.activeWorkloadProfile.reset(); });
        return;
    }
    services_->configStore->saveConfig(config_);
    if (onConfigUpdated_) onConfigUpdated_(config_);
    // Only a real interval change restarts the loop. From 2.0 to 2.03 s, the running loop keeps
    // going; from 2.0 to 3.0 s, it restarts. A NaN interval compares false and never restarts it.
    if (std::abs(previous.sampleIntervalSeconds - config_.sampleIntervalSeconds) > 0.05) startSamplingLoop();
}

void RAMStudioViewModel::selectedOffloadModeDidChange() {
    if (isBootstrapping_) return;
    // When the configuration already holds this mode, nothing is written, so there is no needless
    // save.
    if (config_.selectedOffloadMode == selectedOffloadMode_) return;
    const OffloadMode mode = selectedOffloadMode_;
    modifyConfig([mode](HiveloConfiguration& c) { c.selectedOffloadMode = mode; });
}

void RAMStudioViewModel::customOffloadTargetMBDidChange() {
    if (isBootstrapping_) return;
    // No control writes a target that is not a number; such a value is not stored.
    if (std::isnan(customOffloadTargetMB_)) return;
    // Rounded halves away from zero; a value beyond 64 bits stops at the limit.
    const std::int64_t target = std::max(saturatingTruncate(std::round(customOffloadTargetMB_)), kMinimumOffloadTargetMB);
    // Example: 300.4 rounds to 300 and is raised to the 512 minimum; 1500.5 becomes 1501. A
    // missing saved target never equals a number, so the first edit always stores one.
    if (config_.customOffloadTargetMB == target) return;
    modifyConfig([target](HiveloConfiguration& c) { c.customOffloadTargetMB = target; });
}

void RAMStudioViewModel::selectedTabDidChange() {
    // The freezer and the disk lab force a process scan so their lists are current when shown. The
    // disk lab also relists storage first. The other tabs trigger nothing.
    switch (selectedTab_) {
        case RAMStudioTab::appFreezer: startForcedTick(); break;
        case RAMStudioTab::diskLab:
            refreshAllStorageAndVirtualDisks();
            startForcedTick();
            break;
        case RAMStudioTab::overview:
        case RAMStudioTab::activeOffload:
        case RAMStudioTab::settings: break;
    }
}

// MARK: Surfaces, pause and refresh

void RAMStudioViewModel::startForcedTick() {
    // The tick is posted rather than run inline, so it starts from the main actor's queue and is
    // skipped if the view model has shut down by then.
    scheduler_->post(guarded([](RAMStudioViewModel& vm) { vm.performSampleTick(true); }));
}

void RAMStudioViewModel::setStudioWindowVisible(bool visible) {
    // A repeated report of the same visibility returns early, so it neither signals nor forces
    // another tick. Only becoming visible forces one.
    if (isStudioWindowVisible_ == visible) return;
    setIsStudioWindowVisible(visible);
    if (visible) startForcedTick();
}

void RAMStudioViewModel::setPopoverVisible(bool visible) {
    if (isPopoverVisible_ == visible) return;
    setIsPopoverVisible(visible);
    if (visible) startForcedTick();
}

void RAMStudioViewModel::toggleFloatingHUD() {
    if (onToggleFloatingHUDRequested_) onToggleFloatingHUDRequested_();
}

void RAMStudioViewModel::updateFloatingHUDState(bool isVisible, std::optional<ScreenPoint> origin, bool persist) {
    // The visible flag is published whenever it changes, but the configuration is written only
    // when `persist` is set.
    if (isFloatingHUDVisible_ != isVisible) setIsFloatingHUDVisible(isVisible);
    if (!persist) return;
    HiveloConfiguration changed = config_;
    changed.showFloatingHUD = isVisible;
    // Without an origin, the saved position is kept as it was.
    if (origin) {
        changed.floatingHUDOriginX = origin->x;
        changed.floatingHUDOriginY = origin->y;
    }
    // The comparison here spares a publish and its signals when the HUD state is already saved.
    if (changed != config_) setConfig(std::move(changed));
}

void RAMStudioViewModel::saveFloatingHUDOrigin(ScreenPoint origin) {
    HiveloConfiguration changed = config_;
    // Rounded to whole points. For example, 120.4, 87.6 is saved as 120, 88, and a later position
    // that rounds the same leaves the configuration unchanged.
    changed.floatingHUDOriginX = std::round(origin.x);
    changed.floatingHUDOriginY = std::round(origin.y);
    if (changed != config_) setConfig(std::move(changed));
}

void RAMStudioViewModel::togglePause() {
    setIsPaused(!isPaused_);
    // This reads isPaused_ after the toggle, so the toast names the new state.
    showToast(isPaused_ ? t("Live telemetry paused", "Canlı izleme duraklatıldı")
                        : t("Live telemetry resumed", "Canlı izleme devam ediyor"),
              false);
}

void RAMStudioViewModel::refreshNow() { startForcedTick(); }

std::string RAMStudioViewModel::t(std::string_view en, std::string_view tr) const {
    return quil::quilText(en, tr, std::nullopt, language_);
}

// MARK: Toasts and safe shutdown

void RAMStudioViewModel::showToast(std::string message, bool isError) {
    // The pending dismissal of an earlier toast is cancelled first, so it cannot clear this
    // message before its own duration has passed.
    toastDismissTask_.cancel();
    setToastMessage(std::move(message));
    setToastIsError(isError);
    // Only the message goes: the error flag stays until the next toast.
    TaskHandle task = TaskHandle::start();
    toastDismissTask_ = task;
    // The job holds its own handle and checks it, so a newer toast that cancelled it keeps its
    // message. After kToastDuration (3.2 s), only the message is cleared.
    task.setPendingWait(scheduler_->postAfter(kToastDuration, guarded([task](RAMStudioViewModel& vm) {
        if (task.isCancelled()) return;
        vm.setToastMessage(std::nullopt);
    })));
}

bool RAMStudioViewModel::hasActiveBlockingWork() const {
    // A cache scan does not count. A stress test counts from the moment its pool id is set.
    return isOffloading_ || isCreatingPool_ || isManagingSparseDisk_ || isManagingRAMDisk_ || isBenchmarking_ ||
           isStressTestingPoolID_.has_value();
}

void RAMStudioViewModel::cancelAllBlockingWork() {
    offloadTask_.cancel();
    for (const TaskHandle* task : {&poolCreationTask_, &poolStressTask_, &benchmarkTask_, &sparseDiskTask_, &ramDiskTask_})
        task->cancel();
}

void RAMStudioViewModel::performSafeShutdownCleanup() {
    RAMStudioServices& s = *services_;
    log("lifecycle", "Performing safe shutdown cleanup (thawing frozen apps & detaching mmap pools)");
    // Stopping the observer first keeps pressure transitions from queuing ticks during the
    // cleanup.
    s.pressureObserver->stop();
    // Nothing may be frozen after the thaw below: a wave, the automatic freezer or a command
    // that reaches the service from now on is refused there.
    s.freezeService->refuseNewFreezes();

    // A wave still running could freeze an application after the thaw below: stop it and let
    // it give its memory back first. Disk work stops at its next check and undoes what it
    // made; the pools are detached only after it.
    cancelAllBlockingWork();
    // This waits at most kShutdownWaveWait (10 s). A wave still running after that is logged, and
    // the thaw goes ahead.
    if (!offloadTask_.waitUntilFinished(kShutdownWaveWait))
        s.logger->warn("The offload wave did not stop in time; thawing anyway", "lifecycle");
    // One deadline is shared by all five disk tasks, so together they wait at most 10 s, not 10 s
    // each. Once it has passed, `left` is clamped to zero and a task is only checked. The first
    // task that is not finished ends the waiting.
    const auto diskDeadline = std::chrono::steady_clock::now() + kShutdownWaveWait;
    for (const TaskHandle* task : {&poolCreationTask_, &poolStressTask_, &benchmarkTask_, &sparseDiskTask_, &ramDiskTask_}) {
        const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(diskDeadline - std::chrono::steady_clock::now());
        if (!task->waitUntilFinished(std::max(left, std::chrono::milliseconds(0)))) {
            s.logger->warn("A disk operation did not stop in time; shutting down anyway", "lifecycle");
            break;
        }
    }
    // The loop and the volume debounce are cancelled only after the waits. The life token is then
    // reset so that nothing already queued runs.
    samplingTask_.cancel();
    volumeRefreshDebounceTask_.cancel();
    // Nothing queued for the main actor may act after this point: a late tick would publish the
    // live status again, and a late freeze would outlive the thaw.
    life_.reset();

    // Saved once, directly, because the observers do not run from this point on.
    s.configStore->saveConfig(config_);

    try {
        // The thaw comes after new freezes are refused and the wave has stopped, so nothing can be
        // frozen behind it. A failure is logged only; the pools are still detached and the status
        // is still cleared.
        const int thawed = s.freezeService->thawAll();
        if (thawed > 0) log("lifecycle", "Thawed " + std::to_string(thawed) + " frozen process(es) during shutdown");
    } catch (const ProcessFreezeError& error) {
        s.logger->error(error.description(), "lifecycle");
    }

    // The pools are detached only after the disk work was waited for, so no operation is still
    // using a mapping. Their files stay for the next launch.
    s.diskPoolService->detachAllPoolsKeepingFiles();
    // Removing the live status keeps sibling applications from showing Hivelo as still running.
    s.telemetryBus->clearStatus(quil::QuilSuiteApp::hivelo);
}

void RAMStudioViewModel::handlePressureTransition(MemoryPressureLevel level) {
    // While telemetry is paused, pressure transitions neither log nor tick.
    if (isPaused_) return;
    log("kernel", "Linux kernel memory pressure interrupt: " + rawValue(level));
    // Any level above normal forces a process scan. A return to normal takes a tick that scans
    // only if the loop's own schedule calls for it.
    performSampleTick(level != MemoryPressureLevel::normal);
}

// This delegates so that every path comparison in the view model uses the disk inspector's rules.
std::string RAMStudioViewModel::canonicalPath(const std::string& path) { return HDIUtilDiskInspector::canonicalPath(path); }

}  // namespace hivelo
