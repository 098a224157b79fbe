// The smart offload wave as the view model runs it: what reaches the engine, the live progress
// and how often the suite hears of it, the completion, the history and the summary banner.
#include "ViewModelEnvironment.h"

#include "HiveloCore/Offload/OffloadTestGroups.h"
#include "HiveloCore/Storage/RAMConfigStore.h"
#include "QuilKit/Foundation/QuilByteFormatter.h"

#include <fmt/format.h>
#include <gtest/gtest.h>

#include <chrono>
#include <functional>
#include <memory>
#include <string>
#include <vector>

using hivelo::AppMemoryGroup;
using hivelo::OffloadMode;
using hivelo::OffloadResult;
using hivelo::RAMStudioViewModel;
using platform::ProcessSignal;
using platform::ScopedOverride;
using viewmodeltest::Toast;
using viewmodeltest::ViewModelEnvironment;
using namespace std::chrono_literals;

namespace {

// kMiB is 2^20 bytes, so kChunk is 67,108,864 bytes, the largest single mapping CountingMapper
// accepts.
constexpr std::int64_t kMiB = 1'048'576;
constexpr std::int64_t kChunk = 64 * kMiB;
// The tests count posts of this name before and after an action and compare the difference.
constexpr const char* kPeerNotification = "com.nivaro.suite.telemetryUpdated";

// Hands out one 64 MiB buffer and counts what is live.
class CountingMapper final : public hivelo::OffloadMemoryMapper {
public:
    // Zero, negative or larger-than-kChunk requests get nullptr and are not counted. Every
    // accepted call returns the same buffer, so maps counts all mappings ever made and live counts
    // those not yet unmapped.
    void* map(std::int64_t byteCount) override {
        if (byteCount <= 0 || byteCount > kChunk) return nullptr;
        ++maps;
        ++live;
        return buffer_.get();
    }
    // The pointer is not checked, so live stays balanced only while each unmap pairs with a
    // successful map.
    void unmap(void*, std::int64_t) override { --live; }

    int maps = 0;
    int live = 0;

private:
    // One allocation, left uninitialised by make_unique_for_overwrite, is reused for every
    // mapping.
    std::unique_ptr<std::byte[]> buffer_ = std::make_unique_for_overwrite<std::byte[]>(kChunk);
};

// Each pause of the wave calls the hook, if any, and never really waits.
class HookSleeper final : public hivelo::OffloadSleeper {
public:
    // The duration and stop token are ignored. The hook lets a test move virtual time at each
    // pause, as the step-rate test does with 100 ms.
    void sleep(std::chrono::milliseconds, std::stop_token) override {
        if (onSleep) onSleep();
    }
    std::function<void()> onSleep;
};

// A small machine: three quarters of its memory is one chunk, so a wave maps one chunk unless a
// test gives it more room. The mapper and sleeper are in place before the services are made.
struct OffloadBench {
    OffloadBench(std::int64_t waveChunks = 1) {
        // The +2 makes the division round up, so three quarters of the memory is at least
        // waveChunks chunks. For one chunk: (268,435,456 + 2) / 3 = 89,478,486 bytes, whose three
        // quarters is 67,108,864.5.
        env.kernel.setPhysicalMemoryBytes((4 * waveChunks * kChunk + 2) / 3);
        env.kernel.setPageSize(4096);
    }

    RAMStudioViewModel& start() {
        env.start();
        // The connection is made only after env.start(), so toasts raised while starting are not
        // recorded. Each signal stores the message (empty when there is none) and the error flag
        // as they stand at that moment.
        QObject::connect(&vm(), &RAMStudioViewModel::toastIsErrorChanged,
                         [this] { toasts.push_back({vm().toastMessage().value_or(""), vm().toastIsError()}); });
        return vm();
    }
    RAMStudioViewModel& vm() { return env.viewModel(); }

    // A heavy idle application with a real process behind it.
    AppMemoryGroup app(const std::string& name, std::int32_t pid, std::int64_t bytes = 400'000'000) {
        // The table entry gives the group a live pid that can receive stop signals. 600 is the
        // idle time in seconds passed to eligibleGroup.
        env.processes.add(platform::testing::FakeProcessTable::process(pid, name, 1000, bytes));
        return hivelo::testing::eligibleGroup(name, pid, bytes, 600);
    }

    std::size_t peerNotifications() const { return env.notifications.postsNamed(kPeerNotification).size(); }

    // The mapper and sleeper are declared before env, so their overrides are installed before env
    // is built. Members are destroyed in reverse order, so the overrides outlive env.
    CountingMapper mapper;
    ScopedOverride<hivelo::OffloadMemoryMapper> mapperGuard{mapper};
    HookSleeper sleeper;
    ScopedOverride<hivelo::OffloadSleeper> sleeperGuard{sleeper};
    ViewModelEnvironment env;
    std::vector<Toast> toasts;
};

std::vector<std::string> ids(const std::vector<OffloadResult>& results) {
    std::vector<std::string> list;
    for (const auto& result : results) list.push_back(result.id);
    return list;
}

// The history file as written (its dates keep less precision than the records in memory).
std::vector<std::string> savedIDs(const OffloadBench& bench) {
    // A fresh store reads the file itself. The tests compare ids rather than whole records,
    // because the saved dates are less precise than the ones in memory.
    return ids(hivelo::RAMConfigStore(bench.env.stateFolder()).loadOffloadHistory());
}

TEST(ViewModelOffload, ModeTargetAndApplicationLimitReachTheWave) {
    // When mode and targetMB are nullopt, the selected mode and custom target apply. The custom
    // target rounds to the nearest MB (1536.5 gives 1537, 1536.4 gives 1536). Explicit arguments
    // override the selection.
    const struct Case {
        const char* name;
        std::optional<OffloadMode> mode;
        std::optional<std::int64_t> targetMB;
        OffloadMode selected;
        double customTargetMB;
        OffloadMode expectedMode;
        std::int64_t expectedTargetMB;
        std::size_t expectedFrozen;
    } cases[] = {
        {"the selection, rounded up", std::nullopt, std::nullopt, OffloadMode::deepSwapOffload, 1536.5,
         OffloadMode::deepSwapOffload, 1537, 12},
        {"the selection, rounded down", std::nullopt, std::nullopt, OffloadMode::deepSwapOffload, 1536.4,
         OffloadMode::deepSwapOffload, 1536, 12},
        {"gentle", OffloadMode::gentleFreeze, 1024, OffloadMode::deepSwapOffload, 4096, OffloadMode::gentleFreeze, 1024,
         4},
        {"balanced", OffloadMode::balancedPulse, 2048, OffloadMode::gentleFreeze, 512, OffloadMode::balancedPulse, 2048,
         8},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        OffloadBench bench;
        std::vector<AppMemoryGroup> groups;
        // Thirteen eligible apps (pids 7200 to 7212) are one more than the largest expected freeze
        // count of 12, so each mode's limit shows.
        for (int i = 0; i < 13; ++i) groups.push_back(bench.app("App" + std::to_string(i), 7200 + i));
        auto& vm = bench.start();
        vm.setSelectedOffloadMode(c.selected);
        vm.setCustomOffloadTargetMB(c.customTargetMB);
        vm.setAppGroups(groups);
        // This snapshot is taken after setup, so only the start of the wave is measured.
        const auto notified = bench.peerNotifications();

        vm.runOffload(c.mode, c.targetMB);
        // Before the scheduler runs anything, the wave already shows as running at step 1 with its
        // target.
        EXPECT_TRUE(vm.isOffloading());
        ASSERT_TRUE(vm.offloadProgress());
        EXPECT_EQ(vm.offloadProgress()->stepIndex, 1);
        EXPECT_EQ(vm.offloadProgress()->targetBytes, c.expectedTargetMB * kMiB);
        ASSERT_TRUE(vm.activeOffloadBanner());
        EXPECT_TRUE(vm.activeOffloadBanner()->isRunning);
        EXPECT_EQ(vm.activeOffloadBanner()->phaseTitleEN, "Starting Smart RAM Offload…");
        EXPECT_EQ(bench.peerNotifications(), notified + 1) << "the suite hears of the start at once";

        // Running the ready work carries the wave through to completion.
        bench.env.scheduler->runReady();
        EXPECT_FALSE(vm.isOffloading());
        ASSERT_FALSE(vm.offloadHistory().empty());
        EXPECT_EQ(vm.offloadHistory().front().mode, c.expectedMode);
        EXPECT_EQ(vm.offloadHistory().front().frozenAppNames.size(), c.expectedFrozen);
        // Each frozen app name should match exactly one stop signal.
        EXPECT_EQ(bench.env.signals.delivered(ProcessSignal::stop).size(), c.expectedFrozen);
    }
}

TEST(ViewModelOffload, OnlyEligibleApplicationsAreOffered) {
    OffloadBench bench;
    std::vector<AppMemoryGroup> groups;
    std::int32_t pid = 7300;
    const std::vector<std::pair<const char*, std::function<void(AppMemoryGroup&)>>> disqualified = {
        {"Frontmost", [](auto& g) { g.isFrontmost = true; }},
        {"Protected", [](auto& g) { g.isProtected = true; }},
        {"Whitelisted", [](auto& g) { g.isWhitelisted = true; }},
        {"Audio", [](auto& g) { g.isPlayingAudio = true; }},
        {"Microphone", [](auto& g) { g.isUsingMicrophone = true; }},
        {"Busy", [](auto& g) { g.isActiveBackgroundWork = true; }},
        {"Frozen", [](auto& g) { g.isFrozenByHivelo = true; }},
        {"Stopped", [](auto& g) { g.isAnyProcessStopped = true; }},
        {"Background", [](auto& g) { g.isRegularGUIApp = false; }},
        {"Below", [](auto& g) { g.totalFootprintBytes = 149'999'999; }},
    };
    // Each disqualifier changes one field of an otherwise eligible app, so each app is kept out
    // for a single reason.
    for (const auto& [name, change] : disqualified) {
        groups.push_back(bench.app(name, pid++));
        change(groups.back());
    }
    // At exactly 150,000,000 bytes Edge is frozen, while "Below" at one byte less is not, so the
    // size threshold is inclusive.
    groups.push_back(bench.app("Edge", pid++, 150'000'000));
    auto& vm = bench.start();
    vm.setAppGroups(groups);

    vm.runOffload(OffloadMode::deepSwapOffload, 1024);
    bench.env.scheduler->runReady();

    ASSERT_EQ(vm.offloadHistory().size(), 1u);
    EXPECT_EQ(vm.offloadHistory().front().frozenAppNames, std::vector<std::string>{"Edge"});
    // pid was incremented after Edge was added, so pid - 1 is Edge's pid.
    EXPECT_EQ(bench.env.signals.delivered(ProcessSignal::stop), std::vector<std::int32_t>{pid - 1});
    ASSERT_EQ(vm.frozenRecords().size(), 1u) << "the frozen list is read again at the end";
    EXPECT_EQ(vm.frozenRecords().front().pid, pid - 1);
}

TEST(ViewModelOffload, PeersHearOfEachNewStepAtOnceAndWithinAStepAtMostEvery160ms) {
    // Four chunks, 100 ms of virtual time per pause; the main actor runs the reports as they come.
    OffloadBench bench(4);
    auto& vm = bench.start();
    // Each pause moves the virtual clock by 100 ms. Step 3's chunk reports land at 0, 100, 200 and
    // 300 ms. With the 160 ms limit, 0 notifies, 100 does not (100 < 160), 200 does (200 ≥ 160)
    // and 300 does not.
    bench.sleeper.onSleep = [&] { bench.env.scheduler->advance(100ms); };
    std::vector<std::int64_t> steps;
    QObject::connect(&vm, &RAMStudioViewModel::activeOffloadBannerChanged, [&] {
        if (vm.offloadProgress()) steps.push_back(vm.offloadProgress()->stepIndex);
    });
    const auto before = bench.peerNotifications();

    vm.runOffload(OffloadMode::balancedPulse, 256);
    bench.env.scheduler->runReady();

    // Start (step 1, notified), baseline (step 1 at once: not), nothing to freeze (step 2),
    // chunks at 0, 100, 200 and 300 ms into step 3 (the first and third), releasing and
    // completed 200 ms apart in step 4 (both), then the summary.
    EXPECT_EQ(bench.mapper.maps, 4);
    // The seven notifications are: start 1, step 2 1, step 3 2, step 4 2, summary 1.
    EXPECT_EQ(bench.peerNotifications() - before, 7u);
    // steps records every banner change that has progress, notified or not, hence nine entries.
    EXPECT_EQ(steps, (std::vector<std::int64_t>{1, 1, 2, 3, 3, 3, 3, 4, 4}));
}

TEST(ViewModelOffload, CompletionFilesTheResultKeepsSixtyAndShowsTheSummaryForEightSeconds) {
    OffloadBench bench;
    std::vector<OffloadResult> old;
    // Sixty results, each an hour older than the one before, fill the history with the newest
    // first.
    for (int i = 0; i < 60; ++i) {
        OffloadResult result;
        // The index is zero-padded to 12 digits, so each id is distinct.
        result.id = fmt::format("00000000-0000-4000-8000-{:012}", i);
        result.timestamp = viewmodeltest::VirtualTimeScheduler::kStart - std::chrono::hours(i + 1);
        old.push_back(result);
    }
    hivelo::RAMConfigStore(bench.env.stateFolder()).saveOffloadHistory(old);
    auto& vm = bench.start();
    ASSERT_EQ(vm.offloadHistory().size(), 60u);
    const auto ticks = bench.env.ticks().size();

    vm.runOffload(OffloadMode::gentleFreeze, 256);
    bench.env.scheduler->runReady();

    EXPECT_FALSE(vm.isOffloading());
    EXPECT_FALSE(vm.offloadProgress());
    // The list stays at sixty. The new result goes to the front, old[0] moves to second place and
    // old[59] is dropped, so the last entry is old[58].
    ASSERT_EQ(vm.offloadHistory().size(), 60u);
    const OffloadResult& result = vm.offloadHistory().front();
    EXPECT_NE(result.id, old[0].id);
    EXPECT_EQ(vm.offloadHistory()[1].id, old[0].id);
    EXPECT_EQ(vm.offloadHistory().back().id, old[58].id);
    EXPECT_EQ(savedIDs(bench), ids(vm.offloadHistory()));
    EXPECT_EQ(bench.env.ticks().size(), ticks + 1) << "a refresh follows";

    // The machine's figures did not move: no change either way, nothing frozen.
    const std::string free = hivelo::RAMStudioViewModel::signedBytes(result.afterFreeBytes - result.beforeFreeBytes);
    EXPECT_EQ(free, "0 B");
    ASSERT_TRUE(vm.activeOffloadBanner());
    const auto& banner = *vm.activeOffloadBanner();
    EXPECT_TRUE(banner.isCompletedSummary);
    EXPECT_FALSE(banner.isRunning);
    EXPECT_EQ(banner.stepIndex, 4);
    EXPECT_EQ(banner.fractionCompleted, 1.0);
    // Allocated and target both equal the peak pulse, matching fractionCompleted of 1.0.
    EXPECT_EQ(banner.allocatedBytes, result.peakPulseBytes);
    EXPECT_EQ(banner.targetBytes, result.peakPulseBytes);
    EXPECT_EQ(banner.phaseTitleEN, fmt::format("Smart RAM Offload finished in {:.1f}s", result.durationSeconds));
    EXPECT_EQ(banner.phaseTitleTR, fmt::format("Akıllı RAM Açma {:.1f} sn içinde tamamlandı", result.durationSeconds));
    const std::string amount = quil::QuilByteFormatter::format(result.afterFreeBytes);
    EXPECT_EQ(banner.detailEN, "Free RAM 0 B (" + amount + " → " + amount + ") • Swap 0 B");
    EXPECT_EQ(banner.detailTR, "Boş RAM 0 B (" + amount + " → " + amount + ") • Swap 0 B");
    EXPECT_EQ(bench.toasts, (std::vector<Toast>{{"Offload done: Free RAM 0 B · Swap 0 B", false}}));

    const auto notified = bench.peerNotifications();
    // After 7.9 s the summary is still shown. After 0.2 s more (8.1 s in total) it is gone, and
    // that dismissal posts exactly one notification.
    bench.env.scheduler->advanceSeconds(7.9);
    EXPECT_TRUE(vm.activeOffloadBanner());
    bench.env.scheduler->advanceSeconds(0.2);
    EXPECT_FALSE(vm.activeOffloadBanner());
    EXPECT_EQ(bench.peerNotifications(), notified + 1) << "the dismissal tells the suite";
}

TEST(ViewModelOffload, SummaryNamesTheGuardAndWhatWasFrozen) {
    OffloadBench bench;
    const auto mail = bench.app("Mail", 7401);
    const auto notes = bench.app("Notes", 7402, 300'000'000);
    auto& vm = bench.start();
    vm.setAppGroups({mail, notes});
    // Critical pressure: the guard stops the wave before its first chunk.
    bench.env.kernel.setPressureLevel(4);

    vm.runOffload(OffloadMode::balancedPulse, 1024);
    bench.env.scheduler->runReady();

    ASSERT_TRUE(vm.activeOffloadBanner());
    const auto& banner = *vm.activeOffloadBanner();
    EXPECT_TRUE(banner.phaseTitleEN.ends_with("s (Safety Guard)")) << banner.phaseTitleEN;
    EXPECT_TRUE(banner.phaseTitleTR.ends_with(" içinde tamamlandı (Güvenlik Koruması)")) << banner.phaseTitleTR;
    EXPECT_TRUE(banner.detailEN.ends_with(" • Swap 0 B • Frozen: Mail, Notes")) << banner.detailEN;
    EXPECT_TRUE(banner.detailTR.ends_with(" • Swap 0 B • Dondurulan: Mail, Notes")) << banner.detailTR;
    EXPECT_EQ(banner.frozenAppNames, (std::vector<std::string>{"Mail", "Notes"}));
    EXPECT_EQ(banner.livePressure, "normal") << "the pressure of the last sample, taken before the wave";
    // Both apps appear as frozen while no chunk was mapped, so freezing comes before the guard
    // stops the chunk phase.
    EXPECT_EQ(bench.mapper.maps, 0);
}

TEST(ViewModelOffload, ASecondRequestWhileAWaveRunsChangesNothing) {
    OffloadBench bench;
    auto& vm = bench.start();
    // Holding detached work keeps the wave from running, so the second request arrives while the
    // first is still in flight.
    bench.env.scheduler->holdDetachedWork(true);
    vm.runOffload(OffloadMode::gentleFreeze, 256);
    const auto banner = vm.activeOffloadBanner();
    const auto notified = bench.peerNotifications();
    const auto held = bench.env.scheduler->heldDetachedWorkCount();

    // A different mode and target must leave the banner, target, notifications, queued work and
    // toasts all unchanged.
    vm.runOffload(OffloadMode::deepSwapOffload, 4096);
    EXPECT_EQ(vm.activeOffloadBanner(), banner);
    EXPECT_EQ(vm.offloadProgress()->targetBytes, 256 * kMiB);
    EXPECT_EQ(bench.peerNotifications(), notified);
    EXPECT_EQ(bench.env.scheduler->heldDetachedWorkCount(), held);
    EXPECT_TRUE(bench.toasts.empty());

    bench.env.scheduler->holdDetachedWork(false);
    bench.env.scheduler->runReady();
    // Only the first wave produced a result.
    EXPECT_EQ(vm.offloadHistory().size(), 1u);
}

TEST(ViewModelOffload, ANewWaveKeepsItsBannerPastTheLastSummarysDismissal) {
    OffloadBench bench;
    auto& vm = bench.start();
    vm.runOffload(OffloadMode::gentleFreeze, 256);
    bench.env.scheduler->runReady();
    ASSERT_TRUE(vm.activeOffloadBanner()->isCompletedSummary);

    // The first summary is 3 s old when the new wave starts. Six more seconds put it 9 s old, past
    // its 8 s dismissal, yet the running banner must survive.
    bench.env.scheduler->advanceSeconds(3);
    bench.env.scheduler->holdDetachedWork(true);
    vm.runOffload(OffloadMode::gentleFreeze, 256);
    bench.env.scheduler->advanceSeconds(6);
    ASSERT_TRUE(vm.activeOffloadBanner());
    EXPECT_TRUE(vm.activeOffloadBanner()->isRunning);

    bench.env.scheduler->holdDetachedWork(false);
    bench.env.scheduler->runReady();
    EXPECT_TRUE(vm.activeOffloadBanner()->isCompletedSummary);
}

TEST(ViewModelOffload, ACancelledWaveEndsWithoutSummary) {
    OffloadBench bench;
    auto& vm = bench.start();
    const auto ticks = bench.env.ticks().size();
    bench.env.scheduler->holdDetachedWork(true);
    vm.runOffload(OffloadMode::balancedPulse, 1024);
    // The cancel arrives before the held wave has run, so no chunk is ever mapped.
    vm.cancelOffload();
    bench.env.scheduler->holdDetachedWork(false);
    bench.env.scheduler->runReady();

    EXPECT_FALSE(vm.isOffloading());
    EXPECT_FALSE(vm.offloadProgress());
    EXPECT_FALSE(vm.activeOffloadBanner());
    ASSERT_EQ(vm.offloadHistory().size(), 1u);
    EXPECT_TRUE(vm.offloadHistory().front().wasCancelled);
    EXPECT_EQ(savedIDs(bench), ids(vm.offloadHistory()));
    EXPECT_EQ(bench.mapper.maps, 0);
    EXPECT_EQ(bench.toasts, (std::vector<Toast>{{"Offload cancelled cleanly", false}}));
    EXPECT_EQ(bench.env.ticks().size(), ticks + 1);

    // No dismissal is pending.
    const auto notified = bench.peerNotifications();
    // Nine seconds is longer than the 8 s summary display, so any pending dismissal would have
    // posted by now.
    bench.env.scheduler->advanceSeconds(9);
    EXPECT_EQ(bench.peerNotifications(), notified);
}

}  // namespace
