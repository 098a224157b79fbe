/*
 * Tests for DiskMemoryPoolService's restore path: restorePools maps saved records and adopts pool
 * files found in scan folders, releaseUnmappedPool deletes a kept record's file, and
 * isOnUnmountedExternalVolume and restoreScanDirectories decide which records and folders are
 * considered. detachedPool creates a stamped sparse pool with a service that goes away on return,
 * leaving the file as a later service finds it. A restore result carries active pools, the records
 * to keep and the unmapped ones with a reason. The helpers below make files with partial disk
 * allocation, read allocated bytes, sort pool names and count journal entries. Volume layouts are
 * steered through NIVARO_VOLUMES_ROOT, FakeVolumes, FaultyDataFiles and a scoped tmpfs.
 */
#include "HiveloCore/Storage/DiskMemoryPoolService.h"
#include "HiveloCore/Storage/RAMConfigStore.h"

#include "HiveloCore/Support/SaturatingArithmetic.h"
#include "Platform/testing/fake_journal.h"
#include "Platform/testing/fake_volumes.h"
#include "Platform/testing/faulty_data_files.h"
#include "Platform/testing/scoped_tmpfs.h"
#include "Platform/testing/test_support.h"
#include "QuilKit/Foundation/QuilProcessRunner.h"
#include "platform/json.h"
#include "platform/paths.h"
#include "platform/provider.h"
#include "platform/uuid.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <fcntl.h>
#include <sys/stat.h>
#include <thread>
#include <unistd.h>

using namespace hivelo;
namespace fs = std::filesystem;
using platform::testing::FakeJournal;
using platform::testing::ScopedEnv;
using platform::testing::ScopedHome;
using platform::testing::ScopedTmpfs;
using platform::testing::TempDir;

namespace {

// A file of `size` bytes with its first `allocated` bytes given disk space.
void makeFile(const fs::path& file, std::int64_t size, std::int64_t allocated = 0) {
    // The ASSERTs here return from this helper only, not from the calling test.
    fs::create_directories(file.parent_path());
    int fd = ::open(file.c_str(), O_RDWR | O_CREAT | O_TRUNC, 0600);
    ASSERT_GE(fd, 0) << file;
    if (allocated > 0) {
        // fallocate with mode 0 reserves real blocks for the first `allocated` bytes; with
        // `allocated` 0 the file is all hole.
        ASSERT_EQ(::fallocate(fd, 0, 0, allocated), 0);
    }
    // Sets the logical size; the bytes past the fallocated range stay unallocated.
    ASSERT_EQ(::ftruncate(fd, size), 0);
    ::close(fd);
}

std::int64_t allocatedBytes(const fs::path& file) {
    struct stat st{};
    EXPECT_EQ(::stat(file.c_str(), &st), 0);
    // st_blocks counts 512-byte units whatever the file system block size, so 16 MiB allocated
    // reads as 32768 blocks, or 16777216 bytes.
    return static_cast<std::int64_t>(st.st_blocks) * 512;
}

std::vector<std::string> namesOf(const std::vector<DiskPoolAllocation>& pools) {
    std::vector<std::string> names;
    for (const auto& pool : pools) names.push_back(pool.name);
    // Sorted so comparisons do not depend on the order in which pools are restored or scanned.
    std::sort(names.begin(), names.end());
    return names;
}

// The journal entries that name `text`.
std::size_t entriesNaming(const FakeJournal& journal, const std::string& text) {
    const auto entries = journal.entries();
    return std::count_if(entries.begin(), entries.end(),
                         [&](const FakeJournal::Entry& e) { return e.message.find(text) != std::string::npos; });
}

class PoolRestoreTest : public ::testing::Test {
protected:
    // A stamped pool left on disk the way the application leaves it at exit.
    DiskPoolAllocation detachedPool(const std::string& name, std::int64_t sizeMB = 16) {
        DiskMemoryPoolService service;
        return service.createDiskBackedPool(folder, name, sizeMB, PoolAllocationMode::sparse, true);
    }

    ScopedHome home;
    TempDir dir;
    // Canonical so that paths compare equal with the canonical file paths the service reports.
    fs::path folder = fs::weakly_canonical(dir.path()) / "pools";
};

}  // namespace

// Restoring a saved pool maps it with its record's fields and checksum; a second restore of the
// same record maps nothing new and returns the same pool and record.
TEST_F(PoolRestoreTest, SavedPoolsAreMappedAgainAndASecondRestoreMapsNothingNew) {
    auto saved = detachedPool("kept");
    DiskMemoryPoolService service;
    auto first = service.restorePools({saved}, {folder});
    ASSERT_EQ(first.active.size(), 1u);
    ASSERT_EQ(first.persistedToKeep.size(), 1u);
    auto mapped = first.active[0];
    EXPECT_EQ(mapped.id, saved.id);
    EXPECT_EQ(mapped.name, "kept");
    EXPECT_EQ(mapped.filePath, saved.filePath);
    EXPECT_EQ(mapped.checksumHex, saved.checksumHex);
    // 16 is the touched-page count of a default 16 MiB pool, the same figure the probe process
    // reports as verified pages.
    EXPECT_EQ(mapped.pagesTouchedCount, 16);
    EXPECT_EQ(mapped.createdAt, saved.createdAt);
    EXPECT_TRUE(mapped.isMappedActive);
    EXPECT_EQ(first.persistedToKeep[0], mapped);
    EXPECT_TRUE(service.verifyActivePool(saved.id).matchedOriginalChecksum);

    auto second = service.restorePools({saved}, {folder});
    EXPECT_EQ(second.active, first.active);
    EXPECT_EQ(second.persistedToKeep, first.persistedToKeep);
}

// A record whose file is gone is dropped; one whose file is 8 MiB, below the accepted size, is
// kept unmapped with its file untouched.
TEST_F(PoolRestoreTest, MissingFilesAreDroppedAndUnmappableOnesKeptUnmapped) {
    auto gone = detachedPool("gone");
    fs::remove(gone.filePath);
    auto tiny = detachedPool("tiny");
    fs::resize_file(tiny.filePath, 8 * kBytesPerMiB);

    DiskMemoryPoolService service;
    auto result = service.restorePools({gone, tiny}, {folder});
    EXPECT_TRUE(result.active.empty());
    ASSERT_EQ(result.persistedToKeep.size(), 1u);  // not adopted as a second record either
    auto kept = tiny;
    kept.isMappedActive = false;
    EXPECT_EQ(result.persistedToKeep[0], kept);
    EXPECT_TRUE(fs::exists(tiny.filePath));
    EXPECT_EQ(fs::file_size(tiny.filePath), 8u * 1048576u);
}

// With no scan folders, the grown 40 MiB file is mapped at its real size with no touched pages and
// no checksum, and verifying it still reports a match.
TEST_F(PoolRestoreTest, AResizedFileIsMappedWithItsRealSizeAndNoChecksum) {
    auto saved = detachedPool("grown");
    fs::resize_file(saved.filePath, 40 * kBytesPerMiB);
    DiskMemoryPoolService service;
    auto result = service.restorePools({saved}, {});
    ASSERT_EQ(result.active.size(), 1u);
    EXPECT_EQ(result.active[0].sizeBytes, 40 * kBytesPerMiB);
    EXPECT_EQ(result.active[0].pagesTouchedCount, 0);
    EXPECT_FALSE(result.active[0].checksumHex);
    EXPECT_EQ(result.active[0].sampleStrideBytes, kBytesPerMiB);
    EXPECT_TRUE(service.verifyActivePool(saved.id).matchedOriginalChecksum);
}

// Two records reach one file through a directory link; the first record in input order wins with
// its own id, but carries the canonical path.
TEST_F(PoolRestoreTest, TwoRecordsForOneFileGiveOnePoolFromTheFirst) {
    auto saved = detachedPool("one");
    fs::create_directory_symlink(folder, dir / "alias");
    auto viaLink = saved;
    viaLink.id = platform::newUUIDString();
    viaLink.name = "alias";
    viaLink.filePath = (dir / "alias" / fs::path(saved.filePath).filename()).string();

    DiskMemoryPoolService service;
    auto result = service.restorePools({viaLink, saved}, {folder, dir / "alias"});
    ASSERT_EQ(result.active.size(), 1u);
    EXPECT_EQ(result.active[0].id, viaLink.id);
    EXPECT_EQ(result.active[0].filePath, saved.filePath);  // the canonical path
    EXPECT_EQ(result.persistedToKeep.size(), 1u);

    // A hard link is the same file under another name: found in a scan, it maps nothing new.
    fs::create_hard_link(saved.filePath, folder / "again.hivelo-pool");
    auto again = service.restorePools({viaLink}, {folder});
    EXPECT_EQ(again.active, result.active);
    EXPECT_EQ(again.persistedToKeep, result.persistedToKeep);
}

// Adoption naming: a trailing dash and eight hex digits, of either case, are dropped from the
// stem, but not when nothing would be left and not with seven digits. The extension matches in any
// case; hidden names, other extensions and empty files are not adopted.
TEST_F(PoolRestoreTest, PoolFilesWithoutARecordAreAdoptedByTheirNames) {
    struct Case {
        std::string fileName;
        std::optional<std::string> adoptedAs;
    };
    const std::vector<Case> cases{
        {"Work-1a2B3c4D.hivelo-pool", "Work"},
        {"-1A2B3C4D.hivelo-pool", "-1A2B3C4D"},
        {"Work-1A2B3C4.hivelo-pool", "Work-1A2B3C4"},
        {"Upper.HIVELO-POOL", "Upper"},
        {".hidden-1A2B3C4D.hivelo-pool", std::nullopt},
        {"other.pool", std::nullopt},
        {"empty.hivelo-pool", std::nullopt},  // size 0: outside the bounds
    };
    // rfind with position 0 is a prefix test, so only "empty.hivelo-pool" gets size 0 and every
    // other file 16 MiB.
    for (const auto& c : cases) makeFile(folder / c.fileName, c.fileName.rfind("empty", 0) == 0 ? 0 : 16 * kBytesPerMiB);

    DiskMemoryPoolService service;
    auto result = service.restorePools({}, {folder});
    std::vector<std::string> expected;
    for (const auto& c : cases)
        if (c.adoptedAs) expected.push_back(*c.adoptedAs);
    std::sort(expected.begin(), expected.end());
    EXPECT_EQ(namesOf(result.persistedToKeep), expected);
    EXPECT_EQ(namesOf(result.active), expected);
    for (const auto& pool : result.active) {
        EXPECT_TRUE(platform::isUUIDString(pool.id));
        EXPECT_EQ(pool.allocationMode, PoolAllocationMode::sparse);
        EXPECT_EQ(pool.pagesTouchedCount, 0);
        EXPECT_FALSE(pool.checksumHex);
        EXPECT_TRUE(pool.isMappedActive);
    }
}

// A symlink, a FIFO and a folder named as pools are never adopted; a file owned by another user is
// adopted only when it could not be given away.
TEST_F(PoolRestoreTest, OnlyRegularFilesOfThisUserAreAdopted) {
    const fs::path target = dir / "elsewhere" / "victim.dat";
    makeFile(target, 16 * kBytesPerMiB);
    fs::create_directories(folder);
    fs::create_symlink(target, folder / "link.hivelo-pool");
    ASSERT_EQ(::mkfifo((folder / "fifo.hivelo-pool").c_str(), 0600), 0);
    fs::create_directory(folder / "dir.hivelo-pool");
    makeFile(folder / "foreign.hivelo-pool", 16 * kBytesPerMiB);
    // && stops before chown unless running as root; 65534 is a user and group other than the
    // caller.
    const bool canChown = ::geteuid() == 0 && ::chown((folder / "foreign.hivelo-pool").c_str(), 65534, 65534) == 0;
    makeFile(folder / "own.hivelo-pool", 16 * kBytesPerMiB);

    DiskMemoryPoolService service;
    auto result = service.restorePools({}, {folder});
    std::vector<std::string> expected{"own"};
    if (!canChown) expected = {"foreign", "own"};
    std::sort(expected.begin(), expected.end());
    EXPECT_EQ(namesOf(result.active), expected);
    EXPECT_EQ(namesOf(result.persistedToKeep), expected);
}

// The threshold is inclusive: 20 MiB with exactly 16 MiB allocated, four fifths, is adopted as
// preallocated, while 4096 bytes less stays sparse.
TEST_F(PoolRestoreTest, AdoptedFilesWithFourFifthsAllocatedArePreallocated) {
    const std::int64_t size = 20 * kBytesPerMiB;
    const std::int64_t fourFifths = 16 * kBytesPerMiB;
    makeFile(folder / "full.hivelo-pool", size, fourFifths);
    makeFile(folder / "short.hivelo-pool", size, fourFifths - 4096);
    // Guards against a file system that allocates in other units, where the boundary cases would
    // not land where intended.
    ASSERT_EQ(allocatedBytes(folder / "full.hivelo-pool"), fourFifths) << "the file system allocates differently";
    ASSERT_EQ(allocatedBytes(folder / "short.hivelo-pool"), fourFifths - 4096);

    DiskMemoryPoolService service;
    auto result = service.restorePools({}, {folder});
    ASSERT_EQ(result.active.size(), 2u);
    for (const auto& pool : result.active) {
        EXPECT_EQ(pool.allocationMode,
                  pool.name == "full" ? PoolAllocationMode::preallocated : PoolAllocationMode::sparse)
            << pool.name;
        EXPECT_EQ(pool.sampleStrideBytes, kBytesPerMiB);
    }
}

// The same folder given directly, through a directory link and with a trailing "." yields one
// adopted pool.
TEST_F(PoolRestoreTest, AFolderGivenTwiceOrThroughALinkIsListedOnce) {
    makeFile(folder / "once.hivelo-pool", 16 * kBytesPerMiB);
    fs::create_directory_symlink(folder, dir / "same");
    DiskMemoryPoolService service;
    auto result = service.restorePools({}, {folder, dir / "same", folder / "." });
    EXPECT_EQ(result.persistedToKeep.size(), 1u);
    EXPECT_EQ(result.active.size(), 1u);
}

// Below a volumes root, a missing file on a volume that is not mounted keeps its record unmapped;
// once a tmpfs is mounted there the pool maps, while a record whose file is missing from the
// mounted volume is dropped.
TEST_F(PoolRestoreTest, PoolsOnAnUnmountedVolumeAreKeptAndMappedOnceItIsMounted) {
    const fs::path root = fs::weakly_canonical(dir.path()) / "media";
    fs::create_directories(root / "Plain");
    ScopedEnv volumesRoot("NIVARO_VOLUMES_ROOT", root.string());

    DiskPoolAllocation away;
    away.id = platform::newUUIDString();
    away.name = "away";
    away.filePath = (root / "Ext" / "away.hivelo-pool").string();
    away.volumePath = "Ext";
    away.sizeBytes = 16 * kBytesPerMiB;
    away.sampleStrideBytes = kBytesPerMiB;
    away.isMappedActive = true;
    auto onPlainFolder = away;
    onPlainFolder.id = platform::newUUIDString();
    onPlainFolder.filePath = (root / "Plain" / "p.hivelo-pool").string();
    auto goneFromMounted = away;
    goneFromMounted.id = platform::newUUIDString();
    goneFromMounted.filePath = (root / "Ext" / "gone.hivelo-pool").string();

    DiskMemoryPoolService service;
    // The record under Plain, an existing but unmounted folder below the root, is kept too,
    // unchanged and in input order.
    auto unplugged = service.restorePools({away, onPlainFolder}, {});
    EXPECT_TRUE(unplugged.active.empty());
    EXPECT_EQ(unplugged.persistedToKeep, (std::vector<DiskPoolAllocation>{away, onPlainFolder}));
    EXPECT_TRUE(DiskMemoryPoolService::isOnUnmountedExternalVolume(away.filePath));

    ScopedTmpfs volume(64 * kBytesPerMiB, root / "Ext");
    // Without a mounted tmpfs the rest cannot run; the mount error is reported with the skip.
    if (!volume.mounted()) GTEST_SKIP() << "cannot mount a tmpfs: " << volume.error();
    makeFile(away.filePath, 16 * kBytesPerMiB);
    auto plugged = service.restorePools({away, goneFromMounted}, {});
    ASSERT_EQ(plugged.active.size(), 1u);
    EXPECT_EQ(plugged.active[0].id, away.id);
    ASSERT_EQ(plugged.persistedToKeep.size(), 1u);  // the file gone from a mounted volume is forgotten
    EXPECT_EQ(plugged.persistedToKeep[0].id, away.id);
    EXPECT_FALSE(DiskMemoryPoolService::isOnUnmountedExternalVolume(goneFromMounted.filePath));
    // The service was declared before the tmpfs, so it is destroyed after it; detaching here
    // releases the mapping before the volume is unmounted.
    service.detachAllPoolsKeepingFiles();
}

// Only a path strictly below the root counts: the root itself, with or without a trailing slash, a
// path elsewhere and a sibling that merely shares the root's text as a prefix do not, while a
// doubled slash below the root still does.
TEST_F(PoolRestoreTest, UnmountedExternalVolumeNeedsAPathBelowTheVolumesRoot) {
    const fs::path root = fs::weakly_canonical(dir.path()) / "media";
    fs::create_directories(root);
    ScopedEnv volumesRoot("NIVARO_VOLUMES_ROOT", root.string());
    struct Case {
        std::string path;
        bool unmounted;
    };
    for (const auto& c : std::vector<Case>{{root.string() + "/", false},
                                           {root.string(), false},
                                           {"/srv/pools/a.hivelo-pool", false},
                                           {root.string() + "-other/X/a.hivelo-pool", false},
                                           {root.string() + "/Missing/a.hivelo-pool", true},
                                           {root.string() + "//Missing", true}})
        EXPECT_EQ(DiskMemoryPoolService::isOnUnmountedExternalVolume(c.path), c.unmounted) << c.path;
}

// udisks2 mounts removable drives in /media/<user> on Debian and Ubuntu and in /run/media/<user>
// by its own default (Fedora, Arch): a pool on an unplugged drive is kept in either layout, and
// its release refused. The drive's folder is a name no machine has.
TEST_F(PoolRestoreTest, PoolsOnAnUnpluggedDriveAreKeptInEitherUdisksLayout) {
    // Unsets the override so the built-in roots below "/" apply; the test expects exactly two of
    // them.
    ScopedEnv noOverride("NIVARO_VOLUMES_ROOT", std::nullopt);
    // A fresh UUID in the name keeps any real drive from matching, and the ASSERT checks it is
    // absent.
    const std::string drive = "hivelo-test-" + platform::newUUIDString();
    std::vector<DiskPoolAllocation> saved;
    for (const fs::path& root : platform::paths::volumesRootsBelow("/")) {
        SCOPED_TRACE(root.string());
        ASSERT_FALSE(fs::exists(root / drive));
        auto away = detachedPool("away");
        fs::remove(away.filePath);
        away.filePath = (root / drive / ".Hivelo-Pools" / fs::path(away.filePath).filename()).string();
        EXPECT_TRUE(DiskMemoryPoolService::isOnUnmountedExternalVolume(away.filePath));
        saved.push_back(away);
    }
    ASSERT_EQ(saved.size(), 2u);
    DiskMemoryPoolService service;
    const auto result = service.restorePools(saved, {});
    EXPECT_TRUE(result.active.empty());
    EXPECT_EQ(result.persistedToKeep, saved);
    for (const auto& record : saved)
        EXPECT_EQ(service.releaseUnmappedPool(record, {fs::path(record.filePath).parent_path()}),
                  UnmappedPoolRelease::volumeNotMounted)
            << record.filePath;
    // Elsewhere under /run a missing file is only missing.
    EXPECT_FALSE(DiskMemoryPoolService::isOnUnmountedExternalVolume("/run/" + drive + "/a.hivelo-pool"));
}

// Ten rounds of two threads restoring the same three records and the one loose file into one
// service; each round must end with exactly four active pools, never a file mapped twice.
TEST_F(PoolRestoreTest, ConcurrentRestoresMapEachFileOnce) {
    std::vector<DiskPoolAllocation> saved;
    for (int i = 0; i < 3; ++i) saved.push_back(detachedPool("p" + std::to_string(i)));
    makeFile(folder / "loose.hivelo-pool", 16 * kBytesPerMiB);
    for (int round = 0; round < 10; ++round) {
        DiskMemoryPoolService service;
        std::thread a([&] { service.restorePools(saved, {folder}); });
        std::thread b([&] { service.restorePools(saved, {folder}); });
        a.join();
        b.join();
        EXPECT_EQ(service.listActivePools().size(), 4u) << "round " << round;
    }
}

// The record is saved in an inner scope so the store is closed before a separate probe process
// restores, verifies and prints the pools as JSON with active, verified and kept entries.
TEST_F(PoolRestoreTest, ASecondProcessRestoresAndVerifiesThePool) {
    const fs::path state = dir / "state";
    auto pool = detachedPool("shared");
    {
        RAMConfigStore store(state);
        store.saveDiskPools({pool});
    }
    // TEST_HELPERS_DIR is a string macro joined at compile time with the probe's name.
    auto run = quil::QuilProcessRunner::run(TEST_HELPERS_DIR "/pool_restore_probe", {state.string(), folder.string()},
                                            std::nullopt, std::nullopt, true);
    ASSERT_EQ(run.exitCode, 0) << run.stderrString();
    auto out = platform::json::parse(run.stdoutString());
    ASSERT_TRUE(out) << run.stdoutString();
    ASSERT_EQ((*out)["active"].size(), 1u);
    auto mapped = DiskPoolAllocation::fromJson((*out)["active"][0]);
    EXPECT_EQ(mapped.id, pool.id);
    EXPECT_EQ(mapped.checksumHex, pool.checksumHex);
    EXPECT_EQ((*out)["verified"][0]["matched"], true);
    EXPECT_EQ((*out)["verified"][0]["verifiedPages"], 16);
    EXPECT_EQ((*out)["kept"].size(), 1u);
    EXPECT_TRUE(fs::exists(pool.filePath));  // the other process detached at exit
    EXPECT_EQ(RAMConfigStore(state).loadDiskPools().size(), 1u);
}

// Expected order: the custom folder, the default data folder, the cache folder, the default folder
// again, then the .Hivelo-Pools folder of the mounted external volume; the root volume adds no
// folder here.
TEST_F(PoolRestoreTest, ScanFoldersAreThePoolFoldersThenEachVolumesFolder) {
    platform::testing::FakeVolumes volumes;
    platform::MountedVolume root, data;
    root.mountPath = "/";
    root.totalBytes = 100;
    data.mountPath = "/media/me/Data";
    data.name = "Data";
    data.totalBytes = 100;
    data.isInternal = false;
    volumes.setMountedVolumes({root, data});
    platform::ScopedOverride<platform::Volumes> guard(volumes);

    HiveloConfiguration configuration;
    configuration.customPoolDirectory = (dir / "custom").string();
    const fs::path defaultFolder = home.dataHome() / "Hivelo" / "Pools";
    EXPECT_EQ(DiskMemoryPoolService::restoreScanDirectories(configuration),
              (std::vector<fs::path>{dir / "custom", defaultFolder, home.cacheHome() / "Hivelo" / "Pools", defaultFolder,
                                     "/media/me/Data/.Hivelo-Pools"}));
}

// Over three restores each reason for not mapping is reported in the result every time but logged
// once; a volume that is away is reported with an empty message and never logged.
TEST_F(PoolRestoreTest, KeptRecordsThatAreNotMappedSayWhyAndEachFailureIsLoggedOnce) {
    FakeJournal journal;
    platform::ScopedOverride<platform::Journal> journalGuard(journal);
    const fs::path root = fs::weakly_canonical(dir.path()) / "media";
    fs::create_directories(root);
    ScopedEnv volumesRoot("NIVARO_VOLUMES_ROOT", root.string());
    auto tiny = detachedPool("tiny");
    fs::resize_file(tiny.filePath, 8 * kBytesPerMiB);
    auto away = tiny;
    away.id = platform::newUUIDString();
    away.name = "away";
    away.filePath = (root / "Ext" / ".Hivelo-Pools" / "away-0A1B2C3D.hivelo-pool").string();
    const auto kept = detachedPool("kept");
    // A link among the pool files is never adopted, and says so once.
    fs::create_symlink(kept.filePath, folder / "link-0A1B2C3D.hivelo-pool");

    DiskMemoryPoolService service;
    for (int restore = 0; restore < 3; ++restore) {
        auto result = service.restorePools({tiny, away, kept}, {folder});
        ASSERT_EQ(result.active.size(), 1u) << restore;
        EXPECT_EQ(result.active[0].id, kept.id);
        auto unmappedTiny = tiny;
        unmappedTiny.isMappedActive = false;
        EXPECT_EQ(result.unmapped,
                  (std::vector<UnmappedDiskPool>{
                      {unmappedTiny, UnmappedDiskPool::Reason::mapFailed,
                       "Backing pool file size is outside supported bounds."},
                      {away, UnmappedDiskPool::Reason::volumeNotMounted, ""}}))
            << restore;
    }
    EXPECT_EQ(entriesNaming(journal, tiny.filePath), 1u) << "logged once, not on every restore";
    EXPECT_EQ(entriesNaming(journal, "link-0A1B2C3D.hivelo-pool"), 1u);
    EXPECT_EQ(entriesNaming(journal, "away-0A1B2C3D"), 0u) << "a drive that is away is no failure";

    // Mended, it is mapped; broken again later, that is news again.
    fs::resize_file(tiny.filePath, 16 * kBytesPerMiB);
    // Mended, the pool maps and the unmapped list empties; once detached and broken again, the
    // failure is logged a second time.
    auto mended = service.restorePools({tiny}, {});
    EXPECT_TRUE(mended.unmapped.empty());
    service.detachAllPoolsKeepingFiles();
    fs::resize_file(tiny.filePath, 8 * kBytesPerMiB);
    service.restorePools({tiny}, {});
    EXPECT_EQ(entriesNaming(journal, tiny.filePath), 2u);
}

// releaseUnmappedPool deletes a file only when it is a regular pool-named file of this user
// directly in one of the given folders and not mapped now. Otherwise the file is kept, a missing
// file is absent, and a path on an unmounted volume is refused.
TEST_F(PoolRestoreTest, ReleasingAnUnmappedRecordDeletesOnlyAPoolFileOfOursInAPoolFolder) {
    const fs::path elsewhere = fs::weakly_canonical(dir.path()) / "elsewhere";
    fs::create_directories(elsewhere);
    const fs::path volumes = fs::weakly_canonical(dir.path()) / "media";
    fs::create_directories(volumes);
    ScopedEnv volumesRoot("NIVARO_VOLUMES_ROOT", volumes.string());
    DiskMemoryPoolService service;
    const auto mapped = service.createDiskBackedPool(folder, "mapped", 16, PoolAllocationMode::sparse, true);
    struct Case {
        const char* name;
        std::function<DiskPoolAllocation()> record;
        std::vector<fs::path> poolFolders;
        UnmappedPoolRelease outcome;
        bool fileStays;
    };
    std::vector<Case> cases = {
        {"a pool file of ours", [&] { return detachedPool("ours"); }, {folder}, UnmappedPoolRelease::fileDeleted, false},
        {"outside every pool folder", [&] { return detachedPool("outside"); }, {elsewhere},
         UnmappedPoolRelease::fileKept, true},
        {"not named as a pool",
         [&] {
             auto record = detachedPool("plain");
             const fs::path renamed = folder / "notes.hivelo-pool";
             fs::rename(record.filePath, renamed);
             record.filePath = renamed.string();
             return record;
         },
         {folder}, UnmappedPoolRelease::fileKept, true},
        {"a link named as a pool",
         [&] {
             auto record = detachedPool("target");
             const fs::path link = folder / "link-0A1B2C3D.hivelo-pool";
             fs::create_symlink(record.filePath, link);
             record.filePath = link.string();
             return record;
         },
         {folder}, UnmappedPoolRelease::fileKept, true},
        {"a folder named as a pool",
         [&] {
             DiskPoolAllocation record;
             record.filePath = (folder / "dir-0A1B2C3D.hivelo-pool").string();
             fs::create_directories(record.filePath);
             return record;
         },
         {folder}, UnmappedPoolRelease::fileKept, true},
        {"mapped by a pool now",
         [&] {
             // Same file as the mapped pool under a new id, so deleting it would pull the file
             // from under a live mapping.
             auto record = mapped;
             record.id = platform::newUUIDString();
             return record;
         },
         {folder}, UnmappedPoolRelease::fileKept, true},
        {"gone",
         [&] {
             auto record = detachedPool("gone");
             fs::remove(record.filePath);
             return record;
         },
         {folder}, UnmappedPoolRelease::fileAbsent, false},
        {"in a folder below a pool folder",
         [&] {
             DiskMemoryPoolService maker;
             return maker.createDiskBackedPool(folder / "below", "below", 16, PoolAllocationMode::sparse, false);
         },
         {folder}, UnmappedPoolRelease::fileKept, true},
        // Refused, not forgotten: the file may be on the drive, to be adopted anew once it is back.
        {"on a volume that is not mounted",
         [&] {
             auto record = detachedPool("away");
             fs::remove(record.filePath);
             record.filePath = (volumes / "Travel" / ".Hivelo-Pools" / fs::path(record.filePath).filename()).string();
             return record;
         },
         {folder, volumes / "Travel" / ".Hivelo-Pools"}, UnmappedPoolRelease::volumeNotMounted, false},
    };
    // Giving a file to another user needs root, so this case is added only then.
    if (::geteuid() == 0) {
        cases.push_back({"another user's pool file",
                         [&] {
                             auto record = detachedPool("foreign");
                             EXPECT_EQ(::chown(record.filePath.c_str(), 65534, 65534), 0);
                             return record;
                         },
                         {folder}, UnmappedPoolRelease::fileKept, true});
    }
    for (const auto& c : cases) {
        const DiskPoolAllocation record = c.record();
        const bool linked = fs::is_symlink(record.filePath);
        // The target is read before the release so the check afterwards still knows where the link
        // led.
        const fs::path target = linked ? fs::read_symlink(record.filePath) : fs::path();
        EXPECT_EQ(service.releaseUnmappedPool(record, c.poolFolders), c.outcome) << c.name;
        std::error_code error;
        // The error_code overload makes a missing path read as false instead of throwing.
        EXPECT_EQ(fs::exists(fs::symlink_status(record.filePath, error)), c.fileStays) << c.name;
        if (linked) {
            EXPECT_TRUE(fs::exists(target)) << c.name << ": the link's target stays";
        }
    }
    EXPECT_EQ(service.listActivePools().size(), 1u);
    EXPECT_TRUE(service.verifyActivePool(mapped.id).matchedOriginalChecksum);
}

// With the data-file removal step failing with EACCES, releasing an ordinary pool of ours throws a
// posix DiskPoolError naming unlink and that errno, and the file stays.
TEST_F(PoolRestoreTest, APoolFileOfOursThatCannotBeDeletedFailsTheRelease) {
    const auto record = detachedPool("stuck");
    DiskMemoryPoolService service;
    platform::testing::FaultyDataFiles files;
    files.failStep(platform::testing::DataFileStep::removeIfSame, EACCES);
    platform::ScopedOverride<platform::DataFiles> guard(files);
    try {
        service.releaseUnmappedPool(record, {folder});
        // Reached only when the release returns instead of throwing.
        ADD_FAILURE() << "no DiskPoolError thrown";
    } catch (const DiskPoolError& error) {
        EXPECT_EQ(error.kind(), DiskPoolError::Kind::posixFailure);
        EXPECT_EQ(error.message(), "unlink");
        EXPECT_EQ(error.errnoCode(), EACCES);
    }
    EXPECT_TRUE(fs::exists(record.filePath));
}
