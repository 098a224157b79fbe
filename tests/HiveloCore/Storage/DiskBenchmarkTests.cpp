/*
 * Runs the memory-versus-disk benchmark against real temporary folders and, where the host allows,
 * a small tmpfs. A FaultyDataFiles override records read sizes, direct-I/O probe answers and step
 * counts, and can fail or interrupt a chosen step at a chosen occurrence. Each test installs the
 * fake with a scoped override before the run and reads its records afterwards. Every run, whether
 * it succeeds, fails or is stopped, must leave the scratch folder empty. The last tests check the
 * checksum and random-walk helpers on hand-made buffers.
 */
#include "HiveloCore/Storage/DiskBenchmarkAndRAMDiskService.h"
#include "HiveloCore/Storage/DiskMemoryPoolService.h"

#include "HiveloCore/Storage/DiskPoolError.h"
#include "HiveloCore/Storage/StorageOperationCancelled.h"
#include "HiveloCore/Support/SaturatingArithmetic.h"
#include "Platform/testing/fake_journal.h"
#include "Platform/testing/faulty_data_files.h"
#include "Platform/testing/scoped_tmpfs.h"
#include "Platform/testing/test_support.h"
#include "platform/provider.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cerrno>
#include <cmath>
#include <cstring>

using namespace hivelo;
namespace fs = std::filesystem;
using platform::testing::DataFileStep;
using platform::testing::FakeJournal;
using platform::testing::FaultyDataFiles;
using platform::testing::ScopedHome;
using platform::testing::ScopedTmpfs;
using platform::testing::TempDir;

namespace {

// Lists the folder's entry names. The error_code overload ends iteration instead of throwing, so a
// missing or unreadable folder also gives an empty list.
std::vector<std::string> entriesOf(const fs::path& folder) {
    std::vector<std::string> names;
    std::error_code error;
    for (const auto& entry : fs::directory_iterator(folder, error)) names.push_back(entry.path().filename().string());
    return names;
}

// Checks all nine figures (RAM, cached mapping and cold disk), so any phase that reports infinity,
// NaN or zero fails the test.
void expectFinitePositiveFigures(const MmapBenchmarkResult& r) {
    for (double figure : {r.ramSequentialWriteMBps, r.ramSequentialReadMBps, r.ramRandomLatencyNs, r.mmapCachedWriteMBps,
                          r.mmapCachedReadMBps, r.mmapCachedRandomLatencyNs, r.coldDiskWriteMBps, r.coldDiskReadMBps,
                          r.coldDiskRandomLatencyUs}) {
        EXPECT_TRUE(std::isfinite(figure)) << figure;
        EXPECT_GT(figure, 0);
    }
}

// Counts reads of exactly 16,384 bytes, the size these tests treat as one cold random read; reads
// of other sizes are ignored.
std::int64_t randomReadCount(const FaultyDataFiles& files) {
    auto sizes = files.readSizes();
    return std::count(sizes.begin(), sizes.end(), 16'384);
}

// True only when a single journal message has both the benchmark tag and the flush-and-drop-cache
// wording, so two unrelated messages don't count together.
bool loggedFallback(const FakeJournal& journal) {
    auto entries = journal.entries();
    return std::any_of(entries.begin(), entries.end(), [](const FakeJournal::Entry& e) {
        return e.message.find("[benchmark]") != std::string::npos &&
               e.message.find("fdatasync + POSIX_FADV_DONTNEED") != std::string::npos;
    });
}

// journalGuard is declared after journal, so it is built after it and destroyed before it; the
// override never points at a journal that is gone.
class BenchmarkTest : public ::testing::Test {
protected:
    ScopedHome home;
    TempDir dir;
    FakeJournal journal;
    platform::ScopedOverride<platform::Journal> journalGuard{journal};
};

}  // namespace

TEST_F(BenchmarkTest, RunsInANewFolderWithFinitePositiveFiguresAndLeavesNoFile) {
    const fs::path folder = dir / "a" / "b";
    // A request of 0 MiB still gets the 8 MiB floor, and the run creates the missing folders a/b.
    auto result = DiskMemoryPoolService::runMemoryVsDiskBenchmark(folder, 0);
    EXPECT_EQ(result.sampleSizeBytes, 8 * kBytesPerMiB);
    EXPECT_EQ(result.directoryPath, folder.string());
    EXPECT_EQ(result.id.size(), 36u);
    expectFinitePositiveFigures(result);
    EXPECT_TRUE(fs::is_directory(folder));
    EXPECT_TRUE(entriesOf(folder).empty());
}

TEST_F(BenchmarkTest, SampleSizeIsClampedAndSetsTheNumberOfColdRandomReads) {
    struct Case {
        std::int64_t requestedMB, sampleMB, randomReads;
    };
    // Each case is requested MiB, sample MiB and cold random reads. Requests below 8 clamp to 8,
    // giving 8 × 16 = 128 reads, and 37 MiB gives 37 × 16 = 592. 38 MiB would give 608 but stops
    // at 600, so the read count is capped.
    for (const auto& c : std::vector<Case>{{-5, 8, 128}, {7, 8, 128}, {37, 37, 592}, {38, 38, 600}}) {
        FaultyDataFiles files;
        platform::ScopedOverride<platform::DataFiles> guard(files);
        auto result = DiskBenchmarkAndRAMDiskService::runMemoryVsDiskBenchmark(dir.path(), c.requestedMB);
        EXPECT_EQ(result.sampleSizeBytes, c.sampleMB * kBytesPerMiB) << c.requestedMB;
        EXPECT_EQ(randomReadCount(files), c.randomReads) << c.requestedMB;
        EXPECT_TRUE(entriesOf(dir.path()).empty());
    }
}

TEST_F(BenchmarkTest, OnTmpfsTheUncachedPhasesFlushAndDropTheCacheInstead) {
    ScopedTmpfs tmpfs(64 * kBytesPerMiB);
    if (!tmpfs.mounted()) GTEST_SKIP() << "cannot mount a tmpfs: " << tmpfs.error();
    FaultyDataFiles files;
    platform::ScopedOverride<platform::DataFiles> guard(files);
    auto result = DiskBenchmarkAndRAMDiskService::runMemoryVsDiskBenchmark(tmpfs.path(), 8);
    expectFinitePositiveFigures(result);
    // Exactly one direct-I/O probe was made and it was refused, after which data syncs are counted
    // and the fallback is logged.
    EXPECT_EQ(files.directIOAnswers(), std::vector<bool>{false});
    EXPECT_GT(files.calls(DataFileStep::syncData), 0);
    EXPECT_TRUE(loggedFallback(journal));
    EXPECT_TRUE(entriesOf(tmpfs.path()).empty());
}

TEST_F(BenchmarkTest, OnADiskTheUncachedPhasesBypassTheCache) {
    FaultyDataFiles files;
    platform::ScopedOverride<platform::DataFiles> guard(files);
    DiskBenchmarkAndRAMDiskService::runMemoryVsDiskBenchmark(dir.path(), 8);
    auto answers = files.directIOAnswers();
    ASSERT_EQ(answers.size(), 1u);
    // When the folder's file system refuses O_DIRECT, this run can't be told apart from the tmpfs
    // case, so the test skips.
    if (!answers[0]) GTEST_SKIP() << "the test folder's file system refuses O_DIRECT";
    EXPECT_EQ(files.calls(DataFileStep::syncData), 0);
    EXPECT_FALSE(loggedFallback(journal));
}

TEST_F(BenchmarkTest, AFailedStepOrIOErrorFailsTheRunAndLeavesNothingBehind) {
    struct Case {
        DataFileStep step;
        int errnoCode;
        int occurrence;
        std::string operation;
    };
    // Each case fails one step on its nth call with a given errno. It then expects a posixFailure
    // that names that operation and carries that errno. The later occurrences of pwrite and pread
    // fail in the middle of a phase, which must clean up too.
    const std::vector<Case> cases{
        {DataFileStep::mapAnonymous, ENOMEM, 1, "mmap(RAM)"},
        {DataFileStep::createScratch, EACCES, 1, "open(benchmark)"},
        {DataFileStep::setLength, EFBIG, 1, "ftruncate(benchmark)"},
        {DataFileStep::reserveSpace, EIO, 1, "fallocate(benchmark)"},
        {DataFileStep::mapShared, ENOMEM, 1, "mmap(benchmark)"},
        {DataFileStep::flush, EIO, 1, "msync(benchmark)"},
        {DataFileStep::writeAt, EIO, 3, "pwrite(benchmark)"},
        {DataFileStep::syncAll, EIO, 1, "fsync(benchmark)"},
        {DataFileStep::readAt, EIO, 2, "pread(benchmark)"},
        {DataFileStep::readAt, EIO, 20, "pread(benchmark)"},  // a cold random read
    };
    for (const auto& c : cases) {
        FaultyDataFiles files;
        files.failStep(c.step, c.errnoCode, c.occurrence);
        platform::ScopedOverride<platform::DataFiles> guard(files);
        try {
            DiskBenchmarkAndRAMDiskService::runMemoryVsDiskBenchmark(dir.path(), 8);
            ADD_FAILURE() << c.operation << ": the run succeeded";
        } catch (const DiskPoolError& error) {
            EXPECT_EQ(error.kind(), DiskPoolError::Kind::posixFailure) << c.operation;
            EXPECT_EQ(error.message(), c.operation);
            EXPECT_EQ(error.errnoCode(), c.errnoCode) << c.operation;
        }
        // Checked whether or not the run threw: every failure path must remove the scratch file.
        EXPECT_TRUE(entriesOf(dir.path()).empty()) << c.operation;
    }
}

TEST_F(BenchmarkTest, AStopEndsTheRunAtTheNextTransferAndLeavesNothingBehind) {
    struct Case {
        DataFileStep step;  // the stop comes as this call begins
        int occurrence;
        DataFileStep counted;
        int callsAtMost;  // of `counted`, the stopped call included
    };
    // A stop at mapAnonymous must end the run before any scratch file is created, and a stop at
    // mapShared before any pwrite. Stops during a transfer allow at most the stopped call itself.
    const std::vector<Case> cases{
        {DataFileStep::mapAnonymous, 1, DataFileStep::createScratch, 0},
        {DataFileStep::mapShared, 1, DataFileStep::writeAt, 0},
        {DataFileStep::writeAt, 3, DataFileStep::writeAt, 3},
        {DataFileStep::readAt, 2, DataFileStep::readAt, 2},
        {DataFileStep::readAt, 20, DataFileStep::readAt, 20},  // a cold random read
    };
    for (const auto& c : cases) {
        // Labels each case by the step's numeric value and its occurrence, since the enum is
        // printed as a number.
        const std::string label = std::to_string(static_cast<int>(c.step)) + "#" + std::to_string(c.occurrence);
        std::stop_source stop;
        FaultyDataFiles files;
        // Requests the stop as the chosen call begins; the run must notice it at its next transfer
        // and throw StorageOperationCancelled.
        files.onStep(c.step, [&] { stop.request_stop(); }, c.occurrence);
        platform::ScopedOverride<platform::DataFiles> guard(files);
        EXPECT_THROW(DiskBenchmarkAndRAMDiskService::runMemoryVsDiskBenchmark(dir.path(), 8, stop.get_token()),
                     StorageOperationCancelled)
            << label;
        EXPECT_LE(files.calls(c.counted), c.callsAtMost) << label;
        EXPECT_TRUE(entriesOf(dir.path()).empty()) << label;
    }
}

TEST_F(BenchmarkTest, AVolumeTooSmallForTheSampleFailsWithoutTouchingTheMapping) {
    // A 4 MiB tmpfs can't hold the 8 MiB sample, so the run must report insufficientDiskSpace with
    // the 8 MiB it needed, and leave no file.
    ScopedTmpfs tmpfs(4 * kBytesPerMiB);
    if (!tmpfs.mounted()) GTEST_SKIP() << "cannot mount a tmpfs: " << tmpfs.error();
    try {
        DiskBenchmarkAndRAMDiskService::runMemoryVsDiskBenchmark(tmpfs.path(), 8);
        ADD_FAILURE() << "the run succeeded";
    } catch (const DiskPoolError& error) {
        EXPECT_EQ(error.kind(), DiskPoolError::Kind::insufficientDiskSpace);
        EXPECT_EQ(error.requiredBytes(), 8 * kBytesPerMiB);
    }
    EXPECT_TRUE(entriesOf(tmpfs.path()).empty());
}

TEST(BenchmarkBuildingBlocks, ChecksumReadsOneWordPerSixtyFourBytes) {
    // 24 words of 1000, with words 0, 8 and 16 overwritten. At one word per 64 bytes only those
    // three are read, so no 1000 enters the sum.
    std::vector<std::uint64_t> words(24, 1000);
    words[0] = 1;
    words[8] = 2;
    words[16] = std::numeric_limits<std::uint64_t>::max();  // wraps
    const auto* bytes = reinterpret_cast<const std::byte*>(words.data());
    // 1 + 2 + (2^64 − 1) wraps modulo 2^64 to 2.
    EXPECT_EQ(DiskBenchmarkAndRAMDiskService::checksumStride64(bytes, 24 * 8), 2u);
    EXPECT_EQ(DiskBenchmarkAndRAMDiskService::checksumStride64(bytes, 72), 3u);  // words 0 and 8
    // With 64 bytes only offset 0 is read. Seven bytes hold no whole word, so that sum is 0.
    EXPECT_EQ(DiskBenchmarkAndRAMDiskService::checksumStride64(bytes, 64), 1u);
    EXPECT_EQ(DiskBenchmarkAndRAMDiskService::checksumStride64(bytes, 7), 0u);
}

TEST(BenchmarkBuildingBlocks, RandomWalkOverOneOrTwoBytesReadsTheFirstOnly) {
    const std::byte two[2]{std::byte{3}, std::byte{100}};
    // In a one- or two-byte buffer every step reads byte 0, so 1000 steps × 3 = 3000.
    EXPECT_EQ(DiskBenchmarkAndRAMDiskService::randomAccessWalk(two, 1, 1000), 3000u);
    EXPECT_EQ(DiskBenchmarkAndRAMDiskService::randomAccessWalk(two, 2, 1000), 3000u);
    std::vector<std::byte> many(4096, std::byte{1});
    // With every byte equal to 1, the sum equals the step count, 250,000, whatever offsets are
    // visited.
    EXPECT_EQ(DiskBenchmarkAndRAMDiskService::randomAccessWalk(many.data(), 4096, 250'000), 250'000u);
}
