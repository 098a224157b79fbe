/*
 * Tests for `AutoFreezeCoordinator`, which records when each application was last in front and
 * picks groups to freeze. `evaluateCandidates` first checks whether the memory snapshot triggers
 * the rule at all. It then drops groups that fail any guard or floor, ranks the rest, and returns
 * only as many as the free slots allow, counting groups already frozen. Small builders produce an
 * application descriptor, a candidate group, an enabled rule and a snapshot at a given used
 * percentage.
 */
#include "HiveloCore/Processes/AutoFreezeCoordinator.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

using hivelo::AppMemoryGroup;
using hivelo::AutoFreezeCoordinator;
using hivelo::AutoFreezeRuleSettings;
using hivelo::MemoryPressureLevel;
using hivelo::RunningAppDescriptor;
using hivelo::VirtualMemorySnapshot;
using namespace std::chrono_literals;

namespace {

constexpr std::int64_t MiB = 1'048'576;
// A fixed reference instant keeps the recorded times exact, so they compare with `==`.
const platform::dates::TimePoint t0 = platform::dates::fromReferenceSeconds(800'000'000);

RunningAppDescriptor app(std::int32_t pid, std::optional<std::string> bundle, std::optional<std::string> path,
                         bool active) {
    RunningAppDescriptor a;
    a.pid = pid;
    a.localizedName = "App " + std::to_string(pid);
    a.bundleIdentifier = std::move(bundle);
    a.bundlePath = std::move(path);
    // Only one application per list is set active, so the tests can check which times move.
    a.isActive = active;
    a.isRegularApp = true;
    return a;
}

TEST(AutoFreezeCoordinator, LastActiveTimesFollowTheFrontApplication) {
    AutoFreezeCoordinator coordinator;
    const std::vector<RunningAppDescriptor> apps = {
        app(10, "org.example.editor", "/usr/share/applications/org.example.editor.desktop", true),
        app(11, std::nullopt, "/home/u/.local/share/applications/tool.desktop", false),
        app(12, std::nullopt, std::nullopt, false),
    };
    // The key is the bundle ID if present, else the bundle path, else "app:" plus the process ID.
    // On first sight every application gets `now`, even ones not in front.
    coordinator.recordFrontmostApps(apps, t0);
    using Map = std::map<std::string, platform::dates::TimePoint>;
    EXPECT_EQ(coordinator.snapshotLastActiveMap(),
              (Map{{"org.example.editor", t0}, {"/home/u/.local/share/applications/tool.desktop", t0}, {"app:12", t0}}));

    // A known application in the background keeps its time; the one in front gets `now`.
    coordinator.recordFrontmostApps(apps, t0 + 90s);
    EXPECT_EQ(coordinator.snapshotLastActiveMap().at("org.example.editor"), t0 + 90s);
    EXPECT_EQ(coordinator.snapshotLastActiveMap().at("app:12"), t0);

    // Marking sets the time unconditionally, also backwards; the snapshot is a copy.
    auto before = coordinator.snapshotLastActiveMap();
    // An unknown key is added, which is why the size grows from 3 to 4 while the earlier copy
    // stays at 3.
    coordinator.markGroupActive("org.example.editor", t0 - 10s);
    coordinator.markGroupActive("app:99", t0);
    EXPECT_EQ(coordinator.snapshotLastActiveMap().at("org.example.editor"), t0 - 10s);
    EXPECT_EQ(coordinator.snapshotLastActiveMap().size(), 4u);
    EXPECT_EQ(before.size(), 3u);
}

// A regular application, idle for an hour, of 1 GiB: a candidate under the default rule.
AppMemoryGroup candidate(std::string id, std::int64_t footprint = 1024 * MiB, double idleSeconds = 3600) {
    // Footprint and resident size start equal, so a test can zero the footprint and still have a
    // resident size to fall back on.
    AppMemoryGroup g;
    g.id = id;
    g.displayName = id;
    g.pids = {100};
    g.totalFootprintBytes = footprint;
    g.totalResidentBytes = footprint;
    g.isGUIApp = true;
    g.isRegularGUIApp = true;
    g.idleSeconds = idleSeconds;
    return g;
}

// These numbers are the limits the tables probe: 80 % used, 600 seconds idle, 512 MiB, 6 frozen
// slots and 15 % CPU.
AutoFreezeRuleSettings enabledRule() {
    AutoFreezeRuleSettings rules;
    rules.isEnabled = true;
    rules.triggerUsedPercent = 80;
    rules.triggerOnWarningPressure = true;
    rules.minIdleMinutes = 10;
    rules.minAppMemoryMB = 512;
    rules.maxConcurrentFrozenApps = 6;
    rules.protectActiveAudioApps = true;
    rules.protectHighCPUAndDiskApps = true;
    rules.highCPUGuardThresholdPercent = 15;
    return rules;
}

VirtualMemorySnapshot sample(double usedPercent, MemoryPressureLevel level = MemoryPressureLevel::normal,
                             std::int64_t total = 16'000 * MiB) {
    VirtualMemorySnapshot s;
    s.totalPhysicalBytes = total;
    // Used bytes are a share of the total, e.g. 16,000 MiB at 90 % gives 14,400 MiB; with a total
    // of 0 they are 0.
    s.usedBytes = static_cast<std::int64_t>(static_cast<double>(total) * usedPercent / 100.0);
    s.pressureLevel = level;
    return s;
}

TEST(AutoFreezeCoordinator, TriggerTable) {
    struct Case {
        const char* name;
        VirtualMemorySnapshot snapshot;
        std::function<void(AutoFreezeRuleSettings&)> rule;
        bool triggers;
    };
    // The threshold is inclusive (80 triggers at 80). Warning or critical pressure triggers at any
    // percentage unless pressure is switched off, and the disabled rule blocks even 99 % under
    // critical pressure. A zero total reads as 0 %, so only a threshold of 0 fires.
    const std::vector<Case> cases = {
        {"short of memory", sample(90), [](auto&) {}, true},
        {"plenty of memory", sample(50), [](auto&) {}, false},
        {"exactly at the threshold", sample(80), [](auto&) {}, true},
        {"switched off", sample(99, MemoryPressureLevel::critical), [](auto& r) { r.isEnabled = false; }, false},
        {"warning pressure at 10 %", sample(10, MemoryPressureLevel::warning), [](auto&) {}, true},
        {"critical pressure at 10 %", sample(10, MemoryPressureLevel::critical), [](auto&) {}, true},
        {"pressure not counted", sample(10, MemoryPressureLevel::critical),
         [](auto& r) { r.triggerOnWarningPressure = false; }, false},
        {"no physical memory counts as 0 %", sample(0, MemoryPressureLevel::normal, 0),
         [](auto& r) { r.triggerUsedPercent = 0.001; }, false},
        {"no physical memory, threshold 0", sample(0, MemoryPressureLevel::normal, 0),
         [](auto& r) { r.triggerUsedPercent = 0; }, true},
    };
    const AutoFreezeCoordinator coordinator;
    for (const auto& c : cases) {
        auto rules = enabledRule();
        c.rule(rules);
        // Triggering is observed as the one plain candidate being returned; no trigger returns
        // nothing.
        EXPECT_EQ(coordinator.evaluateCandidates(c.snapshot, {candidate("a")}, rules).size(), c.triggers ? 1u : 0u)
            << c.name;
    }
}

TEST(AutoFreezeCoordinator, EligibilityAndFloorsTable) {
    struct Case {
        const char* name;
        std::function<void(AppMemoryGroup&)> group;
        std::function<void(AutoFreezeRuleSettings&)> rule;
        bool kept;
    };
    auto none = [](auto&) {};
    // Floors are inclusive and guards exclusive. CPU at or above the limit excludes, and a limit
    // under 5 acts as 5. Disk at 2,000,000 bytes/s excludes. Idle must reach the minutes times 60,
    // and a minimum of 0 acts as one minute, so an idle time of 0 never qualifies. Memory must
    // reach the minimum in MiB, and a minimum under 64 acts as 64. A zero footprint falls back to
    // the resident size. Background work is excluded unless the CPU-and-disk guard is off, even at
    // 400 % CPU.
    const std::vector<Case> cases = {
        {"a plain candidate", none, none, true},
        {"not a regular application", [](auto& g) { g.isRegularGUIApp = false; }, none, false},
        {"protected", [](auto& g) { g.isProtected = true; }, none, false},
        {"in front", [](auto& g) { g.isFrontmost = true; }, none, false},
        {"on the user's protected list", [](auto& g) { g.isWhitelisted = true; }, none, false},
        {"already frozen", [](auto& g) { g.isFrozenByHivelo = true; }, none, false},
        {"a process stopped", [](auto& g) { g.isAnyProcessStopped = true; }, none, false},
        {"no processes", [](auto& g) { g.pids.clear(); }, none, false},
        {"playing audio", [](auto& g) { g.isPlayingAudio = true; }, none, false},
        {"recording", [](auto& g) { g.isUsingMicrophone = true; }, none, false},
        {"playing audio, unguarded", [](auto& g) { g.isPlayingAudio = true; },
         [](auto& r) { r.protectActiveAudioApps = false; }, true},
        {"background work", [](auto& g) { g.isActiveBackgroundWork = true; }, none, false},
        {"background work, unguarded", [](auto& g) { g.isActiveBackgroundWork = true; g.cpuPercent = 400; },
         [](auto& r) { r.protectHighCPUAndDiskApps = false; }, true},
        {"CPU just under the limit", [](auto& g) { g.cpuPercent = 14.9; }, none, true},
        {"CPU at the limit", [](auto& g) { g.cpuPercent = 15; }, none, false},
        {"CPU limit 2 acts as 5", [](auto& g) { g.cpuPercent = 4.9; },
         [](auto& r) { r.highCPUGuardThresholdPercent = 2; }, true},
        {"CPU limit 2 acts as 5, at 5", [](auto& g) { g.cpuPercent = 5; },
         [](auto& r) { r.highCPUGuardThresholdPercent = 2; }, false},
        {"disk just under 2 MB/s", [](auto& g) { g.diskIOBytesPerSec = 1'999'999; }, none, true},
        {"disk at 2 MB/s", [](auto& g) { g.diskIOBytesPerSec = 2'000'000; }, none, false},
        {"idle exactly long enough", [](auto& g) { g.idleSeconds = 600; }, none, true},
        {"idle a second short", [](auto& g) { g.idleSeconds = 599; }, none, false},
        {"never seen: idle 0", [](auto& g) { g.idleSeconds = 0; }, [](auto& r) { r.minIdleMinutes = 0; }, false},
        {"idle minimum 0 acts as a minute", [](auto& g) { g.idleSeconds = 60; },
         [](auto& r) { r.minIdleMinutes = 0; }, true},
        {"idle minimum 0, 59 s", [](auto& g) { g.idleSeconds = 59; }, [](auto& r) { r.minIdleMinutes = 0; }, false},
        {"memory exactly the minimum", [](auto& g) { g.totalFootprintBytes = 512 * MiB; }, none, true},
        {"memory a byte short", [](auto& g) { g.totalFootprintBytes = 512 * MiB - 1; }, none, false},
        {"memory minimum 10 acts as 64 MiB", [](auto& g) { g.totalFootprintBytes = 64 * MiB; },
         [](auto& r) { r.minAppMemoryMB = 10; }, true},
        {"memory minimum 10, a byte short of 64 MiB", [](auto& g) { g.totalFootprintBytes = 64 * MiB - 1; },
         [](auto& r) { r.minAppMemoryMB = 10; }, false},
        {"no footprint: the resident size counts",
         [](auto& g) { g.totalFootprintBytes = 0; g.totalResidentBytes = 600 * MiB; }, none, true},
        {"huge minimums exclude without failing", none,
         [](auto& r) { r.minIdleMinutes = INT64_MAX; r.minAppMemoryMB = INT64_MAX; }, false},
    };
    const AutoFreezeCoordinator coordinator;
    for (const auto& c : cases) {
        auto group = candidate("a");
        c.group(group);
        auto rules = enabledRule();
        c.rule(rules);
        // At 95 % used the rule always triggers, so only the group's own fields decide.
        EXPECT_EQ(coordinator.evaluateCandidates(sample(95), {group}, rules).size(), c.kept ? 1u : 0u) << c.name;
    }
}

TEST(AutoFreezeCoordinator, RanksByMemoryThenIdleTimeWithinTheFreeSlots) {
    const AutoFreezeCoordinator coordinator;
    auto ids = [](const std::vector<AppMemoryGroup>& groups) {
        std::vector<std::string> out;
        for (const auto& g : groups) out.push_back(g.id);
        return out;
    };
    auto frozen = [](std::string id) {
        auto g = candidate(std::move(id), 4096 * MiB);
        g.isFrozenByHivelo = true;
        return g;
    };
    // Ranking is by footprint descending, then idle time descending, with equal groups kept in
    // input order. So "big" (2000 MiB) leads, "older" (800 MiB, 5000 s) beats the two 800 MiB,
    // 1200 s ties, which stay in list order, and "small" comes last.
    const std::vector<AppMemoryGroup> groups = {
        candidate("small", 600 * MiB),          candidate("tie-first", 800 * MiB, 1200),
        candidate("big", 2000 * MiB),           candidate("tie-second", 800 * MiB, 1200),
        candidate("older", 800 * MiB, 5000),
    };
    auto rules = enabledRule();
    EXPECT_EQ(ids(coordinator.evaluateCandidates(sample(95), groups, rules)),
              (std::vector<std::string>{"big", "older", "tie-first", "tie-second", "small"}));

    // Groups already frozen take slots: 6 allowed, 4 taken, 2 left.
    auto withFrozen = groups;
    // Frozen groups are never returned themselves but fill slots: 6 allowed minus 4 frozen leaves
    // the top 2.
    for (int i = 0; i < 4; ++i) withFrozen.push_back(frozen("frozen" + std::to_string(i)));
    EXPECT_EQ(ids(coordinator.evaluateCandidates(sample(95), withFrozen, rules)),
              (std::vector<std::string>{"big", "older"}));
    for (int i = 4; i < 6; ++i) withFrozen.push_back(frozen("frozen" + std::to_string(i)));
    EXPECT_TRUE(coordinator.evaluateCandidates(sample(95), withFrozen, rules).empty());

    // A negative cap leaves no slots and yields nothing rather than failing.
    rules.maxConcurrentFrozenApps = INT64_MIN;
    EXPECT_TRUE(coordinator.evaluateCandidates(sample(95), withFrozen, rules).empty());
}

}  // namespace
