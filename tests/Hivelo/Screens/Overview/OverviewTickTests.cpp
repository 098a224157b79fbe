// What a tick does to the overview tab and its cards: the same state again touches no widget and
// asks for no relayout or repaint, new figures keep every widget, and what the user holds (a
// press, focus, the scroll position) survives ticks.
#include "Hivelo/Screens/Shared/FakeStudioScreenModel.h"
#include "Hivelo/Screens/Shared/TickHarness.h"
#include "OverviewTabGalleryScenes.h"

#include "Hivelo/Screens/Overview/AdviceAlertWorkloadCards.h"
#include "Hivelo/Screens/Overview/AppleSiliconForensicsCard.h"
#include "Hivelo/Screens/Overview/LiveTelemetryChartsSection.h"
#include "Hivelo/Screens/Overview/LocalAIFitCard.h"
#include "Hivelo/Screens/Overview/MemoryAndSwapCards.h"
#include "Hivelo/Screens/Overview/MemorySnapshotDiffCard.h"
#include "Hivelo/Screens/Overview/OverviewMemoryView.h"
#include "Hivelo/Screens/Overview/SwapFilesAndPagingCards.h"

#include <gtest/gtest.h>
#include <QAbstractButton>
#include <QScrollBar>

#include <functional>
#include <memory>

namespace {

using namespace hivelo;
using screenstest::FakeStudioScreenModel;

// Byte figures in this file are decimal, so 40 * MB is 40,000,000 bytes, not 40 MiB.
constexpr std::int64_t MB = 1'000'000;

// Every card open, the wired-limit strip shown, a baseline taken.
void fillOpen(FakeStudioScreenModel& model) {
    // The gallery fixture comes first so the flags below override whatever it sets for the two
    // collapsible cards and the sparklines.
    screensgallery::fillOverviewFixture(model, quil::QuilLanguage::en);
    model.configValue.expandForensicsCard = true;
    model.configValue.expandAIFitCard = true;
    model.configValue.showLiveSparklines = true;
    // The string only needs to match the copy-button expectation in kControls exactly; it is never
    // executed.
    model.aiFitValue.recommendedWiredLimitCommand = "gpu-limit --set 28672";
}

// A sampler's tick as the overview sees it: besides the shared figures, the GPU, the culprits'
// rates, the fit report and the diff move; every list keeps its ids.
void nudgeOverview(FakeStudioScreenModel& model) {
    // The shared figures move first, then the overview-only figures; only numbers change, so a
    // card that rebuilds widgets on a tick is caught by NewFiguresKeepEveryWidget.
    screenstest::nudgeFigures(model);
    // The GPU entry is optional, so this step is skipped when the fixture or a case has cleared
    // it.
    if (auto& gpu = model.snapshotValue.unifiedGPU) {
        gpu->inUseSystemBytes += 40 * MB;
        gpu->deviceUtilizationPercent += 3;
    }
    model.snapshotValue.compressionsTotal += 1234;
    model.snapshotValue.sessionSwapWrittenBytes += 5 * MB;
    model.snapshotValue.volumeHeadroom.availableBytes -= 7 * MB;
    model.neuralFootprintValue += MB;
    // Each culprit group keeps its id; only its rate grows by 3 per tick.
    for (auto& group : model.culpritsValue) group.pageInsPerSec += 3;
    model.aiFitValue.availableNowBytes += 50 * MB;
    model.aiFitValue.projectedAvailableAfterPrepBytes += 50 * MB;
    model.advisorValue.reclaimableCandidateBytes += 20 * MB;
    for (auto& insight : model.workloadsValue) insight.totalMemoryBytes += 10 * MB;
    // With no baseline (the "diff without baseline" case) the diff is empty and this whole block
    // is skipped.
    if (auto& diff = model.diffValue) {
        diff->elapsedSeconds += 2;
        diff->physicalUsedDeltaBytes += 3 * MB;
        diff->swapUsedDeltaBytes -= 4 * MB;
        for (auto& row : diff->topGrowers) {
            row.afterBytes += 2 * MB;
            row.deltaBytes += 2 * MB;
        }
    }
}

// One view under test: adjust, when set, runs after fillOpen and before make, so the view's first
// draw already sees the adjusted state.
struct ViewCase {
    const char* name;
    void (*adjust)(FakeStudioScreenModel&);
    std::function<QWidget*(StudioScreenModel&)> make;
};

template <class View>
QWidget* make(StudioScreenModel& model) {
    return new View(model);
}

// The collapsed, empty and low-headroom cases reuse the same card types so the tick checks also
// cover those alternate layouts.
const ViewCase kViews[] = {
    {"tab", nullptr, make<OverviewMemoryView>},
    {"advisor", nullptr, make<AdvisorBanner>},
    {"alerts", nullptr, make<ActiveAlertsCard>},
    {"workloads", nullptr, make<HeavyWorkloadsCard>},
    {"physical memory", nullptr, make<PhysicalMemoryCard>},
    {"swap", nullptr, make<SwapEngineCard>},
    {"forensics", nullptr, make<AppleSiliconForensicsCard>},
    {"forensics collapsed", [](FakeStudioScreenModel& m) { m.configValue.expandForensicsCard = false; },
     make<AppleSiliconForensicsCard>},
    {"ai fit", nullptr, make<LocalAIFitCard>},
    {"ai fit collapsed", [](FakeStudioScreenModel& m) { m.configValue.expandAIFitCard = false; },
     make<LocalAIFitCard>},
    {"diff", nullptr, make<MemorySnapshotDiffCard>},
    {"diff without baseline", [](FakeStudioScreenModel& m) { m.diffValue.reset(); }, make<MemorySnapshotDiffCard>},
    {"live charts", nullptr, make<LiveTelemetryChartsSection>},
    {"swap files", nullptr, make<SwapFilesMapCard>},
    {"paging", nullptr, make<PagingHeadroomCard>},
    {"paging low headroom",
     [](FakeStudioScreenModel& m) { m.snapshotValue.volumeHeadroom.availableBytes = 9'000 * MB; },
     make<PagingHeadroomCard>},
};

// The widget is wrapped before anything can fail, so it is deleted even when an assertion returns
// early. Height 0 means the view's own height for the width, but at least 200: a heightForWidth of
// 150 gives 200.
std::unique_ptr<QWidget> shown(QWidget* view, int width = 1100, int height = 0) {
    std::unique_ptr<QWidget> owned(view);
    view->setAttribute(Qt::WA_DontShowOnScreen);
    // Height 0 means the view's own height for that width, but never less than 200: a
    // heightForWidth of 150 at width 1100 gives a 1100 x 200 window.
    view->resize(width, height > 0 ? height : std::max(200, view->heightForWidth(width)));
    view->show();
    // A first layout of nested self-arranging rows takes a few passes more than a tick.
    for (int i = 0; i < 3; ++i) screenstest::settle();
    return owned;
}

// One tick is a publish followed by a settle, so the view has handled the update before any check
// runs.
void tick(FakeStudioScreenModel& model) {
    model.publish();
    screenstest::settle();
}

// Each case builds a fresh model and view, so one case's ticks cannot leak into the next.
TEST(OverviewTicks, TheSameStateAgainTouchesNoWidget) {
    for (const auto& c : kViews) {
        SCOPED_TRACE(c.name);
        FakeStudioScreenModel model;
        fillOpen(model);
        if (c.adjust) c.adjust(model);
        auto view = shown(c.make(model));
        screenstest::expectTicksTouchNothing(view.get(), [&] {
            // Three ticks rather than one, so a change that only shows up on a later repeat of the
            // same state is also caught.
            for (int i = 0; i < 3; ++i) tick(model);
        });
    }
}

TEST(OverviewTicks, NewFiguresKeepEveryWidget) {
    for (const auto& c : kViews) {
        SCOPED_TRACE(c.name);
        FakeStudioScreenModel model;
        fillOpen(model);
        if (c.adjust) c.adjust(model);
        auto view = shown(c.make(model));
        screenstest::expectTicksKeepEveryWidget(view.get(), [&] {
            for (int i = 0; i < 3; ++i) {
                // The figures move before every publish, so each of the three ticks carries new
                // numbers.
                nudgeOverview(model);
                tick(model);
            }
        });
    }
}

// MARK: controls held across ticks

OverviewMemoryView& tabOf(QWidget& view) { return static_cast<OverviewMemoryView&>(view); }
// A missing card fails through EXPECT_TRUE and the null pointer is then dereferenced; callers are
// expected to list only cards the tab contains.
template <class Card>
Card& cardIn(QWidget& view) {
    auto* card = view.findChild<Card*>();
    EXPECT_TRUE(card);
    return *card;
}

// One control on the tab: control finds the button in the shown tab, and call is the one model
// call a click must make.
struct ControlCase {
    const char* name;
    void (*adjust)(FakeStudioScreenModel&);
    QAbstractButton* (*control)(QWidget& tab);
    // A null call means the click must make no model call and exactly one configuration write.
    const char* call;  // none: the control writes the configuration once
};

// Index 1 of each list is picked for alert, workload and chip, so the check also proves the right
// row's id reaches the call.
const ControlCase kControls[] = {
    {"advisor action", nullptr, [](QWidget& t) { return cardIn<AdvisorBanner>(t).actionButton(); },
     "executeAdvisorAction"},
    {"clear all alerts", nullptr, [](QWidget& t) { return tabOf(t).alertsCard()->clearAllButton(); },
     "setActiveAlerts"},
    {"dismiss an alert", nullptr,
     [](QWidget& t) -> QAbstractButton* { return tabOf(t).alertsCard()->dismissButtons().at(1); },
     "dismissAlert:alert-2"},
    {"workload action", nullptr,
     [](QWidget& t) -> QAbstractButton* { return tabOf(t).workloadsCard()->actionButtons().at(1); },
     "performWorkloadInsightAction:browsers"},
    {"forensics toggle", nullptr,
     [](QWidget& t) { return cardIn<AppleSiliconForensicsCard>(t).toggleButton(); }, nullptr},
    {"page-in culprit chip", nullptr,
     [](QWidget& t) -> QAbstractButton* { return cardIn<AppleSiliconForensicsCard>(t).culpritChips().at(1); },
     "inspectGroup:code"},
    {"ai fit toggle", nullptr, [](QWidget& t) { return cardIn<LocalAIFitCard>(t).toggleButton(); }, nullptr},
    {"prep", nullptr, [](QWidget& t) { return cardIn<LocalAIFitCard>(t).prepButton(); }, "prepareForHeavyWorkload"},
    {"copy the limit command", nullptr, [](QWidget& t) { return cardIn<LocalAIFitCard>(t).copyButton(); },
     "copyShellCommand:gpu-limit --set 28672"},
    {"take baseline", [](FakeStudioScreenModel& m) { m.diffValue.reset(); },
     [](QWidget& t) { return cardIn<MemorySnapshotDiffCard>(t).takeBaselineButton(); }, "captureMemoryBaseline"},
    {"copy markdown", nullptr,
     [](QWidget& t) -> QAbstractButton* { return cardIn<MemorySnapshotDiffCard>(t).actionButtons().at(0); },
     "copyDiffMarkdownReport"},
    {"retake", nullptr,
     [](QWidget& t) -> QAbstractButton* { return cardIn<MemorySnapshotDiffCard>(t).actionButtons().at(1); },
     "captureMemoryBaseline"},
    {"clear the diff", nullptr,
     [](QWidget& t) -> QAbstractButton* { return cardIn<MemorySnapshotDiffCard>(t).actionButtons().at(2); },
     "clearMemoryBaseline"},
    {"live charts toggle", nullptr, [](QWidget& t) { return cardIn<LiveTelemetryChartsSection>(t).toggleButton(); },
     nullptr},
};

// The tab is shown at 1100 x 700 so the control has to sit inside the scrolled content, and it
// must be visible there before the press starts.
void pressAcrossTicks(const ControlCase& c) {
    FakeStudioScreenModel model;
    fillOpen(model);
    if (c.adjust) c.adjust(model);
    auto view = shown(new OverviewMemoryView(model), 1100, 700);
    QAbstractButton* control = c.control(*view);
    ASSERT_TRUE(control);
    ASSERT_TRUE(control->isVisibleTo(view.get()));
    // The failure message covers the case where a tick between press and release replaced the
    // button.
    ASSERT_TRUE(screenstest::clickAcrossTicks(control, model)) << "the control went with a tick";
    if (c.call) {
        // Exactly one call with exactly this text, so a press that fires twice or fires for
        // another row fails.
        EXPECT_EQ(model.calls, std::vector<std::string>{c.call});
    } else {
        EXPECT_TRUE(model.calls.empty());
        EXPECT_EQ(model.configWrites.size(), 1u);
    }
}

TEST(OverviewTicks, APressSpanningTicksActsOnce) {
    for (const auto& c : kControls) {
        SCOPED_TRACE(c.name);
        pressAcrossTicks(c);
    }
}

// Half the scroll maximum needs more than 400 of range to be a clear mid position, which the
// ASSERT_GT guarantees at a 600 high window.
TEST(OverviewTicks, FocusAndTheScrollPositionSurviveTicks) {
    FakeStudioScreenModel model;
    fillOpen(model);
    auto view = shown(new OverviewMemoryView(model), 1100, 600);
    auto& tab = tabOf(*view);
    QScrollBar* bar = tab.verticalScrollBar();
    ASSERT_GT(bar->maximum(), 400);
    bar->setValue(bar->maximum() / 2);
    // The value is read back rather than computed, so any clamping by the bar is already in the
    // expected position.
    const int scrolled = bar->value();
    // Focus goes to the retake button, inside a card whose figures move on every tick.
    QAbstractButton* focused = cardIn<MemorySnapshotDiffCard>(*view).actionButtons().at(1);
    focused->setFocus(Qt::TabFocusReason);
    ASSERT_EQ(view->focusWidget(), focused);

    // Four ticks, each with new figures; scroll and focus must be exactly what they were before.
    for (int i = 0; i < 4; ++i) {
        nudgeOverview(model);
        tick(model);
    }
    EXPECT_EQ(bar->value(), scrolled);
    EXPECT_EQ(view->focusWidget(), focused);
}

}  // namespace
