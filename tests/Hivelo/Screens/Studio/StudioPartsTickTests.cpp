// The studio window's own parts across sampling ticks: the header bar, the sidebar and the root
// view's column (strip, banner, toast) keep their widgets and ask for no relayout or repaint when
// nothing changed; every control they hold acts once on a click whose press and release straddle
// ticks; an open menu, the figures' scroll position and the hover highlight survive ticks.
#include "Hivelo/Screens/Shared/FakeStudioScreenModel.h"
#include "Hivelo/Screens/Shared/TickHarness.h"
#include "Hivelo/Screens/Studio/StudioSidebarGalleryScenes.h"
#include "Hivelo/Screens/Studio/StudioWindowGalleryScenes.h"

#include "Hivelo/Screens/Shared/OverviewCardParts.h"
#include "Hivelo/Screens/Studio/MainRAMStudioView.h"
#include "Hivelo/Screens/Studio/StudioHeaderBar.h"
#include "Hivelo/Screens/Studio/StudioSidebarParts.h"
#include "Hivelo/Screens/Studio/StudioSidebarView.h"
#include "Platform/testing/test_support.h"
#include "QuilKit/UI/Language/QuilLanguageMenuButton.h"
#include "QuilKit/UI/Look/QuilButton.h"
#include "QuilKit/UI/Look/QuilToastBanner.h"
#include "QuilKit/UI/Suite/QuilOffloadProgressBanner.h"
#include "QuilKit/UI/Suite/QuilSuiteQuickActionsStrip.h"

#include <gtest/gtest.h>
#include <QAbstractButton>
#include <QApplication>
#include <QMenu>
#include <QPointer>
#include <QScrollArea>
#include <QScrollBar>
#include <QTest>

#include <functional>

namespace {

using namespace hivelo;
using screenstest::FakeStudioScreenModel;
using screenstest::settle;

// Every part with everything it can show: all four chips, the GPU figure, frozen applications,
// leaks, both siblings, the offload banner and a toast.
void fillEverything(FakeStudioScreenModel& model) {
    screensgallery::fillStudioFixture(model, quil::QuilLanguage::en);
    screensgallery::fillSidebarFixture(model, quil::QuilLanguage::en, true, true);
    model.snapshotValue.volumeHeadroom.availableBytes = 1;
    model.alertsValue.resize(2);
    model.varnokValue.emplace().problematicCount = 2;
    model.telmarValue.emplace().cpuTempCelsius = 55;
    model.snapshotValue.unifiedGPU = UnifiedGPUMemorySnapshot{};
    model.snapshotValue.unifiedGPU->inUseSystemBytes = 2'000'000'000;
    model.selectedTabValue = RAMStudioTab::overview;
}

struct Part {
    const char* name;
    // The widget to watch and, inside it, a subtree that is not this area's: the tab's screen,
    // hidden here, since whatever it does on a tick repaints the ground and the toast over it.
    // The whole window, tabs included, is checked on its own.
    std::function<QWidget*(FakeStudioScreenModel&)> make;
    std::function<QWidget*(QWidget*)> skipped;
};
void PrintTo(const Part& part, std::ostream* out) { *out << part.name; }

std::vector<Part> parts() {
    return {
        {"header", [](FakeStudioScreenModel& m) -> QWidget* { return new StudioHeaderBar(m); },
         [](QWidget*) -> QWidget* { return nullptr; }},
        {"sidebar", [](FakeStudioScreenModel& m) -> QWidget* { return new StudioSidebarView(m); },
         [](QWidget*) -> QWidget* { return nullptr; }},
        {"root view, with a banner and a toast",
         [](FakeStudioScreenModel& m) -> QWidget* {
             // A finished wave's summary: a running one spins, and repaints on its own.
             m.bannerValue = quil::HiveloOffloadLiveProgress{};
             m.bannerValue->isCompletedSummary = true;
             m.bannerValue->fractionCompleted = 1;
             m.toastMessageValue = "Froze 2 apps";
             return new MainRAMStudioView(m);
         },
         [](QWidget* w) -> QWidget* { return static_cast<MainRAMStudioView*>(w)->tabContent(); }},
    };
}

class StudioParts : public testing::TestWithParam<Part> {
protected:
    void SetUp() override {
        fillEverything(model);
        view.reset(GetParam().make(model));
        view->setAttribute(Qt::WA_DontShowOnScreen);
        view->resize(1220, 780);
        view->show();
        if (QWidget* skipped = GetParam().skipped(view.get())) skipped->hide();
        // The toast's entrance runs out first: it moves on its own, not on a tick.
        QTest::qWait(MainRAMStudioView::kToastAnimationMilliseconds + 150);
        settle();
    }

    FakeStudioScreenModel model;
    std::unique_ptr<QWidget> view;
};

TEST_P(StudioParts, TheSameStateAgainTouchesNoWidget) {
    screenstest::expectTicksTouchNothing(
        view.get(),
        [&] {
            for (int i = 0; i < 3; ++i) {
                model.publish();
                settle();
            }
        },
        GetParam().skipped(view.get()));
}

TEST_P(StudioParts, NewFiguresKeepEveryWidget) {
    screenstest::expectTicksKeepEveryWidget(
        view.get(),
        [&] {
            for (int i = 0; i < 3; ++i) {
                screenstest::nudgeFigures(model);
                if (model.bannerValue) model.bannerValue->fractionCompleted += 0.1;
                model.publish();
                settle();
            }
        },
        GetParam().skipped(view.get()));
}

INSTANTIATE_TEST_SUITE_P(Studio, StudioParts, testing::ValuesIn(parts()), [](const auto& info) {
    std::string name = info.param.name;
    name = name.substr(0, name.find(','));
    std::erase_if(name, [](char c) { return !std::isalnum(static_cast<unsigned char>(c)); });
    return name;
});

// MARK: Clicks across ticks

class StudioClicks : public testing::Test {
public:
    void SetUp() override {
        fillEverything(model);
        model.bannerValue = quil::HiveloOffloadLiveProgress{};
        model.bannerValue->isRunning = true;
        model.installedApps = {quil::QuilSuiteApp::varnok, quil::QuilSuiteApp::telmar};
        view = std::make_unique<MainRAMStudioView>(model);
        view->setAttribute(Qt::WA_DontShowOnScreen);
        view->resize(1600, 900);
        view->show();
        settle();
    }
    StudioHeaderBar& header() const { return *view->header(); }
    StudioSidebarView& sidebar() const { return *view->findChild<StudioSidebarView*>(); }

    FakeStudioScreenModel model;
    std::unique_ptr<MainRAMStudioView> view;
};

// Every kind of control of the header, the sidebar and the banner: pressed, three ticks with new
// figures published, released — and its operation ran exactly once.
TEST_F(StudioClicks, EveryControlActsOnceOnAClickAcrossTicks) {
    struct Case {
        const char* control;
        std::function<QWidget*(StudioClicks&)> find;
        std::vector<std::string> calls;
    } cases[] = {
        {"version capsule", [](StudioClicks& t) -> QWidget* { return t.header().versionButton(); },
         {"setIsVersionLogsSheetPresented:true"}},
        {"low-disk chip", [](StudioClicks& t) -> QWidget* { return t.header().chipButtons().at(0); },
         {"setSelectedTab:diskLab"}},
        {"alerts chip", [](StudioClicks& t) -> QWidget* { return t.header().chipButtons().at(1); },
         {"setSelectedTab:overview"}},
        {"Varnok chip", [](StudioClicks& t) -> QWidget* { return t.header().chipButtons().at(2); },
         {"launchSuiteApp:Varnok"}},
        {"Telmar chip", [](StudioClicks& t) -> QWidget* { return t.header().chipButtons().at(3); },
         {"sendSuiteCommand:telmarOpenThermalsPower"}},
        {"Smart Offload", [](StudioClicks& t) -> QWidget* { return t.header().offloadButton(); },
         {"runOffload:gentleFreeze:1024"}},
        {"HUD toggle", [](StudioClicks& t) -> QWidget* { return t.header().hudButton(); }, {"toggleFloatingHUD"}},
        {"pause", [](StudioClicks& t) -> QWidget* { return t.header().pauseButton(); }, {"togglePause"}},
        {"sidebar row", [](StudioClicks& t) -> QWidget* { return t.sidebar().navButtons()[3]; },
         {"setSelectedTab:diskLab"}},
        {"Thaw All Now", [](StudioClicks& t) -> QWidget* { return t.sidebar().thawAllButton(); },
         {"thawAllFrozenApps"}},
        {"sibling button", [](StudioClicks& t) -> QWidget* { return t.sidebar().telmarButton(); },
         {"openCompanionApp:Telmar"}},
        {"banner cancel",
         [](StudioClicks& t) -> QWidget* {
             return t.view->offloadBanner()->findChild<QAbstractButton*>(QStringLiteral("cancel"));
         },
         {"cancelOffload"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.control);
        QWidget* control = c.find(*this);
        ASSERT_TRUE(control);
        ASSERT_TRUE(control->isVisible());
        model.calls.clear();
        ASSERT_TRUE(screenstest::clickAcrossTicks(control, model)) << "a tick took the control away";
        EXPECT_EQ(model.calls, c.calls);
        // A toggled state is set back, so every case starts alike.
        model.pausedValue = false;
        model.selectedTabValue = RAMStudioTab::overview;
        model.versionLogsSheetValue = false;
        model.publish();
        settle();
    }
}

// The language menu stays open, with its rows, across ticks; a row chosen then acts once.
TEST_F(StudioClicks, AnOpenLanguageMenuSurvivesTicks) {
    platform::testing::ScopedHome home;
    quil::QuilLanguageMenuButton* button = header().languageButton();
    QTest::mouseClick(button, Qt::LeftButton);
    settle();
    QPointer<QMenu> menu = button->menu();
    ASSERT_TRUE(menu && menu->isVisible());
    const auto actions = menu->actions();
    for (int i = 0; i < 3; ++i) {
        screenstest::nudgeFigures(model);
        model.publish();
        settle();
    }
    ASSERT_TRUE(menu && menu->isVisible());
    EXPECT_EQ(menu->actions(), actions);
    QAction* turkish = nullptr;
    for (QAction* action : menu->actions())
        if (action->data().toString() == QStringLiteral("tr")) turkish = action;
    ASSERT_TRUE(turkish);
    model.calls.clear();
    turkish->trigger();
    menu->close();
    settle();
    EXPECT_EQ(model.calls, std::vector<std::string>{"chooseLanguage:tr"});
}

// Scrolled to its end at a narrow width, the figures area stays there across ticks, and the
// hovered chip keeps its hover.
TEST_F(StudioClicks, TheFiguresScrollPositionAndAHoverSurviveTicks) {
    view->resize(900, 780);
    settle();
    QScrollArea* area = header().figuresArea();
    QScrollBar* bar = area->horizontalScrollBar();
    ASSERT_GT(bar->maximum(), 0);
    bar->setValue(bar->maximum() / 2);
    const int scrolled = bar->value();
    PlainButton* chip = header().chipButtons().at(1);
    chip->setAttribute(Qt::WA_UnderMouse, true);
    for (int i = 0; i < 3; ++i) {
        screenstest::nudgeFigures(model);
        model.publish();
        settle();
    }
    EXPECT_EQ(bar->value(), scrolled);
    EXPECT_EQ(header().chipButtons().at(1), chip);
    EXPECT_TRUE(chip->underMouse());
}

}  // namespace
