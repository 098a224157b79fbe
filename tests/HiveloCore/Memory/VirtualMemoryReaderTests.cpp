/*
 * Tests VirtualMemoryReader against fake kernel, volume and GPU backends that ScopedOverride
 * installs, and then against the real kernel. The fixture models a 16 GiB machine with 4 KiB pages
 * and a 500 GB root volume with 200 GB free. Each test sets or queues values on the fakes, then
 * calls sample with a time, a reserve in GB and a force flag. The reader keeps state from one
 * sample to the next: the previous counters as the base for rates, a session baseline for swap
 * written, and cached headroom, swap-file and GPU readings. The real-kernel test places one sample
 * between reads of /proc/meminfo, PSI and statvfs, and requires each figure to fall between the
 * two reads.
 */
#include "HiveloCore/Memory/VirtualMemoryReader.h"
#include "Platform/testing/fake_gpu.h"
#include "Platform/testing/fake_kernel_memory.h"
#include "Platform/testing/fake_volumes.h"
#include "Platform/testing/test_support.h"
#include "platform/provider.h"

#include <gtest/gtest.h>

#include <charconv>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <sys/statvfs.h>
#include <unistd.h>

using hivelo::MemoryPressureLevel;
using hivelo::SwapFileEntry;
using hivelo::VirtualMemoryReader;
using hivelo::VirtualMemorySnapshot;
using hivelo::VolumeSwapHeadroom;
using platform::SwapArea;
using platform::SwapUsage;
using platform::VmStatistics;
using platform::VolumeCapacity;
using platform::dates::TimePoint;
using platform::testing::FakeGpu;
using platform::testing::FakeKernelMemory;
using platform::testing::FakeVolumes;
using platform::testing::TempDir;

namespace {

// Page size given to the fake kernel; expectRates also uses it to turn swap counts into byte
// rates.
constexpr std::int64_t kPage = 4096;
// Binary unit, used for physical memory, swap and GPU sizes.
constexpr std::int64_t kGiB = 1LL << 30;
// Decimal unit, used for volume capacities and the reserve, so a reserve of 25 is expected back as
// 25 * kGB.
constexpr std::int64_t kGB = 1'000'000'000;

// A wall-clock time `offset` seconds after a fixed origin.
TimePoint at(double offset) {
    using namespace std::chrono;
    // The offset goes through a double duration, so fractional offsets such as 0.06 or 5.9 keep
    // their clock resolution. Negative offsets give times before the origin, which serve as swap
    // file modification times.
    return TimePoint(seconds(1'700'000'000)) + duration_cast<TimePoint::duration>(duration<double>(offset));
}

// Only the four cumulative paging and swapping counters are set. All other page counts keep their
// defaults, so byte figures stay at zero in rate tests.
VmStatistics counters(std::uint64_t pageins, std::uint64_t pageouts, std::uint64_t swapins, std::uint64_t swapouts) {
    VmStatistics vm;
    vm.pageins = pageins;
    vm.pageouts = pageouts;
    vm.swapins = swapins;
    vm.swapouts = swapouts;
    return vm;
}

struct Rates {
    double pageIns, pageOuts, swapIns, swapOuts;
};

// Checks the four count rates and the two swap byte rates, which must equal the swap counts times
// kPage. The label tells failing cases apart inside loops.
void expectRates(const VirtualMemorySnapshot& s, Rates expected, const std::string& label) {
    EXPECT_DOUBLE_EQ(s.pageInsPerSec, expected.pageIns) << label;
    EXPECT_DOUBLE_EQ(s.pageOutsPerSec, expected.pageOuts) << label;
    EXPECT_DOUBLE_EQ(s.swapInsPerSec, expected.swapIns) << label;
    EXPECT_DOUBLE_EQ(s.swapOutsPerSec, expected.swapOuts) << label;
    EXPECT_DOUBLE_EQ(s.swapInBytesPerSec, expected.swapIns * kPage) << label;
    EXPECT_DOUBLE_EQ(s.swapOutBytesPerSec, expected.swapOuts * kPage) << label;
}

// Members are built in declaration order: the fakes, then the override guards, then reader_. The
// reader therefore starts with the fakes already installed and is destroyed before the guards
// remove them.
class VirtualMemoryReaderTest : public ::testing::Test {
protected:
    VirtualMemoryReaderTest() {
        kernel_.setPageSize(kPage);
        kernel_.setPhysicalMemoryBytes(16 * kGiB);
        volumes_.setCapacity("/", VolumeCapacity{500 * kGB, 200 * kGB, 200 * kGB});
    }

    // Defaults: a 25 GB reserve and no forced refresh of the cached readings.
    VirtualMemorySnapshot sampleAt(double seconds, std::int64_t reserveGB = 25, bool force = false) {
        return reader_.sample(at(seconds), reserveGB, force);
    }

    FakeKernelMemory kernel_;
    FakeVolumes volumes_;
    FakeGpu gpu_;
    platform::ScopedOverride<platform::KernelMemory> kernelGuard_{kernel_};
    platform::ScopedOverride<platform::Volumes> volumesGuard_{volumes_};
    platform::ScopedOverride<platform::Gpu> gpuGuard_{gpu_};
    VirtualMemoryReader reader_;
};

// Trace: app memory is internal minus purgeable, 1,000,000 - 20,000 = 980,000 pages. Cached files
// is external plus purgeable, 520,000. Used is app plus wired plus compressor, 980,000 + 100,000 +
// 50,000 = 1,130,000. Free is physical memory minus used.
TEST_F(VirtualMemoryReaderTest, ByteFiguresComeFromPageCounts) {
    VmStatistics vm;
    vm.wiredPages = 100'000;
    vm.internalPages = 1'000'000;
    vm.externalPages = 500'000;
    vm.purgeablePages = 20'000;
    vm.compressorPages = 50'000;
    vm.uncompressedInCompressorPages = 150'000;
    vm.compressions = 7;
    vm.decompressions = 5;
    vm.swapins = 3;
    vm.swapouts = 9;
    kernel_.setVmStatistics(vm);

    VirtualMemorySnapshot s = sampleAt(0);
    EXPECT_EQ(s.timestamp, at(0));
    EXPECT_EQ(s.totalPhysicalBytes, 16 * kGiB);
    EXPECT_EQ(s.pageSizeBytes, kPage);
    EXPECT_EQ(s.purgeableBytes, 20'000 * kPage);
    EXPECT_EQ(s.internalUncompressedBytes, 1'000'000 * kPage);
    EXPECT_EQ(s.appMemoryBytes, 980'000 * kPage);
    EXPECT_EQ(s.wiredBytes, 100'000 * kPage);
    EXPECT_EQ(s.compressedBytes, 50'000 * kPage);
    EXPECT_EQ(s.cachedFilesBytes, 520'000 * kPage);
    EXPECT_EQ(s.uncompressedInCompressorBytes, 150'000 * kPage);
    EXPECT_EQ(s.usedBytes, 1'130'000 * kPage);
    EXPECT_EQ(s.freeBytes, 16 * kGiB - 1'130'000 * kPage);
    EXPECT_EQ(s.compressionsTotal, 7u);
    EXPECT_EQ(s.decompressionsTotal, 5u);
    EXPECT_EQ(s.swapInsTotal, 3u);
    EXPECT_EQ(s.swapOutsTotal, 9u);
}

// App memory would be 10 - 50 = -40 pages and is clamped to 0. Used would be 5,000,000 pages,
// about 19 GiB, and is capped at the 16 GiB of physical memory, which leaves free at 0.
TEST_F(VirtualMemoryReaderTest, UsedIsCappedByPhysicalMemoryAndAppMemoryNeverNegative) {
    VmStatistics vm;
    vm.internalPages = 10;
    vm.purgeablePages = 50;  // more purgeable than anonymous memory
    vm.wiredPages = 5'000'000;  // ~19 GiB of 4 KiB pages on a 16 GiB machine
    kernel_.setVmStatistics(vm);
    VirtualMemorySnapshot s = sampleAt(0);
    EXPECT_EQ(s.appMemoryBytes, 0);
    EXPECT_EQ(s.usedBytes, 16 * kGiB);
    EXPECT_EQ(s.freeBytes, 0);
}

// Without a readable page size the reader uses 16,384 bytes, so 10 wired pages give 10 * 16,384 =
// 163,840 bytes.
TEST_F(VirtualMemoryReaderTest, UnreadablePageSizeCountsAs16KiB) {
    kernel_.setPageSize(std::nullopt);
    VmStatistics vm;
    vm.wiredPages = 10;
    kernel_.setVmStatistics(vm);
    VirtualMemorySnapshot s = sampleAt(0);
    EXPECT_EQ(s.pageSizeBytes, 16'384);
    EXPECT_EQ(s.wiredBytes, 163'840);
}

// The first sample has no base, so its rates are zero. It also becomes the baseline for session
// swap written.
TEST_F(VirtualMemoryReaderTest, FirstSampleHasNoRatesAndNoSessionSwapWritten) {
    kernel_.setVmStatistics(counters(1'000, 2'000, 3'000, 4'000));
    VirtualMemorySnapshot s = sampleAt(0);
    expectRates(s, {0, 0, 0, 0}, "first sample");
    EXPECT_EQ(s.sessionSwapWrittenBytes, 0);
}

// Trace after 2 s: page-ins (1,400 - 1,000) / 2 = 200, page-outs 100 / 2 = 50, swap-ins 20 / 2 =
// 10, swap-outs 800 / 2 = 400. After a further 0.5 s: 100 / 0.5 = 200 page-ins, no page-outs or
// swap-ins, and 100 / 0.5 = 200 swap-outs. Session swap written always counts from the first
// sample: 800 pages, then 900.
TEST_F(VirtualMemoryReaderTest, RatesArePerSecondDifferencesSinceThePreviousSample) {
    kernel_.queueVmStatistics({counters(1'000, 2'000, 3'000, 4'000), counters(1'400, 2'100, 3'020, 4'800),
                               counters(1'500, 2'100, 3'020, 4'900)});
    sampleAt(0);
    VirtualMemorySnapshot second = sampleAt(2);
    expectRates(second, {200, 50, 10, 400}, "2 s later");
    EXPECT_EQ(second.sessionSwapWrittenBytes, 800 * kPage);
    VirtualMemorySnapshot third = sampleAt(2.5);
    expectRates(third, {200, 0, 0, 200}, "0.5 s after the second");
    EXPECT_EQ(third.sessionSwapWrittenBytes, 900 * kPage);
}

// Samples too close together, or with the clock set back, give no rates but still become the
// base: the next rates cover only the interval since them.
TEST_F(VirtualMemoryReaderTest, CloseOrBackwardsSamplesGiveNoRatesAndMoveTheBase) {
    struct Case {
        const char* label;
        double secondSampleAt;
    } cases[] = {{"0.05 s later", 10.05}, {"0.01 s later", 10.01}, {"same instant", 10}, {"clock set back", 4}};
    for (const auto& c : cases) {
        // Each case has its own fake kernel and reader, so no base carries over from one case to
        // the next.
        FakeKernelMemory kernel;
        kernel.setPageSize(kPage);
        platform::ScopedOverride<platform::KernelMemory> guard(kernel);
        kernel.queueVmStatistics({counters(0, 0, 0, 0), counters(1'000, 1'000, 1'000, 1'000),
                                  counters(1'100, 1'200, 1'300, 1'400)});
        VirtualMemoryReader reader;
        reader.sample(at(10), 25, false);
        expectRates(reader.sample(at(c.secondSampleAt), 25, false), {0, 0, 0, 0}, c.label);
        // The differences of 100, 200, 300 and 400 over 1 s are measured from the rejected second
        // sample, not from the first one.
        expectRates(reader.sample(at(c.secondSampleAt + 1), 25, false), {100, 200, 300, 400}, c.label);
    }
}

// 60 page-ins over 0.06 s give 1,000 per second. EXPECT_NEAR allows for 0.06 not being exact.
// Together with the 0.05 s case above, this places the minimum interval above 0.05 s and at most
// 0.06 s.
TEST_F(VirtualMemoryReaderTest, JustOverMinimumIntervalGivesRates) {
    kernel_.queueVmStatistics({counters(0, 0, 0, 0), counters(60, 0, 0, 0)});
    sampleAt(0);
    EXPECT_NEAR(sampleAt(0.06).pageInsPerSec, 1'000, 1e-6);
}

// Trace: page-outs drop from 5,000 to 10, so only that rate is 0, while the others are 100, 300
// and 400. Next second every counter is measured from the second sample, so page-outs give 60 - 10
// = 50 and the rest give 100.
TEST_F(VirtualMemoryReaderTest, CounterResetZeroesOnlyThatRate) {
    kernel_.queueVmStatistics({counters(5'000, 5'000, 5'000, 5'000), counters(5'100, 10, 5'300, 5'400),
                               counters(5'200, 60, 5'400, 5'500)});
    sampleAt(0);
    expectRates(sampleAt(1), {100, 0, 300, 400}, "page-outs went backwards");
    // The reset value became the base.
    expectRates(sampleAt(2), {100, 50, 100, 100}, "after the reset");
}

// The baseline is 1,000 swap-outs. Reaching 1,250 gives 250 pages. Dropping to 10 is below the
// baseline and gives 0, not a negative figure.
TEST_F(VirtualMemoryReaderTest, SessionSwapWrittenCountsFromTheFirstSampleAndNeverGoesNegative) {
    kernel_.queueVmStatistics({counters(0, 0, 0, 1'000), counters(0, 0, 0, 1'250), counters(0, 0, 0, 10)});
    EXPECT_EQ(sampleAt(0).sessionSwapWrittenBytes, 0);
    EXPECT_EQ(sampleAt(1).sessionSwapWrittenBytes, 250 * kPage);
    EXPECT_EQ(sampleAt(2).sessionSwapWrittenBytes, 0) << "counter below the session baseline";
}

// UINT64_MAX / 2 = 2^63 - 1 pages, and that times 4,096 overflows a signed 64-bit value. The
// result is clamped to the largest whole number of pages that fits: (2^51 - 1) * 4,096 = 2^63 -
// 4,096.
TEST_F(VirtualMemoryReaderTest, SessionSwapWrittenSaturatesInsteadOfOverflowing) {
    kernel_.queueVmStatistics({counters(0, 0, 0, 0), counters(0, 0, 0, UINT64_MAX / 2)});
    sampleAt(0);
    VirtualMemorySnapshot s = sampleAt(1);
    EXPECT_GT(s.sessionSwapWrittenBytes, 0);
    EXPECT_EQ(s.sessionSwapWrittenBytes, 9'223'372'036'854'771'712);  // 2,251,799,813,685,247 whole pages of 4 KiB
}

// The first statistics read fails. The other fakes are primed with real values so the test can
// show they are not consulted, even with force set.
TEST_F(VirtualMemoryReaderTest, FailedStatisticsGiveTheFallbackSnapshotAndChangeNothing) {
    kernel_.queueVmStatistics({std::nullopt, counters(100, 100, 100, 100), counters(300, 300, 300, 300)});
    gpu_.setDevice(platform::GpuDeviceInfo{"gpu", true, kGiB});
    kernel_.setSwapUsage(SwapUsage{8 * kGiB, 6 * kGiB, 2 * kGiB, true});
    VirtualMemoryReader reader;  // sees the GPU device

    // A reserve of 40 is asked, but the fallback still carries the 25 GB that
    // VirtualMemorySnapshot::unavailable uses.
    VirtualMemorySnapshot fallback = reader.sample(at(0), 40, true);
    EXPECT_EQ(fallback, VirtualMemorySnapshot::unavailable(at(0), 16 * kGiB, kPage));
    EXPECT_EQ(fallback.volumeHeadroom.recommendedMinimumFreeBytes, 25 * kGB) << "whatever reserve was asked";
    EXPECT_FALSE(fallback.swapEncrypted);
    EXPECT_FALSE(fallback.unifiedGPU);
    EXPECT_EQ(gpu_.calls().statistics, 0);
    EXPECT_EQ(volumes_.calls().capacity, 0);
    EXPECT_EQ(kernel_.calls().swapAreas, 0);

    // No base and no session baseline were taken: the next sample is still a first one.
    VirtualMemorySnapshot first = reader.sample(at(5), 25, false);
    expectRates(first, {0, 0, 0, 0}, "first successful sample");
    // The baseline is the sample at 5 s with 100 swap-outs, so 300 at 6 s gives 200 pages.
    EXPECT_EQ(reader.sample(at(6), 25, false).sessionSwapWrittenBytes, 200 * kPage);
}

// The three swap figures are copied as the kernel reports them; the reader does not derive one
// from the others.
TEST_F(VirtualMemoryReaderTest, SwapUsageAndEncryption) {
    kernel_.setSwapUsage(SwapUsage{8 * kGiB, 5 * kGiB, 3 * kGiB, true});
    VirtualMemorySnapshot s = sampleAt(0);
    EXPECT_EQ(s.swapTotalBytes, 8 * kGiB);
    EXPECT_EQ(s.swapFreeBytes, 5 * kGiB);
    EXPECT_EQ(s.swapUsedBytes, 3 * kGiB);
    EXPECT_TRUE(s.swapEncrypted);

    // Unreadable usage: zero figures, and encryption is not claimed without evidence.
    kernel_.setSwapUsage(std::nullopt);
    s = sampleAt(1);
    EXPECT_EQ(s.swapTotalBytes, 0);
    EXPECT_EQ(s.swapFreeBytes, 0);
    EXPECT_EQ(s.swapUsedBytes, 0);
    EXPECT_FALSE(s.swapEncrypted);
}

// The level comes from the kernel value alone: 0 and 1 give normal, 2 and 3 give warning, 4 gives
// critical. The percent also depends on used memory but stays inside the band of its level. Normal
// stays at 69 even with all 16 GiB used. Warning reads 70 at half used and 88 at all used.
// Critical reads 89 with only 100 pages used.
TEST_F(VirtualMemoryReaderTest, PressureLevelAndGaugeFollowTheKernelLevel) {
    struct Case {
        int kernelLevel;
        std::uint64_t usedPages;
        MemoryPressureLevel level;
        double minimumPercent, maximumPercent;
    } cases[] = {
        {4, 100, MemoryPressureLevel::critical, 89, 89},  // critical even with almost nothing used
        {1, 4 * 1024 * 1024, MemoryPressureLevel::normal, 69, 69},  // all of 16 GiB used, level normal
        {2, 2 * 1024 * 1024, MemoryPressureLevel::warning, 70, 70},
        {3, 4 * 1024 * 1024, MemoryPressureLevel::warning, 88, 88},
        {0, 1 * 1024 * 1024, MemoryPressureLevel::normal, 18, 18},
    };
    for (const auto& c : cases) {
        VmStatistics vm;
        vm.internalPages = c.usedPages;
        kernel_.setVmStatistics(vm);
        kernel_.setPressureLevel(c.kernelLevel);
        VirtualMemorySnapshot s = sampleAt(0);
        EXPECT_EQ(s.pressureLevel, c.level) << c.kernelLevel;
        EXPECT_GE(s.pressurePercent, c.minimumPercent) << c.kernelLevel;
        EXPECT_LE(s.pressurePercent, c.maximumPercent) << c.kernelLevel;
        // The static readPressureLevel must agree with the level inside a sample.
        EXPECT_EQ(VirtualMemoryReader::readPressureLevel(), c.level) << c.kernelLevel;
    }
}

// Reserves below 5 GB, including negative ones, are raised to 5 GB. Larger reserves pass through,
// converted from GB to bytes.
TEST_F(VirtualMemoryReaderTest, ReserveNeverCountsBelowFiveGigabytes) {
    struct Case {
        std::int64_t reserveGB;
        std::int64_t minimumFreeBytes;
    } cases[] = {{-3, 5 * kGB}, {0, 5 * kGB}, {4, 5 * kGB}, {5, 5 * kGB}, {25, 25 * kGB}, {80, 80 * kGB}};
    for (const auto& c : cases)
        EXPECT_EQ(sampleAt(0, c.reserveGB).volumeHeadroom.recommendedMinimumFreeBytes, c.minimumFreeBytes)
            << c.reserveGB;
}

// Capacity reads, counted: 0 s reads (1). 5.9 s is cached. 6 s is exactly 6 s old and reads (2).
// Reserve 30 reads (3). Reserve 3 reads (4). Reserve 4 reads (5), even though it clamps to the
// same 5 GB as 3. The forced sample reads (6).
TEST_F(VirtualMemoryReaderTest, HeadroomIsCachedForSixSecondsKeyedOnTheReserve) {
    auto available = [&](double seconds, std::int64_t reserveGB, bool force) {
        return sampleAt(seconds, reserveGB, force).volumeHeadroom.availableBytes;
    };
    auto setAvailable = [&](std::int64_t gb) { volumes_.setCapacity("/", VolumeCapacity{500 * kGB, gb * kGB, gb * kGB}); };

    EXPECT_EQ(available(0, 25, false), 200 * kGB);
    setAvailable(150);
    EXPECT_EQ(available(5.9, 25, false), 200 * kGB) << "cached within 6 s";
    EXPECT_EQ(available(6, 25, false), 150 * kGB) << "6 s old: read again";
    setAvailable(140);
    EXPECT_EQ(available(7, 30, false), 140 * kGB) << "another reserve: read again";
    setAvailable(130);
    // 3 and 4 both count as 5 GB, but the key is the reserve as asked.
    EXPECT_EQ(available(8, 3, false), 130 * kGB);
    setAvailable(120);
    EXPECT_EQ(available(9, 4, false), 120 * kGB);
    setAvailable(110);
    EXPECT_EQ(available(10, 4, true), 110 * kGB) << "forced";
    EXPECT_EQ(volumes_.calls().capacity, 6);
    EXPECT_EQ(sampleAt(11, 4, false).volumeHeadroom.volumePath, "/");
}

// A failed read still gives the asked reserve, and the zero result is cached like a successful
// one. At 3 s the restored capacity is not seen, and only one capacity call was made.
TEST_F(VirtualMemoryReaderTest, UnreadableRootVolumeIsCachedAsZeroHeadroom) {
    volumes_.setCapacity("/", std::nullopt);
    VirtualMemorySnapshot s = sampleAt(0, 25);
    EXPECT_EQ(s.volumeHeadroom, (VolumeSwapHeadroom{"/", 0, 0, 0, 25 * kGB}));
    volumes_.setCapacity("/", VolumeCapacity{500 * kGB, 200 * kGB, 200 * kGB});
    EXPECT_EQ(sampleAt(3, 25).volumeHeadroom.totalBytes, 0);
    EXPECT_EQ(volumes_.calls().capacity, 1);
}

TEST(VolumeHeadroom, AvailableIsTheLargerFigureAndFailureReadsZero) {
    FakeVolumes volumes;
    platform::ScopedOverride<platform::Volumes> guard(volumes);
    volumes.setCapacity("/data", VolumeCapacity{1'000, 100, 300});
    volumes.setCapacity("/media/usb", VolumeCapacity{1'000, 400, 300});
    // Available is the larger of the second and third capacity figures, and the fourth result
    // field keeps the third figure as is. A path under /data gets the /data figures here. The path
    // in the result is the one asked for, not the mount.
    EXPECT_EQ(VirtualMemoryReader::readVolumeHeadroom("/data/pools", 77), (VolumeSwapHeadroom{"/data/pools", 1'000, 300, 300, 77}));
    EXPECT_EQ(VirtualMemoryReader::readVolumeHeadroom("/media/usb", 77), (VolumeSwapHeadroom{"/media/usb", 1'000, 400, 300, 77}));
    EXPECT_EQ(VirtualMemoryReader::readVolumeHeadroom("/elsewhere", 5), (VolumeSwapHeadroom{"/elsewhere", 0, 0, 0, 5}));
}

SwapArea area(std::string path, SwapArea::Kind kind, std::int64_t size, std::optional<TimePoint> modified) {
    SwapArea a;
    a.path = std::move(path);
    a.kind = kind;
    a.sizeBytes = size;
    a.modifiedAt = modified;
    return a;
}

// Entries are named by their last path component and carry the path as id. Files and partitions
// are both listed. swapfile2 sorts before swapfile10 because the number is compared as a number.
// sda2 ends in a digit yet sorts among the numberless names, so a trailing digit alone is not
// taken as the number.
TEST_F(VirtualMemoryReaderTest, SwapFilesComeFromTheKernelsSwapAreasInNumericOrder) {
    kernel_.setSwapAreas({area("/swapfile10", SwapArea::Kind::file, 10 * kGiB, at(-10)),
                          area("/dev/sda2", SwapArea::Kind::partition, 4 * kGiB, std::nullopt),
                          area("/var/swap/swapfile2", SwapArea::Kind::file, 2 * kGiB, at(-2)),
                          area("/swapfile", SwapArea::Kind::file, kGiB, at(-1))});
    std::vector<SwapFileEntry> files = sampleAt(0).swapFiles;
    std::vector<SwapFileEntry> expected = {
        SwapFileEntry("swapfile2", "/var/swap/swapfile2", 2 * kGiB, at(-2)),
        SwapFileEntry("swapfile10", "/swapfile10", 10 * kGiB, at(-10)),
        // Names without a number share the last place, ordered by name.
        SwapFileEntry("sda2", "/dev/sda2", 4 * kGiB, std::nullopt),
        SwapFileEntry("swapfile", "/swapfile", kGiB, at(-1)),
    };
    EXPECT_EQ(files, expected);
    EXPECT_EQ(files[0].id, "/var/swap/swapfile2");
}

// Swap-area scans, counted: 0 s (1). 9.9 s uses the cache because the total is the same. 10 s is
// 10 s old and rescans (2). 13 s rescans because the total changed (3). The forced sample rescans
// (4). Each call first sets the swap total that serves as the cache key.
TEST_F(VirtualMemoryReaderTest, SwapFileListIsCachedForTenSecondsKeyedOnTheSwapTotal) {
    auto names = [&](double seconds, std::int64_t swapTotal, bool force) {
        kernel_.setSwapUsage(SwapUsage{swapTotal, swapTotal, 0, false});
        std::vector<std::string> out;
        for (const auto& f : sampleAt(seconds, 25, force).swapFiles) out.push_back(f.name);
        return out;
    };
    using Names = std::vector<std::string>;
    kernel_.setSwapAreas({area("/swapfile1", SwapArea::Kind::file, kGiB, std::nullopt)});
    EXPECT_EQ(names(0, kGiB, false), Names{"swapfile1"});

    kernel_.setSwapAreas({area("/swapfile1", SwapArea::Kind::file, kGiB, std::nullopt),
                          area("/swapfile2", SwapArea::Kind::file, kGiB, std::nullopt)});
    EXPECT_EQ(names(9.9, kGiB, false), Names{"swapfile1"}) << "same total within 10 s: the cached list";
    EXPECT_EQ(names(10, kGiB, false), (Names{"swapfile1", "swapfile2"})) << "10 s old: scanned again";

    kernel_.setSwapAreas({area("/swapfile3", SwapArea::Kind::file, kGiB, std::nullopt)});
    EXPECT_EQ(names(13, 2 * kGiB, false), Names{"swapfile3"}) << "the swap total changed 3 s later";

    kernel_.setSwapAreas({});
    EXPECT_EQ(names(14, 2 * kGiB, true), Names{}) << "forced";
    EXPECT_EQ(kernel_.calls().swapAreas, 4);
}

// A one-off report's figures: those of a full sample, without touching the GPU, the volumes or
// the swap areas.
TEST_F(VirtualMemoryReaderTest, CurrentFiguresAreASampleWithoutItsExtras) {
    VmStatistics vm = counters(100, 200, 3, 4);
    vm.internalPages = 300'000;
    vm.wiredPages = 50'000;
    vm.compressorPages = 2'000;
    vm.uncompressedInCompressorPages = 6'000;
    kernel_.setVmStatistics(vm);
    kernel_.setSwapUsage(SwapUsage{8 * kGiB, 5 * kGiB, 3 * kGiB, true});
    kernel_.setPressureLevel(platform::kPressureLevelWarning);
    kernel_.setSwapAreas({area("/swapfile1", SwapArea::Kind::file, kGiB, std::nullopt)});
    gpu_.setDevice(platform::GpuDeviceInfo{"gpu", true, 8 * kGiB});
    // Counts are taken just before currentFigures, so GPU calls made earlier in the test are not
    // charged to it.
    const auto gpuCalls = gpu_.calls();

    const VirtualMemorySnapshot figures = VirtualMemoryReader::currentFigures(at(0));
    EXPECT_EQ(gpu_.calls().defaultDevice, gpuCalls.defaultDevice);
    EXPECT_EQ(gpu_.calls().statistics, gpuCalls.statistics);
    EXPECT_EQ(volumes_.calls().capacity, 0);
    EXPECT_EQ(kernel_.calls().swapAreas, 0);
    // Exactly one statistics read: the fixture reader has not sampled yet, and currentFigures
    // reads once.
    EXPECT_EQ(kernel_.calls().vmStatistics, 1);

    VirtualMemoryReader reader;
    VirtualMemorySnapshot full = reader.sample(at(0), 25, true);
    ASSERT_TRUE(full.unifiedGPU);
    ASSERT_EQ(full.swapFiles.size(), 1u);
    EXPECT_TRUE(full.swapEncrypted);
    // These three fields and the headroom are the only differences allowed. In particular
    // currentFigures leaves swapEncrypted false even though swap usage reports encryption, while
    // it keeps the swap byte figures. The full sample is the reader's first, so equality also
    // means currentFigures reports zero rates.
    full.unifiedGPU.reset();
    full.swapFiles.clear();
    full.swapEncrypted = false;
    full.volumeHeadroom = VirtualMemorySnapshot{}.volumeHeadroom;
    EXPECT_EQ(figures, full);
    EXPECT_EQ(figures.pressureLevel, MemoryPressureLevel::warning);
    EXPECT_EQ(figures.swapUsedBytes, 3 * kGiB);

    kernel_.setVmStatistics(std::nullopt);
    // A failed statistics read gives the same fallback snapshot as sample does.
    EXPECT_EQ(VirtualMemoryReader::currentFigures(at(1)), VirtualMemorySnapshot::unavailable(at(1), 16 * kGiB, kPage));
}

TEST_F(VirtualMemoryReaderTest, GpuSampleIsCachedAndForcedWithTheDiskFlag) {
    gpu_.setDevice(platform::GpuDeviceInfo{"gpu", true, 8 * kGiB});
    gpu_.queueStatistics({{kGiB, kGiB, 5}, {2 * kGiB, 2 * kGiB, 5}, {3 * kGiB, 3 * kGiB, 5}});
    VirtualMemoryReader reader;
    auto inUse = [&](double seconds, bool force) { return reader.sample(at(seconds), 25, force).unifiedGPU->inUseSystemBytes; };
    // Queued GPU readings are consumed in order. 1 s after the first read the cache still holds.
    // The forced sample at 1.2 s reads the second value. At 2.8 s, 1.6 s after that, the third is
    // read. So the cache lasts longer than 1 s and at most 1.6 s.
    EXPECT_EQ(inUse(0, false), kGiB);
    EXPECT_EQ(inUse(1, false), kGiB);
    EXPECT_EQ(inUse(1.2, true), 2 * kGiB);
    EXPECT_EQ(inUse(2.8, false), 3 * kGiB);

    // Without a device the sample carries no GPU figures.
    EXPECT_FALSE(reader_.sample(at(0), 25, true).unifiedGPU);
}

TEST(SwapFileScan, ListsSwapFilesOfAFolderInNumericOrder) {
    TempDir dir;
    // Each file's content is its own name, so a file's size equals the length of its name.
    // Swapfile3 (capital S) and sleepimage are not listed. Signed suffixes count as numbers:
    // swapfile-1 sorts first and swapfile+4 between 2 and 10. swapfile and swapfile.tmp share last
    // place, ordered by name.
    for (const char* name : {"swapfile10", "swapfile2", "swapfile", "swapfile1", "swapfile.tmp", "swapfile-1",
                             "Swapfile3", "sleepimage", "swapfile+4"})
        platform::testing::writeTextFile(dir / name, name);
    std::vector<SwapFileEntry> files = VirtualMemoryReader::scanSystemSwapFiles(dir.path().string());
    std::vector<std::string> names;
    for (const auto& f : files) names.push_back(f.name);
    EXPECT_EQ(names, (std::vector<std::string>{"swapfile-1", "swapfile1", "swapfile2", "swapfile+4", "swapfile10",
                                               "swapfile", "swapfile.tmp"}));

    const SwapFileEntry& ten = files[4];
    EXPECT_EQ(ten.path, (dir / "swapfile10").string());
    EXPECT_EQ(ten.id, ten.path);
    EXPECT_EQ(ten.sizeBytes, 10);
    ASSERT_TRUE(ten.modifiedAt);
    auto age = std::chrono::system_clock::now() - *ten.modifiedAt;
    // The file was just written, so its modification time must be within an hour of now in either
    // direction.
    EXPECT_LT(std::chrono::abs(age), std::chrono::hours(1));
}

TEST(SwapFileScan, UnreadableFolderGivesAnEmptyList) {
    TempDir dir;
    EXPECT_TRUE(VirtualMemoryReader::scanSystemSwapFiles((dir / "missing").string()).empty());
    platform::testing::writeTextFile(dir / "swapfile0", "x");
    // A path to a file instead of a folder also gives an empty list.
    EXPECT_TRUE(VirtualMemoryReader::scanSystemSwapFiles((dir / "swapfile0").string()).empty()) << "not a folder";
}

// ---- The real backend against what the kernel says at the same moment ----

std::map<std::string, std::int64_t> meminfoKiB() {
    // Parses "Key: value kB" lines into a map of KiB values and skips lines without a leading
    // number. Later lookups use operator[], so a missing key reads as 0.
    std::ifstream in("/proc/meminfo");
    std::map<std::string, std::int64_t> fields;
    std::string line;
    while (std::getline(in, line)) {
        auto colon = line.find(':');
        if (colon == std::string::npos) continue;
        std::istringstream rest(line.substr(colon + 1));
        std::int64_t value = 0;
        if (rest >> value) fields[line.substr(0, colon)] = value;
    }
    return fields;
}

// "some avg10" of /proc/pressure/memory; none without PSI.
std::optional<double> psiSomeAvg10() {
    std::ifstream in("/proc/pressure/memory");
    std::string line;
    while (std::getline(in, line)) {
        // rfind at position 0 checks that the line starts with "some ". The 6 skips the characters
        // of "avg10=".
        if (line.rfind("some ", 0) != 0) continue;
        auto key = line.find("avg10=");
        if (key == std::string::npos) return std::nullopt;
        double value = 0;
        const char* begin = line.data() + key + 6;
        auto [end, error] = std::from_chars(begin, line.data() + line.size(), value);
        if (error != std::errc()) return std::nullopt;
        return value;
    }
    return std::nullopt;
}

struct RootStat {
    std::int64_t total = 0, available = 0;
};

RootStat statRoot() {
    struct statvfs st{};
    EXPECT_EQ(::statvfs("/", &st), 0);
    // Total is f_blocks and available is f_bavail, each times the fragment size. f_bavail counts
    // only blocks usable without privileges.
    return {static_cast<std::int64_t>(st.f_blocks) * static_cast<std::int64_t>(st.f_frsize),
            static_cast<std::int64_t>(st.f_bavail) * static_cast<std::int64_t>(st.f_frsize)};
}

TEST(VirtualMemoryReaderRealKernel, SampleMatchesWhatTheKernelReports) {
    auto memBefore = meminfoKiB();
    auto psiBefore = psiSomeAvg10();
    RootStat rootBefore = statRoot();
    VirtualMemoryReader reader;
    // The kernel is read just before and just after this forced sample, so drifting figures can be
    // checked against a range.
    VirtualMemorySnapshot s = reader.sample(std::chrono::system_clock::now(), 25, true);
    RootStat rootAfter = statRoot();
    auto memAfter = meminfoKiB();
    auto psiAfter = psiSomeAvg10();

    ASSERT_GT(memBefore["MemTotal"], 0);
    // /proc/meminfo reports KiB, hence the * 1024.
    EXPECT_EQ(s.totalPhysicalBytes, memBefore["MemTotal"] * 1024);
    EXPECT_EQ(s.pageSizeBytes, ::sysconf(_SC_PAGESIZE));
    EXPECT_EQ(s.swapTotalBytes, memBefore["SwapTotal"] * 1024);
    EXPECT_EQ(s.swapTotalBytes, memAfter["SwapTotal"] * 1024);
    // Swap in use can move between the reads on a busy machine: it must lie between them.
    std::int64_t usedBefore = (memBefore["SwapTotal"] - memBefore["SwapFree"]) * 1024;
    std::int64_t usedAfter = (memAfter["SwapTotal"] - memAfter["SwapFree"]) * 1024;
    EXPECT_GE(s.swapUsedBytes, std::min(usedBefore, usedAfter));
    EXPECT_LE(s.swapUsedBytes, std::max(usedBefore, usedAfter));
    EXPECT_EQ(s.swapUsedBytes + s.swapFreeBytes, s.swapTotalBytes);
    EXPECT_LE(s.usedBytes, s.totalPhysicalBytes);
    EXPECT_EQ(s.usedBytes + s.freeBytes, s.totalPhysicalBytes);

    EXPECT_EQ(s.volumeHeadroom.volumePath, "/");
    EXPECT_EQ(s.volumeHeadroom.totalBytes, rootBefore.total);
    // Free blocks drift while other programs write; the reading must lie between the two stats.
    EXPECT_GE(s.volumeHeadroom.availableBytes, std::min(rootBefore.available, rootAfter.available));
    EXPECT_LE(s.volumeHeadroom.availableBytes, std::max(rootBefore.available, rootAfter.available));
    EXPECT_EQ(s.volumeHeadroom.recommendedMinimumFreeBytes, 25 * kGB);

    // The test machine has 24 GiB and little load, so the level is normal. Parallel builds on
    // the shared machine can push PSI "some" past 10 %, which the kernel reading turns into a
    // warning; a critical level would need the memory itself to run out, so it never passes.
    EXPECT_NE(s.pressureLevel, MemoryPressureLevel::critical);
    // The machine counts as idle when PSI "some" avg10 is below 10 and MemAvailable is at least 15
    // % of MemTotal, both before and after the sample. A missing PSI reading counts as 0.
    bool idle = psiBefore.value_or(0) < 10 && psiAfter.value_or(0) < 10 &&
                memBefore["MemAvailable"] * 100 >= memBefore["MemTotal"] * 15 &&
                memAfter["MemAvailable"] * 100 >= memAfter["MemTotal"] * 15;
    if (idle) {
        EXPECT_EQ(s.pressureLevel, MemoryPressureLevel::normal);
    }
    // The percent bands from the fake-kernel cases: at most 69 when normal, at most 88 otherwise.
    EXPECT_LE(s.pressurePercent, s.pressureLevel == MemoryPressureLevel::normal ? 69 : 88);

    // One entry per active swap area.
    std::ifstream swaps("/proc/swaps");
    std::string line;
    std::size_t areas = 0;
    // The first getline consumes the header line of /proc/swaps. Every later non-empty line is one
    // active area.
    for (std::getline(swaps, line); std::getline(swaps, line);)
        if (!line.empty()) ++areas;
    EXPECT_EQ(s.swapFiles.size(), areas);
}

}  // namespace
