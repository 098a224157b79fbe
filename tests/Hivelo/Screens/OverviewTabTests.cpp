// The overview tab and its advice, alert, workload, forensics, local-AI fit and diff cards on a
// scripted model: what each shows for the states that matter, what its buttons call, and that
// the tab shows and hides its conditional cards as the lists change.
#include "FakeStudioScreenModel.h"
#include "OverviewTabGalleryScenes.h"

#include "Hivelo/Screens/AdviceAlertWorkloadCards.h"
#include "Hivelo/Screens/AppleSiliconForensicsCard.h"
#include "Hivelo/Screens/LocalAIFitCard.h"
#include "Hivelo/Screens/MemorySnapshotDiffCard.h"
#include "Hivelo/Screens/OverviewActionParts.h"
#include "Hivelo/Screens/OverviewMemoryView.h"
#include "Hivelo/Screens/ViewModelScreenModel.h"
#include "Hivelo/ViewModel/ViewModelEnvironment.h"
#include "HiveloCore/Storage/RAMConfigStore.h"
#include "QuilKit/Foundation/QuilGlassTokens.h"
#include "QuilKit/UI/QuilUIPort.h"

#include <gtest/gtest.h>
#include <QAbstractButton>
#include <QApplication>
#include <QLabel>
#include <QTest>

namespace {

using namespace hivelo;
using screenstest::FakeStudioScreenModel;
using T = quil::QuilGlassTokens;

// Text is collected from three widget kinds only; any other widget that shows text is invisible to
// showsText.
std::vector<std::string> texts(const QWidget& root) {
    std::vector<std::string> out;
    for (auto* w : root.findChildren<QWidget*>()) {
        if (auto* s = dynamic_cast<SymbolText*>(w)) out.push_back(s->text());
        if (auto* c = dynamic_cast<CapsuleBadge*>(w)) out.push_back(c->text());
        if (auto* l = dynamic_cast<QLabel*>(w)) out.push_back(l->text().toStdString());
    }
    return out;
}

// Matching is on the whole text, so "g4" does not match "g40" and a prefix never counts.
bool showsText(const QWidget& root, const std::string& text) {
    const auto all = texts(root);
    return std::find(all.begin(), all.end(), text) != all.end();
}

// ASSERT_TRUE in a void helper only returns from the helper; the test goes on after a null button,
// with a failure already recorded.
void click(QAbstractButton* button) {
    ASSERT_TRUE(button);
    button->click();
}

class OverviewTab : public testing::Test {
protected:
    // Each test starts from the English gallery fixture and then changes only what it checks.
    void SetUp() override { screensgallery::fillOverviewFixture(model, quil::QuilLanguage::en); }
    // A single processEvents pass; tests that need a further pass call it again.
    static void settle() { QApplication::processEvents(); }

    FakeStudioScreenModel model;
};

// MARK: advisor banner

TEST_F(OverviewTab, AdvisorChipAppearsOnlyAbove150MB) {
    // 150,000,000 bytes shows no chip and 150,000,001 shows "~150.0 MB", so the chip needs
    // strictly more than 150,000,000 bytes.
    AdvisorBanner banner(model);
    model.advisorValue.reclaimableCandidateBytes = 150'000'000;
    model.publish();
    settle();
    EXPECT_EQ(banner.chip(), nullptr);
    model.advisorValue.reclaimableCandidateBytes = 150'000'001;
    model.publish();
    settle();
    ASSERT_TRUE(banner.chip());
    EXPECT_EQ(banner.chip()->text(), "~150.0 MB");
}

TEST_F(OverviewTab, AdvisorButtonDisabledWhileOffloadingAndAbsentWithoutAction) {
    AdvisorBanner banner(model);
    ASSERT_TRUE(banner.actionButton());
    EXPECT_EQ(banner.actionButton()->text().toStdString(), "Freeze Top 3 Idle");
    click(banner.actionButton());
    EXPECT_EQ(model.calls, std::vector<std::string>{"executeAdvisorAction"});

    // While offloading the button stays in place but is disabled; it disappears only when the
    // advisor has no action.
    model.offloadingValue = true;
    model.publish();
    settle();
    ASSERT_TRUE(banner.actionButton());
    EXPECT_FALSE(banner.actionButton()->isEnabled());

    model.advisorValue.action = MemoryAdvisorAction::none;
    model.publish();
    settle();
    EXPECT_EQ(banner.actionButton(), nullptr);
    EXPECT_TRUE(showsText(banner, "Memory is getting tight"));
}

TEST_F(OverviewTab, TipBannerFollowsThePalette) {
    model.advisorValue.severity = MemoryAdvisorSeverity::tip;
    AdvisorBanner banner(model);
    // Every product palette is tried in turn on the same banner, so a colour cached from the first
    // palette would fail on the second.
    for (auto palette : quil::productPalette::allCases()) {
        model.configValue.palette = palette;
        model.publish();
        settle();
        ASSERT_TRUE(banner.chip());
        EXPECT_EQ(banner.chip()->foreground(), quil::ui::color(quil::accentColor(palette)));
    }
}

// MARK: alerts

TEST_F(OverviewTab, AlertsShowTheNewestFourDismissAndClearAll) {
    // The fixture holds five alerts and only four get rows.
    ActiveAlertsCard card(model);
    ASSERT_EQ(card.dismissButtons().size(), 4u);
    EXPECT_TRUE(showsText(card, "Budget exceeded: Slack") == false);  // the fifth stays out of view

    // A dismissed alert makes room for the fifth.
    click(card.dismissButtons()[1]);
    // The call carries the id of the second row's alert, alert-2, not its position.
    EXPECT_EQ(model.calls.back(), "dismissAlert:alert-2");
    settle();
    ASSERT_EQ(card.dismissButtons().size(), 4u);
    // The fifth alert only appears after settle, once the card has redrawn from the shorter list.
    EXPECT_TRUE(showsText(card, "Budget exceeded: Slack"));
    // The dismissed alert's text must be gone, not merely pushed out of the visible four.
    EXPECT_FALSE(showsText(card, "Swap thrashing detected"));

    click(card.clearAllButton());
    // The model list is empty right after the click, but the card drops its buttons only after
    // events are processed.
    EXPECT_TRUE(model.alertsValue.empty());
    settle();
    EXPECT_TRUE(card.dismissButtons().empty());
}

// The button is taken from a draw made before the list is replaced, so it stands for an alert the
// model no longer has.
TEST_F(OverviewTab, DismissingAStaleAlertChangesNothing) {
    ActiveAlertsCard card(model);
    auto* first = card.dismissButtons()[0];
    // The list is replaced between draw and click: the row's alert is gone.
    auto fresh = screensgallery::fixtureAlerts();
    fresh.erase(fresh.begin());
    model.alertsValue = fresh;
    click(first);
    // The click must not remove another alert at the same position or restore the old one: the
    // list stays exactly the fresh one.
    EXPECT_EQ(model.alertsValue, fresh);
}

// MARK: workloads

TEST_F(OverviewTab, WorkloadButtonsFollowTheKindAndTheSibling) {
    HeavyWorkloadsCard card(model);
    ASSERT_EQ(card.actionButtons().size(), 5u);
    EXPECT_TRUE(showsText(card, "5 ecosystem(s)"));
    EXPECT_TRUE(showsText(card, "9.60 GB · 4 proc"));
    std::vector<std::string> titles;
    std::vector<bool> active;
    for (auto* b : card.actionButtons()) {
        titles.push_back(b->text().toStdString());
        active.push_back(isActiveGlassButton(b));
    }
    EXPECT_EQ(titles, (std::vector<std::string>{"Copy Cmd", "Freeze Idle Tabs", "Hulvane", "Swap Rescue", "Inspect"}));
    // Only the second button, "Freeze Idle Tabs", is drawn as the active glass button.
    EXPECT_EQ(active, (std::vector<bool>{false, true, false, false, false}));

    click(card.actionButtons()[2]);
    // The third button belongs to the containers workload; its call carries that workload's id.
    EXPECT_EQ(model.calls.back(), "performWorkloadInsightAction:containers");

    // The sibling is asked again on the next draw.
    model.installedApps.clear();
    model.publish();
    settle();
    EXPECT_EQ(card.actionButtons()[2]->text().toStdString(), "Copy Cmd");
}

// MARK: forensics

TEST_F(OverviewTab, ForensicsCollapsedShowsOnlyTheHeaderAndPills) {
    model.configValue.expandForensicsCard = false;
    AppleSiliconForensicsCard card(model);
    EXPECT_EQ(card.panelGrid(), nullptr);
    EXPECT_EQ(card.pills().size(), 3u);
    // The toggle is cast to DisclosureToggle to read its expanded state, which must agree with the
    // configuration flag.
    EXPECT_FALSE(static_cast<DisclosureToggle*>(card.toggleButton())->expanded());

    click(card.toggleButton());
    // The click writes the configuration once, with the flag flipped to expanded.
    ASSERT_EQ(model.configWrites.size(), 1u);
    EXPECT_TRUE(model.configWrites.back().expandForensicsCard);
    // The grid only exists after the card redraws from the write, hence the settle.
    settle();
    ASSERT_TRUE(card.panelGrid());
    EXPECT_EQ(card.panelGrid()->cells().size(), 3u);
}

TEST_F(OverviewTab, ForensicsWithoutGPUAndWithCulprits) {
    AppleSiliconForensicsCard card(model);
    ASSERT_EQ(card.culpritChips().size(), 2u);
    EXPECT_TRUE(showsText(card, "42% load"));
    EXPECT_TRUE(showsText(card, "Neural Engine (NPU)"));
    click(card.culpritChips()[0]);
    // The first chip carries the first culprit group's id, org.mozilla.firefox.
    EXPECT_EQ(model.calls.back(), "inspectGroup:org.mozilla.firefox");

    // GPU, neural footprint, culprits and language all change in one publish.
    model.snapshotValue.unifiedGPU.reset();
    model.neuralFootprintValue = 0;
    model.culpritsValue.clear();
    model.languageValue = quil::QuilLanguage::tr;
    model.publish();
    settle();
    // With no GPU, the pill count drops from three to two.
    EXPECT_EQ(card.pills().size(), 2u);  // no GPU pill
    EXPECT_TRUE(card.findChild<QLabel*>("noGPU"));
    EXPECT_EQ(card.findChild<GPUMemoryBar*>("gpuBar"), nullptr);
    EXPECT_TRUE(card.culpritChips().empty());
    EXPECT_FALSE(showsText(card, "Neural Engine (NPU)"));
}

TEST_F(OverviewTab, ThrashingPanelFollowsTheSwapRates) {
    // Both swap rates at 8,000,000 bytes per second must show as thrashing.
    model.snapshotValue.swapInBytesPerSec = 8'000'000;
    model.snapshotValue.swapOutBytesPerSec = 8'000'000;
    AppleSiliconForensicsCard card(model);
    auto* capsule = card.findChild<CapsuleBadge*>("severityCapsule");
    ASSERT_TRUE(capsule);
    EXPECT_EQ(capsule->text(), "Swap Thrashing");
    EXPECT_EQ(capsule->foreground(), quil::ui::color(T::danger));
    // 8,000,000 bytes per second over 86,400 seconds a day is 691,200,000,000 bytes, shown as
    // "691.20 GB/d".
    EXPECT_TRUE(showsText(card, "691.20 GB/d"));
}

// MARK: local-AI fit

TEST_F(OverviewTab, AIFitCardCollapsedByDefaultKeepsPillAndPrep) {
    LocalAIFitCard card(model);
    EXPECT_EQ(card.tierGrid(), nullptr);
    ASSERT_TRUE(card.bestFitPill());
    // The pill names the tier of the third evaluation from the fixture, with "Up to " in front.
    EXPECT_EQ(card.bestFitPill()->text(), "Up to " + model.aiFitValue.evaluations[2].tier.label);
    EXPECT_TRUE(isActiveGlassButton(card.prepButton()));
    click(card.prepButton());
    EXPECT_EQ(model.calls.back(), "prepareForHeavyWorkload");

    // Together the reclaimable figures come to 299,999,999 bytes, and at that total the prep
    // button must no longer be drawn as active.
    model.aiFitValue.reclaimableIdleAppsBytes = 299'999'999;
    model.aiFitValue.reclaimableBrowserTabsBytes = 0;
    model.publish();
    settle();
    EXPECT_FALSE(isActiveGlassButton(card.prepButton()));
}

TEST_F(OverviewTab, AIFitExpandedTilesBordersAndStrip) {
    model.configValue.expandAIFitCard = true;
    LocalAIFitCard card(model);
    ASSERT_TRUE(card.tierGrid());
    const auto& tiles = card.tierGrid()->cells();
    ASSERT_EQ(tiles.size(), model.aiFitValue.evaluations.size());
    for (std::size_t i = 0; i < tiles.size(); ++i) {
        const bool fitsNow = model.aiFitValue.evaluations[i].status == AIModelFitStatus::fitsNow;
        // A tile gets a border exactly when its model fits now; the index is printed so a failure
        // names the tile.
        EXPECT_EQ(static_cast<FilledPanel*>(tiles[i])->border().has_value(), fitsNow) << i;
    }
    click(card.copyButton());
    EXPECT_EQ(model.calls.back(), "copyShellCommand:sudo sysctl iogpu.wired_limit_mb=28672");

    // With no command and no evaluations, the copy button and the pill go away, but the expanded
    // grid stays with no tiles.
    model.aiFitValue.recommendedWiredLimitCommand.reset();
    model.aiFitValue.evaluations.clear();
    model.publish();
    settle();
    EXPECT_EQ(card.copyButton(), nullptr);
    EXPECT_EQ(card.bestFitPill(), nullptr);
    ASSERT_TRUE(card.tierGrid());
    EXPECT_TRUE(card.tierGrid()->cells().empty());
}

// MARK: snapshot diff

TEST_F(OverviewTab, DiffCardEmptyThenActive) {
    model.diffValue.reset();
    MemorySnapshotDiffCard card(model);
    ASSERT_TRUE(card.takeBaselineButton());
    EXPECT_TRUE(isActiveGlassButton(card.takeBaselineButton()));
    click(card.takeBaselineButton());
    EXPECT_EQ(model.calls.back(), "captureMemoryBaseline");

    // Right after the baseline: zero deltas, no rows.
    model.diffValue = MemoryDiffReport();
    model.publish();
    settle();
    EXPECT_EQ(card.takeBaselineButton(), nullptr);
    ASSERT_EQ(card.deltaValues().size(), 4u);
    // All four delta fields must read "0 B", with no sign.
    for (auto* v : card.deltaValues()) EXPECT_EQ(v->text(), "0 B");
    EXPECT_TRUE(card.findChild<QLabel*>("noChange"));
    EXPECT_TRUE(showsText(card, "Elapsed 00:00 · +0 new / -0 closed"));

    ASSERT_EQ(card.actionButtons().size(), 3u);
    // The three buttons are clicked in order, and their calls are compared as the last three
    // entries of the log.
    for (auto* b : card.actionButtons()) click(b);
    EXPECT_EQ(std::vector<std::string>(model.calls.end() - 3, model.calls.end()),
              (std::vector<std::string>{"copyDiffMarkdownReport", "captureMemoryBaseline", "clearMemoryBaseline"}));
}

TEST_F(OverviewTab, DiffColumnsShowFiveRowsAndOnlyNonEmptyLists) {
    auto& report = *model.diffValue;
    report.topGrowers.clear();
    // Ten growers named g0 to g9, at 100,000,000 bytes down to 10,000,000 bytes in steps of
    // 10,000,000, so g0 to g4 are the five largest.
    for (int i = 0; i < 10; ++i)
        report.topGrowers.emplace_back("g" + std::to_string(i), "g" + std::to_string(i), std::nullopt, 0,
                                       (10 - i) * 10'000'000, 1, 1, false, false);
    report.topShrinkers.clear();
    MemorySnapshotDiffCard card(model);
    auto* columns = card.findChild<AdaptiveGrid*>("diffColumns");
    ASSERT_TRUE(columns);
    // With no shrinkers only the growers column is built, so the grid has one cell.
    EXPECT_EQ(columns->cells().size(), 1u);
    // Only five of the ten growers get rows: g4 shows and g5 does not.
    EXPECT_EQ(card.findChildren<FilledPanel*>("diffRow").size(), 5u);
    EXPECT_TRUE(showsText(card, "g4"));
    EXPECT_FALSE(showsText(card, "g5"));
    // The headline deltas come from the fixture's report figures, not from the grower rows
    // replaced above.
    EXPECT_EQ(card.deltaValues()[0]->text(), "+1.84 GB");
    EXPECT_EQ(card.deltaValues()[2]->text(), "-420.0 MB");
}

TEST_F(OverviewTab, DiffTitleRowStacksWhenNarrow) {
    MemorySnapshotDiffCard card(model);
    card.setAttribute(Qt::WA_DontShowOnScreen);
    // The card is sized to its own height for each width before the title row is checked.
    card.resize(1000, card.heightForWidth(1000));
    card.show();
    settle();
    ASSERT_TRUE(card.titleRow());
    EXPECT_FALSE(card.titleRow()->isStacked());
    // At 380 wide the title row stacks; at 1000 wide it stays on one line.
    card.resize(380, card.heightForWidth(380));
    settle();
    EXPECT_TRUE(card.titleRow()->isStacked());
}

// MARK: the tab

TEST_F(OverviewTab, TabShowsAndHidesItsConditionalCards) {
    OverviewMemoryView view(model);
    view.resize(1100, 800);
    view.setAttribute(Qt::WA_DontShowOnScreen);
    view.show();
    settle();
    // The tab holds nine items, with the alert and workload cards among them.
    ASSERT_EQ(view.items().size(), 9u);
    EXPECT_TRUE(view.alertsCard()->isVisible());
    EXPECT_TRUE(view.workloadsCard()->isVisible());

    // Clearing all alerts and emptying the workloads must hide their cards, not leave empty
    // frames.
    click(view.alertsCard()->clearAllButton());
    model.workloadsValue.clear();
    model.publish();
    settle();
    // Events are processed twice before the visibility checks.
    settle();
    EXPECT_FALSE(view.alertsCard()->isVisible());
    EXPECT_FALSE(view.workloadsCard()->isVisible());

    // Putting the fixture alerts back must show the alert card again.
    model.alertsValue = screensgallery::fixtureAlerts();
    model.publish();
    settle();
    settle();
    EXPECT_TRUE(view.alertsCard()->isVisible());

    // Side by side when wide, stacked below two columns plus the spacing.
    EXPECT_EQ(view.memoryGrid()->columns(2 * 380 + 14), 2);
    EXPECT_EQ(view.memoryGrid()->columns(2 * 380 + 13), 1);
    // The paging grid follows the same rule with 340 wide columns: 2 * 340 + 13 = 693 is still one
    // column.
    EXPECT_EQ(view.pagingGrid()->columns(2 * 340 + 13), 1);
}

// MARK: persisted collapse flags

TEST(OverviewTabOnViewModel, CollapseFlagsSurviveASaveAndARestart) {
    // The configuration saved in the first block is read back to seed a second, fresh environment.
    HiveloConfiguration saved;
    {
        viewmodeltest::ViewModelEnvironment env;
        auto& vm = env.start();
        // These preconditions fix the starting flags, so each click below has a known direction.
        ASSERT_TRUE(vm.config().expandForensicsCard);
        ASSERT_FALSE(vm.config().expandAIFitCard);
        ViewModelScreenModel model(vm);
        AppleSiliconForensicsCard forensics(model);
        LocalAIFitCard fit(model);
        // Real mouse clicks go through the view-model-backed screen model rather than the fake.
        QTest::mouseClick(forensics.toggleButton(), Qt::LeftButton);
        QTest::mouseClick(fit.toggleButton(), Qt::LeftButton);
        // The save is checked straight after the clicks, before any events are processed.
        ASSERT_TRUE(env.savedConfig());
        EXPECT_FALSE(env.savedConfig()->expandForensicsCard);
        EXPECT_TRUE(env.savedConfig()->expandAIFitCard);
        QApplication::processEvents();
        // The cards redraw only after processEvents: the forensics grid goes away and the AI fit
        // grid appears.
        EXPECT_EQ(forensics.panelGrid(), nullptr);
        EXPECT_TRUE(fit.tierGrid());
        // The saved file is read inside the block so it comes from this environment's state
        // folder.
        saved = RAMConfigStore(env.stateFolder()).loadConfig();
    }
    EXPECT_FALSE(saved.expandForensicsCard);
    EXPECT_TRUE(saved.expandAIFitCard);

    viewmodeltest::ViewModelEnvironment env;
    // The second environment starts from the saved configuration, with no clicks.
    env.writeConfig(saved);
    auto& vm = env.start();
    ViewModelScreenModel model(vm);
    AppleSiliconForensicsCard forensics(model);
    LocalAIFitCard fit(model);
    // Both cards must open in the saved state on their first draw.
    EXPECT_EQ(forensics.panelGrid(), nullptr);
    EXPECT_TRUE(fit.tierGrid());
}

}  // namespace
