// The storage engine with the real stand-ins, loop devices and mounts (root only). The lab
// keeps every mount in the test's own namespace and removes what a failed test leaves behind.
#include "HiveloCore/Storage/DiskBenchmarkAndRAMDiskService.h"
#include "HiveloCore/Storage/HDIUtilDiskInspector.h"
#include "HiveloCore/Storage/SparseBundleDiskService.h"
#include "HiveloCore/Support/SaturatingArithmetic.h"
#include "Platform/src/linux/trash.h"
#include "Platform/testing/disk_image_lab.h"
#include "Platform/testing/fake_journal.h"
#include "platform/provider.h"
#include "platform/volumes.h"

#include <gtest/gtest.h>

#include <fcntl.h>
#include <unistd.h>

using namespace hivelo;
using platform::testing::DiskImageLab;
using platform::testing::readTextFile;
using platform::testing::writeTextFile;
namespace fs = std::filesystem;

namespace {

// The lab runs the helper programs from this folder under the build tree.
const fs::path kTools = fs::path(HIVELO_BINARY_DIR) / "libexec" / "hivelo";

void writeBigFile(const fs::path& file, int megabytes) {
    // Writes whole 1 MiB blocks so the image grows by a known amount, then fsyncs so the blocks
    // reach the backing image before anything measures it.
    int fd = ::open(file.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
    ASSERT_GE(fd, 0);
    std::string block(1 << 20, '\x6B');
    for (int i = 0; i < megabytes; ++i) ASSERT_EQ(::write(fd, block.data(), block.size()), static_cast<ssize_t>(block.size()));
    ASSERT_EQ(::fsync(fd), 0);
    ::close(fd);
}

std::int64_t imageAllocatedBytes(const std::string& bundle) {
    return SparseBundleDiskService::directoryAllocatedBytes(bundle);
}

}  // namespace

TEST(DiskImageEngine, AVirtualDiskLivesFromCreationToTheTrash) {
    DiskImageLab lab(kTools);
    if (!lab.available()) GTEST_SKIP() << lab.unavailableReason();
    platform::testing::FakeJournal journal;
    platform::ScopedOverride<platform::Journal> journalGuard(journal);
    SparseBundleDiskService service;

    bool created = false;
    // Asks for 2 GiB. The name comes back without its space, and the bundle sits under the
    // canonical disks folder.
    VirtualSparseDisk disk = service.createAndMountVirtualDisk(lab.disksFolder(), "Çalışma Diski", 2, &created);
    ASSERT_TRUE(created);
    ASSERT_TRUE(disk.isMounted);
    EXPECT_EQ(disk.name, "ÇalışmaDiski");
    EXPECT_EQ(disk.bundlePath, (fs::canonical(lab.disksFolder()) / "ÇalışmaDiski.sparsebundle").string());
    EXPECT_EQ(disk.mountPath, (lab.volumesRoot() / "ÇalışmaDiski").string());
    ASSERT_TRUE(disk.deviceNode);
    EXPECT_EQ(disk.deviceNode->rfind("/dev/loop", 0), 0u);
    EXPECT_EQ(disk.virtualSizeBytes, 2 * kBytesPerGiB);
    EXPECT_LT(disk.actualDiskBytes, 128 * kBytesPerMiB) << "space is taken only as data is written";

    const fs::path volume = *disk.mountPath;
    writeTextFile(volume / "note.txt", "still here");
    // Writing 128 MiB and then deleting it leaves blocks the image still holds; compaction later
    // has to return more than 96 MiB of them.
    writeBigFile(volume / "big.bin", 128);
    fs::remove(volume / "big.bin");

    auto listed = service.listVirtualDisks({lab.disksFolder()}, {});
    ASSERT_EQ(listed.size(), 1u);
    EXPECT_TRUE(listed[0].isMounted);
    EXPECT_EQ(listed[0].mountPath, disk.mountPath);
    EXPECT_EQ(listed[0].deviceNode, disk.deviceNode);

    // Creating it again mounts what is there.
    bool createdAgain = true;
    // A second create with a different size (50) mounts the existing disk, keeps its 2 GiB and
    // reports created as false.
    auto same = service.createAndMountVirtualDisk(lab.disksFolder(), "Çalışma Diski", 50, &createdAgain);
    EXPECT_FALSE(createdAgain);
    EXPECT_EQ(same.mountPath, disk.mountPath);
    EXPECT_EQ(same.virtualSizeBytes, 2 * kBytesPerGiB);

    service.detachVirtualDisk(disk);
    listed = service.listVirtualDisks({lab.disksFolder()}, {});
    ASSERT_EQ(listed.size(), 1u);
    EXPECT_FALSE(listed[0].isMounted);
    EXPECT_EQ(listed[0].deviceNode, std::nullopt);
    // After detaching, the lab must find no loop device or mount left over.
    EXPECT_EQ(lab.leftovers(), std::vector<std::string>{});

    const std::int64_t before = imageAllocatedBytes(disk.bundlePath);
    // Compaction runs on the unmounted disk, and the bytes it reports must match the drop in the
    // bundle's allocated size exactly.
    const std::int64_t returned = service.compactVirtualDisk(listed[0]);
    EXPECT_GT(returned, 96 * kBytesPerMiB) << "before " << before;
    EXPECT_EQ(imageAllocatedBytes(disk.bundlePath), before - returned);
    EXPECT_EQ(lab.leftovers(), std::vector<std::string>{});

    // Remounting shows that the note written before compaction survived it.
    disk = service.mountVirtualDisk(disk.bundlePath, disk.name);
    ASSERT_TRUE(disk.isMounted);
    EXPECT_EQ(readTextFile(*disk.mountPath / fs::path("note.txt")), "still here");

    // Compacting the mounted disk leaves it mounted again.
    EXPECT_GE(service.compactVirtualDisk(disk), 0);
    // Compacting a mounted disk must leave it mounted, so the listing still shows it as mounted.
    auto afterCompact = service.listVirtualDisks({lab.disksFolder()}, {});
    ASSERT_EQ(afterCompact.size(), 1u);
    EXPECT_TRUE(afterCompact[0].isMounted);

    // Deleting moves the bundle into the trash under the lab's data home. It adds a trashinfo
    // record whose Path is the percent-encoded original path.
    service.deleteVirtualDisk(afterCompact[0]);
    EXPECT_FALSE(fs::exists(disk.bundlePath));
    const fs::path trashed = lab.dataHome() / "Trash" / "files" / "ÇalışmaDiski.sparsebundle";
    EXPECT_TRUE(fs::exists(trashed / "Info.plist"));
    EXPECT_TRUE(fs::exists(trashed / "image.ext4"));
    const std::string info = readTextFile(lab.dataHome() / "Trash" / "info" / "ÇalışmaDiski.sparsebundle.trashinfo");
    EXPECT_EQ(info.rfind("[Trash Info]\nPath=" + platform::percentEncodePath(disk.bundlePath) + "\nDeletionDate=", 0), 0u)
        << info;
    EXPECT_EQ(lab.leftovers(), std::vector<std::string>{});
    // With the bundle in the trash, listing the disks folder finds nothing.
    EXPECT_TRUE(service.listVirtualDisks({lab.disksFolder()}, {}).empty());
}

TEST(DiskImageEngine, ARAMDiskIsMountedUnderTheVolumesRootAndEjectFreesIt) {
    DiskImageLab lab(kTools);
    if (!lab.available()) GTEST_SKIP() << lab.unavailableReason();
    platform::testing::FakeJournal journal;
    platform::ScopedOverride<platform::Journal> journalGuard(journal);

    // "Scratch Pad!" loses its space and punctuation to become the volume name ScratchPad, and 64
    // is the size in MiB, as sizeBytes confirms.
    const MountedRAMDisk disk = DiskBenchmarkAndRAMDiskService::createSafeRAMDisk("Scratch Pad!", 64, 4 * kBytesPerGiB);
    EXPECT_EQ(disk.deviceNode.rfind("/dev/loop", 0), 0u);
    EXPECT_EQ(disk.mountPath, (lab.volumesRoot() / "ScratchPad").string());
    EXPECT_EQ(disk.volumeName, "ScratchPad");
    EXPECT_EQ(disk.sizeBytes, 64 * kBytesPerMiB);
    EXPECT_TRUE(platform::isMountedFolderBelow(lab.volumesRoot(), disk.mountPath));
    writeTextFile(fs::path(disk.mountPath) / "scratch.txt", "fast");

    // Keeps only discovered RAM disks on this test's loop device, so other RAM disks on the host
    // don't change the counts.
    auto ours = [&] {
        std::vector<MountedRAMDisk> mine;
        for (const auto& found : DiskBenchmarkAndRAMDiskService::discoverMountedRAMDisks())
            if (found.deviceNode == disk.deviceNode) mine.push_back(found);
        return mine;
    };
    const auto found = ours();
    ASSERT_EQ(found.size(), 1u);
    EXPECT_EQ(found[0].mountPath, disk.mountPath);
    EXPECT_EQ(found[0].volumeName, "ScratchPad");
    EXPECT_EQ(found[0].sizeBytes, disk.sizeBytes);

    // Ejecting must remove the mount folder and drop the disk from discovery.
    DiskBenchmarkAndRAMDiskService::ejectRAMDisk(disk);
    EXPECT_FALSE(fs::exists(disk.mountPath));
    EXPECT_TRUE(ours().empty());
    EXPECT_EQ(lab.leftovers(), std::vector<std::string>{}) << "the device, the mount and the memory behind it are gone";
}
