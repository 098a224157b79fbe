// The floating HUD and the tray popover across sampling ticks: no widget comes or goes and nothing
// is laid out or painted again when the state is the same; new figures keep every widget; every
// control acts once on a click whose press and release straddle ticks; the popover's scroll
// position survives ticks, and a listed application keeps its row while it stays listed.
#include "Hivelo/Screens/Shared/FakeStudioScreenModel.h"
#include "Hivelo/Screens/Shared/TickHarness.h"
#include "GlanceSurfacesGalleryScenes.h"

#include "Hivelo/Screens/Glance/FloatingRAMHUDView.h"
#include "Hivelo/Screens/Glance/MenuBarRAMPopoverView.h"
#include "Platform/testing/test_support.h"
#include "QuilKit/UI/Suite/FakeSuiteEnvironment.h"
#include "QuilKit/UI/Suite/QuilSuiteQuickActionsStrip.h"

#include <gtest/gtest.h>
#include <QAbstractButton>
#include <QApplication>
#include <QScrollArea>
#include <QScrollBar>
#include <QTest>

#include <functional>

namespace {

using namespace hivelo;
using screenstest::FakeStudioScreenModel;
using screenstest::settle;

// One parameter of GlanceTicks: the name labels the test instance, and the flag decides whether
// the fixture carries an unfinished offload banner.
struct Surface {
    const char* name;
    bool offloading;  // the banner up instead of the actions
};
// Lets googletest print a parameter by its name in failure messages instead of its raw bytes.
void PrintTo(const Surface& surface, std::ostream* out) { *out << surface.name; }

class GlanceTicks : public testing::TestWithParam<Surface> {
protected:
    // Gives both badges figures and marks both suite apps installed, so every optional widget
    // exists before the ticks start.
    void SetUp() override {
        screensgallery::fillGlanceFixture(model, quil::QuilLanguage::en);
        model.telmarValue.emplace().cpuTempCelsius = 48;
        model.varnokValue.emplace().problematicCount = 3;
        if (GetParam().offloading) model.bannerValue = screensgallery::fixtureOffloadProgress(false);
        suite.installed = {quil::QuilSuiteApp::varnok, quil::QuilSuiteApp::telmar};
    }
    // Builds the popover or the HUD with no-op callbacks and shows it off screen, so layout and
    // painting run without a real window.
    std::unique_ptr<QWidget> make(bool popover) {
        std::unique_ptr<QWidget> view;
        if (popover) view = std::make_unique<MenuBarRAMPopoverView>(model, [] {}, [] {}, nullptr, suite);
        else view = std::make_unique<FloatingRAMHUDView>(model, [] {}, [] {});
        view->setAttribute(Qt::WA_DontShowOnScreen);
        view->show();
        // Showing asks the strip's catalogue, whose answer lays the sections out once more.
        for (int i = 0; i < 3; ++i) settle();
        return view;
    }

    // The declaration order matters: the bus is built from the folder's path and the suite from
    // the bus, so the folder must come first, then the bus, then the suite.
    FakeStudioScreenModel model;
    platform::testing::TempDir folder;
    quil::QuilSuiteCommandBus bus{folder.path()};
    uitest::FakeSuiteEnvironment suite{bus};
};

TEST_P(GlanceTicks, TheSameStateAgainTouchesNoWidget) {
    // Each surface is checked in turn on a fresh view, against the same model.
    for (bool popover : {false, true}) {
        SCOPED_TRACE(popover ? "popover" : "HUD");
        auto view = make(popover);
        screenstest::expectTicksTouchNothing(view.get(), [&] {
            for (int i = 0; i < 3; ++i) {
                // Publishing the unchanged model three times must create, lay out and repaint
                // nothing.
                model.publish();
                settle();
            }
        });
    }
}

TEST_P(GlanceTicks, NewFiguresKeepEveryWidget) {
    for (bool popover : {false, true}) {
        SCOPED_TRACE(popover ? "popover" : "HUD");
        auto view = make(popover);
        screenstest::expectTicksKeepEveryWidget(view.get(), [&] {
            for (int i = 0; i < 3; ++i) {
                screenstest::nudgeFigures(model);
                // While offloading, each tick also raises the banner's completed fraction by 0.1,
                // so the banner's figures change along with the rest.
                if (model.bannerValue) model.bannerValue->fractionCompleted += 0.1;
                model.publish();
                settle();
            }
        });
    }
}

// Two instances, idle and offloading; the name lambda turns each parameter's name into the
// test-name suffix.
INSTANTIATE_TEST_SUITE_P(Glance, GlanceTicks, testing::Values(Surface{"idle", false}, Surface{"offloading", true}),
                         [](const auto& info) { return std::string(info.param.name); });

// MARK: Clicks across ticks

class GlanceClicks : public testing::Test {
protected:
    // Without a banner, the HUD shows its offload and thaw controls, which the HUD click cases
    // below need.
    void SetUp() override {
        screensgallery::fillGlanceFixture(model, quil::QuilLanguage::en);
        model.telmarValue.emplace().cpuTempCelsius = 48;
        model.varnokValue.emplace().problematicCount = 3;
    }
    FakeStudioScreenModel model;
    platform::testing::TempDir folder;
    quil::QuilSuiteCommandBus bus{folder.path()};
    uitest::FakeSuiteEnvironment suite{bus};
};

TEST_F(GlanceClicks, EveryHUDControlActsOnceOnAClickAcrossTicks) {
    int opened = 0, hidden = 0;
    // The counters record how often the open and hide callbacks run, so each case can require
    // exactly one call or none.
    FloatingRAMHUDView hud(model, [&] { ++opened; }, [&] { ++hidden; });
    hud.setAttribute(Qt::WA_DontShowOnScreen);
    hud.show();
    settle();
    // Each case pairs a control, looked up fresh when it is used, with the model calls it must
    // record, in order, and the callback counts it must cause.
    struct Case {
        const char* control;
        std::function<QAbstractButton*()> find;
        std::vector<std::string> calls;
        int opens, hides;
    } cases[] = {
        {"Telmar badge", [&] { return hud.telmarBadge(); }, {"sendSuiteCommand:telmarOpenThermalsPower"}, 0, 0},
        {"Varnok badge", [&] { return hud.varnokBadge(); }, {"sendSuiteCommand:varnokAllFrozen"}, 0, 0},
        {"Open Studio", [&] { return hud.openStudioButton(); }, {}, 1, 0},
        {"Hide", [&] { return hud.hideButton(); }, {}, 0, 1},
        {"Smart Offload", [&] { return hud.offloadButton(); }, {"runOffload:gentleFreeze:1024"}, 0, 0},
        {"thaw", [&] { return hud.thawButton(); }, {"thawAllFrozenApps"}, 0, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.control);
        // The lookup happens at click time, so a control rebuilt by an earlier tick would still be
        // found.
        QAbstractButton* control = c.find();
        ASSERT_TRUE(control);
        // The call log and the counters are reset per case, so one click's effects cannot spill
        // into the next case.
        model.calls.clear();
        opened = hidden = 0;
        // The press and the release land on either side of published ticks; the click must still
        // go through once.
        ASSERT_TRUE(screenstest::clickAcrossTicks(control, model));
        EXPECT_EQ(model.calls, c.calls);
        EXPECT_EQ(opened, c.opens);
        EXPECT_EQ(hidden, c.hides);
    }
}

TEST_F(GlanceClicks, EveryPopoverControlActsOnceOnAClickAcrossTicks) {
    int opened = 0, quits = 0;
    MenuBarRAMPopoverView popover(model, [&] { ++opened; }, [&] { ++quits; }, nullptr, suite);
    popover.setAttribute(Qt::WA_DontShowOnScreen);
    popover.show();
    settle();
    // Finds a row's action button by its group id; it returns nullptr when the group is not
    // listed, so the case's ASSERT_TRUE fails.
    auto rowAction = [&](const std::string& id) -> QAbstractButton* {
        for (const auto& row : popover.consumerRows())
            if (row.groupID == id) return row.action;
        return nullptr;
    };
    struct Case {
        const char* control;
        std::function<QAbstractButton*()> find;
        std::vector<std::string> calls;
        int opens, quits;
    } cases[] = {
        {"Studio", [&] { return popover.studioButton(); }, {}, 1, 0},
        {"Smart RAM Offload", [&] { return popover.offloadButton(); }, {"runOffload:gentleFreeze:1024"}, 0, 0},
        {"browser tabs", [&] { return popover.browserTabsButton(); }, {"freezeIdleBrowserRenderers:150"}, 0, 0},
        {"thaw all", [&] { return popover.thawAllButton(); }, {"thawAllFrozenApps"}, 0, 0},
        {"a row's resume", [&] { return rowAction("slack.desktop"); },
         {"thawGroup:slack.desktop"}, 0, 0},
        {"a row's freeze", [&] { return rowAction("code.desktop"); }, {"freezeGroup:code.desktop"}, 0, 0},
        {"Quit", [&] { return popover.quitButton(); }, {}, 0, 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.control);
        QAbstractButton* control = c.find();
        ASSERT_TRUE(control);
        // Scrolled into view, as a user would scroll to it first.
        popover.scrollArea()->ensureWidgetVisible(control);
        // Settling lets the scroll take effect before the press arrives.
        settle();
        model.calls.clear();
        opened = quits = 0;
        ASSERT_TRUE(screenstest::clickAcrossTicks(control, model));
        EXPECT_EQ(model.calls, c.calls);
        EXPECT_EQ(opened, c.opens);
        EXPECT_EQ(quits, c.quits);
    }
}

// The popover scrolled down stays where it is across ticks; a row whose application stays listed
// keeps its widget when another one comes, and the one that left goes.
TEST_F(GlanceClicks, ThePopoversScrollAndRowsSurviveTicks) {
    // The banner makes the sections taller than the popover.
    model.bannerValue = screensgallery::fixtureOffloadProgress(true);
    MenuBarRAMPopoverView popover(model, [] {}, [] {}, nullptr, suite);
    popover.setAttribute(Qt::WA_DontShowOnScreen);
    popover.show();
    settle();
    QScrollBar* bar = popover.scrollArea()->verticalScrollBar();
    // A positive maximum proves the content is taller than the view, so the scroll position tested
    // below means something.
    ASSERT_GT(bar->maximum(), 0);
    bar->setValue(bar->maximum());
    const int scrolled = bar->value();
    // A copy of the rows taken before the ticks, so it can be compared with the rows that follow.
    const auto rows = popover.consumerRows();
    ASSERT_GE(rows.size(), 2u);
    for (int i = 0; i < 3; ++i) {
        screenstest::nudgeFigures(model);
        model.publish();
        settle();
    }
    // Three ticks with changed figures must leave the scroll bar at its bottom.
    EXPECT_EQ(bar->value(), scrolled);

    // The first listed application quits; the others keep their rows.
    const std::string gone = rows.front().groupID;
    // Removing the first group and publishing stands for that application quitting.
    std::erase_if(model.groupsValue, [&](const AppMemoryGroup& g) { return g.id == gone; });
    model.publish();
    settle();
    const auto after = popover.consumerRows();
    // Row i before the change lines up with row i-1 after it; a pair is skipped when the ids
    // differ, as after a reorder, and the bound stops at the shorter list.
    for (std::size_t i = 1; i < rows.size() && i - 1 < after.size(); ++i) {
        if (rows[i].groupID != after[i - 1].groupID) continue;
        EXPECT_EQ(after[i - 1].name, rows[i].name) << rows[i].groupID;
    }
    // The group that left has no row any more.
    EXPECT_TRUE(std::none_of(after.begin(), after.end(), [&](const auto& row) { return row.groupID == gone; }));
}

}  // namespace
