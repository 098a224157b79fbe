/*
 * Tests the figures and choices each App Freezer row is built from: badges, the row's single
 * control, per-process actions, memory colours, peak, idle and second-line texts, context menus
 * and kill toasts. `freezable` makes a group that passes every freeze check: lead pid 100 with a
 * second pid 101, a bundle id and a 400,000,000-byte footprint. `process` makes one process line,
 * and `texts` and `actions` project results for whole-list comparison.
 */
#include "Hivelo/Screens/Freezer/AppFreezerRowFigures.h"

#include "QuilKit/Foundation/QuilByteFormatter.h"
#include "QuilKit/Foundation/QuilGlassTokens.h"

#include <gtest/gtest.h>

namespace {

using namespace hivelo;
using T = quil::QuilGlassTokens;
using quil::QuilLanguage;
using Action = AppFreezerMenuItem::Action;
// A distinctive accent lets the test tell whether a badge takes the passed colour.
constexpr quil::QuilColor kAccent = quil::QuilColor::fromHex(0x123456);

AppMemoryGroup freezable() {
    AppMemoryGroup g;
    g.id = "org.example.app";
    g.displayName = "Example";
    g.bundleIdentifier = "org.example.app";
    g.leadPID = 100;
    g.pids = {100, 101};
    g.totalFootprintBytes = 400'000'000;
    return g;
}

ProcessMemoryRow process(std::int32_t pid, bool stopped = false) {
    ProcessMemoryRow row;
    row.pid = pid;
    row.name = "worker";
    row.isStopped = stopped;
    return row;
}

std::vector<std::string> texts(const std::vector<AppFreezerBadge>& badges) {
    std::vector<std::string> out;
    for (const auto& b : badges) out.push_back(b.text);
    return out;
}

std::vector<Action> actions(const std::vector<AppFreezerMenuItem>& items) {
    std::vector<Action> out;
    for (const auto& i : items) out.push_back(i.action);
    return out;
}

// With every flag set, ten badges come in a fixed order. The frozen badge takes the accent colour,
// and the thrash badge's help shows the rate to one decimal.
TEST(AppFreezerRowBadges, EveryBadgeInOrderAndEachBoundary) {
    auto g = freezable();
    // The chained assignment sets all six flags true.
    g.isFrontmost = g.isAnyProcessStopped = g.isWhitelisted = g.isPlayingAudio = g.isUsingMicrophone =
        g.isActiveBackgroundWork = true;
    // 12 page-ins/s already counts as thrashing, while 11.99 below does not.
    g.pageInsPerSec = 12;  // exactly the thrashing rate
    // Even a single byte of NPU memory earns a badge.
    g.totalNeuralFootprintBytes = 1;
    AppMemoryTrend leak("x", 0, 0, 0, 1, true);
    auto all = appFreezerRowBadges(g, &leak, true, kAccent, QuilLanguage::en);
    EXPECT_EQ(texts(all), (std::vector<std::string>{"ACTIVE", "FROZEN", "LOCKED", "AUDIO", "MIC", "ACTIVE WORK",
                                                    "LEAK?", "THRASH", "NPU", "BUDGET!"}));
    EXPECT_EQ(all[1].color, kAccent);
    EXPECT_EQ(all[7].help, "12.0 page-ins/s");
    EXPECT_EQ(all[8].help, "NPU memory: 1 B");
    EXPECT_EQ(texts(appFreezerRowBadges(g, &leak, true, kAccent, QuilLanguage::tr)),
              (std::vector<std::string>{"AKTİF", "DONUK", "KORUMALI", "SES", "MİKROFON", "AKTİF İŞLEM", "SIZINTI?",
                                        "SWAP I/O", "NPU", "BÜTÇE!"}));

    auto plain = freezable();
    plain.pageInsPerSec = 11.99;
    AppMemoryTrend growing("x", 5e6, 0, 0, 1, false);
    // A growing trend that is no leak, or no trend at all (nullptr), adds no badge to a plain
    // group.
    EXPECT_TRUE(appFreezerRowBadges(plain, &growing, false, kAccent, QuilLanguage::en).empty());
    EXPECT_TRUE(appFreezerRowBadges(plain, nullptr, false, kAccent, QuilLanguage::en).empty());
}

// A frozen or stopped group always shows Thaw, even when protected. Frontmost shows the in-focus
// text. A protected group, or one with no pids left, shows the protected text.
TEST(AppFreezerRowAction, OneControlPerState) {
    struct Case {
        const char* what;
        void (*set)(AppMemoryGroup&);
        AppFreezerRowAction expected;
    } cases[] = {
        {"freezable", [](AppMemoryGroup&) {}, AppFreezerRowAction::freeze},
        {"frozen by us", [](AppMemoryGroup& g) { g.isFrozenByHivelo = true; }, AppFreezerRowAction::thaw},
        {"stopped by someone else", [](AppMemoryGroup& g) { g.isAnyProcessStopped = true; }, AppFreezerRowAction::thaw},
        {"stopped and protected", [](AppMemoryGroup& g) { g.isAnyProcessStopped = g.isProtected = true; },
         AppFreezerRowAction::thaw},
        {"frontmost", [](AppMemoryGroup& g) { g.isFrontmost = true; }, AppFreezerRowAction::inFocusText},
        {"protected", [](AppMemoryGroup& g) { g.isProtected = true; }, AppFreezerRowAction::protectedText},
        {"no processes left", [](AppMemoryGroup& g) { g.pids.clear(); }, AppFreezerRowAction::protectedText},
    };
    for (const auto& c : cases) {
        auto g = freezable();
        c.set(g);
        EXPECT_EQ(appFreezerRowAction(g), c.expected) << c.what;
    }
}

// The lead pid gets no inline freeze but is thawed when stopped. Protection removes freeze and
// keeps thaw. A group expands only with more than one process line.
TEST(AppFreezerRowAction, ProcessLinesNeverFreezeTheLeadButAlwaysThawAStoppedOne) {
    auto g = freezable();
    EXPECT_EQ(appFreezerProcessAction(g, process(100)), AppFreezerProcessAction::none);
    EXPECT_EQ(appFreezerProcessAction(g, process(101)), AppFreezerProcessAction::freeze);
    EXPECT_EQ(appFreezerProcessAction(g, process(100, true)), AppFreezerProcessAction::thaw);
    g.isProtected = true;
    EXPECT_EQ(appFreezerProcessAction(g, process(101)), AppFreezerProcessAction::none);
    EXPECT_EQ(appFreezerProcessAction(g, process(101, true)), AppFreezerProcessAction::thaw);

    g.childProcesses = {process(100)};
    EXPECT_FALSE(isExpandable(g));
    g.childProcesses.push_back(process(101));
    EXPECT_TRUE(isExpandable(g));
}

TEST(AppFreezerRowFigures, MemoryPeakAndIdleBoundaries) {
    // The warning colour starts strictly above 1,000,000,000 bytes.
    EXPECT_EQ(memoryValueColor(1'000'000'000), T::textPrimary);
    EXPECT_EQ(memoryValueColor(1'000'000'001), T::warning);

    auto g = freezable();  // 400,000,000 bytes
    // 528,000,000 is 1.32 times the 400,000,000 footprint; a peak at that point shows no text, one
    // byte more shows one.
    g.peakFootprintBytes = 528'000'000;
    EXPECT_EQ(appFreezerPeakText(g, QuilLanguage::en), "");
    g.peakFootprintBytes = 528'000'001;
    // rfind at position 0 returns 0 only for a prefix match.
    EXPECT_EQ(appFreezerPeakText(g, QuilLanguage::tr).rfind("Zirve ", 0), 0u);
    // With no footprint, the 528,000,000 resident bytes are the current size, so the same peak is
    // no longer high enough.
    g.totalFootprintBytes = 0;  // resident size stands in
    g.totalResidentBytes = 528'000'000;
    EXPECT_EQ(appFreezerPeakText(g, QuilLanguage::en), "");

    auto idle = freezable();
    idle.idleSeconds = 125;
    EXPECT_NE(appFreezerIdleText(idle), "0:00");
    idle.isFrontmost = true;
    // A frontmost app shows "0:00" whatever its idle seconds.
    EXPECT_EQ(appFreezerIdleText(idle), "0:00");
}

// When frozen, a baseline more than 5,000,000 bytes over the current size shows the reclaimed
// amount: 405,000,001 - 400,000,000 = 5,000,001. Otherwise growth shows when it is ±1.5 MiB or
// more; falls are success, rises to 10 are a warning, and above 10 is danger.
TEST(AppFreezerRowFigures, SecondMemoryLineReclaimedThenGrowth) {
    const double MiB = 1'048'576;
    struct Case {
        const char* what;
        bool frozen;
        std::optional<std::int64_t> baseline;
        std::optional<double> growthMiB;
        std::optional<AppFreezerMemoryLine> expected;
    } cases[] = {
        {"nothing", false, std::nullopt, std::nullopt, std::nullopt},
        {"reclaimed just over 5 MB", true, 405'000'001, 9.0, AppFreezerMemoryLine{"↓ " + quil::QuilByteFormatter::format(5'000'001), T::success}},
        {"reclaimed exactly 5 MB falls to growth", true, 405'000'000, 1.5, AppFreezerMemoryLine{"+1.5 MB/m", T::warning}},
        {"baseline without freeze is ignored", false, 900'000'000, std::nullopt, std::nullopt},
        {"frozen without baseline", true, std::nullopt, -1.5, AppFreezerMemoryLine{"-1.5 MB/m", T::success}},
        {"growth below 1.5", false, std::nullopt, 1.49, std::nullopt},
        {"fast growth", false, std::nullopt, 10.5, AppFreezerMemoryLine{"+10.5 MB/m", T::danger}},
        {"exactly 10 is a warning", false, std::nullopt, 10.0, AppFreezerMemoryLine{"+10.0 MB/m", T::warning}},
    };
    for (const auto& c : cases) {
        auto g = freezable();
        g.isFrozenByHivelo = c.frozen;
        g.frozenBaselineBytes = c.baseline;
        std::optional<AppMemoryTrend> trend;
        // The trend holds the rate in bytes, so the line divides by 1,048,576 to read back the MiB
        // figure.
        if (c.growthMiB) trend = AppMemoryTrend("x", *c.growthMiB * MiB, 0, 0, 1, false);
        // &*trend points into the optional, which lives until the end of this iteration.
        auto line = appFreezerMemorySecondLine(g, trend ? &*trend : nullptr);
        EXPECT_EQ(line, c.expected) << c.what;
    }
}

// Varnok adds a divider, a destructive kill and an inspect item. A stopped group's freeze item
// becomes wake, and a whitelisted one offers to remove protection.
TEST(AppFreezerRowMenus, WithAndWithoutVarnok) {
    auto g = freezable();
    EXPECT_EQ(actions(appFreezerGroupMenu(g, false, QuilLanguage::en)),
              (std::vector<Action>{Action::inspect, Action::freezeGroup, Action::toggleProtection}));
    auto withVarnok = appFreezerGroupMenu(g, true, QuilLanguage::en);
    EXPECT_EQ(actions(withVarnok), (std::vector<Action>{Action::inspect, Action::freezeGroup, Action::toggleProtection,
                                                        Action::divider, Action::killTree, Action::inspectInVarnok}));
    EXPECT_TRUE(withVarnok[4].destructive);
    EXPECT_EQ(withVarnok[2].title, "Protect from Freezing");

    g.isWhitelisted = true;
    g.isAnyProcessStopped = true;
    auto tr = appFreezerGroupMenu(g, true, QuilLanguage::tr);
    EXPECT_EQ(tr[1].title, "Uygulamayı Uyandır");
    EXPECT_EQ(tr[2].title, "Dondurma Korumasını Kaldır");
    EXPECT_EQ(tr[4].title, "Varnok: Tüm Alt Süreçlerle Öldür");

    auto locked = freezable();
    locked.isProtected = true;
    locked.bundleIdentifier.reset();
    // A protected group without a bundle id offers only inspect.
    EXPECT_EQ(actions(appFreezerGroupMenu(locked, true, QuilLanguage::en)), (std::vector<Action>{Action::inspect}));
    auto init = freezable();
    // leadPID 1 drops the divider and both Varnok items.
    init.leadPID = 1;  // never offered for a kill
    EXPECT_EQ(actions(appFreezerGroupMenu(init, true, QuilLanguage::en)).back(), Action::toggleProtection);

    auto lead = appFreezerProcessMenu(freezable(), process(100), true, QuilLanguage::en);
    EXPECT_EQ(actions(lead), (std::vector<Action>{Action::freezeProcess, Action::divider, Action::killTree,
                                                  Action::inspectInVarnok}));
    // The lead's freeze, absent from its process line, is offered in this menu.
    EXPECT_EQ(lead[0].title, "Freeze PID 100");  // the lead's freeze is offered here, not inline
    EXPECT_EQ(lead[2].title, "Varnok: Force Kill Process Tree");
    // A stopped process without Varnok gets only its thaw item.
    EXPECT_EQ(appFreezerProcessMenu(freezable(), process(7, true), false, QuilLanguage::tr),
              (std::vector<AppFreezerMenuItem>{{Action::thawProcess, "PID 7 Uyandır", "play.fill", false}}));
    EXPECT_TRUE(appFreezerProcessMenu(locked, process(7), true, QuilLanguage::en).empty());
}

// A success with an empty summary names the process, with "(PID n)" only for a process kill. A
// non-empty summary replaces the text, and a failure is marked as an error. Only pids above 1
// count as killable.
TEST(AppFreezerRowKill, OutcomeTexts) {
    struct Case {
        bool succeeded;
        std::string summary;
        bool isProcess;
        QuilLanguage language;
        AppFreezerToast expected;
    } cases[] = {
        {true, "", true, QuilLanguage::en, {"Killed worker (PID 42) via Varnok CLI", false}},
        {true, "", false, QuilLanguage::en, {"Killed worker via Varnok CLI", false}},
        {true, "", true, QuilLanguage::tr, {"worker (PID 42) Varnok CLI ile sonlandırıldı", false}},
        {true, "3 processes ended", false, QuilLanguage::en, {"3 processes ended", false}},
        {false, "Varnok is not installed", true, QuilLanguage::en, {"Varnok is not installed", true}},
        {false, "", true, QuilLanguage::en, {"Varnok CLI could not kill worker (PID 42)", true}},
        {false, "", false, QuilLanguage::tr, {"worker Varnok CLI ile sonlandırılamadı", true}},
    };
    for (const auto& c : cases) {
        quil::QuilSuiteCommandResult result;
        result.succeeded = c.succeeded;
        result.summary = c.summary;
        EXPECT_EQ(appFreezerKillOutcome(result, 42, "worker", c.isProcess, c.language), c.expected) << c.summary;
    }
    EXPECT_FALSE(isKillablePID(1));
    EXPECT_FALSE(isKillablePID(0));
    EXPECT_FALSE(isKillablePID(-5));
    EXPECT_TRUE(isKillablePID(2));
}

}  // namespace
