/*
 * Tests Linux volume discovery from several sides: the mountinfo parser and its helpers,
 * LinuxVolumes reading a fixture tree of proc, sys and dev through KernelRoots, the same class
 * against the running machine, a scriptable fake, and the mapping of paths to volume folders below
 * udisks-style roots. The fixture tests build sysfs links and labels first, then write mountinfo,
 * then construct LinuxVolumes on roots(). Each later call reads those files again, so removing
 * files between calls shows the fallbacks. The real-machine tests only compare against statvfs and
 * the machine's own mountinfo, retrying or skipping where other processes or privileges get in the
 * way.
 */
#include "Platform/src/linux/volumes.h"
#include "Platform/testing/fake_volumes.h"
#include "Platform/testing/test_support.h"
#include "platform/paths.h"
#include "support/Elapsed.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <condition_variable>
#include <fstream>
#include <cstring>
#include <mutex>
#include <optional>
#include <sstream>
#include <sys/mount.h>
#include <sys/statvfs.h>
#include <system_error>
#include <thread>
#include <vector>

using namespace platform;
using platform::testing::TempDir;
using platform::testing::writeTextFile;

namespace {

// Parent folders come first because create_symlink fails when the link's folder is missing; the
// target is stored as given, so a relative target resolves from the link's own folder.
void symlinkTo(const std::string& target, const std::filesystem::path& link) {
    std::filesystem::create_directories(link.parent_path());
    std::filesystem::create_symlink(target, link);
}

// A failing statvfs only records a non-fatal failure naming the path, and the caller then gets the
// zero-filled struct.
struct statvfs statvfsOf(const std::filesystem::path& p) {
    struct statvfs st{};
    EXPECT_EQ(statvfs(p.c_str(), &st), 0) << p;
    return st;
}

}  // namespace

// Of the seven lines only four parse: a line without the " - " separator, one with nothing after
// it and one whose mount id is not a number are dropped. A line missing only the super options is
// kept with those options empty.
TEST(MountInfoParser, ReadsFieldsAroundTheOptionalOnes) {
    auto entries = mounts::parseMountInfo(
        "27 1 254:0 / / rw,relatime shared:1 master:2 - ext4 /dev/vda rw,discard\n"
        "40 27 8:17 / /media/me/My\\040Disk rw,nosuid - vfat /dev/sdb1 rw,fmask=0022\n"
        "41 27 0:45 /sub /mnt/x ro - btrfs /dev/nvme0n1p3 ro,subvol=/sub\n"
        "42 27 8:1 / /no/separator rw ext4 /dev/sda1 rw\n"
        "43 27 8:1 / /short rw -\n"
        "x 27 8:1 / /bad/id rw - ext4 /dev/sda1 rw\n"
        "44 27 8:2 / /no/super rw - ext4 /dev/sda2");
    ASSERT_EQ(entries.size(), 4u);
    // The optional fields "shared:1 master:2" between the mount options and the separator are
    // skipped, so the file system type is still read as ext4.
    EXPECT_EQ(entries[0], (mounts::MountInfoEntry{27, 1, 254, 0, "/", "/", "rw,relatime", "ext4", "/dev/vda", "rw,discard"}));
    // The octal escape \040 in a mount point decodes to a space.
    EXPECT_EQ(entries[1].mountPoint, "/media/me/My Disk");
    EXPECT_EQ(entries[1].filesystemType, "vfat");
    EXPECT_EQ(entries[2].root, "/sub");
    EXPECT_EQ(entries[2].major, 0u);
    EXPECT_EQ(entries[2].minor, 45u);
    EXPECT_EQ(entries[3].mountPoint, "/no/super");
    EXPECT_EQ(entries[3].superOptions, "");
}

// Read-only means some whole comma-separated option equals "ro", wherever it stands;
// "rootflags=ro" and "errors=remount-ro" only contain it inside a longer option.
TEST(MountInfoParser, OptionsLabelsAndHiddenMounts) {
    struct {
        const char* options;
        bool readOnly;
    } options[] = {{"ro", true}, {"rw,ro", true}, {"ro,relatime", true}, {"rw,relatime", false},
                   {"rootflags=ro", false}, {"", false}, {"errors=remount-ro", false}};
    for (const auto& o : options) EXPECT_EQ(mounts::optionsSayReadOnly(o.options), o.readOnly) << o.options;

    // \xHH escapes decode with either letter case; an escape with bad hex digits or too few digits
    // is kept as written.
    EXPECT_EQ(mounts::unescapeUdev("My\\x20Disk"), "My Disk");
    EXPECT_EQ(mounts::unescapeUdev("a\\x2fb\\x2F"), "a/b/");
    EXPECT_EQ(mounts::unescapeUdev("bad\\xZZ\\x2"), "bad\\xZZ\\x2");

    // Hidden mounts match by whole path components at the top of the tree, so "/bootstrap" and
    // "/media/me/efi" stay visible.
    for (const char* hidden : {"/boot", "/boot/efi", "/efi"}) EXPECT_TRUE(mounts::isHiddenSystemMount(hidden)) << hidden;
    for (const char* shown : {"/", "/bootstrap", "/home", "/media/me/efi"})
        EXPECT_FALSE(mounts::isHiddenSystemMount(shown)) << shown;
}

// A fixture tree of mountinfo, sysfs and /dev/disk/by-label, with mount points that are real
// folders in the test's temporary directory.
class VolumeFixtureTree : public ::testing::Test {
protected:
    // The three roots stand for proc, sys and dev, all below the temporary directory.
    KernelRoots roots() const { return {dir_ / "proc", dir_ / "sys", dir_ / "dev"}; }

    // A block device as sysfs shows it; `devicePath` below sys/devices.
    void block(const std::string& name, const std::string& id, const std::string& devicePath, bool partition) {
        // The dev file holds "major:minor" as sysfs writes it; a partition gets a partition file
        // as well.
        auto device = dir_ / "sys/devices" / devicePath;
        writeTextFile(device / "dev", id + "\n");
        if (partition) writeTextFile(device / "partition", "1\n");
        // Both links use "../../devices/...", which resolves from sys/dev/block and from
        // sys/class/block alike to the device folder.
        symlinkTo("../../devices/" + devicePath, dir_ / "sys/dev/block" / id);
        symlinkTo("../../devices/" + devicePath, dir_ / "sys/class/block" / name);
    }
    void label(const std::string& escaped, const std::string& name) {
        // As udev does, the label link points at ../../<name>, that is dev/<name>, and its name
        // carries \xHH escapes.
        symlinkTo("../../" + name, dir_ / "dev/disk/by-label" / escaped);
    }
    std::string mountPoint(const std::string& name) {
        // The folder is real, so statvfs on the mount point succeeds; mnt/missing is never created
        // this way.
        std::filesystem::create_directories(dir_ / "mnt" / name);
        return (dir_ / "mnt" / name).string();
    }

    TempDir dir_;
};

TEST_F(VolumeFixtureTree, ListsWritableBlockFilesystemsWithLabelsAndRemovableFlag) {
    block("vda", "254:0", "pci0000:00/virtio1/block/vda", false);
    // Only the whole disks get a removable file; the partitions below them have none of their own.
    writeTextFile(dir_ / "sys/devices/pci0000:00/virtio1/block/vda/removable", "0\n");
    block("vda1", "254:1", "pci0000:00/virtio1/block/vda/vda1", true);
    block("vda2", "254:2", "pci0000:00/virtio1/block/vda/vda2", true);
    block("vda5", "254:5", "pci0000:00/virtio1/block/vda/vda5", true);
    block("sdb", "8:16", "pci0000:00/usb1/1-1/host6/block/sdb", false);
    block("sdb1", "8:17", "pci0000:00/usb1/1-1/host6/block/sdb/sdb1", true);
    block("sdc", "8:32", "pci0000:00/ata2/host2/block/sdc", false);
    writeTextFile(dir_ / "sys/devices/pci0000:00/ata2/host2/block/sdc/removable", "1\n");
    label("Sys\\x20Root", "vda1");
    label("USB\\x20STICK", "sdb1");
    writeTextFile(dir_ / "dev/vda5", "");  // btrfs reports an anonymous device; its source names the disk
    // A plain file, which mount 9 below bind-mounts onto itself.
    writeTextFile(dir_ / "hosts", "");

    auto data = mountPoint("data"), usb = mountPoint("usb"), card = mountPoint("card"), ro = mountPoint("ro"),
         ro2 = mountPoint("ro2"), tmp = mountPoint("tmp"), btrfs = mountPoint("btrfs");
    std::string hosts = (dir_ / "hosts").string();
    // Excluded below: 5 is read-only in its mount options, 6 in its super options, 7 is tmpfs, 9
    // is mounted on a file, 10 is /boot and 11 has no folder. Mount 12 lies over mount 2 on the
    // same folder.
    writeTextFile(dir_ / "proc/self/mountinfo",
                  "1 0 254:1 / / rw - ext4 /dev/vda1 rw\n"
                  "2 1 254:2 / " + data + " rw,relatime shared:1 - ext4 /dev/vda2 rw\n"
                  "3 1 8:17 / " + usb + " rw,nosuid - vfat /dev/sdb1 rw\n"
                  "4 1 8:32 / " + card + " rw - exfat /dev/sdc rw\n"
                  "5 1 254:2 / " + ro + " ro - ext4 /dev/vda2 ro\n"
                  "6 1 254:2 / " + ro2 + " rw - ext4 /dev/vda2 ro\n"
                  "7 1 0:45 / " + tmp + " rw - tmpfs tmpfs rw\n"
                  "8 1 0:46 /@home " + btrfs + " rw - btrfs /dev/vda5 rw,subvol=/@home\n"
                  "9 1 254:1 /etc/hosts " + hosts + " rw - ext4 /dev/vda1 rw\n"
                  "10 1 254:1 /boot /boot rw - ext4 /dev/vda1 rw\n"
                  "11 1 254:9 / " + (dir_ / "mnt/missing").string() + " rw - ext4 /dev/vda9 rw\n"
                  "12 2 254:2 / " + data + " rw - xfs /dev/vda2 rw\n");

    LinuxVolumes v(roots());
    auto list = v.mountedVolumes();
    std::vector<std::string> paths;
    for (const auto& vol : list) paths.push_back(vol.mountPath);
    ASSERT_EQ(paths, (std::vector<std::string>{"/", data, usb, card, btrfs}));

    EXPECT_EQ(list[0].name, "Sys Root");
    // vda1 is internal: its disk vda says 0 in its removable file and its device path runs through
    // no USB.
    EXPECT_EQ(list[0].isInternal, true);
    EXPECT_EQ(list[1].filesystemType, "xfs") << "the later mount on the same point is the visible one";
    EXPECT_FALSE(list[1].name);
    EXPECT_EQ(list[2].name, "USB STICK");
    EXPECT_EQ(list[2].isInternal, false) << "on USB";
    EXPECT_EQ(list[3].isInternal, false) << "removable";
    EXPECT_EQ(list[4].isInternal, true);
    // The anonymous device 0:46 names no disk, so the device comes from the mount's source,
    // /dev/vda5.
    EXPECT_EQ(list[4].device, "/dev/vda5");
    for (const auto& vol : list) {
        EXPECT_EQ(vol.isReadOnly, false);
        auto st = statvfsOf(vol.mountPath);
        // Total bytes are blocks times fragment size; for "/" this is the real root of the
        // machine.
        EXPECT_EQ(vol.totalBytes, static_cast<std::int64_t>(st.f_blocks * st.f_frsize)) << vol.mountPath;
        // Both available figures are expected to be equal.
        EXPECT_EQ(vol.availableBytes, vol.importantAvailableBytes);
    }
    // The root name is the label linked to vda1, the device mounted at "/".
    EXPECT_EQ(v.rootVolumeName(), "Sys Root");

    std::filesystem::remove_all(dir_ / "dev/disk");
    // Without by-label links the name falls back to "Root".
    EXPECT_EQ(v.rootVolumeName(), "Root");
    std::filesystem::remove(dir_ / "proc/self/mountinfo");
    // Without mountinfo the list is empty, not an error, and the root name still falls back.
    EXPECT_TRUE(v.mountedVolumes().empty());
    EXPECT_EQ(v.rootVolumeName(), "Root");
}

// Free space on "/" can change between the two statvfs calls around capacity(), so only an attempt
// where f_bavail held still is compared, at most five times. For example, 1000 blocks of 4096
// bytes give 4096000 total bytes.
TEST(VolumesReal, CapacityEqualsStatvfs) {
    LinuxVolumes v;
    bool matched = false;
    for (int attempt = 0; attempt < 5 && !matched; ++attempt) {
        auto before = statvfsOf("/");
        auto cap = v.capacity("/");
        auto after = statvfsOf("/");
        ASSERT_TRUE(cap);
        if (before.f_bavail != after.f_bavail) continue;
        EXPECT_EQ(cap->totalBytes, static_cast<std::int64_t>(before.f_blocks * before.f_frsize));
        EXPECT_EQ(cap->availableBytes, static_cast<std::int64_t>(before.f_bavail * before.f_frsize));
        EXPECT_EQ(cap->importantAvailableBytes, cap->availableBytes);
        matched = true;
    }
    EXPECT_TRUE(matched) << "free space never held still";
    TempDir dir;
    // A path that does not exist has no capacity.
    EXPECT_FALSE(v.capacity(dir / "missing"));
}

TEST(VolumesReal, MountedVolumesAreWritableFoldersWithTheirCapacity) {
    LinuxVolumes v;
    auto list = v.mountedVolumes();
    for (const auto& vol : list) {
        SCOPED_TRACE(vol.mountPath);
        EXPECT_FALSE(mounts::isHiddenSystemMount(vol.mountPath));
        EXPECT_EQ(vol.isReadOnly, false);
        ASSERT_TRUE(vol.totalBytes);
        EXPECT_GT(*vol.totalBytes, 0);
        // Other programs mount and unmount their own volumes meanwhile; "/" stays put.
        if (vol.mountPath == "/") {
            auto st = statvfsOf("/");
            EXPECT_EQ(*vol.totalBytes, static_cast<std::int64_t>(st.f_blocks * st.f_frsize));
            EXPECT_EQ(st.f_flag & ST_RDONLY, 0u);
        }
    }
    // The root filesystem of a disk-backed machine is a writable block device.
    std::ifstream mountinfo("/proc/self/mountinfo");
    std::stringstream text;
    text << mountinfo.rdbuf();
    bool rootOnBlock = false;
    // Reads the machine's own mountinfo to decide whether "/" is a writable block mount: a source
    // starting with /dev/ and "ro" in neither option list. A later "/" entry overwrites an earlier
    // one.
    for (const auto& e : mounts::parseMountInfo(text.str()))
        if (e.mountPoint == "/")
            rootOnBlock = e.source.rfind("/dev/", 0) == 0 && !mounts::optionsSayReadOnly(e.mountOptions) &&
                          !mounts::optionsSayReadOnly(e.superOptions);
    const bool rootListed =
        std::any_of(list.begin(), list.end(), [](const MountedVolume& m) { return m.mountPath == "/"; });
    // A root that is no writable block filesystem (overlay, tmpfs, read-only) is no place for pools.
    EXPECT_EQ(rootListed, rootOnBlock);
}

TEST(VolumesReal, RootVolumeNameIsALabelOfThisMachineElseRoot) {
    std::vector<std::string> labels;
    std::error_code error;
    // The error_code overload makes a missing by-label folder yield no entries instead of
    // throwing.
    for (const auto& entry : std::filesystem::directory_iterator("/dev/disk/by-label", error))
        labels.push_back(mounts::unescapeUdev(entry.path().filename().string()));
    const auto name = LinuxVolumes().rootVolumeName();
    if (labels.empty()) {
        EXPECT_EQ(name, "Root");
    } else {
        EXPECT_TRUE(name == "Root" || std::find(labels.begin(), labels.end(), name) != labels.end()) << name;
    }
}

TEST(VolumesReal, MountWatchSeesAMountAndCanStopItself) {
    TempDir dir;
    auto target = dir / "m";
    std::filesystem::create_directories(target);

    std::mutex m;
    std::condition_variable cv;
    int changes = 0;
    std::unique_ptr<MountChangeWatch> watch;
    LinuxVolumes v;
    {
        // The lock is held while the watch is created, so a callback that fires early waits until
        // `watch` is assigned before calling stop() through it.
        std::lock_guard lock(m);
        watch = v.watchMountChanges([&] {
            std::lock_guard lock(m);
            ++changes;
            watch->stop();  // from the watch's own thread: must not wait for itself
            cv.notify_all();
        });
    }
    ASSERT_TRUE(watch);
    // Mounting needs privileges; without them the test is skipped rather than failed.
    if (mount("hivelo-test", target.c_str(), "tmpfs", 0, "size=1m") != 0)
        GTEST_SKIP() << "cannot mount here: " << std::strerror(errno);
    {
        std::unique_lock lock(m);
        cv.wait_for(lock, std::chrono::seconds(5), [&] { return changes > 0; });
    }
    // This unmount is a second change, and the watch, already stopped, must not report it.
    umount2(target.c_str(), MNT_DETACH);
    EXPECT_EQ(changes, 1);
    // Destroying the watch after it stopped itself must neither hang nor call the callback again.
    watch.reset();
    EXPECT_EQ(changes, 1) << "no call after the watch stopped itself";
}

TEST(VolumesReal, MountWatchStopsPromptlyWhileItWaits) {
    LinuxVolumes v;
    auto watch = v.watchMountChanges([] {});
    ASSERT_TRUE(watch);
    std::this_thread::sleep_for(std::chrono::milliseconds(100));  // into its wait for a change
    // The watch is destroyed while it blocks waiting for a change and must return within
    // kPromptSeconds.
    EXPECT_LT(elapsed::secondsTaken([&] { watch.reset(); }), elapsed::kPromptSeconds);
}

TEST(VolumesFake, ScriptsCapacitiesAndMountChanges) {
    platform::testing::FakeVolumes fake;
    fake.setCapacity("/", VolumeCapacity{100, 10, 10});
    fake.setCapacity("/media/me/Disk/", std::nullopt);
    // A path takes the capacity of the deepest scripted folder holding it, and "/" holds every
    // absolute path.
    EXPECT_EQ(fake.capacity("/home/me"), (VolumeCapacity{100, 10, 10}));
    EXPECT_FALSE(fake.capacity("/media/me/Disk/pools")) << "a failing volume";
    // Folders match by whole components, so "Diskette" is not inside "Disk" and falls back to "/".
    EXPECT_EQ(fake.capacity("/media/me/Diskette"), (VolumeCapacity{100, 10, 10}));

    int changes = 0;
    auto a = fake.watchMountChanges([&] { ++changes; });
    auto b = fake.watchMountChanges([&] { changes += 10; });
    fake.simulateMountChange();
    // Every live watch is called on each change: 1 + 10 = 11.
    EXPECT_EQ(changes, 11);
    b.reset();
    fake.simulateMountChange();
    // After b is destroyed only a is called, giving 12, and only one watch is counted.
    EXPECT_EQ(changes, 12);
    EXPECT_EQ(fake.activeWatches(), 1);
    fake.setWatchFails(true);
    // With failures switched on, creating a watch yields no watch.
    EXPECT_FALSE(fake.watchMountChanges([] {}));
}

// sysfs files claim 4096 bytes whatever they hold: the fixture's files here are links into this
// machine's sysfs, so the device number and the removable flag are read as the kernel gives them.
TEST_F(VolumeFixtureTree, SysfsFilesAreReadForWhatTheyHold) {
    // A real sysfs file holding "1", for the removable flag, and a real block device's number.
    std::optional<std::filesystem::path> one;
    // A real block device's dev file and the "major:minor" it holds.
    std::optional<std::pair<std::filesystem::path, std::string>> dev;
    std::error_code error;
    for (const auto& entry : std::filesystem::directory_iterator("/sys/class/block", error)) {
        std::ifstream ioStats(entry.path() / "queue" / "iostats"), number(entry.path() / "dev");
        std::string flag, id;
        // A device without queue/iostats fails getline, so it is passed over.
        if (!one && std::getline(ioStats, flag) && flag == "1") one = entry.path() / "queue" / "iostats";
        if (!dev && std::getline(number, id) && !id.empty()) dev = {entry.path() / "dev", id};
    }
    if (!one || !dev) GTEST_SKIP() << "no block device in sysfs here";
    const std::string id = dev->second;

    // A btrfs-like mount: an anonymous device number, so the device comes from its source's name;
    // that node is no device here, so only sysfs can say which device it is.
    const std::string devicePath = "pci0000:00/ata9/host9/block/sdz";
    // Linking the fixture's files to the real sysfs files makes them report the kernel's size, not
    // their contents' size.
    symlinkTo(dev->first.string(), dir_ / "sys/devices" / devicePath / "dev");
    symlinkTo(one->string(), dir_ / "sys/devices" / devicePath / "removable");
    // The links are named after the real device number, so that number resolves to the fixture's
    // sdz.
    symlinkTo("../../devices/" + devicePath, dir_ / "sys/dev/block" / id);
    symlinkTo("../../devices/" + devicePath, dir_ / "sys/class/block/sdz");
    // An empty regular file, no device node, so the device is known only from sysfs.
    writeTextFile(dir_ / "dev/sdz", "");
    label("Travel", "sdz");
    const std::string drive = mountPoint("drive");
    // The device number 0:77 is anonymous, so the source /dev/sdz has to name the disk.
    writeTextFile(dir_ / "proc/self/mountinfo", "5 1 0:77 / " + drive + " rw - btrfs /dev/sdz rw\n");

    const auto list = LinuxVolumes(roots()).mountedVolumes();
    ASSERT_EQ(list.size(), 1u) << "the device number was not read";
    EXPECT_EQ(list[0].name, "Travel");
    EXPECT_EQ(list[0].isInternal, false) << "the removable flag was not read";
}

// udisks2 mounts removable drives in /media/<user> (Debian, Ubuntu) or in /run/media/<user> (its
// own default: Fedora, Arch); NIVARO_VOLUMES_ROOT, when set, is the only root.
TEST(VolumesRoots, BothUdisksLayoutsAreKnownUnlessOverridden) {
    namespace fs = std::filesystem;
    // The user's name fills the last component of both default roots.
    const std::string user = paths::userName();
    {
        platform::testing::ScopedEnv unset("NIVARO_VOLUMES_ROOT", std::nullopt);
        EXPECT_EQ(paths::volumesRoots(), (std::vector<fs::path>{fs::path("/media") / user, fs::path("/run/media") / user}));
        // The first default root is the one volumesRoot() returns.
        EXPECT_EQ(paths::volumesRoot(), fs::path("/media") / user) << "where the disk-image stand-in mounts";
    }
    {
        platform::testing::ScopedEnv set("NIVARO_VOLUMES_ROOT", "/srv/drives");
        EXPECT_EQ(paths::volumesRoots(), std::vector<fs::path>{"/srv/drives"});
        EXPECT_EQ(paths::volumesRoot(), "/srv/drives");
    }

    TempDir dir;
    const auto roots = paths::volumesRootsBelow(dir.path());
    // volumesRootsBelow puts both default layouts under the given folder, in the same order as
    // volumesRoots.
    ASSERT_EQ(roots, (std::vector<fs::path>{dir / "media" / user, dir / "run" / "media" / user}));
    const fs::path debian = roots[0], udisks = roots[1];
    struct Case {
        fs::path path;
        std::optional<VolumeFolder> volume;
    };
    // A volume folder is a root plus the first component below it. Doubled or trailing slashes and
    // "." are normalised away, while ".." and paths outside every root give none. The root itself,
    // a sibling folder whose name merely begins like the root, and relative paths give none.
    const std::vector<Case> cases{
        {debian / "T7" / ".Hivelo-Pools" / "a.hivelo-pool", VolumeFolder{debian, debian / "T7"}},
        {udisks / "T7" / ".Hivelo-Pools" / "a.hivelo-pool", VolumeFolder{udisks, udisks / "T7"}},
        {udisks / "Samsung T7", VolumeFolder{udisks, udisks / "Samsung T7"}},
        {fs::path(udisks.string() + "//T7/"), VolumeFolder{udisks, udisks / "T7"}},
        {udisks / "." / "T7" / "x", VolumeFolder{udisks, udisks / "T7"}},
        {udisks, std::nullopt},
        {fs::path(udisks.string() + "/"), std::nullopt},
        {udisks / ".." / "other" / "T7", std::nullopt},
        {dir / "run" / "T7" / "x", std::nullopt},
        {fs::path(debian.string() + "-other") / "T7", std::nullopt},
        {"relative/media/T7", std::nullopt},
    };
    for (const Case& c : cases) EXPECT_EQ(volumeFolderOf(c.path, roots), c.volume) << c.path;
    // A root written with a trailing slash still matches.
    EXPECT_EQ(volumeFolderOf(debian / "T7" / "x", {fs::path(debian.string() + "/")}), (VolumeFolder{debian, debian / "T7"}))
        << "a root written with a slash at its end";
    // "/" is not accepted as a root, so nothing below it is a volume.
    EXPECT_FALSE(volumeFolderOf("/T7/x", {"/"})) << "the root folder is no volumes root";
}
