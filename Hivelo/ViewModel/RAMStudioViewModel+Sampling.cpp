// The sampling loop and the sample tick: the reading half runs detached, the rest on the main
// actor.
#include "Hivelo/ViewModel/RAMStudioViewModel.h"

#include "HiveloCore/Insights/HeavyWorkloadDetector.h"
#include "HiveloCore/Insights/MemorySnapshotDiffEngine.h"
#include "HiveloCore/Insights/UnifiedMemoryFitAdvisor.h"
#include "HiveloCore/Processes/RunningAppDescriptor.h"

#include <algorithm>
#include <cmath>
#include <iterator>
#include <utility>

namespace hivelo {

std::chrono::nanoseconds RAMStudioViewModel::samplingInterval() const {
    double seconds = config_.sampleIntervalSeconds;
    // The setting is clamped to 1 through 10 seconds and NaN becomes 10; in low-power mode it is
    // multiplied by 2.5 with a 5-second floor, so 1 s becomes 5 s, 3 s becomes 7.5 s and 10 s
    // becomes 25 s.
    if (std::isnan(seconds) || seconds >= 10) seconds = 10;
    else if (seconds < 1) seconds = 1;
    if (isInLowPowerBackgroundMode()) seconds = std::max(seconds * 2.5, 5.0);
    return std::chrono::nanoseconds(std::llround(seconds * 1e9));
}

void RAMStudioViewModel::startSamplingLoop() {
    // The previous loop's handle is cancelled before a new one is made, so its already scheduled
    // callbacks find it cancelled and stop, leaving one live loop.
    samplingTask_.cancel();
    TaskHandle task = TaskHandle::start();
    samplingTask_ = task;
    scheduler_->post(guarded([task](RAMStudioViewModel& vm) { vm.samplingLoopIteration(task); }));
}

void RAMStudioViewModel::samplingLoopIteration(const TaskHandle& task) {
    // Checked before scheduling, so a cancelled loop schedules no further wait.
    if (task.isCancelled()) return;
    // The interval and the low-power test are read afresh before every wait.
    task.setPendingWait(scheduler_->postAfter(
        samplingInterval(), guarded([task](RAMStudioViewModel& vm) { vm.samplingLoopWake(task); })));
}

void RAMStudioViewModel::samplingLoopWake(const TaskHandle& task) {
    if (task.isCancelled()) return;
    // While paused no tick runs, but the loop keeps waiting so sampling resumes without a restart.
    if (isPaused_) {
        samplingLoopIteration(task);
        return;
    }
    // The next wait is scheduled only from the tick's completion, so ticks from the loop never
    // overlap, and a dropped tick still keeps the loop going.
    performSampleTick(false, guarded([task](RAMStudioViewModel& vm) { vm.samplingLoopIteration(task); }));
}

bool RAMStudioViewModel::shouldScanProcesses(std::int64_t tickNumber, bool forceProcessScan) const {
    const bool odd = tickNumber % 2 == 1;
    // A forced scan always runs; a visible popover scans on odd ticks (1, 3, 5) before the window
    // is considered; the window scans every tick on the app freezer tab, else ticks 1, 4, 7; with
    // neither visible, odd ticks only when auto-freeze is on, else never.
    if (forceProcessScan) return true;
    if (isPopoverVisible_) return odd;
    if (isStudioWindowVisible_) return selectedTab_ == RAMStudioTab::appFreezer || tickNumber % 3 == 1;
    return config_.autoFreeze.isEnabled && odd;
}

std::optional<std::vector<FrozenProcessRecord>> RAMStudioViewModel::readFrozenRecords() {
    try {
        auto records = services_->freezeService->frozenRecords();
        frozenStateUnreadable_ = false;
        return records;
    } catch (const ProcessFreezeError& error) {
        // A warning is logged only when the state turns unreadable, so a lasting failure logs
        // once; a later success resets the flag and a new failure logs again.
        if (!frozenStateUnreadable_) services_->logger->warn(error.description(), "freezer");
        frozenStateUnreadable_ = true;
        // A null result leaves the published records as they were.
        return std::nullopt;
    }
}

void RAMStudioViewModel::performSampleTick(bool forceProcessScan, std::function<void()> completion) {
    // Dropped, not queued, and not counted.
    if (isSamplingInFlight_) {
        // The completion still runs so the loop can schedule its next wait.
        if (completion) completion();
        return;
    }
    isSamplingInFlight_ = true;
    // The counter advances only for ticks that run, which drives the scan cadence.
    const std::int64_t tickNumber = ++tickCounter_;
    // Read once here; it picks the priority of the detached reading.
    const bool lowPower = isInLowPowerBackgroundMode();
    const std::int64_t reserveGB = config_.swapHeadroomReserveGB;
    const bool scan = shouldScanProcesses(tickNumber, forceProcessScan);

    RAMStudioServices& s = *services_;
    std::vector<RunningAppDescriptor> runningApps;
    if (scan) {
        // Running apps and frontmost activity are captured on the main side before the reading
        // half is detached.
        runningApps = RunningAppDescriptor::captureFromWorkspace();
        s.autoFreezeCoordinator->recordFrontmostApps(runningApps, now());
    }

    // The groups of this tick reflect the frozen processes, activity and settings of now. Only
    // the grouping reads them, so a tick that does not scan leaves the frozen-process file alone.
    std::set<std::string> protectedBundleIDs;
    std::map<std::string, platform::dates::TimePoint> lastActive;
    std::set<std::int32_t> frozenPIDs;
    std::map<std::string, std::int64_t> frozenBaselines;
    if (scan) {
        protectedBundleIDs.insert(config_.protectedBundleIDs.begin(), config_.protectedBundleIDs.end());
        lastActive = s.autoFreezeCoordinator->snapshotLastActiveMap();
        try {
            frozenPIDs = s.freezeService->frozenPIDSet();
            frozenBaselines = s.freezeService->frozenBaselineByGroup();
        } catch (const ProcessFreezeError&) {
            // The file cannot be read now: take the records the last good read gave.
            for (const auto& record : frozenRecords_) {
                frozenPIDs.insert(record.pid);
                auto& baseline = frozenBaselines[record.groupID];
                baseline = std::max({baseline, record.memoryAtFreezeBytes, std::int64_t{0}});
            }
        }
    }
    const double cpuGuardPercent = config_.autoFreeze.highCPUGuardThresholdPercent;

    // The reading half holds the services, never the view model.
    MainActorScheduler* scheduler = scheduler_.get();
    std::shared_ptr<RAMStudioServices> services = services_;
    // The reading half keeps only a weak reference to life_ and a raw pointer, and uses the
    // pointer only after the weak reference locks.
    std::weak_ptr<int> weakLife = life_;
    RAMStudioViewModel* self = this;
    scheduler->runDetached(
        lowPower ? TaskPriority::background : TaskPriority::utility,
        [scheduler, services, weakLife, self, completion = std::move(completion), scan, reserveGB,
         runningApps = std::move(runningApps), protectedBundleIDs, lastActive, frozenPIDs = std::move(frozenPIDs),
         frozenBaselines = std::move(frozenBaselines), cpuGuardPercent, forceProcessScan]() mutable {
            SampleReading reading;
            // The memory snapshot and self footprint are read on every tick; audio, processes,
            // groups and trends only on scanning ticks.
            reading.snapshot = services->memoryReader->sample(scheduler->now(), reserveGB, forceProcessScan);
            reading.selfFootprintBytes = VirtualMemoryReader::readSelfFootprintBytes();
            if (scan) {
                ActiveAudioProcessSet audio = services->audioProcessReader->sample(true);
                const auto processes =
                    services->processScanner->scanProcesses(kProcessScanMinimumBytes, scheduler->now());
                auto groups = ProcessMemoryScanner::buildAppGroups(processes, runningApps, frozenPIDs, frozenBaselines,
                                                                   protectedBundleIDs, lastActive, audio,
                                                                   cpuGuardPercent, scheduler->now());
                reading.trends = services->trendTracker->record(groups, scheduler->now());
                reading.groups = std::move(groups);
                reading.activeAudio = std::move(audio);
            }
            scheduler->post([weakLife, self, reading = std::move(reading), completion = std::move(completion)]() mutable {
                // Once life_ is gone the reading and its completion are dropped.
                if (!weakLife.lock()) return;
                self->applySampleReading(std::move(reading));
                if (completion) completion();
            });
        });
}

void RAMStudioViewModel::applySampleReading(SampleReading reading) {
    RAMStudioServices& s = *services_;
    setSnapshot(std::move(reading.snapshot));
    setSelfFootprintBytes(reading.selfFootprintBytes);
    if (reading.activeAudio) publishIfDifferent(activeAudio_, std::move(*reading.activeAudio), &RAMStudioViewModel::activeAudioChanged);

    // The history is copied, extended and trimmed from the front: with kHistoryLimit + 1 entries
    // the oldest one is erased.
    std::vector<MemoryHistoryPoint> history = history_;
    history.emplace_back(snapshot_);
    if (history.size() > kHistoryLimit)
        history.erase(history.begin(), history.begin() + static_cast<std::ptrdiff_t>(history.size() - kHistoryLimit));
    setHistory(std::move(history));

    // Only scanning ticks replace the groups, the workload insights, and the auto-freeze and
    // budget rule checks run on the new groups.
    if (reading.groups) {
        publishIfDifferent(appGroups_, std::move(*reading.groups), &RAMStudioViewModel::appGroupsChanged);
        publishIfDifferent(workloadInsights_, HeavyWorkloadDetector::detect(appGroups_),
                           &RAMStudioViewModel::workloadInsightsChanged);
        evaluateAutoFreezeIfNeeded(snapshot_, appGroups_);
        evaluateAppBudgetRules(appGroups_);
    }
    // Runs every tick, on the groups from the last scanning tick when this one did not scan.
    publishIfDifferent(aiFitReport_, UnifiedMemoryFitAdvisor::evaluate(snapshot_, appGroups_, activeAudio_),
                       &RAMStudioViewModel::aiFitReportChanged);
    if (reading.trends) publishIfDifferent(appTrends_, std::move(*reading.trends), &RAMStudioViewModel::appTrendsChanged);
    if (memoryBaseline_) {
        // A diff is made only while a baseline is set, against the current snapshot and groups.
        publishIfDifferent(latestDiffReport_,
                           std::optional<MemoryDiffReport>(MemorySnapshotDiffEngine::compare(
                               *memoryBaseline_, snapshot_, appGroups_, kDiffMinimumDeltaBytes,
                               kDiffMaxRowsPerDirection, now())),
                           &RAMStudioViewModel::latestDiffReportChanged);
    }

    auto alerts = s.alertMonitor->evaluate(snapshot_, appGroups_, appTrends_, now());
    // New alerts go ahead of the existing ones and the list is cut to kAlertLimit from the tail,
    // so the oldest fall off; a tick with no new alerts leaves the list unchanged.
    if (!alerts.empty()) {
        std::vector<MemoryAlertEvent> listed = std::move(alerts);
        listed.insert(listed.end(), activeAlerts_.begin(), activeAlerts_.end());
        if (listed.size() > kAlertLimit) listed.resize(kAlertLimit);
        setActiveAlerts(std::move(listed));
    }

    publishIfDifferent(advisorSummary_, MemoryAdvisorSummary::evaluate(snapshot_, appGroups_),
                       &RAMStudioViewModel::advisorSummaryChanged);
    // The records are read on every tick; an unreadable file keeps the last published records.
    if (auto records = readFrozenRecords())
        publishIfDifferent(frozenRecords_, std::move(*records), &RAMStudioViewModel::frozenRecordsChanged);
    publishIfDifferent(activeDiskPools_, s.diskPoolService->listActivePools(), &RAMStudioViewModel::activeDiskPoolsChanged);

    // False here makes the telemetry call read the siblings' statuses back as well.
    publishAndSyncSuiteTelemetry(false);
    if (onTelemetryUpdated_) onTelemetryUpdated_(snapshot_, history_, config_);
    // Cleared last, after all publishing, so the next tick can run.
    isSamplingInFlight_ = false;
}

}  // namespace hivelo
