// A tick only sets values on the Rules & Settings tab: the same state again touches no widget, new
// figures keep every widget, a press that straddles ticks still acts once, and typed text, focus,
// an open list and the scroll position outlive the ticks.
#include "Hivelo/Screens/Offload/OffloadBudgetGalleryScenes.h"
#include "Hivelo/Screens/Shared/FakeStudioScreenModel.h"
#include "Hivelo/Screens/Shared/TickHarness.h"

#include "Hivelo/Screens/Freezer/AppBudgetRulesCard.h"
#include "Hivelo/Screens/Settings/SettingsAndRulesView.h"
#include "QuilKit/UI/Look/QuilButton.h"

#include <gtest/gtest.h>
#include <QAbstractItemView>
#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QLineEdit>
#include <QScrollBar>
#include <QTest>

#include <algorithm>
#include <functional>
#include <memory>

namespace {

using namespace hivelo;
using screenstest::FakeStudioScreenModel;
using screenstest::settle;

// Publishing hands the model's current state to the view, and settling lets the view process it
// before the test checks anything.
void tick(FakeStudioScreenModel& model) {
    model.publish();
    settle();
}

// Each test starts from the budget fixture with ceilings well above the stepped values, so every
// stepper has room to move both ways.
class SettingsTicks : public testing::Test {
protected:
    void SetUp() override {
        screensgallery::fillBudgetFixture(model, quil::QuilLanguage::en);
        model.limitsValue.maxSwapReserveGB = 375;
        model.limitsValue.maxMinAppMemoryMB = 16384;
        model.limitsValue.maxConcurrentFrozenApps = 32;
        model.configValue.activeWorkloadProfile = QuilWorkloadProfile::developerIDE;
        // With the developer profile recorded as active, the profile buttons start with one of
        // them chosen.
        view = std::make_unique<SettingsAndRulesView>(model);
        // The save dialog always answers nullopt, so both exports end as "cancelled" and no file
        // is written.
        view->setSaveDialog([](const SettingsSaveRequest&) { return std::optional<std::filesystem::path>(); });
        // With this attribute, show() still lays the widgets out and makes them visible to the
        // view, but no window appears on screen.
        view->setAttribute(Qt::WA_DontShowOnScreen);
        view->resize(960, 700);
        view->show();
        screenstest::settleQuiet();
    }
    FakeStudioScreenModel model;
    std::unique_ptr<SettingsAndRulesView> view;
};

// Three ticks with no change to the model in between.
TEST_F(SettingsTicks, TheSameStateAgainTouchesNoWidget) {
    screenstest::expectTicksTouchNothing(view.get(), [&] {
        for (int i = 0; i < 3; ++i) tick(model);
    });
}

// The figures change before each tick, and the widgets must survive the ticks that show them.
TEST_F(SettingsTicks, NewFiguresKeepEveryWidget) {
    screenstest::expectTicksKeepEveryWidget(view.get(), [&] {
        for (int i = 0; i < 3; ++i) {
            screenstest::nudgeFigures(model);
            tick(model);
        }
    });
}

// The click on each control spans three ticks and must act exactly once.
TEST_F(SettingsTicks, EveryToggleStepperAndPickerActsOnceAcrossTicks) {
    auto* freezer = view->autoFreezeCard();
    auto* general = view->generalCard();
    auto* palette = view->paletteCard();
    auto* protectedApps = view->protectedAppsCard();
    // Returns the button of the given profile, or nullptr when none shows it; the assertion in the
    // loop catches that.
    const auto profile = [&](QuilWorkloadProfile p) -> QWidget* {
        for (auto* button : view->profilesCard()->profileButtons())
            if (button->profile() == p) return button;
        return nullptr;
    };
    // A case makes exactly one configuration write, or exactly one call when it names one.
    const struct {
        // control is a function, so each widget is looked up only when its case runs and sees the
        // view as the earlier clicks left it. A null call means the case is judged by exactly one
        // new configuration write instead.
        const char* name;
        std::function<QWidget*()> control;
        const char* call;
    } cases[] = {
        {"profile", [&] { return profile(QuilWorkloadProfile::aiHeavyCompute); }, "applyWorkloadProfile:aiHeavyCompute"},
        {"freezer switch", [&] { return static_cast<QWidget*>(freezer->enabledSwitch()); }, nullptr},
        {"idle stepper", [&] { return static_cast<QWidget*>(freezer->idleStepper()->incrementButton()); }, nullptr},
        {"memory stepper", [&] { return static_cast<QWidget*>(freezer->minMemoryStepper()->decrementButton()); }, nullptr},
        {"frozen stepper", [&] { return static_cast<QWidget*>(freezer->maxFrozenStepper()->incrementButton()); }, nullptr},
        {"CPU stepper", [&] { return static_cast<QWidget*>(freezer->cpuThresholdStepper()->incrementButton()); }, nullptr},
        {"auto-thaw", [&] { return static_cast<QWidget*>(freezer->autoThawToggle()); }, nullptr},
        {"warning pressure", [&] { return static_cast<QWidget*>(freezer->warningPressureToggle()); }, nullptr},
        {"audio guard", [&] { return static_cast<QWidget*>(freezer->audioToggle()); }, nullptr},
        {"CPU guard", [&] { return static_cast<QWidget*>(freezer->cpuDiskToggle()); }, nullptr},
        {"tray item", [&] { return static_cast<QWidget*>(general->trayItemToggle()); }, nullptr},
        {"semantic colours", [&] { return static_cast<QWidget*>(general->semanticColorsToggle()); }, nullptr},
        {"task bar", [&] { return static_cast<QWidget*>(general->taskBarToggle()); }, nullptr},
        {"start minimized", [&] { return static_cast<QWidget*>(general->startMinimizedToggle()); }, nullptr},
        {"login", [&] { return static_cast<QWidget*>(general->launchAtLoginToggle()); }, "setLaunchAtLogin:on"},
        {"restore", [&] { return static_cast<QWidget*>(general->restoreToggle()); }, nullptr},
        {"interval segment", [&] { return static_cast<QWidget*>(general->intervalPicker()->segments()[0]); }, nullptr},
        {"low power", [&] { return static_cast<QWidget*>(general->lowPowerToggle()); }, nullptr},
        {"swap reserve", [&] { return static_cast<QWidget*>(general->swapReserveStepper()->incrementButton()); }, nullptr},
        {"palette swatch", [&] { return static_cast<QWidget*>(palette->swatches()[0]); }, nullptr},
        {"Export CSV", [&] { return static_cast<QWidget*>(palette->exportCSVButton()); }, "exportHistoryCSV:cancelled"},
        {"Export JSON", [&] { return static_cast<QWidget*>(palette->exportJSONButton()); }, "exportJSONReport:cancelled"},
        {"Version & Logs", [&] { return static_cast<QWidget*>(palette->versionLogsButton()); },
         "setIsVersionLogsSheetPresented:true"},
        {"chip remove", [&] { return static_cast<QWidget*>(protectedApps->chips()[1]->removeButton()); }, nullptr},
    };
    // The cases share one view and one model, so a case's click may change what later cases see,
    // for example the profile check mark or the chosen palette.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        QWidget* control = c.control();
        ASSERT_TRUE(control && control->isVisibleTo(view.get()));
        // The call log is cleared and the write count noted so that only this case's click is
        // counted.
        model.calls.clear();
        const auto writes = model.configWrites.size();
        // A check box takes clicks on its box and title, not on the width beyond them.
        const QPoint at = qobject_cast<QCheckBox*>(control) ? QPoint(6, control->height() / 2) : QPoint();
        // A false result means the control was replaced or hidden during the ticks.
        ASSERT_TRUE(screenstest::clickAcrossTicks(control, model, 3, at)) << "a tick took the control away";
        if (c.call) {
            EXPECT_EQ(std::count(model.calls.begin(), model.calls.end(), c.call), 1)
                << testing::PrintToString(model.calls);
        } else {
            // Exactly one write shows that a press straddling ticks was neither lost nor repeated.
            EXPECT_EQ(model.configWrites.size(), writes + 1);
        }
    }

    // Add Protection with a typed identifier.
    protectedApps->bundleIDField()->setText("org.example.Typed");
    const auto writes = model.configWrites.size();
    // Only the Add button is clicked across ticks here; the typed text is not changed.
    ASSERT_TRUE(screenstest::clickAcrossTicks(protectedApps->addButton(), model));
    EXPECT_EQ(model.configWrites.size(), writes + 1);
    // The new identifier goes at the end of the list.
    EXPECT_EQ(model.configValue.protectedBundleIDs.back(), "org.example.Typed");
}

// The list is opened before the ticks, and each tick brings new figures.
TEST_F(SettingsTicks, AChoiceInTheOpenTrayStyleListIsMadeOnceAcrossTicks) {
    auto* picker = view->generalCard()->trayStylePicker();
    picker->showPopup();
    settle();
    ASSERT_TRUE(picker->view()->isVisible());
    for (int i = 0; i < 3; ++i) {
        screenstest::nudgeFigures(model);
        tick(model);
    }
    // A tick that rebuilt or refilled the picker would close its list.
    ASSERT_TRUE(picker->view()->isVisible()) << "a tick closed the list";
    const auto writes = model.configWrites.size();
    // Row 2 is made current and confirmed with Return, as a keyboard user would.
    picker->view()->setCurrentIndex(picker->model()->index(2, 0));
    QTest::keyClick(picker->view(), Qt::Key_Return);
    settle();
    EXPECT_EQ(model.configWrites.size(), writes + 1);
    // The picker's rows follow the order of kAllRAMTrayDisplayStyles, so row 2 stores entry 2.
    EXPECT_EQ(model.configValue.trayStyle, kAllRAMTrayDisplayStyles[2]);
}

TEST_F(SettingsTicks, TypedTextFocusAndTheScrollPositionOutliveTicks) {
    // The smaller size makes the column taller than the view, so the scroll bar gets a range to
    // test.
    view->resize(700, 500);
    settle();
    // Focus lands on the field only in the active window; in an inactive one, hasFocus would be
    // false.
    QApplication::setActiveWindow(view.get());
    auto* field = view->protectedAppsCard()->bundleIDField();
    field->setFocus(Qt::MouseFocusReason);
    field->setText("org.half.typ");
    // QLineEdit::setText moves the cursor to the end, so a cursor still at 4 shows no tick wrote
    // the text again.
    field->setCursorPosition(4);
    auto* bar = view->verticalScrollBar();
    ASSERT_GT(bar->maximum(), 0);
    // Halfway down, so both a reset to the top and a clamp to the end would show.
    bar->setValue(bar->maximum() / 2);
    const int scrolled = bar->value();
    for (int i = 0; i < 3; ++i) {
        screenstest::nudgeFigures(model);
        tick(model);
    }
    EXPECT_EQ(field->text(), "org.half.typ");
    EXPECT_EQ(field->cursorPosition(), 4);
    EXPECT_TRUE(field->hasFocus());
    EXPECT_EQ(bar->value(), scrolled);
}

}  // namespace
