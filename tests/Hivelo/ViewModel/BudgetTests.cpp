// Per-application memory budgets: editing the rules, and what a scanning tick does with the
// rules it finds exceeded (alerts, frozen renderers, frozen applications) under the cooldown.
#include "OperationBench.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

using hivelo::AppMemoryBudgetAction;
using hivelo::AppMemoryBudgetRule;
using hivelo::AppMemoryGroup;
using hivelo::MemoryAlertEvent;
using hivelo::MemoryAlertKind;
using viewmodeltest::OperationBench;
using viewmodeltest::Toast;

namespace {

// Bytes in one binary megabyte (2^20), so 600 * MiB is 629,145,600 bytes and 2000 * MiB is
// 2,097,152,000 bytes.
constexpr std::int64_t MiB = 1'048'576;

// Keeps the list's order, so a test can check where each alert landed and not just which alerts
// exist.
std::vector<std::string> titles(const std::vector<MemoryAlertEvent>& alerts) {
    std::vector<std::string> out;
    for (const auto& alert : alerts) out.push_back(alert.titleEN);
    return out;
}

// An upsert strips surrounding whitespace from both texts, raises a too-small limit, and replaces
// the rule with the same group id instead of adding one. Inputs that are blank after trimming are
// ignored with no toast and no saved config.
TEST(ViewModelBudgets, UpsertTrimsFloorsAndReplacesByExactGroupID) {
    OperationBench bench;
    auto& vm = bench.vm();
    // The spaces, newline and tab around both texts are stripped before the rule is stored, as the
    // two checks on rule 0 show.
    vm.upsertBudgetRule("  org.example.Mail\n", "\tMail  ", 4096, AppMemoryBudgetAction::alertOnly);
    vm.upsertBudgetRule("org.example.Notes", "Notes", 1536, AppMemoryBudgetAction::alertOnly);
    ASSERT_EQ(vm.config().appBudgetRules.size(), 2u);
    const AppMemoryBudgetRule mail = vm.config().appBudgetRules[0];
    EXPECT_EQ(mail.groupID, "org.example.Mail");
    EXPECT_EQ(mail.displayName, "Mail");
    // Only the latest upsert's toast is checked; 1536 MB is shown as 1.5 GB (1536 / 1024).
    EXPECT_EQ(bench.toasts.back(), (Toast{"RAM budget set: Notes ≤ 1.5 GB", false}));

    // Replacing switches the rule back on, in its place and under its id.
    vm.toggleBudgetRule(mail.id);
    EXPECT_FALSE(vm.config().appBudgetRules[0].isEnabled);
    // Same group id as rule 0 after trimming, so rule 0 is replaced where it stands instead of a
    // third rule being appended.
    vm.upsertBudgetRule("org.example.Mail", "Mail Beta", 64, AppMemoryBudgetAction::autoFreezeApp);
    const AppMemoryBudgetRule replaced = vm.config().appBudgetRules[0];
    EXPECT_EQ(replaced.id, mail.id);
    EXPECT_EQ(replaced.displayName, "Mail Beta");
    // 64 MB was asked for and 128 MB is stored, so requests below that are raised to it.
    EXPECT_EQ(replaced.maxMemoryMB, 128);
    EXPECT_EQ(replaced.action, AppMemoryBudgetAction::autoFreezeApp);
    EXPECT_TRUE(replaced.isEnabled);
    // The messages name the limit that is enforced, not the one asked for.
    EXPECT_EQ(bench.toasts.back(), (Toast{"RAM budget set: Mail Beta ≤ 128 MB", false}));
    EXPECT_EQ(bench.env.logMessages("budget").back(), "Saved RAM budget rule: Mail Beta <= 128 MB (autoFreezeApp)");
    // The saved config equals the in-memory rules, so each upsert also persists the rule list.
    EXPECT_EQ(bench.env.savedConfig()->appBudgetRules, vm.config().appBudgetRules);

    // Group ids are compared exactly; blank texts change nothing.
    vm.upsertBudgetRule("ORG.EXAMPLE.MAIL", "Mail", 512, AppMemoryBudgetAction::alertOnly);
    EXPECT_EQ(vm.config().appBudgetRules.size(), 3u);
    // Counts are taken before the blank inputs so the checks below can show they produced no toast
    // and no config update.
    const auto toasts = bench.toasts.size();
    const auto updates = bench.env.configUpdates.size();
    // A group id of whitespace alone is rejected.
    vm.upsertBudgetRule(" \n\t", "Mail", 512, AppMemoryBudgetAction::alertOnly);
    // A display name of whitespace alone is rejected too, even with a usable id.
    vm.upsertBudgetRule("org.example.Other", "  ", 512, AppMemoryBudgetAction::alertOnly);
    EXPECT_EQ(vm.config().appBudgetRules.size(), 3u);
    EXPECT_EQ(bench.toasts.size(), toasts);
    EXPECT_EQ(bench.env.configUpdates.size(), updates);
}

// Each upsert and each toggle of a known rule asks for exactly one refresh tick. budgetRule finds
// a group's rule by exact id or by display name ignoring case.
TEST(ViewModelBudgets, EditsRefreshAndLookUpRulesByIDOrNameIgnoringCase) {
    OperationBench bench;
    auto& vm = bench.vm();
    // The tick count is marked first so ticksSince counts only the refresh this edit asked for.
    std::size_t mark = bench.env.ticks().size();
    vm.upsertBudgetRule("org.example.Mail", "Mail", 512, AppMemoryBudgetAction::alertOnly);
    EXPECT_EQ(bench.ticksSince(mark), 1u);
    const std::string id = vm.config().appBudgetRules[0].id;

    AppMemoryGroup renamed;
    renamed.id = "proc:mail";
    renamed.displayName = "MAIL";
    // The id "proc:mail" matches no rule, but "MAIL" matches the rule's name "Mail" when case is
    // ignored.
    EXPECT_EQ(vm.budgetRule(renamed)->id, id);
    renamed.displayName = "Post";
    // Neither id nor name matches, so the lookup returns an empty result.
    EXPECT_FALSE(vm.budgetRule(renamed));
    renamed.id = "org.example.Mail";
    // The exact group id finds the rule even though the name "Post" no longer matches.
    EXPECT_EQ(vm.budgetRule(renamed)->id, id);

    mark = bench.env.ticks().size();
    // An unknown id changes nothing and asks for no tick.
    vm.toggleBudgetRule("no such rule");
    EXPECT_EQ(bench.ticksSince(mark), 0u);
    vm.toggleBudgetRule(id);
    EXPECT_EQ(bench.ticksSince(mark), 1u);
    EXPECT_FALSE(vm.config().appBudgetRules[0].isEnabled);
    // A disabled rule is still the group's rule.
    EXPECT_EQ(vm.budgetRule(renamed)->id, id);
}

// removeBudgetRule drops the removed rule's violation by itself, without a tick, while other
// groups' violations stay.
TEST(ViewModelBudgets, RemovingARuleDropsItsViolationAtOnce) {
    OperationBench bench;
    auto& vm = bench.vm();
    // Both groups use 900,000,000 bytes, about 858 MiB, which is over the 512 MB limits below.
    const AppMemoryGroup mail = bench.app("Mail", 7101, 900'000'000);
    const AppMemoryGroup notes = bench.app("Notes", 7102, 900'000'000);
    vm.upsertBudgetRule(mail.id, "Mail", 512, AppMemoryBudgetAction::alertOnly);
    vm.upsertBudgetRule(notes.id, "Notes", 512, AppMemoryBudgetAction::alertOnly);
    // Runs the refreshes the two upserts queued before the direct evaluation, so their results
    // cannot land after it.
    bench.env.scheduler->runReady();
    vm.evaluateAppBudgetRules({mail, notes});
    ASSERT_EQ(vm.activeBudgetViolations().size(), 2u);
    EXPECT_TRUE(vm.isOverBudget(mail));

    const auto mark = bench.env.ticks().size();
    // Rule 0 is Mail's because it was upserted first.
    vm.removeBudgetRule(vm.config().appBudgetRules[0].id);
    EXPECT_EQ(vm.config().appBudgetRules.size(), 1u);
    EXPECT_FALSE(vm.isOverBudget(mail));
    EXPECT_TRUE(vm.isOverBudget(notes));
    EXPECT_EQ(bench.toasts.back(), (Toast{"Removed RAM budget rule for Mail", false}));
    // Unlike upsert and toggle, removal asks for no tick, so the violation must already have been
    // dropped inside the call.
    EXPECT_EQ(bench.ticksSince(mark), 0u);

    const auto toasts = bench.toasts.size();
    // An unknown id gives no toast and leaves the remaining rule in place.
    vm.removeBudgetRule("no such rule");
    EXPECT_EQ(bench.toasts.size(), toasts);
    EXPECT_EQ(vm.config().appBudgetRules.size(), 1u);
}

// Runs each action on a 900 MB group with a 512 MB limit, then checks it stays quiet 119 s later
// and fires again at 121 s.
TEST(ViewModelBudgets, EachActionRunsOncePerCooldown) {
    struct Case {
        const char* name;
        AppMemoryBudgetAction action;
        const char* app;              // "Chromium" is a browser, "Editor" is not
        std::int64_t rendererBytes;   // 0: no renderer child
        std::vector<std::string> alertDetails;  // of one firing
        std::vector<Toast> toasts;
        // Process ids the bench saw stopped, in order.
        std::vector<std::int32_t> stopped;
    };
    // A 200,000,000-byte renderer is frozen, but a 119,999,999-byte one is not, and that case
    // falls back to an alert. A non-browser group with a renderer child gets no alert, toast or
    // freeze.
    const Case cases[] = {
        {"alert", AppMemoryBudgetAction::alertOnly, "Editor", 0, {"Editor reached 900.0 MB (limit 512 MB)."}, {}, {}},
        {"tabs frozen", AppMemoryBudgetAction::freezeIdleTabs, "Chromium", 200'000'000, {},
         {{"Budget Guard froze 1 idle tabs in Chromium (900.0 MB > 512 MB)", false}}, {7202}},
        {"no tab big enough", AppMemoryBudgetAction::freezeIdleTabs, "Chromium", 119'999'999,
         {"Chromium is at 900.0 MB (limit 512 MB); no idle renderer tabs could be frozen."}, {}, {}},
        {"tabs of no browser", AppMemoryBudgetAction::freezeIdleTabs, "Editor", 200'000'000, {}, {}, {}},
        {"application frozen", AppMemoryBudgetAction::autoFreezeApp, "Editor", 0, {},
         {{"Budget Guard auto-froze Editor (900.0 MB > 512 MB)", false}}, {7201}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        OperationBench bench;
        auto& vm = bench.vm();
        // Renderer cases build a browser led by pid 7201 with renderer 7202. Tab freezing stops
        // 7202, while freezing the whole application stops the leader 7201.
        const AppMemoryGroup group = c.rendererBytes > 0
                                         ? bench.browser(c.app, 7201, {bench.renderer(7202, c.rendererBytes)})
                                         : bench.app(c.app, 7201, 900'000'000);
        // No loop tick runs meanwhile; the clock alone moves.
        vm.togglePause();
        // The rule uses the group's own id, so it matches the group exactly whatever its name.
        vm.upsertBudgetRule(group.id, c.app, 512, c.action);
        // Drops the upsert's own toast so only toasts from the evaluation are compared.
        bench.toasts.clear();
        // Each toast below must come with exactly one new "budget" log line, as checked after the
        // first firing.
        const auto budgetLog = bench.env.logMessages("budget").size();

        vm.evaluateAppBudgetRules({group});
        // A violation is recorded in every case, including the ones that raise no alert and take
        // no action.
        ASSERT_EQ(vm.activeBudgetViolations().size(), 1u);
        std::vector<std::string> details;
        for (const auto& alert : vm.activeAlerts()) {
            EXPECT_EQ(alert.kind, MemoryAlertKind::appBudgetExceeded);
            EXPECT_EQ(alert.titleEN, std::string("RAM Budget Exceeded: ") + c.app);
            EXPECT_EQ(alert.titleTR, std::string("RAM Bütçesi Aşıldı: ") + c.app);
            details.push_back(alert.detailEN);
        }
        EXPECT_EQ(details, c.alertDetails);
        EXPECT_EQ(bench.toasts, c.toasts);
        EXPECT_EQ(bench.stopped(), c.stopped);
        // Each stopped process leaves one frozen record behind.
        EXPECT_EQ(vm.frozenRecords().size(), c.stopped.size());
        EXPECT_EQ(bench.env.logMessages("budget").size() - budgetLog, c.toasts.size());

        // Still over the limit (the refresh of the upsert runs here too): nothing more until the
        // cooldown of 120 s has passed.
        bench.env.scheduler->advanceSeconds(119);
        vm.evaluateAppBudgetRules({group});
        EXPECT_EQ(vm.activeAlerts().size(), c.alertDetails.size());
        EXPECT_EQ(bench.toasts, c.toasts);
        EXPECT_EQ(bench.stopped(), c.stopped);
        // 121 s in total passes the cooldown. Cases that alert then hold two alerts, because new
        // alerts are added to the list rather than replacing it.
        bench.env.scheduler->advanceSeconds(2);
        vm.evaluateAppBudgetRules({group});
        if (!c.alertDetails.empty()) {
            EXPECT_EQ(vm.activeAlerts().size(), 2 * c.alertDetails.size());
        }
    }
}

// Small is 88 MiB over its limit and Large 1488 MiB. Small's alert ends up on top and Large's
// right below it, both above the earlier alerts, and the list is cut to twelve.
TEST(ViewModelBudgets, AlertsOfOneTickGoLargestExcessFirstAndTheListKeepsTwelve) {
    OperationBench bench;
    auto& vm = bench.vm();
    const AppMemoryGroup small = bench.app("Small", 7301, 600 * MiB);
    const AppMemoryGroup large = bench.app("Large", 7302, 2000 * MiB);
    vm.upsertBudgetRule(small.id, "Small", 512, AppMemoryBudgetAction::alertOnly);
    vm.upsertBudgetRule(large.id, "Large", 512, AppMemoryBudgetAction::alertOnly);
    std::vector<MemoryAlertEvent> earlier;
    // Eleven earlier alerts plus two new ones make thirteen, so one earlier alert must be dropped
    // to keep twelve.
    for (int i = 0; i < 11; ++i)
        earlier.emplace_back(MemoryAlertKind::criticalPressure, bench.env.scheduler->now(), "Earlier " + std::to_string(i),
                             "", "", "");
    vm.setActiveAlerts(earlier);

    vm.evaluateAppBudgetRules({small, large});

    const auto listed = titles(vm.activeAlerts());
    ASSERT_EQ(listed.size(), 12u);
    EXPECT_EQ(listed[0], "RAM Budget Exceeded: Small");
    EXPECT_EQ(listed[1], "RAM Budget Exceeded: Large");
    EXPECT_EQ(listed[2], "Earlier 0");
    // The cut removes "Earlier 10" from the end, leaving earlier alerts in their old order after
    // the new ones.
    EXPECT_EQ(listed[11], "Earlier 9");
}

// No rules means no violations. An empty group list clears all violations but leaves alerts
// already raised.
TEST(ViewModelBudgets, NoRulesOrNoGroupsLeaveNoViolations) {
    OperationBench bench;
    auto& vm = bench.vm();
    const AppMemoryGroup mail = bench.app("Mail", 7401, 900'000'000);
    vm.evaluateAppBudgetRules({mail});
    EXPECT_TRUE(vm.activeBudgetViolations().empty());
    vm.upsertBudgetRule(mail.id, "Mail", 512, AppMemoryBudgetAction::alertOnly);
    vm.evaluateAppBudgetRules({mail});
    EXPECT_EQ(vm.activeBudgetViolations().size(), 1u);
    // No groups are seen, so the Mail violation goes, yet its alert stays in the list.
    vm.evaluateAppBudgetRules({});
    EXPECT_TRUE(vm.activeBudgetViolations().empty());
    EXPECT_EQ(vm.activeAlerts().size(), 1u);
}

}  // namespace
