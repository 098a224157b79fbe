// A tick only sets values on the Active Swap Offload tab: the same state again touches no widget,
// new figures keep every widget, a press that straddles ticks still acts once, and the page keeps
// its scroll position.
#include "Hivelo/Screens/Shared/FakeStudioScreenModel.h"
#include "Hivelo/Screens/Shared/TickHarness.h"
#include "OffloadBudgetGalleryScenes.h"

#include "Hivelo/Screens/Offload/ActiveOffloadView.h"
#include "QuilKit/UI/Look/QuilButton.h"
#include "QuilKit/UI/Suite/QuilOffloadProgressBanner.h"

#include <gtest/gtest.h>
#include <QApplication>
#include <QScrollBar>
#include <QTest>
#include <QSlider>

#include <algorithm>
#include <functional>
#include <memory>

namespace {

using namespace hivelo;
using screenstest::FakeStudioScreenModel;
using screenstest::settle;

// Publishing and then settling makes one complete tick; the checks only look at widgets after
// settle.
void tick(FakeStudioScreenModel& model) {
    model.publish();
    settle();
}

// The bool parameter runs each test twice: true starts a wave with a live banner before the view
// is built, and false leaves the view idle.
class OffloadTicks : public testing::TestWithParam<bool> {
protected:
    void SetUp() override {
        screensgallery::fillOffloadFixture(model, quil::QuilLanguage::en);
        // Thirteen runs, so the history card is full before the first tick.
        model.offloadHistoryValue = screensgallery::fixtureOffloadHistory(13);
        if (GetParam()) {
            model.offloadingValue = true;
            model.bannerValue = quil::HiveloOffloadLiveProgress({}, true, false, 1, 4, 0.3, "Wave", "Dalga", "", "", 1, 2,
                                                                {}, "normal");
        }
        view = std::make_unique<ActiveOffloadView>(model);
        // The view lays out and shows without appearing on screen; settleQuiet lets the first
        // layout finish before any test records widgets.
        view->setAttribute(Qt::WA_DontShowOnScreen);
        view->resize(960, 700);
        view->show();
        screenstest::settleQuiet();
    }
    FakeStudioScreenModel model;
    std::unique_ptr<ActiveOffloadView> view;
};

TEST_P(OffloadTicks, TheSameStateAgainTouchesNoWidget) {
    screenstest::expectTicksTouchNothing(view.get(), [&] {
        for (int i = 0; i < 3; ++i) tick(model);
    });
}

TEST_P(OffloadTicks, NewFiguresAndANewRunKeepEveryWidget) {
    screenstest::expectTicksKeepEveryWidget(view.get(), [&] {
        for (int i = 0; i < 3; ++i) {
            screenstest::nudgeFigures(model);
            model.snapshotValue.freeBytes += 7'000'000;
            tick(model);
        }
    });

    // A new run adds its row and drops the thirteenth; the twelve that stay keep theirs.
    auto kept = view->historyCard()->rows();
    // The last row is expected to go, so it is dropped here; the rows that remain must be the same
    // widgets, one place lower.
    kept.pop_back();
    auto newest = model.offloadHistoryValue.front();
    newest.id = "run-new";
    // A copy of the newest run with a fresh id, put at the front like a run that has just
    // finished.
    model.offloadHistoryValue.insert(model.offloadHistoryValue.begin(), newest);
    tick(model);
    const auto rows = view->historyCard()->rows();
    ASSERT_EQ(rows.size(), 12u);
    EXPECT_EQ(rows.front()->objectName(), "historyRow-run-new");
    // Compares pointers, so rebuilt rows with equal content would fail.
    EXPECT_TRUE(std::equal(kept.begin(), kept.end(), rows.begin() + 1));
}

INSTANTIATE_TEST_SUITE_P(IdleAndRunning, OffloadTicks, testing::Bool(),
                         [](const auto& info) { return info.param ? "running" : "idle"; });

// Counts how often the fake model recorded this exact call string.
long count(const FakeStudioScreenModel& model, const std::string& call) {
    return std::count(model.calls.begin(), model.calls.end(), call);
}

TEST(OffloadPresses, EveryKindOfControlActsOnceAcrossTicks) {
    FakeStudioScreenModel model;
    screensgallery::fillOffloadFixture(model, quil::QuilLanguage::en);
    ActiveOffloadView view(model);
    view.setAttribute(Qt::WA_DontShowOnScreen);
    view.resize(960, 900);
    view.show();
    settle();
    auto* engine = view.engineCard();
    // The cases run in order and build on each other: Start's expected call carries the deep mode
    // and the 2048 chip chosen by the two cases before it.
    const struct {
        const char* name;
        std::function<QWidget*()> control;
        const char* call;
    } cases[] = {
        {"mode card", [&] { return static_cast<QWidget*>(engine->modeCards()[2]); },
         "setSelectedOffloadMode:deepSwapOffload"},
        {"preset chip", [&] { return static_cast<QWidget*>(engine->presetChips()[1]); }, "setCustomOffloadTargetMB:2048"},
        {"Start", [&] { return static_cast<QWidget*>(engine->startButton()); }, "runOffload:deepSwapOffload:2048"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // Each control is fetched only when its case runs, after the previous case's ticks.
        QWidget* control = c.control();
        ASSERT_TRUE(control && control->isVisibleTo(&view));
        // Cleared for each case, so the count sees only this control's calls.
        model.calls.clear();
        ASSERT_TRUE(screenstest::clickAcrossTicks(control, model)) << "a tick took the control away";
        EXPECT_EQ(count(model, c.call), 1) << testing::PrintToString(model.calls);
    }

    // The banner's Cancel while a wave runs.
    model.offloadingValue = true;
    model.bannerValue = quil::HiveloOffloadLiveProgress({}, true, false, 1, 4, 0.3, "Wave", "Dalga", "", "", 1, 2, {},
                                                        "normal");
    tick(model);
    ASSERT_TRUE(engine->banner());
    auto* cancel = engine->banner()->findChild<quil::QuilButton*>();
    ASSERT_TRUE(cancel);
    model.calls.clear();
    ASSERT_TRUE(screenstest::clickAcrossTicks(cancel, model));
    EXPECT_EQ(count(model, "cancelOffload"), 1);
}

TEST(OffloadHolds, ThePageAndTheSliderKeepTheirPlace) {
    FakeStudioScreenModel model;
    screensgallery::fillOffloadFixture(model, quil::QuilLanguage::en);
    model.offloadHistoryValue = screensgallery::fixtureOffloadHistory(13);
    ActiveOffloadView view(model);
    view.setAttribute(Qt::WA_DontShowOnScreen);
    view.resize(700, 500);
    view.show();
    settle();
    // Qt gives keyboard focus only inside the active window, so the view is made active before the
    // slider takes focus.
    QApplication::setActiveWindow(&view);
    auto* bar = view.verticalScrollBar();
    // At 700 × 500 with thirteen runs the page must be able to scroll, or the position check would
    // prove nothing.
    ASSERT_GT(bar->maximum(), 0);
    bar->setValue(bar->maximum() / 2);
    const int scrolled = bar->value();
    auto* slider = view.engineCard()->slider();
    slider->setFocus(Qt::TabFocusReason);
    for (int i = 0; i < 3; ++i) {
        screenstest::nudgeFigures(model);
        model.snapshotValue.freeBytes += 7'000'000;
        tick(model);
    }
    EXPECT_EQ(bar->value(), scrolled);
    EXPECT_TRUE(slider->hasFocus());
}

}  // namespace
