/*
 * Checks how UnifiedMemoryFitAdvisor::evaluate turns a memory snapshot, the application groups and
 * the set of processes playing audio into a report on five model tiers, each with a fit status and
 * a shortfall in bytes. The helpers build snapshots with or without GPU figures, idle application
 * groups and browser renderers. They then flatten a report's evaluations so a whole tier list
 * compares at once. One test feeds the real UnifiedGPUMemoryReader from a fake GPU, and the last
 * pins the status enum's raw strings and titles.
 */
#include "HiveloCore/Insights/UnifiedMemoryFitAdvisor.h"
#include "HiveloCore/Memory/UnifiedGPUMemoryReader.h"
#include "Platform/testing/fake_gpu.h"
#include "platform/provider.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

using namespace hivelo;
using S = AIModelFitStatus;

namespace {

// Binary sizes in bytes, used as the cases' physical memory totals.
constexpr std::int64_t k4GiB = 4'294'967'296;
constexpr std::int64_t k8GiB = 8'589'934'592;
constexpr std::int64_t k16GiB = 17'179'869'184;
constexpr std::int64_t k24GiB = 25'769'803'776;
constexpr std::int64_t k32GiB = 34'359'738'368;

// A zero wiredLimitMB leaves the recommended working set as the ceiling, as the fifth TierOutcomes
// case shows.
struct Gpu {
    std::int64_t recommendedBytes = 0;
    std::int64_t inUseBytes = 0;
    std::int64_t wiredLimitMB = 0;  // what the platform reports; Linux never reports one
};

// Only the fields the cases vary are set; unifiedGPU stays empty unless gpu is given, and
// inUseBytes is passed for both in-use figures of the GPU snapshot.
VirtualMemorySnapshot sample(std::int64_t physical, std::int64_t free, std::int64_t cached,
                             std::optional<Gpu> gpu = std::nullopt) {
    VirtualMemorySnapshot s;
    s.totalPhysicalBytes = physical;
    s.freeBytes = free;
    s.cachedFilesBytes = cached;
    if (gpu)
        s.unifiedGPU = UnifiedGPUMemorySnapshot("GPU", true, gpu->recommendedBytes, gpu->inUseBytes, gpu->inUseBytes, 0,
                                                gpu->wiredLimitMB);
    return s;
}

// A regular application that freezing may take: idle, silent, in the background.
AppMemoryGroup idleApp(std::string id, std::int64_t footprint) {
    AppMemoryGroup g;
    g.id = id;
    // id was copied into g.id above, so moving it here leaves both fields with the same text.
    g.displayName = std::move(id);
    g.leadPID = 500;
    g.pids = {500};
    g.totalFootprintBytes = footprint;
    g.isGUIApp = g.isRegularGUIApp = true;
    return g;
}

// A renderer row with the given PID and footprint, which the reclaim test attaches to a browser
// group's childProcesses.
ProcessMemoryRow renderer(std::int32_t pid, std::int64_t footprint) {
    return ProcessMemoryRow(pid, 500, 1000, "Web Content", "/usr/lib/firefox/firefox", footprint, footprint, 0, 0, 0, 0, 0,
                            0, 0, false, true);
}

// Keeps report order, so one EXPECT_EQ compares all five tiers.
std::vector<S> statusesOf(const UnifiedMemoryFitReport& r) {
    std::vector<S> out;
    for (const auto& e : r.evaluations) out.push_back(e.status);
    return out;
}

std::vector<std::int64_t> shortfallsOf(const UnifiedMemoryFitReport& r) {
    std::vector<std::int64_t> out;
    for (const auto& e : r.evaluations) out.push_back(e.shortfallBytes);
    return out;
}

}  // namespace

// The expected figures follow from tier needs of 7, 11.5, 22.5, 44 and 78 billion bytes. A tier
// above what is available now but within the ceiling is short by the difference from available
// now. One above the ceiling but within 85 % of physical memory needs a wired-limit increase and
// is short by its need minus the ceiling. Beyond that it is short by its need minus 85 % of
// physical, truncated: 16 GiB gives 14,602,888,806, so the 22.5e9 tier lacks 7,897,111,194.
TEST(UnifiedMemoryFitAdvisor, TierOutcomes) {
    struct Case {
        const char* name;
        VirtualMemorySnapshot snapshot;
        std::vector<AppMemoryGroup> groups;
        std::vector<S> statuses;
        std::vector<std::int64_t> shortfalls;
    };
    // First case traced: available now is 2e9 free plus 70 % of the 1e9 cache, 2.7e9, so the 7e9
    // tier lacks 4.3e9. A tier equal to what is available counts as fitting now with shortfall 0,
    // as the second case shows.
    const std::vector<Case> cases = {
        {"no GPU: three quarters of memory, file cache at 70 %",
         sample(k16GiB, 2'000'000'000, 1'000'000'000),
         {},
         {S::fitsAfterPrep, S::fitsAfterPrep, S::exceedsPhysicalRAM, S::exceedsPhysicalRAM, S::exceedsPhysicalRAM},
         {4'300'000'000, 8'800'000'000, 7'897'111'194, 29'397'111'194, 63'397'111'194}},
        {"exactly enough now",
         sample(k16GiB, 7'000'000'000, 0),
         {},
         {S::fitsNow, S::fitsAfterPrep, S::exceedsPhysicalRAM, S::exceedsPhysicalRAM, S::exceedsPhysicalRAM},
         {0, 4'500'000'000, 7'897'111'194, 29'397'111'194, 63'397'111'194}},
        {"enough after freezing an idle application",
         sample(k16GiB, 5'000'000'000, 0),
         {idleApp("org.example.idle", 4'000'000'000)},
         {S::fitsAfterPrep, S::fitsAfterPrep, S::exceedsPhysicalRAM, S::exceedsPhysicalRAM, S::exceedsPhysicalRAM},
         {2'000'000'000, 6'500'000'000, 7'897'111'194, 29'397'111'194, 63'397'111'194}},
        {"16 GiB with a GPU wired limit of 4096 MiB",
         sample(k16GiB, 8'000'000'000, 0, Gpu{0, 1'000'000'000, 4096}),
         {},
         {S::needsWiredLimitIncrease, S::needsWiredLimitIncrease, S::exceedsPhysicalRAM, S::exceedsPhysicalRAM,
          S::exceedsPhysicalRAM},
         {2'705'032'704, 7'205'032'704, 7'897'111'194, 29'397'111'194, 63'397'111'194}},
        {"the same ceiling as the GPU's recommended working set",
         sample(k16GiB, 8'000'000'000, 0, Gpu{k4GiB, 1'000'000'000, 0}),
         {},
         {S::needsWiredLimitIncrease, S::needsWiredLimitIncrease, S::exceedsPhysicalRAM, S::exceedsPhysicalRAM,
          S::exceedsPhysicalRAM},
         {2'705'032'704, 7'205'032'704, 7'897'111'194, 29'397'111'194, 63'397'111'194}},
        {"8 GiB with a wired limit of 2048 MiB",
         sample(k8GiB, 8'000'000'000, 0, Gpu{0, 0, 2048}),
         {},
         {S::needsWiredLimitIncrease, S::exceedsPhysicalRAM, S::exceedsPhysicalRAM, S::exceedsPhysicalRAM,
          S::exceedsPhysicalRAM},
         {4'852'516'352, 4'198'555'597, 15'198'555'597, 36'698'555'597, 70'698'555'597}},
        {"24 GiB",
         sample(k24GiB, 20'000'000'000, 0, Gpu{0, 0, 4096}),
         {},
         {S::needsWiredLimitIncrease, S::needsWiredLimitIncrease, S::exceedsPhysicalRAM, S::exceedsPhysicalRAM,
          S::exceedsPhysicalRAM},
         {2'705'032'704, 7'205'032'704, 595'666'791, 22'095'666'791, 56'095'666'791}},
        {"4 GiB: nothing fits, nothing to raise",
         sample(k4GiB, 4'000'000'000, 0, Gpu{0, 0, 1024}),
         {},
         {S::exceedsPhysicalRAM, S::exceedsPhysicalRAM, S::exceedsPhysicalRAM, S::exceedsPhysicalRAM,
          S::exceedsPhysicalRAM},
         {3'349'277'799, 7'849'277'799, 18'849'277'799, 40'349'277'799, 74'349'277'799}},
        {"32 GiB: the 70B tier is short by 14,794,222,388",
         sample(k32GiB, 30'000'000'000, 0),
         {},
         {S::fitsNow, S::fitsNow, S::fitsNow, S::exceedsPhysicalRAM, S::exceedsPhysicalRAM},
         {0, 0, 0, 14'794'222'388, 48'794'222'388}},
    };
    // No process plays audio in any case; the trace names the failing case.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        auto report = UnifiedMemoryFitAdvisor::evaluate(c.snapshot, c.groups, ActiveAudioProcessSet::empty());
        EXPECT_EQ(statusesOf(report), c.statuses);
        EXPECT_EQ(shortfallsOf(report), c.shortfalls);
        // Linux has no setting that raises a GPU's memory limit, so no command to copy is offered,
        // however far a tier is above the ceiling.
        EXPECT_EQ(report.recommendedWiredLimitCommand, std::nullopt);
        // Prep only ever adds to what is available now.
        EXPECT_GE(report.projectedAvailableAfterPrepBytes, report.availableNowBytes);
        // ASSERT stops the case before evaluations[0] is read from a report of the wrong size.
        ASSERT_EQ(report.evaluations.size(), 5u);
        // Evaluations follow standardTiers() order.
        EXPECT_EQ(report.evaluations[0].id, "8b-q4");
        EXPECT_EQ(report.evaluations[0].tier, LocalAIModelTier::standardTiers()[0]);
    }
}

// The report tells the card whether its figures are a GPU's: only when the GPU reader found a
// device. A device whose driver reports a wired limit still gets no command to raise it.
TEST(UnifiedMemoryFitAdvisor, TheReportSaysWhetherTheGPUReaderHasADevice) {
    // A reported wired limit sets the ceiling even below the 4 GiB recommended set: 2048 MiB gives
    // 2,147,483,648. With no device the ceiling is three quarters of 16 GiB, 12,884,901,888.
    const struct {
        const char* name;
        std::optional<platform::GpuDeviceInfo> device;
        std::int64_t wiredLimitMB;
        bool hasGPU;
        std::int64_t ceiling;
    } cases[] = {
        {"no GPU device", std::nullopt, 0, false, 12'884'901'888},
        {"an amdgpu device", platform::GpuDeviceInfo{"AMD Radeon 780M", true, k4GiB}, 0, true, k4GiB},
        {"a device with a wired limit", platform::GpuDeviceInfo{"GPU", true, k4GiB}, 2048, true, 2'147'483'648},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // The override is in place before the reader is built, since the reader looks up the
        // device when constructed.
        platform::testing::FakeGpu gpu;
        gpu.setDevice(c.device);
        gpu.setStatistics({0, 1'000'000'000, 10});
        gpu.setWiredLimitMB(c.wiredLimitMB);
        platform::ScopedOverride<platform::Gpu> gpuOverride(gpu);
        UnifiedGPUMemoryReader reader;

        VirtualMemorySnapshot s = sample(k16GiB, 12'000'000'000, 0);
        s.unifiedGPU = reader.sample(std::chrono::system_clock::now(), true);
        auto report = UnifiedMemoryFitAdvisor::evaluate(s, {}, ActiveAudioProcessSet::empty());
        EXPECT_EQ(report.hasGPU, c.hasGPU);
        EXPECT_EQ(report.metalCeilingBytes, c.ceiling);
        EXPECT_EQ(report.recommendedWiredLimitCommand, std::nullopt);
    }
}

TEST(UnifiedMemoryFitAdvisor, CeilingsAndHeadroom) {
    // 12,884,901,888 is 75 % of 17,179,869,184, the no-GPU ceiling.
    auto noGPU = UnifiedMemoryFitAdvisor::evaluate(sample(k16GiB, 1, 0), {}, ActiveAudioProcessSet::empty());
    EXPECT_EQ(noGPU.physicalRAMBytes, k16GiB);
    EXPECT_EQ(noGPU.metalCeilingBytes, 12'884'901'888);

    // 20,480 MiB is 21,474,836,480 bytes, above the 8 GiB recommended set; with nothing in use and
    // 30e9 free, available now equals that ceiling.
    auto wired = UnifiedMemoryFitAdvisor::evaluate(sample(k32GiB, 30'000'000'000, 0, Gpu{k8GiB, 0, 20'480}), {},
                                                   ActiveAudioProcessSet::empty());
    EXPECT_EQ(wired.metalCeilingBytes, 21'474'836'480) << "the wired limit wins over the recommended working set";
    EXPECT_EQ(wired.availableNowBytes, 21'474'836'480);

    // GPU memory in use shrinks the headroom now; after prep 15 % of it counts as freed.
    auto busy = UnifiedMemoryFitAdvisor::evaluate(sample(k32GiB, 30'000'000'000, 0, Gpu{10'000'000'000, 4'000'000'000}),
                                                  {}, ActiveAudioProcessSet::empty());
    EXPECT_EQ(busy.availableNowBytes, 6'000'000'000);
    EXPECT_EQ(busy.projectedAvailableAfterPrepBytes, 6'600'000'000);

    // A negative figure of free memory never reports memory as available.
    auto odd = UnifiedMemoryFitAdvisor::evaluate(sample(k16GiB, -5'000'000'000, 1'000'000'000), {},
                                                 ActiveAudioProcessSet::empty());
    EXPECT_EQ(odd.availableNowBytes, 0);
    EXPECT_EQ(odd.projectedAvailableAfterPrepBytes, 0);
}

TEST(UnifiedMemoryFitAdvisor, WhatPrepCanReclaim) {
    // 150,000,000 bytes is the smallest footprint counted; one byte less is left out, and a
    // frontmost app is not counted.
    auto atMinimum = idleApp("org.example.min", 150'000'000);
    auto belowMinimum = idleApp("org.example.below", 149'999'999);
    auto frontmost = idleApp("org.example.front", 900'000'000);
    frontmost.isFrontmost = true;

    // A browser that is itself an idle application counts whole, its tabs not again.
    auto idleBrowser = idleApp("org.mozilla.firefox", 1'000'000'000);
    idleBrowser.displayName = "Firefox";
    // Renderer 601's 400 MB is not added on top of its idle browser's 1 GB.
    idleBrowser.childProcesses = {renderer(601, 400'000'000)};

    // A browser in front: only its idle renderers count, minus those playing sound.
    auto busyBrowser = idleApp("com.google.Chrome", 2'000'000'000);
    busyBrowser.displayName = "Google Chrome";
    busyBrowser.isFrontmost = true;
    // Renderer 701 counts, 702 is excluded as it plays audio, and 703 at 100 MB is below the
    // minimum.
    busyBrowser.childProcesses = {renderer(701, 300'000'000), renderer(702, 200'000'000), renderer(703, 100'000'000)};
    ActiveAudioProcessSet audio({702}, {}, {});

    auto report = UnifiedMemoryFitAdvisor::evaluate(sample(k16GiB, 1'000'000'000, 0),
                                                    {atMinimum, belowMinimum, frontmost, idleBrowser, busyBrowser},
                                                    audio);
    EXPECT_EQ(report.reclaimableIdleAppsBytes, 747'500'000);  // 65 % of 150 MB + 1 GB
    EXPECT_EQ(report.reclaimableBrowserTabsBytes, 195'000'000);  // 65 % of 300 MB
    EXPECT_EQ(report.totalReclaimablePrepBytes(), 942'500'000);
    // With no cache, available now is the 1e9 free; prep adds the 942,500,000 reclaimable.
    EXPECT_EQ(report.projectedAvailableAfterPrepBytes, 1'942'500'000);
}

// Each raw string round-trips through toJson and aiModelFitStatusFromJson, and each status has
// English and Turkish titles.
TEST(AIModelFitStatus, TitlesAndRawValues) {
    struct Case {
        S status;
        const char* raw;
        const char* en;
        const char* tr;
    } cases[] = {
        {S::fitsNow, "fitsNow", "Ready Now", "Hemen Çalışır"},
        {S::fitsAfterPrep, "fitsAfterPrep", "Ready After Prep", "Hazırlık Sonrası"},
        {S::needsWiredLimitIncrease, "needsWiredLimitIncrease", "Raise GPU Limit", "GPU Limiti Gerekir"},
        {S::exceedsPhysicalRAM, "exceedsPhysicalRAM", "Needs More RAM", "RAM Yetersiz"},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(toJson(c.status), c.raw);
        EXPECT_EQ(aiModelFitStatusFromJson(c.raw), c.status);
        EXPECT_EQ(titleEN(c.status), c.en);
        EXPECT_EQ(titleTR(c.status), c.tr);
    }
    // Parsing is case-sensitive.
    EXPECT_EQ(aiModelFitStatusFromJson("fitsnow"), std::nullopt);
    // A negative shortfall given to the constructor is stored as 0.
    EXPECT_EQ(AIModelFitEvaluation(LocalAIModelTier::standardTiers()[1], S::fitsNow, -5).shortfallBytes, 0);
    // The label uses an en dash, U+2013, not a hyphen.
    EXPECT_EQ(LocalAIModelTier::standardTiers()[0].label, "7B\u20138B (Q4)");
}
