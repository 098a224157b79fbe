/*
 * Checks the budget engine's evaluate. It matches each enabled rule to one application group and
 * reports every group over its ceiling, with the excess in bytes. Reports come out ordered by
 * excess. For each rule it decides whether the action may run now, under a cooldown the engine
 * keeps between calls. The helpers build enabled rules with padded UUID ids, and GUI groups whose
 * footprint and resident size are equal, so each test changes only the field it is about. The last
 * test decodes a rule from JSON, where each bad key falls back to its own default.
 */
#include "HiveloCore/Insights/AppMemoryBudgetEngine.h"
#include "platform/json.h"
#include "platform/uuid.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

using hivelo::AppMemoryBudgetAction;
using hivelo::AppMemoryBudgetEngine;
using hivelo::AppMemoryBudgetRule;
using hivelo::AppMemoryBudgetViolation;
using hivelo::AppMemoryGroup;
using json = nlohmann::json;
using namespace std::chrono_literals;

namespace {

constexpr std::int64_t MiB = 1'048'576;
// A fixed reference time. The cooldown test moves forward and back from it, so no result depends
// on the wall clock.
const platform::dates::TimePoint t0 = platform::dates::fromReferenceSeconds(800'000'000);

// Pads n with zeros to twelve digits after a fixed prefix. For example, uuid(7) ends in
// 000000000007, so each rule number gives a distinct, well-formed id that the tests can compare
// against.
std::string uuid(int n) {
    std::string tail = std::to_string(n);
    return "00000000-0000-4000-8000-" + std::string(12 - tail.size(), '0') + tail;
}

// Rules made here are always enabled and alert only unless told otherwise. An empty name leaves
// matching to the group id alone.
AppMemoryBudgetRule rule(int n, std::string groupID, std::int64_t maxMB,
                         AppMemoryBudgetAction action = AppMemoryBudgetAction::alertOnly, std::string name = "") {
    return AppMemoryBudgetRule(uuid(n), std::move(groupID), std::move(name), maxMB, action, true);
}

AppMemoryGroup group(std::string id, std::int64_t footprint, std::string displayName = "") {
    AppMemoryGroup g;
    g.id = std::move(id);
    // With no display name given, the id stands in as the name, so name matching never sees an
    // empty name.
    g.displayName = displayName.empty() ? g.id : std::move(displayName);
    // Two pids, so the freeze action is not refused for having no processes. The action table
    // clears them to test exactly that case.
    g.pids = {100, 101};
    g.totalFootprintBytes = footprint;
    g.totalResidentBytes = footprint;
    g.isGUIApp = g.isRegularGUIApp = true;
    return g;
}

TEST(AppMemoryBudgetEngine, CeilingsAndMatching) {
    AppMemoryBudgetEngine engine(120);
    // Exactly at the ceiling is within budget; a byte more is over by one.
    EXPECT_TRUE(engine.evaluate({rule(1, "a", 1024)}, {group("a", 1024 * MiB)}, t0).empty());
    // One byte over a 1024 MiB ceiling is reported with an excess of 1. Because this is the
    // engine's first sight of the rule, it also asks to act.
    auto over = engine.evaluate({rule(2, "a", 1024)}, {group("a", 1024 * MiB + 1)}, t0);
    ASSERT_EQ(over.size(), 1u);
    EXPECT_EQ(over[0], AppMemoryBudgetViolation(rule(2, "a", 1024), group("a", 1024 * MiB + 1), 1, true));
    EXPECT_EQ(over[0].id, uuid(2));

    // A ceiling below 128 MiB limits at 128 MiB; no footprint means the resident size counts.
    auto resident = group("a", 0);
    // The 100 MB rule is raised to 128 MiB, which is 134,217,728 bytes, so this resident size is
    // exactly one byte over. The zero footprint is what makes the resident size count instead.
    resident.totalResidentBytes = 134'217'729;
    auto floor = engine.evaluate({rule(3, "a", 100)}, {resident}, t0);
    ASSERT_EQ(floor.size(), 1u);
    EXPECT_EQ(floor[0].excessBytes, 1);

    // By id first; else by display name ignoring letter case, the first group of that name.
    const std::vector<AppMemoryGroup> groups = {group("org.example.one", 500 * MiB, "Editor"),
                                                group("org.example.two", 900 * MiB, "EDITOR"),
                                                group("org.example.three", 700 * MiB, "Straße")};
    // Each case names the group id the rule should land on, or none when no group may be reported.
    // Every group here is far above the 128 MiB ceilings, so any match shows up.
    struct Case {
        const char* name;
        AppMemoryBudgetRule rule;
        std::optional<std::string> matched;
    };
    // Trace of the name cases. eDiToR finds Editor, the first of two groups whose names differ
    // only in case. straße finds Straße. STRASSE finds nothing, because spelling ß as SS is not
    // taken as the same name.
    const std::vector<Case> cases = {
        {"by id", rule(10, "org.example.two", 128), "org.example.two"},
        {"id wins over name", rule(11, "org.example.two", 128, AppMemoryBudgetAction::alertOnly, "Editor"),
         "org.example.two"},
        {"by name, other case, first wins", rule(12, "gone", 128, AppMemoryBudgetAction::alertOnly, "eDiToR"),
         "org.example.one"},
        {"by name, beyond ASCII", rule(13, "gone", 128, AppMemoryBudgetAction::alertOnly, "STRASSE"), std::nullopt},
        {"by name, lower-cased", rule(14, "gone", 128, AppMemoryBudgetAction::alertOnly, "straße"),
         "org.example.three"},
        {"nothing matches", rule(15, "gone", 128, AppMemoryBudgetAction::alertOnly, "Other"), std::nullopt},
    };
    for (const auto& c : cases) {
        auto result = engine.evaluate({c.rule}, groups, t0);
        if (c.matched) {
            ASSERT_EQ(result.size(), 1u) << c.name;
            EXPECT_EQ(result[0].group.id, *c.matched) << c.name;
        } else {
            EXPECT_TRUE(result.empty()) << c.name;
        }
    }

    // A disabled rule, an empty rule list and an empty group list each yield no report, even
    // though group two is 772 MiB over its ceiling.
    auto disabled = rule(16, "org.example.two", 128);
    disabled.isEnabled = false;
    EXPECT_TRUE(engine.evaluate({disabled}, groups, t0).empty());
    EXPECT_TRUE(engine.evaluate({}, groups, t0).empty());
    EXPECT_TRUE(engine.evaluate({rule(17, "a", 128)}, {}, t0).empty());
}

TEST(AppMemoryBudgetEngine, LargestExcessFirstInRuleOrderOnTies) {
    AppMemoryBudgetEngine engine(120);
    // The excesses are 10, 30, 20 and 30 MiB. The two at 30 keep the order of their rules: rule 2
    // before rule 4, then 20, then 10.
    auto result = engine.evaluate({rule(1, "ten", 128), rule(2, "thirty", 128), rule(3, "twenty", 128),
                                   rule(4, "thirty-too", 128)},
                                  {group("ten", 138 * MiB), group("thirty", 158 * MiB), group("twenty", 148 * MiB),
                                   group("thirty-too", 158 * MiB)},
                                  t0);
    std::vector<std::string> order;
    for (const auto& v : result) order.push_back(v.group.id);
    EXPECT_EQ(order, (std::vector<std::string>{"thirty", "thirty-too", "twenty", "ten"}));
}

TEST(AppMemoryBudgetEngine, CooldownPerRule) {
    // A cooldown of 120 seconds, counted per rule from the last time that rule was asked to act.
    AppMemoryBudgetEngine engine(120);
    const auto r = rule(1, "a", 128);
    const auto other = rule(2, "b", 128);
    const std::vector<AppMemoryGroup> groups = {group("a", 200 * MiB), group("b", 200 * MiB)};
    struct Step {
        std::chrono::seconds at;
        bool triggers;
    };
    // Reported every time; asked to act at 0 and 120 only. A clock that went back counts as
    // inside the cooldown.
    for (auto [at, triggers] : {Step{0s, true}, {60s, false}, {119s, false}, {120s, true}, {200s, false},
                                {100s, false}, {240s, true}}) {
        // Trace: it acts at 0. 60 and 119 are inside the cooldown. 120 is exactly the cooldown
        // after 0, so it acts. 200 is only 80 after 120. 100 lies before the last action and does
        // not act. 240 is 120 after 120 and acts.
        auto result = engine.evaluate({r}, groups, t0 + at);
        // Every step still reports the violation. The cooldown holds back only the action, never
        // the report.
        ASSERT_EQ(result.size(), 1u) << at.count();
        EXPECT_EQ(result[0].shouldTriggerActionNow, triggers) << at.count();
    }
    // Another rule has its own cooldown.
    EXPECT_TRUE(engine.evaluate({other}, groups, t0 + 241s)[0].shouldTriggerActionNow);

    // The cooldown never goes below 10 seconds.
    AppMemoryBudgetEngine quick(3);
    // A requested 3 seconds is raised to 10. So at 9 seconds the rule is still held, and at 10 it
    // acts again.
    EXPECT_EQ(quick.cooldownSeconds(), 10);
    EXPECT_TRUE(quick.evaluate({r}, groups, t0)[0].shouldTriggerActionNow);
    EXPECT_FALSE(quick.evaluate({r}, groups, t0 + 9s)[0].shouldTriggerActionNow);
    EXPECT_TRUE(quick.evaluate({r}, groups, t0 + 10s)[0].shouldTriggerActionNow);
}

TEST(AppMemoryBudgetEngine, WhetherTheActionMayRunTable) {
    struct Case {
        const char* name;
        AppMemoryBudgetAction action;
        std::function<void(AppMemoryGroup&)> change;
        bool acts;
    };
    auto browser = [](AppMemoryGroup& g) { g.displayName = "Firefox"; };
    // Each row changes flags on a group 172 MiB over its ceiling and states whether the action may
    // run. Alerts always may. Tab freezing needs a browser that is not protected; being in front
    // does not stop it. App freezing needs pids and none of the blocking flags.
    const std::vector<Case> cases = {
        {"alert", AppMemoryBudgetAction::alertOnly, [](auto& g) { g.isProtected = g.isFrontmost = true; }, true},
        {"tabs of a browser", AppMemoryBudgetAction::freezeIdleTabs, browser, true},
        {"tabs of a non-browser", AppMemoryBudgetAction::freezeIdleTabs, [](auto& g) { g.displayName = "Editor"; },
         false},
        {"tabs of a protected browser", AppMemoryBudgetAction::freezeIdleTabs,
         [&](auto& g) { browser(g); g.isProtected = true; }, false},
        {"tabs of a browser in front", AppMemoryBudgetAction::freezeIdleTabs,
         [&](auto& g) { browser(g); g.isFrontmost = true; }, true},
        {"freeze", AppMemoryBudgetAction::autoFreezeApp, [](auto&) {}, true},
        {"freeze, protected", AppMemoryBudgetAction::autoFreezeApp, [](auto& g) { g.isProtected = true; }, false},
        {"freeze, in front", AppMemoryBudgetAction::autoFreezeApp, [](auto& g) { g.isFrontmost = true; }, false},
        {"freeze, no pids", AppMemoryBudgetAction::autoFreezeApp, [](auto& g) { g.pids.clear(); }, false},
        {"freeze, whitelisted", AppMemoryBudgetAction::autoFreezeApp, [](auto& g) { g.isWhitelisted = true; }, false},
        {"freeze, audio", AppMemoryBudgetAction::autoFreezeApp, [](auto& g) { g.isPlayingAudio = true; }, false},
        {"freeze, microphone", AppMemoryBudgetAction::autoFreezeApp, [](auto& g) { g.isUsingMicrophone = true; },
         false},
        {"freeze, busy", AppMemoryBudgetAction::autoFreezeApp, [](auto& g) { g.isActiveBackgroundWork = true; }, false},
        {"freeze, already frozen", AppMemoryBudgetAction::autoFreezeApp, [](auto& g) { g.isFrozenByHivelo = true; },
         false},
        {"freeze, a process stopped", AppMemoryBudgetAction::autoFreezeApp,
         [](auto& g) { g.isAnyProcessStopped = true; }, false},
    };
    for (const auto& c : cases) {
        // A fresh engine per row, because every row uses the same rule id. A shared engine would
        // let one row's cooldown hold back the next row's first evaluation.
        AppMemoryBudgetEngine engine(120);
        auto g = group("a", 300 * MiB);
        c.change(g);
        auto first = engine.evaluate({rule(1, "a", 128, c.action)}, {g}, t0);
        ASSERT_EQ(first.size(), 1u) << c.name;
        EXPECT_EQ(first[0].shouldTriggerActionNow, c.acts) << c.name;
        // The cooldown starts whether or not the action could run.
        EXPECT_FALSE(engine.evaluate({rule(1, "a", 128, c.action)}, {group("a", 300 * MiB)}, t0 + 1s)[0]
                         .shouldTriggerActionNow)
            << c.name;
    }
}

TEST(AppMemoryBudgetRule, DecodingTakesEachKeysDefaultAlone) {
    const json full = {{"id", uuid(7)},         {"groupID", "org.example.a"}, {"displayName", "A"},
                       {"maxMemoryMB", 4096},   {"action", "autoFreezeApp"},  {"isEnabled", false}};
    // The same values as the JSON above. fromJson must give them back, both from that object and
    // after a round trip through toJson and text.
    const AppMemoryBudgetRule expected(uuid(7), "org.example.a", "A", 4096, AppMemoryBudgetAction::autoFreezeApp, false);
    EXPECT_EQ(AppMemoryBudgetRule::fromJson(full), expected);
    EXPECT_EQ(AppMemoryBudgetRule::fromJson(json::parse(expected.toJson().dump())), expected);

    struct Case {
        const char* key;
        json bad;  // beside missing and null
        std::function<void(AppMemoryBudgetRule&)> withDefault;
    };
    // Each row is one key, a value of the wrong type for it, and the default the key falls back
    // to. All other keys keep their values from the full object, so one bad key never resets
    // another.
    const std::vector<Case> cases = {
        {"groupID", 12, [](auto& r) { r.groupID = ""; }},
        {"displayName", false, [](auto& r) { r.displayName = ""; }},
        {"maxMemoryMB", "lots", [](auto& r) { r.maxMemoryMB = 2048; }},
        {"action", "explode", [](auto& r) { r.action = AppMemoryBudgetAction::alertOnly; }},
        {"isEnabled", "no", [](auto& r) { r.isEnabled = true; }},
    };
    for (const auto& c : cases) {
        auto want = expected;
        c.withDefault(want);
        // Null and the wrong-typed value are both tried, then the key is removed. All three must
        // give the same default.
        for (const json& value : {json(), c.bad}) {
            json j = full;
            j[c.key] = value;
            EXPECT_EQ(AppMemoryBudgetRule::fromJson(j), want) << c.key << " = " << value.dump();
        }
        json j = full;
        j.erase(c.key);
        EXPECT_EQ(AppMemoryBudgetRule::fromJson(j), want) << c.key << " missing";
    }
    // Without an id each read makes a new one; a decoded rule without a ceiling limits at 2048 MiB.
    json noID = full;
    noID.erase("id");
    // Two reads of the same id-less object give two different valid UUIDs, so a fresh id is made
    // on every read.
    auto a = AppMemoryBudgetRule::fromJson(noID), b = AppMemoryBudgetRule::fromJson(noID);
    EXPECT_TRUE(platform::isUUIDString(a.id));
    EXPECT_NE(a.id, b.id);
    // An empty object gets the 2048 MiB default, which is 2,147,483,648 bytes.
    EXPECT_EQ(AppMemoryBudgetRule::fromJson(json::object()).maxMemoryBytes(), 2048 * MiB);
    // A stored ceiling of 5 is raised to 128 on decode, matching the 128 MiB floor that evaluate
    // applies.
    EXPECT_EQ(AppMemoryBudgetRule::fromJson({{"maxMemoryMB", 5}}).maxMemoryMB, 128);
}

}  // namespace
