// The stand-ins' shared pieces on a made-up kernel tree: which loop devices count as which
// kind of image, what the attached-image list says, and the names they mount under.
#include "Platform/testing/test_support.h"
#include "Platform/tools/common/disk_tool.h"
#include "platform/property_list.h"

#include <gtest/gtest.h>

namespace fs = std::filesystem;
using namespace platform::disktool;
using platform::testing::TempDir;
using platform::testing::writeTextFile;

namespace {

// Builds a throwaway kernel tree in a temporary folder, with a sys/block directory of loop devices
// and a proc/self/mountinfo file, and hands its roots to the code under test in place of the real
// kernel ones.
class FakeKernel {
public:
    // Both roots exist from the start and mountinfo starts empty, so a tree with no devices or
    // mounts is still readable; the error test deletes one root to make it unreadable.
    FakeKernel() {
        roots.proc = dir.path() / "proc";
        roots.sys = dir.path() / "sys";
        fs::create_directories(roots.sys / "block");
        writeTextFile(roots.proc / "self" / "mountinfo", "");
    }
    // A loop device; without a backing file it is free.
    void loop(int number, const std::string& backing, long sectors) {
        // Each device gets a dev file with major 7 and its number as minor, plus a size in
        // sectors; for example, loop(10, ...) writes "7:10" under sys/block/loop10.
        const fs::path node = roots.sys / "block" / ("loop" + std::to_string(number));
        writeTextFile(node / "dev", "7:" + std::to_string(number) + "\n");
        writeTextFile(node / "size", std::to_string(sectors) + "\n");
        // An empty backing path writes no backing_file, and that is how a free device is modelled.
        if (!backing.empty()) writeTextFile(node / "loop" / "backing_file", backing + "\n");
    }
    void mount(int id, int minor, const std::string& escapedMountPoint) {
        // Each call adds one mountinfo line whose third field is 7:minor, which ties the mount to
        // the loop device with that number. The mount point is passed already escaped, as
        // mountinfo writes it, so a space is written as \040.
        mountInfo += std::to_string(id) + " 1 7:" + std::to_string(minor) + " / " + escapedMountPoint +
                     " rw,nosuid,nodev shared:1 - ext4 /dev/loop" + std::to_string(minor) + " rw\n";
        // The whole text gathered so far is rewritten on every call, so earlier mounts stay
        // listed.
        writeTextFile(roots.proc / "self" / "mountinfo", mountInfo);
    }

    TempDir dir;
    platform::KernelRoots roots;
    // Every mountinfo line written so far, so that each mount adds to the file instead of
    // replacing it.
    std::string mountInfo;
};

}  // namespace

TEST(DiskToolImages, LoopDevicesBecomeBundlesRAMDisksOrOtherImages) {
    FakeKernel kernel;
    // The backing file is image.ext4 directly inside a folder ending in .sparsebundle, so this
    // counts as a bundle and its image path is the bundle folder.
    kernel.loop(10, "/home/ada/Disks/Work.sparsebundle/image.ext4", 4'194'304);
    kernel.loop(2, "/dev/shm/hivelo-ram-abc123", 131'072);
    kernel.loop(3, "/var/lib/snapd/snaps/core.snap", 1'000);
    kernel.loop(4, "", 0);  // free
    // The " (deleted)" suffix is stripped off into backingFile and recorded in backingFileDeleted.
    kernel.loop(5, "/home/ada/Old.SPARSEBUNDLE/image.ext4 (deleted)", 2'048);
    kernel.loop(6, "/home/ada/Named.sparsebundle/other.img", 2'048);
    kernel.loop(7, "/tmp/hivelo-ram-fake", 2'048);  // a RAM image only in /dev/shm
    // loop10 is mounted twice, and the escaped \040 must come back as a space.
    kernel.mount(30, 10, "/media/ada/Work\\040Disk");
    kernel.mount(31, 3, "/snap/core/1");
    kernel.mount(32, 10, "/mnt/again");

    const auto images = listAttachedImages(kernel.roots);
    // Seven devices were set up but only six are expected: the free loop4 is left out.
    ASSERT_EQ(images.size(), 6u);
    // In device-number order, not directory order.
    EXPECT_EQ(images[0].device, "/dev/loop2");
    EXPECT_EQ(images[0].kind, ImageKind::ram);
    EXPECT_EQ(images[0].imagePath, "ram://131072");
    EXPECT_TRUE(images[0].mountPoints.empty());

    EXPECT_EQ(images[1].device, "/dev/loop3");
    EXPECT_EQ(images[1].kind, ImageKind::other);
    EXPECT_EQ(images[1].imagePath, "/var/lib/snapd/snaps/core.snap");

    EXPECT_EQ(images[2].device, "/dev/loop5");
    EXPECT_TRUE(images[2].backingFileDeleted);
    EXPECT_EQ(images[2].backingFile, "/home/ada/Old.SPARSEBUNDLE/image.ext4");
    EXPECT_EQ(images[2].kind, ImageKind::other) << "a deleted bundle can be neither mounted nor detached by path";

    EXPECT_EQ(images[3].kind, ImageKind::other);  // loop6: not the bundle's image file
    EXPECT_EQ(images[4].kind, ImageKind::other);  // loop7: not in /dev/shm

    EXPECT_EQ(images[5].device, "/dev/loop10");
    EXPECT_EQ(images[5].kind, ImageKind::sparseBundle);
    EXPECT_EQ(images[5].imagePath, "/home/ada/Disks/Work.sparsebundle");
    EXPECT_EQ(images[5].sectors, 4'194'304);
    // Mount points come back unescaped and in the order mountinfo lists them.
    EXPECT_EQ(images[5].mountPoints, (std::vector<std::string>{"/media/ada/Work Disk", "/mnt/again"}));

    EXPECT_EQ(findImage(images, "/dev/loop10")->imagePath, "/home/ada/Disks/Work.sparsebundle");
    // Besides the device, a mount point finds its image, even with a trailing slash.
    EXPECT_EQ(findImage(images, "/media/ada/Work Disk/")->device, "/dev/loop10");
    EXPECT_EQ(findImage(images, "/mnt/again")->device, "/dev/loop10");
    // A free device is not in the list, and a parent folder of a mount point matches nothing.
    EXPECT_FALSE(findImage(images, "/dev/loop4"));
    EXPECT_FALSE(findImage(images, "/media/ada"));
}

TEST(DiskToolImages, TheInfoListCarriesEveryImageWithItsEntities) {
    FakeKernel kernel;
    kernel.loop(0, "/d/A.sparsebundle/image.ext4", 2'097'152);
    kernel.loop(1, "/dev/shm/hivelo-ram-x", 131'072);
    kernel.mount(40, 0, "/v/A");
    kernel.mount(41, 0, "/v/B");
    // The list is turned into a property list and parsed back, so the checks see the keys that a
    // reader of that text would see.
    auto parsed = platform::plist::parse(infoPlist(listAttachedImages(kernel.roots)));
    ASSERT_TRUE(parsed);
    const auto* images = parsed->find("images")->array();
    ASSERT_EQ(images->size(), 2u);

    const auto& bundle = (*images)[0];
    EXPECT_EQ(*bundle.find("image-path")->string(), "/d/A.sparsebundle");
    EXPECT_EQ(bundle.find("blockcount")->integer(), 2'097'152);
    // The block count is the device's sector count and the block size is 512, which gives
    // 2'097'152 × 512 bytes, or 1 GiB.
    EXPECT_EQ(bundle.find("blocksize")->integer(), 512);
    const auto* entities = bundle.find("system-entities")->array();
    ASSERT_EQ(entities->size(), 2u);  // one per mount point
    EXPECT_EQ(*(*entities)[0].find("dev-entry")->string(), "/dev/loop0");
    EXPECT_EQ(*(*entities)[0].find("mount-point")->string(), "/v/A");
    EXPECT_EQ(*(*entities)[1].find("mount-point")->string(), "/v/B");

    const auto& ram = (*images)[1];
    EXPECT_EQ(*ram.find("image-path")->string(), "ram://131072");
    const auto* ramEntities = ram.find("system-entities")->array();
    // An unmounted image still carries one entity with its device entry, but no mount-point key.
    ASSERT_EQ(ramEntities->size(), 1u);
    EXPECT_EQ(*(*ramEntities)[0].find("dev-entry")->string(), "/dev/loop1");
    EXPECT_EQ((*ramEntities)[0].find("mount-point"), nullptr);
}

// A missing root must throw ToolError, so that a caller cannot mistake an unreadable kernel for
// one with no attached images.
TEST(DiskToolImages, AnUnreadableKernelListIsAnErrorNotAnEmptyList) {
    FakeKernel missingSys;
    fs::remove_all(missingSys.roots.sys);
    EXPECT_THROW(listAttachedImages(missingSys.roots), ToolError);

    FakeKernel missingMounts;
    fs::remove_all(missingMounts.roots.proc);
    EXPECT_THROW(listAttachedImages(missingMounts.roots), ToolError);
}

TEST(DiskToolNames, LabelsAreCutToSixteenBytesOnCharacterBoundaries) {
    const std::vector<std::pair<std::string, std::string>> cases{
        {"Work", "Work"},
        {"SixteenBytesName", "SixteenBytesName"},
        {"SeventeenBytesNam", "SeventeenBytesNa"},
        // "Ç", "ı", "ş" and "ğ" take two bytes each: the 16th byte would split the first "ğ".
        {"ÇalışmaDiskiğğ", "ÇalışmaDiski"},
        {"ğğğğğğğğğ", "ğğğğğğğğ"},
    };
    for (const auto& [name, label] : cases) {
        EXPECT_EQ(ext4Label(name), label) << name;
        EXPECT_LE(ext4Label(name).size(), kExt4LabelBytes);
    }
}

TEST(DiskToolNames, OnlyPlainNamesNameAVolumeFolder) {
    for (const char* good : {"Work", "Work Disk 2", "Çalışma", ".hidden-is-fine", "a"})
        EXPECT_TRUE(isPlainName(good)) << good;
    // The explicit length 8 keeps the embedded NUL byte, which a plain character literal would end
    // at; the 256-character name must be refused for its length.
    for (const std::string& bad : {std::string(), std::string("."), std::string(".."), std::string("a/b"),
                                  std::string("/abs"), std::string("nul\0here", 8), std::string(256, 'x')})
        EXPECT_FALSE(isPlainName(bad)) << bad;
}

TEST(DiskToolBundles, InfoPlistKeepsTheSizeAndTheFullVolumeName) {
    TempDir dir;
    const fs::path bundle = dir / "Çalışma.sparsebundle";
    // 2LL << 30 is 2 GiB. The volume name is longer than a 16-byte label, and the bundle info must
    // keep it whole.
    writeTextFile(bundle / "Info.plist", bundleInfoPlist(2LL << 30, "Çalışma Diski Uzun Ad"));
    auto info = readBundleInfo(bundle);
    ASSERT_TRUE(info);
    EXPECT_EQ(info->sizeBytes, 2LL << 30);
    EXPECT_EQ(info->volumeName, "Çalışma Diski Uzun Ad");

    // A name that could climb out of the volumes root is not taken.
    writeTextFile(bundle / "Info.plist",
                  platform::plist::toXML(platform::plist::Dictionary{{"size", std::int64_t{5}}, {"volume-name", "../../etc"}}));
    // The info is still returned, but a volume name that fails the plain-name rule is dropped to
    // empty.
    info = readBundleInfo(bundle);
    ASSERT_TRUE(info);
    EXPECT_EQ(info->volumeName, "");

    // Unparsable text and a missing bundle both yield no info at all.
    writeTextFile(bundle / "Info.plist", "not a plist");
    EXPECT_FALSE(readBundleInfo(bundle));
    EXPECT_FALSE(readBundleInfo(dir / "missing.sparsebundle"));
}
