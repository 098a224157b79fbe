/*
 * Checks how the disk-image inspector turns `hdiutil info -plist` property-list output into image
 * records, and how a failed query is reported. Small builders assemble the property list from
 * image dictionaries and their system entities, so each case differs from the next by only a key
 * or two. Parsing is tested directly on strings. The query test instead scripts the tool's exit
 * status, output and error text through ScriptedDiskTools, and checks that each failing answer
 * raises QueryError rather than returning an empty list.
 */
#include "HiveloCore/Storage/HDIUtilDiskInspector.h"
#include "Platform/testing/test_support.h"
#include "ScriptedDiskTools.h"

#include <gtest/gtest.h>

using namespace hivelo;
using hivelo::testing::ScriptedDiskTools;
using platform::testing::TempDir;
namespace fs = std::filesystem;

namespace {

// Puts the given value under the images key of a top-level dictionary; passing something other
// than an array builds the wrong-shape cases.
std::string plist(const std::string& images) {
    return "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<plist version=\"1.0\"><dict><key>images</key>" + images +
           "</dict></plist>";
}

// One image dictionary; `extra` carries optional keys such as blockcount and blocksize.
std::string image(const std::string& path, const std::string& entities, const std::string& extra = "") {
    return "<dict><key>image-path</key><string>" + path + "</string><key>system-entities</key><array>" + entities +
           "</array>" + extra + "</dict>";
}

// A system entity with its device entry, plus a mount point only when one is given and non-empty.
std::string entity(const std::string& device, const std::string& mountPoint = "") {
    std::string e = "<dict><key>dev-entry</key><string>" + device + "</string>";
    if (!mountPoint.empty()) e += "<key>mount-point</key><string>" + mountPoint + "</string>";
    return e + "</dict>";
}

}  // namespace

TEST(DiskImageInspector, ReadsEachImageInTheToolsOrder) {
    TempDir dir;
    fs::create_directories(dir / "real" / "Work.sparsebundle");
    fs::create_symlink(dir / "real", dir / "link");
    // The path runs through a symlink and a "sub/.." detour, both of which the standardized path
    // must remove.
    const std::string throughLink = (dir / "link" / "sub" / ".." / "Work.sparsebundle").string();
    const std::string canonical = (fs::canonical(dir.path()) / "real" / "Work.sparsebundle").string();

    const auto records = HDIUtilDiskInspector::parseInfoPlist(plist(
        "<array>" +
        image(throughLink, entity("/dev/loop5", "/media/ada/Work"),
              "<key>blockcount</key><integer>4194304</integer><key>blocksize</key><integer>512</integer>") +
        image("ram://131072", entity("/dev/loop6", "/media/ada/Scratch"), "<key>blockcount</key><integer>131072</integer>") +
        "</array>"));
    ASSERT_EQ(records.size(), 2u);
    EXPECT_EQ(records[0].imagePath, throughLink);
    EXPECT_EQ(records[0].standardizedImagePath, canonical) << "links and \"..\" resolved";
    EXPECT_EQ(records[0].deviceNode, "/dev/loop5");
    // 4,194,304 blocks × 512 bytes = 2,147,483,648 bytes, which is 2 GiB.
    EXPECT_EQ(records[0].sizeBytes, 4'194'304LL * 512);
    EXPECT_TRUE(records[0].isSparseBundle);
    EXPECT_FALSE(records[0].isRAMDisk);
    EXPECT_EQ(records[0].primaryMountPoint(), "/media/ada/Work");

    EXPECT_EQ(records[1].standardizedImagePath, "ram://131072") << "a RAM address stays as it is";
    EXPECT_TRUE(records[1].isRAMDisk);
    EXPECT_FALSE(records[1].isSparseBundle);
    // The RAM image gives no blocksize, so 512 is used: 131,072 × 512 = 64 MiB.
    EXPECT_EQ(records[1].sizeBytes, 131'072LL * 512);
}

TEST(DiskImageInspector, DevicesMountPointsAndSizesFollowTheirRules) {
    struct Case {
        const char* what;
        std::string imageXML;
        bool listed;
        std::string device;
        std::vector<std::string> mountPoints;
        std::int64_t sizeBytes;
    };
    // Ten blocks: the default 512-byte block gives 5120 bytes and a 4096-byte block gives 40960.
    const std::string count = "<key>blockcount</key><integer>10</integer>";
    // Together the cases show the rules. The device is the first entity whose node is a loop
    // device, and mount points are gathered from all entities in order. An image with no loop
    // device, no path or non-dictionary entities is left out.
    const std::vector<Case> cases{
        {"whole disk, partition, mounted volume: the first loop device, the one mount",
         image("/d/A.img", entity("/dev/loop5") + entity("/dev/loop5p1") + entity("/dev/loop6", "/media/ada/A"), count),
         true, "/dev/loop5", {"/media/ada/A"}, 5120},
        {"a mount point before the device entry still counts",
         image("/d/A.img", entity("/dev/sda1", "/early") + entity("/dev/loop2", "/late"), count), true, "/dev/loop2",
         {"/early", "/late"}, 5120},
        {"no loop device entry: left out, mount point or not",
         image("/d/A.img", entity("/dev/sda1", "/media/ada/A"), count), false, "", {}, 0},
        {"no entities at all", image("/d/A.img", "", count), false, "", {}, 0},
        {"a device without a mount point", image("/d/A.img", entity("/dev/loop1"), count), true, "/dev/loop1", {}, 5120},
        {"two mount points kept in order, an empty one dropped",
         image("/d/A.img", entity("/dev/loop1", "/one") + entity("/dev/loop1", "") + entity("/dev/loop1", "/two"), count),
         true, "/dev/loop1", {"/one", "/two"}, 5120},
        {"block size 256 counts as 512",
         image("/d/A.img", entity("/dev/loop1"), count + "<key>blocksize</key><integer>256</integer>"), true,
         "/dev/loop1", {}, 5120},
        {"block size 4096", image("/d/A.img", entity("/dev/loop1"), count + "<key>blocksize</key><integer>4096</integer>"),
         true, "/dev/loop1", {}, 40960},
        {"a block size that is no number counts as 512",
         image("/d/A.img", entity("/dev/loop1"), count + "<key>blocksize</key><string>4096</string>"), true,
         "/dev/loop1", {}, 5120},
        {"no block count: size 0", image("/d/A.img", entity("/dev/loop1")), true, "/dev/loop1", {}, 0},
        {"a negative block count: size 0",
         image("/d/A.img", entity("/dev/loop1"), "<key>blockcount</key><integer>-4</integer>"), true, "/dev/loop1", {}, 0},
        {"a product beyond 64 bits stays at the largest size",
         image("/d/A.img", entity("/dev/loop1"),
               "<key>blockcount</key><integer>9223372036854775807</integer><key>blocksize</key><integer>4096</integer>"),
         true, "/dev/loop1", {}, INT64_MAX},
        {"an empty image path", image("", entity("/dev/loop1")), false, "", {}, 0},
        {"entities that are not all dictionaries count as none",
         image("/d/A.img", entity("/dev/loop1", "/m") + "<string>x</string>", count), false, "", {}, 0},
    };
    // Records are compared only for listed cases; the last check ties whether primaryMountPoint
    // has a value to whether the mount-point list is non-empty.
    for (const auto& c : cases) {
        const auto records = HDIUtilDiskInspector::parseInfoPlist(plist("<array>" + c.imageXML + "</array>"));
        ASSERT_EQ(records.size(), c.listed ? 1u : 0u) << c.what;
        if (!c.listed) continue;
        EXPECT_EQ(records[0].deviceNode, c.device) << c.what;
        EXPECT_EQ(records[0].mountPoints, c.mountPoints) << c.what;
        EXPECT_EQ(records[0].sizeBytes, c.sizeBytes) << c.what;
        EXPECT_EQ(records[0].primaryMountPoint().has_value(), !c.mountPoints.empty()) << c.what;
    }
}

TEST(DiskImageInspector, KindsComeFromTheImagePath) {
    const std::vector<std::tuple<std::string, bool, bool>> cases{
        {"/d/Work.SparseBundle", false, true},
        {"/d/Work.sparsebundle/", false, false},
        {"/d/Work.dmg", false, false},
        {"ram://2048", true, false},
        {"RAM://2048", false, false},
    };
    for (const auto& [path, ram, bundle] : cases) {
        const auto records = HDIUtilDiskInspector::parseInfoPlist(plist("<array>" + image(path, entity("/dev/loop1")) + "</array>"));
        ASSERT_EQ(records.size(), 1u) << path;
        EXPECT_EQ(records[0].isRAMDisk, ram) << path;
        EXPECT_EQ(records[0].isSparseBundle, bundle) << path;
    }
}

TEST(DiskImageInspector, OutputOfTheWrongShapeGivesNoImages) {
    // Each of these gives no record from parseInfoPlist and no value from tryParseInfoPlist. A
    // stray string after a valid image rejects the whole output, not just the stray.
    const std::vector<std::string> cases{
        "",
        "not a property list",
        "<plist><array><dict/></array></plist>",
        "<plist><dict><key>other</key><array/></dict></plist>",
        plist("<dict/>"),
        plist("<array>" + image("/d/A.img", entity("/dev/loop1")) + "<string>stray</string></array>"),
    };
    for (const auto& output : cases) {
        EXPECT_TRUE(HDIUtilDiskInspector::parseInfoPlist(output).empty()) << output;
        EXPECT_FALSE(HDIUtilDiskInspector::tryParseInfoPlist(output)) << output;
    }
    // A well-formed empty array is the case where tryParseInfoPlist yields a value, an empty list.
    // This lets callers tell "no images" from "unreadable output".
    auto none = HDIUtilDiskInspector::tryParseInfoPlist(plist("<array/>"));
    ASSERT_TRUE(none);
    EXPECT_TRUE(none->empty());
}

TEST(DiskImageInspector, AQueryThatFailsIsAnErrorNotAnEmptyList) {
    {
        ScriptedDiskTools tools;
        // The script answers the exact command line with status 0 and a one-image property list,
        // and no mismatch may be recorded.
        tools.answer("hdiutil info -plist", 0, plist("<array>" + image("ram://2048", entity("/dev/loop9")) + "</array>"));
        const auto images = HDIUtilDiskInspector::queryAttachedImages();
        ASSERT_EQ(images.size(), 1u);
        EXPECT_EQ(images[0].deviceNode, "/dev/loop9");
        EXPECT_EQ(tools.mismatches(), std::vector<std::string>{});
    }
    struct Failure {
        const char* what;
        std::function<void(ScriptedDiskTools&)> script;
        std::string detail;
    };
    // Each failure pairs a script with text the QueryError message must contain. That is the
    // tool's error output when it wrote some, otherwise its exit status, or a note that the output
    // was unreadable or the tool couldn't start.
    const std::vector<Failure> failures{
        {"non-zero exit", [](auto& t) { t.answer("hdiutil info -plist", 1, "", "hdiutil: cannot read /sys/block\n"); },
         "hdiutil: cannot read /sys/block"},
        {"non-zero exit, silent", [](auto& t) { t.answer("hdiutil info -plist", 3); }, "exited with status 3"},
        {"no output", [](auto& t) { t.answer("hdiutil info -plist", 0); }, "no readable property list"},
        {"garbage", [](auto& t) { t.answer("hdiutil info -plist", 0, "<html>"); }, "no readable property list"},
        {"cannot start", [](auto& t) { t.cannotStart("hdiutil info -plist"); }, "cannot start"},
    };
    for (const auto& failure : failures) {
        ScriptedDiskTools tools;
        failure.script(tools);
        try {
            HDIUtilDiskInspector::queryAttachedImages();
            ADD_FAILURE() << failure.what << ": no error";
        } catch (const HDIUtilDiskInspector::QueryError& error) {
            EXPECT_NE(std::string(error.what()).find(failure.detail), std::string::npos) << failure.what << ": " << error.what();
        }
    }
}
