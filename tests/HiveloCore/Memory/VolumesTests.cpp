/*
 * Tests listMountedStorageVolumes with a fake volume list: the order of entries, which volumes are
 * dropped, how names, pool folders and free space are filled in, and how excluded paths match
 * mount points. A ScopedHome and a volume override are active for each of these tests. A second
 * group tests readHardwareMemoryProfile and readSelfFootprintBytes against a fake kernel, then
 * checks them against this machine.
 */
#include "HiveloCore/Configuration/HiveloConfiguration.h"
#include "HiveloCore/Memory/VirtualMemoryReader.h"
#include "Platform/testing/fake_kernel_memory.h"
#include "Platform/testing/fake_volumes.h"
#include "Platform/testing/test_support.h"
#include "platform/os_info.h"
#include "platform/provider.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <unistd.h>

using hivelo::HardwareMemoryProfile;
using hivelo::HiveloConfiguration;
using hivelo::MountedStorageVolume;
using hivelo::VirtualMemoryReader;
using platform::MountedVolume;
using platform::testing::FakeKernelMemory;
using platform::testing::FakeVolumes;
using platform::testing::ScopedHome;
using platform::testing::TempDir;

namespace {

constexpr std::int64_t kGB = 1'000'000'000;

// The important-available figure starts equal to the plain one, and a volume is writable unless a
// test says otherwise.
MountedVolume volume(std::string mountPath, std::optional<std::string> name, std::optional<std::int64_t> total,
                     std::optional<std::int64_t> available, std::optional<bool> internal,
                     std::optional<bool> readOnly = false) {
    MountedVolume v;
    v.mountPath = std::move(mountPath);
    v.name = std::move(name);
    v.totalBytes = total;
    v.availableBytes = available;
    v.importantAvailableBytes = available;
    v.isInternal = internal;
    v.isReadOnly = readOnly;
    return v;
}

std::vector<std::string> mountPathsOf(const std::vector<MountedStorageVolume>& list) {
    std::vector<std::string> out;
    for (const auto& v : list) out.push_back(v.mountPath);
    return out;
}

class MountedStorageVolumesTest : public ::testing::Test {
protected:
    ScopedHome home_;
    FakeVolumes volumes_;
    platform::ScopedOverride<platform::Volumes> guard_{volumes_};
};

// Internal volumes come first, then volumes with more free space. Small and SmallToo tie at 100 GB
// and keep their input order, so the sort is stable.
TEST_F(MountedStorageVolumesTest, InternalFirstThenMostFreeSpaceTiesKeepSystemOrder) {
    volumes_.setMountedVolumes({
        volume("/media/me/Small", "Small", 500 * kGB, 100 * kGB, false),
        volume("/", "system", 1000 * kGB, 10 * kGB, true),
        volume("/media/me/Big", "Big", 1000 * kGB, 300 * kGB, false),
        volume("/media/me/SmallToo", "SmallToo", 500 * kGB, 100 * kGB, false),
    });
    EXPECT_EQ(mountPathsOf(VirtualMemoryReader::listMountedStorageVolumes({})),
              (std::vector<std::string>{"/", "/media/me/Big", "/media/me/Small", "/media/me/SmallToo"}));
}

// Image is read-only, Empty has zero capacity and Unknown has no capacity, so all three are
// dropped. NoFlag, whose read-only flag is unknown, is kept.
TEST_F(MountedStorageVolumesTest, SkipsReadOnlyAndCapacitylessVolumes) {
    volumes_.setMountedVolumes({
        volume("/media/me/Image", "Image", 10 * kGB, 0, false, true),
        volume("/media/me/NoFlag", "NoFlag", 10 * kGB, 5 * kGB, false, std::nullopt),
        volume("/media/me/Empty", "Empty", 0, 0, false),
        volume("/media/me/Unknown", "Unknown", std::nullopt, 5 * kGB, false),
    });
    EXPECT_EQ(mountPathsOf(VirtualMemoryReader::listMountedStorageVolumes({})),
              std::vector<std::string>{"/media/me/NoFlag"});
}

TEST_F(MountedStorageVolumesTest, RecordFieldsNamesAndPoolFolders) {
    volumes_.setRootVolumeName("Root");
    MountedVolume important = volume("/media/me/Data", std::nullopt, 800 * kGB, 100 * kGB, std::nullopt);
    // With 120 GB against 100 GB, the record shows the larger figure.
    important.importantAvailableBytes = 120 * kGB;  // more than the plain figure: the larger wins
    // With both free figures missing, the record shows 0 free bytes.
    MountedVolume missingAvailable = volume("/srv", "Srv", 50 * kGB, std::nullopt, true);
    missingAvailable.importantAvailableBytes.reset();
    volumes_.setMountedVolumes({volume("/", std::nullopt, 1000 * kGB, 400 * kGB, std::nullopt), important,
                                missingAvailable});

    auto list = VirtualMemoryReader::listMountedStorageVolumes({});
    ASSERT_EQ(list.size(), 3u);
    // The root volume pools into the default pool folder, not a folder at the root, and takes
    // the platform's name when it has no label; internal when nothing says otherwise.
    EXPECT_EQ(list[0], MountedStorageVolume("Root", "/", HiveloConfiguration::defaultPoolDirectoryURL().string(),
                                            1000 * kGB, 400 * kGB, true));
    EXPECT_EQ(list[0].id, "/");
    // Srv is internal and so comes before Data; inside that group the ordering works on free
    // space. Other pool folders are ".Hivelo-Pools" under the mount path.
    EXPECT_EQ(list[1], MountedStorageVolume("Srv", "/srv", "/srv/.Hivelo-Pools", 50 * kGB, 0, true));
    // Any other unnamed volume takes its folder's name, and is external when nothing says.
    EXPECT_EQ(list[2], MountedStorageVolume("Data", "/media/me/Data", "/media/me/Data/.Hivelo-Pools", 800 * kGB,
                                            120 * kGB, false));

    // A labelled root keeps its label.
    volumes_.setMountedVolumes({volume("/", "debian-root", 1000 * kGB, 400 * kGB, true)});
    EXPECT_EQ(VirtualMemoryReader::listMountedStorageVolumes({})[0].name, "debian-root");
}

TEST_F(MountedStorageVolumesTest, ExclusionsMatchAnySpellingOfTheMountPath) {
    TempDir dir;
    // Real folders and a symlink are created, so the differently spelled exclusions have something
    // on disk to resolve to.
    std::filesystem::create_directories(dir / "mnt/disk");
    std::filesystem::create_directory_symlink(dir / "mnt/disk", dir / "link");
    std::string disk = (dir / "mnt/disk").string();
    volumes_.setMountedVolumes({volume(disk, "Disk", 10 * kGB, 5 * kGB, false),
                                volume("/media/me/Other", "Other", 10 * kGB, 4 * kGB, false)});

    // Each spelling names the same mount: trailing slash, symlink, symlink with a slash, and . and
    // .. segments. Every one removes Disk and keeps Other.
    for (std::string excluded : {disk, disk + "/", (dir / "link").string(), (dir / "link/").string(),
                                 (dir / "mnt/./disk/../disk").string()})
        EXPECT_EQ(mountPathsOf(VirtualMemoryReader::listMountedStorageVolumes({excluded})),
                  std::vector<std::string>{"/media/me/Other"})
            << excluded;
    // A folder that is not mounted anywhere excludes nothing, even one that does not exist.
    EXPECT_EQ(VirtualMemoryReader::listMountedStorageVolumes({(dir / "mnt").string(), "/media/me/Gone/"}).size(), 2u);
    // /media/me/Other does not exist on disk, yet its trailing-slash spelling still excludes it.
    EXPECT_EQ(VirtualMemoryReader::listMountedStorageVolumes({"/media/me/Other/"}).size(), 1u);
}

TEST_F(MountedStorageVolumesTest, NoVolumesGiveAnEmptyList) {
    EXPECT_TRUE(VirtualMemoryReader::listMountedStorageVolumes({}).empty());
}

class HardwareProfileTest : public ::testing::Test {
protected:
    FakeKernelMemory kernel_;
    platform::ScopedOverride<platform::KernelMemory> guard_{kernel_};
};

TEST_F(HardwareProfileTest, ReadsChipMemoryPageSizeAndSystem) {
    kernel_.setCpuName("AMD Ryzen 9 7940HS w/ Radeon 780M Graphics");
    kernel_.setPhysicalMemoryBytes(24LL << 30);
    kernel_.setPageSize(4096);
    // The profile holds the chip name, physical memory, page size and operating-system
    // description, in that order.
    EXPECT_EQ(VirtualMemoryReader::readHardwareMemoryProfile(),
              (HardwareMemoryProfile{"AMD Ryzen 9 7940HS w/ Radeon 780M Graphics", 24LL << 30, 4096,
                                     platform::osDescription()}));
}

// Without a CPU name the kernel's fallback name is used. Without a page size the value is 16,384
// bytes, the same default as in the snapshot.
TEST_F(HardwareProfileTest, FallbacksForMissingChipNameAndPageSize) {
    kernel_.setCpuName(std::nullopt);
    kernel_.setFallbackCpuName("aarch64");
    kernel_.setPageSize(std::nullopt);
    HardwareMemoryProfile profile = VirtualMemoryReader::readHardwareMemoryProfile();
    EXPECT_EQ(profile.chipName, "aarch64");
    EXPECT_EQ(profile.pageSizeBytes, 16'384);
}

TEST_F(HardwareProfileTest, SelfFootprintComesFromTheKernel) {
    kernel_.setSelfFootprintBytes(123'456'789);
    EXPECT_EQ(VirtualMemoryReader::readSelfFootprintBytes(), 123'456'789);
    // A footprint of 0 is passed through as 0 and not replaced.
    kernel_.setSelfFootprintBytes(0);
    EXPECT_EQ(VirtualMemoryReader::readSelfFootprintBytes(), 0);
}

// Checks the profile against sysconf and the platform kernel on the machine running the test.
TEST(HardwareProfileRealKernel, DescribesThisMachine) {
    HardwareMemoryProfile profile = VirtualMemoryReader::readHardwareMemoryProfile();
    EXPECT_FALSE(profile.chipName.empty());
    EXPECT_EQ(profile.pageSizeBytes, ::sysconf(_SC_PAGESIZE));
    EXPECT_EQ(profile.physicalBytes, platform::kernel().physicalMemoryBytes());
    EXPECT_GT(profile.physicalBytes, 0);
    EXPECT_GT(VirtualMemoryReader::readSelfFootprintBytes(), 0);
}

}  // namespace
