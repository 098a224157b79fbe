/*
 * Exercises DiskMemoryPoolService on real files. A pool is created in a folder, optionally stamped
 * with a byte at each sample stride plus the last byte, checksummed and kept mapped. It is then
 * verified and stress-written, and finally released, detached or left behind when the service is
 * destroyed. Test doubles for volumes and data-file steps, installed through ScopedOverride,
 * inject low free space, failing system calls and stop requests at chosen steps. Each test then
 * checks that no file or list entry is left over. A small tmpfs, when it can be mounted, gives
 * real out-of-space errors, and a worker thread races verify and stress calls against release.
 */
#include "HiveloCore/Storage/DiskMemoryPoolService.h"

#include "HiveloCore/Storage/StorageOperationCancelled.h"
#include "HiveloCore/Support/SaturatingArithmetic.h"
#include "Platform/testing/fake_volumes.h"
#include "Platform/testing/faulty_data_files.h"
#include "Platform/testing/scoped_tmpfs.h"
#include "Platform/testing/test_support.h"
#include "platform/provider.h"
#include "platform/sha256.h"

#include <gtest/gtest.h>

#include <atomic>
#include <cerrno>
#include <fstream>
#include <optional>
#include <regex>
#include <sys/stat.h>
#include <thread>

using namespace hivelo;
namespace fs = std::filesystem;
using platform::testing::DataFileStep;
using platform::testing::FakeVolumes;
using platform::testing::FaultyDataFiles;
using platform::testing::ScopedHome;
using platform::testing::ScopedTmpfs;
using platform::testing::TempDir;

namespace {

// Reads count bytes at offset straight from the file, outside the service's mapping. A short read
// fails the current test with the file and offset in the message and leaves zeros in the tail.
std::vector<std::uint8_t> readBytes(const fs::path& file, std::int64_t offset, std::int64_t count) {
    std::ifstream in(file, std::ios::binary);
    in.seekg(offset);
    std::vector<std::uint8_t> bytes(static_cast<std::size_t>(count));
    in.read(reinterpret_cast<char*>(bytes.data()), count);
    EXPECT_TRUE(in) << file << " @" << offset;
    return bytes;
}

std::uint8_t byteAt(const fs::path& file, std::int64_t offset) { return readBytes(file, offset, 1)[0]; }

// Uses the error_code form of directory_iterator, so a folder that does not exist yields an empty
// list instead of throwing. An empty result is how the tests check that nothing was left behind.
std::vector<std::string> entriesOf(const fs::path& folder) {
    std::vector<std::string> names;
    std::error_code error;
    for (const auto& entry : fs::directory_iterator(folder, error)) names.push_back(entry.path().filename().string());
    return names;
}

// lstat reports the entry itself, not a link target. The mask keeps the permission bits plus the
// setuid, setgid and sticky bits.
mode_t modeOf(const fs::path& file) {
    struct stat st{};
    EXPECT_EQ(::lstat(file.c_str(), &st), 0) << file;
    return st.st_mode & 07777;
}

// Returns the DiskPoolError that call throws. If call returns normally, the test is marked failed
// and a placeholder invalidSize error is returned so the caller's checks can still run. Other
// exception types propagate.
template <class Call>
DiskPoolError poolErrorOf(Call call) {
    try {
        call();
    } catch (const DiskPoolError& error) {
        return error;
    }
    ADD_FAILURE() << "no DiskPoolError thrown";
    return DiskPoolError::invalidSize("none");
}

// The stress pattern as defined: xorshift words from 0xA5A55A5AF00DCAFE, machine byte order.
std::vector<std::uint8_t> stressPattern() {
    // 8192 rounds of 8 bytes fill exactly 65,536 bytes, the length after which the pattern repeats
    // in the stress checks.
    std::vector<std::uint8_t> bytes(65'536);
    std::uint64_t x = 0xA5A55A5AF00DCAFEULL;
    for (std::size_t i = 0; i < 8192; ++i) {
        x ^= x << 13;
        x ^= x >> 7;
        x ^= x << 17;
        std::memcpy(bytes.data() + i * 8, &x, 8);
    }
    return bytes;
}

// Sets the process umask for one scope and restores the previous mask, which umask returns and the
// constructor keeps.
class ScopedUmask {
public:
    explicit ScopedUmask(mode_t mask) : previous_(::umask(mask)) {}
    ~ScopedUmask() { ::umask(previous_); }

private:
    mode_t previous_;
};

// Each test gets its own home and temporary folder. folder is declared after dir because it is
// built from it, and it is not created here, so tests can see whether the service makes it.
class PoolServiceTest : public ::testing::Test {
protected:
    ScopedHome home;
    TempDir dir;
    fs::path folder = dir / "pools";
};

}  // namespace

TEST_F(PoolServiceTest, StampedPoolHasItsNameModeStampBytesAndChecksumAndVerifiesAlsoAfterStress) {
    ScopedUmask umask(0277);  // would leave 0400 if the mode were only given at creation
    DiskMemoryPoolService service;
    // The last argument asks for stamping, which is what fills pagesTouchedCount and checksumHex.
    auto pool = service.createDiskBackedPool(folder, "Lab", 16, PoolAllocationMode::sparse, true);

    const fs::path file = pool.filePath;
    EXPECT_EQ(file.parent_path(), folder);
    // The file name is the cleaned name, a hyphen, then eight characters of the id. "Lab-" is four
    // characters long, so substr(4, 8) lines up with the first eight characters of the id.
    EXPECT_TRUE(std::regex_match(file.filename().string(), std::regex("Lab-[0-9A-F]{8}\\.hivelo-pool")));
    EXPECT_EQ(file.filename().string().substr(4, 8), pool.id.substr(0, 8));
    EXPECT_EQ(modeOf(file), 0600u);
    EXPECT_EQ(fs::file_size(file), 16u * 1048576u);
    EXPECT_EQ(pool.name, "Lab");
    EXPECT_EQ(pool.sizeBytes, 16 * kBytesPerMiB);
    // 16 MiB is below 1 GiB, so the stride is 1 MiB and sixteen sample pages are touched.
    EXPECT_EQ(pool.sampleStrideBytes, kBytesPerMiB);
    EXPECT_EQ(pool.pagesTouchedCount, 16);
    EXPECT_EQ(pool.allocationMode, PoolAllocationMode::sparse);
    EXPECT_TRUE(pool.isMappedActive);
    EXPECT_GT(pool.actualDiskBytes, 0);
    EXPECT_LT(pool.actualDiskBytes, 16 * kBytesPerMiB);  // sparse: only the stamped pages

    // These are the expected bytes at each MiB offset. The sampled string is the sixteen stamps
    // followed by the file's last byte, in file order.
    const std::vector<std::uint8_t> stamps{7, 38, 69, 100, 131, 162, 193, 224, 255, 30, 61, 92, 123, 154, 185, 216};
    std::string sampled;
    for (std::size_t k = 0; k < stamps.size(); ++k) {
        EXPECT_EQ(byteAt(file, static_cast<std::int64_t>(k) * kBytesPerMiB), stamps[k]) << "MiB " << k;
        sampled += static_cast<char>(stamps[k]);
    }
    EXPECT_EQ(byteAt(file, 16 * kBytesPerMiB - 1), 238);
    sampled += static_cast<char>(238);
    // The stored checksum is the first 16 hex characters (8 bytes) of SHA-256 over those 17
    // sampled bytes.
    EXPECT_EQ(pool.checksumHex, platform::sha256Hex(sampled).substr(0, 16));

    auto verified = service.verifyActivePool(pool.id);
    EXPECT_TRUE(verified.matchedOriginalChecksum);
    EXPECT_EQ(verified.verifiedPages, 16);
    EXPECT_EQ(verified.checksumHex, pool.checksumHex);
    EXPECT_GT(verified.readThroughputMBps, 0);

    // A stress run over the whole pool must leave every sampled position untouched, so verify
    // still matches and the last byte keeps its value.
    auto stressed = service.stressWritePool(pool.id, 1024);
    EXPECT_EQ(stressed.writtenBytes, 16 * kBytesPerMiB);
    EXPECT_GT(stressed.writeThroughputMBps, 0);
    EXPECT_GT(stressed.readThroughputMBps, 0);
    EXPECT_TRUE(service.verifyActivePool(pool.id).matchedOriginalChecksum);
    EXPECT_EQ(byteAt(file, 16 * kBytesPerMiB - 1), 238);
}

TEST_F(PoolServiceTest, VerifySeesAStampedByteChangedThroughTheFileAndPassesOnceItIsBack) {
    DiskMemoryPoolService service;
    const auto pool = service.createDiskBackedPool(folder, "Lab", 16, PoolAllocationMode::sparse, true);
    ASSERT_TRUE(pool.checksumHex.has_value());
    // The sampled bytes are the stamps of MiB 0..15 and the last byte. Besides a one-bit change,
    // find a change whose checksum begins with the same byte as the stored one: only a
    // comparison of the whole checksum sees it.
    std::string sampled;
    // Reads the same 17 sampled bytes back from the file, as the base for the search below.
    for (std::int64_t k = 0; k < 16; ++k) sampled += static_cast<char>(byteAt(pool.filePath, k * kBytesPerMiB));
    sampled += static_cast<char>(byteAt(pool.filePath, 16 * kBytesPerMiB - 1));
    // Tries each of the 17 positions with every byte value, which gives 17 × 255 real changes.
    // Each has about one chance in 256 of matching the first two hex digits, so a candidate is
    // practically always found, and the search stops at the first.
    std::optional<std::pair<std::int64_t, std::uint8_t>> sameFirstByte;
    for (std::size_t k = 0; k < sampled.size() && !sameFirstByte; ++k) {
        for (int value = 0; value < 256 && !sameFirstByte; ++value) {
            std::string changed = sampled;
            changed[k] = static_cast<char>(value);
            const std::string hex = platform::sha256Hex(changed).substr(0, 16);
            // Position 16 stands for the file's last byte, and each other position for the stamp
            // at its MiB.
            if (changed != sampled && hex.substr(0, 2) == pool.checksumHex->substr(0, 2))
                sameFirstByte = {k < 16 ? static_cast<std::int64_t>(k) * kBytesPerMiB : 16 * kBytesPerMiB - 1,
                                 static_cast<std::uint8_t>(value)};
        }
    }
    ASSERT_TRUE(sameFirstByte.has_value());
    const std::int64_t fifthMiB = 5 * kBytesPerMiB;
    // The first change flips the lowest bit of the stamp at MiB 5.
    const std::vector<std::pair<std::int64_t, std::uint8_t>> changes{
        {fifthMiB, static_cast<std::uint8_t>(byteAt(pool.filePath, fifthMiB) ^ 0x01)}, *sameFirstByte};
    for (const auto& [offset, value] : changes) {
        const std::uint8_t stamp = byteAt(pool.filePath, offset);
        // Writes one byte through a separate file stream, which verify then has to see through the
        // pool's shared mapping.
        const auto writeByte = [&](std::uint8_t byte) {
            std::fstream file(pool.filePath, std::ios::in | std::ios::out | std::ios::binary);
            file.seekp(offset);
            file.write(reinterpret_cast<const char*>(&byte), 1);
            ASSERT_TRUE(file.good()) << offset;
        };
        writeByte(value);
        const auto changed = service.verifyActivePool(pool.id);
        EXPECT_FALSE(changed.matchedOriginalChecksum) << offset << " = " << int(value);
        EXPECT_NE(changed.checksumHex, *pool.checksumHex) << offset;
        // Putting the original byte back must make verify match again, so a mismatch is not
        // remembered between calls.
        writeByte(stamp);
        const auto restored = service.verifyActivePool(pool.id);
        EXPECT_TRUE(restored.matchedOriginalChecksum) << offset;
        EXPECT_EQ(restored.checksumHex, *pool.checksumHex) << offset;
    }
}

TEST_F(PoolServiceTest, ReleaseDeletesTheFileOnceAndDetachKeepsEveryFile) {
    DiskMemoryPoolService service;
    auto first = service.createDiskBackedPool(folder, "one", 16, PoolAllocationMode::sparse, true);
    auto second = service.createDiskBackedPool(folder, "two", 16, PoolAllocationMode::preallocated, true);

    // Listing is newest first, and the preallocated pool reports at least its full 16 MiB on disk.
    auto listed = service.listActivePools();
    ASSERT_EQ(listed.size(), 2u);
    EXPECT_EQ(listed[0].id, second.id);  // newest first
    EXPECT_EQ(listed[1].id, first.id);
    EXPECT_GE(listed[0].actualDiskBytes, 16 * kBytesPerMiB);  // reserved at creation

    // A second release of the same id returns false rather than throwing.
    EXPECT_TRUE(service.releasePool(first.id));
    EXPECT_FALSE(fs::exists(first.filePath));
    EXPECT_FALSE(service.releasePool(first.id));

    // Detaching drops every entry but keeps the files, including the last-byte stamp written at
    // creation. Later calls for a detached id throw the no-longer-mapped error.
    service.detachAllPoolsKeepingFiles();
    EXPECT_TRUE(service.listActivePools().empty());
    EXPECT_TRUE(fs::exists(second.filePath));
    EXPECT_EQ(byteAt(second.filePath, 16 * kBytesPerMiB - 1), 238);

    auto error = poolErrorOf([&] { service.verifyActivePool(second.id); });
    EXPECT_EQ(error.errorDescription(), "Selected disk pool is no longer mapped.");
    error = poolErrorOf([&] { service.stressWritePool(second.id, 1); });
    EXPECT_EQ(error.errorDescription(), "Selected disk pool is no longer mapped.");
}

TEST_F(PoolServiceTest, DestroyingTheServiceKeepsFilesAndReleaseAllDeletesThem) {
    std::string kept;
    {
        // Destroying a service with live pools leaves their files on disk.
        DiskMemoryPoolService service;
        kept = service.createDiskBackedPool(folder, "kept", 16, PoolAllocationMode::sparse, false).filePath;
    }
    EXPECT_TRUE(fs::exists(kept));

    DiskMemoryPoolService service;
    auto a = service.createDiskBackedPool(folder, "a", 16, PoolAllocationMode::sparse, false);
    auto b = service.createDiskBackedPool(folder, "b", 16, PoolAllocationMode::sparse, false);
    // Without stamping, nothing is sampled or checksummed.
    EXPECT_EQ(a.pagesTouchedCount, 0);
    EXPECT_FALSE(a.checksumHex);
    EXPECT_TRUE(service.verifyActivePool(a.id).matchedOriginalChecksum);  // nothing stored to compare
    // releaseAllPools deletes only the files of this service's pools, so the file kept from the
    // first service stays.
    service.releaseAllPools();
    EXPECT_TRUE(service.listActivePools().empty());
    EXPECT_FALSE(fs::exists(a.filePath));
    EXPECT_FALSE(fs::exists(b.filePath));
    EXPECT_TRUE(fs::exists(kept));
}

TEST_F(PoolServiceTest, SizesOutsideTheBoundsAreRefusedBeforeAnythingIsMade) {
    DiskMemoryPoolService service;
    // 15 is one below the 16 MB floor and 2,097,153 is one MiB above 2048 GiB. -1 and the int64
    // maximum, whose byte count would overflow, get the same refusal. The folder is never created,
    // so the check comes before any file work.
    for (std::int64_t sizeMB : {std::int64_t{15}, std::int64_t{2'097'153}, std::int64_t{-1},
                                std::numeric_limits<std::int64_t>::max()}) {
        auto error = poolErrorOf(
            [&] { service.createDiskBackedPool(folder, "x", sizeMB, PoolAllocationMode::sparse, true); });
        EXPECT_EQ(error.kind(), DiskPoolError::Kind::invalidSize) << sizeMB;
        EXPECT_EQ(error.errorDescription(), "Pool size must be between 16 MB and 2048 GB.");
    }
    EXPECT_FALSE(fs::exists(folder));
}

TEST_F(PoolServiceTest, StrideAndSampleCountFollowThePoolSize) {
    struct Case {
        std::int64_t sizeMB, strideMiB, samples;
    };
    DiskMemoryPoolService service;
    // The sample count is the size divided by the stride, rounded up. 1025 MiB with a 2 MiB stride
    // gives 513 samples, and 2,097,152 MiB with a 2048 MiB stride gives 1024. In every case the
    // last byte is stamped, and verify reads back exactly that many pages.
    for (const auto& c : std::vector<Case>{{1024, 1, 1024}, {1025, 2, 513}, {2048, 2, 1024}, {2'097'152, 2048, 1024}}) {
        auto pool = service.createDiskBackedPool(folder, "s", c.sizeMB, PoolAllocationMode::sparse, true);
        EXPECT_EQ(pool.sampleStrideBytes, c.strideMiB * kBytesPerMiB) << c.sizeMB;
        EXPECT_EQ(pool.pagesTouchedCount, c.samples) << c.sizeMB;
        EXPECT_EQ(byteAt(pool.filePath, pool.sizeBytes - 1), 238) << c.sizeMB;
        auto verified = service.verifyActivePool(pool.id);
        EXPECT_TRUE(verified.matchedOriginalChecksum) << c.sizeMB;
        EXPECT_EQ(verified.verifiedPages, c.samples) << c.sizeMB;
        service.releasePool(pool.id);
    }
}

TEST_F(PoolServiceTest, FreeSpaceTestUsesTheModesRequirement) {
    struct Case {
        PoolAllocationMode mode;
        std::int64_t sizeMB;
        std::optional<std::int64_t> available;  // none: the capacity cannot be read
        std::optional<std::int64_t> requiredWhenRefused;
    };
    // The refused cases show the requirement. Sparse 1419 MiB (1,487,929,344 bytes) needs
    // 1,999,929,344, which is 512,000,000 more, and sparse 16 MiB needs 16,777,216 + 512,000,000.
    // Preallocated 10,240 MiB (10,737,418,240) needs 1,000,000,000 more. One byte less than the
    // requirement is refused, and exactly the requirement passes. A 100,000 MiB sparse pool passes
    // with only 2,000,000,000 free, so sparse mode does not ask for the full size. An unreadable
    // capacity lets creation go ahead.
    const std::vector<Case> cases{
        {PoolAllocationMode::sparse, 1419, 1'999'929'343, 1'999'929'344},
        {PoolAllocationMode::sparse, 1419, 1'999'929'344, std::nullopt},
        {PoolAllocationMode::sparse, 100'000, 2'000'000'000, std::nullopt},
        {PoolAllocationMode::sparse, 16, 528'777'215, 528'777'216},
        {PoolAllocationMode::preallocated, 10'240, 11'737'418'239, 11'737'418'240},
        {PoolAllocationMode::sparse, 16, std::nullopt, std::nullopt},
    };
    for (const auto& c : cases) {
        FakeVolumes volumes;
        if (c.available) volumes.setCapacity(dir.path(), platform::VolumeCapacity{4'000'000'000'000, *c.available, *c.available});
        platform::ScopedOverride<platform::Volumes> guard(volumes);
        DiskMemoryPoolService service;
        if (c.requiredWhenRefused) {
            auto error = poolErrorOf([&] { service.createDiskBackedPool(folder, "f", c.sizeMB, c.mode, true); });
            EXPECT_EQ(error.kind(), DiskPoolError::Kind::insufficientDiskSpace) << c.sizeMB;
            EXPECT_EQ(error.availableBytes(), *c.available);
            EXPECT_EQ(error.requiredBytes(), *c.requiredWhenRefused);
            // A refusal must come before the folder receives any file.
            EXPECT_TRUE(entriesOf(folder).empty());
        } else {
            auto pool = service.createDiskBackedPool(folder, "f", c.sizeMB, c.mode, true);
            EXPECT_EQ(pool.sizeBytes, mebibytesToBytes(c.sizeMB));
            EXPECT_EQ(pool.volumePath, folder.string());  // no volume of the listing holds it
            service.releasePool(pool.id);
        }
    }
}

TEST_F(PoolServiceTest, NamesAreCleanedForTheFileName) {
    DiskMemoryPoolService service;
    struct Case {
        std::string given, cleaned;
    };
    // Surrounding whitespace is trimmed, and '/', ':' and an embedded NUL each become '-'. A name
    // with nothing left falls back to QuilPool. The length-3 string constructor is needed to keep
    // the NUL.
    for (const auto& c : std::vector<Case>{{" a/b:c ", "a-b-c"}, {" \t\n ", "QuilPool"}, {std::string("x\0y", 3), "x-y"}}) {
        auto pool = service.createDiskBackedPool(folder, c.given, 16, PoolAllocationMode::sparse, false);
        EXPECT_EQ(pool.name, c.cleaned);
        EXPECT_EQ(fs::path(pool.filePath).filename().string().rfind(c.cleaned + "-", 0), 0u) << pool.filePath;
        // The parent check confirms that a cleaned name cannot place the file outside the folder.
        EXPECT_EQ(fs::path(pool.filePath).parent_path(), folder);
        service.releasePool(pool.id);
    }
}

TEST_F(PoolServiceTest, AFailedStepLeavesNoFileAndNoEntry) {
    struct Case {
        DataFileStep step;
        PoolAllocationMode mode;
        int errnoCode;
        std::string operation;
    };
    // Each fault names the system call in the error message and keeps the injected errno. A
    // reserveSpace failure is fatal in sparse mode too, since sparse stamping reserves the sample
    // pages.
    const std::vector<Case> cases{
        {DataFileStep::createExclusive, PoolAllocationMode::sparse, EACCES, "open"},
        {DataFileStep::fileStatus, PoolAllocationMode::sparse, EIO, "fstat"},
        {DataFileStep::reserveSpace, PoolAllocationMode::preallocated, EOPNOTSUPP, "fallocate"},
        {DataFileStep::setLength, PoolAllocationMode::sparse, EFBIG, "ftruncate"},
        {DataFileStep::mapShared, PoolAllocationMode::sparse, ENOMEM, "mmap"},
        {DataFileStep::reserveSpace, PoolAllocationMode::sparse, EIO, "fallocate"},
    };
    for (const auto& c : cases) {
        FaultyDataFiles files;
        files.failStep(c.step, c.errnoCode);
        platform::ScopedOverride<platform::DataFiles> guard(files);
        DiskMemoryPoolService service;
        auto error = poolErrorOf([&] { service.createDiskBackedPool(folder, "bad", 16, c.mode, true); });
        EXPECT_EQ(error.kind(), DiskPoolError::Kind::posixFailure) << c.operation;
        EXPECT_EQ(error.message(), c.operation);
        EXPECT_EQ(error.errnoCode(), c.errnoCode);
        // The folder may exist but must hold no file, and the service must list no pool.
        EXPECT_TRUE(entriesOf(folder).empty()) << c.operation;
        EXPECT_TRUE(service.listActivePools().empty());
    }
}

TEST_F(PoolServiceTest, AStopDuringCreationLeavesNoFileAndNoEntry) {
    struct Case {
        DataFileStep step;  // the stop comes as this step begins
        PoolAllocationMode mode;
        int occurrence;
    };
    const std::vector<Case> cases{
        {DataFileStep::reserveSpace, PoolAllocationMode::preallocated, 1},
        {DataFileStep::setLength, PoolAllocationMode::sparse, 1},
        {DataFileStep::mapShared, PoolAllocationMode::sparse, 1},
        {DataFileStep::reserveSpace, PoolAllocationMode::sparse, 1},  // the sample pages, before stamping
    };
    for (const auto& c : cases) {
        // Builds a readable label for failure messages from the step's numeric value and the
        // mode's raw name.
        const std::string label = std::to_string(static_cast<int>(c.step)) + "/" + rawValue(c.mode);
        std::stop_source stop;
        FaultyDataFiles files;
        // The callback requests a stop when the given occurrence of the step begins. The service
        // must notice the token at that point and leave neither the file nor an entry.
        files.onStep(c.step, [&] { stop.request_stop(); }, c.occurrence);
        platform::ScopedOverride<platform::DataFiles> guard(files);
        DiskMemoryPoolService service;
        EXPECT_THROW(service.createDiskBackedPool(folder, "stopped", 64, c.mode, true, stop.get_token()),
                     StorageOperationCancelled)
            << label;
        EXPECT_TRUE(entriesOf(folder).empty()) << label;
        EXPECT_TRUE(service.listActivePools().empty()) << label;
    }
}

TEST_F(PoolServiceTest, AStoppedStressWriteLeavesThePoolWhole) {
    DiskMemoryPoolService service;
    auto pool = service.createDiskBackedPool(folder, "kept", 16, PoolAllocationMode::sparse, true);
    std::stop_source stop;
    // The stop is requested before the call, so the stress write is cancelled before it changes
    // anything that verify samples.
    stop.request_stop();
    EXPECT_THROW(service.stressWritePool(pool.id, 8, stop.get_token()), StorageOperationCancelled);
    ASSERT_EQ(service.listActivePools().size(), 1u);
    EXPECT_TRUE(service.verifyActivePool(pool.id).matchedOriginalChecksum);
}

TEST_F(PoolServiceTest, AFileThatCannotBeDeletedFailsTheReleaseButTheMappingGoes) {
    DiskMemoryPoolService service;
    auto pool = service.createDiskBackedPool(folder, "stuck", 16, PoolAllocationMode::sparse, true);
    FaultyDataFiles files;
    // Only the deletion fails, yet the pool still leaves the list: losing the entry does not
    // depend on deleting the file.
    files.failStep(DataFileStep::removeIfSame, EACCES);
    platform::ScopedOverride<platform::DataFiles> guard(files);
    auto error = poolErrorOf([&] { service.releasePool(pool.id); });
    EXPECT_EQ(error.kind(), DiskPoolError::Kind::posixFailure);
    EXPECT_EQ(error.message(), "unlink");
    EXPECT_EQ(error.errnoCode(), EACCES);
    EXPECT_TRUE(service.listActivePools().empty());
    EXPECT_TRUE(fs::exists(pool.filePath));
}

TEST_F(PoolServiceTest, FullTmpfsGivesInsufficientDiskSpaceWhenStampingASparsePool) {
    ScopedTmpfs tmpfs(32 * 1024);  // fewer pages than the 17 a stamped 16 MiB pool writes
    if (!tmpfs.mounted()) GTEST_SKIP() << "cannot mount a tmpfs: " << tmpfs.error();
    FakeVolumes volumes;  // lets the pool past the free-space test, so the full volume is met while stamping
    volumes.setCapacity(tmpfs.path(), platform::VolumeCapacity{100'000'000'000, 50'000'000'000, 50'000'000'000});
    platform::ScopedOverride<platform::Volumes> guard(volumes);

    DiskMemoryPoolService service;
    auto error = poolErrorOf(
        [&] { service.createDiskBackedPool(tmpfs.path(), "full", 16, PoolAllocationMode::sparse, true); });
    EXPECT_EQ(error.kind(), DiskPoolError::Kind::insufficientDiskSpace);
    // The reported requirement is counted in the platform's page size, not in a fixed number of
    // bytes.
    EXPECT_EQ(error.requiredBytes(), 17 * platform::dataFiles().pageSize());
    // The partly made file must be removed from the tmpfs as well.
    EXPECT_TRUE(entriesOf(tmpfs.path()).empty());
    EXPECT_TRUE(service.listActivePools().empty());
}

TEST_F(PoolServiceTest, FullTmpfsGivesInsufficientDiskSpaceWhenStressWritingAndThePoolSurvives) {
    ScopedTmpfs tmpfs(4 * kBytesPerMiB);
    if (!tmpfs.mounted()) GTEST_SKIP() << "cannot mount a tmpfs: " << tmpfs.error();
    FakeVolumes volumes;
    volumes.setCapacity(tmpfs.path(), platform::VolumeCapacity{100'000'000'000, 50'000'000'000, 50'000'000'000});
    platform::ScopedOverride<platform::Volumes> guard(volumes);

    DiskMemoryPoolService service;
    auto pool = service.createDiskBackedPool(tmpfs.path(), "tight", 16, PoolAllocationMode::sparse, true);
    // A 16 MiB stress run cannot fit in a 4 MiB tmpfs that already holds the stamped pages.
    auto error = poolErrorOf([&] { service.stressWritePool(pool.id, 16); });
    EXPECT_EQ(error.kind(), DiskPoolError::Kind::insufficientDiskSpace);

    // Still mapped, still intact, and smaller runs that fit go through.
    EXPECT_TRUE(service.verifyActivePool(pool.id).matchedOriginalChecksum);
    // A 1 MiB target fits in the remaining space and reports exactly 1 MiB written.
    EXPECT_EQ(service.stressWritePool(pool.id, 1).writtenBytes, kBytesPerMiB);
    EXPECT_TRUE(service.releasePool(pool.id));
    EXPECT_TRUE(entriesOf(tmpfs.path()).empty());
}

TEST_F(PoolServiceTest, WithoutSpaceReservationTheFreeSpaceIsChecked) {
    FakeVolumes volumes;
    volumes.setCapacity(dir.path(), platform::VolumeCapacity{100'000'000'000, 600'000'000, 600'000'000});
    platform::ScopedOverride<platform::Volumes> volumesGuard(volumes);
    FaultyDataFiles files;
    platform::ScopedOverride<platform::DataFiles> filesGuard(files);
    DiskMemoryPoolService service;
    // The pool is made while space reservation works and 600,000,000 bytes are free.
    auto pool = service.createDiskBackedPool(folder, "nofalloc", 64, PoolAllocationMode::sparse, true);

    // From here on, reservation reports no support, so the stress write falls back to the
    // free-space check. 8,000,000 free bytes are fewer than the 64 MiB (67,108,864 bytes) it would
    // write.
    files.failStep(DataFileStep::reserveSpace, EOPNOTSUPP, 1, true);
    volumes.setCapacity(dir.path(), platform::VolumeCapacity{100'000'000'000, 8'000'000, 8'000'000});
    auto error = poolErrorOf([&] { service.stressWritePool(pool.id, 64); });
    EXPECT_EQ(error.kind(), DiskPoolError::Kind::insufficientDiskSpace);
    EXPECT_EQ(error.availableBytes(), 8'000'000);

    // With 600,000,000 bytes free again, the same 64 MiB run succeeds.
    volumes.setCapacity(dir.path(), platform::VolumeCapacity{100'000'000'000, 600'000'000, 600'000'000});
    EXPECT_EQ(service.stressWritePool(pool.id, 64).writtenBytes, 64 * kBytesPerMiB);
}

TEST_F(PoolServiceTest, StressWritesWholeChunksAndNeverTheSamplePositionsOrTheLastByte) {
    DiskMemoryPoolService service;
    auto pool = service.createDiskBackedPool(folder, "p", 16, PoolAllocationMode::sparse, true);
    const fs::path file = pool.filePath;
    const auto pattern = stressPattern();

    // Target 0 MiB counts as 1: the first chunk stops short of it, so a second one is written.
    EXPECT_EQ(service.stressWritePool(pool.id, 0).writtenBytes, kBytesPerMiB);
    // Chunks start 16,384 bytes past each MiB boundary, and the pattern restarts at each chunk
    // start.
    EXPECT_EQ(readBytes(file, 16'384, 64), std::vector<std::uint8_t>(pattern.begin(), pattern.begin() + 64));
    // The second chunk is 1,032,192 bytes long, which is 1 MiB minus 16,384, so it ends exactly at
    // 2 MiB. Its last byte is pattern index (1,032,192 − 1) % 65,536, which is 49,151.
    const std::int64_t secondChunk = kBytesPerMiB + 16'384;
    const std::int64_t secondEnd = secondChunk + 1'032'192;
    EXPECT_EQ(readBytes(file, secondEnd - 1, 1)[0], pattern[(1'032'192 - 1) % 65'536]);
    EXPECT_EQ(secondEnd, 2 * kBytesPerMiB);
    EXPECT_EQ(byteAt(file, 2 * kBytesPerMiB), 69);                   // the stamp of MiB 2 survives
    EXPECT_EQ(readBytes(file, 2 * kBytesPerMiB + 16'384, 1)[0], 0);  // no third chunk

    // The full pool: sixteen chunks, the last one stopping one byte short of the end.
    EXPECT_EQ(service.stressWritePool(pool.id, 1024).writtenBytes, 16 * kBytesPerMiB);
    // In the last chunk, the byte at 16 MiB − 2 sits 1,032,190 bytes in, at pattern index 49,150.
    // The byte after it, the file's last, keeps its stamp.
    const std::int64_t lastChunk = 15 * kBytesPerMiB + 16'384;
    EXPECT_EQ(readBytes(file, 16 * kBytesPerMiB - 2, 1)[0], pattern[(16 * kBytesPerMiB - 2 - lastChunk) % 65'536]);
    EXPECT_EQ(byteAt(file, 16 * kBytesPerMiB - 1), 238);
    // The first 16,384 bytes of MiB 15 stay zero apart from the stamp at their start.
    EXPECT_EQ(readBytes(file, 15 * kBytesPerMiB, 16'384), [&] {
        std::vector<std::uint8_t> untouched(16'384, 0);
        untouched[0] = 216;  // the stamp of MiB 15
        return untouched;
    }());
}

TEST_F(PoolServiceTest, ReleaseAndStressLeaveAFileThatReplacedThePoolAlone) {
    DiskMemoryPoolService service;
    auto pool = service.createDiskBackedPool(folder, "swap", 16, PoolAllocationMode::sparse, true);
    const fs::path file = pool.filePath;
    // Renames another file over the pool's path, so the path now names a different file from the
    // one mapped.
    platform::testing::writeTextFile(folder / "other", "not a pool");
    fs::rename(folder / "other", file);

    auto error = poolErrorOf([&] { service.stressWritePool(pool.id, 1); });
    EXPECT_EQ(error.kind(), DiskPoolError::Kind::posixFailure);
    // The stress write sees that the path no longer names the mapped file and refuses with ESTALE
    // instead of writing.
    EXPECT_EQ(error.errnoCode(), ESTALE);

    // Release still succeeds and drops the pool, but the file now at that path is left as it was.
    EXPECT_TRUE(service.releasePool(pool.id));
    EXPECT_EQ(platform::testing::readTextFile(file), "not a pool");
}

// The deletion follows no link as the folder; a pool folder chosen through one is still where
// release, release-all and a failed creation delete their files.
TEST_F(PoolServiceTest, PoolsInAFolderReachedThroughALinkAreStillDeleted) {
    fs::create_directories(folder);
    const fs::path linked = dir / "linked";
    // The link points at an existing folder, and every pool below is created through the link
    // path.
    fs::create_directory_symlink(folder, linked);
    DiskMemoryPoolService service;
    const auto released = service.createDiskBackedPool(linked, "released", 16, PoolAllocationMode::sparse, true);
    const auto all = service.createDiskBackedPool(linked, "all", 16, PoolAllocationMode::sparse, false);
    EXPECT_TRUE(service.releasePool(released.id));
    EXPECT_FALSE(fs::exists(released.filePath));
    service.releaseAllPools();
    EXPECT_FALSE(fs::exists(all.filePath));

    FaultyDataFiles files;
    files.failStep(DataFileStep::mapShared, ENOMEM);
    platform::ScopedOverride<platform::DataFiles> guard(files);
    poolErrorOf([&] { service.createDiskBackedPool(linked, "failed", 16, PoolAllocationMode::sparse, true); });
    // Checked through the real folder: the failed creation removed its file there too.
    EXPECT_TRUE(entriesOf(folder).empty());
}

TEST_F(PoolServiceTest, ReleaseDuringVerifyAndStressNeverUnmapsMemoryInUse) {
    DiskMemoryPoolService service;
    for (int round = 0; round < 8; ++round) {
        auto pool = service.createDiskBackedPool(folder, "race", 16, PoolAllocationMode::sparse, true);
        // started makes the release wait until the worker has begun calling into the service.
        std::atomic<bool> started{false};
        std::thread worker([&] {
            started = true;
            // Every tenth call is a stress write and the rest are verifies. Once the pool is gone,
            // the only allowed failure is the no-longer-mapped error, after which the worker
            // stops.
            for (int i = 0; i < 50; ++i) {
                try {
                    if (i % 10 == 0) service.stressWritePool(pool.id, 16);
                    else EXPECT_TRUE(service.verifyActivePool(pool.id).matchedOriginalChecksum);
                } catch (const DiskPoolError& error) {
                    EXPECT_EQ(error.errorDescription(), "Selected disk pool is no longer mapped.");
                    return;
                }
            }
        });
        while (!started) std::this_thread::yield();
        // Release must succeed while worker calls may be running. A call that touched memory
        // already unmapped would crash the process.
        EXPECT_TRUE(service.releasePool(pool.id));
        worker.join();
        EXPECT_FALSE(fs::exists(pool.filePath));
    }
}

TEST_F(PoolServiceTest, MaxSafePoolSizeReadsTheNearestExistingFolder) {
    FakeVolumes volumes;
    platform::ScopedOverride<platform::Volumes> guard(volumes);
    const fs::path missing = dir / "not" / "yet" / "there";
    // With no capacity known for any folder, the result is 32,768.
    EXPECT_EQ(DiskMemoryPoolService::maxSafePoolSizeMB(missing, 25), 32'768);  // no available bytes

    volumes.setCapacity(dir.path(), platform::VolumeCapacity{2'000'000'000'000, 900'000'000'000, 900'000'000'000});
    // Once dir has a capacity, the missing path gives the same answer as dir itself, so the figure
    // comes from the nearest existing ancestor. The lookup creates none of the missing folders.
    const auto forMissing = DiskMemoryPoolService::maxSafePoolSizeMB(missing, 25);
    EXPECT_EQ(forMissing, DiskMemoryPoolService::maxSafePoolSizeMB(dir.path(), 25));
    EXPECT_NE(forMissing, 32'768);
    EXPECT_FALSE(fs::exists(dir / "not"));
}

TEST(PoolServiceStatics, AdaptiveSampleStride) {
    struct Case {
        std::int64_t size, stride;
    };
    // The expected strides fit the size's whole MiB count divided by 1024, rounded up, and never
    // below 1 MiB. 1 GiB + 1 MiB is 1025 MiB and gives 2 MiB. 10 GiB + 5 bytes counts as 10,240
    // MiB and gives 10 MiB. The int64 maximum counts 8,796,093,022,207 MiB and gives 8,589,934,592
    // MiB.
    for (const auto& c : std::vector<Case>{{0, kBytesPerMiB},
                                           {kBytesPerMiB - 1, kBytesPerMiB},
                                           {kBytesPerGiB, kBytesPerMiB},
                                           {kBytesPerGiB + kBytesPerMiB, 2 * kBytesPerMiB},
                                           {10 * kBytesPerGiB + 5, 10 * kBytesPerMiB},
                                           {std::numeric_limits<std::int64_t>::max(), 8'589'934'592LL * kBytesPerMiB}})
        EXPECT_EQ(DiskMemoryPoolService::adaptiveSampleStrideBytes(c.size), c.stride) << c.size;
}
