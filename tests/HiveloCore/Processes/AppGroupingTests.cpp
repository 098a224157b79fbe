/*
 * Tests for turning scanned process rows and running-application descriptors into application
 * groups. Owner tables tie a row to an application by its own pid, then its scope unit, then up to
 * four ancestors; rows with no owner fall into groups keyed by process name. The AppGrouping
 * fixture installs a fake process table and fake running applications, then passes each case's
 * Inputs to buildAppGroups with the fixed time kNow. Other tests cover the protection rule,
 * saturating totals, audio, freeze and activity flags, group order and the child cap, record
 * initialisers, and the renderer and browser predicates.
 */
#include "HiveloCore/Processes/AppMemoryGroup.h"
#include "HiveloCore/Processes/ProcessMemoryScanner.h"
#include "HiveloCore/Processes/ProtectedProcesses.h"
#include "HiveloCore/Processes/RunningAppDescriptor.h"
#include "Platform/testing/fake_process_table.h"
#include "Platform/testing/fake_running_apps.h"
#include "platform/provider.h"

#include <gtest/gtest.h>

#include <chrono>
#include <cmath>
#include <fmt/format.h>
#include <limits>
#include <map>

using namespace hivelo;
using platform::testing::FakeProcessTable;
using platform::testing::FakeRunningApps;

namespace {

using Clock = std::chrono::system_clock;
// A fixed now keeps idle times exact: a last-active time 90 s before it must give an idle time of
// exactly 90.
const Clock::time_point kNow = Clock::time_point(std::chrono::seconds(1'800'000'000));
// A row with this pid counts as the running program and is protected whatever its name or path.
constexpr std::int32_t kSelfPid = 4242;        // the fake table's own process
constexpr std::int32_t kSelfParentPid = 4241;
constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();

// One byte count fills all three size figures and the rest are zero; ownUser false also switches
// the user id from 1000 to 2000, so the two fields agree.
ProcessMemoryRow row(std::int32_t pid, std::string name, std::int64_t bytes, std::int32_t ppid = 1,
                     std::string path = {}, bool ownUser = true) {
    if (path.empty()) path = "/usr/bin/" + name;
    return ProcessMemoryRow(pid, ppid, ownUser ? 1000 : 2000, std::move(name), std::move(path), bytes, bytes, bytes,
                            0, 0, 0, 0, 0, 0, false, ownUser);
}

// Never frontmost unless a test sets isActive afterwards; regular defaults to true.
RunningAppDescriptor app(std::int32_t pid, std::string name, std::optional<std::string> bundleID,
                         bool regular = true, std::string scope = {}, std::optional<std::string> bundlePath = {}) {
    return RunningAppDescriptor{pid, std::move(name), std::move(bundleID), std::move(bundlePath), false, regular,
                                std::move(scope)};
}

// Defaults: nothing frozen, no baselines, protected ids, last-active times or audio, and a CPU
// guard of 15 %.
struct Inputs {
    std::set<std::int32_t> frozenPIDs;
    std::map<std::string, std::int64_t> baselines;
    std::set<std::string> protectedIDs;
    std::map<std::string, Clock::time_point> lastActive;
    ActiveAudioProcessSet audio;
    double cpuGuard = 15;
};

// Null when no group has the id; the pointer is valid only while the vector lives.
const AppMemoryGroup* groupOf(const std::vector<AppMemoryGroup>& groups, std::string_view id) {
    for (const auto& g : groups)
        if (g.id == id) return &g;
    return nullptr;
}

// The grouping reads its own process from the process table and application units from the
// running applications: both are fakes here.
class AppGrouping : public ::testing::Test {
protected:
    FakeProcessTable table;
    FakeRunningApps apps;
    platform::ScopedOverride<platform::ProcessTable> useTable{table};
    platform::ScopedOverride<platform::RunningApplications> useApps{apps};

    std::vector<AppMemoryGroup> group(const std::vector<ProcessMemoryRow>& rows,
                                      const std::vector<RunningAppDescriptor>& running, const Inputs& in = {}) {
        return ProcessMemoryScanner::buildAppGroups(rows, running, in.frozenPIDs, in.baselines, in.protectedIDs,
                                                    in.lastActive, in.audio, in.cpuGuard, kNow);
    }
};

}  // namespace

// An empty bundle id or path counts as absent, so the key falls through to the next choice and
// finally to app:<pid>.
TEST(ActivationKey, BundleIdentifierThenPathThenPid) {
    struct Case {
        std::optional<std::string> id, path;
        std::string key;
    } cases[] = {
        {"org.gnome.TextEditor", "/usr/share/applications/org.gnome.TextEditor.desktop", "org.gnome.TextEditor"},
        {std::nullopt, "/usr/share/applications/x.desktop", "/usr/share/applications/x.desktop"},
        {"", "/usr/share/applications/x.desktop", "/usr/share/applications/x.desktop"},
        {std::nullopt, std::nullopt, "app:321"},
        {"", "", "app:321"},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(applicationActivationKey(c.id, c.path, 321), c.key);
        // The descriptor's own key must agree with the free function for the same inputs.
        EXPECT_EQ((RunningAppDescriptor{321, "X", c.id, c.path, false, true, ""}.activationKey()), c.key);
    }
}

TEST(OwnerResolution, OwnPidThenScopeThenFourAncestors) {
    const std::vector<RunningAppDescriptor> running{app(100, "Alpha", "org.alpha", true, "app-alpha.scope"),
                                                    app(200, "Beta", "org.beta")};
    // Rows 501 to 505 form a parent chain below application 100: 501 is one generation down, 504
    // the fourth, 505 the fifth.
    const std::vector<ProcessMemoryRow> rows{
        row(501, "g1", 1, 100), row(502, "g2", 1, 501), row(503, "g3", 1, 502), row(504, "g4", 1, 503),
        row(505, "g5", 1, 504), row(600, "self-parent", 1, 600), row(700, "orphan", 1, 701),
        row(800, "in-scope", 1, 1), row(801, "scope-and-parent", 1, 200), row(802, "no-parent", 1, 0),
        row(803, "foreign-scope", 1, 1)};
    // Pid 200 is Beta's own pid placed in Alpha's unit, to show that an own pid outranks a unit.
    const std::map<std::int32_t, std::string> scopes{
        {800, "app-alpha.scope"}, {801, "app-alpha.scope"}, {200, "app-alpha.scope"}, {803, "app-other.scope"}};
    auto scopeOf = [&](std::int32_t pid) -> std::optional<std::string> {
        auto it = scopes.find(pid);
        return it == scopes.end() ? std::nullopt : std::optional(it->second);
    };
    // Built once from the rows and running list and shared by every case.
    const auto tables = ProcessMemoryScanner::makeOwnerTables(rows, running);

    struct Case {
        const char* what;
        ProcessMemoryRow r;
        std::optional<std::int32_t> owner;
    } cases[] = {
        {"own pid, even inside another app's unit", row(200, "beta", 1), 200},
        {"same application unit", rows[7], 100},
        {"unit wins over the parent", rows[8], 100},
        {"unit of no application, parent 1", rows[10], std::nullopt},
        {"parent", row(501, "g1", 1, 100), 100},
        {"fourth generation", rows[3], 100},
        {"fifth generation", rows[4], std::nullopt},
        {"parent is itself", rows[5], std::nullopt},
        {"parent not scanned", rows[6], std::nullopt},
        {"parent 0", rows[9], std::nullopt},
        {"parent 1", row(900, "daemon", 1, 1), std::nullopt},
    };
    // 504 reaches 100 through 503, 502 and 501 in four steps, but 505 needs a fifth and gets no
    // owner; a self-parent, an unscanned parent, parent 0, parent 1 and a unit of no application
    // all end without an owner.
    for (const auto& c : cases) {
        const auto* owner = ProcessMemoryScanner::resolveOwningApp(c.r, tables, scopeOf);
        EXPECT_EQ(owner ? std::optional(owner->pid) : std::nullopt, c.owner) << c.what;
    }
    // Without a unit look-up only pids and ancestors count.
    EXPECT_EQ(ProcessMemoryScanner::resolveOwningApp(rows[7], tables, nullptr), nullptr);
}

// When two applications share a unit the regular one keeps it; between two regulars the first
// stays, and between two non-regulars the second replaces the first.
TEST(OwnerResolution, SharedUnitKeepsTheRegularApplication) {
    struct Case {
        bool firstRegular, secondRegular;
        std::int32_t kept;
    } cases[] = {{false, true, 2}, {true, false, 1}, {false, false, 2}, {true, true, 1}};
    for (const auto& c : cases) {
        const std::vector<RunningAppDescriptor> running{app(1, "One", "one", c.firstRegular, "app-shared.scope"),
                                                        app(2, "Two", "two", c.secondRegular, "app-shared.scope")};
        const auto tables = ProcessMemoryScanner::makeOwnerTables({}, running);
        EXPECT_EQ(tables.appByScope.at("app-shared.scope")->pid, c.kept);
    }
}

TEST(ProtectionRule, EveryRule) {
    // The running program is pid 4242 with parent 4241 at this path; any other process at the same
    // path counts as a copy of it.
    const OwnProcess self{kSelfPid, kSelfParentPid, "/opt/hivelo/bin/hivelo_tests"};
    struct Case {
        const char* what;
        std::int32_t pid;
        const char* name;
        std::optional<std::string> bundleID;
        const char* path;
        bool regular, ownUser, expected;
    } cases[] = {
        {"pid 1", 1, "app", std::nullopt, "/opt/app", true, true, true},
        {"pid 0", 0, "app", std::nullopt, "/opt/app", true, true, true},
        {"negative pid", -7, "app", std::nullopt, "/opt/app", true, true, true},
        {"own process", kSelfPid, "app", std::nullopt, "/opt/app", true, true, true},
        {"own parent", kSelfParentPid, "bash", std::nullopt, "/usr/bin/bash", false, true, true},
        {"another copy of this program", 9000, "hivelo_tests", std::nullopt, "/opt/hivelo/bin/hivelo_tests", true, true, true},
        {"another user's", 9000, "app", std::nullopt, "/opt/app", true, false, true},
        {"critical macOS name", 9000, "Finder", std::nullopt, "/opt/app", true, true, true},
        {"names match case-sensitively", 9000, "finder", std::nullopt, "/opt/app", true, true, false},
        {"display server", 9000, "Xorg", std::nullopt, "/usr/lib/xorg/Xorg", true, true, true},
        {"shell", 9000, "gnome-shell", std::nullopt, "/usr/bin/gnome-shell", true, true, true},
        {"sound server", 9000, "pipewire", std::nullopt, "/usr/bin/pipewire", false, true, true},
        {"portal backend", 9000, "xdg-desktop-portal-gtk", std::nullopt, "/usr/bin/x", false, true, true},
        {"the command-line tool", 9000, "hivelo-cli", std::nullopt, "/usr/bin/hivelo-cli", false, true, true},
        {"critical bundle, regular", 9000, "app", "com.nivaro.hivelo", "/opt/app", true, true, true},
        {"com.apple. regular app", 9000, "Safari", "com.apple.Safari", "/opt/app", true, true, false},
        {"com.apple. agent", 9000, "agent", "com.apple.agent", "/opt/app", false, true, true},
        {"regular app in a system folder", 9000, "app", "org.example", "/usr/libexec/app", true, true, false},
        {"agent in a system folder", 9000, "agent", "org.example", "/usr/libexec/agent", false, true, true},
        {"agent elsewhere", 9000, "agent", "org.example", "/home/u/bin/agent", false, true, false},
        {"no bundle, regular, system folder", 9000, "tool", std::nullopt, "/usr/sbin/tool", true, true, false},
        {"/usr/libexec/", 9000, "tool", std::nullopt, "/usr/libexec/tool", false, true, true},
        {"/usr/sbin/", 9000, "tool", std::nullopt, "/usr/sbin/tool", false, true, true},
        {"/sbin/", 9000, "tool", std::nullopt, "/sbin/tool", false, true, true},
        {"/System/Library/", 9000, "tool", std::nullopt, "/System/Library/tool", false, true, true},
        {"systemd's folder", 9000, "tool", std::nullopt, "/usr/lib/systemd/systemd-journald", false, true, true},
        {"prefixes are case-sensitive", 9000, "tool", std::nullopt, "/USR/SBIN/tool", false, true, false},
        {"inside an application bundle", 9000, "tool", std::nullopt, "/Applications/A.app/Contents/MacOS/tool",
         false, true, false},
    };
    // From the cases: pids at or below 1, the program, its parent, its copies and other users'
    // processes are protected; listed names match case-sensitively; a listed bundle id protects
    // even a regular app; com.apple. ids and system folders protect only non-regular processes;
    // folder prefixes are case-sensitive, and a path inside an .app bundle is no system folder.
    for (const auto& c : cases)
        EXPECT_EQ(isProtectedProcess(c.pid, c.name, c.bundleID, c.path, c.regular, c.ownUser, self), c.expected)
            << c.what;
}

TEST_F(AppGrouping, KeysHeadersAndTotals) {
    // Pid 120's parent is 1, so only this unit ties it to the editor.
    apps.setScope(120, "app-editor.scope");
    auto editor = app(100, "Editor", "org.example.Editor", true, "app-editor.scope");
    editor.isActive = true;
    const std::vector<RunningAppDescriptor> running{
        editor, app(200, "Pathy", std::nullopt, false, "", "/usr/share/applications/pathy.desktop"),
        app(300, "Bare", std::nullopt), app(400, "Quiet", "org.example.Quiet")};

    auto lead = row(100, "editor", 100'000'000);
    lead.wiredBytes = 1'000;
    lead.lifetimePeakBytes = 300'000'000;
    lead.pageInsTotal = 7;
    lead.cpuPercent = 1.5;
    lead.diskIOBytesPerSec = 10;
    lead.pageInsPerSec = 2;
    auto child = row(110, "editor-helper", 0, 100);
    child.residentBytes = 40'000'000;  // no footprint: resident counts for its peak share
    child.lifetimePeakBytes = 0;
    child.pageInsTotal = 3;
    child.cpuPercent = 2.5;
    auto inScope = row(120, "editor-worker", 10'000'000, 1);
    auto quietChild = row(410, "quiet-helper", 20'000'000, 400);  // the app's own process was not scanned
    const std::vector<ProcessMemoryRow> rows{lead,
                                             child,
                                             inScope,
                                             row(200, "pathy", 9'000'000),
                                             row(300, "bare", 9'000'000),
                                             row(501, "bash", 9'000'000, 1, "/usr/bin/bash"),
                                             row(502, "bash", 9'000'000, 1, "/bin/bash"),
                                             row(600, "tool", 9'000'000, 1, "/opt/Tools.app/Contents/tool"),
                                             quietChild};

    const auto groups = group(rows, running);
    // Six groups: the editor, the desktop-entry app, app:300, the name groups for bash and tool,
    // and Quiet.
    ASSERT_EQ(groups.size(), 6u);

    const auto* e = groupOf(groups, "org.example.Editor");
    ASSERT_NE(e, nullptr);
    EXPECT_EQ(e->displayName, "Editor");
    EXPECT_EQ(e->leadPID, 100);
    EXPECT_EQ(e->pids, (std::vector<std::int32_t>{100, 110, 120}));
    EXPECT_TRUE(e->isGUIApp && e->isRegularGUIApp && e->isFrontmost);
    // Members 100, 110 and 120 give footprint 100,000,000 + 0 + 10,000,000, resident 100,000,000 +
    // 40,000,000 + 10,000,000, page-ins 7 + 3 and CPU 1.5 + 2.5; the rates on the next lines come
    // from the lead alone.
    EXPECT_EQ(e->totalFootprintBytes, 110'000'000);
    EXPECT_EQ(e->totalResidentBytes, 150'000'000);
    EXPECT_EQ(e->totalWiredBytes, 1'000);
    EXPECT_EQ(e->peakFootprintBytes, 300'000'000 + 40'000'000 + 10'000'000);
    EXPECT_EQ(e->pageInsTotal, 10u);
    EXPECT_DOUBLE_EQ(e->cpuPercent, 4);
    EXPECT_DOUBLE_EQ(e->pageInsPerSec, 2);
    EXPECT_DOUBLE_EQ(e->diskIOBytesPerSec, 10);
    EXPECT_EQ(e->totalNeuralFootprintBytes, 0);

    // Without a bundle id the desktop-entry path is both the key and the bundle path; the
    // descriptor is non-regular, so the group is a GUI app but not a regular one.
    const auto* p = groupOf(groups, "/usr/share/applications/pathy.desktop");
    ASSERT_NE(p, nullptr);
    EXPECT_FALSE(p->isRegularGUIApp);
    EXPECT_TRUE(p->isGUIApp);
    EXPECT_EQ(p->appBundlePath, "/usr/share/applications/pathy.desktop");
    ASSERT_NE(groupOf(groups, "app:300"), nullptr);

    // Unowned rows group by name into proc:<name>: the two bash rows differ in path but share one
    // group, led by the lower pid 501.
    const auto* bash = groupOf(groups, "proc:bash");
    ASSERT_NE(bash, nullptr);
    EXPECT_EQ(bash->pids, (std::vector<std::int32_t>{501, 502}));
    EXPECT_EQ(bash->leadPID, 501);
    EXPECT_EQ(bash->displayName, "bash");
    EXPECT_FALSE(bash->isGUIApp || bash->isRegularGUIApp || bash->isFrontmost);
    EXPECT_EQ(bash->bundleIdentifier, std::nullopt);
    EXPECT_EQ(bash->appBundlePath, std::nullopt);
    // A path inside a .app folder yields that folder, /opt/Tools.app, as the bundle path.
    EXPECT_EQ(groupOf(groups, "proc:tool")->appBundlePath, "/opt/Tools.app");

    // An application below the limit still owns its scanned child; its lead pid is not a member.
    const auto* quiet = groupOf(groups, "org.example.Quiet");
    ASSERT_NE(quiet, nullptr);
    EXPECT_EQ(quiet->leadPID, 400);
    EXPECT_EQ(quiet->pids, (std::vector<std::int32_t>{410}));
}

// Adding two figures near the int64 limit would overflow; each total stops at the maximum, and
// page-ins at the uint64 maximum.
TEST_F(AppGrouping, TotalsStopAtTheTopOfTheRange) {
    constexpr auto kMax = std::numeric_limits<std::int64_t>::max();
    std::vector<ProcessMemoryRow> rows;
    for (std::int32_t pid : {501, 502}) {
        auto r = row(pid, "bash", kMax - 1, 1, "/usr/bin/bash");
        r.wiredBytes = kMax - 2;
        r.neuralFootprintBytes = kMax - 3;
        r.pageInsTotal = std::numeric_limits<std::uint64_t>::max() - 1;
        rows.push_back(r);
    }
    const auto groups = group(rows, {});
    const auto* bash = groupOf(groups, "proc:bash");
    ASSERT_NE(bash, nullptr);
    EXPECT_EQ(bash->totalFootprintBytes, kMax);
    EXPECT_EQ(bash->totalResidentBytes, kMax);
    EXPECT_EQ(bash->totalWiredBytes, kMax);
    EXPECT_EQ(bash->totalNeuralFootprintBytes, kMax);
    EXPECT_EQ(bash->peakFootprintBytes, kMax);
    EXPECT_EQ(bash->pageInsTotal, std::numeric_limits<std::uint64_t>::max());
}

TEST_F(AppGrouping, ProtectionOfGroups) {
    const std::vector<RunningAppDescriptor> running{app(100, "Safari", "com.apple.Safari", true),
                                                    app(200, "Agent", "com.apple.agent", false),
                                                    app(300, "Mixed", "org.mixed", true),
                                                    app(400, "Plain", "org.plain", false)};
    const std::vector<ProcessMemoryRow> rows{
        row(100, "Safari", 9'000'000),
        row(200, "agent", 9'000'000),
        row(300, "mixed", 9'000'000),
        row(310, "mixed-root-helper", 9'000'000, 300, {}, false),
        row(400, "plain", 9'000'000),
        row(500, "daemon", 9'000'000, 1, {}, false),
        row(kSelfPid, "hivelocore_tests", 9'000'000),
        row(700, "helper", 9'000'000, 1, "/usr/libexec/helper"),
        row(800, "pipewire", 9'000'000)};
    // Mixed's own row is ordinary, but its helper 310 belongs to another user, which protects the
    // whole group; a com.apple. id protects the non-regular agent but not the regular app.
    const auto groups = group(rows, running);
    struct Case {
        const char* id;
        bool isProtected;
    } cases[] = {{"com.apple.Safari", false}, {"com.apple.agent", true},     {"org.mixed", true},
                 {"org.plain", false},        {"proc:daemon", true},         {"proc:hivelocore_tests", true},
                 {"proc:helper", true},       {"proc:pipewire", true}};
    for (const auto& c : cases) {
        const auto* g = groupOf(groups, c.id);
        ASSERT_NE(g, nullptr) << c.id;
        EXPECT_EQ(g->isProtected, c.isProtected) << c.id;
    }
}

TEST_F(AppGrouping, AudioFrozenWhitelistAndStoppedFlags) {
    const std::vector<RunningAppDescriptor> running{app(100, "Player", "org.player"), app(200, "Caller", "org.call"),
                                                    app(300, "Mixer", "org.mixed"), app(400, "Idle", "org.idle")};
    auto stopped = row(410, "idle-helper", 9'000'000, 400);
    stopped.isStopped = true;
    const std::vector<ProcessMemoryRow> rows{row(100, "player", 9'000'000), row(110, "player-audio", 9'000'000, 100),
                                             row(200, "caller", 9'000'000),  row(300, "mixer", 9'000'000),
                                             row(400, "idle", 9'000'000),    stopped};
    Inputs in;
    // The sets are pids playing sound, pids using the microphone and bundle ids playing sound:
    // helper 110 marks its parent's group, 200 marks the caller and the bundle id marks the mixer.
    in.audio = ActiveAudioProcessSet({110}, {200}, {"org.mixed"});
    in.frozenPIDs = {410};
    // Baselines attach by group id whether or not the group is frozen: the player gets 1 yet is
    // not frozen.
    in.baselines = {{"org.idle", 500'000'000}, {"org.player", 1}};
    // A protected id sets the group's whitelist flag.
    in.protectedIDs = {"org.call"};
    const auto groups = group(rows, running, in);

    const auto* player = groupOf(groups, "org.player");
    EXPECT_TRUE(player->isPlayingAudio);
    EXPECT_FALSE(player->isUsingMicrophone);
    EXPECT_EQ(player->frozenBaselineBytes, 1);
    EXPECT_FALSE(player->isFrozenByHivelo);
    const auto* caller = groupOf(groups, "org.call");
    EXPECT_TRUE(caller->isUsingMicrophone);
    EXPECT_FALSE(caller->isPlayingAudio);
    EXPECT_TRUE(caller->isWhitelisted);
    EXPECT_TRUE(groupOf(groups, "org.mixed")->isPlayingAudio);  // the mixer's bundle list
    const auto* idle = groupOf(groups, "org.idle");
    EXPECT_TRUE(idle->isFrozenByHivelo);
    EXPECT_TRUE(idle->isAnyProcessStopped);
    EXPECT_EQ(idle->frozenBaselineBytes, 500'000'000);
    EXPECT_FALSE(idle->isWhitelisted);
    // Baseline minus the current footprint of both members: 500,000,000 - (9,000,000 + 9,000,000).
    EXPECT_EQ(idle->reclaimedSinceFreezeBytes(), 500'000'000 - 18'000'000);
}

TEST_F(AppGrouping, BackgroundWorkAndIdleTime) {
    struct Case {
        const char* what;
        bool frontmost;
        double cpu, disk, guard;
        std::optional<double> lastActiveSecondsAgo;
        bool busy;
        double idle;
    } cases[] = {
        {"frontmost at high CPU", true, 400, 9e9, 15, 60, false, 0},
        {"5 % with a guard of 2", false, 5, 0, 2, std::nullopt, true, 0},
        {"4.9 % with a guard of 2", false, 4.9, 0, 2, std::nullopt, false, 0},
        {"guard not a number counts as 5", false, 5, 0, kNaN, std::nullopt, true, 0},
        {"just under the guard", false, 14.9, 0, 15, std::nullopt, false, 0},
        {"at the guard", false, 15, 0, 15, std::nullopt, true, 0},
        {"disk at 2,000,000 B/s", false, 0, 2'000'000, 15, std::nullopt, true, 0},
        {"disk just below", false, 0, 1'999'999, 15, std::nullopt, false, 0},
        {"idle for 90 s", false, 0, 0, 15, 90, false, 90},
        {"last active in the future", false, 0, 0, 15, -30, false, 0},
    };
    // From the cases: the frontmost app is never busy and has idle 0; CPU at or above the guard is
    // busy, though a guard of 2 acts like 5 (5 % busy, 4.9 % not) and NaN also counts as 5; disk
    // I/O of 2,000,000 B/s or more is busy; idle is now minus last active, 0 when that time is
    // absent or in the future.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        auto a = app(100, "App", "org.app");
        a.isActive = c.frontmost;
        auto r = row(100, "app", 9'000'000);
        r.cpuPercent = c.cpu;
        r.diskIOBytesPerSec = c.disk;
        Inputs in;
        in.cpuGuard = c.guard;
        if (c.lastActiveSecondsAgo)
            in.lastActive["org.app"] =
                kNow - std::chrono::duration_cast<Clock::duration>(std::chrono::duration<double>(*c.lastActiveSecondsAgo));
        const auto groups = group({r}, {a}, in);
        ASSERT_EQ(groups.size(), 1u);
        EXPECT_EQ(groups[0].isActiveBackgroundWork, c.busy);
        EXPECT_DOUBLE_EQ(groups[0].idleSeconds, c.idle);
    }
}

TEST_F(AppGrouping, ChildrenAndOrder) {
    std::vector<ProcessMemoryRow> rows;
    // 35 workers of distinct sizes in scrambled pid order.
    for (int i = 0; i < 35; ++i) rows.push_back(row(1000 + (i * 8) % 35, "worker", 10'000'000 + i * 1'000'000));
    rows.push_back(row(2000, "beta", 50'000'000));
    rows.push_back(row(2001, "Alpha", 50'000'000));
    rows.push_back(row(2002, "gamma", 0));
    rows.back().residentBytes = 60'000'000;  // no footprint: the resident size ranks it
    rows.push_back(row(2003, "repeat", 1));
    rows.push_back(row(2003, "repeat", 1));  // a repeated pid counts once

    const auto groups = group(rows, {});
    std::vector<std::string> order;
    for (const auto& g : groups) order.push_back(g.displayName);
    // Larger groups come first: the workers total 350,000,000 + 595 × 1,000,000 = 945,000,000,
    // gamma ranks by 60,000,000 resident bytes, Alpha and beta tie at 50,000,000 with Alpha first,
    // and repeat is last.
    EXPECT_EQ(order, (std::vector<std::string>{"worker", "gamma", "Alpha", "beta", "repeat"}));

    const auto& workers = groups[0];
    EXPECT_EQ(workers.processCount(), 35u);
    EXPECT_TRUE(std::is_sorted(workers.pids.begin(), workers.pids.end()));
    // Only the 30 largest members are kept as children, largest first: index 0 holds 44,000,000 (i
    // = 34) and index 29 holds 15,000,000, so the five smallest are dropped while pids keeps all
    // 35.
    ASSERT_EQ(workers.childProcesses.size(), 30u);
    for (std::size_t i = 0; i < 30; ++i)
        EXPECT_EQ(workers.childProcesses[i].physicalFootprintBytes, 10'000'000 + (34 - static_cast<int>(i)) * 1'000'000);
    EXPECT_EQ(groups.back().pids, (std::vector<std::int32_t>{2003}));
}

TEST(ProcessRecords, RowInitialiserAndEffectiveMemory) {
    // Each negative or NaN optional figure reads back as 0, but the footprint stays -5, and
    // effective memory then falls back to the 300 given as the next size.
    const ProcessMemoryRow r(7, 1, 1000, "n", "/p", -5, 300, -1, -2, -3, 9, kNaN, -1, -0.5, true, false);
    EXPECT_EQ(r.id, 7);
    EXPECT_EQ(r.physicalFootprintBytes, -5);  // kept as given
    EXPECT_EQ(r.lifetimePeakBytes, 0);
    EXPECT_EQ(r.wiredBytes, 0);
    EXPECT_EQ(r.neuralFootprintBytes, 0);
    EXPECT_EQ(r.pageInsPerSec, 0);
    EXPECT_EQ(r.cpuPercent, 0);
    EXPECT_EQ(r.diskIOBytesPerSec, 0);
    EXPECT_EQ(r.effectiveMemoryBytes(), 300);
    // With a positive footprint, effective memory is the footprint itself.
    EXPECT_EQ(row(8, "m", 42).effectiveMemoryBytes(), 42);

    // The group initialiser clamps the same way, and effective memory falls back from the 0 before
    // it to 77.
    AppMemoryGroup g("g", "G", std::nullopt, std::nullopt, 1, {1}, 0, 77, -1, -1, -1, 0, kNaN, -2, kNaN, false, false,
                     false, false, false, false, false, false, false, false, 0, std::nullopt, {});
    EXPECT_EQ(g.totalWiredBytes, 0);
    EXPECT_EQ(g.totalNeuralFootprintBytes, 0);
    EXPECT_EQ(g.peakFootprintBytes, 0);
    EXPECT_EQ(g.pageInsPerSec, 0);
    EXPECT_EQ(g.cpuPercent, 0);
    EXPECT_EQ(g.diskIOBytesPerSec, 0);
    EXPECT_EQ(g.effectiveMemoryBytes(), 77);
}

TEST(ProcessRecords, GroupPredicates) {
    // The group sits exactly at kAutoOffloadMinimumBytes, so the minimum is inclusive and one byte
    // less fails.
    auto eligible = [] {
        AppMemoryGroup g;
        g.id = "org.app";
        g.displayName = "App";
        g.pids = {10};
        g.isRegularGUIApp = true;
        g.totalFootprintBytes = AppMemoryGroup::kAutoOffloadMinimumBytes;
        return g;
    };
    EXPECT_TRUE(eligible().isEligibleForAutoOffload());
    EXPECT_TRUE(eligible().canFreeze());
    struct Case {
        const char* what;
        void (*change)(AppMemoryGroup&);
    } blockers[] = {
        {"not regular", [](AppMemoryGroup& g) { g.isRegularGUIApp = false; }},
        {"protected", [](AppMemoryGroup& g) { g.isProtected = true; }},
        {"frontmost", [](AppMemoryGroup& g) { g.isFrontmost = true; }},
        {"no pids", [](AppMemoryGroup& g) { g.pids.clear(); }},
        {"whitelisted", [](AppMemoryGroup& g) { g.isWhitelisted = true; }},
        {"playing", [](AppMemoryGroup& g) { g.isPlayingAudio = true; }},
        {"microphone", [](AppMemoryGroup& g) { g.isUsingMicrophone = true; }},
        {"busy", [](AppMemoryGroup& g) { g.isActiveBackgroundWork = true; }},
        {"already frozen", [](AppMemoryGroup& g) { g.isFrozenByHivelo = true; }},
        {"stopped member", [](AppMemoryGroup& g) { g.isAnyProcessStopped = true; }},
        {"one byte short", [](AppMemoryGroup& g) { g.totalFootprintBytes -= 1; }},
    };
    // Each blocker is applied alone to a fresh eligible group and must on its own make it
    // ineligible.
    for (const auto& b : blockers) {
        auto g = eligible();
        b.change(g);
        EXPECT_FALSE(g.isEligibleForAutoOffload()) << b.what;
    }
    // With no footprint, the resident size is held against the same minimum.
    auto residentOnly = eligible();
    residentOnly.totalFootprintBytes = 0;
    residentOnly.totalResidentBytes = AppMemoryGroup::kAutoOffloadMinimumBytes;
    EXPECT_TRUE(residentOnly.isEligibleForAutoOffload());

    auto g = eligible();
    // Thrashing starts at 12 page-ins per second inclusive.
    g.pageInsPerSec = 12;
    EXPECT_TRUE(g.isThrashingSwap());
    g.pageInsPerSec = 11.99;
    EXPECT_FALSE(g.isThrashingSwap());
    EXPECT_FALSE(g.isActivityGuarded());
    g.isUsingMicrophone = true;
    EXPECT_TRUE(g.isActivityGuarded());

    struct Reclaim {
        bool frozen;
        std::optional<std::int64_t> baseline;
        std::int64_t now, reclaimed;
    } reclaims[] = {{true, 500, 200, 300}, {false, 500, 200, 0}, {true, std::nullopt, 200, 0}, {true, 100, 200, 0}};
    for (const auto& r : reclaims) {
        auto f = eligible();
        f.isFrozenByHivelo = r.frozen;
        f.frozenBaselineBytes = r.baseline;
        f.totalFootprintBytes = r.now;
        EXPECT_EQ(f.reclaimedSinceFreezeBytes(), r.reclaimed);
    }
}

TEST(ProcessRecords, RendererAndBrowserTests) {
    struct Renderer {
        const char* name;
        const char* path;
        bool renderer;
    } renderers[] = {
        {"Google Chrome Helper (Renderer)", "/x", true},
        {"Brave Browser Helper (Plugin) Renderer)", "/x", true},  // "helper (" and "renderer)" apart
        {"Thing", "/Applications/Safari.app/Contents/WebContent", true},
        {"Web Content", "", true},
        {"plugin-container", "", true},
        {"FirefoxCP Isolated Web Content", "", true},
        {"Google Chrome Helper (GPU)", "/x", false},
        {"renderer", "/usr/bin/renderer", false},
    };
    // A renderer is found by a helper name holding the renderer marker even apart from it, a
    // web-content path or name, or a plugin-container name; a GPU helper or a bare renderer name
    // is not.
    for (const auto& r : renderers)
        EXPECT_EQ(ProcessMemoryRow(1, 1, 0, r.name, r.path, 1, 1, 0, 0, 0, 0, 0, 0, 0, false, true)
                      .isBrowserRendererProcess(),
                  r.renderer)
            << r.name;

    struct Browser {
        const char* name;
        std::optional<std::string> id;
        bool browser;
    } browsers[] = {
        {"Research", std::nullopt, true},  // "arc" inside a longer word
        {"Web", "org.mozilla.firefox", true},
        {"FIREFOX", std::nullopt, true},
        {"Zen", std::nullopt, true},
        {"Text Editor", "org.gnome.TextEditor", false},
        {"Terminal", std::nullopt, false},
    };
    // Names and ids match regardless of case, and a marker inside a longer word still counts.
    for (const auto& b : browsers) {
        AppMemoryGroup g;
        g.displayName = b.name;
        g.bundleIdentifier = b.id;
        EXPECT_EQ(g.isBrowserApp(), b.browser) << b.name;
    }
}

TEST(ProcessRecords, FreezableIdleRenderers) {
    auto renderer = [](std::int32_t pid, std::int64_t bytes) {
        return ProcessMemoryRow(pid, 1, 1000, "Browser Helper (Renderer)", "/opt/b", bytes, bytes, 0, 0, 0, 0, 0, 0, 0,
                                false, true);
    };
    AppMemoryGroup g;
    g.leadPID = 1;
    g.childProcesses = {renderer(1, 900)};                       // the lead: never offered
    g.childProcesses.push_back(renderer(2, 100));                 // at the floor: offered
    g.childProcesses.push_back(renderer(3, 99));                  // below it
    g.childProcesses.push_back(renderer(4, 300));                 // offered
    g.childProcesses.push_back(renderer(5, 300));                 // equal size: after 4
    g.childProcesses.push_back(renderer(6, 500));                 // plays sound
    g.childProcesses.push_back(renderer(7, 500));                 // records
    g.childProcesses.push_back(renderer(8, 500));                 // another user's
    g.childProcesses.back().isOwnUser = false;
    g.childProcesses.push_back(renderer(9, 500));                 // stopped
    g.childProcesses.back().isStopped = true;
    g.childProcesses.push_back(renderer(10, 500));                // exactly 2.5 % CPU
    g.childProcesses.back().cpuPercent = 2.5;
    g.childProcesses.push_back(renderer(11, 200));                // 2.4 % CPU: offered
    g.childProcesses.back().cpuPercent = 2.4;
    g.childProcesses.push_back(ProcessMemoryRow(12, 1, 1000, "Browser Helper (GPU)", "/opt/b", 800, 800, 0, 0, 0, 0, 0,
                                                0, 0, false, true));
    // Only the pid sets block renderers here: g has no bundle identifier, and renderers 4 and 5
    // are still offered despite the bundle entry.
    const ActiveAudioProcessSet audio({6}, {7}, {"org.browser"});

    std::vector<std::int32_t> offered;
    // A candidate is at least the 100-byte floor, not the lead, own-user, not stopped, below 2.5 %
    // CPU and outside the audio pids; order is largest first, ties by pid: 4 and 5 at 300, 11 at
    // 200, 2 at 100.
    for (const auto& r : g.freezableIdleBrowserRendererProcesses(100, audio)) offered.push_back(r.pid);
    EXPECT_EQ(offered, (std::vector<std::int32_t>{4, 5, 11, 2}));

    g.isProtected = true;
    // A protected group offers no renderers at all.
    EXPECT_TRUE(g.freezableIdleBrowserRendererProcesses(100, audio).empty());
}

TEST_F(AppGrouping, OnlyTheThirtyLargestRenderersAreCandidates) {
    std::vector<ProcessMemoryRow> rows;
    const auto browser = app(100, "Browser", "org.browser");
    rows.push_back(row(100, "browser", 900'000'000));
    for (int i = 0; i < 29; ++i) rows.push_back(row(200 + i, "Browser Helper", 500'000'000 + i, 100));
    rows.push_back(row(300, "Browser Helper (Renderer)", 400'000'000, 100));
    const auto groups = group(rows, {browser});
    ASSERT_EQ(groups.size(), 1u);
    // The lead and 29 larger helpers fill the 30 child slots, so the 400,000,000-byte renderer is
    // not among them and nothing is offered, while the group still counts 31 processes.
    EXPECT_TRUE(groups[0].freezableIdleBrowserRendererProcesses(1, ActiveAudioProcessSet::empty()).empty());
    EXPECT_EQ(groups[0].processCount(), 31u);
}
