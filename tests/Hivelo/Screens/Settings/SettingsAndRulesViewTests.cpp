// The Rules & Settings tab on a scripted model: the profile cards' check mark and border, the
// freezer card's dynamic ranges and Turkish labels, the swap reserve's bounds, the interval
// segments, the login switch after a refused change, the palette swatches, the protected
// identifiers typed into the field and the chips, the exports through a scripted save dialog,
// the Version & Logs flag and the grid's two columns or one.
#include "Hivelo/Screens/Offload/OffloadBudgetGalleryScenes.h"
#include "Hivelo/Screens/Shared/FakeStudioScreenModel.h"

#include "Hivelo/Screens/Freezer/AppBudgetRulesCard.h"
#include "Hivelo/Screens/Shared/OverviewActionParts.h"
#include "Hivelo/Screens/Settings/SettingsAndRulesView.h"
#include "QuilKit/Foundation/QuilGlassTokens.h"
#include "QuilKit/UI/Look/QuilButton.h"
#include "QuilKit/UI/Look/QuilUIPort.h"

#include <gtest/gtest.h>
#include <QApplication>
#include <QComboBox>
#include <QLineEdit>
#include <QScrollBar>
#include <QSlider>
#include <QSpontaneKeyEvent>
#include <QWheelEvent>

namespace {

using namespace hivelo;
using screenstest::FakeStudioScreenModel;
using T = quil::QuilGlassTokens;

// Drains pending events so queued model publishes and widget updates reach the view before the
// next check.
void settle() { QApplication::processEvents(); }

// Raw ids of every profile button drawing its check mark; empty when no profile is active.
std::vector<std::string> checkmarked(const SettingsAndRulesView& view) {
    std::vector<std::string> ids;
    for (auto* button : view.profilesCard()->profileButtons())
        if (button->showsCheckmark()) ids.push_back(rawValue(button->profile()));
    return ids;
}

// Returns nullptr when no button has the profile; callers call through the result directly, so the
// profile must be present.
WorkloadProfileButton* profileButton(const SettingsAndRulesView& view, QuilWorkloadProfile profile) {
    for (auto* button : view.profilesCard()->profileButtons())
        if (button->profile() == profile) return button;
    return nullptr;
}

class SettingsTab : public testing::Test {
protected:
    // Limits are set so the ranges the cards derive from them can be checked: a 100 GB swap
    // reserve ceiling, 8192 MB minimum app memory and 30 frozen applications.
    void SetUp() override {
        model.limitsValue.maxSwapReserveGB = 100;
        model.limitsValue.maxMinAppMemoryMB = 8192;
        model.limitsValue.maxConcurrentFrozenApps = 30;
    }
    FakeStudioScreenModel model;
};

TEST_F(SettingsTab, TappingAProfileAppliesItAndMovesTheCheckMark) {
    SettingsAndRulesView view(model);
    // No profile is active at first, so every button has the inactive fill, the subtle border and
    // a one-point border width.
    EXPECT_TRUE(checkmarked(view).empty());
    for (auto* button : view.profilesCard()->profileButtons()) {
        EXPECT_EQ(button->fill(), qcolor(T::surface2));
        EXPECT_EQ(button->border(), qcolor(T::borderSubtle));
        EXPECT_EQ(button->borderWidth(), 1);
    }
    // The freezer is switched on beforehand so that the profile turning it off shows in both the
    // configuration and the switch.
    model.configValue.autoFreeze.isEnabled = true;
    model.publish();
    settle();
    ASSERT_TRUE(view.autoFreezeCard()->enabledSwitch()->isOn());

    profileButton(view, QuilWorkloadProfile::quietBattery)->click();
    settle();
    // One click applies the profile, then toasts, then refreshes, in that order.
    EXPECT_EQ(model.calls, (std::vector<std::string>{"applyWorkloadProfile:quietBattery",
                                                     "showToast:Applied profile: Quiet / Battery:info", "refreshNow"}));
    EXPECT_EQ(model.configValue.sampleIntervalSeconds, 5.0);
    EXPECT_FALSE(model.configValue.autoFreeze.isEnabled);
    EXPECT_EQ(model.configValue.swapHeadroomReserveGB, 20);
    EXPECT_EQ(checkmarked(view), (std::vector<std::string>{"quietBattery"}));
    auto* active = profileButton(view, QuilWorkloadProfile::quietBattery);
    EXPECT_EQ(active->fill(), qcolor(T::surface3));
    // The active button's border is the palette's accent at 80% opacity.
    EXPECT_EQ(active->border(), quil::ui::withAlpha(qcolor(quil::accentColor(model.configValue.palette)), 0.8));
    // The other cards show the result: the freezer's switch is off, "5s" is selected.
    EXPECT_FALSE(view.autoFreezeCard()->enabledSwitch()->isOn());
    EXPECT_EQ(view.generalCard()->intervalPicker()->selected(), 3u);
}

TEST_F(SettingsTab, FreezerControlsTakeTheirRangesFromTheLimitsAndTurkishPutsPercentFirst) {
    model.languageValue = quil::QuilLanguage::tr;
    SettingsAndRulesView view(model);
    auto* card = view.autoFreezeCard();
    EXPECT_EQ(card->triggerLabel()->text(), "Tetikleme RAM Eşiği: %82");
    EXPECT_EQ(card->cpuThresholdStepper()->label(), "Aktif CPU koruma eşiği: %15");
    EXPECT_EQ(card->idleStepper()->label(), "Boşta kalma: 10 dk");
    EXPECT_EQ(card->maxFrozenStepper()->label(), "Maks eşzamanlı donuk: 6 uyg.");
    // Minimum memory steps by 128 from 64 up to the limit's 8192; frozen apps step by 1 from 1 up
    // to the limit of 30.
    EXPECT_EQ(card->minMemoryStepper()->range(), SettingsStepRange::of(64, 8192, 128));
    EXPECT_EQ(card->maxFrozenStepper()->range(), SettingsStepRange::of(1, 30, 1));

    // One step of 128 from the configuration's starting value lands on 640.
    card->minMemoryStepper()->incrementButton()->click();
    settle();
    EXPECT_EQ(model.configValue.autoFreeze.minAppMemoryMB, 640);

    // A machine with more memory lifts the ceiling at the next change the model reports.
    model.configValue.autoFreeze.maxConcurrentFrozenApps = 30;
    // At the ceiling of 30 the increment button is off; raising the limit to 100 turns it back on
    // only after the model publishes.
    model.publish();
    settle();
    EXPECT_FALSE(card->maxFrozenStepper()->incrementButton()->isEnabled());
    model.limitsValue.maxConcurrentFrozenApps = 100;
    model.publish();
    settle();
    EXPECT_TRUE(card->maxFrozenStepper()->incrementButton()->isEnabled());

    // Setting the slider's value alone writes the configuration and relabels, with no mouse input.
    card->triggerSlider()->setValue(90);
    settle();
    EXPECT_EQ(model.configValue.autoFreeze.triggerUsedPercent, 90.0);
    EXPECT_EQ(card->triggerLabel()->text(), "Tetikleme RAM Eşiği: %90");

    // The CPU threshold hides with its guard and keeps its value.
    card->cpuDiskToggle()->click();
    settle();
    EXPECT_FALSE(model.configValue.autoFreeze.protectHighCPUAndDiskApps);
    EXPECT_FALSE(card->cpuThresholdStepper()->isVisibleTo(card));
    EXPECT_EQ(model.configValue.autoFreeze.highCPUGuardThresholdPercent, 15.0);
}

TEST_F(SettingsTab, SwapReserveStepsByFiveBetweenFiveAndTheVolumesCeiling) {
    SettingsAndRulesView view(model);
    auto* reserve = view.generalCard()->swapReserveStepper();
    // The reserve starts at 25 GB, and one click adds 5.
    EXPECT_EQ(reserve->label(), "SSD Swap Reserve Alert: 25 GB");
    reserve->incrementButton()->click();
    settle();
    EXPECT_EQ(model.configValue.swapHeadroomReserveGB, 30);

    // At 5 only decrement is disabled, and at 100 only increment; the loop ends with the reserve
    // at 100.
    for (std::int64_t edge : {5, 100}) {
        model.configValue.swapHeadroomReserveGB = edge;
        model.publish();
        settle();
        EXPECT_EQ(reserve->decrementButton()->isEnabled(), edge != 5) << edge;
        EXPECT_EQ(reserve->incrementButton()->isEnabled(), edge != 100) << edge;
    }
    // With the reserve at its ceiling, a click on the disabled increment must write nothing.
    const std::size_t writes = model.configWrites.size();
    reserve->incrementButton()->click();
    settle();
    EXPECT_EQ(model.configWrites.size(), writes) << "stepped past the ceiling";
}

TEST_F(SettingsTab, TheIntervalSegmentShowsOnlyAnExactValueAndReplacesAnyOther) {
    // 2.5 seconds matches no segment, so none is selected until one is clicked; the first segment
    // writes 1 second.
    model.configValue.sampleIntervalSeconds = 2.5;
    SettingsAndRulesView view(model);
    auto* picker = view.generalCard()->intervalPicker();
    EXPECT_EQ(picker->selected(), std::nullopt);
    for (auto* segment : picker->segments()) EXPECT_FALSE(isActiveGlassButton(segment));

    picker->segments()[0]->click();
    settle();
    EXPECT_EQ(model.configValue.sampleIntervalSeconds, 1.0);
    EXPECT_EQ(picker->selected(), 0u);
    EXPECT_TRUE(isActiveGlassButton(picker->segments()[0]));
}

TEST_F(SettingsTab, ARefusedLoginItemLeavesTheSwitchOffAndTheConfigurationAlone) {
    // The fake refuses the login item, so the switch must follow the refusal rather than the
    // click.
    model.loginItemRefuses = true;
    SettingsAndRulesView view(model);
    auto* login = view.generalCard()->launchAtLoginToggle();
    ASSERT_FALSE(login->isChecked());
    login->click();
    settle();
    EXPECT_FALSE(login->isChecked());
    EXPECT_FALSE(model.configValue.launchAtLogin);
    EXPECT_TRUE(model.configWrites.empty());
    // The attempt is still made and followed by an error toast; no configuration write happens.
    EXPECT_EQ(model.calls, (std::vector<std::string>{"setLaunchAtLogin:on",
                                                     "showToast:Could not update Launch at Login setting:error"}));

    // The switch shows the login item, not the configuration's wish.
    model.loginItemRefuses = false;
    // Once the fake accepts, the same click turns the switch on and stores the setting.
    login->click();
    settle();
    EXPECT_TRUE(login->isChecked());
    EXPECT_TRUE(model.configValue.launchAtLogin);
}

TEST_F(SettingsTab, PaletteSwatchesReadTheSameInTurkishAndChoosingOneKeepsTheProfile) {
    model.languageValue = quil::QuilLanguage::tr;
    // A balanced profile is set beforehand to show that picking a palette leaves it untouched.
    model.configValue.activeWorkloadProfile = QuilWorkloadProfile::balanced;
    SettingsAndRulesView view(model);
    std::vector<std::string> names;
    PaletteSwatchButton* violet = nullptr;
    for (auto* swatch : view.paletteCard()->swatches()) {
        names.push_back(swatch->name());
        const bool cobalt = swatch->palette() == quil::QuilProductPalette::deepCobalt;
        // Only the model's current palette, cobalt here, is selected, with the raised fill and its
        // accent as border.
        EXPECT_EQ(swatch->isSelected(), cobalt);
        EXPECT_EQ(swatch->fill(), qcolor(cobalt ? T::surface3 : T::surface2));
        EXPECT_EQ(swatch->border(), cobalt ? qcolor(quil::accentColor(swatch->palette())) : qcolor(T::borderSubtle));
        if (swatch->palette() == quil::QuilProductPalette::deepViolet) violet = swatch;
    }
    // Swatch names are the same even in Turkish, in a fixed order with Violet first.
    EXPECT_EQ(names, (std::vector<std::string>{"Violet", "Crimson", "Amber", "Emerald", "Cobalt", "Indigo", "Abyss",
                                               "Coral", "Cyan"}));
    ASSERT_TRUE(violet);
    violet->click();
    settle();
    EXPECT_EQ(model.configValue.palette, quil::QuilProductPalette::deepViolet);
    EXPECT_EQ(model.configValue.activeWorkloadProfile, QuilWorkloadProfile::balanced);
    // Violet is the first swatch, so front() being selected shows the selection followed the
    // click.
    EXPECT_TRUE(view.paletteCard()->swatches().front()->isSelected());
    // Texts that read the same in every language.
    EXPECT_EQ(view.paletteCard()->exportCSVButton()->text(), "Export CSV");
    EXPECT_EQ(view.protectedAppsCard()->bundleIDField()->placeholderText(), "com.example.MyApp");
}

TEST_F(SettingsTab, ProtectedIdentifiersAreTrimmedKeptUniqueExactlyAndRemovedWithEveryCopy) {
    SettingsAndRulesView view(model);
    auto* card = view.protectedAppsCard();
    EXPECT_EQ(card->countText()->text(),
              std::to_string(HiveloConfiguration::defaultProtectedBundleIDs().size()) + " bundle IDs");
    std::vector<std::string> shown;
    for (auto* chip : card->chips()) shown.push_back(chip->bundleID());
    EXPECT_EQ(shown, HiveloConfiguration::defaultProtectedBundleIDs());

    // Surrounding spaces and a newline are trimmed, an identifier already listed is refused, a
    // case variant counts as new, and whitespace alone is refused.
    const struct {
        const char* typed;
        bool added;
        const char* stored;
    } cases[] = {
        {"  org.example.Tool \n", true, "org.example.Tool"},
        {"com.apple.Terminal", false, nullptr},
        {"com.apple.terminal", true, "com.apple.terminal"},
        {"   ", false, nullptr},
    };
    for (const auto& c : cases) {
        const auto before = model.configValue.protectedBundleIDs;
        card->bundleIDField()->setText(c.typed);
        card->addButton()->click();
        settle();
        const auto& after = model.configValue.protectedBundleIDs;
        // An accepted entry is appended at the end and clears both the field and the view's local
        // copy of the typed text.
        if (c.added) {
            ASSERT_EQ(after.size(), before.size() + 1) << c.typed;
            EXPECT_EQ(after.back(), c.stored);
            EXPECT_TRUE(card->bundleIDField()->text().isEmpty());
            EXPECT_TRUE(view.local().newBundleID.empty());
        } else {
            EXPECT_EQ(after, before) << c.typed;
            // Refused text stays in the field so the user can correct it.
            EXPECT_EQ(card->bundleIDField()->text(), c.typed) << "the field lost refused text";
        }
    }

    // Every copy goes with one press; the last removal hides the grid.
    model.configValue.protectedBundleIDs = {"org.dup.App", "org.keep.App", "org.dup.App"};
    model.publish();
    settle();
    ASSERT_EQ(card->chips().size(), 3u);
    // Removing the first chip drops both copies of the duplicate, leaving one chip; removing that
    // one empties the list.
    card->chips().front()->removeButton()->click();
    settle();
    EXPECT_EQ(model.configValue.protectedBundleIDs, (std::vector<std::string>{"org.keep.App"}));
    card->chips().front()->removeButton()->click();
    settle();
    EXPECT_TRUE(card->chips().empty());
    // An empty list leaves the card with no chip grid at all, not an empty one.
    EXPECT_EQ(card->chipGrid(), nullptr);
    EXPECT_EQ(card->countText()->text(), "0 bundle IDs");
}

TEST_F(SettingsTab, TypedTextSurvivesTicksButNotANewTab) {
    auto view = std::make_unique<SettingsAndRulesView>(model);
    // A publish from the model keeps half-typed text, but a newly built view starts with an empty
    // field.
    view->protectedAppsCard()->bundleIDField()->setText("org.half.typed");
    model.publish();
    settle();
    EXPECT_EQ(view->protectedAppsCard()->bundleIDField()->text(), "org.half.typed");
    view = std::make_unique<SettingsAndRulesView>(model);
    EXPECT_TRUE(view->protectedAppsCard()->bundleIDField()->text().isEmpty());
}

TEST_F(SettingsTab, ExportsGoThroughTheSaveDialogAndACancelWritesNothing) {
    SettingsAndRulesView view(model);
    std::vector<SettingsSaveRequest> asked;
    std::optional<std::filesystem::path> answer = "/tmp/out/history.csv";
    // The scripted dialog records each request and returns the current answer; an empty answer
    // acts as a cancel.
    view.setSaveDialog([&](const SettingsSaveRequest& request) {
        asked.push_back(request);
        return answer;
    });
    view.paletteCard()->exportCSVButton()->click();
    // Cleared between the clicks, so the CSV export gets a path and the JSON export is cancelled.
    answer.reset();
    view.paletteCard()->exportJSONButton()->click();
    // Checked with no settle, so each export reaches the model during its own click.
    EXPECT_EQ(model.calls, (std::vector<std::string>{"exportHistoryCSV:/tmp/out/history.csv", "exportJSONReport:cancelled"}));
    ASSERT_EQ(asked.size(), 2u);
    EXPECT_EQ(asked[0].suggestedName, "hivelo-telemetry.csv");
    EXPECT_EQ(asked[1].suggestedName, "hivelo-report.json");
}

TEST_F(SettingsTab, VersionAndLogsRaisesTheSheetFlag) {
    SettingsAndRulesView view(model);
    view.paletteCard()->versionLogsButton()->click();
    EXPECT_TRUE(model.versionLogsSheetValue);
    // rfind at position 0 is a prefix check.
    EXPECT_EQ(view.paletteCard()->versionText()->text().rfind("Hivelo v", 0), 0u);
}

TEST_F(SettingsTab, TheSettingsGridStacksItsCardsWhenNarrowerThanTwoColumns) {
    SettingsAndRulesView view(model);
    auto* grid = view.settingsGrid();
    // Two columns need two 320-point cards and a 14-point gap, 654 points; one point less gives a
    // single column.
    EXPECT_EQ(grid->columns(2 * 320 + 14), 2);
    EXPECT_EQ(grid->columns(2 * 320 + 13), 1);
    // At 560 the general card ends above the palette card; at 900 the two share a top and stand
    // side by side.
    view.resize(560, 2000);
    view.show();
    settle();
    EXPECT_LT(view.generalCard()->geometry().bottom(), view.paletteCard()->geometry().top());
    view.resize(900, 2000);
    settle();
    EXPECT_EQ(view.generalCard()->geometry().top(), view.paletteCard()->geometry().top());
    EXPECT_LT(view.generalCard()->geometry().right(), view.paletteCard()->geometry().left());
}

// One notch of the mouse wheel over the middle of `target`.
void wheel(QWidget* target, int delta = -120) {
    // Aims at the target's centre in both local and global coordinates; the default -120 is one
    // notch that scrolls the page down.
    const QPointF at = QRectF(target->rect()).center();
    QWheelEvent event(at, target->mapToGlobal(at), QPoint(), QPoint(0, delta), Qt::NoButton, Qt::NoModifier,
                      Qt::NoScrollPhase, false);
    // As the window system delivers it (sendEvent would drop the mark): unhandled, it goes up to
    // the parents.
    QSpontaneKeyEvent::setSpontaneous(&event);
    // notify delivers the event like a real one, letting the target ignore it so it propagates to
    // the parents.
    QApplication::instance()->notify(target, &event);
    settle();
}

// Scrolling the page over any of its value controls scrolls the page and changes no setting; a
// control the user has given focus takes the wheel.
TEST_F(SettingsTab, TheWheelOverAControlScrollsThePageAndChangesNoSetting) {
    // Running applications, so the budget card shows its application picker.
    model.groupsValue = screensgallery::fixtureBudgetGroups();
    // A model with running applications makes the budget card show its application picker.
    SettingsAndRulesView view(model);
    view.setAttribute(Qt::WA_DontShowOnScreen);
    view.resize(900, 500);
    view.show();
    // Shown offscreen at 900 by 500 so the page must scroll; repeated settles let layout and cards
    // finish before positions are read.
    for (int i = 0; i < 30; ++i) settle();
    auto* freezer = view.autoFreezeCard();
    auto* general = view.generalCard();
    auto* budget = view.budgetCard();
    const struct {
        const char* name;
        QWidget* control;
    } controls[] = {
        {"trigger slider", freezer->triggerSlider()},
        {"idle stepper", freezer->idleStepper()->incrementButton()},
        {"tray style picker", general->trayStylePicker()},
        {"interval segments", general->intervalPicker()->segments()[0]},
        {"swap reserve stepper", general->swapReserveStepper()->decrementButton()},
        {"profile", view.profilesCard()->profileButtons()[1]},
        {"palette swatch", view.paletteCard()->swatches()[2]},
        {"budget application picker", budget->appPicker()},
        {"budget action picker", budget->actionPicker()},
        {"budget limit stepper", budget->limitStepper()->incrementButton()},
    };
    // The budget form is kept to show the wheel left its draft unchanged.
    const auto form = budget->form();
    for (const auto& c : controls) {
        SCOPED_TRACE(c.name);
        ASSERT_TRUE(c.control->isVisibleTo(&view));
        // Each control is scrolled into view, then the page is moved 60 up so a wheel notch down
        // has room to scroll.
        view.ensureWidgetVisible(c.control);
        view.verticalScrollBar()->setValue(view.verticalScrollBar()->value() - 60);
        settle();
        const int scrolled = view.verticalScrollBar()->value();
        wheel(c.control);
        // The page moved down, and the wheel gave the control no focus.
        EXPECT_GT(view.verticalScrollBar()->value(), scrolled);
        EXPECT_FALSE(c.control->hasFocus());
    }
    // Across all ten controls, nothing was written or requested of the model.
    EXPECT_TRUE(model.configWrites.empty());
    EXPECT_TRUE(model.calls.empty()) << testing::PrintToString(model.calls);
    EXPECT_EQ(budget->form(), form);

    // Focused by the user, a slider and a picker take it.
    QApplication::setActiveWindow(&view);
    // Focused as if by Tab, each control turns one wheel notch into exactly one configuration
    // write.
    for (QWidget* control : {static_cast<QWidget*>(freezer->triggerSlider()), static_cast<QWidget*>(general->trayStylePicker())}) {
        control->setFocus(Qt::TabFocusReason);
        settle();
        ASSERT_TRUE(control->hasFocus());
        const auto writes = model.configWrites.size();
        wheel(control);
        EXPECT_EQ(model.configWrites.size(), writes + 1) << control->objectName().toStdString();
    }
}

// The scroll area made the page as tall as its cards at their narrowest (every grid in one column),
// a whole page of blank below the last card.
TEST_F(SettingsTab, ThePageScrollsNoFurtherThanItsLastCard) {
    // At a wide and a narrow width, the scroll range plus the visible height must equal the last
    // card's bottom plus the inset; bottom() is inclusive, hence the +1.
    for (int width : {960, 560}) {
        SettingsAndRulesView view(model);
        view.setAttribute(Qt::WA_DontShowOnScreen);
        view.resize(width, 600);
        view.show();
        for (int i = 0; i < 30; ++i) settle();
        const int end = view.protectedAppsCard()->geometry().bottom() + 1 + static_cast<int>(SettingsAndRulesView::kInset);
        EXPECT_EQ(view.verticalScrollBar()->maximum() + view.viewport()->height(), end) << width;
    }
}

}  // namespace
