// The disk lab through the view model on the real engine, stand-in tools, loop devices and
// mounts (root only), in a lab with its own home and volumes root that removes whatever a
// failed test leaves behind. Detached work runs on the test's thread, inside the lab's mount
// namespace, because the scheduler is the virtual-time one.
#include "VirtualTimeScheduler.h"

#include "Hivelo/ViewModel/RAMStudioServices.h"
#include "Hivelo/ViewModel/RAMStudioViewModel.h"
#include "HiveloCore/Storage/DiskBenchmarkAndRAMDiskService.h"
#include "HiveloCore/Storage/RAMConfigStore.h"
#include "Platform/testing/disk_image_lab.h"
#include "Platform/testing/fake_journal.h"
#include "platform/provider.h"

#include <fmt/format.h>
#include <gtest/gtest.h>

#include <filesystem>
#include <memory>

using hivelo::RAMConfigStore;
using hivelo::RAMStudioViewModel;
using platform::testing::DiskImageLab;
namespace fs = std::filesystem;

namespace {

// Longer than an ext4 label may be: the name the user sees is not cut to the label.
const std::string kRAMName = "ÇalışmaAlanıGeçici2026";
const fs::path kTools = fs::path(HIVELO_BINARY_DIR) / "libexec" / "hivelo";

// A view model of the application's kind on the real services, in the lab's home.
class LabViewModel {
public:
    // Builds the real services with telemetry and logs under the given folder. runReady then runs
    // the startup work the constructor queued, so pools, disks and benchmarks saved by an earlier
    // instance are loaded before the test reads them.
    explicit LabViewModel(const fs::path& logs) {
        hivelo::RAMStudioServices::Options options;
        options.telemetryBus = std::make_shared<quil::QuilSuiteTelemetryBus>(logs / "telemetry");
        options.logger = std::make_shared<quil::QuilAppLogger>("Hivelo", logs / "logs", 2'097'152, 5, nullptr);
        vm = std::make_unique<RAMStudioViewModel>(scheduler, hivelo::RAMStudioServices::make(options));
        scheduler->runReady();
    }
    // Runs the shutdown cleanup before destroying the view model; the pool test shows its pool
    // file survives this.
    ~LabViewModel() {
        vm->performSafeShutdownCleanup();
        vm.reset();
    }
    // With the virtual-time scheduler, queued work runs only when the test calls this.
    void settle() { scheduler->runReady(); }

    // Declared before vm, so it exists before the constructor hands it to the view model.
    std::shared_ptr<viewmodeltest::VirtualTimeScheduler> scheduler =
        std::make_shared<viewmodeltest::VirtualTimeScheduler>();
    std::unique_ptr<RAMStudioViewModel> vm;
};

class DiskLabReal : public ::testing::Test {
protected:
    // Each test gets a fresh lab and is skipped, with the lab's reason, when the lab cannot run.
    // The config is saved before any view model exists so that view model reads the lab's pool
    // folder.
    void SetUp() override {
        lab = std::make_unique<DiskImageLab>(kTools);
        if (!lab->available()) GTEST_SKIP() << lab->unavailableReason();
        // Pools, bundles and the benchmark's file go to the lab's disk folder.
        hivelo::HiveloConfiguration config;
        config.customPoolDirectory = lab->disksFolder().string();
        RAMConfigStore().saveConfig(config);
    }
    // Only a lab that ran can have leftovers; any listed entry fails the test before the lab is
    // destroyed.
    void TearDown() override {
        if (lab && lab->available()) {
            EXPECT_EQ(lab->leftovers(), std::vector<std::string>{});
        }
        lab.reset();
    }
    fs::path logs() const { return lab->folder() / "state"; }

    // The fake journal replaces the platform journal for the test's whole life. The guard is
    // declared after it, so it is destroyed first.
    platform::testing::FakeJournal journal;
    platform::ScopedOverride<platform::Journal> journalGuard{journal};
    std::unique_ptr<DiskImageLab> lab;
};

TEST_F(DiskLabReal, APoolOutlivesItsViewModelUntilReleased) {
    std::string poolID, poolFile;
    {
        LabViewModel app(logs());
        // A 64 MB sparse pool; the saved record below holds 64 << 20 = 67,108,864 bytes.
        app.vm->createDiskPool("LabPool", 64, hivelo::PoolAllocationMode::sparse);
        app.settle();
        ASSERT_EQ(app.vm->activeDiskPools().size(), 1u) << app.vm->toastMessage().value_or("");
        poolID = app.vm->activeDiskPools()[0].id;
        poolFile = app.vm->activeDiskPools()[0].filePath;
        const auto saved = RAMConfigStore().loadDiskPools();
        ASSERT_FALSE(saved.empty());
        EXPECT_EQ(saved.front().id, poolID);
        EXPECT_EQ(saved.front().sizeBytes, 64LL << 20);
    }
    ASSERT_TRUE(fs::exists(poolFile)) << "quitting keeps the file";

    // A new view model on the same saved state restores the pool under its old id and marks it
    // active.
    LabViewModel next(logs());
    ASSERT_EQ(next.vm->activeDiskPools().size(), 1u);
    const auto pool = next.vm->activeDiskPools()[0];
    EXPECT_EQ(pool.id, poolID);
    EXPECT_TRUE(pool.isMappedActive);
    // Releasing deletes the pool file and its saved record.
    next.vm->releaseDiskPool(pool);
    EXPECT_FALSE(fs::exists(poolFile));
    EXPECT_TRUE(RAMConfigStore().loadDiskPools().empty());
}

TEST_F(DiskLabReal, TheBenchmarkResultIsKeptForTheNextLaunch) {
    LabViewModel app(logs());
    app.vm->runRAMvsDiskBenchmark(8);
    app.settle();
    ASSERT_TRUE(app.vm->latestBenchmark().has_value()) << app.vm->toastMessage().value_or("");
    EXPECT_FALSE(app.vm->isBenchmarking());
    const auto saved = RAMConfigStore().loadLatestBenchmark();
    ASSERT_TRUE(saved.has_value());
    EXPECT_EQ(saved->id, app.vm->latestBenchmark()->id);
    EXPECT_EQ(saved->directoryPath, app.vm->latestBenchmark()->directoryPath);
    EXPECT_EQ(saved->coldDiskReadMBps, app.vm->latestBenchmark()->coldDiskReadMBps);
    EXPECT_EQ(app.vm->toastMessage(), fmt::format("Benchmark complete: RAM {:.0f} MB/s vs Cold SSD {:.0f} MB/s",
                                                  saved->ramSequentialReadMBps, saved->coldDiskReadMBps));
    // Only pool files may remain in the disks folder, so the benchmark's scratch file must have
    // been removed.
    for (const auto& entry : fs::directory_iterator(lab->disksFolder()))
        EXPECT_EQ(entry.path().extension(), ".hivelo-pool") << "the scratch file is gone: " << entry.path();
}

TEST_F(DiskLabReal, APinnedRAMDiskIsMadeAgainOnlyWhenItIsGone) {
    {
        LabViewModel app(logs());
        // The spaced name is stored and shown without spaces, as kRAMName.
        app.vm->createRAMDisk("Çalışma Alanı Geçici 2026", 64);
        app.settle();
        ASSERT_EQ(app.vm->mountedRAMDisks().size(), 1u) << app.vm->toastMessage().value_or("");
        EXPECT_EQ(app.vm->mountedRAMDisks()[0].volumeName, kRAMName);
        const auto specs = RAMConfigStore().loadRAMDiskSpecs();
        ASSERT_EQ(specs.size(), 1u);
        EXPECT_EQ(specs[0].volumeName, kRAMName);
        EXPECT_EQ(specs[0].sizeMB, 64);
    }
    std::string device;
    {
        // Still there: left alone.
        LabViewModel app(logs());
        ASSERT_EQ(app.vm->mountedRAMDisks().size(), 1u);
        device = app.vm->mountedRAMDisks()[0].deviceNode;
        // Gone behind the application's back: its pin stays.
        hivelo::DiskBenchmarkAndRAMDiskService::ejectRAMDisk(app.vm->mountedRAMDisks()[0]);
    }
    LabViewModel app(logs());
    // The third launch finds the spec with no mounted disk and creates the disk again.
    ASSERT_EQ(app.vm->mountedRAMDisks().size(), 1u) << "made again at launch";
    const auto disk = app.vm->mountedRAMDisks()[0];
    EXPECT_EQ(disk.volumeName, kRAMName);
    EXPECT_TRUE(fs::exists(disk.mountPath));
    // Ejecting through the view model removes the saved spec as well.
    app.vm->ejectRAMDisk(disk);
    app.settle();
    EXPECT_TRUE(app.vm->mountedRAMDisks().empty()) << app.vm->toastMessage().value_or("");
    EXPECT_TRUE(RAMConfigStore().loadRAMDiskSpecs().empty());
}

TEST_F(DiskLabReal, AVirtualDiskCycleKeepsItsRecordInStep) {
    LabViewModel app(logs());
    auto& vm = *app.vm;
    // Returns the record only when exactly one is saved, so duplicates fail the check as well as a
    // missing record.
    auto onlyRecord = [] {
        const auto records = RAMConfigStore().loadVirtualSparseDisks();
        return records.size() == 1 ? std::optional(records[0]) : std::nullopt;
    };
    // Uses at(0), which throws when no disk is listed.
    auto onlyDisk = [&vm]() -> const hivelo::VirtualSparseDisk& { return vm.virtualSparseDisks().at(0); };

    vm.createVirtualSparseDisk("Lab Disk", 2);
    app.settle();
    ASSERT_EQ(vm.virtualSparseDisks().size(), 1u) << vm.toastMessage().value_or("");
    EXPECT_TRUE(onlyDisk().isMounted);
    // "Lab Disk" is mounted as "LabDisk" under the lab's volumes root.
    EXPECT_EQ(vm.toastMessage(), "Created & mounted 2 GB ext4 virtual disk at " + (lab->volumesRoot() / "LabDisk").string());
    ASSERT_TRUE(onlyRecord());
    EXPECT_TRUE(onlyRecord()->shouldAutoMount);
    EXPECT_EQ(onlyRecord()->bundlePath, RAMStudioViewModel::canonicalPath((lab->disksFolder() / "LabDisk.sparsebundle").string()));

    // The same name again mounts what is there and says so.
    vm.toggleMountSparseDisk(onlyDisk());
    app.settle();
    EXPECT_FALSE(onlyDisk().isMounted);
    EXPECT_FALSE(onlyRecord()->shouldAutoMount);
    EXPECT_TRUE(vm.autoMountSparseDiskPaths().empty());
    // The existing 2 GB disk is mounted again and the 50 GB request is ignored; auto-mount is
    // turned back on.
    vm.createVirtualSparseDisk("Lab Disk", 50);
    app.settle();
    EXPECT_TRUE(onlyDisk().isMounted);
    EXPECT_EQ(vm.toastMessage(),
              "Mounted the existing 2 GB virtual disk LabDisk at " + (lab->volumesRoot() / "LabDisk").string());
    EXPECT_TRUE(onlyRecord()->shouldAutoMount);

    // Snapshot taken before compaction to show that compaction leaves the saved record unchanged.
    const auto before = onlyRecord();
    vm.compactVirtualSparseDisk(onlyDisk());
    app.settle();
    // rfind with start 0 returns 0 only when the toast begins with this text.
    EXPECT_EQ(vm.toastMessage()->rfind("Compacted LabDisk — returned ", 0), 0u) << *vm.toastMessage();
    EXPECT_EQ(onlyRecord(), before);
    EXPECT_TRUE(onlyDisk().isMounted) << "mounted again after compaction";

    // Deleting moves the bundle to the trash and removes both the listed disk and its saved
    // record.
    vm.deleteVirtualSparseDisk(onlyDisk());
    app.settle();
    EXPECT_EQ(vm.toastMessage(), "Moved LabDisk.sparsebundle to Trash");
    EXPECT_TRUE(vm.virtualSparseDisks().empty());
    EXPECT_TRUE(RAMConfigStore().loadVirtualSparseDisks().empty());
    EXPECT_FALSE(fs::exists(lab->disksFolder() / "LabDisk.sparsebundle"));
}

}  // namespace
