/*
 * Tests UnifiedGPUMemoryReader against a fake GPU that counts its calls. The fixture installs the
 * fake through a scoped override before each reader is built, because the reader looks up the
 * default device once, at construction. After that each sample reads statistics and the wired
 * limit together and clamps out-of-range figures. It reuses a stored sample for under 1.5 s unless
 * forced.
 */
#include "HiveloCore/Memory/UnifiedGPUMemoryReader.h"
#include "Platform/testing/fake_gpu.h"
#include "platform/provider.h"

#include <gtest/gtest.h>

#include <chrono>

using hivelo::UnifiedGPUMemoryReader;
using hivelo::UnifiedGPUMemorySnapshot;
using platform::GpuDeviceInfo;
using platform::GpuStatistics;
using platform::testing::FakeGpu;

namespace {

// A wall-clock time `offset` seconds after a fixed origin.
platform::dates::TimePoint at(double offset) {
    using namespace std::chrono;
    // The fractional offset is cast to the clock's tick, so at(1.49) and at(1.5) stay distinct.
    return platform::dates::TimePoint(seconds(1'700'000'000)) + duration_cast<platform::dates::TimePoint::duration>(duration<double>(offset));
}

constexpr std::int64_t kGiB = 1LL << 30;

class GpuReaderTest : public ::testing::Test {
protected:
    // Every test starts with a device; a test needing none clears it before building its reader.
    GpuReaderTest() { gpu_.setDevice(GpuDeviceInfo{"AMD Radeon 780M", true, 12 * kGiB}); }

    FakeGpu gpu_;
    // Declared after gpu_, so the override is installed after the fake exists and removed before
    // it is destroyed.
    platform::ScopedOverride<platform::Gpu> guard_{gpu_};
};

TEST_F(GpuReaderTest, WithoutDeviceEverySampleIsAbsentAndNothingIsRead) {
    gpu_.setDevice(std::nullopt);
    UnifiedGPUMemoryReader reader;
    // A device that shows up later does not count: the device is read once.
    gpu_.setDevice(GpuDeviceInfo{"late", true, kGiB});
    EXPECT_FALSE(reader.sample(at(0), false));
    EXPECT_FALSE(reader.sample(at(10), true));
    // One device lookup at construction, and no statistic or wired-limit read afterwards.
    EXPECT_EQ(gpu_.calls().defaultDevice, 1);
    EXPECT_EQ(gpu_.calls().statistics, 0);
    EXPECT_EQ(gpu_.calls().wiredLimitMB, 0);
}

TEST_F(GpuReaderTest, SampleCombinesDeviceStatisticsAndWiredLimitWithClamping) {
    // The first figure of -5 becomes 0 and 140.0 is capped at 100.0, as the snapshot below
    // expects.
    gpu_.setStatistics(GpuStatistics{-5, 3 * kGiB, 140.0});
    gpu_.setWiredLimitMB(16'384);
    UnifiedGPUMemoryReader reader;
    auto sample = reader.sample(at(0), false);
    ASSERT_TRUE(sample);
    EXPECT_EQ(*sample, UnifiedGPUMemorySnapshot("AMD Radeon 780M", true, 12 * kGiB, 0, 3 * kGiB, 100.0, 16'384));
    // The 16,384 MiB wired limit, 17,179,869,184 bytes, wins over the 12 GiB recommended set.
    EXPECT_EQ(sample->effectiveCeilingBytes(), 17'179'869'184);
}

TEST_F(GpuReaderTest, CachesForOneAndAHalfSecondsUnlessForced) {
    gpu_.queueStatistics({GpuStatistics{1 * kGiB, 1 * kGiB, 10}, GpuStatistics{2 * kGiB, 2 * kGiB, 20},
                          GpuStatistics{3 * kGiB, 3 * kGiB, 30}, GpuStatistics{4 * kGiB, 4 * kGiB, 40}});
    UnifiedGPUMemoryReader reader;
    auto inUse = [&](double seconds, bool force) { return reader.sample(at(seconds), force)->inUseSystemBytes; };

    EXPECT_EQ(inUse(0, false), 1 * kGiB);
    EXPECT_EQ(inUse(1.0, false), 1 * kGiB) << "1 s after the stored sample it is reused";
    EXPECT_EQ(inUse(1.49, false), 1 * kGiB);
    // The boundary is inclusive: at exactly 1.5 s the next queued figures are read.
    EXPECT_EQ(inUse(1.5, false), 2 * kGiB) << "1.5 s after the stored sample it is read afresh";
    EXPECT_EQ(inUse(1.6, true), 3 * kGiB) << "a forced sample always reads";
    // The forced read restarted the cache's clock.
    EXPECT_EQ(inUse(2.9, false), 3 * kGiB);
    EXPECT_EQ(inUse(3.1, false), 4 * kGiB);
    // Reads at 0, 1.5, the forced 1.6 and 3.1, each with a wired-limit read alongside.
    EXPECT_EQ(gpu_.calls().statistics, 4);
    EXPECT_EQ(gpu_.calls().wiredLimitMB, 4);
}

TEST_F(GpuReaderTest, ClockSetBackReadsAfresh) {
    // A sample stored "in the future" would otherwise be reused until the clock caught up.
    gpu_.queueStatistics({GpuStatistics{1, 1, 0}, GpuStatistics{2, 2, 0}});
    UnifiedGPUMemoryReader reader;
    EXPECT_EQ(reader.sample(at(3600), false)->inUseSystemBytes, 1);
    // A time before the stored sample counts as stale.
    EXPECT_EQ(reader.sample(at(0), false)->inUseSystemBytes, 2);
}

}  // namespace
