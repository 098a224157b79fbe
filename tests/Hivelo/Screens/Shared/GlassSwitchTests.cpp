// The switches of the settings, rules and freezer tabs as a screen reader finds them: the label
// beside each as its name, in the interface language, and on or off as its checked state.
#include "Hivelo/Screens/Freezer/AppFreezerGalleryScenes.h"
#include "Hivelo/Screens/Offload/OffloadBudgetGalleryScenes.h"
#include "Hivelo/Screens/Shared/FakeStudioScreenModel.h"

#include "Hivelo/Screens/Freezer/AppBudgetRulesCard.h"
#include "Hivelo/Screens/Freezer/AppFreezerView.h"
#include "Hivelo/Screens/Settings/SettingsAndRulesView.h"
#include "Hivelo/Screens/Shared/GlassSwitch.h"

#include <gtest/gtest.h>
#include <QAccessible>
#include <QApplication>

#include <functional>
#include <memory>
#include <string>

namespace {

using namespace hivelo;
using screenstest::FakeStudioScreenModel;

// Three rounds of the event loop let the work queued by a publish, and any work it queues in turn,
// reach the widgets before the checks read them.
void settle() {
    for (int i = 0; i < 3; ++i) QApplication::processEvents();
}

// Empty and false by default, so a switch without an accessibility interface fails the name and
// checkable checks instead of crashing the test.
struct Heard {
    std::string name;
    bool checkable = false;
    bool checked = false;
};

// What assistive technology reads of the switch.
Heard heard(GlassSwitch* control) {
    // Qt returns null when no interface can be made for the object. The empty result keeps the
    // later expectations meaningful.
    QAccessibleInterface* face = QAccessible::queryAccessibleInterface(control);
    if (!face) return {};
    const QAccessible::State state = face->state();
    // The state fields are one-bit bitfields, so each is compared with zero to get a plain bool.
    return {face->text(QAccessible::Name).toStdString(), state.checkable != 0, state.checked != 0};
}

// `on` reads the expected state from the configuration at check time. That lets one entry serve
// both before and after the flip.
struct Expected {
    GlassSwitch* control;
    std::string en, tr;
    std::function<bool(const HiveloConfiguration&)> on;
};

// Every switch under `page` is one of `expected`, and each says its label and state; then again
// in Turkish, and after each switch's setting is flipped.
void expectEverySwitchHeard(QWidget* page, FakeStudioScreenModel& model, const std::vector<Expected>& expected,
                            const std::function<void(HiveloConfiguration&)>& flipAll) {
    // Counting every GlassSwitch under the page makes sure a switch left out of `expected`, and so
    // never checked for its label, fails the test.
    EXPECT_EQ(page->findChildren<GlassSwitch*>().size(), expected.size()) << "a switch without its label";
    // Pass 0 is English. Pass 1 is Turkish with the same settings. Pass 2 stays Turkish, because
    // the language is set only once, and flips every setting.
    for (int pass = 0; pass < 3; ++pass) {
        const bool turkish = pass >= 1;
        if (pass == 1) model.languageValue = quil::QuilLanguage::tr;
        if (pass == 2) flipAll(model.configValue);
        // Each pass publishes, so the view takes the new language or configuration before it is
        // read.
        model.publish();
        settle();
        for (const Expected& e : expected) {
            const std::string& label = turkish ? e.tr : e.en;
            SCOPED_TRACE(label + " pass " + std::to_string(pass));
            // For example, auto freeze starts enabled in the first test, so it is expected on in
            // passes 0 and 1 and off in pass 2.
            const bool on = e.on(model.configValue);
            // The widget's own name, its two state getters and what the accessibility interface
            // reports must all agree.
            EXPECT_EQ(e.control->accessibleName().toStdString(), label);
            EXPECT_EQ(e.control->isChecked(), on);
            EXPECT_EQ(e.control->isOn(), on);
            const Heard h = heard(e.control);
            EXPECT_EQ(h.name, label);
            EXPECT_TRUE(h.checkable);
            EXPECT_EQ(h.checked, on);
        }
    }
}

TEST(GlassSwitches, SettingsAndRulesSwitchesSayTheirLabelAndState) {
    FakeStudioScreenModel model;
    screensgallery::fillBudgetFixture(model, quil::QuilLanguage::en);
    // Starting enabled means the flip in pass 2 checks the off state as well.
    model.configValue.autoFreeze.isEnabled = true;
    SettingsAndRulesView view(model);
    settle();
    std::vector<Expected> expected{{view.autoFreezeCard()->enabledSwitch(), "Automatic Idle App Freezer",
                                    "Otomatik Pasif Uygulama Dondurucu",
                                    [](const HiveloConfiguration& c) { return c.autoFreeze.isEnabled; }}};
    // The budget fixture is expected to give exactly three rules. Rule names come from the
    // configuration and are not translated, so the English and Turkish labels are the same.
    const auto rows = view.budgetCard()->ruleRows();
    ASSERT_EQ(rows.size(), 3u);
    for (std::size_t i = 0; i < rows.size(); ++i) {
        const std::string name = model.configValue.appBudgetRules[i].displayName;
        // `i` is captured by value because the lambda runs long after the loop ends.
        expected.push_back({rows[i]->enableSwitch(), name, name,
                            [i](const HiveloConfiguration& c) { return c.appBudgetRules[i].isEnabled; }});
    }
    // Toggling every switch's setting makes pass 2 check the opposite state of each switch.
    expectEverySwitchHeard(&view, model, expected, [](HiveloConfiguration& c) {
        c.autoFreeze.isEnabled = !c.autoFreeze.isEnabled;
        for (auto& rule : c.appBudgetRules) rule.isEnabled = !rule.isEnabled;
    });
}

TEST(GlassSwitches, TheFreezerSwitchSaysItsLabelAndState) {
    FakeStudioScreenModel model;
    screensgallery::fillFreezerFixture(model, quil::QuilLanguage::en);
    // Starting off makes pass 2 check the switch on.
    model.configValue.autoFreeze.autoThawOnFocus = false;
    AppFreezerView view(model);
    settle();
    // The switch is found by its object name, so renaming it in the view fails this lookup.
    auto* autoThaw = view.findChild<GlassSwitch*>("autoThaw");
    ASSERT_NE(autoThaw, nullptr);
    expectEverySwitchHeard(&view, model,
                           {{autoThaw, "Auto-Thaw on Focus", "Odaklan\u0131nca Uyand\u0131r",
                             [](const HiveloConfiguration& c) { return c.autoFreeze.autoThawOnFocus; }}},
                           [](HiveloConfiguration& c) { c.autoFreeze.autoThawOnFocus = !c.autoFreeze.autoThawOnFocus; });
}

// A press only asks: the switch keeps its state until its owner shows the outcome.
TEST(GlassSwitches, APressLeavesTheStateToTheOwner) {
    // A bare switch with no model or owner: only setOn changes what it shows.
    GlassSwitch control;
    control.setOn(true, Qt::green);
    int clicks = 0;
    QObject::connect(&control, &QAbstractButton::clicked, [&] { ++clicks; });
    // click() emits clicked at once; the count proves the press was reported even though the state
    // stays as it was.
    control.click();
    EXPECT_EQ(clicks, 1);
    EXPECT_TRUE(control.isChecked());
    EXPECT_TRUE(control.isOn());
    // The owner's setOn is what turns the switch off.
    control.setOn(false, Qt::green);
    EXPECT_FALSE(control.isChecked());
}

}  // namespace
