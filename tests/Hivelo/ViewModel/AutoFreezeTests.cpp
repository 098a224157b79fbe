// Freezing without the user picking a process: the automatic freezer on a tick, the thaw when an
// application is activated, the top idle applications and the idle browser renderers.
#include "ViewModelEnvironment.h"

#include "HiveloCore/Offload/OffloadTestGroups.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <string>
#include <vector>

using hivelo::AppMemoryGroup;
using hivelo::HiveloConfiguration;
using hivelo::ProcessMemoryRow;
using hivelo::RAMStudioViewModel;
using platform::ProcessSignal;
using viewmodeltest::Toast;
using viewmodeltest::ViewModelEnvironment;

namespace {

struct AutoFreezeBench {
    // Records the current toast text and error flag each time toastIsErrorChanged fires; a missing
    // message is recorded as empty text.
    AutoFreezeBench() {
        env.start();
        QObject::connect(&vm(), &RAMStudioViewModel::toastIsErrorChanged,
                         [this] { toasts.push_back({vm().toastMessage().value_or(""), vm().toastIsError()}); });
    }
    RAMStudioViewModel& vm() { return env.viewModel(); }

    // A heavy idle application with a real process behind it.
    AppMemoryGroup app(const std::string& name, std::int32_t pid, std::int64_t bytes, double idleSeconds = 1200) {
        env.processes.add(platform::testing::FakeProcessTable::process(pid, name, 1000, bytes));
        return hivelo::testing::eligibleGroup(name, pid, bytes, idleSeconds);
    }

    ViewModelEnvironment env;
    std::vector<Toast> toasts;
};

// Only the pressure level is set; every other field keeps its default.
hivelo::VirtualMemorySnapshot underPressure() {
    hivelo::VirtualMemorySnapshot snapshot;
    snapshot.pressureLevel = hivelo::MemoryPressureLevel::warning;
    return snapshot;
}

TEST(ViewModelAutoFreeze, FreezesIdleApplicationsUnderPressureButNeverDuringAWave) {
    // Two idle groups under warning pressure: both are frozen only when the freezer is enabled and
    // no offload is running.
    const struct Case {
        const char* name;
        bool enabled;
        bool offloading;
        std::vector<Toast> toasts;
    } cases[] = {
        {"enabled", true, false, {{"Auto-froze idle apps: Mail, Notes", false}}},
        {"disabled", false, false, {}},
        {"during a wave", true, true, {}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        AutoFreezeBench bench;
        const std::vector<AppMemoryGroup> groups = {bench.app("Mail", 7501, 900'000'000),
                                                    bench.app("Notes", 7502, 700'000'000)};
        bench.vm().modifyConfig([&](HiveloConfiguration& config) { config.autoFreeze.isEnabled = c.enabled; });
        bench.toasts.clear();
        // The wave is held back, so it is still running when the freezer looks.
        bench.env.scheduler->holdDetachedWork(true);
        if (c.offloading) bench.vm().runOffload(hivelo::OffloadMode::gentleFreeze, 256);

        bench.vm().evaluateAutoFreezeIfNeeded(underPressure(), groups);

        EXPECT_EQ(bench.toasts, c.toasts);
        // Each freeze leaves one record and one stop signal, so two of each, or none when there is
        // no toast.
        EXPECT_EQ(bench.vm().frozenRecords().size(), c.toasts.empty() ? 0u : 2u);
        EXPECT_EQ(bench.env.signals.delivered(ProcessSignal::stop).size(), c.toasts.empty() ? 0u : 2u);
        // Cancels the held wave so each bench ends with none running.
        bench.vm().cancelOffload();
    }
}

TEST(ViewModelAutoFreeze, AutoFreezeSaysNothingWhenNothingCouldBeFrozen) {
    AutoFreezeBench bench;
    bench.vm().modifyConfig([](HiveloConfiguration& config) { config.autoFreeze.isEnabled = true; });
    bench.toasts.clear();
    // The group names a process that is gone.
    auto gone = hivelo::testing::eligibleGroup("Gone", 7599, 900'000'000, 1200);
    bench.vm().evaluateAutoFreezeIfNeeded(underPressure(), {gone});
    EXPECT_TRUE(bench.toasts.empty());
    EXPECT_TRUE(bench.vm().frozenRecords().empty());
}

TEST(ViewModelAutoFreeze, ActivationMarksTheApplicationAndResumesWhatWasFrozenOfIt) {
    // key is the entry expected in the last-active map: the bundle when it is non-empty, otherwise
    // "app:" and the pid; the toast names the app name, else the bundle, else the pid.
    const struct Case {
        const char* name;
        std::optional<std::string> bundle;
        std::optional<std::string> appName;
        bool autoThaw;
        std::string key;
        std::vector<Toast> toasts;
    } cases[] = {
        {"named", "org.example.Mail", "Mail", true, "org.example.Mail", {{"Auto-resumed Mail on focus", false}}},
        {"bundle only", "org.example.Mail", std::nullopt, true, "org.example.Mail",
         {{"Auto-resumed org.example.Mail on focus", false}}},
        {"pid only", std::nullopt, std::nullopt, true, "app:7601", {{"Auto-resumed PID 7601 on focus", false}}},
        {"empty texts", "", "", true, "app:7601", {{"Auto-resumed PID 7601 on focus", false}}},
        {"auto-thaw off", "org.example.Mail", "Mail", false, "org.example.Mail", {}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        AutoFreezeBench bench;
        bench.app("Mail", 7601, 400'000'000);
        // Frozen through the service directly, so the activation has something to resume.
        bench.env.services->freezeService->freezePID(7601, "Mail", "org.example.Mail", "org.example.Mail", 0);
        bench.vm().modifyConfig([&](HiveloConfiguration& config) { config.autoFreeze.autoThawOnFocus = c.autoThaw; });
        bench.toasts.clear();
        // Counts ticks so far; running ready work afterwards must add exactly one tick when a thaw
        // happened and none otherwise.
        const auto ticks = bench.env.ticks().size();

        bench.vm().handleApplicationActivated(c.bundle, 7601, c.appName);

        // The map is updated even when auto-thaw is off.
        EXPECT_TRUE(bench.env.services->autoFreezeCoordinator->snapshotLastActiveMap().contains(c.key));
        EXPECT_EQ(bench.toasts, c.toasts);
        EXPECT_EQ(bench.env.signals.delivered(ProcessSignal::resume).size(), c.autoThaw ? 1u : 0u);
        bench.env.scheduler->runReady();
        EXPECT_EQ(bench.env.ticks().size() - ticks, c.autoThaw ? 1u : 0u);
    }
}

// Ranked Small 1600, Older 1560, Large 1200, so limit 2 takes 400 + 390 = 790 MB and limit 3 adds
// 1000 for 1790 MB, shown as 1.79 GB.
TEST(ViewModelAutoFreeze, TopIdleAppsRankByMemoryWeightedByIdleTimeAndFreezeAtLeastOne) {
    const struct Case {
        const char* name;
        int limit;
        std::vector<std::int32_t> frozen;
        std::string toast;
    } cases[] = {
        // Small: 400 MB idle 30 min weighs 1600 MB; large: 1000 MB idle 2 min weighs 1200 MB;
        // idle beyond 30 minutes adds nothing, so the 1 h idle 390 MB one weighs 1560 MB.
        {"limit 0 freezes one", 0, {7701}, "Frozen Small (400.0 MB)"},
        {"limit 2", 2, {7701, 7703}, "Frozen Small, Older (790.0 MB)"},
        {"limit 3", 3, {7701, 7702, 7703}, "Frozen Small, Older, Large (1.79 GB)"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        AutoFreezeBench bench;
        bench.vm().setAppGroups({bench.app("Small", 7701, 400'000'000, 1800), bench.app("Large", 7702, 1'000'000'000, 120),
                                 bench.app("Older", 7703, 390'000'000, 3600)});
        bench.toasts.clear();
        // A limit of 0 still freezes the heaviest one.
        bench.vm().freezeTopIdleApps(c.limit);
        auto stopped = bench.env.signals.delivered(ProcessSignal::stop);
        std::sort(stopped.begin(), stopped.end());
        EXPECT_EQ(stopped, c.frozen);
        EXPECT_EQ(bench.toasts, (std::vector<Toast>{{c.toast, false}}));
        // substr(7) drops "Frozen " so the log line must carry the same list and total as the
        // toast.
        EXPECT_EQ(bench.env.logMessages("freezer").back(), "Froze top idle apps: " + c.toast.substr(7));
    }
}

TEST(ViewModelAutoFreeze, TopIdleAppsExplainWhyNothingWasPicked) {
    AutoFreezeBench bench;
    // The audio player is protected and Edge, one byte under 150,000,000, is too light, so the
    // first call reports the guard.
    auto audio = bench.app("Player", 7801, 500'000'000);
    audio.isPlayingAudio = true;
    auto edge = bench.app("Edge", 7802, 149'999'999);
    bench.vm().setAppGroups({audio, edge});
    bench.vm().freezeTopIdleApps(5);
    auto quiet = audio;
    quiet.isPlayingAudio = false;
    // Once the player is whitelisted instead, nothing heavy is left, which gives the second,
    // different message; no stop signal is sent in either call.
    quiet.isWhitelisted = true;
    bench.vm().setAppGroups({quiet, edge});
    bench.vm().freezeTopIdleApps(5);
    EXPECT_EQ(bench.toasts,
              (std::vector<Toast>{
                  {"No idle apps to freeze — 1 background app(s) protected by Audio/Mic/Active I/O Guard", false},
                  {"No heavy idle regular apps (>= 150 MB) to freeze", false}}));
    EXPECT_TRUE(bench.env.signals.delivered(ProcessSignal::stop).empty());
}

TEST(ViewModelAutoFreeze, BrowserRenderersAreFrozenLargestFirstAboveTheFloor) {
    AutoFreezeBench bench;
    // Adds a fake process and returns an own-user renderer row of the given size.
    auto renderer = [&](std::int32_t pid, std::int64_t bytes) {
        bench.env.processes.add(platform::testing::FakeProcessTable::process(pid, "chrome", 1000, bytes));
        ProcessMemoryRow row;
        row.pid = pid;
        row.name = "Google Chrome Helper (Renderer)";
        row.physicalFootprintBytes = bytes;
        row.isOwnUser = true;
        return row;
    };
    // A 900 MB lead group whose pids also list each renderer, with the rows as its child
    // processes.
    auto browser = [&](const std::string& name, std::int32_t lead, std::vector<ProcessMemoryRow> rows) {
        auto group = bench.app(name, lead, 900'000'000);
        for (const auto& row : rows) group.pids.push_back(row.pid);
        group.childProcesses = std::move(rows);
        return group;
    };
    // 60 MiB is under the 64 MiB floor even when 10 MB is asked for.
    bench.vm().setAppGroups({browser("Vivaldi", 7900, {renderer(7901, 200'000'000), renderer(7902, 60 * 1'048'576)}),
                             browser("Chromium", 7910, {renderer(7911, 300'000'000)})});
    // 10 MB is asked for, but the 64 MiB floor still leaves 7902 out; 7911 with 300 MB goes before
    // 7901 with 200 MB, for 500 MB in all.
    bench.vm().freezeIdleBrowserRenderers(10);

    EXPECT_EQ(bench.env.signals.delivered(ProcessSignal::stop), (std::vector<std::int32_t>{7911, 7901}));
    EXPECT_EQ(bench.toasts, (std::vector<Toast>{{"Froze 2 idle tab renderer(s) (500.0 MB) — Chromium, Vivaldi UI & "
                                                  "audio stay responsive",
                                                  false}}));
    EXPECT_EQ(bench.env.logMessages("freezer").back(),
              "Froze 2 idle browser tab renderer(s) in Chromium, Vivaldi (500.0 MB)");
    EXPECT_EQ(bench.vm().frozenRecords().size(), 2u);

    // Nothing above the floor: the toast names what was asked for.
    bench.vm().setAppGroups({browser("Vivaldi", 7900, {renderer(7902, 60 * 1'048'576)})});
    bench.vm().freezeIdleBrowserRenderers(10);
    EXPECT_EQ(bench.toasts.back(),
              (Toast{"No idle heavy browser tabs (>= 10 MB) to freeze — active & audio tabs are kept alive", false}));
}

}  // namespace
