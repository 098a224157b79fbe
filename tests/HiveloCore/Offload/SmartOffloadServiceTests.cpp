// The offload service as its two callers use it: a fresh scan that offers only what may be frozen,
// and a caller's own groups, limit, progress callback and stop request, all reaching the engine
// with the mapper and sleeper a test put in place.
#include "HiveloCore/Offload/OffloadTestGroups.h"
#include "HiveloCore/Offload/SmartOffloadService.h"
#include "Platform/testing/fake_process_table.h"
#include "Platform/testing/fake_running_apps.h"
#include "Platform/testing/fake_signals.h"
#include "Platform/testing/fake_gpu.h"
#include "Platform/testing/fake_kernel_memory.h"
#include "Platform/testing/fake_volumes.h"
#include "Platform/testing/test_support.h"
#include "platform/provider.h"

#include <gtest/gtest.h>

#include <memory>
#include <stop_token>
#include <string>
#include <vector>

using namespace hivelo;
using platform::ProcessSignal;
using platform::ScopedOverride;

namespace {

constexpr std::int64_t kMiB = 1'048'576;
// A chunk is 64 × 1,048,576 = 67,108,864 bytes, the largest request the mapper accepts.
constexpr std::int64_t kChunk = 64 * kMiB;

// Hands out one 64 MiB buffer and counts what is live.
class CountingMapper final : public OffloadMemoryMapper {
public:
    void* map(std::int64_t byteCount) override {
        // Zero, negative or oversized requests get null; each accepted one bumps both counters and
        // returns the same buffer, so overlapping mappings share its bytes.
        if (byteCount <= 0 || byteCount > kChunk) return nullptr;
        ++maps;
        ++live;
        return buffer_.get();
    }
    // Only live drops, so live back at 0 after a run shows every mapping was released, while maps
    // keeps the total.
    void unmap(void*, std::int64_t) override { --live; }

    int maps = 0;
    int live = 0;

private:
    // Allocated once with uninitialised contents; the mapper never writes to it.
    std::unique_ptr<std::byte[]> buffer_ = std::make_unique_for_overwrite<std::byte[]>(kChunk);
};

class NoWaitSleeper final : public OffloadSleeper {
public:
    // Returns at once, ignoring both the duration and the stop token, so waits in the engine cost
    // no time.
    void sleep(std::chrono::milliseconds, std::stop_token) override {}
};

AppMemoryGroup idleGroup(const std::string& name, std::int32_t pid, std::int64_t bytes) {
    return hivelo::testing::eligibleGroup(name, pid, bytes, 600);
}

class SmartOffloadServiceTest : public ::testing::Test {
protected:
    SmartOffloadServiceTest() {
        // A wave of exactly one chunk: three quarters of memory is 64 MiB.
        kernel.setPhysicalMemoryBytes((4 * kChunk + 2) / 3);
        kernel.setPageSize(4096);
        volumes.setCapacity("/", platform::VolumeCapacity{2'000'000'000'000, 1'000'000'000'000, 1'000'000'000'000});
    }

    // A heavy regular application in its own desktop scope.
    void addApplication(std::int32_t pid, const std::string& name, bool active = false) {
        const std::string id = "org.example." + name;
        // Each application gets a 600 MiB row, a desktop entry and a scope unit named from its id,
        // with that unit also set for its pid so the scanner can tie the process to the
        // application.
        table.add(platform::testing::FakeProcessTable::process(pid, name, 1000, 600 * kMiB, 1000 + pid, 4241),
                  "/opt/" + name + "/" + name);
        const std::string unit = "app-" + id + "-1.scope";
        apps.add({pid, name, id, "/usr/share/applications/" + id + ".desktop", active, true, unit});
        apps.setScope(pid, unit);
    }

    // Members are built in declaration order, so each fake exists before the guard that installs
    // it and the reader and services are built after every guard; destruction runs in reverse.
    platform::testing::ScopedHome home;
    platform::testing::FakeKernelMemory kernel;
    platform::testing::FakeVolumes volumes;
    platform::testing::FakeGpu gpu;
    platform::testing::FakeProcessTable table;
    platform::testing::FakeSignals signals{&table};
    platform::testing::FakeRunningApps apps;
    ScopedOverride<platform::KernelMemory> kernelGuard{kernel};
    ScopedOverride<platform::Volumes> volumesGuard{volumes};
    ScopedOverride<platform::Gpu> gpuGuard{gpu};
    ScopedOverride<platform::ProcessTable> tableGuard{table};
    ScopedOverride<platform::Signals> signalsGuard{signals};
    ScopedOverride<platform::RunningApplications> appsGuard{apps};
    CountingMapper mapper;
    ScopedOverride<OffloadMemoryMapper> mapperGuard{mapper};
    NoWaitSleeper sleeper;
    ScopedOverride<OffloadSleeper> sleeperGuard{sleeper};
    platform::testing::TempDir dir;
    VirtualMemoryReader reader;
    ProcessFreezeService freezeService{dir / "frozen_pids.json"};
    SmartOffloadService service{reader, freezeService};
};

TEST_F(SmartOffloadServiceTest, AFreshScanOffersNeitherProtectedNorAudibleNorFrozenApplications) {
    addApplication(5001, "Alpha");
    addApplication(5002, "Beta");
    addApplication(5003, "Gamma");
    addApplication(5004, "Delta");
    // Delta is frozen first so the scan sees it as already frozen; clearing the signal log leaves
    // only the run's own deliveries for the checks below.
    freezeService.freezeGroup(idleGroup("Delta", 5004, 600 * kMiB));
    signals.clearCalls();

    ProcessMemoryScanner scanner;
    SmartOffloadRequest request;
    request.freezeCandidateGroups =
        service.scanFreezeCandidates(scanner, {.minimumMemoryBytes = 8'000'000,
                                               .highCPUGuardThresholdPercent = 15,
                                               .protectedBundleIDs = {"org.example.Alpha"},
                                               .activeAudio = {{5002}, {}, {}}});
    // A limit of four is above the single candidate, so it cuts nothing.
    request.maxAppsToFreeze = 4;
    const OffloadResult result = service.run(request);

    EXPECT_EQ(result.frozenAppNames, std::vector<std::string>{"Gamma"});
    EXPECT_EQ(signals.delivered(ProcessSignal::stop), std::vector<std::int32_t>{5003});
    // One chunk-sized wave means one mapping, and live 0 shows it was released.
    EXPECT_EQ(mapper.maps, 1);
    EXPECT_EQ(mapper.live, 0);
}

TEST_F(SmartOffloadServiceTest, TheCallersGroupsLimitProgressAndStopReachTheEngine) {
    addApplication(6001, "Light");
    addApplication(6002, "Heavy");
    // Light is 200,000,000 bytes and Heavy 900,000,000, so a limit of one keeps only Heavy.
    const std::vector<AppMemoryGroup> groups = {idleGroup("Light", 6001, 200'000'000),
                                                idleGroup("Heavy", 6002, 900'000'000)};
    struct Case {
        const char* name;
        bool stopFirst;
        std::vector<std::string> frozen;
        int maps;
    } cases[] = {
        {"runs: the heavier group within the limit of one", false, {"Heavy"}, 1},
        {"stopped before it starts: nothing frozen or mapped", true, {}, 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // Thawing and zeroing the map count clear what the previous case left; live is not reset
        // because each case must already end at 0.
        freezeService.thawAll();
        mapper.maps = 0;
        std::stop_source stop;
        // A stop requested before the run marks the result cancelled with nothing frozen or
        // mapped, yet progress still reports step 1 first and step 4 last.
        if (c.stopFirst) stop.request_stop();
        std::vector<std::int64_t> steps;
        SmartOffloadRequest request;
        request.mode = OffloadMode::balancedPulse;
        request.targetMB = 64;
        request.freezeCandidateGroups = groups;
        request.maxAppsToFreeze = 1;
        const OffloadResult result =
            service.run(request, [&](OffloadProgress p) { steps.push_back(p.stepIndex); }, stop.get_token());

        EXPECT_EQ(result.mode, OffloadMode::balancedPulse);
        EXPECT_EQ(result.frozenAppNames, c.frozen);
        EXPECT_EQ(result.wasCancelled, c.stopFirst);
        EXPECT_EQ(mapper.maps, c.maps);
        EXPECT_EQ(mapper.live, 0);
        // ASSERT ends the case here, so front and back are never read from an empty list.
        ASSERT_FALSE(steps.empty());
        EXPECT_EQ(steps.front(), 1);
        EXPECT_EQ(steps.back(), 4);
    }
}

}  // namespace
