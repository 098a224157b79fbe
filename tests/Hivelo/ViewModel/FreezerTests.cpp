// The freezer operations the user starts: what each freezes or resumes, and the toast, log
// entry, frozen list and refresh that follow.
#include "ViewModelEnvironment.h"

#include "platform/files.h"

#include <fmt/format.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <cerrno>
#include <filesystem>
#include <functional>
#include <set>
#include <string>
#include <utility>
#include <vector>

using hivelo::AppMemoryGroup;
using hivelo::HiveloConfiguration;
using hivelo::ProcessMemoryRow;
using hivelo::RAMStudioViewModel;
using platform::ProcessSignal;
using viewmodeltest::Toast;
using viewmodeltest::ViewModelEnvironment;

namespace {

// Two processes of one application and a third of another user; every toast shown is kept.
struct FreezerBench {
    // PIDs 7101 and 7102 make up the Editor group that editor() builds. 7103 belongs to the other
    // user, and every case that tries to freeze it is refused, even though row() claims it as the
    // user's own.
    static constexpr std::int32_t kMain = 7101;
    static constexpr std::int32_t kHelper = 7102;
    static constexpr std::int32_t kForeign = 7103;

    // The processes are added before env.start(), so the first sample already sees all three. The
    // toast hook is connected after start, so any toast raised while starting is not recorded.
    FreezerBench() {
        env.processes.add(platform::testing::FakeProcessTable::process(kMain, "editor", 1000, 180'000'000));
        env.processes.add(platform::testing::FakeProcessTable::process(kHelper, "editor-helper", 1000, 120'000'000));
        env.processes.add(platform::testing::FakeProcessTable::process(kForeign, "daemon", 2000, 90'000'000));
        env.start();
        // Only showToast sets the error flag, once per toast.
        QObject::connect(&vm(), &RAMStudioViewModel::toastIsErrorChanged,
                         [this] { toasts.push_back({vm().toastMessage().value_or(""), vm().toastIsError()}); });
    }

    RAMStudioViewModel& vm() { return env.viewModel(); }

    // Sampling ticks, each run to its end.
    void tick(int count) {
        for (int i = 0; i < count; ++i) {
            vm().refreshNow();
            env.scheduler->runReady();
        }
    }

    // Sorted so comparisons do not depend on the order in which frozenRecords() publishes. A PID
    // recorded twice would appear twice here.
    std::vector<std::int32_t> publishedFrozenPIDs() {
        std::vector<std::int32_t> pids;
        for (const auto& record : vm().frozenRecords()) pids.push_back(record.pid);
        std::sort(pids.begin(), pids.end());
        return pids;
    }

    // Freezes through the service, as another program would, and lets the view model see it.
    void freezeBehindTheViewModel(std::int32_t pid, const std::string& name) {
        // Going straight to the freeze service skips the view model's toast and freezer log line.
        // Cases that use this in prepare therefore start with a record the view model learns of
        // only through the refresh below.
        env.services->freezeService->freezePID(pid, name, "org.example.Editor", "org.example.Editor", 100'000'000);
        // Refreshing and draining here publishes the new record before the case acts on it.
        vm().refreshNow();
        env.scheduler->runReady();
    }

    // Each bench owns a fresh environment, so no records, scripted signals or lock files carry
    // from one case to the next.
    ViewModelEnvironment env;
    // Filled only by the hook connected in the constructor. Tests clear it just before the action
    // whose toasts they compare.
    std::vector<Toast> toasts;
};

// Namespace-scope copies, so the case lambdas below can name the PIDs without the bench.
constexpr std::int32_t kMain = FreezerBench::kMain;
constexpr std::int32_t kHelper = FreezerBench::kHelper;
constexpr std::int32_t kForeign = FreezerBench::kForeign;

// A regular GUI group led by kMain with both editor PIDs. Its 300,000,000 bytes show as "300.0 MB"
// in the freeze toast and log. Each call returns a fresh copy, so a case can mark it protected or
// swap its PIDs without touching others.
AppMemoryGroup editor() {
    AppMemoryGroup group;
    group.id = "org.example.Editor";
    group.displayName = "Editor";
    group.bundleIdentifier = "org.example.Editor";
    group.leadPID = kMain;
    group.pids = {kMain, kHelper};
    group.totalFootprintBytes = 300'000'000;
    group.isRegularGUIApp = true;
    return group;
}

// Sets only pid, name, footprint and the own-user flag. Callers pass 0 bytes wherever the
// footprint appears in no expected text.
ProcessMemoryRow row(std::int32_t pid, std::string name, std::int64_t bytes) {
    ProcessMemoryRow process;
    process.pid = pid;
    process.name = std::move(name);
    process.physicalFootprintBytes = bytes;
    process.isOwnUser = true;  // what the row claims; the kernel decides
    return process;
}

// Each case runs on its own bench. prepare sets up records or scripted signals, then the action
// runs. The published frozen list is checked before the scheduler drains; toasts, new freezer log
// lines and the tick count are checked after.
TEST(ViewModelFreezer, EachOperationReportsAndRefreshesAsItsOutcomeAsks) {
    const struct Case {
        const char* name;
        std::function<void(FreezerBench&)> prepare;
        std::function<void(RAMStudioViewModel&)> act;
        std::vector<Toast> toasts;
        std::vector<std::string> freezerLog;
        std::vector<std::int32_t> frozenAfter;  // published at once, before any refresh
        // Whether exactly one tick follows the action. A refused freeze, a refused single resume
        // and a single thaw of a vanished process expect none.
        bool refreshes;
    } cases[] = {
        {"freeze a group", {}, [](auto& vm) { vm.freezeGroup(editor()); },
         {{"Frozen Editor (2 proc · 300.0 MB)", false}},
         {"Froze Editor (2 PIDs, 300.0 MB)"}, {kMain, kHelper}, true},
        {"freeze a protected group", {},
         [](auto& vm) {
             // Marking the group protected makes the freeze service refuse it. That gives an error
             // toast and a "Freeze failed" log line, and records nothing.
             auto group = editor();
             group.isProtected = true;
             vm.freezeGroup(group);
         },
         {{"Protected system or self process cannot be frozen: Editor", true}},
         {"Freeze failed for Editor: Protected system or self process cannot be frozen: Editor"}, {}, false},
        {"thaw a frozen group", [](auto& f) { f.vm().freezeGroup(editor()); }, [](auto& vm) { vm.thawGroup(editor()); },
         {{"Resumed Editor (2 processes)", false}}, {"Thawed Editor (2 processes)"}, {}, true},
        {"thaw a group whose processes are gone", {},
         [](auto& vm) {
             // 7190 and 7191 were never added to the fake table, so this thaw finds nothing
             // recorded. It gives no toast and no log line, yet one refresh still follows.
             auto group = editor();
             group.pids = {7190, 7191};
             vm.thawGroup(group);
         },
         {}, {}, {}, true},
        {"freeze one process", {}, [](auto& vm) { vm.freezeSingleProcess(row(kHelper, "editor-helper", 120'000'000), editor()); },
         {{"Frozen PID 7102 (editor-helper · 120.0 MB)", false}}, {}, {kHelper}, true},
        {"freeze another user's process", {},
         [](auto& vm) { vm.freezeSingleProcess(row(kForeign, "daemon", 90'000'000), editor()); },
         {{"Protected system or self process cannot be frozen: daemon", true}}, {}, {}, false},
        {"thaw one process", [](auto& f) { f.freezeBehindTheViewModel(kHelper, "editor-helper"); },
         [](auto& vm) { vm.thawSingleProcess(row(kHelper, "editor-helper", 120'000'000)); },
         {{"Resumed PID 7102 (editor-helper)", false}}, {}, {}, true},
        {"thaw one process whose resume is refused",
         [](auto& f) {
             // The helper is frozen behind the view model first. Its resume is then scripted to
             // fail with not-permitted, so the record stays and both the toast and the log explain
             // why.
             f.freezeBehindTheViewModel(kHelper, "editor-helper");
             f.env.signals.script(kHelper, platform::SignalResult::notPermitted, ProcessSignal::resume);
         },
         [](auto& vm) { vm.thawSingleProcess(row(kHelper, "editor-helper", 120'000'000)); },
         {{"PID 7102 could not be resumed (Operation not permitted) and is still recorded", true}},
         {"PID 7102 could not be resumed (Operation not permitted) and is still recorded."}, {kHelper}, false},
        {"thaw one process that is gone",
         [](auto& f) {
             // The helper ends after being frozen. The thaw then fails with an error toast, writes
             // no freezer log line, drops the record and schedules no refresh.
             f.freezeBehindTheViewModel(kHelper, "editor-helper");
             f.env.processes.end(kHelper);
         },
         [](auto& vm) { vm.thawSingleProcess(row(kHelper, "editor-helper", 120'000'000)); },
         {{"Could not resume PID 7102 (editor-helper)", true}}, {}, {}, false},
        {"thaw all with one resume refused",
         [](auto& f) {
             // Both editor PIDs are frozen and only the helper's resume is refused. Thaw-all
             // resumes 1 of 2, logs the refusal before the summary line and keeps only kHelper.
             f.vm().freezeGroup(editor());
             f.env.signals.script(kHelper, platform::SignalResult::notPermitted, ProcessSignal::resume);
         },
         [](auto& vm) { vm.thawAllFrozenApps(); },
         {{"Resumed 1 of 2 frozen processes · PID 7102 could not be resumed (Operation not permitted) and is still "
           "recorded",
           true}},
         {"PID 7102 could not be resumed (Operation not permitted) and is still recorded.",
          "Thawed 1 of 2 frozen process(es)"},
         {kHelper}, true},
        {"thaw all with nothing frozen", {}, [](auto& vm) { vm.thawAllFrozenApps(); },
         {{"No frozen processes to resume", false}}, {}, {}, true},
        {"thaw all of three",
         [](auto& f) {
             // 7104 is added after start and frozen through the service, so thaw-all counts
             // records made by both paths: 2 from the group plus 1, three in all.
             f.vm().freezeGroup(editor());
             f.env.processes.add(platform::testing::FakeProcessTable::process(7104, "viewer", 1000, 50'000'000));
             f.freezeBehindTheViewModel(7104, "viewer");
         },
         [](auto& vm) { vm.thawAllFrozenApps(); },
         {{"Resumed all 3 frozen processes", false}}, {"Thawed all 3 frozen process(es)"}, {}, true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        FreezerBench bench;
        auto& env = bench.env;
        // Draining prepare's work first, then clearing the toasts and noting log and tick counts,
        // keeps the setup's own toasts, log lines and refreshes out of what the case compares.
        if (c.prepare) c.prepare(bench);
        env.scheduler->runReady();
        bench.toasts.clear();
        const auto logBefore = env.logMessages("freezer").size();
        const auto ticksBefore = env.ticks().size();

        c.act(bench.vm());
        // Checked before the drain, so the frozen list must be published by the action itself
        // rather than by the refresh it schedules.
        EXPECT_EQ(bench.publishedFrozenPIDs(), c.frozenAfter);
        env.scheduler->runReady();

        EXPECT_EQ(bench.toasts, c.toasts);
        const auto log = env.logMessages("freezer");
        // Only lines logged since logBefore are compared. In "freeze a group", for example, that
        // is exactly the one "Froze Editor (2 PIDs, 300.0 MB)" line.
        EXPECT_EQ(std::vector<std::string>(log.begin() + static_cast<std::ptrdiff_t>(logBefore), log.end()), c.freezerLog);
        // The difference in tick count must be 1 when the case expects a refresh and 0 otherwise.
        // A second refresh would fail this as well.
        EXPECT_EQ(env.ticks().size() - ticksBefore, c.refreshes ? 1u : 0u);
    }
}

// Checks the fake process table rather than only the records. A freeze stops both PIDs, and a
// refused resume leaves the helper stopped and recorded through a single thaw and a group thaw,
// until thaw-all resumes it once the script allows.
TEST(ViewModelFreezer, FrozenProcessesStopAndResumeForReal) {
    FreezerBench bench;
    auto& env = bench.env;
    auto vm = [&]() -> RAMStudioViewModel& { return bench.vm(); };
    vm().freezeGroup(editor());
    // The stop signals are expected in the order lead PID, then helper, as listed in the group's
    // pids.
    EXPECT_EQ(env.signals.delivered(ProcessSignal::stop), (std::vector<std::int32_t>{kMain, kHelper}));
    EXPECT_TRUE(env.processes.peek(kMain)->isStopped);

    // The resume is refused: the process stays stopped, so its record stays (only the record
    // can resume it later), and the user is told rather than left to think it resumed.
    env.signals.script(kHelper, platform::SignalResult::notPermitted, ProcessSignal::resume);
    vm().thawSingleProcess(row(kHelper, "editor-helper", 0));
    EXPECT_TRUE(env.processes.peek(kHelper)->isStopped);
    EXPECT_EQ(env.services->freezeService->frozenPIDSet(), (std::set<std::int32_t>{kMain, kHelper}));
    EXPECT_EQ(bench.toasts.back(),
              (Toast{"PID 7102 could not be resumed (Operation not permitted) and is still recorded", true}));

    // The group resumes the rest and keeps the refused one.
    vm().thawGroup(editor());
    // Only kMain appears among the delivered resumes. The helper's two refused attempts are not
    // counted as delivered.
    EXPECT_EQ(env.signals.delivered(ProcessSignal::resume), std::vector<std::int32_t>{kMain});
    EXPECT_EQ(env.services->freezeService->frozenPIDSet(), std::set<std::int32_t>{kHelper});

    // Scripting ok replaces the refusal, so this thaw-all resumes the helper and drops the last
    // record.
    env.signals.script(kHelper, platform::SignalResult::ok, ProcessSignal::resume);
    vm().thawAllFrozenApps();
    EXPECT_FALSE(env.processes.peek(kHelper)->isStopped);
    EXPECT_TRUE(vm().frozenRecords().empty());
}

// A lock file that cannot be taken (here a symbolic link) stops no thaw: the user's thaws and the
// thaw on quit resume every recorded process, and the user is told why the records stay. A
// freeze is still refused.
TEST(ViewModelFreezer, ALinkedLockStopsNoThawButEveryFreeze) {
    FreezerBench bench;
    auto& env = bench.env;
    auto vm = [&]() -> RAMStudioViewModel& { return bench.vm(); };
    // cannot is only the opening of the lock message. rfind with position 0 below matches it
    // solely at the start, so whatever reason follows the final colon is not compared.
    const auto file = env.services->freezeService->stateFileURL();
    const auto lock = platform::FileLock::lockPathFor(file);
    const std::string cannot = "The frozen-process file " + file.string() + " cannot be used: its lock " +
                               lock.string() + " cannot be taken: ";
    // Frozen while the lock was good; then the lock is replaced by a link.
    auto breakLock = [&] {
        // The lock is removed first because create_symlink throws when the path already exists.
        // The link's target is never created.
        std::filesystem::remove(lock);
        std::filesystem::create_symlink(env.home.path() / "elsewhere", lock);
    };
    // Removing the link is enough: the next freeze through the service can take the lock again, as
    // the ASSERT in the loop shows.
    auto mendLock = [&] { std::filesystem::remove(lock); };
    auto isStopped = [&](std::int32_t pid) { return env.processes.peek(pid)->isStopped; };

    // Frozen while the lock is good, so real records exist when the lock breaks. Thaw-all must
    // then resume processes whose records it cannot rewrite.
    vm().freezeGroup(editor());
    breakLock();
    bench.toasts.clear();
    vm().thawAllFrozenApps();
    EXPECT_FALSE(isStopped(kMain) || isStopped(kHelper));
    // Exactly one toast is expected: the lock failure, as an error, with no separate thaw summary.
    ASSERT_EQ(bench.toasts.size(), 1u);
    EXPECT_EQ(bench.toasts[0].message.rfind(cannot, 0), 0u) << bench.toasts[0];
    EXPECT_TRUE(bench.toasts[0].isError);

    // With the lock broken, the freeze stops nothing and reports the same lock message.
    vm().freezeGroup(editor());
    EXPECT_FALSE(isStopped(kMain) || isStopped(kHelper)) << "nothing is stopped without a record";
    EXPECT_EQ(bench.toasts.back().message.rfind(cannot, 0), 0u) << bench.toasts.back();

    struct Case {
        const char* name;
        std::function<void()> thaw;
    } cases[] = {
        {"thaw the group", [&] { vm().thawGroup(editor()); }},
        {"thaw one process", [&] { vm().thawSingleProcess(row(kHelper, "editor-helper", 0)); }},
        {"thaw on quit", [&] { vm().performSafeShutdownCleanup(); }},
    };
    // Each case mends the lock, freezes the helper straight through the service so its record is
    // written, breaks the lock again and checks that this thaw path still resumes the helper.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        mendLock();
        env.services->freezeService->freezePID(kHelper, "editor-helper", "org.example.Editor", std::nullopt, 0);
        ASSERT_TRUE(isStopped(kHelper));
        breakLock();
        c.thaw();
        EXPECT_FALSE(isStopped(kHelper));
    }
    // The quit thaw runs last, and its lock message must be the last line in the lifecycle log.
    EXPECT_EQ(env.logMessages("lifecycle").back().rfind(cannot, 0), 0u) << env.logMessages("lifecycle").back();
}

// A frozen application resumed by something else, whose threads keep leaving: a look at it
// cannot tell whether it is stopped. The ticks and the frozen list carry on with its record, and
// nothing is reported as unreadable; once a look tells that it runs, it leaves the list.
TEST(ViewModelFreezer, AProcessALookCannotTellStaysListedAndFailsNoTick) {
    FreezerBench bench;
    auto& env = bench.env;
    bench.vm().freezeGroup(editor());
    // The lead process is set running behind the freezer's back, then made so that a look cannot
    // tell its state. Its record must survive anyway.
    env.processes.update(kMain, [](auto& p) { p.isStopped = false; });
    env.processes.cannotTell(kMain);
    const auto logged = env.logMessages("freezer");
    // Three ticks must keep both records and add no freezer log line, so an unreadable look is
    // neither an error nor a reason to drop the record.
    bench.tick(3);
    EXPECT_EQ(bench.publishedFrozenPIDs(), (std::vector<std::int32_t>{kMain, kHelper}));
    EXPECT_EQ(env.logMessages("freezer"), logged);

    // Lets a look read kMain again. Since it was set running above, one tick drops its record and
    // leaves only kHelper.
    env.processes.cannotTell(kMain, 0);
    bench.tick(1);
    EXPECT_EQ(bench.publishedFrozenPIDs(), std::vector<std::int32_t>{kHelper});
}

// A frozen process of the user that /proc will not show the application (it runs under another
// group, or the process is not dumpable), or whose resume the system refuses: the ticks keep
// listing it without a complaint, and each thaw resumes the rest, keeps its record and says why,
// also when it resumes nothing; once it can be resumed, it is.
TEST(ViewModelFreezer, AKeptRecordStaysListedAndEveryThawSaysWhy) {
    // one and both are the English texts for one or two kept records, and oneTR and bothTR the
    // Turkish ones. keep(env, pid, true) makes the record kept, and keep(..., false) undoes that.
    struct Texts {
        const char* name;
        std::function<void(ViewModelEnvironment&, std::int32_t, bool)> keep;
        std::string one, both, oneTR, bothTR;
    };
    // For "hidden", hideFromProc with ENOENT hides the PID from /proc and 0 shows it again. For
    // "refused", the resume is scripted to fail and the script is later cleared.
    const Texts reasons[] = {
        {"hidden",
         [](ViewModelEnvironment& env, std::int32_t pid, bool kept) { env.processes.hideFromProc(pid, kept ? ENOENT : 0); },
         "PID 7101 cannot be checked from here and is still recorded",
         "PIDs 7101, 7102 cannot be checked from here and are still recorded",
         "PID 7101 buradan denetlenemiyor, kaydı korunuyor", "PID 7101, 7102 buradan denetlenemiyor, kayıtları korunuyor"},
        {"refused",
         [](ViewModelEnvironment& env, std::int32_t pid, bool kept) {
             if (kept) env.signals.script(pid, platform::SignalResult::notPermitted, ProcessSignal::resume);
             else env.signals.clearScript(pid);
         },
         "PID 7101 could not be resumed (Operation not permitted) and is still recorded",
         "PIDs 7101, 7102 could not be resumed (Operation not permitted) and are still recorded",
         "PID 7101 uyandırılamadı (Operation not permitted), kaydı korunuyor",
         "PID 7101, 7102 uyandırılamadı (Operation not permitted), kayıtları korunuyor"},
    };
    const auto thawAll = [](RAMStudioViewModel& vm) { vm.thawAllFrozenApps(); };
    const auto thawGroup = [](RAMStudioViewModel& vm) { vm.thawGroup(editor()); };
    // Auto-thaw on focus is switched on before the activation, so activating the Editor bundle
    // with lead PID kMain thaws its group.
    const auto focus = [](RAMStudioViewModel& vm) {
        vm.modifyConfig([](HiveloConfiguration& config) { config.autoFreeze.autoThawOnFocus = true; });
        vm.handleApplicationActivated(std::string("org.example.Editor"), kMain, std::string("Editor"));
    };
    using PIDs = std::vector<std::int32_t>;
    const auto en = quil::QuilLanguage::en;
    const auto tr = quil::QuilLanguage::tr;
    // Every case runs once per reason, so each thaw path is checked against both a hidden and a
    // refused record.
    for (const auto& reason : reasons) {
        const std::string& one = reason.one;
        const std::string& both = reason.both;
        const struct Case {
            const char* name;
            quil::QuilLanguage language;
            PIDs kept;  // of the two frozen, those kept; the others are resumed
            std::function<void(RAMStudioViewModel&)> thaw;
            // The single expected toast. With kMain kept, a group thaw reads "Resumed Editor (1
            // processes) · " followed by the one text, because only kHelper was resumed.
            Toast toast;
        } cases[] = {
            {"thaw all", en, {kMain}, thawAll, {"Resumed 1 of 2 frozen processes · " + one, true}},
            {"thaw all, Turkish", tr, {kMain}, thawAll,
             {"Dondurulmuş 2 süreçten 1 tanesi uyandırıldı · " + reason.oneTR, true}},
            {"thaw all, none resumed", en, {kMain, kHelper}, thawAll, {both, true}},
            {"thaw all, none resumed, Turkish", tr, {kMain, kHelper}, thawAll, {reason.bothTR, true}},
            {"thaw the group", en, {kMain}, thawGroup, {"Resumed Editor (1 processes) · " + one, true}},
            {"thaw the group, none resumed", en, {kMain, kHelper}, thawGroup, {both, true}},
            {"thaw the process", en, {kMain}, [](auto& vm) { vm.thawSingleProcess(row(kMain, "editor", 0)); },
             {one, true}},
            {"thaw on focus", en, {kMain}, focus, {"Auto-resumed Editor on focus · " + one, true}},
            {"thaw on focus, none resumed", en, {kMain, kHelper}, focus, {both, true}},
            {"thaw on focus, none resumed, Turkish", tr, {kMain, kHelper}, focus, {reason.bothTR, true}},
        };
        for (const auto& c : cases) {
            SCOPED_TRACE(fmt::format("{}: {}", reason.name, c.name));
            FreezerBench bench;
            auto& env = bench.env;
            bench.vm().setLanguage(c.language);
            bench.vm().freezeGroup(editor());
            // Kept PIDs are set after freezing, so the records exist while the process becomes
            // hidden or unresumable.
            for (std::int32_t pid : c.kept) reason.keep(env, pid, true);
            const auto logged = env.logMessages("freezer");
            // Before any thaw, three ticks must still list both PIDs and add no freezer log line.
            bench.tick(3);
            EXPECT_EQ(bench.publishedFrozenPIDs(), (PIDs{kMain, kHelper}));
            EXPECT_EQ(env.logMessages("freezer"), logged);
            bench.toasts.clear();
            // Clears the stops delivered by the freeze as well, so the resume check below sees
            // only what the thaw sent.
            env.signals.clearCalls();

            c.thaw(bench.vm());
            // Published at once: the thaw may have resumed and dropped the rest.
            const bool oneProcess = std::string_view(c.name) == "thaw the process";
            // A single-process thaw targets only kMain and leaves kHelper frozen, so both stay
            // listed. The other thaws leave only the kept PIDs.
            EXPECT_EQ(bench.publishedFrozenPIDs(), (oneProcess ? PIDs{kMain, kHelper} : c.kept));
            env.scheduler->runReady();
            EXPECT_EQ(bench.toasts, std::vector<Toast>{c.toast});
            // kHelper is resumed only when one record is kept and the thaw covers the group. With
            // both kept, or with a single-process thaw of kMain, no resume is delivered.
            const PIDs resumed = oneProcess || c.kept.size() == 2 ? PIDs{} : PIDs{kHelper};
            EXPECT_EQ(env.signals.delivered(ProcessSignal::resume), resumed);
            for (std::int32_t pid : c.kept) EXPECT_TRUE(env.processes.peek(pid)->isStopped) << pid;
            // The freezer log must contain the same kept text that ends the toast, for example
            // "PID 7101 cannot be checked from here and is still recorded".
            const std::string kept = c.kept.size() == 1 ? one : both;
            const auto log = env.logMessages("freezer");
            EXPECT_NE(std::find_if(log.begin(), log.end(),
                                   [&](const auto& m) { return m.find(kept) != std::string::npos; }),
                      log.end());

            // Undoing keep lets a final thaw-all resume every kept PID and empty the list. That
            // shows the kept record was what still allowed the resume.
            for (std::int32_t pid : c.kept) reason.keep(env, pid, false);
            bench.vm().thawAllFrozenApps();
            for (std::int32_t pid : c.kept) EXPECT_FALSE(env.processes.peek(pid)->isStopped) << pid;
            EXPECT_TRUE(bench.publishedFrozenPIDs().empty());
        }
    }
}

// Every focus of an application thaws it again, and meets again the record it keeps (one /proc
// hides, or one whose resume is refused): that is told once, and again only when what is kept
// changes.
TEST(ViewModelFreezer, FocusTellsOfAKeptRecordOnceUntilItChanges) {
  // Runs the steps once with hidden records and once with refused resumes. Each step's before
  // changes the state, then the toasts of one activation are compared.
  for (const bool refused : {false, true}) {
    SCOPED_TRACE(refused ? "refused" : "hidden");
    FreezerBench bench;
    auto& env = bench.env;
    auto& vm = bench.vm();
    vm.modifyConfig([](HiveloConfiguration& config) { config.autoFreeze.autoThawOnFocus = true; });
    const std::string one = refused ? "PID 7101 could not be resumed (Operation not permitted) and is still recorded"
                                    : "PID 7101 cannot be checked from here and is still recorded";
    const std::string both = refused
                                 ? "PIDs 7101, 7102 could not be resumed (Operation not permitted) and are still recorded"
                                 : "PIDs 7101, 7102 cannot be checked from here and are still recorded";
    // One helper serves both modes. "Hidden" toggles /proc visibility, while "refused" scripts or
    // clears a not-permitted resume.
    auto hide = [&](std::int32_t pid, bool kept) {
        if (!refused) env.processes.hideFromProc(pid, kept ? ENOENT : 0);
        else if (kept) env.signals.script(pid, platform::SignalResult::notPermitted, ProcessSignal::resume);
        else env.signals.clearScript(pid);
    };
    // A step with no toasts expects the focus to meet the same kept set as the step before, so
    // nothing is told again.
    const struct Step {
        const char* name;
        std::function<void()> before;
        std::vector<Toast> toasts;  // of the focus
    } steps[] = {
        {"first focus",
         [&] {
             // Both PIDs are frozen and kMain is kept, so the first focus resumes kHelper and
             // reports kMain.
             vm.freezeGroup(editor());
             hide(kMain, true);
         },
         {{"Auto-resumed Editor on focus · " + one, true}}},
        {"the same record again", {}, {}},
        // The helper is frozen again; the hidden process is not, and keeps its record.
        {"the rest resumed again", [&] { bench.freezeBehindTheViewModel(kHelper, "editor-helper"); },
         {{"Auto-resumed Editor on focus", false}}},
        {"another record kept",
         [&] {
             // Both are frozen again and now kHelper is kept as well. The focus resumes nothing
             // and names both PIDs, without the "Auto-resumed" prefix.
             vm.freezeGroup(editor());
             hide(kHelper, true);
         },
         {{both, true}}},
        {"the same two again", {}, {}},
        {"one of them resumed", [&] { hide(kHelper, false); }, {{"Auto-resumed Editor on focus · " + one, true}}},
        {"the same one again", {}, {}},
        {"a new freeze of the kept process",
         [&] {
             // kMain is shown, frozen anew and kept again. The new record of the same PID counts
             // as a change, so it is told. There is no "Auto-resumed" prefix, because kHelper was
             // already resumed.
             hide(kMain, false);
             bench.freezeBehindTheViewModel(kMain, "editor");
             hide(kMain, true);
         },
         {{one, true}}},
        {"the new record again", {}, {}},
        {"resumed at last", [&] { hide(kMain, false); }, {{"Auto-resumed Editor on focus", false}}},
    };
    for (const auto& step : steps) {
        SCOPED_TRACE(step.name);
        if (step.before) step.before();
        // Draining before clearing keeps the toasts of before's own freezes out of the focus's
        // list.
        env.scheduler->runReady();
        bench.toasts.clear();
        vm.handleApplicationActivated(std::string("org.example.Editor"), kMain, std::string("Editor"));
        env.scheduler->runReady();
        EXPECT_EQ(bench.toasts, step.toasts);
    }
    // The last step resumed everything, so no record may remain.
    EXPECT_TRUE(bench.publishedFrozenPIDs().empty());
  }
}

TEST(ViewModelFreezer, ToastsFollowTheLanguage) {
    FreezerBench bench;
    auto& toasts = bench.toasts;
    auto vm = [&]() -> RAMStudioViewModel& { return bench.vm(); };
    // Turkish is set before any operation, so all three toasts come in Turkish. The second
    // thaw-all finds nothing left and says so.
    vm().setLanguage(quil::QuilLanguage::tr);
    vm().freezeGroup(editor());
    vm().thawAllFrozenApps();
    vm().thawAllFrozenApps();
    EXPECT_EQ(toasts, (std::vector<Toast>{{"Editor donduruldu (2 süreç · 300.0 MB)", false},
                                          {"Dondurulmuş 2 sürecin tamamı uyandırıldı", false},
                                          {"Uyandırılacak donmuş süreç yok", false}}));
    // The freeze service's refusals stay English.
    auto group = editor();
    group.isProtected = true;
    vm().freezeGroup(group);
    EXPECT_EQ(toasts.back(), (Toast{"Protected system or self process cannot be frozen: Editor", true}));
}

TEST(ViewModelFreezer, ProtectionTogglesOnTheExactBundleIdentifier) {
    FreezerBench bench;
    auto& env = bench.env;
    auto& toasts = bench.toasts;
    auto vm = [&]() -> RAMStudioViewModel& { return bench.vm(); };
    // Another letter case is another application.
    vm().modifyConfig([](HiveloConfiguration& c) { c.protectedBundleIDs.push_back("org.example.editor"); });
    // defaults already holds the lowercase entry. The exact-case identifier must be added beside
    // it and later removed alone.
    const auto defaults = vm().config().protectedBundleIDs;
    // Saves are noted at once. Ticks are noted after the drain, so any refresh scheduled by the
    // modifyConfig above is not counted.
    const auto saves = env.configUpdates.size();
    env.scheduler->runReady();
    const auto ticks = env.ticks().size();

    // The first toggle adds the identifier, saves the configuration once and regroups as soon as
    // the scheduler runs.
    vm().toggleWhitelist(editor());
    env.scheduler->runReady();
    EXPECT_EQ(env.ticks().size(), ticks + 1) << "the change regroups at once";
    auto expected = defaults;
    expected.push_back("org.example.Editor");
    EXPECT_EQ(vm().config().protectedBundleIDs, expected);
    EXPECT_EQ(env.savedConfig()->protectedBundleIDs, expected);
    EXPECT_EQ(env.configUpdates.size(), saves + 1);
    EXPECT_EQ(toasts.back(), (Toast{"Protected Editor from freezing", false}));

    // The second toggle removes only the identifier it added, saves again and returns the list to
    // defaults. Its regroup tick waits for the drain below.
    vm().toggleWhitelist(editor());
    EXPECT_EQ(vm().config().protectedBundleIDs, defaults);
    EXPECT_EQ(env.savedConfig()->protectedBundleIDs, defaults);
    EXPECT_EQ(env.configUpdates.size(), saves + 2);
    EXPECT_EQ(toasts.back(), (Toast{"Removed Editor from protection", false}));
    env.scheduler->runReady();
    EXPECT_EQ(env.ticks().size(), ticks + 2);

    // Without a bundle identifier nothing changes.
    for (const auto& bundle : {std::optional<std::string>{}, std::optional<std::string>{""}}) {
        auto group = editor();
        group.bundleIdentifier = bundle;
        vm().toggleWhitelist(group);
        EXPECT_EQ(toasts.back(), (Toast{"Only bundled apps can be added to whitelist", true}));
    }
    // Neither empty-identifier attempt saves, changes the list or schedules a tick.
    env.scheduler->runReady();
    EXPECT_EQ(env.configUpdates.size(), saves + 2);
    EXPECT_EQ(vm().config().protectedBundleIDs, defaults);
    EXPECT_EQ(env.ticks().size(), ticks + 2);
}

}  // namespace
