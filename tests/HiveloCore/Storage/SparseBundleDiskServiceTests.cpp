// The virtual-disk service against a scripted hdiutil: the tool runs it makes, in order, and
// what it makes of their answers.
#include "HiveloCore/Storage/DiskVolumeName.h"
#include "HiveloCore/Storage/SparseBundleDiskService.h"
#include "HiveloCore/Storage/StorageOperationCancelled.h"
#include "HiveloCore/Support/SaturatingArithmetic.h"
#include "Platform/src/linux/trash.h"
#include "Platform/testing/fake_journal.h"
#include "Platform/testing/scoped_tmpfs.h"
#include "Platform/testing/test_support.h"
#include "ScriptedDiskTools.h"
#include "platform/json.h"
#include "platform/property_list.h"
#include "platform/uuid.h"
#include "platform/paths.h"

#include <gtest/gtest.h>

#include <map>
#include <thread>
#include <unistd.h>

using namespace hivelo;
using hivelo::testing::ScriptedDiskTools;
using hivelo::testing::ScriptedImage;
using platform::testing::FakeJournal;
using platform::testing::readTextFile;
using platform::testing::ScopedEnv;
using platform::testing::ScopedHome;
using platform::testing::ScopedTmpfs;
using platform::testing::TempDir;
using platform::testing::writeTextFile;
namespace fs = std::filesystem;

namespace {

// Fixture for the service tests: fields are built in declaration order, so the home, the journal
// override and the temporary folders exist before `volumesRoot_` reads `dir_` and before
// `service_` is made.
class SparseBundleDiskServiceTest : public ::testing::Test {
protected:
    // A bundle as the stand-in makes it: Info.plist with the size, and an image file of `bytes`.
    static void makeBundle(const fs::path& bundle, std::int64_t sizeBytes, std::size_t bytes = 4096) {
        // The size is stored under the "size" key as bytes; the size-reading tests expect a
        // missing or non-integer entry to read as zero.
        writeTextFile(bundle / "Info.plist", platform::plist::toXML(platform::plist::Dictionary{{"size", sizeBytes}}));
        // Filling the image with real bytes makes the bundle take space on disk, so allocated-byte
        // checks have something above zero to measure.
        writeTextFile(bundle / "image.ext4", std::string(bytes, 'x'));
    }
    std::string canonical(const fs::path& p) const { return fs::canonical(p).string(); }
    // A folder that stands for a mounted volume (outside the volumes root, so its existence counts).
    fs::path mountFolder(const std::string& name) {
        // These folders live in a second temporary directory, apart from the `Volumes` folder
        // under `dir_` that the environment variable names as the volumes root.
        fs::path folder = mounts_.path() / name;
        fs::create_directories(folder);
        return folder;
    }

    // Whether the log says a disk was created or an existing one mounted.
    bool logged(const std::string& words) const {
        // Matches on a substring of any entry's message, so a test can check one phrase without
        // depending on the rest of the log line.
        for (const auto& entry : journal_.entries())
            if (entry.message.find(words) != std::string::npos) return true;
        return false;
    }

    ScopedHome home_;
    FakeJournal journal_;
    platform::ScopedOverride<platform::Journal> journalGuard_{journal_};
    TempDir dir_;
    TempDir mounts_;
    // Points the volumes root at a folder inside this test's temporary directory for the fixture's
    // lifetime; `dir_` must come earlier in the class so its path is ready here.
    ScopedEnv volumesRoot_{"NIVARO_VOLUMES_ROOT", (dir_.path() / "Volumes").string()};
    SparseBundleDiskService service_;
};

}  // namespace

TEST(DiskVolumeName, KeepsLettersNumbersUnderscoresAndHyphens) {
    // Each case gives the requested name, the fallback and the expected result. A name with
    // nothing left after filtering, or an empty name, yields the fallback.
    const std::vector<std::tuple<std::string, std::string, std::string>> cases{
        {"My Disk #1", "QuilDisk", "MyDisk1"},
        {"a b/c!d", "QuilDisk", "abcd"},
        {"   !!! ### ", "QuilDisk", "QuilDisk"},
        {"", "HiveloDisk", "HiveloDisk"},
        {"ÇalışmaDiski ğüşöİı", "QuilDisk", "ÇalışmaDiskiğüşöİı"},
        {"Résumé-2024_v2", "QuilDisk", "Résumé-2024_v2"},
        {"e\u0301t\u00e9", "QuilDisk", "e\u0301t\u00e9"},  // a letter with a combining accent stays whole
        {"disk٣٤", "QuilDisk", "disk٣٤"},                   // Arabic-Indic digits
        {"Диск 1", "QuilDisk", "Диск1"},
        {"abcdefghijklmnopqrstuvwxyzABCD", "QuilDisk", "abcdefghijklmnopqrstuvwx"},
        // Twenty-four characters, not bytes.
        {"şşşşşşşşşşşşşşşşşşşşşşşşşşşşşş", "QuilDisk", "şşşşşşşşşşşşşşşşşşşşşşşş"},
        {"bad\xFFutf8", "QuilDisk", "badutf8"},
    };
    // The requested name is streamed on failure, so a failing case can be told apart from the
    // others.
    for (const auto& [requested, fallback, expected] : cases)
        EXPECT_EQ(filteredDiskVolumeName(requested, fallback), expected) << requested;
}

// The accepted range is 2 to 8192 gigabytes inclusive, so 1 and 8193 sit just outside it, and 0
// and -5 cover zero and negative input.
TEST_F(SparseBundleDiskServiceTest, SizesOutsideTwoTo8192GigabytesTouchNothing) {
    for (std::int64_t size : {std::int64_t{1}, std::int64_t{0}, std::int64_t{-5}, std::int64_t{8193}}) {
        // A fresh scripted runner with an empty script: any tool run would be recorded, so an
        // empty call list proves the size check comes before any tool runs.
        ScriptedDiskTools tools;
        const fs::path folder = dir_ / "new-folder";
        try {
            service_.createAndMountVirtualDisk(folder, "Disk", size);
            ADD_FAILURE() << size << " was accepted";
        } catch (const SparseDiskError& error) {
            EXPECT_EQ(error.kind(), SparseDiskError::Kind::invalidSize);
            EXPECT_STREQ(error.what(), "Virtual ext4 disk size must be between 2 GB and 8 TB.");
        }
        // Rejection must not even create the target folder.
        EXPECT_FALSE(fs::exists(folder)) << size;
        EXPECT_TRUE(tools.calls().empty()) << size;
    }
}

// Runs at both range limits. For size 2 the expected create line says "2g" and the virtual size is
// 2 × kBytesPerGiB; for 8192 it says "8192g".
TEST_F(SparseBundleDiskServiceTest, CreatingRunsCreateThenAttachAndReportsTheMountedDisk) {
    for (std::int64_t size : {std::int64_t{2}, std::int64_t{8192}}) {
        // The nested folder does not exist yet, so creating the disk must also create its parent
        // folders.
        const fs::path folder = dir_ / ("disks-" + std::to_string(size)) / "nested";
        const fs::path bundle = folder / "MyDisk1.sparsebundle";
        const fs::path mounted = mountFolder("MyDisk1-" + std::to_string(size));
        ScriptedDiskTools tools;
        // Expected order: create, then a list query that shows nothing attached, then attach, then
        // a second query that shows the mounted image. The create step's effect writes the bundle,
        // since the scripted tool makes no files.
        tools.answer("hdiutil create -size " + std::to_string(size) + "g -type SPARSEBUNDLE -fs APFS -volname MyDisk1 " +
                         bundle.string(),
                     0, "created: " + bundle.string() + "\n", "",
                     [&] { makeBundle(bundle, size * kBytesPerGiB); })
            .info({})
            .answer("hdiutil attach " + bundle.string(), 0, "/dev/loop4\text4\t" + mounted.string() + "\n")
            .info({{bundle.string(), "/dev/loop4", {mounted.string()}}});
        bool created = false;
        const auto disk = service_.createAndMountVirtualDisk(folder, "My Disk #1", size, &created);
        // An empty mismatch list means every scripted answer was used, in order, with matching
        // arguments.
        EXPECT_EQ(tools.mismatches(), std::vector<std::string>{});
        EXPECT_TRUE(created);
        EXPECT_EQ(disk.id, canonical(bundle));
        EXPECT_EQ(disk.bundlePath, canonical(bundle));
        EXPECT_EQ(disk.name, "MyDisk1");
        EXPECT_EQ(disk.mountPath, mounted.string());
        EXPECT_EQ(disk.deviceNode, "/dev/loop4");
        EXPECT_TRUE(disk.isMounted);
        EXPECT_EQ(disk.virtualSizeBytes, size * kBytesPerGiB);
        // The reported size on disk is the same measure the static helper gives. It is above zero
        // because `makeBundle` wrote 4096 bytes.
        EXPECT_EQ(disk.actualDiskBytes, SparseBundleDiskService::directoryAllocatedBytes(bundle));
        EXPECT_GT(disk.actualDiskBytes, 0);
        // The folder holding the disk must end up with only owner read, write and execute; group
        // and other bits must be clear.
        EXPECT_EQ(fs::status(folder).permissions() & fs::perms::all, fs::perms::owner_all);
        EXPECT_TRUE(logged("Created the virtual disk MyDisk1"));
    }
}

// When a bundle already exists at the target, no create runs. The requested size of 50 is ignored
// in favour of the 7 GiB stored in the bundle's Info.plist.
TEST_F(SparseBundleDiskServiceTest, AnExistingBundleIsMountedNotCreatedAndKeepsItsOwnSize) {
    const fs::path bundle = dir_ / "QuilDisk.sparsebundle";
    makeBundle(bundle, 7 * kBytesPerGiB);
    const fs::path mounted = mountFolder("QuilDisk");
    ScriptedDiskTools tools;
    // The attach must use the canonical bundle path, while the list that follows may report the
    // path as `dir_` gives it. Both must still be matched to the same disk.
    tools.info({})
        .answer("hdiutil attach " + canonical(bundle), 0)
        .info({{bundle.string(), "/dev/loop2", {mounted.string()}}});
    // Set to true first, so the test can see the call set it to false.
    bool created = true;
    // A name of blanks filters to nothing, so the fallback name is used and the existing bundle of
    // that name is found.
    const auto disk = service_.createAndMountVirtualDisk(dir_.path(), "   ", 50, &created);
    EXPECT_EQ(tools.mismatches(), std::vector<std::string>{});
    EXPECT_FALSE(created);
    EXPECT_EQ(disk.name, "QuilDisk");
    EXPECT_EQ(disk.virtualSizeBytes, 7 * kBytesPerGiB) << "the bundle's size, not the one asked for";
    EXPECT_TRUE(disk.isMounted);
    EXPECT_TRUE(logged("Mounted the existing virtual disk QuilDisk"));
    EXPECT_FALSE(logged("Created")) << "only a disk that was made is called created";

    // Already mounted: returned as it is, without an attach.
    ScriptedDiskTools again;
    // The list already shows the bundle mounted, so the only call expected is the query. No attach
    // may follow.
    again.info({{canonical(bundle), "/dev/loop2", {mounted.string()}}});
    const auto same = service_.createAndMountVirtualDisk(dir_.path(), "QuilDisk", 2, &created);
    EXPECT_EQ(again.calls(), std::vector<std::string>{"hdiutil info -plist"});
    EXPECT_FALSE(created);
    EXPECT_EQ(same.mountPath, mounted.string());
    EXPECT_EQ(same.deviceNode, "/dev/loop2");
}

// A create that exits with 1 must stop the sequence: the script holds no query or attach, so any
// further run would show up as unscripted.
TEST_F(SparseBundleDiskServiceTest, AFailedCreateMountsNothing) {
    const fs::path bundle = dir_ / "Disk.sparsebundle";
    ScriptedDiskTools tools;
    tools.answer("hdiutil create -size 2g -type SPARSEBUNDLE -fs APFS -volname Disk " + bundle.string(), 1, "out",
                 "hdiutil: create failed - mkfs.ext4: No space left on device\n");
    try {
        service_.createAndMountVirtualDisk(dir_.path(), "Disk", 2);
        ADD_FAILURE() << "no error";
    } catch (const SparseDiskError& error) {
        EXPECT_EQ(error.kind(), SparseDiskError::Kind::commandFailed);
        // `what()` adds a fixed prefix to the tool's standard error and keeps its trailing
        // newline, while `message()` gives the tool text alone.
        EXPECT_STREQ(error.what(),
                     "Virtual disk command failed: hdiutil: create failed - mkfs.ext4: No space left on device\n");
    }
    EXPECT_EQ(tools.mismatches(), std::vector<std::string>{});

    // With nothing on standard error, standard output is the message.
    ScriptedDiskTools quiet;
    // Here standard error is left empty, so the error's message must come from standard output.
    quiet.answer("hdiutil create -size 2g -type SPARSEBUNDLE -fs APFS -volname Disk " + bundle.string(), 1, "only out");
    try {
        service_.createAndMountVirtualDisk(dir_.path(), "Disk", 2);
        ADD_FAILURE() << "no error";
    } catch (const SparseDiskError& error) {
        EXPECT_EQ(error.message(), "only out");
    }
}

// The bundle is reached through a directory link plus a "." component. Attach, id and bundle path
// must all use the fully resolved path.
TEST_F(SparseBundleDiskServiceTest, ABundleNamedThroughALinkIsMountedUnderItsCanonicalPath) {
    const fs::path real = dir_ / "real";
    makeBundle(real / "Work.sparsebundle", 2 * kBytesPerGiB);
    fs::create_symlink(real, dir_ / "link");
    const fs::path mounted = mountFolder("Work");
    const std::string resolved = canonical(real / "Work.sparsebundle");
    ScriptedDiskTools tools;
    tools.info({}).answer("hdiutil attach " + resolved, 0).info({{resolved, "/dev/loop1", {mounted.string()}}});
    // `link/./Work.sparsebundle` resolves to `real/Work.sparsebundle` once the link and the dot
    // are removed.
    const auto disk = service_.mountVirtualDisk((dir_ / "link" / "." / "Work.sparsebundle").string(), "Work");
    EXPECT_EQ(tools.mismatches(), std::vector<std::string>{});
    EXPECT_EQ(disk.id, resolved);
    EXPECT_EQ(disk.bundlePath, resolved);
    EXPECT_EQ(disk.deviceNode, "/dev/loop1");
}

// If the first list query fails, the service cannot tell whether the image is already attached, so
// it must throw rather than attach, which could attach the image a second time.
TEST_F(SparseBundleDiskServiceTest, AFailedImageQueryNeverLeadsToASecondAttach) {
    makeBundle(dir_ / "Work.sparsebundle", 2 * kBytesPerGiB);
    ScriptedDiskTools tools;
    tools.answer("hdiutil info -plist", 1, "", "hdiutil: cannot read /proc/self/mountinfo");
    EXPECT_THROW(service_.mountVirtualDisk((dir_ / "Work.sparsebundle").string(), "Work"), SparseDiskError);
    // Only the failed query is recorded; an attach would appear here as a second, unscripted call.
    EXPECT_EQ(tools.calls(), std::vector<std::string>{"hdiutil info -plist"});
}

TEST_F(SparseBundleDiskServiceTest, TheMountPointComesFromTheListTheAttachOutputOrTheVolumeName) {
    // Mounting a real tmpfs needs root. Without it the test is skipped rather than failed.
    if (::geteuid() != 0) GTEST_SKIP() << "needs root for a real mount under the volumes root";
    const fs::path bundle = dir_ / "Work.sparsebundle";
    makeBundle(bundle, 2 * kBytesPerGiB);
    const fs::path root = dir_ / "Volumes";
    const fs::path workDisk = root / "Work Disk";
    // A 1 MiB tmpfs mounted at "Volumes/Work Disk" gives a real mount point whose name holds a
    // blank.
    ScopedTmpfs volume(1 << 20, workDisk);
    if (!volume.mounted()) GTEST_SKIP() << volume.error();

    {
        // The list does not show the image; a line of the attach output names the folder.
        ScriptedDiskTools tools;
        tools.info({})
            .answer("hdiutil attach " + canonical(bundle), 0, "\n/dev/loop3\tLinux\t" + workDisk.string() + "  \n")
            .info({});
        const auto disk = service_.mountVirtualDisk(bundle.string(), "Work");
        EXPECT_EQ(tools.mismatches(), std::vector<std::string>{});
        EXPECT_EQ(disk.mountPath, workDisk.string()) << "the blank inside the name is kept";
        EXPECT_TRUE(disk.isMounted);
        // Neither list query shows the image, so no device node is reported, even though the
        // attach output named one.
        EXPECT_EQ(disk.deviceNode, std::nullopt);
    }
    {
        // Nothing names it: the folder of the volume name, which is mounted.
        ScriptedDiskTools tools;
        // The attach output names only a device and both queries are empty. The path must come
        // from the volume name "Work Disk" under the volumes root, which is the tmpfs mounted
        // above.
        tools.info({}).answer("hdiutil attach " + canonical(bundle), 0, "/dev/loop3\n").info({});
        const auto disk = service_.mountVirtualDisk(bundle.string(), "Work Disk");
        EXPECT_EQ(disk.mountPath, workDisk.string());
        EXPECT_TRUE(disk.isMounted);
    }
    {
        // A folder of that name that is not a mount point is no mounted volume.
        fs::create_directories(root / "Stale");
        ScriptedDiskTools tools;
        tools.info({})
            .answer("hdiutil attach " + canonical(bundle), 0)
            .info({{canonical(bundle), "/dev/loop3", {(root / "Stale").string()}}});
        const auto disk = service_.mountVirtualDisk(bundle.string(), "Stale");
        EXPECT_FALSE(disk.isMounted);
        EXPECT_EQ(disk.mountPath, std::nullopt);
        // The list reports a device for the image, so that device is kept, but the plain folder it
        // names is not taken as the mount point.
        EXPECT_EQ(disk.deviceNode, "/dev/loop3") << "attached, though not mounted";
    }
}

// udisks (which attaches for a user who is not root) mounts in /media/<user> or in
// /run/media/<user>, and the one path holds the other: the attach output's mount point is taken
// whole. The volume is a name no machine has, so it is looked for and not found.
TEST_F(SparseBundleDiskServiceTest, AMountPointUdisksPrintsInEitherLayoutIsTakenWhole) {
    // Clears the fixture's volumes-root variable for this test, so the service falls back to the
    // system's own volumes roots.
    ScopedEnv noOverride("NIVARO_VOLUMES_ROOT", std::nullopt);
    const fs::path bundle = dir_ / "Work.sparsebundle";
    makeBundle(bundle, 2 * kBytesPerGiB);
    // Checks each volumes root the platform reports below "/", so both layouts are covered.
    for (const fs::path& root : platform::paths::volumesRootsBelow("/")) {
        SCOPED_TRACE(root.string());
        // A fresh UUID in the folder name means the mount point cannot exist, so the lookup fails
        // in a way the log records.
        const fs::path mountPoint = root / ("hivelo-test-" + platform::newUUIDString());
        ScriptedDiskTools tools;
        tools.info({})
            .answer("hdiutil attach " + canonical(bundle), 0,
                    "Mounted /dev/loop3 at " + mountPoint.string() + "\n")
            .info({});
        const auto disk = service_.mountVirtualDisk(bundle.string(), "Work");
        EXPECT_EQ(tools.mismatches(), std::vector<std::string>{});
        EXPECT_FALSE(disk.isMounted);
        // The log must name the exact path the attach printed, which shows the path was used whole
        // and not rebuilt from the root and the volume name.
        EXPECT_TRUE(logged("found no mounted volume at " + mountPoint.string())) << "not the path it printed";
    }
}

// The disk carries `/dev/loop7` from an earlier listing, but the current list shows that device
// held by a RAM image and the bundle on `/dev/loop2`. The detach must target `/dev/loop2`.
TEST_F(SparseBundleDiskServiceTest, DetachTakesTheDeviceTheListShowsNow) {
    const fs::path bundle = dir_ / "Work.sparsebundle";
    makeBundle(bundle, 2 * kBytesPerGiB);
    VirtualSparseDisk disk;
    disk.bundlePath = bundle.string();
    disk.deviceNode = "/dev/loop7";  // remembered from an earlier listing
    disk.mountPath = "/somewhere";
    disk.isMounted = true;

    ScriptedDiskTools tools;
    tools.info({{"ram://2048", "/dev/loop7", {}}, {canonical(bundle), "/dev/loop2", {"/media/x/Work"}}})
        .answer("hdiutil detach /dev/loop2", 0);
    service_.detachVirtualDisk(disk);
    EXPECT_EQ(tools.mismatches(), std::vector<std::string>{});

    // The bundle is missing from this list, so the only call expected is the query; no detach
    // runs.
    ScriptedDiskTools notAttached;
    notAttached.info({{"ram://2048", "/dev/loop7", {}}});
    service_.detachVirtualDisk(disk);
    EXPECT_EQ(notAttached.calls(), std::vector<std::string>{"hdiutil info -plist"}) << "nothing to detach";

    // A detach that exits with 1 must throw with the tool's standard error as the message.
    ScriptedDiskTools busy;
    busy.info({{canonical(bundle), "/dev/loop2", {"/media/x/Work"}}})
        .answer("hdiutil detach /dev/loop2", 1, "", "hdiutil: detach failed - couldn't unmount: target is busy");
    try {
        service_.detachVirtualDisk(disk);
        ADD_FAILURE() << "no error";
    } catch (const SparseDiskError& error) {
        EXPECT_EQ(error.message(), "hdiutil: detach failed - couldn't unmount: target is busy");
    }
}

// A mounted disk goes through query, detach, compact, query, attach and query, in that order. The
// lambda scripts that sequence, with the compact's exit code and file effect varying per case.
TEST_F(SparseBundleDiskServiceTest, CompactingAMountedDiskDetachesCompactsAndMountsAgain) {
    const fs::path bundle = dir_ / "Work.sparsebundle";
    // The image file is 1 << 20 = 1,048,576 bytes, so emptying it during compaction frees at least
    // that much.
    makeBundle(bundle, 2 * kBytesPerGiB, 1 << 20);
    const fs::path mounted = mountFolder("Work");
    const std::string path = canonical(bundle);
    VirtualSparseDisk disk;
    disk.bundlePath = path;
    disk.name = "Work";
    disk.isMounted = true;

    auto script = [&](ScriptedDiskTools& tools, int compactExit, std::function<void()> effect) {
        tools.info({{path, "/dev/loop2", {mounted.string()}}})
            .answer("hdiutil detach /dev/loop2", 0)
            .answer("hdiutil compact " + path, compactExit, "", compactExit ? "hdiutil: compact failed - fstrim: busy" : "",
                    std::move(effect))
            .info({})
            .answer("hdiutil attach " + path, 0)
            .info({{path, "/dev/loop2", {mounted.string()}}});
    };
    {
        ScriptedDiskTools tools;
        const std::int64_t before = SparseBundleDiskService::directoryAllocatedBytes(bundle);
        // The effect truncates the image to zero inside the compact step, so the space freed shows
        // up as before minus after, which is at least 1 MiB.
        script(tools, 0, [&] { fs::resize_file(bundle / "image.ext4", 0); });
        const std::int64_t returned = service_.compactVirtualDisk(disk);
        EXPECT_EQ(tools.mismatches(), std::vector<std::string>{});
        EXPECT_EQ(returned, before - SparseBundleDiskService::directoryAllocatedBytes(bundle));
        EXPECT_GE(returned, 1 << 20);
    }
    {
        ScriptedDiskTools tools;
        // The effect adds a 1 MiB file, so after minus before is positive. The freed amount must
        // then be reported as 0, never a negative number.
        script(tools, 0, [&] { writeTextFile(bundle / "grown.bin", std::string(1 << 20, 'g')); });
        EXPECT_EQ(service_.compactVirtualDisk(disk), 0) << "a bundle that grew returns nothing";
        EXPECT_EQ(tools.mismatches(), std::vector<std::string>{});
    }
    {
        // The disk is mounted again before the failure is reported.
        ScriptedDiskTools tools;
        // The compact exits with 1 and the script still holds the query, attach and query that
        // follow it. An empty mismatch list therefore shows the disk was mounted again before the
        // error surfaced.
        script(tools, 1, {});
        try {
            service_.compactVirtualDisk(disk);
            ADD_FAILURE() << "no error";
        } catch (const SparseDiskError& error) {
            EXPECT_EQ(error.message(), "hdiutil: compact failed - fstrim: busy");
        }
        EXPECT_EQ(tools.mismatches(), std::vector<std::string>{});
    }
    {
        // A compact that cannot start leaves the disk detached.
        ScriptedDiskTools tools;
        // The script ends at the compact, so any remount attempt would show as an unscripted call.
        // The scripted runner throws `std::system_error` with ENOENT for this step.
        tools.info({{path, "/dev/loop2", {mounted.string()}}})
            .answer("hdiutil detach /dev/loop2", 0)
            .cannotStart("hdiutil compact " + path);
        EXPECT_THROW(service_.compactVirtualDisk(disk), std::system_error);
        EXPECT_EQ(tools.mismatches(), std::vector<std::string>{});
    }
    {
        // A detach that fails compacts nothing.
        ScriptedDiskTools tools;
        // A detach exiting with 16 must throw before any compact. A compact call would appear as
        // unscripted.
        tools.info({{path, "/dev/loop2", {mounted.string()}}}).answer("hdiutil detach /dev/loop2", 16, "", "busy");
        EXPECT_THROW(service_.compactVirtualDisk(disk), SparseDiskError);
        EXPECT_EQ(tools.mismatches(), std::vector<std::string>{});
    }
}

// Each part requests the stop from inside a tool step's effect. The effect runs before that step
// returns, so the service sees the stop right after that step.
TEST_F(SparseBundleDiskServiceTest, AStopUndoesWhatTheOperationMadeSoFar) {
    // Creation stopped while the bundle was being made: the new bundle goes, nothing is attached.
    {
        const fs::path folder = dir_ / "disks";
        const fs::path bundle = folder / "Scratch.sparsebundle";
        std::stop_source stop;
        ScriptedDiskTools tools;
        tools.answer("hdiutil create -size 2g -type SPARSEBUNDLE -fs APFS -volname Scratch " + bundle.string(), 0, "", "",
                     [&] {
                         makeBundle(bundle, 2 * kBytesPerGiB);
                         stop.request_stop();
                     });
        // Set to true first, so the test can check the call set it to false when cancelled.
        bool created = true;
        EXPECT_THROW(service_.createAndMountVirtualDisk(folder, "Scratch", 2, &created, stop.get_token()),
                     StorageOperationCancelled);
        EXPECT_EQ(tools.mismatches(), std::vector<std::string>{});
        EXPECT_FALSE(created);
        EXPECT_FALSE(fs::exists(bundle));
        // Only the bundle is removed; the folder that was made for it stays.
        EXPECT_TRUE(fs::exists(folder));
    }
    // Compaction stopped while the disk was being detached: not compacted, mounted again.
    {
        const fs::path bundle = dir_ / "Work.sparsebundle";
        makeBundle(bundle, 2 * kBytesPerGiB);
        const fs::path mounted = mountFolder("Work");
        const std::string path = canonical(bundle);
        VirtualSparseDisk disk;
        disk.bundlePath = path;
        disk.name = "Work";
        disk.isMounted = true;
        std::stop_source stop;
        ScriptedDiskTools tools;
        tools.info({{path, "/dev/loop2", {mounted.string()}}})
            .answer("hdiutil detach /dev/loop2", 0, "", "", [&] { stop.request_stop(); })
            .info({})
            .answer("hdiutil attach " + path, 0)
            .info({{path, "/dev/loop2", {mounted.string()}}});
        EXPECT_THROW(service_.compactVirtualDisk(disk, stop.get_token()), StorageOperationCancelled);
        EXPECT_EQ(tools.mismatches(), std::vector<std::string>{});

        // A mount stopped before its attach attaches nothing.
        ScriptedDiskTools mountTools;
        // The same token is already stopped. Only the first query is scripted, so the stop must be
        // checked before the attach.
        mountTools.info({});
        EXPECT_THROW(service_.mountVirtualDisk(path, "Work", stop.get_token()), StorageOperationCancelled);
        EXPECT_EQ(mountTools.mismatches(), std::vector<std::string>{});
    }
}

TEST_F(SparseBundleDiskServiceTest, DeletingMovesTheBundleToTheTrashOnlyWhenItIsStillTheSameFolder) {
    // Trash paths are built under the home set up by the fixture, which this binds to a local
    // name.
    const ScopedHome& home = home_;
    const fs::path bundle = dir_ / "Old Disk.sparsebundle";
    makeBundle(bundle, 2 * kBytesPerGiB);
    const std::string path = canonical(bundle);
    VirtualSparseDisk disk;
    disk.bundlePath = path;
    disk.isMounted = true;

    {
        ScriptedDiskTools tools;
        // The detach exits with 16. The error must carry the tool's text, and the bundle must stay
        // in place.
        tools.info({{path, "/dev/loop2", {"/m"}}}).answer("hdiutil detach /dev/loop2", 16, "", "Resource busy");
        try {
            service_.deleteVirtualDisk(disk);
            ADD_FAILURE() << "no error";
        } catch (const SparseDiskError& error) {
            EXPECT_EQ(error.message(), "Resource busy");
        }
        EXPECT_TRUE(fs::exists(bundle / "Info.plist")) << "a disk that cannot be detached stays";
    }
    {
        // Something else took the bundle's place while it was being detached.
        ScriptedDiskTools tools;
        // During the detach the bundle is renamed and a new one is made at the same path. The
        // delete must notice the folder is no longer the one it checked, and throw ESTALE without
        // moving either folder.
        tools.info({{path, "/dev/loop2", {"/m"}}}).answer("hdiutil detach /dev/loop2", 0, "", "", [&] {
            fs::rename(bundle, dir_ / "moved-away");
            makeBundle(bundle, kBytesPerGiB);
        });
        try {
            service_.deleteVirtualDisk(disk);
            ADD_FAILURE() << "no error";
        } catch (const std::system_error& error) {
            EXPECT_EQ(error.code().value(), ESTALE) << error.what();
        }
        EXPECT_TRUE(fs::exists(bundle / "Info.plist"));
        EXPECT_TRUE(fs::exists(dir_ / "moved-away" / "Info.plist"));
        EXPECT_FALSE(fs::exists(home.dataHome() / "Trash" / "files" / "Old Disk.sparsebundle"));
    }
    {
        ScriptedDiskTools tools;
        // A plain successful delete: detach, then move into the trash folder under the data home.
        tools.info({{path, "/dev/loop2", {"/m"}}}).answer("hdiutil detach /dev/loop2", 0);
        service_.deleteVirtualDisk(disk);
        EXPECT_EQ(tools.mismatches(), std::vector<std::string>{});
        EXPECT_FALSE(fs::exists(bundle));
        EXPECT_TRUE(fs::exists(home.dataHome() / "Trash" / "files" / "Old Disk.sparsebundle" / "Info.plist"));
        const std::string info = readTextFile(home.dataHome() / "Trash" / "info" / "Old Disk.sparsebundle.trashinfo");
        // `rfind` from position 0 checks a prefix: the trash info must start with the header and a
        // percent-encoded Path line, followed by a DeletionDate line whose value is not compared.
        EXPECT_EQ(info.rfind("[Trash Info]\nPath=" + platform::percentEncodePath(path) + "\nDeletionDate=", 0), 0u) << info;
    }
    {
        // A detached disk goes without any tool run; a folder that is no bundle does not go.
        const fs::path other = dir_ / "Second.sparsebundle";
        makeBundle(other, kBytesPerGiB);
        // `isMounted` is left at its default here, and the delete must run no tool at all.
        VirtualSparseDisk detached;
        detached.bundlePath = other.string();
        ScriptedDiskTools tools;
        service_.deleteVirtualDisk(detached);
        EXPECT_TRUE(tools.calls().empty());
        EXPECT_FALSE(fs::exists(other));

        // An empty folder ending in ".sparsebundle" has no Info.plist. Deleting it must throw and
        // leave the folder in place.
        fs::create_directories(dir_ / "Empty.sparsebundle");
        detached.bundlePath = (dir_ / "Empty.sparsebundle").string();
        EXPECT_THROW(service_.deleteVirtualDisk(detached), std::system_error);
        EXPECT_TRUE(fs::exists(dir_ / "Empty.sparsebundle"));
    }
}

// Any folder may end in ".sparsebundle" on Linux: one without a regular Info.plist is the user's,
// not a disk of ours, and is neither listed nor moved away.
TEST_F(SparseBundleDiskServiceTest, AForeignSparseBundleFolderIsNeitherListedNorDeleted) {
    // Three folders that only look like bundles: one has no Info.plist, one has an Info.plist that
    // is a folder, and one has an Info.plist that is a link to a real bundle's file.
    const fs::path user = dir_ / "user";
    writeTextFile(user / "Photos.sparsebundle/2024/beach.jpg", "photo");
    writeTextFile(user / "Notes.sparsebundle/Info.plist/notes.txt", "notes");
    writeTextFile(user / "Linked.sparsebundle/data.txt", "data");
    makeBundle(dir_ / "elsewhere/Real.sparsebundle", kBytesPerGiB);
    fs::create_symlink(dir_ / "elsewhere/Real.sparsebundle/Info.plist", user / "Linked.sparsebundle/Info.plist");
    const std::vector<std::string> folders{(user / "Photos.sparsebundle").string(), (user / "Notes.sparsebundle").string(),
                                           (user / "Linked.sparsebundle").string()};

    ScriptedDiskTools tools;
    // An empty image list is passed in, so the listing must not query the tool; the empty call
    // list checked later proves this.
    EXPECT_TRUE(service_.listVirtualDisks({user}, folders, std::vector<AttachedDiskImageInfo>{}).empty());
    for (const auto& folder : folders) {
        SCOPED_TRACE(folder);
        VirtualSparseDisk disk;
        disk.bundlePath = folder;
        EXPECT_THROW(service_.deleteVirtualDisk(disk), std::system_error);
        EXPECT_TRUE(fs::is_directory(folder));
    }
    EXPECT_TRUE(tools.calls().empty());
    EXPECT_EQ(readTextFile(user / "Photos.sparsebundle/2024/beach.jpg"), "photo");
    EXPECT_EQ(readTextFile(user / "Notes.sparsebundle/Info.plist/notes.txt"), "notes");
    EXPECT_EQ(readTextFile(user / "Linked.sparsebundle/data.txt"), "data");
    // The trash folder must not even be created, which shows no delete got as far as moving
    // anything.
    EXPECT_FALSE(fs::exists(home_.dataHome() / "Trash" / "files"));
}

TEST_F(SparseBundleDiskServiceTest, TheListingFindsEachBundleOnceAndMatchesItsImage) {
    // Setup for the listing test. Root `a` is also reached through `a-link` and is given twice,
    // root `missing` does not exist, and the extra folder list repeats bundles and adds items that
    // are not bundles. Exactly five bundles must come out.
    const fs::path a = dir_ / "a";
    const fs::path b = dir_ / "b";
    makeBundle(a / "First.sparsebundle", 2 * kBytesPerGiB);
    // An upper-case suffix still marks a bundle.
    makeBundle(a / "Upper.SPARSEBUNDLE", 3 * kBytesPerGiB);
    makeBundle(a / ".Hidden.sparsebundle", 4 * kBytesPerGiB);
    makeBundle(b / "Attached.sparsebundle", 5 * kBytesPerGiB);
    makeBundle(b / "Gone.sparsebundle", 6 * kBytesPerGiB);
    makeBundle(dir_ / "elsewhere" / "Outside.sparsebundle", 7 * kBytesPerGiB);
    fs::create_directories(a / "NoInfo.sparsebundle");                                   // no Info.plist: no bundle
    // A link inside a root that points to a bundle elsewhere must not be listed.
    fs::create_directory_symlink(dir_ / "elsewhere" / "Outside.sparsebundle", b / "Link.sparsebundle");  // a link
    writeTextFile(a / "notes.txt", "x");
    fs::create_directory_symlink(a, dir_ / "a-link");
    const fs::path mounted = mountFolder("Attached");

    // `First` is reported through the link path, so matching must compare resolved paths. `Gone`
    // names a mount point that does not exist. The RAM image shares the `Attached` mount folder
    // but matches no bundle.
    const std::vector<ScriptedImage> images{
        {(dir_ / "a-link" / "First.sparsebundle").string(), "/dev/loop1", {}},           // attached, not mounted
        {(b / "Attached.sparsebundle").string(), "/dev/loop2", {mounted.string()}},
        {(b / "Gone.sparsebundle").string(), "/dev/loop3", {(mounts_ / "no-such").string()}},  // mount point gone
        {"ram://2048", "/dev/loop4", {mounted.string()}},
    };
    ScriptedDiskTools tools;
    tools.info(images);
    // Roots, in order: `a`, the link to `a`, `b`, `a` again and a missing folder. Extra folders: a
    // hidden bundle, the upper-case bundle, a linked path, a missing path, a folder without
    // Info.plist, a plain folder and a link to a bundle.
    const auto disks = service_.listVirtualDisks(
        {a, dir_ / "a-link", b, a, dir_ / "missing"},
        {(a / ".Hidden.sparsebundle").string(), (a / "Upper.SPARSEBUNDLE").string(), (dir_ / "a-link" / "First.sparsebundle").string(),
         (dir_ / "nothing.sparsebundle").string(), (a / "NoInfo.sparsebundle").string(), a.string(),
         (b / "Link.sparsebundle").string()});
    EXPECT_EQ(tools.mismatches(), std::vector<std::string>{});

    std::map<std::string, VirtualSparseDisk> byName;
    for (const auto& disk : disks) byName[disk.name] = disk;
    // Both counts are five: five results, each under its own name, so no bundle was listed twice.
    EXPECT_EQ(disks.size(), 5u);
    EXPECT_EQ(byName.size(), 5u) << "each bundle once";
    for (const char* name : {"First", "Upper", ".Hidden", "Attached", "Gone"}) EXPECT_TRUE(byName.count(name)) << name;
    EXPECT_FALSE(byName.count("Outside")) << "a linked bundle is not listed";
    EXPECT_FALSE(byName.count("NoInfo"));

    EXPECT_EQ(byName["First"].bundlePath, canonical(a / "First.sparsebundle"));
    EXPECT_EQ(byName["First"].id, byName["First"].bundlePath);
    EXPECT_EQ(byName["First"].deviceNode, "/dev/loop1") << "matched through the link";
    EXPECT_FALSE(byName["First"].isMounted);
    EXPECT_EQ(byName["First"].mountPath, std::nullopt);
    EXPECT_EQ(byName["First"].virtualSizeBytes, 2 * kBytesPerGiB);

    EXPECT_TRUE(byName["Attached"].isMounted);
    EXPECT_EQ(byName["Attached"].mountPath, mounted.string());
    EXPECT_EQ(byName["Attached"].deviceNode, "/dev/loop2");

    // The mount point does not exist, so the disk is reported as not mounted but keeps its device.
    EXPECT_FALSE(byName["Gone"].isMounted);
    EXPECT_EQ(byName["Gone"].deviceNode, "/dev/loop3");
    EXPECT_EQ(byName["Upper"].deviceNode, std::nullopt);
    EXPECT_EQ(byName["Upper"].virtualSizeBytes, 3 * kBytesPerGiB);

    // Newest first by the folder's creation date.
    for (std::size_t i = 1; i < disks.size(); ++i) EXPECT_GE(disks[i - 1].createdAt, disks[i].createdAt);

    ScriptedDiskTools none;
    // Empty roots, empty folders and an empty image list must give an empty result without running
    // the tool.
    EXPECT_TRUE(service_.listVirtualDisks({}, {}, std::vector<AttachedDiskImageInfo>{}).empty());
    EXPECT_TRUE(none.calls().empty()) << "given images are not queried again";
}

TEST_F(SparseBundleDiskServiceTest, TheListingShowsTheNewestBundleFirst) {
    const fs::path folder = dir_ / "disks";
    for (const char* name : {"Oldest", "Middle", "Newest"}) {
        makeBundle(folder / (std::string(name) + ".sparsebundle"), kBytesPerGiB);
        // The 20 ms pauses give the three folders different creation times when the file system
        // records them.
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    ScriptedDiskTools tools;
    tools.info({});
    const auto disks = service_.listVirtualDisks(folder);
    ASSERT_EQ(disks.size(), 3u);
    // If the first and last creation times are equal, the file system gives no usable order, so
    // the test is skipped rather than failed.
    if (disks[0].createdAt == disks[2].createdAt) GTEST_SKIP() << "this file system keeps no creation dates";
    EXPECT_EQ(disks[0].name, "Newest");
    EXPECT_EQ(disks[1].name, "Middle");
    EXPECT_EQ(disks[2].name, "Oldest");
}

TEST_F(SparseBundleDiskServiceTest, AListingWhoseQueryFailsShowsEveryDiskDetached) {
    makeBundle(dir_ / "Work.sparsebundle", kBytesPerGiB);
    ScriptedDiskTools tools;
    // When the query fails the listing still returns the bundle, shown detached and without a
    // device, rather than throwing.
    tools.answer("hdiutil info -plist", 1, "", "broken");
    const auto disks = service_.listVirtualDisks(dir_.path());
    ASSERT_EQ(disks.size(), 1u);
    EXPECT_FALSE(disks[0].isMounted);
    EXPECT_EQ(disks[0].deviceNode, std::nullopt);
}

TEST_F(SparseBundleDiskServiceTest, SizesAreReadFromTheBundleAndItsFiles) {
    const fs::path bundle = dir_ / "Sized.sparsebundle";
    // Image of 64 KiB plus a hidden 32 KiB file gives at least 96 KiB allocated. The 1 MiB file
    // outside the bundle, reached only through a link, must not be counted.
    makeBundle(bundle, 3 * kBytesPerGiB, 64 * 1024);
    writeTextFile(bundle / ".hidden" / "band", std::string(32 * 1024, 'b'));
    fs::create_symlink(dir_ / "elsewhere-big", bundle / "link");
    writeTextFile(dir_ / "elsewhere-big", std::string(1 << 20, 'e'));
    const std::int64_t total = SparseBundleDiskService::directoryAllocatedBytes(bundle);
    EXPECT_GE(total, 96 * 1024);
    EXPECT_LT(total, 1 << 20) << "a link is not followed";
    // A missing folder counts as zero bytes rather than an error.
    EXPECT_EQ(SparseBundleDiskService::directoryAllocatedBytes(dir_ / "missing"), 0);
    EXPECT_EQ(SparseBundleDiskService::readSparseBundleVirtualSizeBytes(bundle), 3 * kBytesPerGiB);

    // Each text must read as size 0: not a plist at all, a top level that is an array, a size
    // stored as text, and no size key.
    const std::vector<std::string> unreadable{
        "not a plist",
        platform::plist::toXML(platform::plist::Array{std::int64_t{5}}),
        platform::plist::toXML(platform::plist::Dictionary{{"size", "5"}}),
        platform::plist::toXML(platform::plist::Dictionary{{"other", std::int64_t{5}}}),
    };
    for (const auto& text : unreadable) {
        writeTextFile(bundle / "Info.plist", text);
        EXPECT_EQ(SparseBundleDiskService::readSparseBundleVirtualSizeBytes(bundle), 0) << text;
    }
    EXPECT_EQ(SparseBundleDiskService::readSparseBundleVirtualSizeBytes(dir_ / "missing"), 0);
}

TEST(VirtualSparseDisk, EncodesWithoutAbsentFieldsAndDecodesBack) {
    VirtualSparseDisk disk;
    disk.id = disk.bundlePath = "/d/A.sparsebundle";
    disk.name = "A";
    disk.virtualSizeBytes = 2 * kBytesPerGiB;
    disk.actualDiskBytes = 4096;
    // A date built from 700,000,000 reference seconds must encode as that same number under
    // `createdAt`.
    disk.createdAt = platform::dates::fromReferenceSeconds(700'000'000);
    auto json = disk.toJson();
    // Optional fields that are unset are left out of the JSON, not written as null.
    EXPECT_FALSE(json.contains("mountPath"));
    EXPECT_FALSE(json.contains("deviceNode"));
    EXPECT_EQ(json["createdAt"], 700'000'000.0);
    EXPECT_EQ(VirtualSparseDisk::fromJson(json), disk);

    disk.mountPath = "/media/ada/A";
    disk.deviceNode = "/dev/loop3";
    disk.isMounted = true;
    EXPECT_EQ(VirtualSparseDisk::fromJson(disk.toJson()), disk);

    // `virtualSizeBytes` is required: removing it must make decoding throw rather than default the
    // value.
    json.erase("virtualSizeBytes");
    EXPECT_THROW(VirtualSparseDisk::fromJson(json), platform::json::DecodeError);
}
