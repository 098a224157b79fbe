// Commands from the suite's other applications, from the listener to what each kind does, and
// the desktop's activations reaching the auto-thaw.
#include "ViewModelEnvironment.h"

#include "HiveloCore/Offload/OffloadMemoryMapper.h"
#include "HiveloCore/Offload/OffloadSleeper.h"
#include "HiveloCore/Offload/OffloadTestGroups.h"

#include <gtest/gtest.h>

#include <chrono>
#include <functional>
#include <memory>
#include <string>
#include <vector>

using hivelo::AppMemoryGroup;
using hivelo::HiveloConfiguration;
using hivelo::OffloadMode;
using hivelo::RAMStudioTab;
using hivelo::RAMStudioViewModel;
using platform::ProcessSignal;
using platform::ScopedOverride;
using quil::QuilSuiteApp;
using quil::QuilSuiteCommandEnvelope;
using quil::QuilSuiteCommandKind;
using viewmodeltest::Toast;
using viewmodeltest::ViewModelEnvironment;
using namespace std::chrono_literals;

namespace {

// kMiB is 1,048,576 bytes. kChunk, 64 MiB = 67,108,864 bytes, is the one size BufferMapper can
// serve, and the bench's memory size is derived from it.
constexpr std::int64_t kMiB = 1'048'576;
constexpr std::int64_t kChunk = 64 * kMiB;

// One reused 64 MiB buffer, so a wave costs no real memory.
class BufferMapper final : public hivelo::OffloadMemoryMapper {
public:
    // Any request from 1 byte up to kChunk gets the same buffer back, so every mapping aliases one
    // allocation. Zero, negative or larger requests get null.
    void* map(std::int64_t byteCount) override { return byteCount > 0 && byteCount <= kChunk ? buffer_.get() : nullptr; }
    // Nothing to release, since map never allocates.
    void unmap(void*, std::int64_t) override {}

private:
    // make_unique_for_overwrite leaves the bytes uninitialised, so building the mapper does not
    // write the 64 MiB.
    std::unique_ptr<std::byte[]> buffer_ = std::make_unique_for_overwrite<std::byte[]>(kChunk);
};

// Returns at once and ignores the stop token, so the pauses inside a wave cost no time, real or
// virtual.
class NoSleep final : public hivelo::OffloadSleeper {
public:
    void sleep(std::chrono::milliseconds, std::stop_token) override {}
};

// Five heavy idle applications, an editor of two processes and a process of another user; a
// small machine, so a wave maps one chunk.
struct SuiteBench {
    // kEditor and kEditorHelper form the group built by editor(). kLoose is in no group. kForeign
    // is added below under uid 2000 instead of 1000, and the freeze-by-pid cases expect it to be
    // refused.
    static constexpr std::int32_t kEditor = 7301;
    static constexpr std::int32_t kEditorHelper = 7302;
    static constexpr std::int32_t kLoose = 7310;  // in no group
    static constexpr std::int32_t kForeign = 7311;

    SuiteBench() {
        // Four thirds of a chunk, rounded up: (268,435,456 + 2) / 3 = 89,478,486 bytes.
        env.kernel.setPhysicalMemoryBytes((4 * kChunk + 2) / 3);
        env.kernel.setPageSize(4096);
        // Each idle application is both a process in the table (pids 7320 to 7324, uid 1000,
        // 400,000,000 bytes) and an eligible group for the same pid. The groups wait in idleApps
        // until knowGroups hands them to the view model.
        for (int i = 0; i < 5; ++i) {
            const std::int32_t pid = 7320 + i;
            env.processes.add(platform::testing::FakeProcessTable::process(pid, "idle" + std::to_string(i), 1000,
                                                                           400'000'000));
            idleApps.push_back(hivelo::testing::eligibleGroup("Idle" + std::to_string(i), pid, 400'000'000, 600));
        }
        // The editor pair, the loose process and the foreign one each get 50,000,000 bytes. Only
        // kForeign gets a different uid.
        for (auto [pid, name, uid] : {std::tuple{kEditor, "editor", 1000u}, {kEditorHelper, "editor-helper", 1000u},
                                      {kLoose, "loose", 1000u}, {kForeign, "daemon", 2000u}})
            env.processes.add(platform::testing::FakeProcessTable::process(pid, name, uid, 50'000'000));
        // Comes after the table is filled, because start creates the view model and runs its first
        // ready work, which already sees these processes.
        env.start();
        // Each change of the error flag records a toast: the message shown at that moment (empty
        // when there is none) paired with the flag.
        QObject::connect(&vm(), &RAMStudioViewModel::toastIsErrorChanged,
                         [this] { toasts.push_back({vm().toastMessage().value_or(""), vm().toastIsError()}); });
        // Counts requests to bring up the studio window; the open-tab commands raise these.
        vm().setOnOpenStudioRequested([this] { ++openStudioRequests; });
    }

    RAMStudioViewModel& vm() { return env.viewModel(); }

    // The editor's 100,000,000 bytes over two processes is what the freeze toast prints as "2 proc
    // · 100.0 MB". The frontmost flag drives the refusal case.
    static AppMemoryGroup editor(bool frontmost = false) {
        AppMemoryGroup group;
        group.id = "org.example.Editor";
        group.displayName = "Editor";
        group.bundleIdentifier = "org.example.Editor";
        group.leadPID = kEditor;
        group.pids = {kEditor, kEditorHelper};
        group.totalFootprintBytes = 100'000'000;
        group.isRegularGUIApp = true;
        group.isFrontmost = frontmost;
        return group;
    }

    // The known groups: the idle applications and the editor.
    void knowGroups(bool editorFrontmost = false) {
        // Copied, so repeated calls never add a second editor to idleApps.
        auto groups = idleApps;
        groups.push_back(editor(editorFrontmost));
        vm().setAppGroups(groups);
    }

    // By default the envelope goes from varnok to hivelo with no target. Every envelope from this
    // helper carries the same fixed id.
    QuilSuiteCommandEnvelope envelope(QuilSuiteCommandKind kind, std::optional<std::int32_t> pid = std::nullopt,
                                      std::optional<std::string> name = std::nullopt,
                                      QuilSuiteApp source = QuilSuiteApp::varnok) {
        QuilSuiteCommandEnvelope e;
        e.id = "0F6C0B8E-7A51-4E0B-9C35-2B8E1C7D4A10";
        // Stamped with the scheduler's virtual clock, so it counts as fresh. The listener test
        // makes a stale one by moving this back.
        e.timestamp = env.scheduler->now();
        e.sourceApp = source;
        e.targetApp = QuilSuiteApp::hivelo;
        e.kind = kind;
        e.targetPID = pid;
        e.targetName = std::move(name);
        return e;
    }

    // The PIDs that received the stop signal, in the order they were delivered.
    std::vector<std::int32_t> stopped() const { return env.signals.delivered(ProcessSignal::stop); }

    // Declaration order matters. The mapper, the sleeper and their ScopedOverride guards come
    // before env, so the overrides are in place when env is built and started. Members are
    // destroyed in reverse, so env is torn down while the overrides still hold.
    BufferMapper mapper;
    ScopedOverride<hivelo::OffloadMemoryMapper> mapperGuard{mapper};
    NoSleep sleeper;
    ScopedOverride<hivelo::OffloadSleeper> sleeperGuard{sleeper};
    ViewModelEnvironment env;
    std::vector<AppMemoryGroup> idleApps;
    std::vector<Toast> toasts;
    int openStudioRequests = 0;
};

TEST(ViewModelSuiteCommands, OffloadKindsStartTheirWaveAtOnceOrAfterAScanWhenNoGroupIsKnown) {
    // Smart maps to gentleFreeze with a 1024 MiB target, and balanced to balancedPulse with 2048
    // MiB. Under balanced, five applications are frozen, below its limit of 8. With no groups
    // known, the expected count is 0.
    const struct Case {
        const char* name;
        QuilSuiteCommandKind kind;
        bool groupsKnown;
        OffloadMode mode;
        std::int64_t targetMB;
        std::size_t frozen;  // gentle allows 4 applications, balanced 8
    } cases[] = {
        {"smart", QuilSuiteCommandKind::hiveloSmartOffload, true, OffloadMode::gentleFreeze, 1024, 4},
        {"balanced", QuilSuiteCommandKind::hiveloBalancedOffload, true, OffloadMode::balancedPulse, 2048, 5},
        {"smart before any scan", QuilSuiteCommandKind::hiveloSmartOffload, false, OffloadMode::gentleFreeze, 1024, 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // A fresh bench for each case, so history, signals and ticks never carry over between
        // cases.
        SuiteBench bench;
        if (c.groupsKnown) bench.knowGroups();
        else bench.vm().setAppGroups({});
        // Ticks so far; the first tick caused by the command is at this index.
        const auto ticks = bench.env.ticks().size();
        std::vector<std::int64_t> targets;
        // Every non-null progress update records its target. The first one is the target the wave
        // started with.
        QObject::connect(&bench.vm(), &RAMStudioViewModel::offloadProgressChanged, [&] {
            if (bench.vm().offloadProgress()) targets.push_back(bench.vm().offloadProgress()->targetBytes);
        });

        bench.vm().handleSuiteCommand(bench.envelope(c.kind));
        EXPECT_EQ(bench.vm().isOffloading(), c.groupsKnown) << "with groups known the wave starts at once";

        // One drain runs the whole wave (and, without groups, the scan first), since NoSleep and
        // BufferMapper never make it wait.
        bench.env.scheduler->runReady();
        if (!c.groupsKnown) {
            ASSERT_GE(bench.env.ticks().size(), ticks + 1);
            EXPECT_TRUE(bench.env.ticks()[ticks].scanned) << "a scan comes first";
        }
        EXPECT_FALSE(bench.vm().isOffloading());
        ASSERT_EQ(bench.vm().offloadHistory().size(), 1u);
        const auto& result = bench.vm().offloadHistory().front();
        EXPECT_EQ(result.mode, c.mode);
        ASSERT_FALSE(targets.empty());
        // For smart: 1024 × 1,048,576 = 1,073,741,824 bytes.
        EXPECT_EQ(targets.front(), c.targetMB * kMiB);
        EXPECT_EQ(result.frozenAppNames.size(), c.frozen);
    }
}

TEST(ViewModelSuiteCommands, InterfaceKindsAndThawAll) {
    SuiteBench bench;
    auto& vm = bench.vm();
    int hudToggles = 0;

    // Without a callback the HUD command does nothing at all.
    vm.handleSuiteCommand(bench.envelope(QuilSuiteCommandKind::hiveloToggleHUD));
    vm.setOnToggleFloatingHUDRequested([&] { ++hudToggles; });
    vm.handleSuiteCommand(bench.envelope(QuilSuiteCommandKind::hiveloToggleHUD));
    EXPECT_EQ(hudToggles, 1);

    vm.handleSuiteCommand(bench.envelope(QuilSuiteCommandKind::hiveloOpenDiskLab));
    EXPECT_EQ(vm.selectedTab(), RAMStudioTab::diskLab);
    EXPECT_EQ(bench.openStudioRequests, 1);
    vm.handleSuiteCommand(bench.envelope(QuilSuiteCommandKind::hiveloOpenAppFreezer));
    // Sent twice: the second one changes no tab but still asks for the window, which brings the
    // total to 3.
    vm.handleSuiteCommand(bench.envelope(QuilSuiteCommandKind::hiveloOpenAppFreezer));
    EXPECT_EQ(vm.selectedTab(), RAMStudioTab::appFreezer);
    EXPECT_EQ(bench.openStudioRequests, 3) << "already on the tab, the window is still brought up";

    // A kind of another application, had it got through, changes nothing.
    bench.env.scheduler->runReady();
    const auto ticks = bench.env.ticks().size();
    // A kind meant for another application of the suite.
    vm.handleSuiteCommand(bench.envelope(QuilSuiteCommandKind::varnokAllFrozen));
    bench.env.scheduler->runReady();
    EXPECT_EQ(bench.env.ticks().size(), ticks);
    EXPECT_EQ(vm.selectedTab(), RAMStudioTab::appFreezer);
    EXPECT_TRUE(bench.toasts.empty());

    // Frozen directly through the service, under group "suite:7310", so thaw-all has exactly one
    // process to resume.
    bench.env.services->freezeService->freezePID(SuiteBench::kLoose, "loose", "suite:7310", std::nullopt, 0);
    vm.handleSuiteCommand(bench.envelope(QuilSuiteCommandKind::hiveloThawAll));
    EXPECT_EQ(bench.env.signals.delivered(ProcessSignal::resume), std::vector<std::int32_t>{SuiteBench::kLoose});
    EXPECT_EQ(bench.toasts, (std::vector<Toast>{{"Resumed all 1 frozen processes", false}}));
    // Still 1, so none of the later commands touched the HUD.
    EXPECT_EQ(hudToggles, 1);
}

TEST(ViewModelSuiteCommands, FreezeByPidFreezesTheWholeGroupOrTheLoneProcessUnderItsSuiteGroup) {
    // 300 characters; the cases expect both the toast and the record to keep only the first 80.
    const std::string longName(300, 'x');
    // Empty stopped and toasts vectors mean a silent refusal. A refused freeze gives an error
    // toast and no refresh. A successful one stops every listed PID and queues exactly one tick.
    const struct Case {
        const char* name;
        std::optional<std::int32_t> pid;
        std::optional<std::string> targetName;
        bool editorFrontmost;
        std::vector<std::int32_t> stopped;
        std::vector<Toast> toasts;
        std::string recordedName;  // of the lone process; empty: no record of it
        bool refreshes;
    } cases[] = {
        {"no pid", std::nullopt, std::nullopt, false, {}, {}, "", false},
        {"pid 1", 1, std::nullopt, false, {}, {}, "", false},
        {"a frontmost application", SuiteBench::kEditorHelper, std::nullopt, true, {},
         {{"Editor is frontmost or protected and cannot be frozen", true}}, "", false},
        {"a helper of an application: the whole application", SuiteBench::kEditorHelper, "helper", false,
         {SuiteBench::kEditor, SuiteBench::kEditorHelper}, {{"Frozen Editor (2 proc · 100.0 MB)", false}}, "", true},
        {"a lone process without a name", SuiteBench::kLoose, std::nullopt, false, {SuiteBench::kLoose},
         {{"Frozen PID 7310 (PID 7310) via Varnok", false}}, "PID 7310", true},
        {"an empty name stays empty", SuiteBench::kLoose, "", false, {SuiteBench::kLoose},
         {{"Frozen  (PID 7310) via Varnok", false}}, "", true},
        {"a name with control characters", SuiteBench::kLoose, "evil\n\x1b[2Jname\x7f\xc2\x85!", false,
         {SuiteBench::kLoose}, {{"Frozen evil[2Jname! (PID 7310) via Varnok", false}}, "evil[2Jname!", true},
        {"a long name is capped", SuiteBench::kLoose, longName, false, {SuiteBench::kLoose},
         {{"Frozen " + std::string(80, 'x') + " (PID 7310) via Varnok", false}}, std::string(80, 'x'), true},
        {"another user's process", SuiteBench::kForeign, "daemon", false, {},
         {{"Protected system or self process cannot be frozen: daemon", true}}, "", false},
        {"a process that has ended", 7399, std::nullopt, false, {},
         {{"Signal failed for PID 7399: No such process", true}}, "", false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        SuiteBench bench;
        // The frontmost flag is set on the editor group only.
        bench.knowGroups(c.editorFrontmost);
        // Drains the startup work, so only the command's own refresh is counted below.
        bench.env.scheduler->runReady();
        const auto ticks = bench.env.ticks().size();

        bench.vm().handleSuiteCommand(bench.envelope(QuilSuiteCommandKind::hiveloFreezePID, c.pid, c.targetName));

        EXPECT_EQ(bench.stopped(), c.stopped);
        EXPECT_EQ(bench.toasts, c.toasts);
        const auto& records = bench.vm().frozenRecords();
        // The records must match the stopped PIDs right after the call, before any ready work
        // runs.
        EXPECT_EQ(records.size(), c.stopped.size()) << "published at once";
        // Only the lone-process cases: these are recorded under "suite:<pid>" with no bundle
        // identifier.
        if (c.stopped == std::vector<std::int32_t>{SuiteBench::kLoose}) {
            ASSERT_EQ(records.size(), 1u);
            EXPECT_EQ(records.front().groupID, "suite:7310");
            EXPECT_EQ(records.front().appName, c.recordedName);
            EXPECT_EQ(records.front().bundleIdentifier, std::nullopt);
        }
        bench.env.scheduler->runReady();
        // A successful freeze queues one refresh tick; a refused or ignored command queues none.
        EXPECT_EQ(bench.env.ticks().size() - ticks, c.refreshes ? 1u : 0u);
    }
}

TEST(ViewModelSuiteCommands, TheListenerServesFreshCommandsAndDropsStaleOnes) {
    SuiteBench bench;
    auto& env = bench.env;
    ASSERT_EQ(bench.vm().selectedTab(), RAMStudioTab::overview);
    // The name the listener watches for commands addressed to hivelo.
    const std::string notification = quil::QuilSuiteCommandBus::notificationName(QuilSuiteApp::hivelo);

    // Written 30 s ago: consumed and dropped.
    auto stale = bench.envelope(QuilSuiteCommandKind::hiveloOpenAppFreezer);
    // 30 s older than the virtual now, so old enough to be dropped.
    stale.timestamp -= 30s;
    // enqueue leaves the command in hivelo's pending command file, which is checked below.
    ASSERT_TRUE(env.commandBus->enqueue(stale));
    // Posting only wakes the listener; the command is read and handled during runReady.
    env.notifications.post(notification);
    env.scheduler->runReady();
    EXPECT_EQ(bench.vm().selectedTab(), RAMStudioTab::overview);
    // The file is gone even though the command was dropped, so stale commands are consumed and not
    // retried.
    EXPECT_FALSE(std::filesystem::exists(env.commandBus->pendingCommandFile(QuilSuiteApp::hivelo)));
    EXPECT_EQ(bench.openStudioRequests, 0);

    // Fresh, as a sibling sends it.
    ASSERT_TRUE(env.commandBus->enqueue(bench.envelope(QuilSuiteCommandKind::hiveloOpenDiskLab)));
    env.notifications.post(notification);
    env.scheduler->runReady();
    EXPECT_EQ(bench.vm().selectedTab(), RAMStudioTab::diskLab);
    EXPECT_EQ(bench.openStudioRequests, 1);
}

TEST(ViewModelSuiteCommands, ACommandWrittenBeforeLaunchIsServedByTheDelayedCheck) {
    // A plain environment with no bench: the command must exist before the view model does.
    ViewModelEnvironment env;
    auto envelope = QuilSuiteCommandEnvelope();
    envelope.id = "0F6C0B8E-7A51-4E0B-9C35-2B8E1C7D4A11";
    envelope.timestamp = env.scheduler->now();
    envelope.sourceApp = QuilSuiteApp::telmar;
    envelope.kind = QuilSuiteCommandKind::hiveloOpenAppFreezer;
    ASSERT_TRUE(env.commandBus->enqueue(envelope));
    // Starting reads nothing yet; the pending command waits for a delayed check.
    auto& vm = env.start();
    env.scheduler->runReady();
    EXPECT_EQ(vm.selectedTab(), RAMStudioTab::overview) << "not before the check";
    // Moving virtual time on by 400 ms reaches the delayed check, and the next drain serves the
    // command.
    env.scheduler->advance(400ms);
    env.scheduler->runReady();
    EXPECT_EQ(vm.selectedTab(), RAMStudioTab::appFreezer);
}

TEST(ViewModelSuiteCommands, DesktopActivationsReachTheAutoThaw) {
    SuiteBench bench;
    auto& env = bench.env;
    // start opened exactly one activation watch.
    ASSERT_EQ(env.activations.activeWatches(), 1);
    // Frozen before auto-thaw is turned on, with a bundle identifier that matches the activation
    // below.
    env.services->freezeService->freezePID(SuiteBench::kLoose, "loose", "org.example.Loose", "org.example.Loose", 0);
    bench.vm().modifyConfig([](HiveloConfiguration& config) { config.autoFreeze.autoThawOnFocus = true; });
    // Clears whatever toasts the freeze and the config change produced, so only the auto-thaw
    // toast is compared.
    bench.toasts.clear();

    // Reported on the watch's thread; acted on only on the main actor.
    env.activations.activate({SuiteBench::kLoose, "org.example.Loose", "Loose"});
    EXPECT_TRUE(env.signals.delivered(ProcessSignal::resume).empty());
    env.scheduler->runReady();
    EXPECT_EQ(env.signals.delivered(ProcessSignal::resume), std::vector<std::int32_t>{SuiteBench::kLoose});
    EXPECT_EQ(bench.toasts, (std::vector<Toast>{{"Auto-resumed Loose on focus", false}}));

    // The same activation again finds nothing frozen, so there is no resume and no toast.
    env.activations.activate({SuiteBench::kLoose, "org.example.Loose", "Loose"});
    env.scheduler->runReady();
    EXPECT_EQ(bench.toasts.size(), 1u) << "nothing left to resume, nothing said";
}

TEST(ViewModelSuiteCommands, WithoutActivationEventsAutoThawNeverFires) {
    ViewModelEnvironment env;
    // Set before start, so the view model never gets a watch.
    env.activations.setUnavailable(true);
    env.start();
    EXPECT_EQ(env.activations.activeWatches(), 0);
    // With no watch, this activation reaches nobody, and no toast appears.
    env.activations.activate({4321, std::nullopt, std::nullopt});
    env.scheduler->runReady();
    EXPECT_FALSE(env.viewModel().toastMessage());
}

}  // namespace
