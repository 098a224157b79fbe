// The hdiutil and diskutil stand-ins for real: loop devices, ext4 images, mounts under a volumes
// root of the test's own, RAM images in /dev/shm. Root only; the lab removes whatever a failed
// test leaves behind, and only that.
#include "Platform/testing/disk_image_lab.h"
#include "Platform/testing/foreign_tree.h"
#include "Platform/tools/common/disk_tool.h"
#include "platform/child_process.h"
#include "platform/volumes.h"

#include <gtest/gtest.h>

#include <fcntl.h>
#include <fstream>
#include <sys/stat.h>
#include <sys/statvfs.h>
#include <unistd.h>

using namespace platform;
using platform::testing::DiskImageLab;
using platform::testing::readTextFile;
using platform::testing::TempDir;
using platform::testing::writeTextFile;
namespace fs = std::filesystem;

namespace {

const fs::path kTools = fs::path(HIVELO_BINARY_DIR) / "libexec" / "hivelo";

// status stays −1 unless the child runs to its end and reports a termination status.
struct ToolRun {
    int status = -1;
    std::string out, err;
};

ToolRun run(const fs::path& program, std::vector<std::string> arguments,
            std::optional<std::map<std::string, std::string>> environment = std::nullopt) {
    ToolRun result;
    ChildProcess child(SpawnOptions{program, std::move(arguments), std::nullopt, std::move(environment)});
    EXPECT_TRUE(child.launch());
    // Each chunk of output is appended to out or err by stream, so the two stay apart. The third
    // callback argument is ignored.
    result.status = child.readUntilExit([&](OutputStream stream, std::string_view bytes, bool) {
                              (stream == OutputStream::standardOutput ? result.out : result.err).append(bytes);
                          })
                        .terminationStatus();
    return result;
}

ToolRun hdiutil(std::vector<std::string> arguments) { return run(kTools / "hdiutil", std::move(arguments)); }
ToolRun diskutil(std::vector<std::string> arguments) { return run(kTools / "diskutil", std::move(arguments)); }

// Formats a run for failure messages: its exit status, then stdout and stderr.
std::string text(const ToolRun& r) { return "status " + std::to_string(r.status) + "\nout: " + r.out + "\nerr: " + r.err; }

// "/dev/loop3\text4\t/where/it/is\n" or "/dev/loop3\n".
std::pair<std::string, std::string> attachedAt(const ToolRun& r) {
    // Only the first output line is read. "/dev/loop3\text4\t/mnt/A" gives {"/dev/loop3",
    // "/mnt/A"} and "/dev/loop3" gives {"/dev/loop3", ""}. A line with only one tab also gives an
    // empty second part.
    std::string line = r.out.substr(0, r.out.find('\n'));
    auto tab = line.find('\t');
    if (tab == std::string::npos) return {line, ""};
    auto second = line.find('\t', tab + 1);
    return {line.substr(0, tab), second == std::string::npos ? "" : line.substr(second + 1)};
}

std::int64_t allocatedBytes(const fs::path& file) {
    struct stat st{};
    // st_blocks counts 512-byte units, so this is the space actually allocated, not the file size.
    // It returns −1 when stat fails.
    return ::stat(file.c_str(), &st) == 0 ? static_cast<std::int64_t>(st.st_blocks) * 512 : -1;
}

// Writes `megabytes` MiB of non-zero bytes and makes sure they reach the image.
void writeFile(const fs::path& file, int megabytes) {
    int fd = ::open(file.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
    ASSERT_GE(fd, 0);
    // 1 MiB of the byte 0x5A is written once per megabyte. A failed ASSERT leaves only this
    // helper; the test body goes on.
    std::string block(1 << 20, '\x5A');
    for (int i = 0; i < megabytes; ++i) ASSERT_EQ(::write(fd, block.data(), block.size()), static_cast<ssize_t>(block.size()));
    ASSERT_EQ(::fsync(fd), 0);
    ::close(fd);
}

int imagesAt(const std::string& infoPlist, const std::string& imagePath) {
    int count = 0;
    // Counts occurrences of "<string>path</string>" in the plist. Moving on by one after each hit
    // stops the same match being counted twice, so "1" means the image is listed once.
    for (std::size_t at = 0; (at = infoPlist.find("<string>" + imagePath + "</string>", at)) != std::string::npos; ++at)
        ++count;
    return count;
}

// Declares the lab in the caller's scope and skips the test when the lab cannot run. It must stand
// as a statement in a test body, because GTEST_SKIP returns from it.
#define OPEN_LAB(lab)                                                  \
    DiskImageLab lab(kTools);                                          \
    if (!lab.available()) GTEST_SKIP() << lab.unavailableReason()

}  // namespace

TEST(DiskImageStandIns, ABundleIsCreatedMountedCompactedAndKeepsItsFiles) {
    OPEN_LAB(lab);
    const fs::path bundle = lab.disksFolder() / "Work.sparsebundle";
    const fs::path image = bundle / "image.ext4";

    // "1g" must become 1 << 30 bytes in the bundle's info and in image.ext4. The image may take
    // less than 100 MiB on disk.
    auto created = hdiutil({"create", "-size", "1g", "-type", "SPARSEBUNDLE", "-fs", "APFS", "-volname", "Work Disk",
                            bundle.string()});
    ASSERT_EQ(created.status, 0) << text(created);
    EXPECT_EQ(created.out, "created: " + bundle.string() + "\n");
    auto info = disktool::readBundleInfo(bundle);
    ASSERT_TRUE(info);
    EXPECT_EQ(info->sizeBytes, 1LL << 30);
    EXPECT_EQ(fs::file_size(image), 1ULL << 30);
    EXPECT_LT(allocatedBytes(image), 100LL << 20) << "the image is sparse";

    auto attached = hdiutil({"attach", bundle.string()});
    ASSERT_EQ(attached.status, 0) << text(attached);
    const auto [device, mountPoint] = attachedAt(attached);
    EXPECT_EQ(device.rfind("/dev/loop", 0), 0u) << attached.out;
    // The volume is mounted in a folder named after -volname under the lab's own volumes root.
    EXPECT_EQ(mountPoint, (lab.volumesRoot() / "Work Disk").string());
    EXPECT_TRUE(isMountedFolderBelow(lab.volumesRoot(), mountPoint));

    writeTextFile(fs::path(mountPoint) / "note.txt", "kept across detach and compact");
    // 96 MiB are written and later deleted, so compaction has more than the 64 MiB checked below
    // to give back.
    writeFile(fs::path(mountPoint) / "big.bin", 96);

    // Attaching again gives the same device: never a second loop device over one file system.
    auto again = hdiutil({"attach", bundle.string()});
    ASSERT_EQ(again.status, 0) << text(again);
    EXPECT_EQ(attachedAt(again), attachedAt(attached));
    auto listing = hdiutil({"info", "-plist"});
    ASSERT_EQ(listing.status, 0) << text(listing);
    EXPECT_EQ(imagesAt(listing.out, bundle.string()), 1) << listing.out;
    EXPECT_NE(listing.out.find("<string>" + mountPoint + "</string>"), std::string::npos) << listing.out;

    auto busy = hdiutil({"compact", bundle.string()});
    // Compaction is refused with status 1 while the bundle is attached.
    EXPECT_EQ(busy.status, 1) << text(busy);
    EXPECT_NE(busy.err.find("detach it first"), std::string::npos) << busy.err;

    fs::remove(fs::path(mountPoint) / "big.bin");
    auto detached = hdiutil({"detach", mountPoint});
    ASSERT_EQ(detached.status, 0) << text(detached);
    // Detaching by mount point prints the device's last path part, such as "loop3", in quotes.
    EXPECT_EQ(detached.out, "\"" + fs::path(device).filename().string() + "\" ejected.\n");
    EXPECT_FALSE(fs::exists(mountPoint)) << "the mount folder goes with the volume";
    EXPECT_EQ(lab.leftovers(), std::vector<std::string>{});

    const std::int64_t before = allocatedBytes(image);
    auto compacted = hdiutil({"compact", bundle.string()});
    ASSERT_EQ(compacted.status, 0) << text(compacted);
    const std::int64_t after = allocatedBytes(image);
    // Allocation must drop by more than 64 MiB of the 96 MiB that were freed.
    EXPECT_LT(after, before - (64LL << 20)) << "before " << before << ", after " << after;
    EXPECT_EQ(lab.leftovers(), std::vector<std::string>{}) << "compact attaches and mounts only for its own run";

    auto remounted = hdiutil({"attach", bundle.string()});
    ASSERT_EQ(remounted.status, 0) << text(remounted);
    const auto [device2, mountPoint2] = attachedAt(remounted);
    EXPECT_EQ(readTextFile(fs::path(mountPoint2) / "note.txt"), "kept across detach and compact");
    // note.txt survives the detach and the compaction; the deleted big.bin does not come back.
    EXPECT_FALSE(fs::exists(fs::path(mountPoint2) / "big.bin"));

    // Detaching by device path works as well as by mount point.
    auto byDevice = hdiutil({"detach", device2});
    ASSERT_EQ(byDevice.status, 0) << text(byDevice);
    EXPECT_EQ(lab.leftovers(), std::vector<std::string>{});
}

TEST(DiskImageStandIns, ARAMDiskIsAMemoryVolumeThatEjectTakesAway) {
    OPEN_LAB(lab);
    auto attached = hdiutil({"attach", "-nomount", "ram://131072"});
    ASSERT_EQ(attached.status, 0) << text(attached);
    const std::string device = attachedAt(attached).first;
    ASSERT_EQ(device.rfind("/dev/loop", 0), 0u) << attached.out;
    EXPECT_EQ(attachedAt(attached).second, "") << "not mounted before it is erased";
    // Two things are left while it is attached: the loop device and the RAM image behind it.
    ASSERT_EQ(lab.leftovers().size(), 2u);  // the loop device and its RAM image

    // Formats the bare device and mounts it at volumesRoot/Scratch.
    auto erased = diskutil({"erasevolume", "APFS", "Scratch", device});
    ASSERT_EQ(erased.status, 0) << text(erased);
    const fs::path mountPoint = lab.volumesRoot() / "Scratch";
    EXPECT_TRUE(isMountedFolderBelow(lab.volumesRoot(), mountPoint));
    struct statvfs space{};
    ASSERT_EQ(::statvfs(mountPoint.c_str(), &space), 0);
    const auto total = static_cast<std::int64_t>(space.f_blocks) * static_cast<std::int64_t>(space.f_frsize);
    EXPECT_GT(total, 48LL << 20);
    // The mounted file system's size must lie above 48 MiB and at most 64 MiB.
    EXPECT_LE(total, 64LL << 20);
    writeTextFile(mountPoint / "scratch.txt", "in memory");

    auto listing = hdiutil({"info", "-plist"});
    EXPECT_NE(listing.out.find("<string>ram://131072</string>"), std::string::npos) << listing.out;

    // Erasing it again would destroy the files on it.
    auto twice = diskutil({"erasevolume", "APFS", "Scratch", device});
    // The second erase is refused with status 1 and a reason mentioning "mounted", and the file on
    // it is kept.
    EXPECT_EQ(twice.status, 1) << text(twice);
    EXPECT_NE(twice.err.find("mounted"), std::string::npos) << twice.err;
    EXPECT_EQ(readTextFile(mountPoint / "scratch.txt"), "in memory");

    auto ejected = hdiutil({"detach", device});
    ASSERT_EQ(ejected.status, 0) << text(ejected);
    // Detaching a RAM disk also removes its mount folder and its RAM image.
    EXPECT_FALSE(fs::exists(mountPoint));
    EXPECT_EQ(lab.leftovers(), std::vector<std::string>{}) << "the RAM image and its memory are gone";
}

// Root with another user's volumes folder (NIVARO_VOLUMES_ROOT kept by sudo -E): no mount
// point of root's is made in it; the disk stays attached, unmounted, for its maker to eject.
TEST(DiskImageStandIns, NoVolumeIsMountedInAnotherUsersVolumesFolder) {
    OPEN_LAB(lab);
    fs::create_directories(lab.volumesRoot());
    // The volumes root now belongs to another user. Its listing is taken so the test can check
    // that nothing in it changes.
    platform::testing::giveAway(lab.volumesRoot());
    const auto before = platform::testing::treeListing(lab.volumesRoot());
    auto attached = hdiutil({"attach", "-nomount", "ram://131072"});
    ASSERT_EQ(attached.status, 0) << text(attached);
    const std::string device = attachedAt(attached).first;

    auto erased = diskutil({"erasevolume", "APFS", "Scratch", device});
    EXPECT_NE(erased.status, 0) << text(erased);
    // The erase fails, naming the folder and its owner, and the folder's tree stays as it was.
    EXPECT_NE(erased.err.find(lab.volumesRoot().string() + " belongs to"), std::string::npos) << erased.err;
    EXPECT_EQ(platform::testing::treeListing(lab.volumesRoot()), before);

    // The device is still attached, unmounted, and a detach removes it.
    ASSERT_EQ(hdiutil({"detach", device}).status, 0);
    EXPECT_EQ(lab.leftovers(), std::vector<std::string>{});
}

TEST(DiskImageStandIns, ImagesThatAreNotOurRAMDisksAreNeverErasedOrDetached) {
    OPEN_LAB(lab);
    // A bundle with a file on it, attached without a mount, as a RAM device would be.
    const fs::path bundle = lab.disksFolder() / "Keep.sparsebundle";
    ASSERT_EQ(hdiutil({"create", "-size", "1g", "-type", "SPARSEBUNDLE", "-fs", "APFS", "-volname", "Keep",
                       bundle.string()})
                  .status,
              0);
    auto mounted = hdiutil({"attach", bundle.string()});
    ASSERT_EQ(mounted.status, 0) << text(mounted);
    writeTextFile(fs::path(attachedAt(mounted).second) / "precious.txt", "still here");
    ASSERT_EQ(hdiutil({"detach", attachedAt(mounted).first}).status, 0);
    // The bundle is attached without a mount, so it looks like a bare RAM device, but its file
    // must survive every erase attempt.
    auto bare = hdiutil({"attach", "-nomount", bundle.string()});
    ASSERT_EQ(bare.status, 0) << text(bare);
    const std::string bundleDevice = attachedAt(bare).first;

    // A loop device the system made over some other file.
    const fs::path plain = lab.folder() / "plain.img";
    {
        // One zero byte is written and the file is then extended to 8 MiB, so losetup has a file
        // to attach.
        std::ofstream(plain).put('\0');
    }
    fs::resize_file(plain, 8 << 20);
    auto losetup = run(*disktool::findSystemTool("losetup"), {"--find", "--show", plain.string()});
    ASSERT_EQ(losetup.status, 0) << text(losetup);
    // losetup --show prints the device it picked on its first line.
    const std::string otherDevice = losetup.out.substr(0, losetup.out.find('\n'));

    const std::vector<std::pair<std::string, std::string>> refused{
        {bundleDevice, "not a RAM disk"},
        {otherDevice, "not a RAM disk"},
        {"/dev/null", "not a disk image's loop device"},
        {"/dev/loop-control", "not an attached disk image"},
        {"/dev/loop99999", "not an attached disk image"},
    };
    // Each refusal gives status 1, its own reason, and the phrase "nothing was written".
    for (const auto& [device, reason] : refused) {
        auto erase = diskutil({"erasevolume", "APFS", "Gone", device});
        EXPECT_EQ(erase.status, 1) << device << "\n" << text(erase);
        EXPECT_NE(erase.err.find(reason), std::string::npos) << device << ": " << erase.err;
        EXPECT_NE(erase.err.find("nothing was written"), std::string::npos) << erase.err;
    }
    auto detachOther = hdiutil({"detach", otherDevice});
    EXPECT_EQ(detachOther.status, 1) << text(detachOther);
    // Detach also refuses a loop device that is neither a sparse bundle nor a RAM disk.
    EXPECT_NE(detachOther.err.find("neither a sparse bundle nor a RAM disk"), std::string::npos) << detachOther.err;

    ASSERT_EQ(hdiutil({"detach", bundleDevice}).status, 0);
    auto again = hdiutil({"attach", bundle.string()});
    ASSERT_EQ(again.status, 0) << text(again);
    // precious.txt is still there after the refused erases.
    EXPECT_EQ(readTextFile(fs::path(attachedAt(again).second) / "precious.txt"), "still here");
    ASSERT_EQ(hdiutil({"detach", attachedAt(again).first}).status, 0);
    // Only the device made with losetup above is left, and the lab takes it away.
    EXPECT_EQ(lab.leftovers().size(), 1u);
}

TEST(DiskImageStandIns, VolumesOfTheSameNameGetFoldersOfTheirOwn) {
    OPEN_LAB(lab);
    // A folder of that name with something in it is never mounted over.
    writeTextFile(lab.volumesRoot() / "Twin" / "someone's file", "x");
    std::vector<std::string> mountPoints;
    for (const char* name : {"A.sparsebundle", "B.sparsebundle"}) {
        const fs::path bundle = lab.disksFolder() / name;
        ASSERT_EQ(hdiutil({"create", "-size", "1g", "-type", "SPARSEBUNDLE", "-fs", "APFS", "-volname", "Twin",
                           bundle.string()})
                      .status,
                  0);
        auto attached = hdiutil({"attach", bundle.string()});
        ASSERT_EQ(attached.status, 0) << text(attached);
        mountPoints.push_back(attachedAt(attached).second);
    }
    EXPECT_EQ(mountPoints, (std::vector<std::string>{(lab.volumesRoot() / "Twin 1").string(),
                                                      (lab.volumesRoot() / "Twin 2").string()}));
    for (const auto& mountPoint : mountPoints) EXPECT_EQ(hdiutil({"detach", mountPoint}).status, 0);
    // The file in the occupied folder is untouched after both volumes are detached.
    EXPECT_EQ(readTextFile(lab.volumesRoot() / "Twin" / "someone's file"), "x");
    EXPECT_EQ(lab.leftovers(), std::vector<std::string>{});
}

TEST(DiskImageStandIns, BadArgumentsAndImpossibleRequestsFailWithTheirReason) {
    OPEN_LAB(lab);
    const fs::path existing = lab.disksFolder() / "Existing.sparsebundle";
    fs::create_directories(existing);
    const fs::path notBundle = lab.disksFolder() / "Folder.sparsebundle";
    fs::create_directories(notBundle);
    writeTextFile(notBundle / "Info.plist", disktool::bundleInfoPlist(1LL << 30, "X"));  // but no image
    const std::string target = (lab.disksFolder() / "New.sparsebundle").string();
    // changed holds flag and value pairs, and each value replaces the one after the matching flag.
    // create({"-size", "0g"}) gives the full create command with "0g" in place of "1g".
    auto create = [&](std::vector<std::string> changed) {
        std::vector<std::string> a{"create", "-size", "1g", "-type", "SPARSEBUNDLE", "-fs", "APFS", "-volname", "New", target};
        for (std::size_t i = 0; i + 1 < changed.size(); i += 2)
            for (std::size_t k = 0; k + 1 < a.size(); ++k)
                if (a[k] == changed[i]) a[k + 1] = changed[i + 1];
        return a;
    };

    struct Case {
        const char* tool;
        std::vector<std::string> arguments;
        // Status 64 marks bad arguments; status 1 marks a request that was well formed but could
        // not be carried out.
        int status;
        const char* reason;
    };
    const std::vector<Case> cases{
        {"hdiutil", {}, 64, "no verb"},
        {"hdiutil", {"burn", "x"}, 64, "unsupported verb"},
        {"hdiutil", create({"-size", "0g"}), 64, "-size"},
        {"hdiutil", create({"-size", "512m"}), 64, "-size"},
        {"hdiutil", create({"-size", "8193g"}), 64, "-size"},
        {"hdiutil", create({"-type", "UDIF"}), 64, "SPARSEBUNDLE"},
        {"hdiutil", create({"-fs", "HFS+"}), 64, "APFS"},
        {"hdiutil", create({"-volname", "a/b"}), 64, "cannot name a volume"},
        {"hdiutil", {"create", "-size", "1g", "-type", "SPARSEBUNDLE", "-fs", "APFS", target}, 64, "-volname"},
        {"hdiutil", {"create", "-size", "1g", "-volname", "X", (lab.disksFolder() / "New.dmg").string()}, 64,
         ".sparsebundle"},
        {"hdiutil",
         {"create", "-size", "1g", "-type", "SPARSEBUNDLE", "-fs", "APFS", "-volname", "X", existing.string()},
         1,
         "File exists"},
        {"hdiutil",
         {"create", "-size", "1g", "-volname", "X", (lab.folder() / "missing" / "A.sparsebundle").string()},
         1,
         "No such file"},
        {"hdiutil", {"attach", lab.folder().string()}, 1, "not a sparse bundle"},
        {"hdiutil", {"attach", notBundle.string()}, 1, "holds no disk image file"},
        {"hdiutil", {"attach", existing.string()}, 1, "holds no readable Info.plist"},
        {"hdiutil", {"attach", (lab.disksFolder() / "Nope.sparsebundle").string()}, 1, "No such file"},
        {"hdiutil", {"attach", "ram://131072"}, 64, "-nomount"},
        {"hdiutil", {"attach", "-nomount", "ram://0"}, 64, "ram://<sectors>"},
        {"hdiutil", {"attach", "-nomount", "ram://12x"}, 64, "ram://<sectors>"},
        {"hdiutil", {"attach", "-nomount", "ram://99999999999999"}, 64, "ram://<sectors>"},
        {"hdiutil", {"detach", "/dev/loop99999"}, 1, "not an attached disk image"},
        {"hdiutil", {"detach", lab.volumesRoot().string()}, 1, "not an attached disk image"},
        {"hdiutil", {"compact", notBundle.string()}, 1, "holds no disk image file"},
        {"hdiutil", {"info"}, 64, "-plist"},
        {"diskutil", {"erasevolume", "APFS", "X"}, 64, "needs a format"},
        {"diskutil", {"erasevolume", "HFS+", "X", "/dev/loop0"}, 64, "not supported"},
        {"diskutil", {"erasevolume", "APFS", "../X", "/dev/loop0"}, 64, "cannot name a volume"},
        {"diskutil", {"list"}, 64, "unsupported verb"},
    };
    for (const auto& c : cases) {
        auto result = run(kTools / c.tool, c.arguments);
        EXPECT_EQ(result.status, c.status) << ::testing::PrintToString(c.arguments) << "\n" << text(result);
        EXPECT_NE(result.err.find(c.reason), std::string::npos) << ::testing::PrintToString(c.arguments) << "\n" << result.err;
        // A refusal writes nothing to stdout.
        EXPECT_TRUE(result.out.empty()) << result.out;
    }
    // No bundle is created by any failed create, and the existing empty bundle folder is left
    // empty.
    EXPECT_FALSE(fs::exists(target));
    EXPECT_TRUE(fs::is_empty(existing)) << "an existing bundle is left as it was";
    EXPECT_EQ(lab.leftovers(), std::vector<std::string>{});
}

TEST(DiskImageStandIns, WithoutRootOrUdisksEveryChangeIsRefusedAndNothingChanges) {
    OPEN_LAB(lab);
    const fs::path setpriv = "/usr/bin/setpriv";
    if (!fs::exists(setpriv)) GTEST_SKIP() << "setpriv is missing";
    // A folder that user could write to, so only the tool's own refusal keeps it empty.
    TempDir open;
    // The folder is world-writable with the sticky bit, so only the tools' own refusal keeps it
    // empty.
    fs::permissions(open.path(), fs::perms::all | fs::perms::sticky_bit);
    TempDir emptyPath;  // no udisksctl on this search path
    const std::string bundle = (open.path() / "Mine.sparsebundle").string();
    const std::vector<std::vector<std::string>> runs{
        {"hdiutil", "create", "-size", "1g", "-type", "SPARSEBUNDLE", "-fs", "APFS", "-volname", "Mine", bundle},
        {"hdiutil", "attach", bundle},
        {"hdiutil", "attach", "-nomount", "ram://131072"},
        {"hdiutil", "detach", "/dev/loop0"},
        {"hdiutil", "compact", bundle},
        {"diskutil", "erasevolume", "APFS", "Mine", "/dev/loop0"},
    };
    for (const auto& command : runs) {
        // setpriv runs each tool as uid and gid 65534 with no supplementary groups. PATH is set to
        // an empty folder so no udisksctl can be found.
        std::vector<std::string> arguments{"--reuid=65534", "--regid=65534", "--clear-groups",
                                           (kTools / command[0]).string()};
        arguments.insert(arguments.end(), command.begin() + 1, command.end());
        auto result = run(setpriv, arguments, std::map<std::string, std::string>{{"PATH", emptyPath.path().string()}});
        // Statuses 126 and 127 mean the tool could not be run at all in this setting, so the test
        // is skipped.
        if (result.status == 126 || result.status == 127) GTEST_SKIP() << "the stand-ins cannot run as nobody here: " << result.err;
        EXPECT_EQ(result.status, 1) << ::testing::PrintToString(command) << "\n" << text(result);
        EXPECT_NE(result.err.find("need root (losetup and mount) or udisksctl"), std::string::npos) << result.err;
        // Every change must be refused with status 1, name both routes it needs, and say that
        // nothing was changed.
        EXPECT_NE(result.err.find("nothing was changed"), std::string::npos) << result.err;
    }
    EXPECT_TRUE(fs::is_empty(open.path()));
    EXPECT_EQ(lab.leftovers(), std::vector<std::string>{});

    // Reading the list needs no privilege.
    auto info = run(setpriv, {"--reuid=65534", "--regid=65534", "--clear-groups", (kTools / "hdiutil").string(), "info", "-plist"},
                    std::map<std::string, std::string>{{"PATH", emptyPath.path().string()}});
    // Listing attached images with info -plist succeeds without privilege and prints an images
    // key.
    EXPECT_EQ(info.status, 0) << text(info);
    EXPECT_NE(info.out.find("<key>images</key>"), std::string::npos) << info.out;
}
