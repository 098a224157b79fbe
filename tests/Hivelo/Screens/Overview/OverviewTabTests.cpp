// The overview tab and its advice, alert, workload, forensics, local-AI fit and diff cards on a
// scripted model: what each shows for the states that matter, what its buttons call, and that
// the tab shows and hides its conditional cards as the lists change.
#include "Hivelo/Screens/Shared/FakeStudioScreenModel.h"
#include "OverviewTabGalleryScenes.h"

#include "Hivelo/Screens/Overview/AdviceAlertWorkloadCards.h"
#include "Hivelo/Screens/Overview/AppleSiliconForensicsCard.h"
#include "Hivelo/Screens/Overview/LocalAIFitCard.h"
#include "Hivelo/Screens/Overview/MemorySnapshotDiffCard.h"
#include "Hivelo/Screens/Shared/OverviewActionParts.h"
#include "Hivelo/Screens/Overview/OverviewMemoryView.h"
#include "Hivelo/Screens/Shared/ViewModelScreenModel.h"
#include "Hivelo/Screens/Studio/MainRAMStudioView.h"
#include "Hivelo/Screens/Studio/StudioWindowGalleryScenes.h"
#include "Hivelo/ViewModel/ViewModelEnvironment.h"
#include "HiveloCore/Storage/RAMConfigStore.h"
#include "QuilKit/Foundation/QuilGlassTokens.h"
#include "QuilKit/UI/Look/QuilUIPort.h"

#include <gtest/gtest.h>
#include <QAbstractButton>
#include <QApplication>
#include <QFontMetricsF>
#include <QLabel>
#include <QTest>

#include <memory>
#include <regex>

namespace {

using namespace hivelo;
using screenstest::FakeStudioScreenModel;
using T = quil::QuilGlassTokens;

// The texts a card shows: of the widgets it has not hidden.
std::vector<std::string> texts(const QWidget& root) {
    // findChildren searches recursively. isVisibleTo(&root) skips widgets hidden by any ancestor
    // below root, and it works even if root itself was never shown.
    std::vector<std::string> out;
    for (auto* w : root.findChildren<QWidget*>()) {
        if (!w->isVisibleTo(&root)) continue;
        // Plain buttons are not collected here; everyText adds their titles.
        if (auto* s = dynamic_cast<SymbolText*>(w)) out.push_back(s->text());
        if (auto* c = dynamic_cast<CapsuleBadge*>(w)) out.push_back(c->text());
        if (auto* l = dynamic_cast<QLabel*>(w)) out.push_back(l->text().toStdString());
    }
    return out;
}

bool showsText(const QWidget& root, const std::string& text) {
    const auto all = texts(root);
    return std::find(all.begin(), all.end(), text) != all.end();
}

// Returns false for a null part, so a button or label the card never created counts as not shown.
bool shows(const QWidget& root, const QWidget* part) { return part && part->isVisibleTo(&root); }

void click(QAbstractButton* button) {
    // A fatal assertion inside a void helper returns only from the helper, so the test goes on
    // after reporting the failure.
    ASSERT_TRUE(button);
    button->click();
}

class OverviewTab : public testing::Test {
protected:
    // Each test gets a fresh fake model with the English overview fixture.
    void SetUp() override { screensgallery::fillOverviewFixture(model, quil::QuilLanguage::en); }
    // Runs one event pass, enough for a single published change to reach the widgets.
    static void settle() { QApplication::processEvents(); }

    FakeStudioScreenModel model;
};

// MARK: advisor banner

TEST_F(OverviewTab, AdvisorChipAppearsOnlyAbove150MB) {
    AdvisorBanner banner(model);
    // This is the boundary: exactly 150,000,000 bytes hides the chip and one byte more shows it.
    // That value still rounds to "~150.0 MB".
    model.advisorValue.reclaimableCandidateBytes = 150'000'000;
    model.publish();
    settle();
    EXPECT_FALSE(shows(banner, banner.chip()));
    model.advisorValue.reclaimableCandidateBytes = 150'000'001;
    model.publish();
    settle();
    ASSERT_TRUE(shows(banner, banner.chip()));
    EXPECT_EQ(banner.chip()->text(), "~150.0 MB");
}

TEST_F(OverviewTab, AdvisorButtonDisabledWhileOffloadingAndAbsentWithoutAction) {
    AdvisorBanner banner(model);
    ASSERT_TRUE(banner.actionButton());
    EXPECT_EQ(banner.actionButton()->text().toStdString(), "Freeze Top 3 Idle");
    click(banner.actionButton());
    // The fake model records each action it receives as a string in `calls`.
    EXPECT_EQ(model.calls, std::vector<std::string>{"executeAdvisorAction"});

    // While offloading, the button stays present but is disabled. Setting the action to none
    // removes it, while the title stays.
    model.offloadingValue = true;
    model.publish();
    settle();
    ASSERT_TRUE(banner.actionButton());
    EXPECT_FALSE(banner.actionButton()->isEnabled());

    model.advisorValue.action = MemoryAdvisorAction::none;
    model.publish();
    settle();
    EXPECT_FALSE(shows(banner, banner.actionButton()));
    EXPECT_TRUE(showsText(banner, "Memory is getting tight"));
}

TEST_F(OverviewTab, TipBannerFollowsThePalette) {
    // Severity is set before the banner is built, so the banner starts as a tip.
    model.advisorValue.severity = MemoryAdvisorSeverity::tip;
    AdvisorBanner banner(model);
    for (auto palette : quil::productPalette::allCases()) {
        model.configValue.palette = palette;
        model.publish();
        settle();
        ASSERT_TRUE(banner.chip());
        // The chip's colour follows the palette's accent, checked for every palette in turn.
        EXPECT_EQ(banner.chip()->foreground(), quil::ui::color(quil::accentColor(palette)));
    }
}

// MARK: alerts

TEST_F(OverviewTab, AlertsShowTheNewestFourDismissAndClearAll) {
    ActiveAlertsCard card(model);
    // The fixture has five alerts, but only four rows, each with its own dismiss button, are
    // drawn.
    ASSERT_EQ(card.dismissButtons().size(), 4u);
    EXPECT_TRUE(showsText(card, "Budget exceeded: Slack") == false);  // the fifth stays out of view

    // A dismissed alert makes room for the fifth.
    click(card.dismissButtons()[1]);
    // Row 1 belongs to "alert-2", "Swap thrashing detected". The fake removes it, and after one
    // event pass the fifth alert moves into view.
    EXPECT_EQ(model.calls.back(), "dismissAlert:alert-2");
    settle();
    ASSERT_EQ(card.dismissButtons().size(), 4u);
    EXPECT_TRUE(showsText(card, "Budget exceeded: Slack"));
    EXPECT_FALSE(showsText(card, "Swap thrashing detected"));

    // The list is checked before settle, because clearing changes the model immediately; the card
    // empties only after the event pass.
    click(card.clearAllButton());
    EXPECT_TRUE(model.alertsValue.empty());
    settle();
    EXPECT_TRUE(card.dismissButtons().empty());
}

TEST_F(OverviewTab, DismissingAStaleAlertChangesNothing) {
    ActiveAlertsCard card(model);
    // The button is captured from the first draw, and nothing is published afterwards, so the card
    // still describes the old list.
    auto* first = card.dismissButtons()[0];
    // The list is replaced between draw and click: the row's alert is gone.
    auto fresh = screensgallery::fixtureAlerts();
    fresh.erase(fresh.begin());
    model.alertsValue = fresh;
    click(first);
    // After the erase, "alert-2" sits at index 0. The list staying equal to `fresh` shows the
    // dismiss is matched by alert id, not by row position.
    EXPECT_EQ(model.alertsValue, fresh);
}

// MARK: workloads

TEST_F(OverviewTab, WorkloadButtonsFollowTheKindAndTheSibling) {
    HeavyWorkloadsCard card(model);
    ASSERT_EQ(card.actionButtons().size(), 5u);
    // The count follows the five insights. "9.60 GB · 4 proc" comes from 9'600 * MB and the four
    // processes of the first insight.
    EXPECT_TRUE(showsText(card, "5 ecosystem(s)"));
    EXPECT_TRUE(showsText(card, "9.60 GB · 4 proc"));
    std::vector<std::string> titles;
    std::vector<bool> active;
    for (auto* b : card.actionButtons()) {
        titles.push_back(b->text().toStdString());
        active.push_back(isActiveGlassButton(b));
    }
    EXPECT_EQ(titles, (std::vector<std::string>{"Copy Cmd", "Freeze Idle Tabs", "Hulvane", "Swap Rescue", "Inspect"}));
    // Of the five action kinds, only freezeBrowserTabs gets the active glass style.
    EXPECT_EQ(active, (std::vector<bool>{false, true, false, false, false}));

    // Button 2 is the containers insight. Its call carries the insight's id.
    click(card.actionButtons()[2]);
    EXPECT_EQ(model.calls.back(), "performWorkloadInsightAction:containers");

    // The sibling is asked again on the next draw.
    model.installedApps.clear();
    model.publish();
    settle();
    EXPECT_EQ(card.actionButtons()[2]->text().toStdString(), "Copy Cmd");
}

// MARK: forensics

TEST_F(OverviewTab, ForensicsCollapsedShowsOnlyTheHeaderAndPills) {
    // The flag must be set before construction, because the card reads it when it is built.
    model.configValue.expandForensicsCard = false;
    AppleSiliconForensicsCard card(model);
    EXPECT_FALSE(shows(card, card.panelGrid()));
    EXPECT_EQ(card.pills().size(), 3u);
    EXPECT_FALSE(static_cast<DisclosureToggle*>(card.toggleButton())->expanded());

    click(card.toggleButton());
    // The toggle writes the flipped flag through the model once. The grid appears only after the
    // following event pass.
    ASSERT_EQ(model.configWrites.size(), 1u);
    EXPECT_TRUE(model.configWrites.back().expandForensicsCard);
    settle();
    ASSERT_TRUE(shows(card, card.panelGrid()));
    EXPECT_EQ(card.panelGrid()->cells().size(), 3u);
}

TEST_F(OverviewTab, ForensicsWithoutGPUAndWithCulprits) {
    AppleSiliconForensicsCard card(model);
    ASSERT_EQ(card.culpritChips().size(), 2u);
    // 41.6 rounded to a whole percent gives "42% load". "NPU Memory" shows because the neural
    // footprint is 180 MB.
    EXPECT_TRUE(showsText(card, "42% load"));
    EXPECT_TRUE(showsText(card, "NPU Memory"));
    click(card.culpritChips()[0]);
    EXPECT_EQ(model.calls.back(), "inspectGroup:org.mozilla.firefox");

    model.snapshotValue.unifiedGPU.reset();
    model.neuralFootprintValue = 0;
    model.culpritsValue.clear();
    // One publish removes the GPU, the footprint and the culprits and switches to Turkish, so all
    // of these updates arrive together.
    model.languageValue = quil::QuilLanguage::tr;
    model.publish();
    settle();
    EXPECT_EQ(card.pills().size(), 2u);  // no GPU pill
    EXPECT_TRUE(shows(card, card.findChild<QLabel*>("noGPU")));
    EXPECT_FALSE(shows(card, card.findChild<GPUMemoryBar*>("gpuBar")));
    EXPECT_TRUE(card.culpritChips().empty());
    EXPECT_FALSE(showsText(card, "NPU Memory"));
}

TEST_F(OverviewTab, ThrashingPanelFollowsTheSwapRates) {
    // 8,000,000 bytes per second times 86,400 seconds is 691,200,000,000 bytes, shown as "691.20
    // GB/d".
    model.snapshotValue.swapInBytesPerSec = 8'000'000;
    model.snapshotValue.swapOutBytesPerSec = 8'000'000;
    AppleSiliconForensicsCard card(model);
    auto* capsule = card.findChild<CapsuleBadge*>("severityCapsule");
    ASSERT_TRUE(capsule);
    EXPECT_EQ(capsule->text(), "Swap Thrashing");
    EXPECT_EQ(capsule->foreground(), quil::ui::color(T::danger));
    EXPECT_TRUE(showsText(card, "691.20 GB/d"));
}

// MARK: page-in culprits

// In the smallest and the default window, in both languages: every chip lies within its row and
// draws its text within itself; the rate always shows whole, and a name gives way with "…" only
// where its whole chip cannot fit the row.
TEST(OverviewCulpritChips, TextsFitTheirChipsInTheSmallestAndTheDefaultWindow) {
    // An extreme name with a four-digit rate, to force the ellipsis even in the widest window.
    AppMemoryGroup endless;
    endless.id = "code-insiders";
    endless.displayName = "Visual Studio Code - Insiders (Remote Development Extension Host)";
    endless.pageInsPerSec = 1234;
    std::vector<AppMemoryGroup> thunderbird = screensgallery::longNameCulprits();
    // Three sets are tested: the long names, the same names with a short third entry, and the
    // extreme name followed by one long name.
    thunderbird[2].id = thunderbird[2].displayName = "Thunderbird";
    const std::vector<AppMemoryGroup> sets[] = {screensgallery::longNameCulprits(), thunderbird,
                                                {endless, screensgallery::longNameCulprits()[0]}};
    // Text widths are measured in 9-point semibold monospaced, the font the chips are checked
    // against.
    const QFontMetricsF metrics(quil::ui::font(9, quil::QuilFontWeight::semibold, quil::QuilFontDesign::monospaced));
    // The window's smallest content and its default size.
    for (const QSize size : {QSize(860, 620), QSize(1220, 780)}) {
        for (auto language : {quil::QuilLanguage::en, quil::QuilLanguage::tr}) {
            for (const auto& culprits : sets) {
                SCOPED_TRACE(testing::Message() << size.width() << " wide, " << quil::rawValue(language) << ", "
                                                << culprits[0].displayName);
                FakeStudioScreenModel model;
                screensgallery::fillStudioFixture(model, language);
                model.culpritsValue = culprits;
                MainRAMStudioView view(model);
                view.setAttribute(Qt::WA_DontShowOnScreen);
                view.resize(size);
                view.show();
                for (int i = 0; i < 8; ++i) QApplication::processEvents();
                auto* card = view.findChild<AppleSiliconForensicsCard*>();
                ASSERT_TRUE(card);
                const auto chips = card->culpritChips();
                ASSERT_EQ(chips.size(), culprits.size());
                for (std::size_t i = 0; i < chips.size(); ++i) {
                    const CulpritChip* chip = chips[i];
                    // The full text of a chip is its display name, a space, then its rate string.
                    const QString whole = QString::fromStdString(culprits[i].displayName + " " + chip->rate());
                    const QString shown = chip->shownText();
                    const int row = chip->parentWidget()->width();
                    EXPECT_GE(chip->x(), 0) << whole.toStdString();
                    // QRect::right() is x + width - 1, so the + 1 gives the chip's outer edge for
                    // comparing with the row's width.
                    EXPECT_LE(chip->geometry().right() + 1, row) << whole.toStdString();
                    // The drawn text plus padding on both sides must fit the chip's width,
                    // allowing one pixel for fractional advances.
                    EXPECT_LE(metrics.horizontalAdvance(shown) + 2 * CulpritChip::kHPad, chip->width() + 1)
                        << shown.toStdString();
                    EXPECT_TRUE(shown.endsWith(QString::fromStdString(" " + chip->rate()))) << shown.toStdString();
                    // If the chip's preferred width fits the row, the text must be whole;
                    // otherwise the name must be cut with "…".
                    if (chip->sizeHint().width() <= row)
                        EXPECT_EQ(shown, whole);
                    else
                        EXPECT_TRUE(shown.contains(QStringLiteral("…"))) << shown.toStdString();
                }
            }
        }
    }
}

// MARK: local-AI fit

TEST_F(OverviewTab, AIFitCardCollapsedByDefaultKeepsPillAndPrep) {
    // Collapsed, the card hides its tier grid but keeps the best-fit pill and the prep button. The
    // pill names evaluations[2], the one tier that fits after preparation.
    LocalAIFitCard card(model);
    EXPECT_FALSE(shows(card, card.tierGrid()));
    ASSERT_TRUE(shows(card, card.bestFitPill()));
    EXPECT_EQ(card.bestFitPill()->text(), "Up to " + model.aiFitValue.evaluations[2].tier.label);
    EXPECT_TRUE(isActiveGlassButton(card.prepButton()));
    click(card.prepButton());
    EXPECT_EQ(model.calls.back(), "prepareForHeavyWorkload");

    // With idle apps just under 300,000,000 bytes and nothing from browser tabs, the prep button
    // loses its active style.
    model.aiFitValue.reclaimableIdleAppsBytes = 299'999'999;
    model.aiFitValue.reclaimableBrowserTabsBytes = 0;
    model.publish();
    settle();
    EXPECT_FALSE(isActiveGlassButton(card.prepButton()));
}

TEST_F(OverviewTab, AIFitExpandedTilesBordersAndStrip) {
    model.configValue.expandAIFitCard = true;
    // The fixture has no wired-limit command, so one is set here to make the copy strip appear.
    model.aiFitValue.recommendedWiredLimitCommand = "gpu-limit --set 28672";
    LocalAIFitCard card(model);
    ASSERT_TRUE(shows(card, card.tierGrid()));
    const auto tiles = card.tierPanels();
    ASSERT_EQ(tiles.size(), model.aiFitValue.evaluations.size());
    for (std::size_t i = 0; i < tiles.size(); ++i) {
        const bool fitsNow = model.aiFitValue.evaluations[i].status == AIModelFitStatus::fitsNow;
        // Only the tiers that fit now, indexes 0 and 1 in the fixture, get a border.
        EXPECT_EQ(tiles[i]->border().has_value(), fitsNow) << i;
    }
    click(card.copyButton());
    EXPECT_EQ(model.calls.back(), "copyShellCommand:gpu-limit --set 28672");

    model.aiFitValue.recommendedWiredLimitCommand.reset();
    model.aiFitValue.evaluations.clear();
    model.publish();
    settle();
    // Without a command the copy button hides. With no evaluations the pill hides too, while the
    // grid stays visible with no cells.
    EXPECT_FALSE(shows(card, card.copyButton()));
    EXPECT_FALSE(shows(card, card.bestFitPill()));
    ASSERT_TRUE(shows(card, card.tierGrid()));
    EXPECT_TRUE(card.tierGrid()->cells().empty());
}

// Without a GPU the fit counts a share of RAM: its figures and the tier that needs more than that
// share are named for RAM, not for a GPU the forensics card beside it says is not there. The card
// follows the report when a GPU comes or goes.
TEST_F(OverviewTab, AIFitFiguresNameTheGPUOnlyWhenThereIsOne) {
    const struct {
        bool hasGPU;
        quil::QuilLanguage language;
        const char* now;
        const char* ceiling;
        const char* needsMore;  // the badge of the tier above the ceiling
    } cases[] = {
        {true, quil::QuilLanguage::en, "Available Now (GPU)", "GPU Memory Ceiling", "Raise GPU Limit"},
        {true, quil::QuilLanguage::tr, "Şu An Hazır (GPU)", "GPU Bellek Tavanı", "GPU Limiti Gerekir"},
        {false, quil::QuilLanguage::en, "Available Now (RAM)", "RAM Ceiling for Models", "Above RAM Ceiling"},
        {false, quil::QuilLanguage::tr, "Şu An Hazır (RAM)", "Modeller İçin RAM Tavanı", "RAM Tavanını Aşar"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.now) + " / " + c.ceiling);
        // Each case refills the fixture in its own language and sets the model's language to
        // match.
        screensgallery::fillOverviewFixture(model, c.language);
        model.languageValue = c.language;
        model.configValue.expandAIFitCard = true;
        // The card opens on the other state and is brought to this one by a published change.
        model.aiFitValue.hasGPU = !c.hasGPU;
        LocalAIFitCard card(model);
        // The opposite state was used at construction, so the check below proves the card reacts
        // to a published change, not just to its starting state.
        model.aiFitValue.hasGPU = c.hasGPU;
        if (!c.hasGPU) model.snapshotValue.unifiedGPU.reset();
        model.publish();
        settle();
        EXPECT_TRUE(showsText(card, c.now));
        EXPECT_TRUE(showsText(card, c.ceiling));
        EXPECT_TRUE(showsText(card, c.needsMore));
        if (!c.hasGPU) {
            // In the no-GPU cases, no visible text may contain "GPU" at all.
            for (const auto& text : texts(card)) EXPECT_EQ(text.find("GPU"), std::string::npos) << text;
        }
    }
}

// MARK: snapshot diff

TEST_F(OverviewTab, DiffCardEmptyThenActive) {
    // With no report, the card shows only the take-baseline invitation, styled as the active
    // button.
    model.diffValue.reset();
    MemorySnapshotDiffCard card(model);
    ASSERT_TRUE(shows(card, card.takeBaselineButton()));
    EXPECT_TRUE(isActiveGlassButton(card.takeBaselineButton()));
    click(card.takeBaselineButton());
    EXPECT_EQ(model.calls.back(), "captureMemoryBaseline");

    // Right after the baseline: zero deltas, no rows.
    model.diffValue = MemoryDiffReport();
    model.publish();
    settle();
    EXPECT_FALSE(shows(card, card.takeBaselineButton()));
    ASSERT_EQ(card.deltaValues().size(), 4u);
    for (auto* v : card.deltaValues()) EXPECT_EQ(v->text(), "0 B");
    EXPECT_TRUE(shows(card, card.findChild<QLabel*>("noChange")));
    EXPECT_TRUE(showsText(card, "Elapsed 00:00 · +0 new / -0 closed"));

    ASSERT_EQ(card.actionButtons().size(), 3u);
    // The three buttons are clicked in layout order, and the last three recorded calls must match
    // that order.
    for (auto* b : card.actionButtons()) click(b);
    EXPECT_EQ(std::vector<std::string>(model.calls.end() - 3, model.calls.end()),
              (std::vector<std::string>{"copyDiffMarkdownReport", "captureMemoryBaseline", "clearMemoryBaseline"}));
}

TEST_F(OverviewTab, DiffColumnsShowFiveRowsAndOnlyNonEmptyLists) {
    auto& report = *model.diffValue;
    report.topGrowers.clear();
    // Ten growers from g0 at 100,000,000 bytes down to g9 at 10,000,000. Only the first five, g0
    // to g4, get rows.
    for (int i = 0; i < 10; ++i)
        report.topGrowers.emplace_back("g" + std::to_string(i), "g" + std::to_string(i), std::nullopt, 0,
                                       (10 - i) * 10'000'000, 1, 1, false, false);
    report.topShrinkers.clear();
    MemorySnapshotDiffCard card(model);
    auto* columns = card.findChild<AdaptiveGrid*>("diffColumns");
    ASSERT_TRUE(shows(card, columns));
    // With no shrinkers, only one of the two column cells stays visible.
    EXPECT_EQ(std::count_if(columns->cells().begin(), columns->cells().end(),
                            [&](const QWidget* cell) { return shows(card, cell); }),
              1);
    EXPECT_EQ(card.findChildren<FilledPanel*>("diffRow").size(), 5u);
    EXPECT_TRUE(showsText(card, "g4"));
    EXPECT_FALSE(showsText(card, "g5"));
    // Index 0 is the physical delta of 1'840 MB and index 2 the swap delta of -420 MB. Below 1 GB
    // the value is shown in MB with one decimal.
    EXPECT_EQ(card.deltaValues()[0]->text(), "+1.84 GB");
    EXPECT_EQ(card.deltaValues()[2]->text(), "-420.0 MB");
}

TEST_F(OverviewTab, DiffTitleRowStacksWhenNarrow) {
    MemorySnapshotDiffCard card(model);
    card.setAttribute(Qt::WA_DontShowOnScreen);
    // Sizing to heightForWidth isolates the width as the thing that decides whether the title row
    // stacks.
    card.resize(1000, card.heightForWidth(1000));
    card.show();
    settle();
    ASSERT_TRUE(card.titleRow());
    EXPECT_FALSE(card.titleRow()->isStacked());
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
    // The tab holds nine items.
    ASSERT_EQ(view.items().size(), 9u);
    EXPECT_TRUE(view.alertsCard()->isVisible());
    EXPECT_TRUE(view.workloadsCard()->isVisible());

    click(view.alertsCard()->clearAllButton());
    model.workloadsValue.clear();
    model.publish();
    settle();
    // Two event passes run before the cards' hidden state is checked.
    settle();
    EXPECT_FALSE(view.alertsCard()->isVisible());
    EXPECT_FALSE(view.workloadsCard()->isVisible());

    model.alertsValue = screensgallery::fixtureAlerts();
    model.publish();
    settle();
    settle();
    EXPECT_TRUE(view.alertsCard()->isVisible());

    // Side by side when wide, stacked below two columns plus the spacing.
    EXPECT_EQ(view.memoryGrid()->columns(2 * 380 + 14), 2);
    EXPECT_EQ(view.memoryGrid()->columns(2 * 380 + 13), 1);
    EXPECT_EQ(view.pagingGrid()->columns(2 * 340 + 13), 1);
}

// MARK: wording and fit

using CardFactory = QWidget* (*)(StudioScreenModel&);
// Each instantiation is a plain function pointer for kCards. The caller owns the returned card.
template <class Card>
QWidget* make(StudioScreenModel& model) {
    return new Card(model);
}

struct CardCase {
    const char* name;
    CardFactory make;
};
const CardCase kCards[] = {
    {"advisor", make<AdvisorBanner>},
    {"alerts", make<ActiveAlertsCard>},
    {"workloads", make<HeavyWorkloadsCard>},
    {"forensics", make<AppleSiliconForensicsCard>},
    {"ai-fit", make<LocalAIFitCard>},
    {"diff", make<MemorySnapshotDiffCard>},
};

// Every text a card shows or speaks: plain texts, badges, labels, buttons, tooltips.
std::vector<std::string> everyText(const QWidget& root) {
    // This adds button titles, tooltips and accessible names of every descendant, hidden ones and
    // empty strings included.
    std::vector<std::string> out = texts(root);
    for (auto* w : root.findChildren<QWidget*>()) {
        if (auto* b = dynamic_cast<QAbstractButton*>(w)) out.push_back(b->text().toStdString());
        out.push_back(w->toolTip().toStdString());
        out.push_back(w->accessibleName().toStdString());
    }
    return out;
}

// The texts a card draws in less room than they need (cut with an ellipsis or clipped).
std::vector<std::string> cutTexts(const QWidget& card) {
    std::vector<std::string> cut;
    for (auto* w : card.findChildren<QWidget*>()) {
        std::string text;
        // Only SymbolText and DisclosureToggle are checked for being cut.
        if (auto* s = dynamic_cast<SymbolText*>(w))
            text = s->text();
        else if (auto* t = dynamic_cast<DisclosureToggle*>(w))
            text = t->title();
        else
            continue;
        // A text counts as cut if its widget is visible and smaller than its size hint in either
        // width or height.
        if (w->isVisibleTo(&card) && (w->width() < w->sizeHint().width() || w->height() < w->sizeHint().height()))
            cut.push_back(text);
    }
    return cut;
}

void openEverything(FakeStudioScreenModel& model) {
    // Both cards are expanded and a command is set, so the hidden panels and the copy strip are
    // searched too.
    model.configValue.expandForensicsCard = true;
    model.configValue.expandAIFitCard = true;
    model.aiFitValue.recommendedWiredLimitCommand = "gpu-limit --set 28672";
}

TEST_F(OverviewTab, CardsNameNoMacOnlyThings) {
    // Linux has no unified memory: the GPU's share is "GPU Memory" / "GPU Belleği" on every card.
    const std::regex macOnly(
        R"(\b(Apple|Mac|macOS|Metal|iogpu|Neural Engine|Finder|Keychain|Dock|Unified GPU)\b|Birleşik GPU)");
    for (auto language : {quil::QuilLanguage::en, quil::QuilLanguage::tr}) {
        screensgallery::fillOverviewFixture(model, language);
        model.languageValue = language;
        openEverything(model);
        for (const auto& c : kCards) {
            std::unique_ptr<QWidget> card(c.make(model));
            for (const auto& text : everyText(*card))
                EXPECT_FALSE(std::regex_search(text, macOnly)) << c.name << ": " << text;
        }
        // With no diff report, the empty-state card is built and searched as well.
        model.diffValue.reset();  // the empty-baseline invitation too
        MemorySnapshotDiffCard empty(model);
        for (const auto& text : everyText(empty)) EXPECT_FALSE(std::regex_search(text, macOnly)) << text;
    }
}

// The widths the gallery draws the cards at: on their own, and in the narrow tab.
TEST_F(OverviewTab, TitlesAndFiguresKeepTheirWholeTextAtTheGalleryWidths) {
    // The width a card gets inside the 640-pixel narrow tab scene, after the view's inset on both
    // sides.
    const int narrowTab = 640 - 2 * static_cast<int>(OverviewMemoryView::kInset);
    for (auto language : {quil::QuilLanguage::en, quil::QuilLanguage::tr}) {
        screensgallery::fillOverviewFixture(model, language);
        model.languageValue = language;
        openEverything(model);
        for (const auto& c : kCards) {
            for (int width : {900, 760, narrowTab}) {
                // A new card is built for each width and sized to its heightForWidth, so each
                // check starts from a fresh layout.
                std::unique_ptr<QWidget> card(c.make(model));
                card->setAttribute(Qt::WA_DontShowOnScreen);
                card->resize(width, card->heightForWidth(width));
                card->show();
                settle();
                EXPECT_EQ(cutTexts(*card), std::vector<std::string>()) << c.name << " at " << width << " in "
                                                                       << (language == quil::QuilLanguage::tr ? "tr" : "en");
            }
        }
    }
}

// The fit card's RAM names, longer in Turkish, fit where the GPU ones do.
TEST_F(OverviewTab, AIFitRAMNamesKeepTheirWholeTextAtTheGalleryWidths) {
    const int narrowTab = 640 - 2 * static_cast<int>(OverviewMemoryView::kInset);
    for (auto language : {quil::QuilLanguage::en, quil::QuilLanguage::tr}) {
        screensgallery::fillOverviewFixture(model, language);
        model.languageValue = language;
        openEverything(model);
        // The GPU is removed from both the report and the snapshot, so the card uses its RAM
        // names.
        model.aiFitValue.hasGPU = false;
        model.snapshotValue.unifiedGPU.reset();
        for (int width : {900, 760, narrowTab}) {
            LocalAIFitCard card(model);
            card.setAttribute(Qt::WA_DontShowOnScreen);
            card.resize(width, card.heightForWidth(width));
            card.show();
            settle();
            EXPECT_EQ(cutTexts(card), std::vector<std::string>()) << width;
        }
    }
}

TEST_F(OverviewTab, FixedSetsOfPanelsShareTheWholeRowAndItsHeight) {
    model.configValue.expandAIFitCard = true;
    AppleSiliconForensicsCard forensics(model);
    LocalAIFitCard fit(model);
    OverviewMemoryView view(model);
    // However wide, no column stays empty beside the cells.
    EXPECT_EQ(forensics.panelGrid()->columns(4000), 3);
    EXPECT_EQ(fit.tierGrid()->columns(4000), static_cast<int>(model.aiFitValue.evaluations.size()));
    EXPECT_EQ(view.pagingGrid()->columns(4000), 2);
    // 2 × 225 + 10 = 460 pixels fits two forensics panels but not three.
    EXPECT_EQ(forensics.panelGrid()->columns(2 * 225 + 10), 2);

    forensics.setAttribute(Qt::WA_DontShowOnScreen);
    forensics.resize(1100, forensics.heightForWidth(1100));
    forensics.show();
    settle();
    const auto& panels = forensics.panelGrid()->cells();
    ASSERT_EQ(panels.size(), 3u);
    for (auto* panel : panels) EXPECT_EQ(panel->height(), panels[2]->height());
    // The last panel must reach the grid's right edge, within one pixel, so no empty column is
    // left beside the panels.
    EXPECT_GE(panels[2]->geometry().right() + 1, forensics.panelGrid()->width() - 1);
}

// MARK: persisted collapse flags

TEST(OverviewTabOnViewModel, CollapseFlagsSurviveASaveAndARestart) {
    HiveloConfiguration saved;
    {
        viewmodeltest::ViewModelEnvironment env;
        // This uses the real view model, whose defaults are the forensics card expanded and the
        // fit card collapsed.
        auto& vm = env.start();
        ASSERT_TRUE(vm.config().expandForensicsCard);
        ASSERT_FALSE(vm.config().expandAIFitCard);
        ViewModelScreenModel model(vm);
        AppleSiliconForensicsCard forensics(model);
        LocalAIFitCard fit(model);
        QTest::mouseClick(forensics.toggleButton(), Qt::LeftButton);
        QTest::mouseClick(fit.toggleButton(), Qt::LeftButton);
        // The config is saved as soon as each toggle is clicked, before any events run. The panels
        // change only after the event pass.
        ASSERT_TRUE(env.savedConfig());
        EXPECT_FALSE(env.savedConfig()->expandForensicsCard);
        EXPECT_TRUE(env.savedConfig()->expandAIFitCard);
        QApplication::processEvents();
        EXPECT_FALSE(shows(forensics, forensics.panelGrid()));
        EXPECT_TRUE(shows(fit, fit.tierGrid()));
        // The saved file is read while this environment still exists.
        saved = RAMConfigStore(env.stateFolder()).loadConfig();
    }
    EXPECT_FALSE(saved.expandForensicsCard);
    EXPECT_TRUE(saved.expandAIFitCard);

    viewmodeltest::ViewModelEnvironment env;
    // The saved config is written before start, so both cards open in the saved state without any
    // click.
    env.writeConfig(saved);
    auto& vm = env.start();
    ViewModelScreenModel model(vm);
    AppleSiliconForensicsCard forensics(model);
    LocalAIFitCard fit(model);
    EXPECT_FALSE(shows(forensics, forensics.panelGrid()));
    EXPECT_TRUE(shows(fit, fit.tierGrid()));
}

}  // namespace
