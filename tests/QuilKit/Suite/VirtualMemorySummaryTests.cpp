// The virtual-memory summary: Hivelo's fresh live status against the kernel's own figures,
// the kernel path with mounted sparse disks found in the pool folders, and the derived texts.
#include "Platform/testing/fake_kernel_memory.h"
#include "Platform/testing/fake_signals.h"
#include "Platform/testing/fake_volumes.h"
#include "Platform/testing/test_support.h"
#include "QuilKit/Suite/QuilSuiteTelemetryBus.h"
#include "platform/dates.h"
#include "platform/provider.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

using namespace quil;
using platform::ScopedOverride;
using platform::testing::FakeKernelMemory;
using platform::testing::FakeSignals;
using platform::testing::FakeVolumes;
using platform::testing::ScopedEnv;
using platform::testing::ScopedHome;
using platform::testing::TempDir;
namespace fs = std::filesystem;

namespace {

// Another fixed reference instant; every age below is measured from it.
const LiveTimePoint kT0 = *platform::dates::parseIso8601("2026-03-01T09:15:42Z");
// A decimal gigabyte, so 32 * GB is 32,000,000,000 bytes.
constexpr std::int64_t GB = 1'000'000'000;
constexpr std::int32_t kHiveloPID = 5100;
constexpr std::int32_t kGonePID = 5200;

// A real mount point and the folder that holds it (such as /proc below /), to stand for a
// volume mounted under the volumes root.
std::optional<std::pair<fs::path, std::string>> findMountPoint() {
    for (const char* candidate : {"/proc", "/sys", "/dev", "/run", "/dev/shm"}) {
        fs::path p(candidate);
        struct stat own {}, parent {};
        if (::lstat(p.c_str(), &own) == 0 && S_ISDIR(own.st_mode) && ::stat(p.parent_path().c_str(), &parent) == 0 &&
            own.st_dev != parent.st_dev)
            return std::pair{p.parent_path(), p.filename().string()};
    }
    return std::nullopt;
}

class VirtualMemorySummary : public ::testing::Test {
protected:
    // Kernel figures: 32 GB physical, 4096-byte pages, 1,000,000 wired, 2,000,000 internal and
    // 250,000 compressor pages, 2 GB of swap with 1 GB used, no encryption and normal pressure.
    // PID 5200 is scripted as gone.
    VirtualMemorySummary() : bus_(busDir_.path()) {
        signals_.script(kGonePID, platform::SignalResult::noSuchProcess);
        kernel_.setPhysicalMemoryBytes(32 * GB);
        kernel_.setPageSize(4096);
        platform::VmStatistics vm;
        vm.wiredPages = 1'000'000;
        vm.internalPages = 2'000'000;
        vm.compressorPages = 250'000;
        kernel_.setVmStatistics(vm);
        kernel_.setSwapUsage(platform::SwapUsage{2 * GB, 1 * GB, 1 * GB, false});
        kernel_.setPressureLevel(platform::kPressureLevelNormal);
    }

    // Kernel figures of the fixture.
    static constexpr std::int64_t kKernelUsed = (1'000'000LL + 2'000'000 + 250'000) * 4096;
    // Compressor pages alone: 250,000 × 4096 = 1,024,000,000 bytes; the used figure above counts
    // wired, internal and compressor pages, 13,312,000,000 bytes.
    static constexpr std::int64_t kKernelCompressed = 250'000LL * 4096;

    // Physical total, compressed bytes and swap total are left at 0 so the kernel must supply
    // them, while swap used, pressure and encryption are set to differ from the kernel's figures.
    HiveloLiveStatus status(LiveTimePoint timestamp, std::int32_t pid = kHiveloPID) {
        return HiveloLiveStatus{.timestamp = timestamp, .senderPID = pid, .physicalTotalBytes = 0,
                                .physicalUsedBytes = 20 * GB, .compressedBytes = 0, .usedPercent = 62.5,
                                .swapTotalBytes = 0, .swapUsedBytes = 3 * GB, .swapFileCount = 3, .swapEncrypted = true,
                                .pressureLevel = "warning", .healthScore = 70, .activeDiskPoolCount = 1,
                                .diskPoolVirtualBytes = 8 * GB, .diskPoolActualDiskBytes = 1 * GB,
                                .diskPoolNames = {"QuilPool"}, .mountedSparseDiskCount = 1,
                                .sparseDiskVirtualBytes = 50 * GB, .sparseDiskActualBytes = 2 * GB,
                                .sparseDiskNames = {"Scratch"}, .mountedRAMDiskCount = 1,
                                .ramDiskTotalBytes = 4 * GB, .ramDiskNames = {"RAM"}, .frozenAppCount = 2,
                                .frozenPIDs = {600, 601}, .reclaimedFromFrozenBytes = 5 * GB};
    }

    // The summary looks for customPoolDirectory in Hivelo/config.json under the home's data
    // folder.
    void writeConfig(const std::string& text) {
        platform::testing::writeTextFile(home_.dataHome() / "Hivelo" / "config.json", text);
    }

    // A pool entry is just a folder named after a volume plus .sparsebundle; that name is then
    // looked for under the volumes root.
    void placeBundle(const fs::path& folder, const std::string& name) {
        fs::create_directories(folder / (name + ".sparsebundle"));
    }

    ScopedHome home_;
    TempDir busDir_;
    TempDir volumesDir_;
    // The volumes root points at an empty temporary folder, so no volume is found unless a test
    // points it elsewhere.
    ScopedEnv volumesRoot_{"NIVARO_VOLUMES_ROOT", volumesDir_.path().string()};
    FakeSignals signals_;
    ScopedOverride<platform::Signals> signalsGuard_{signals_};
    FakeKernelMemory kernel_;
    ScopedOverride<platform::KernelMemory> kernelGuard_{kernel_};
    FakeVolumes volumes_;
    ScopedOverride<platform::Volumes> volumesGuard_{volumes_};
    // Declared last, so the bus is built after every override is in place.
    QuilSuiteTelemetryBus bus_;
};

}  // namespace

// At age 18 the status is still fresh. Fields the status leaves at 0 come from the kernel, each
// swap figure takes the larger source (kernel total 2 GB, status used 3 GB), and every pool, disk,
// RAM-disk and frozen-app figure comes from the status alone.
TEST_F(VirtualMemorySummary, FreshStatusWinsFieldByField) {
    auto s = status(kT0);
    bus_.publishHiveloStatus(s, false);
    auto summary = bus_.readVirtualMemorySummary(kT0 + std::chrono::seconds(18));

    struct Field {
        const char* name;
        std::int64_t actual, expected;
    } fields[] = {
        {"physicalTotal: status 0, kernel's", summary.physicalTotalBytes, 32 * GB},
        {"physicalUsed: status's when above 0", summary.physicalUsedBytes, 20 * GB},
        {"compressed: status 0, kernel's", summary.compressedBytes, kKernelCompressed},
        {"swapTotal: the larger (kernel)", summary.swapTotalBytes, 2 * GB},
        {"swapUsed: the larger (status)", summary.swapUsedBytes, 3 * GB},
        {"swapFileCount: status's", summary.swapFileCount, 3},
        {"pools", summary.activeDiskPoolCount, 1},
        {"pool bytes", summary.diskPoolVirtualBytes, 8 * GB},
        {"pool disk bytes", summary.diskPoolActualDiskBytes, 1 * GB},
        {"sparse disks", summary.mountedSparseDiskCount, 1},
        {"sparse bytes", summary.sparseDiskVirtualBytes, 50 * GB},
        {"sparse used", summary.sparseDiskActualBytes, 2 * GB},
        {"RAM disks", summary.mountedRAMDiskCount, 1},
        {"RAM disk bytes", summary.ramDiskTotalBytes, 4 * GB},
        {"frozen apps", summary.frozenAppCount, 2},
        {"reclaimed", summary.reclaimedFromFrozenBytes, 5 * GB},
    };
    for (const auto& f : fields) EXPECT_EQ(f.actual, f.expected) << f.name;
    EXPECT_TRUE(summary.isHiveloRunning);
    EXPECT_EQ(summary.pressureLevel, "warning");  // the status's, over the kernel's "normal"
    EXPECT_TRUE(summary.swapEncrypted);           // the status's, over the kernel's false
    EXPECT_EQ(summary.diskPoolNames, s.diskPoolNames);
    EXPECT_EQ(summary.sparseDiskNames, s.sparseDiskNames);
    EXPECT_EQ(summary.ramDiskNames, s.ramDiskNames);
    EXPECT_EQ(summary.frozenPIDs, s.frozenPIDs);

    // Figures above 0 in the status win over the kernel's.
    s.physicalTotalBytes = 16 * GB;
    s.compressedBytes = 7;
    bus_.publishHiveloStatus(s, false);
    // Once above 0, the status's physical total and compressed bytes replace the kernel's, even
    // one as small as 7.
    summary = bus_.readVirtualMemorySummary(kT0);
    EXPECT_EQ(summary.physicalTotalBytes, 16 * GB);
    EXPECT_EQ(summary.compressedBytes, 7);
}

// In every case no usable status remains, so the result must equal a summary of kernel figures
// with every Hivelo field at its default: a missing file, ages of 19 s either way, and a sender
// that is gone.
TEST_F(VirtualMemorySummary, WithoutAUsableStatusTheKernelSpeaks) {
    struct Case {
        const char* what;
        std::optional<HiveloLiveStatus> published;
        double ageSeconds;
    } cases[] = {
        {"no file", std::nullopt, 0},
        {"19 seconds old", status(kT0), 19},
        {"stamped 19 seconds ahead", status(kT0), -19},
        {"sender has exited", status(kT0, kGonePID), 0},
    };
    for (const auto& c : cases) {
        std::error_code ec;
        // The error-code form tolerates a missing file, so each case starts without one.
        fs::remove(busDir_.path() / "hivelo-live.json", ec);
        if (c.published) bus_.publishHiveloStatus(*c.published, false);
        auto now = kT0 + std::chrono::duration_cast<LiveTimePoint::duration>(std::chrono::duration<double>(c.ageSeconds));
        auto summary = bus_.readVirtualMemorySummary(now);

        QuilVirtualMemorySummary expected;
        expected.physicalTotalBytes = 32 * GB;
        expected.physicalUsedBytes = kKernelUsed;
        expected.compressedBytes = kKernelCompressed;
        expected.swapTotalBytes = 2 * GB;
        expected.swapUsedBytes = 1 * GB;
        expected.swapEncrypted = false;
        expected.pressureLevel = "normal";
        EXPECT_EQ(summary, expected) << c.what;
    }
}

// Pages: 10 wired, 30 internal, 50 purgeable, 5 compressor. App memory is internal minus
// purgeable, clamped at 0, so with no page size used is (10 + 0 + 5) × 16,384 = 245,760.
TEST_F(VirtualMemorySummary, KernelFigures) {
    // Used memory never exceeds the physical total; purgeable pages are not app memory.
    platform::VmStatistics vm;
    vm.wiredPages = 10;
    vm.internalPages = 30;
    vm.purgeablePages = 50;  // more than internal: app memory counts as 0
    vm.compressorPages = 5;
    kernel_.setVmStatistics(vm);
    kernel_.setPageSize(std::nullopt);  // falls back to 16,384
    auto summary = bus_.readVirtualMemorySummary(kT0);
    EXPECT_EQ(summary.physicalUsedBytes, 15 * 16384);
    EXPECT_EQ(summary.compressedBytes, 5 * 16384);

    // A physical total of 100,000 caps that 245,760.
    kernel_.setPhysicalMemoryBytes(100'000);
    EXPECT_EQ(bus_.readVirtualMemorySummary(kT0).physicalUsedBytes, 100'000);

    // Without statistics or swap figures every derived value falls to 0 or false.
    kernel_.setVmStatistics(std::nullopt);
    kernel_.setSwapUsage(std::nullopt);
    summary = bus_.readVirtualMemorySummary(kT0);
    EXPECT_EQ(summary.physicalUsedBytes, 0);
    EXPECT_EQ(summary.compressedBytes, 0);
    EXPECT_EQ(summary.swapTotalBytes, 0);
    EXPECT_EQ(summary.swapUsedBytes, 0);
    EXPECT_FALSE(summary.swapEncrypted);  // encryption is never claimed without evidence

    // Kernel levels 0 and 1 give normal, 2 and 3 warning, 4 or more critical.
    struct Level {
        int kernel;
        const char* text;
    } levels[] = {{0, "normal"}, {1, "normal"}, {2, "warning"}, {3, "warning"}, {4, "critical"}, {9, "critical"}};
    for (const auto& l : levels) {
        kernel_.setPressureLevel(l.kernel);
        EXPECT_EQ(bus_.readVirtualMemorySummary(kT0).pressureLevel, l.text) << l.kernel;
    }
}

// Points the volumes root at the parent of a real mount point, so a bundle named after it counts
// as a mounted disk; its capacity of 100 GB and 60 GB yields 100 GB virtual and 40 GB actual.
TEST_F(VirtualMemorySummary, FindsMountedSparseDisksInThePoolFolders) {
    auto mount = findMountPoint();
    if (!mount) GTEST_SKIP() << "no mount point below a folder of another device";
    const auto& [root, name] = *mount;
    ScopedEnv realRoot("NIVARO_VOLUMES_ROOT", root.string());
    volumes_.setCapacity(root / name, platform::VolumeCapacity{100 * GB, 60 * GB, 60 * GB});

    const auto cachesPool = home_.cacheHome() / "Hivelo" / "Pools";
    const auto customPool = home_.path() / "Elsewhere" / "Pools";
    placeBundle(cachesPool, name);
    placeBundle(customPool, name);  // the same name again is not counted twice
    // The JSON escape \n decodes to a newline, so the stored path has blanks before it and a blank
    // and newline after; the count of 1 shows they are trimmed.
    writeConfig(R"({"customPoolDirectory": "  )" + customPool.string() + R"( \n"})");

    auto summary = bus_.readVirtualMemorySummary(kT0);
    EXPECT_FALSE(summary.isHiveloRunning);
    EXPECT_EQ(summary.mountedSparseDiskCount, 1);
    EXPECT_EQ(summary.sparseDiskVirtualBytes, 100 * GB);
    EXPECT_EQ(summary.sparseDiskActualBytes, 40 * GB);
    EXPECT_EQ(summary.sparseDiskNames, std::vector<std::string>{name});
    EXPECT_EQ(summary.activeDiskPoolCount + summary.mountedRAMDiskCount + summary.frozenAppCount, 0);

    // Only in the custom folder (named with blanks around it), or in the default pool folder
    // under Application Support, it is found as well; a volume that cannot be asked is not.
    for (const auto& only : {customPool, home_.dataHome() / "Hivelo" / "Pools"}) {
        fs::remove_all(cachesPool);
        fs::remove_all(customPool);
        placeBundle(only, name);
        EXPECT_EQ(bus_.readVirtualMemorySummary(kT0).mountedSparseDiskCount, 1) << only;
        fs::remove_all(only);
    }
    placeBundle(cachesPool, name);
    // A volume whose capacity cannot be read, or whose total is 0, is not counted.
    volumes_.setCapacity(root / name, std::nullopt);
    EXPECT_EQ(bus_.readVirtualMemorySummary(kT0).mountedSparseDiskCount, 0);
    volumes_.setCapacity(root / name, platform::VolumeCapacity{0, 0, 0});
    EXPECT_EQ(bus_.readVirtualMemorySummary(kT0).mountedSparseDiskCount, 0);
}

// A default capacity is set for every path, so each bundle here fails only on the mount check:
// Plain is an ordinary folder, Missing does not exist, and Link is a symbolic link to a real mount
// that is not followed.
TEST_F(VirtualMemorySummary, PlainFoldersAndLinksBelowTheVolumesRootAreNotDisks) {
    const auto cachesPool = home_.cacheHome() / "Hivelo" / "Pools";
    volumes_.setDefaultCapacity(platform::VolumeCapacity{100 * GB, 60 * GB, 60 * GB});
    placeBundle(cachesPool, "Plain");
    fs::create_directories(volumesDir_.path() / "Plain");  // a folder, no mount point
    placeBundle(cachesPool, "Missing");                   // nothing below the root
    if (auto mount = findMountPoint()) {
        placeBundle(cachesPool, "Link");
        fs::create_directory_symlink(mount->first / mount->second, volumesDir_.path() / "Link");
    }
    EXPECT_EQ(bus_.readVirtualMemorySummary(kT0).mountedSparseDiskCount, 0);
}

// Only a non-blank string under customPoolDirectory in a JSON object is used; blank, numeric,
// array-topped and unparsable values are ignored, and a tilde is not expanded, so the pool
// folders, empty here, find nothing.
TEST_F(VirtualMemorySummary, CustomPoolFolderOnlyFromAUsableConfiguration) {
    auto mount = findMountPoint();
    if (!mount) GTEST_SKIP() << "no mount point below a folder of another device";
    ScopedEnv realRoot("NIVARO_VOLUMES_ROOT", mount->first.string());
    volumes_.setDefaultCapacity(platform::VolumeCapacity{10 * GB, 5 * GB, 5 * GB});
    const auto custom = home_.path() / "Custom";
    placeBundle(custom, mount->second);

    const std::string configs[] = {
        R"({"customPoolDirectory": "   "})",
        R"({"customPoolDirectory": 42})",
        "[\"" + custom.string() + "\"]",
        "not json",
        R"({"customPoolDirectory": "~/Custom"})",  // no tilde expansion
    };
    for (const auto& config : configs) {
        writeConfig(config);
        EXPECT_EQ(bus_.readVirtualMemorySummary(kT0).mountedSparseDiskCount, 0) << config;
    }
    writeConfig(R"({"customPoolDirectory": ")" + custom.string() + R"("})");
    EXPECT_EQ(bus_.readVirtualMemorySummary(kT0).mountedSparseDiskCount, 1);
}

// Pool size with swap used when both exist, swap used over total when only a total is set, a RAM
// disk ahead of swap, sparse disks by virtual size, and empty text for nothing. Sizes use decimal
// units, GB with two decimals and MB with one.
TEST(VirtualMemorySummaryTexts, CompactBadgeText) {
    struct Case {
        QuilVirtualMemorySummary summary;
        const char* text;
    } cases[] = {
        {{.swapUsedBytes = 1'500'000'000, .activeDiskPoolCount = 1, .diskPoolVirtualBytes = 2'000'000'000},
         "Pool 2.00 GB + Swap 1.50 GB"},
        {{.swapTotalBytes = 1'000'000'000}, "Swap 0 B / 1.00 GB"},
        {{.swapTotalBytes = 1'000'000'000, .mountedRAMDiskCount = 1, .ramDiskTotalBytes = 500'000'000},
         "RAMDisk 500.0 MB"},
        {{.mountedSparseDiskCount = 2, .sparseDiskVirtualBytes = 64'000'000'000}, "vDisk 64.00 GB"},
        {{}, ""},
    };
    for (const auto& c : cases) EXPECT_EQ(c.summary.compactBadgeText(), c.text);
}

// Each case sets one figure: 150G and 64G show no decimal, 2.5G, 5.0G and 3.0G one, anything under
// a gigabyte shows in M, and an empty summary gives 0G.
TEST(VirtualMemorySummaryTexts, CompactVirtualUsedToken) {
    struct Case {
        QuilVirtualMemorySummary summary;
        const char* token;
    } cases[] = {
        {{.swapUsedBytes = 150'000'000'000}, "150G"},
        {{.swapUsedBytes = 2'500'000'000}, "2.5G"},
        {{.swapUsedBytes = 500'000'000}, "500M"},
        {{.swapTotalBytes = 64'000'000'000}, "64G"},
        {{.swapTotalBytes = 5'000'000'000}, "5.0G"},
        {{.diskPoolVirtualBytes = 3'000'000'000}, "3.0G"},
        {{}, "0G"},
    };
    for (const auto& c : cases) EXPECT_EQ(c.summary.compactVirtualUsedToken(), c.token);
}

// An empty summary has nothing to divide by, so every percentage is 0 and the text is 0 B.
TEST(VirtualMemorySummaryTexts, DerivedFigures) {
    QuilVirtualMemorySummary empty;
    EXPECT_EQ(empty.virtualUsedPercent(), 0.0);
    EXPECT_EQ(empty.virtualSpaceUsageText(), "0 B");
    EXPECT_EQ(empty.physicalUsedPercent(), 0.0);
    EXPECT_EQ(empty.swapUsedPercent(), 0.0);

    // A RAM disk counts fully as used, so used can pass allocated; the percentage stops at 100.
    QuilVirtualMemorySummary ram{.swapTotalBytes = 1'000'000'000, .swapUsedBytes = 1'000'000'000,
                                 .mountedRAMDiskCount = 1, .ramDiskTotalBytes = 1'000'000'000};
    ram.diskPoolActualDiskBytes = 5'000'000'000;
    // Allocated is swap total plus RAM disk, 1 + 1 = 2 GB; used adds swap used, RAM disk and pool
    // disk bytes, 1 + 1 + 5 = 7 GB, so the 350 % is capped at 100.
    EXPECT_EQ(ram.totalVirtualAllocatedBytes(), 2'000'000'000);
    EXPECT_EQ(ram.totalVirtualUsedBytes(), 7'000'000'000);
    EXPECT_EQ(ram.virtualUsedPercent(), 100.0);
    EXPECT_EQ(ram.virtualSpaceUsageText(), "7.00 GB / 2.00 GB");

    QuilVirtualMemorySummary mixed{.physicalTotalBytes = 16'000'000'000, .physicalUsedBytes = 20'000'000'000,
                                   .swapTotalBytes = 4'000'000'000, .swapUsedBytes = 1'000'000'000};
    // 20 GB used of 16 GB physical is capped at 100 %, and 1 GB of 4 GB swap is 25 %. Effective
    // capacity is 16 + 4 = 20 GB and effective use 20 + 1 = 21 GB.
    EXPECT_EQ(mixed.physicalUsedPercent(), 100.0);
    EXPECT_EQ(mixed.swapUsedPercent(), 25.0);
    EXPECT_EQ(mixed.totalEffectiveMemoryCapacityBytes(), 20'000'000'000);
    EXPECT_EQ(mixed.totalEffectiveUsedBytes(), 21'000'000'000);

    QuilVirtualMemorySummary ramOnly{.mountedRAMDiskCount = 1};
    // A mounted RAM disk alone counts as Hivelo expansion; used swap only counts as virtual memory
    // in use and as swap activity.
    EXPECT_TRUE(ramOnly.isHiveloVirtualExpansionActive());
    QuilVirtualMemorySummary swapOnly{.swapUsedBytes = 1};
    EXPECT_FALSE(swapOnly.isHiveloVirtualExpansionActive());
    EXPECT_TRUE(swapOnly.isAnyVirtualMemoryActive());
    EXPECT_TRUE(swapOnly.isSwapActive());
    EXPECT_FALSE(empty.isSwapActive());

    constexpr auto kMax = std::numeric_limits<std::int64_t>::max();
    QuilVirtualMemorySummary absurd{.physicalTotalBytes = kMax, .swapTotalBytes = kMax, .diskPoolVirtualBytes = kMax};
    // Summing three maximum values saturates at the maximum instead of overflowing.
    EXPECT_EQ(absurd.totalEffectiveMemoryCapacityBytes(), kMax);
}
