// RAM disks against a scripted hdiutil and diskutil: the cap, the runs in their order, the
// clean-up after a failed erase, discovery and ejection.
#include "HiveloCore/Storage/DiskBenchmarkAndRAMDiskService.h"
#include "HiveloCore/Storage/DiskPoolError.h"
#include "HiveloCore/Storage/StorageOperationCancelled.h"
#include "HiveloCore/Support/SaturatingArithmetic.h"
#include "Platform/testing/fake_journal.h"
#include "Platform/testing/fake_kernel_memory.h"
#include "Platform/testing/scoped_tmpfs.h"
#include "Platform/testing/test_support.h"
#include "ScriptedDiskTools.h"

#include <gtest/gtest.h>

#include <thread>
#include <unistd.h>

using namespace hivelo;
using hivelo::testing::ScriptedDiskTools;
using hivelo::testing::ScriptedImage;
using platform::testing::FakeJournal;
using platform::testing::FakeKernelMemory;
using platform::testing::ScopedHome;
using platform::testing::ScopedEnv;
using platform::testing::ScopedTmpfs;
using platform::testing::TempDir;
namespace fs = std::filesystem;
using Service = DiskBenchmarkAndRAMDiskService;

namespace {

// Passed as the free-memory figure in most tests, so every requested size there is checked against
// the same 4608 MB cap.
constexpr std::int64_t kEightGiB = 8 * kBytesPerGiB;

// Members are built in declaration order. Each fake comes before the ScopedOverride that takes it,
// and dir_ comes before the environment variable that reads its path. The overrides are undone
// before the fakes go away. Because NIVARO_VOLUMES_ROOT points at dir_/Volumes, a created disk
// that the image list does not show gets an assumed mount path under the temporary folder.
class RAMDiskServiceTest : public ::testing::Test {
protected:
    // A 16 GiB machine: with 8 GiB free the cap is 4608 MB.
    ScopedHome home_;
    FakeJournal journal_;
    platform::ScopedOverride<platform::Journal> journalGuard_{journal_};
    FakeKernelMemory kernel_;
    platform::ScopedOverride<platform::KernelMemory> kernelGuard_{kernel_};
    TempDir dir_;
    ScopedEnv volumesRoot_{"NIVARO_VOLUMES_ROOT", (dir_.path() / "Volumes").string()};

    // Creates the folder and its parents and returns its path. Mount points must really exist:
    // discovery drops the listed "gone" path, which was never created.
    fs::path folder(const std::string& relative) {
        fs::create_directories(dir_ / relative);
        return dir_ / relative;
    }
};

// Passes only when the action throws DiskPoolError of kind ramDiskCommandFailed with exactly the
// given message. Any other exception leaves this helper and fails the test through gtest.
void expectCommandFailed(const std::function<void()>& action, const std::string& message) {
    try {
        action();
        ADD_FAILURE() << "no error";
    } catch (const DiskPoolError& error) {
        EXPECT_EQ(error.kind(), DiskPoolError::Kind::ramDiskCommandFailed) << error.what();
        EXPECT_EQ(error.message(), message);
    }
}

}  // namespace

// A negative free figure gives the same cap as zero, and a total of zero gives the same cap as one
// GiB.
TEST_F(RAMDiskServiceTest, TheCapFollowsFreeMemoryAndIsCheckedBeforeAnyTool) {
    EXPECT_EQ(Service::maxSafeRAMDiskMB(kEightGiB, 16 * kBytesPerGiB), 4608);
    EXPECT_EQ(Service::maxSafeRAMDiskMB(-5, 16 * kBytesPerGiB), Service::maxSafeRAMDiskMB(0, 16 * kBytesPerGiB));
    EXPECT_EQ(Service::maxSafeRAMDiskMB(kEightGiB, 0), Service::maxSafeRAMDiskMB(kEightGiB, kBytesPerGiB));

    // The sizes are 63, one below the 64 MB accepted elsewhere, 4609, one above the cap, and 0.
    // Each is refused with the cap reported in the error, and no tool runs, so the size check
    // comes first.
    for (std::int64_t size : {std::int64_t{63}, std::int64_t{4609}, std::int64_t{0}}) {
        ScriptedDiskTools tools;
        try {
            Service::createSafeRAMDisk("Scratch", size, kEightGiB);
            ADD_FAILURE() << size << " was accepted";
        } catch (const DiskPoolError& error) {
            EXPECT_EQ(error.kind(), DiskPoolError::Kind::ramDiskLimitExceeded);
            EXPECT_EQ(error.maxAllowedMB(), 4608);
        }
        EXPECT_TRUE(tools.calls().empty()) << size;
    }
}

TEST_F(RAMDiskServiceTest, CreationAttachesErasesAndFindsTheMountPoint) {
    const fs::path mountPoint = folder("Volumes/My Disk");
    ScriptedDiskTools tools;
    // 64 MB is 131,072 sectors of 512 bytes. The device is read from stdout with surrounding
    // blanks and tabs trimmed.
    tools.answer("hdiutil attach -nomount ram://131072", 0, "/dev/loop4   \t\n")
        .answer("diskutil erasevolume APFS MyDiskx /dev/loop4", 0)
        .info({{"ram://131072", "/dev/loop4", {mountPoint.string()}, 131'072}});
    // Only letters and digits of the name reach diskutil, so "My Disk/x!" is erased as MyDiskx.
    // The volume name is still taken from the mount folder the list reports.
    const MountedRAMDisk disk = Service::createSafeRAMDisk("My Disk/x!", 64, kEightGiB);
    EXPECT_EQ(tools.mismatches(), std::vector<std::string>{});
    EXPECT_EQ(disk.id, "/dev/loop4");
    EXPECT_EQ(disk.deviceNode, "/dev/loop4");
    EXPECT_EQ(disk.mountPath, mountPoint.string());
    EXPECT_EQ(disk.volumeName, "My Disk") << "the mount folder's name, blank included";
    // The size comes from the listed sector count times 512, not from the 64 MB requested.
    EXPECT_EQ(disk.sizeBytes, 131'072LL * 512);

    // 2048 MiB asks for 4,194,304 sectors; a device the list does not show gets the assumed path.
    ScriptedDiskTools unlisted;
    unlisted.answer("hdiutil attach -nomount ram://4194304", 0, "/dev/loop5\n")
        .answer("diskutil erasevolume APFS HiveloDisk /dev/loop5", 0)
        .info({});
    // No letters or digits remain, so the fallback name HiveloDisk is used for the erase and for
    // the assumed mount folder.
    const MountedRAMDisk assumed = Service::createSafeRAMDisk(" !? ", 2048, kEightGiB);
    EXPECT_EQ(unlisted.mismatches(), std::vector<std::string>{});
    EXPECT_EQ(assumed.mountPath, (dir_ / "Volumes" / "HiveloDisk").string());
    EXPECT_EQ(assumed.volumeName, "HiveloDisk");
    // Without a listed sector count, the size is the requested MB times kBytesPerMiB.
    EXPECT_EQ(assumed.sizeBytes, 2048 * kBytesPerMiB);
}

TEST_F(RAMDiskServiceTest, AnAttachWithoutADeviceFailsWithTheToolsWords) {
    {
        ScriptedDiskTools tools;
        // Exit 0 with no device on stdout is still a failure, and stdout becomes the message
        // because stderr is empty.
        tools.answer("hdiutil attach -nomount ram://131072", 0, "hello\n");
        expectCommandFailed([] { Service::createSafeRAMDisk("R", 64, kEightGiB); }, "hello\n");
        EXPECT_EQ(tools.mismatches(), std::vector<std::string>{});
    }
    {
        ScriptedDiskTools tools;
        // A non-zero exit wins even though stdout names a device. The message is stderr, and no
        // detach is scripted.
        tools.answer("hdiutil attach -nomount ram://131072", 1, "/dev/loop4\n", "hdiutil: attach failed - no memory\n");
        expectCommandFailed([] { Service::createSafeRAMDisk("R", 64, kEightGiB); }, "hdiutil: attach failed - no memory\n");
        EXPECT_EQ(tools.mismatches(), std::vector<std::string>{}) << "nothing to clean up: no device is known";
    }
}

// Each failed erase is followed by exactly one forced detach. The erase's error is what the caller
// sees, even when the detach fails too.
TEST_F(RAMDiskServiceTest, AFailedEraseForceDetachesTheDeviceOnce) {
    {
        ScriptedDiskTools tools;
        tools.answer("hdiutil attach -nomount ram://131072", 0, "/dev/loop4\n")
            .answer("diskutil erasevolume APFS R /dev/loop4", 1, "erase out", "diskutil: erasevolume refused\n")
            .answer("hdiutil detach /dev/loop4 -force", 1, "", "detach failed too");
        expectCommandFailed([] { Service::createSafeRAMDisk("R", 64, kEightGiB); }, "diskutil: erasevolume refused\n");
        EXPECT_EQ(tools.mismatches(), std::vector<std::string>{});
    }
    {
        ScriptedDiskTools tools;
        tools.answer("hdiutil attach -nomount ram://131072", 0, "/dev/loop4\n")
            .answer("diskutil erasevolume APFS R /dev/loop4", 1, "only stdout")
            .answer("hdiutil detach /dev/loop4 -force", 0);
        // With stderr empty, the erase's stdout becomes the message.
        expectCommandFailed([] { Service::createSafeRAMDisk("R", 64, kEightGiB); }, "only stdout");
    }
    {
        ScriptedDiskTools tools;
        tools.answer("hdiutil attach -nomount ram://131072", 0, "/dev/loop4\n")
            .cannotStart("diskutil erasevolume APFS R /dev/loop4")
            .answer("hdiutil detach /dev/loop4 -force", 0);
        // When the erase cannot even start, the force detach still runs, and the system_error
        // reaches the caller unchanged.
        EXPECT_THROW(Service::createSafeRAMDisk("R", 64, kEightGiB), std::system_error);
        EXPECT_EQ(tools.mismatches(), std::vector<std::string>{});
    }
}

TEST_F(RAMDiskServiceTest, AStopLeavesNoDeviceAttachedUnformatted) {
    // Stopped before anything ran: no tool at all.
    {
        ScriptedDiskTools tools;
        std::stop_source stop;
        stop.request_stop();
        EXPECT_THROW(Service::createSafeRAMDisk("R", 64, kEightGiB, stop.get_token()), StorageOperationCancelled);
        // Ejection also checks the token before any tool, including the "hdiutil info" query it
        // otherwise makes first.
        EXPECT_THROW(Service::ejectRAMDisk(MountedRAMDisk("/dev/loop4", "R", "/x/R", 1, {}), stop.get_token()),
                     StorageOperationCancelled);
        EXPECT_EQ(tools.calls(), std::vector<std::string>{});
    }
    // Stopped while the device was being attached: it is detached again, never erased.
    {
        ScriptedDiskTools tools;
        std::stop_source stop;
        // The stop is requested while the scripted attach runs, so the service sees it only after
        // a device exists. It then force-detaches that device and never erases it.
        tools.answer("hdiutil attach -nomount ram://131072", 0, "/dev/loop4\n", "", [&] { stop.request_stop(); })
            .answer("hdiutil detach /dev/loop4 -force", 0);
        EXPECT_THROW(Service::createSafeRAMDisk("R", 64, kEightGiB, stop.get_token()), StorageOperationCancelled);
        EXPECT_EQ(tools.mismatches(), std::vector<std::string>{});
    }
    // A stop after the erase is too late to undo: the disk is whole and returned.
    {
        ScriptedDiskTools tools;
        std::stop_source stop;
        const fs::path mount = folder("Volumes/R");
        tools.answer("hdiutil attach -nomount ram://131072", 0, "/dev/loop4\n")
            .answer("diskutil erasevolume APFS R /dev/loop4", 0, "", "", [&] { stop.request_stop(); })
            .info({{"ram://131072", "/dev/loop4", {mount.string()}}});
        // The stop comes inside the erase. The finished disk is returned instead of an exception
        // being thrown.
        EXPECT_EQ(Service::createSafeRAMDisk("R", 64, kEightGiB, stop.get_token()).deviceNode, "/dev/loop4");
        EXPECT_EQ(tools.mismatches(), std::vector<std::string>{});
    }
}

TEST_F(RAMDiskServiceTest, TwoCreationsCannotBothPassTheCapOnTheSameFreeMemory) {
    // The listed mount point has to be a real mounted file system here, which only a root run can
    // create.
    if (::geteuid() != 0) GTEST_SKIP() << "needs root for a real mount";
    ScopedTmpfs volume(1 << 20);
    if (!volume.mounted()) GTEST_SKIP() << volume.error();
    // 4000 MiB free: a cap of 2304 MB. One disk of 1536 MB fits; once it is there, the room it
    // may still fill leaves a cap of 1408 MB for the next one.
    constexpr std::int64_t free = 4000 * kBytesPerMiB;
    constexpr std::int64_t sectors = 1536 * 2048;
    ScriptedDiskTools tools;
    // One attach and one erase are scripted, so an empty mismatch list also shows that the refused
    // thread ran no tool.
    tools.answer("hdiutil attach -nomount ram://3145728", 0, "/dev/loop6\n")
        .answer("diskutil erasevolume APFS Twin /dev/loop6", 0)
        .info({{"ram://3145728", "/dev/loop6", {volume.path().string()}, sectors}});

    std::vector<std::thread> threads;
    std::mutex mutex;
    int made = 0;
    std::vector<std::int64_t> refusedCaps;
    // Both threads share the same free figure and script. Exactly one may succeed, and the other
    // must see the first disk counted against the cap.
    for (int i = 0; i < 2; ++i) {
        threads.emplace_back([&] {
            try {
                Service::createSafeRAMDisk("Twin", 1536, free);
                std::lock_guard lock(mutex);
                ++made;
            } catch (const DiskPoolError& error) {
                std::lock_guard lock(mutex);
                refusedCaps.push_back(error.maxAllowedMB());
            }
        });
    }
    for (auto& thread : threads) thread.join();
    EXPECT_EQ(made, 1);
    // The refused creation reports the reduced cap, not the original 2304.
    EXPECT_EQ(refusedCaps, std::vector<std::int64_t>{1408});
    EXPECT_EQ(tools.mismatches(), std::vector<std::string>{});

    // Ejected, it no longer counts.
    MountedRAMDisk disk("/dev/loop6", "Twin", volume.path().string(), sectors * 512, {});
    ScriptedDiskTools eject;
    // Eject sees the disk listed and detaches it without -force. The fresh creation that follows
    // is given an empty list, so nothing is left to count against its cap.
    eject.info({{"ram://3145728", "/dev/loop6", {volume.path().string()}, sectors}})
        .answer("hdiutil detach /dev/loop6", 0)
        .answer("hdiutil attach -nomount ram://3145728", 0, "/dev/loop7\n")
        .answer("diskutil erasevolume APFS Twin /dev/loop7", 0)
        .info({});
    Service::ejectRAMDisk(disk);
    EXPECT_NO_THROW(Service::createSafeRAMDisk("Twin", 1536, free));
    EXPECT_EQ(eject.mismatches(), std::vector<std::string>{});
}

TEST_F(RAMDiskServiceTest, DiscoveryListsMountedRAMDisksByNameIgnoringCase) {
    const std::vector<ScriptedImage> images{
        {"ram://2048", "/dev/loop1", {folder("v/charlie").string()}},
        {"ram://2048", "/dev/loop2", {folder("v/Beta").string(), folder("w/second").string()}},
        {"ram://2048", "/dev/loop3", {}},                                   // attached, never erased
        {"/d/Disk.sparsebundle", "/dev/loop4", {folder("v/aardvark").string()}},  // not a RAM disk
        {"ram://4096", "/dev/loop5", {folder("v/alpha").string()}},
        {"ram://2048", "/dev/loop6", {(dir_ / "v" / "gone").string()}},      // mount point no longer there
        {"ram://2048", "/dev/loop7", {folder("x/Same").string()}},
        {"ram://2048", "/dev/loop8", {folder("y/same").string()}},
    };
    ScriptedDiskTools tools;
    tools.info(images);
    const auto disks = Service::discoverMountedRAMDisks();
    std::vector<std::string> names, devices;
    for (const auto& disk : disks) {
        names.push_back(disk.volumeName);
        devices.push_back(disk.deviceNode);
    }
    // The order ignores case. The pair Same and same, which differ only in case, comes out as
    // listed: loop7 before loop8.
    EXPECT_EQ(names, (std::vector<std::string>{"alpha", "Beta", "charlie", "Same", "same"}));
    EXPECT_EQ(devices, (std::vector<std::string>{"/dev/loop5", "/dev/loop2", "/dev/loop1", "/dev/loop7", "/dev/loop8"}));
    EXPECT_EQ(disks[0].sizeBytes, 131'072LL * 512);
    // Of Beta's two mount points, only the first is used.
    EXPECT_EQ(disks[1].mountPath, (dir_ / "v" / "Beta").string()) << "the first mount point";
    EXPECT_EQ(disks[0].id, "/dev/loop5");

    // A given list is not queried again; a failed query is an error, not "no RAM disks".
    ScriptedDiskTools none;
    // With an explicit list, no hdiutil query is made at all.
    EXPECT_TRUE(Service::discoverMountedRAMDisks(std::vector<AttachedDiskImageInfo>{}).empty());
    EXPECT_TRUE(none.calls().empty());
    none.answer("hdiutil info -plist", 1, "", "cannot read");
    // A failed "hdiutil info" throws, so callers cannot mistake it for an empty result.
    EXPECT_THROW(Service::discoverMountedRAMDisks(), DiskPoolError);
}

TEST_F(RAMDiskServiceTest, EjectDetachesOnceAndNeverAnotherImage) {
    const fs::path mountPoint = folder("v/Scratch");
    const MountedRAMDisk disk("/dev/loop4", "Scratch", mountPoint.string(), 64 * kBytesPerMiB, {});
    {
        ScriptedDiskTools tools;
        // Eject first checks the current image list and then runs one plain detach.
        tools.info({{"ram://131072", "/dev/loop4", {mountPoint.string()}}}).answer("hdiutil detach /dev/loop4", 0);
        Service::ejectRAMDisk(disk);
        EXPECT_EQ(tools.mismatches(), std::vector<std::string>{});
    }
    {
        ScriptedDiskTools tools;
        tools.info({{"ram://131072", "/dev/loop4", {mountPoint.string()}}})
            .answer("hdiutil detach /dev/loop4", 1, "", "hdiutil: detach failed - umount: target is busy");
        expectCommandFailed([&] { Service::ejectRAMDisk(disk); }, "hdiutil: detach failed - umount: target is busy");
        EXPECT_EQ(tools.mismatches(), std::vector<std::string>{}) << "one attempt, no forced second one";
    }
    // The first image has a different path on the same device node. The second is a RAM disk
    // mounted somewhere else. Both count as another image, and only the info query runs.
    for (const ScriptedImage& other : {ScriptedImage{"/d/Work.sparsebundle", "/dev/loop4", {"/media/ada/Work"}},
                                       ScriptedImage{"ram://2048", "/dev/loop4", {folder("v/Another").string()}}}) {
        ScriptedDiskTools tools;
        tools.info({other});
        try {
            Service::ejectRAMDisk(disk);
            ADD_FAILURE() << "ejected " << other.imagePath;
        } catch (const DiskPoolError& error) {
            EXPECT_NE(error.message().find("now serves another disk image"), std::string::npos) << error.message();
        }
        EXPECT_EQ(tools.calls(), std::vector<std::string>{"hdiutil info -plist"}) << "no detach";
    }
}
