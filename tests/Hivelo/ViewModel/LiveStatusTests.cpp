// Hivelo's live status as the suite reads it, the siblings' statuses it takes in, the offload
// banner's dismissal and the signed byte text.
#include "ViewModelEnvironment.h"

#include "platform/json.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <limits>

using hivelo::RAMStudioViewModel;
using viewmodeltest::ViewModelEnvironment;
namespace fs = std::filesystem;

namespace {

// Parses the status file the view model wrote. On invalid JSON the EXPECT fails and a default
// status is returned, so the field checks still run.
quil::HiveloLiveStatus readStatus(const ViewModelEnvironment& env) {
    auto json = platform::json::parse(platform::testing::readTextFile(env.liveStatusFile()));
    EXPECT_TRUE(json.has_value());
    return json ? quil::HiveloLiveStatus::fromJson(*json) : quil::HiveloLiveStatus{};
}

// Only pid and group vary between records. frozenAppCount counts distinct groups, so 11, 12 and 13
// across two groups give 2.
hivelo::FrozenProcessRecord frozen(std::int32_t pid, std::string group) {
    return hivelo::FrozenProcessRecord(pid, std::move(group), "App", std::nullopt, {}, 1);
}

// Reclaimed bytes come from baseline minus footprint. app.one gives 1,000,000,000 - 300,000,000 =
// 700,000,000, while app.two grew from 100 to 500 and adds nothing rather than -400, so the total
// stays 700,000,000.
hivelo::AppMemoryGroup frozenGroup(std::string id, std::optional<std::int64_t> baseline, std::int64_t footprint,
                                   std::int64_t resident = 0) {
    hivelo::AppMemoryGroup group;
    group.id = std::move(id);
    group.displayName = group.id;
    group.isFrozenByHivelo = true;
    group.frozenBaselineBytes = baseline;
    group.totalFootprintBytes = footprint;
    group.totalResidentBytes = resident;
    return group;
}

TEST(ViewModelLiveStatus, StatusCarriesTheStateFieldByField) {
    ViewModelEnvironment env;
    auto& vm = env.start();
    // Pools sum both fields: 1,000 + 2,000 = 3,000 virtual and 10 + 20 = 30 on disk.
    hivelo::DiskPoolAllocation poolA, poolB;
    poolA.name = "Alpha";
    poolA.sizeBytes = 1'000;
    poolA.actualDiskBytes = 10;
    poolB.name = "Beta";
    poolB.sizeBytes = 2'000;
    poolB.actualDiskBytes = 20;
    vm.setActiveDiskPools({poolA, poolB});
    // Only the mounted sparse disk counts, so its 5,000 and 50 bytes are the totals and the
    // unmounted disk's 7,000 and 70 bytes are left out.
    hivelo::VirtualSparseDisk mounted, unmounted;
    mounted.name = "Mounted";
    mounted.isMounted = true;
    mounted.virtualSizeBytes = 5'000;
    mounted.actualDiskBytes = 50;
    unmounted.name = "Resting";
    unmounted.virtualSizeBytes = 7'000;
    unmounted.actualDiskBytes = 70;
    vm.setVirtualSparseDisks({unmounted, mounted});
    vm.setMountedRAMDisks({{"/dev/loop7", "Scratch", "/media/u/Scratch", 64'000, {}}});
    vm.setFrozenRecords({frozen(11, "app.one"), frozen(12, "app.one"), frozen(13, "app.two")});
    vm.setAppGroups({frozenGroup("app.one", 1'000'000'000, 300'000'000), frozenGroup("app.two", 100, 500)});
    quil::HiveloOffloadLiveProgress banner;
    banner.isCompletedSummary = true;
    banner.detailEN = "Done";
    vm.setActiveOffloadBanner(banner);

    // A non-notifying publish still writes the status file that readStatus reads back.
    vm.publishAndSyncSuiteTelemetry(false);
    const auto status = readStatus(env);
    const auto& snapshot = vm.snapshot();
    EXPECT_EQ(status.timestamp, std::chrono::time_point_cast<std::chrono::seconds>(env.scheduler->now()));
    EXPECT_EQ(status.senderPID, env.processes.selfPid());
    EXPECT_EQ(status.physicalTotalBytes, snapshot.totalPhysicalBytes);
    EXPECT_EQ(status.physicalUsedBytes, snapshot.usedBytes);
    EXPECT_EQ(status.compressedBytes, snapshot.compressedBytes);
    EXPECT_EQ(status.usedPercent, snapshot.usedPercent());
    EXPECT_EQ(status.swapFileCount, static_cast<std::int64_t>(snapshot.swapFiles.size()));
    EXPECT_EQ(status.pressureLevel, "normal");
    EXPECT_EQ(status.healthScore, snapshot.healthScore());
    EXPECT_EQ(status.activeDiskPoolCount, 2);
    EXPECT_EQ(status.diskPoolVirtualBytes, 3'000);
    EXPECT_EQ(status.diskPoolActualDiskBytes, 30);
    EXPECT_EQ(status.diskPoolNames, (std::vector<std::string>{"Alpha", "Beta"}));
    EXPECT_EQ(status.mountedSparseDiskCount, 1);
    EXPECT_EQ(status.sparseDiskVirtualBytes, 5'000);
    EXPECT_EQ(status.sparseDiskActualBytes, 50);
    EXPECT_EQ(status.sparseDiskNames, std::vector<std::string>{"Mounted"});
    EXPECT_EQ(status.mountedRAMDiskCount, 1);
    EXPECT_EQ(status.ramDiskTotalBytes, 64'000);
    EXPECT_EQ(status.ramDiskNames, std::vector<std::string>{"Scratch"});
    EXPECT_EQ(status.frozenAppCount, 2);
    EXPECT_EQ(status.frozenPIDs, (std::vector<std::int32_t>{11, 12, 13}));
    EXPECT_EQ(status.reclaimedFromFrozenBytes, 700'000'000);
    ASSERT_TRUE(status.offloadProgress.has_value());
    EXPECT_EQ(status.offloadProgress->detailEN, "Done");
}

TEST(ViewModelLiveStatus, EmptyStateGivesZerosAndUsedPercentIsClamped) {
    struct Case {
        std::int64_t total;
        std::int64_t used;
        double expectedPercent;
    };
    // A zero total gives 0 instead of dividing by zero, used above total is clamped to 100, and
    // 250 of 1,000 gives 25.
    const Case cases[] = {{0, 500, 0}, {1'000, 2'000, 100}, {1'000, 250, 25}};
    ViewModelEnvironment env;
    auto& vm = env.start();
    for (const auto& c : cases) {
        auto snapshot = vm.snapshot();
        snapshot.totalPhysicalBytes = c.total;
        snapshot.usedBytes = c.used;
        vm.setSnapshot(snapshot);
        vm.publishAndSyncSuiteTelemetry(false);
        const auto status = readStatus(env);
        EXPECT_EQ(status.usedPercent, c.expectedPercent) << c.total << " " << c.used;
        // With no pools, disks, RAM disks or frozen groups set, every count and byte total must be
        // zero.
        EXPECT_EQ(status.activeDiskPoolCount + status.mountedSparseDiskCount + status.mountedRAMDiskCount +
                      status.frozenAppCount + status.diskPoolVirtualBytes + status.ramDiskTotalBytes,
                  0);
        EXPECT_TRUE(status.diskPoolNames.empty() && status.sparseDiskNames.empty() && status.ramDiskNames.empty());
        EXPECT_FALSE(status.offloadProgress.has_value());
    }
}

TEST(ViewModelLiveStatus, EveryTickRewritesTheStatusWithoutWakingPeers) {
    ViewModelEnvironment env;
    env.start();
    const auto first = readStatus(env).timestamp;
    // Two seconds of scheduler time run the tick, which rewrites the file with a timestamp 2 s
    // later but posts no telemetry notification.
    env.scheduler->advanceSeconds(2);
    EXPECT_EQ(readStatus(env).timestamp, first + std::chrono::seconds(2));
    EXPECT_TRUE(env.notifications.postsNamed("com.nivaro.suite.telemetryUpdated").empty());
}

TEST(ViewModelLiveStatus, SiblingStatusesAreTakenWhenFreshAndAnnouncedOnlyWhenChanged) {
    ViewModelEnvironment env;
    auto& vm = env.start();
    int varnokSignals = 0;
    QObject::connect(&vm, &RAMStudioViewModel::suiteVarnokStatusChanged, [&] { ++varnokSignals; });

    quil::VarnokLiveStatus varnok;
    varnok.senderPID = ViewModelEnvironment::kSiblingPID;
    varnok.totalProcessCount = 321;
    varnok.timestamp = std::chrono::time_point_cast<std::chrono::seconds>(env.scheduler->now());
    env.bus->publishVarnokStatus(varnok);
    quil::TelmarLiveStatus telmar;
    telmar.senderPID = ViewModelEnvironment::kSiblingPID;
    telmar.healthScore = 88;
    telmar.timestamp = varnok.timestamp - std::chrono::seconds(19);  // stale
    env.bus->publishTelmarStatus(telmar);

    // A notifying publish never reads the siblings.
    vm.publishAndSyncSuiteTelemetry(true);
    EXPECT_FALSE(vm.suiteVarnokStatus().has_value());
    EXPECT_EQ(env.notifications.postsNamed("com.nivaro.suite.telemetryUpdated").size(), 1u);

    // A non-notifying publish reads the siblings. The fresh varnok status is taken, the 19 s old
    // telmar status is not, and the signal fires once.
    vm.publishAndSyncSuiteTelemetry(false);
    ASSERT_TRUE(vm.suiteVarnokStatus().has_value());
    EXPECT_EQ(vm.suiteVarnokStatus()->totalProcessCount, 321);
    EXPECT_FALSE(vm.suiteTelmarStatus().has_value()) << "19 s old";
    EXPECT_EQ(varnokSignals, 1);

    // Reading an unchanged status sends no second signal.
    vm.publishAndSyncSuiteTelemetry(false);  // the same file again
    EXPECT_EQ(varnokSignals, 1);

    // A sibling that stopped publishing stays up to 18 s, and the next tick drops it.
    env.scheduler->advanceSeconds(18);
    EXPECT_TRUE(vm.suiteVarnokStatus().has_value());
    env.scheduler->advanceSeconds(2);
    // At 20 s the status is dropped. Dropping it is a change, so the signal fires a second time.
    EXPECT_FALSE(vm.suiteVarnokStatus().has_value());
    EXPECT_EQ(varnokSignals, 2);

    // A fresh file of a process that is gone counts for nothing.
    varnok.timestamp = std::chrono::time_point_cast<std::chrono::seconds>(env.scheduler->now());
    // 6199 is not in the fake process table, so its status is ignored even though its timestamp is
    // fresh.
    varnok.senderPID = 6199;
    env.bus->publishVarnokStatus(varnok);
    vm.publishAndSyncSuiteTelemetry(false);
    EXPECT_FALSE(vm.suiteVarnokStatus().has_value());
}

TEST(ViewModelLiveStatus, DismissingTheBannerTellsPeersUnlessAWaveRuns) {
    ViewModelEnvironment env;
    auto& vm = env.start();
    // While an offload wave runs, dismissing keeps the banner and posts nothing.
    vm.setActiveOffloadBanner(quil::HiveloOffloadLiveProgress{});
    vm.setIsOffloading(true);
    vm.dismissOffloadBanner();
    EXPECT_TRUE(vm.activeOffloadBanner().has_value());
    EXPECT_TRUE(env.notifications.postsNamed("com.nivaro.suite.telemetryUpdated").empty());

    // Once the wave ends, the publish writes the banner into the status file. Dismissing it then
    // clears both the banner and the file's progress, and posts one notification.
    vm.setIsOffloading(false);
    vm.publishAndSyncSuiteTelemetry(false);
    ASSERT_TRUE(readStatus(env).offloadProgress.has_value());
    vm.dismissOffloadBanner();
    EXPECT_FALSE(vm.activeOffloadBanner().has_value());
    EXPECT_FALSE(readStatus(env).offloadProgress.has_value());
    EXPECT_EQ(env.notifications.postsNamed("com.nivaro.suite.telemetryUpdated").size(), 1u);
}

TEST(ViewModelLiveStatus, SignedBytesText) {
    // Units step by 1,000, so 1,500 is "+1.5 KB". Zero carries no sign. The int64 minimum, which
    // has no positive counterpart in int64, comes out in TB with two decimals:
    // 9,223,372,036,854,775,808 / 10^12 ≈ 9223372.04.
    const std::pair<std::int64_t, const char*> cases[] = {
        {0, "0 B"},
        {1'500, "+1.5 KB"},
        {-2'000'000, "-2.0 MB"},
        {999, "+999 B"},
        {std::numeric_limits<std::int64_t>::min(), "-9223372.04 TB"},
    };
    for (const auto& [delta, expected] : cases) EXPECT_EQ(RAMStudioViewModel::signedBytes(delta), expected) << delta;
}

}  // namespace
