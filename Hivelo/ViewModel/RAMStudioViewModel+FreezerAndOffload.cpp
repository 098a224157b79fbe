// The smart offload wave, and the freezer operations the user starts: freezing and thawing
// application groups and single processes, thawing everything, and the list of applications
// protected from freezing.
#include "Hivelo/ViewModel/RAMStudioViewModel.h"

#include "HiveloCore/Support/SaturatingArithmetic.h"
#include "QuilKit/Foundation/QuilByteFormatter.h"

#include <fmt/format.h>

#include <algorithm>
#include <cmath>
#include <set>
#include <string>
#include <utility>

namespace hivelo {

namespace {

// This is the category under which freezer actions and failures are logged.
constexpr std::string_view kFreezerCategory = "freezer";

std::string bytesText(std::int64_t bytes) { return quil::QuilByteFormatter::format(bytes); }

// Builds the banner for a wave still running from the report's step, fraction, texts, bytes and
// frozen names, with the live pressure as its raw value; the completion banner passes the two
// flags after the time the other way round.
quil::HiveloOffloadLiveProgress runningBanner(const OffloadProgress& report, platform::dates::TimePoint now) {
    return quil::HiveloOffloadLiveProgress(now, true, false, report.stepIndex, report.totalSteps,
                                           report.fractionCompleted, report.phaseTitleEN, report.phaseTitleTR,
                                           report.detailEN, report.detailTR, report.allocatedSoFarBytes,
                                           report.targetBytes, report.frozenAppNames, rawValue(report.livePressure));
}

// Joins names with ", "; an empty list gives an empty text.
std::string joined(const std::vector<std::string>& names) {
    std::string text;
    for (const auto& name : names) {
        if (!text.empty()) text += ", ";
        text += name;
    }
    return text;
}

// The records of the kept pids, by pid; a pid whose record cannot be found stands for itself.
std::vector<FrozenProcessRecord> keptRecords(const std::vector<FrozenProcessRecord>& records,
                                             const std::vector<KeptRecord>& keptByThaw) {
    // The pids are sorted so the same kept set always yields the same record list, whatever order
    // the thaw reported them in, which lets handleApplicationActivated compare lists directly.
    std::vector<std::int32_t> pids = keptPIDs(keptByThaw);
    std::sort(pids.begin(), pids.end());
    std::vector<FrozenProcessRecord> kept;
    for (std::int32_t pid : pids) {
        const auto found = std::find_if(records.begin(), records.end(), [pid](const auto& r) { return r.pid == pid; });
        if (found != records.end()) {
            kept.push_back(*found);
        } else {
            // A pid without a record gets a default record whose id and pid are that pid, so it
            // still takes part in the comparison.
            kept.emplace_back();
            kept.back().id = kept.back().pid = pid;
        }
    }
    return kept;
}

}  // namespace

// MARK: Smart offload

void RAMStudioViewModel::runOffload(std::optional<OffloadMode> mode, std::optional<std::int64_t> targetMB) {
    // A second request while a wave runs is ignored.
    if (isOffloading_) return;
    // A pending dismissal of the last summary banner is cancelled so it cannot remove this wave's
    // banner.
    offloadBannerDismissTask_.cancel();
    offloadBannerDismissTask_ = TaskHandle();

    SmartOffloadRequest request;
    request.mode = mode.value_or(selectedOffloadMode_);
    // std::round takes halves away from zero; a target beyond 64 bits stops at the limit.
    const std::int64_t target = targetMB ? *targetMB : saturatingTruncate(std::round(customOffloadTargetMB_));
    request.targetMB = target;
    for (const auto& group : appGroups_)
        if (group.isEligibleForAutoOffload()) request.freezeCandidateGroups.push_back(group);
    // The cap grows with the mode's underlying value: 4 for 0, 8 for 1, 12 for 2.
    request.maxAppsToFreeze = 4 + 4 * static_cast<std::int64_t>(request.mode);

    // The opening report is step 1 of 4 at 4 percent, with nothing allocated yet, the target
    // converted to bytes, no frozen apps and the current pressure.
    const OffloadProgress first(1, 4, "Starting Smart RAM Offload…", "Akıllı RAM Açma başlatılıyor…",
                                "Analyzing physical RAM, Swap & idle background apps…",
                                "Fiziksel RAM, Swap ve pasif arka plan uygulamaları analiz ediliyor…", 0.04, 0,
                                mebibytesToBytes(target), {}, snapshot_.pressureLevel);
    setIsOffloading(true);
    setOffloadProgress(first);
    setActiveOffloadBanner(runningBanner(first, now()));
    // This stamp matches the publish just below, so the first report within a step waits a full
    // kOffloadPeerNotifyInterval.
    lastOffloadPeerNotifyAt_ = now();
    publishAndSyncSuiteTelemetry(true);

    // The finished task of the last wave is simply replaced.
    TaskHandle task = TaskHandle::start();
    // offloadTask_ holds the same handle as the worker, so cancelOffload reaches the task whose
    // stop token the service is given.
    offloadTask_ = task;
    // The wave holds the services and the scheduler, never the view model; its reports and its
    // result only post to the main actor.
    MainActorScheduler* scheduler = scheduler_.get();
    std::shared_ptr<RAMStudioServices> services = services_;
    std::weak_ptr<int> weakLife = life_;
    RAMStudioViewModel* self = this;
    scheduler->runDetached(TaskPriority::userInitiated, [scheduler, services, weakLife, self, task,
                                                         request = std::move(request)] {
        // Each report is posted on its own and is dropped if the view model is gone by then.
        const auto onProgress = [scheduler, weakLife, self](OffloadProgress report) {
            scheduler->post([weakLife, self, report = std::move(report)]() mutable {
                if (weakLife.lock()) self->applyOffloadProgress(std::move(report));
            });
        };
        // run returns here on the worker thread, and its result goes to completeOffload through
        // the same weak check.
        OffloadResult result = services->offloadService->run(request, onProgress, task.stopToken());
        scheduler->post([weakLife, self, result = std::move(result)]() mutable {
            if (weakLife.lock()) self->completeOffload(std::move(result));
        });
        // The handle is marked finished only after the result is posted.
        task.finish();
    });
}

// Only a stop is requested here; isOffloading_ stays set until completeOffload runs.
void RAMStudioViewModel::cancelOffload() { offloadTask_.cancel(); }

void RAMStudioViewModel::applyOffloadProgress(OffloadProgress report) {
    // A report that arrives after the completion changes nothing.
    if (!isOffloading_) return;
    // The previous report is taken before it is replaced, to tell a new step from progress within
    // one.
    const std::optional<OffloadProgress> previous = offloadProgress_;
    const std::int64_t step = report.stepIndex;
    setOffloadProgress(report);
    setActiveOffloadBanner(runningBanner(report, now()));
    // Peers hear of every new step at once, and of progress within a step at a bounded rate.
    const auto current = now();
    // TimePoint::min stands for never notified, which passes at once.
    const bool intervalPassed = lastOffloadPeerNotifyAt_ == platform::dates::TimePoint::min() ||
                                current - lastOffloadPeerNotifyAt_ >= kOffloadPeerNotifyInterval;
    // For example, a report moving from step 2 to step 3 publishes at once, while further reports
    // in step 3 publish only after kOffloadPeerNotifyInterval has passed since the last publish.
    if (!previous || previous->stepIndex != step || intervalPassed) {
        lastOffloadPeerNotifyAt_ = current;
        publishAndSyncSuiteTelemetry(true);
    }
}

void RAMStudioViewModel::completeOffload(OffloadResult result) {
    // Clearing the flag first turns any report still queued from the wave into a no-op.
    setIsOffloading(false);
    setOffloadProgress(std::nullopt);

    std::vector<OffloadResult> history = offloadHistory_;
    // The newest result goes first; the list is cut to kOffloadHistoryLimit and then saved from
    // the member just set.
    history.insert(history.begin(), result);
    if (history.size() > kOffloadHistoryLimit) history.resize(kOffloadHistoryLimit);
    setOffloadHistory(std::move(history));
    services_->configStore->saveOffloadHistory(offloadHistory_);
    // The wave may have frozen applications, so records are read again, on cancel as well.
    reloadFrozenRecords();

    if (result.wasCancelled) {
        // A cancelled wave clears the banner instead of showing a summary, and no dismissal is
        // scheduled.
        setActiveOffloadBanner(std::nullopt);
        publishAndSyncSuiteTelemetry(true);
        showToast(t("Offload cancelled cleanly", "Aktarım güvenle iptal edildi"), false);
        refreshNow();
        return;
    }

    // Deltas are after minus before, with saturation: free RAM going from 2 GB to 3 GB gives a
    // delta of one gigabyte, and a positive swap delta means more swap is in use.
    const std::string freeDelta = signedBytes(saturatingSubtract(result.afterFreeBytes, result.beforeFreeBytes));
    const std::string swapDelta =
        signedBytes(saturatingSubtract(result.afterSwapUsedBytes, result.beforeSwapUsedBytes));
    const std::string before = bytesText(result.beforeFreeBytes);
    const std::string after = bytesText(result.afterFreeBytes);
    std::string titleEN = fmt::format("Smart RAM Offload finished in {:.1f}s", result.durationSeconds);
    std::string titleTR = fmt::format("Akıllı RAM Açma {:.1f} sn içinde tamamlandı", result.durationSeconds);
    // When the pressure guard stopped the wave early, the title says so in both languages.
    if (result.stoppedEarlyByPressureGuard) {
        titleEN += " (Safety Guard)";
        titleTR += " (Güvenlik Koruması)";
    }
    std::string detailEN = "Free RAM " + freeDelta + " (" + before + " → " + after + ") • Swap " + swapDelta;
    std::string detailTR = "Boş RAM " + freeDelta + " (" + before + " → " + after + ") • Swap " + swapDelta;
    if (!result.frozenAppNames.empty()) {
        detailEN += " • Frozen: " + joined(result.frozenAppNames);
        detailTR += " • Dondurulan: " + joined(result.frozenAppNames);
    }
    // The summary banner is step 4 of 4 at full fraction, with allocated and target both set to
    // the peak pulse.
    setActiveOffloadBanner(quil::HiveloOffloadLiveProgress(
        now(), false, true, 4, 4, 1.0, std::move(titleEN), std::move(titleTR), std::move(detailEN),
        std::move(detailTR), result.peakPulseBytes, result.peakPulseBytes, result.frozenAppNames,
        rawValue(snapshot_.pressureLevel)));
    publishAndSyncSuiteTelemetry(true);

    TaskHandle dismissal = TaskHandle::start();
    offloadBannerDismissTask_ = dismissal;
    // The dismissal runs after kOffloadSummaryDuration through guarded, and one cancelled
    // meanwhile, as runOffload does, does nothing.
    dismissal.setPendingWait(scheduler_->postAfter(kOffloadSummaryDuration, guarded([dismissal](RAMStudioViewModel& vm) {
        if (dismissal.isCancelled()) return;
        vm.dismissOffloadBanner();
    })));
    showToast(t("Offload done: Free RAM " + freeDelta + " · Swap " + swapDelta,
                "Aktarım tamamlandı: Boş RAM " + freeDelta + " · Swap " + swapDelta),
              false);
    refreshNow();
}

// MARK: Automatic and bulk freezing

void RAMStudioViewModel::evaluateAutoFreezeIfNeeded(const VirtualMemorySnapshot& snapshot,
                                                    const std::vector<AppMemoryGroup>& groups) {
    // The wave freezes on its own; the two never overlap.
    if (!config_.autoFreeze.isEnabled || isOffloading_) return;
    // The coordinator picks the candidates under the autoFreeze settings; each is frozen in turn
    // and is named only if at least one pid was signaled.
    const auto candidates = services_->autoFreezeCoordinator->evaluateCandidates(snapshot, groups, config_.autoFreeze);
    std::vector<std::string> frozen;
    for (const auto& candidate : candidates) {
        try {
            if (!services_->freezeService->freezeGroup(candidate).signaledPIDs.empty())
                frozen.push_back(candidate.displayName);
        } catch (const ProcessFreezeError&) {
            // Not frozen; the next tick looks again.
        }
    }
    // When nothing was frozen there is no reload and no toast.
    if (frozen.empty()) return;
    reloadFrozenRecords();
    const std::string names = joined(frozen);
    showToast(t("Auto-froze idle apps: " + names, "Pasif uygulamalar otomatik donduruldu: " + names), false);
}

void RAMStudioViewModel::handleApplicationActivated(const std::optional<std::string>& bundleIdentifier,
                                                    std::int32_t pid, const std::optional<std::string>& name) {
    // The desktop may report empty texts; they count as missing.
    const bool hasBundle = bundleIdentifier && !bundleIdentifier->empty();
    // Activity is keyed by bundle id, or else by pid, so pid 4321 without a bundle gives
    // "app:4321"; it is marked even when auto-thaw is off.
    const std::string key = hasBundle ? *bundleIdentifier : "app:" + std::to_string(pid);
    services_->autoFreezeCoordinator->markGroupActive(key, now());
    if (!config_.autoFreeze.autoThawOnFocus) return;
    int resumed = 0;
    std::vector<KeptRecord> kept;
    try {
        // The thaw gets the bundle id as received, including an empty text.
        resumed = services_->freezeService->thawByBundleOrPID(bundleIdentifier, pid, &kept);
    } catch (const ProcessFreezeError& error) {
        reportThawFailure("Auto-thaw failed", error);
        return;
    }
    // What is kept of an application is told once, not at every focus: again when it changes
    // (another set of pids, a new freeze of one of them); forgotten once nothing is kept.
    if (kept.empty()) {
        keptToldOnFocus_.erase(key);
    } else {
        // The list being compared comes from a fresh read, or from the cached records when the
        // read fails.
        auto records = keptRecords(readFrozenRecords().value_or(frozenRecords_), kept);
        auto& told = keptToldOnFocus_[key];
        // An unchanged kept set clears kept, so the toast below leaves it out.
        if (told == records) kept.clear();
        else told = std::move(records);
    }
    if (resumed < 1) {
        // A kept record may still have dropped others, gone meanwhile.
        if (!kept.empty()) reloadFrozenRecords();
        // With nothing resumed, showThawToast shows only the kept text, or nothing when kept is
        // empty.
        showThawToast({}, {}, false, kept);
        return;
    }
    reloadFrozenRecords();
    // The label is the reported name first, then the bundle id, then "PID" with the pid.
    const std::string label = name && !name->empty() ? *name
                              : hasBundle            ? *bundleIdentifier
                                                     : "PID " + std::to_string(pid);
    showThawToast("Auto-resumed " + label + " on focus", label + " odaklanınca otomatik uyandırıldı", false, kept);
    refreshNow();
}

void RAMStudioViewModel::freezeTopIdleApps(int limit) {
    std::vector<std::pair<double, const AppMemoryGroup*>> ranked;
    for (const auto& group : appGroups_) {
        if (!group.isEligibleForAutoOffload()) continue;
        // The score is memory times (1 + idle / kIdleWeightSeconds), with idle capped at
        // kIdleWeightCapSeconds. Below the cap, a 400 MB group idle for kIdleWeightSeconds scores
        // as 800 MB and ranks above a 700 MB group with no idle time.
        const double idle = std::min(group.idleSeconds, kIdleWeightCapSeconds);
        ranked.emplace_back(static_cast<double>(group.effectiveMemoryBytes()) * (1 + idle / kIdleWeightSeconds), &group);
    }
    // The stable sort keeps appGroups_ order among equal scores.
    std::stable_sort(ranked.begin(), ranked.end(), [](const auto& a, const auto& b) { return a.first > b.first; });
    // A limit below one still freezes the top group.
    const auto pickCount = static_cast<std::size_t>(std::max(limit, 1));
    if (ranked.size() > pickCount) ranked.resize(pickCount);

    if (ranked.empty()) {
        // When there is no candidate, this counts the groups that pass every other check but are
        // activity guarded, to tell why nothing was frozen.
        const auto guardedCount = std::count_if(appGroups_.begin(), appGroups_.end(), [](const AppMemoryGroup& g) {
            return g.isRegularGUIApp && g.canFreeze() && !g.isWhitelisted && !g.isFrozenByHivelo &&
                   g.isActivityGuarded() && g.effectiveMemoryBytes() >= AppMemoryGroup::kAutoOffloadMinimumBytes;
        });
        if (guardedCount > 0) {
            const std::string n = std::to_string(guardedCount);
            showToast(t("No idle apps to freeze — " + n + " background app(s) protected by Audio/Mic/Active I/O Guard",
                        "Dondurulacak pasif uygulama yok — " + n +
                            " arka plan uygulaması Ses/Mikrofon/Aktif İşlem Korumasında"),
                      false);
        } else {
            showToast(t("No heavy idle regular apps (>= 150 MB) to freeze",
                        "Dondurulacak ağır pasif uygulama (>= 150 MB) bulunamadı"),
                      false);
        }
        return;
    }
    std::vector<AppMemoryGroup> picked;
    // The chosen groups are copied out of appGroups_ before any freeze runs.
    for (const auto& entry : ranked) picked.push_back(*entry.second);
    std::vector<std::string> names;
    std::int64_t frozenBytes = 0;
    for (const auto& group : picked) {
        try {
            const auto summary = services_->freezeService->freezeGroup(group);
            // Groups with no pid signaled, and those that throw, are left out of the names and
            // bytes.
            if (summary.signaledPIDs.empty()) continue;
            names.push_back(summary.groupName);
            frozenBytes = saturatingAdd(frozenBytes, summary.estimatedMemoryBytes);
        } catch (const ProcessFreezeError&) {
            // Not frozen, not named.
        }
    }
    reloadFrozenRecords();
    // If every freeze failed or signaled nothing, records are still reloaded but nothing is shown
    // or logged.
    if (names.empty()) return;
    const std::string list = joined(names);
    const std::string bytes = bytesText(frozenBytes);
    log(kFreezerCategory, "Froze top idle apps: " + list + " (" + bytes + ")");
    showToast(t("Frozen " + list + " (" + bytes + ")", "Donduruldu: " + list + " (" + bytes + ")"), false);
    refreshNow();
}

void RAMStudioViewModel::freezeIdleBrowserRenderers(std::int64_t minimumMB) {
    // A request below kRendererFloorMB is raised to that floor before the conversion to bytes.
    const std::int64_t threshold = mebibytesToBytes(std::max(minimumMB, kRendererFloorMB));
    std::vector<std::pair<const AppMemoryGroup*, ProcessMemoryRow>> pairs;
    for (const auto& group : appGroups_) {
        if (!group.isBrowserApp()) continue;
        for (auto& process : group.freezableIdleBrowserRendererProcesses(threshold, activeAudio_))
            pairs.emplace_back(&group, std::move(process));
    }
    // Renderers of every browser are tried heaviest first.
    std::stable_sort(pairs.begin(), pairs.end(), [](const auto& a, const auto& b) {
        return a.second.effectiveMemoryBytes() > b.second.effectiveMemoryBytes();
    });
    if (pairs.empty()) {
        const std::string mb = std::to_string(minimumMB);
        showToast(t("No idle heavy browser tabs (>= " + mb + " MB) to freeze — active & audio tabs are kept alive",
                    "Dondurulacak ağır pasif tarayıcı sekmesi (>= " + mb +
                        " MB) bulunamadı — aktif ve ses çalan sekmeler korunuyor"),
                  false);
        return;
    }
    int count = 0;
    std::int64_t frozenBytes = 0;
    // The set drops repeated browser names and keeps them sorted for the message.
    std::set<std::string> names;  // in ascending order
    for (const auto& [group, process] : pairs) {
        try {
            // A renderer whose freeze throws is skipped and not counted.
            services_->freezeService->freezePID(process.pid, process.name, group->id, group->bundleIdentifier,
                                                process.effectiveMemoryBytes());
        } catch (const ProcessFreezeError&) {
            continue;
        }
        ++count;
        frozenBytes = saturatingAdd(frozenBytes, process.effectiveMemoryBytes());
        names.insert(group->displayName);
    }
    reloadFrozenRecords();
    // Renderers were found but none was frozen, so this is shown as an error.
    if (count == 0) {
        showToast(t("Could not signal idle browser renderer processes", "Pasif tarayıcı renderer süreçleri dondurulamadı"),
                  true);
        return;
    }
    const std::string n = std::to_string(count);
    const std::string bytes = bytesText(frozenBytes);
    const std::string list = joined(std::vector<std::string>(names.begin(), names.end()));
    log(kFreezerCategory, "Froze " + n + " idle browser tab renderer(s) in " + list + " (" + bytes + ")");
    showToast(t("Froze " + n + " idle tab renderer(s) (" + bytes + ") — " + list + " UI & audio stay responsive",
                n + " pasif sekme renderer donduruldu (" + bytes + ") — " + list + " arayüzü ve ses akıcı kalır"),
              false);
    refreshNow();
}

// MARK: Freezing and thawing

void RAMStudioViewModel::reloadFrozenRecords() {
    // A failed read keeps the records already shown.
    if (auto records = readFrozenRecords()) setFrozenRecords(std::move(*records));
}

void RAMStudioViewModel::reportFreezerFailure(const std::string& logPrefix, const ProcessFreezeError& error) {
    // The log line carries the prefix, while the toast shows only the error's description.
    services_->logger->warn(logPrefix + ": " + error.description(), kFreezerCategory);
    showToast(error.description(), true);
}

void RAMStudioViewModel::reportThawFailure(const std::string& logPrefix, const ProcessFreezeError& error) {
    // A thaw that fails may have resumed, and written, the rest first.
    reloadFrozenRecords();
    reportFreezerFailure(logPrefix, error);
}

void RAMStudioViewModel::showThawToast(const std::string& en, const std::string& tr, bool isError,
                                       const std::vector<KeptRecord>& kept) {
    // Without kept records, an empty English text means no toast at all.
    if (kept.empty()) {
        if (!en.empty()) showToast(t(en, tr), isError);
        return;
    }
    const KeptRecordsText keptText = keptRecordsText(kept);
    // With kept records the toast is always an error toast, whatever isError says, and the kept
    // text either follows " · " or stands alone.
    if (en.empty()) showToast(t(keptText.en, keptText.tr), true);
    else showToast(t(en + " · " + keptText.en, tr + " · " + keptText.tr), true);
}

void RAMStudioViewModel::freezeGroup(const AppMemoryGroup& group) {
    FreezeOperationSummary summary;
    try {
        // A freeze that throws is logged and shown with no reload, while one that signals no pid
        // still reports success with a count of 0.
        summary = services_->freezeService->freezeGroup(group);
    } catch (const ProcessFreezeError& error) {
        reportFreezerFailure("Freeze failed for " + group.displayName, error);
        return;
    }
    reloadFrozenRecords();
    const std::string count = std::to_string(summary.signaledPIDs.size());
    const std::string bytes = bytesText(summary.estimatedMemoryBytes);
    log(kFreezerCategory, "Froze " + summary.groupName + " (" + count + " PIDs, " + bytes + ")");
    showToast(t("Frozen " + summary.groupName + " (" + count + " proc · " + bytes + ")",
                summary.groupName + " donduruldu (" + count + " süreç · " + bytes + ")"),
              false);
    refreshNow();
}

void RAMStudioViewModel::thawGroup(const AppMemoryGroup& group) {
    int resumed = 0;
    std::vector<KeptRecord> kept;
    try {
        resumed = services_->freezeService->thawGroup(group, &kept);
    } catch (const ProcessFreezeError& error) {
        reportThawFailure("Thaw failed for " + group.displayName, error);
        return;
    }
    // Records are read again after any thaw that did not throw; with none resumed, only kept
    // records are told.
    reloadFrozenRecords();
    if (resumed > 0) {
        const std::string count = std::to_string(resumed);
        log(kFreezerCategory, "Thawed " + group.displayName + " (" + count + " processes)");
        showThawToast("Resumed " + group.displayName + " (" + count + " processes)",
                      group.displayName + " uyandırıldı (" + count + " süreç)", false, kept);
    } else {
        showThawToast({}, {}, false, kept);
    }
    refreshNow();
}

void RAMStudioViewModel::freezeSingleProcess(const ProcessMemoryRow& process, const AppMemoryGroup& group) {
    // Ownership comes from the kernel, not from the row.
    try {
        // Failures here are shown but not logged, unlike a group freeze.
        services_->freezeService->freezePID(process.pid, process.name, group.id, group.bundleIdentifier,
                                            process.effectiveMemoryBytes());
    } catch (const ProcessFreezeError& error) {
        showToast(error.description(), true);
        return;
    }
    reloadFrozenRecords();
    const std::string pid = std::to_string(process.pid);
    const std::string bytes = bytesText(process.effectiveMemoryBytes());
    showToast(t("Frozen PID " + pid + " (" + process.name + " · " + bytes + ")",
                "PID " + pid + " donduruldu (" + process.name + " · " + bytes + ")"),
              false);
    refreshNow();
}

void RAMStudioViewModel::thawSingleProcess(const ProcessMemoryRow& process) {
    const std::string pid = std::to_string(process.pid);
    bool resumed = false;
    std::vector<KeptRecord> kept;
    try {
        resumed = services_->freezeService->thawPID(process.pid, &kept);
    } catch (const ProcessFreezeError& error) {
        reportThawFailure("Thaw failed for PID " + pid, error);
        return;
    }
    // Read again whatever the outcome: a resume refused to a process that is gone drops its
    // record, and a thaw that keeps the record may still have dropped those of others gone.
    reloadFrozenRecords();
    // Kept records take precedence over the outcome: the kept text alone is shown as an error, and
    // no refresh follows.
    if (!kept.empty()) {
        showThawToast({}, {}, true, kept);
        return;
    }
    if (!resumed) {
        showToast(t("Could not resume PID " + pid + " (" + process.name + ")",
                    "PID " + pid + " (" + process.name + ") uyandırılamadı"),
                  true);
        return;
    }
    showToast(t("Resumed PID " + pid + " (" + process.name + ")", "PID " + pid + " uyandırıldı (" + process.name + ")"),
              false);
    refreshNow();
}

void RAMStudioViewModel::thawAllFrozenApps() {
    int resumed = 0;
    std::vector<KeptRecord> kept;
    try {
        resumed = services_->freezeService->thawAll(&kept);
    } catch (const ProcessFreezeError& error) {
        reportThawFailure("Thaw all failed", error);
        return;
    }
    reloadFrozenRecords();
    // There are four cases: nothing resumed with some kept, nothing at all, all resumed, and part
    // resumed with the rest kept.
    if (resumed < 1 && !kept.empty()) {
        showThawToast({}, {}, true, kept);
    } else if (resumed < 1) {
        showToast(t("No frozen processes to resume", "Uyandırılacak donmuş süreç yok"), false);
    } else if (kept.empty()) {
        const std::string count = std::to_string(resumed);
        log(kFreezerCategory, "Thawed all " + count + " frozen process(es)");
        showToast(t("Resumed all " + count + " frozen processes", "Dondurulmuş " + count + " sürecin tamamı uyandırıldı"),
                  false);
    } else {
        // The kept ones are still frozen: not all were resumed.
        const std::string count = std::to_string(resumed);
        // For example, 3 resumed and 2 kept give "Resumed 3 of 5 frozen processes" with the kept
        // text after it.
        const std::string total = std::to_string(static_cast<std::size_t>(resumed) + kept.size());
        log(kFreezerCategory, "Thawed " + count + " of " + total + " frozen process(es)");
        showThawToast("Resumed " + count + " of " + total + " frozen processes",
                      "Dondurulmuş " + total + " süreçten " + count + " tanesi uyandırıldı", false, kept);
    }
    refreshNow();
}

void RAMStudioViewModel::toggleWhitelist(const AppMemoryGroup& group) {
    // Protection works by bundle id, so a group without one, or with an empty one, is refused with
    // an error toast.
    if (!group.bundleIdentifier || group.bundleIdentifier->empty()) {
        showToast(t("Only bundled apps can be added to whitelist",
                    "Sadece paket kimliğine sahip uygulamalar korumaya eklenebilir"),
                  true);
        return;
    }
    const std::string& bundleID = *group.bundleIdentifier;
    const auto& list = config_.protectedBundleIDs;
    // listed is taken from the current configuration before the change, and it decides both the
    // edit and the toast.
    const bool listed = std::find(list.begin(), list.end(), bundleID) != list.end();
    // One assignment, so the configuration is saved once.
    modifyConfig([&](HiveloConfiguration& c) {
        auto& ids = c.protectedBundleIDs;
        // Removing drops only the first matching entry.
        if (listed) ids.erase(std::find(ids.begin(), ids.end(), bundleID));
        else ids.push_back(bundleID);
    });
    if (listed)
        showToast(t("Removed " + group.displayName + " from protection", group.displayName + " korumadan çıkarıldı"),
                  false);
    else
        showToast(t("Protected " + group.displayName + " from freezing",
                    group.displayName + " dondurma korumasına alındı"),
                  false);
    // The forced scan groups the processes with the new list.
    refreshNow();
}

}  // namespace hivelo
