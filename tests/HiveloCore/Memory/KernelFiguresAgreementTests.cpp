// The engine's sampler and the suite's memory summary read the same kernel figures; they must
// tell the same story, also when a source cannot be read.
#include "HiveloCore/Memory/VirtualMemoryReader.h"
#include "Platform/testing/fake_gpu.h"
#include "Platform/testing/fake_kernel_memory.h"
#include "Platform/testing/fake_volumes.h"
#include "Platform/testing/test_support.h"
#include "QuilKit/Suite/QuilSuiteTelemetryBus.h"
#include "platform/provider.h"

#include <gtest/gtest.h>

#include <chrono>
#include <optional>

using platform::SwapUsage;
using platform::VmStatistics;

namespace {

// Physical memory is 16 of these in every case.
constexpr std::int64_t kGiB = 1LL << 30;

// Sets only the four page counts the cases vary; every other VmStatistics field keeps its default.
VmStatistics pages(std::uint64_t wired, std::uint64_t internal, std::uint64_t purgeable, std::uint64_t compressor) {
    VmStatistics vm;
    vm.wiredPages = wired;
    vm.internalPages = internal;
    vm.purgeablePages = purgeable;
    vm.compressorPages = compressor;
    return vm;
}

// The cases cover encrypted and plain swap, and swap that cannot be read, which must not count as
// encrypted. They also cover an unreadable page size with more wired pages than 16 GiB holds.
// Whatever the figures come to, both readers must get the same.
TEST(KernelFiguresAgreement, SamplerAndSuiteSummaryReadTheKernelAlike) {
    struct Case {
        const char* name;
        std::optional<std::int64_t> pageSize;
        VmStatistics vm;
        std::optional<SwapUsage> swap;
        int pressure;
        bool encrypted;
    } cases[] = {
        {"encrypted swap", 4096, pages(100'000, 1'000'000, 20'000, 50'000), SwapUsage{8 * kGiB, 5 * kGiB, 3 * kGiB, true},
         1, true},
        {"plain swap under warning", 4096, pages(100'000, 1'000'000, 0, 0), SwapUsage{2 * kGiB, 2 * kGiB, 0, false}, 3,
         false},
        {"unreadable swap is not called encrypted", 4096, pages(10, 30, 50, 5), std::nullopt, 4, false},
        {"unreadable page size, more used than installed", std::nullopt, pages(2'000'000, 10, 0, 0), std::nullopt, 0,
         false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // Each case gets a fresh home, an empty bus directory, a temporary volumes root and fresh
        // fakes, all scoped, so nothing carries into the next case.
        platform::testing::ScopedHome home;
        platform::testing::TempDir busDir, volumesDir;
        platform::testing::ScopedEnv volumesRoot("NIVARO_VOLUMES_ROOT", volumesDir.path().string());
        platform::testing::FakeKernelMemory kernel;
        platform::testing::FakeVolumes volumes;
        platform::testing::FakeGpu gpu;
        platform::ScopedOverride<platform::KernelMemory> kernelGuard(kernel);
        platform::ScopedOverride<platform::Volumes> volumesGuard(volumes);
        platform::ScopedOverride<platform::Gpu> gpuGuard(gpu);
        kernel.setPhysicalMemoryBytes(16 * kGiB);
        kernel.setPageSize(c.pageSize);
        kernel.setVmStatistics(c.vm);
        kernel.setSwapUsage(c.swap);
        kernel.setPressureLevel(c.pressure);

        // One timestamp serves both reads.
        const auto now = std::chrono::system_clock::now();
        hivelo::VirtualMemoryReader reader;
        const auto snapshot = reader.sample(now, 25, true);
        const auto summary = quil::QuilSuiteTelemetryBus(busDir.path()).readVirtualMemorySummary(now);

        // Nothing was published to the empty bus directory, so the summary reports the engine as
        // not running yet must still match the sampler's figures.
        EXPECT_FALSE(summary.isHiveloRunning);
        EXPECT_EQ(summary.physicalTotalBytes, snapshot.totalPhysicalBytes);
        EXPECT_EQ(summary.physicalUsedBytes, snapshot.usedBytes);
        EXPECT_EQ(summary.compressedBytes, snapshot.compressedBytes);
        EXPECT_EQ(summary.swapTotalBytes, snapshot.swapTotalBytes);
        EXPECT_EQ(summary.swapUsedBytes, snapshot.swapUsedBytes);
        // The summary holds the pressure level as the raw value of the sampler's enum.
        EXPECT_EQ(summary.pressureLevel, hivelo::rawValue(snapshot.pressureLevel));
        EXPECT_EQ(snapshot.swapEncrypted, c.encrypted);
        EXPECT_EQ(summary.swapEncrypted, c.encrypted);
    }
}

}  // namespace
