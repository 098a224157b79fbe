/*
 * Tests the memory inspector's helper functions: the sparkline ceiling and the byte-to-MiB
 * conversion, which budget rule is shown for an app group, what a preset click writes, and the
 * preset highlight and label text. Groups come from the local app helper and rules from the
 * fixture's rule helper, and every check compares a return value.
 */
#include "Hivelo/Screens/Freezer/AppInspectorFigures.h"

#include <gtest/gtest.h>

namespace {

using namespace hivelo;
using quil::QuilLanguage;
using Budget = AppMemoryBudgetAction;

// Only id and displayName are set; bundleIdentifier keeps its default unless a test sets it.
AppMemoryGroup app(std::string id, std::string name) {
    AppMemoryGroup g;
    g.id = std::move(id);
    g.displayName = std::move(name);
    return g;
}

TEST(AppInspectorChart, CeilingHasA128MiBFloor) {
    // The ceiling is 1.15 times the largest value but never below 128. For example, 2000 gives
    // 2300 and 112 gives 128.8, while 111.3 gives 127.995 and is raised to 128.
    struct Case {
        std::vector<double> values;
        double ceiling;
    } cases[] = {
        {{}, 128},
        {{0, 0}, 128},
        {{50, 111.3}, 128},  // 1.15 × 111.3 is still under the floor
        {{112, 20}, 112 * 1.15},
        {{1000, 2000, 1500}, 2300},
    };
    for (const auto& c : cases) EXPECT_DOUBLE_EQ(inspectorSparklineCeiling(c.values), c.ceiling);

    // Bytes become MiB: 1,048,576 gives 1.0 and 1,572,864 gives 1.5.
    std::vector<AppMemorySamplePoint> samples(2);
    samples[0].bytes = 1'048'576;
    samples[1].bytes = 3 * 1'048'576 / 2;
    EXPECT_EQ(inspectorSparklineValues(samples), (std::vector<double>{1.0, 1.5}));
}

class AppInspectorBudget : public ::testing::Test {
protected:
    AppMemoryBudgetRule rule(std::string id, std::string groupID, std::string name, std::int64_t mb,
                             Budget action = Budget::autoFreezeApp) {
        // The last constructor argument is always true in these tests.
        return AppMemoryBudgetRule(std::move(id), std::move(groupID), std::move(name), mb, action, true);
    }
};

TEST_F(AppInspectorBudget, ShownRulePrefersTheGroupIdOverAName) {
    auto g = app("org.example.editor", "Editor");
    std::vector<AppMemoryBudgetRule> rules = {rule("A", "proc:editor", "EDITOR", 2048),
                                              rule("B", "org.example.editor", "Old name", 4096)};
    // B's group id equals the group's id, so it wins even though A comes first.
    EXPECT_EQ(inspectorBudgetRule(rules, g)->id, "B");
    rules.pop_back();
    EXPECT_EQ(inspectorBudgetRule(rules, g)->id, "A");  // by name, ignoring case
    // A rule whose group id and name both differ gives nullopt.
    EXPECT_EQ(inspectorBudgetRule({rule("C", "other", "Other", 1024)}, g), std::nullopt);
}

TEST_F(AppInspectorBudget, PresetUpdatesTheShownRuleAndPicksTheAction) {
    auto editor = app("org.example.editor", "Editor");
    auto byName = std::optional(rule("A", "proc:editor", "editor", 2048));
    // The rule found by name is rewritten under its own group id, never doubled.
    EXPECT_EQ(inspectorPresetWrite(editor, byName, 4096),
              (InspectorBudgetWrite{"proc:editor", "Editor", 4096, Budget::alertOnly}));
    // Without a found rule the group's own id is written. In both cases a non-browser app gets
    // alertOnly, even though rule A held autoFreezeApp.
    EXPECT_EQ(inspectorPresetWrite(editor, std::nullopt, 1024),
              (InspectorBudgetWrite{"org.example.editor", "Editor", 1024, Budget::alertOnly}));
    auto browser = app("org.mozilla.firefox", "Firefox");
    browser.bundleIdentifier = "org.mozilla.firefox";
    // Guards that the bundle identifier makes this a browser, so the next check covers the browser
    // branch.
    ASSERT_TRUE(browser.isBrowserApp());
    // A browser app gets freezeIdleTabs even though the existing rule is alertOnly.
    EXPECT_EQ(inspectorPresetWrite(browser, rule("F", "org.mozilla.firefox", "Firefox", 2048, Budget::alertOnly), 8192)
                  .action,
              Budget::freezeIdleTabs);
}

TEST_F(AppInspectorBudget, HighlightLabelsAndActiveText) {
    std::optional<AppMemoryBudgetRule> none;
    auto cap4 = std::optional(rule("A", "g", "G", 4096, Budget::alertOnly));
    auto odd = std::optional(rule("A", "g", "G", 3000));
    // A preset is active only when a rule exists and its limit equals the preset, so the 3000 MB
    // rule highlights none.
    for (auto mb : kInspectorBudgetPresetsMB) {
        EXPECT_FALSE(isActivePreset(none, mb));
        EXPECT_EQ(isActivePreset(cap4, mb), mb == 4096);
        EXPECT_FALSE(isActivePreset(odd, mb));
    }
    EXPECT_EQ(inspectorPresetLabel(4096, QuilLanguage::en), "Cap 4 GB");
    EXPECT_EQ(inspectorPresetLabel(1024, QuilLanguage::tr), "1 GB Sınırla");
    // With no rule, the active text is empty.
    EXPECT_EQ(inspectorActiveRuleText(none, QuilLanguage::en), "");
    EXPECT_EQ(inspectorActiveRuleText(cap4, QuilLanguage::en), "Active: ≤ 4 GB (Alert Only)");
    auto tabs = std::optional(rule("A", "g", "G", 3000, Budget::freezeIdleTabs));
    // 3000 MB is 3000 / 1024 ≈ 2.93 GB, shown with one decimal as 2.9.
    EXPECT_EQ(inspectorActiveRuleText(tabs, QuilLanguage::tr), "Aktif: ≤ 2.9 GB (Pasif Sekmeleri Dondur)");
}

}  // namespace
