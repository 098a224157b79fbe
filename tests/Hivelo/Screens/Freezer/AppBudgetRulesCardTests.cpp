// The budget rules card on a scripted model: which application the composer turns into a rule,
// the validation toast, the limit's bounds, and the rule rows' calls, badges and empty state.
#include "Hivelo/Screens/Shared/FakeStudioScreenModel.h"
#include "Hivelo/Screens/Offload/OffloadBudgetGalleryScenes.h"

#include "Hivelo/Screens/Freezer/AppBudgetRulesCard.h"
#include "QuilKit/UI/Look/QuilButton.h"

#include <gtest/gtest.h>
#include <QApplication>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>

namespace {

using namespace hivelo;
using screenstest::FakeStudioScreenModel;
using Calls = std::vector<std::string>;

const std::string kToast = "showToast:Select an application first to create a RAM budget rule:error";

class BudgetCard : public testing::Test {
protected:
    void SetUp() override { screensgallery::fillBudgetFixture(model, quil::QuilLanguage::en); }
    static void settle() { QApplication::processEvents(); }
    static void choose(AppBudgetRulesCard& card, const std::string& groupID) {
        card.appPicker()->setCurrentIndex(card.appPicker()->findData(QString::fromStdString(groupID)));
    }

    FakeStudioScreenModel model;
};

TEST_F(BudgetCard, PickerListsRegularAppsElseTheNameFieldShows) {
    AppBudgetRulesCard card(model);
    ASSERT_TRUE(card.showsPicker());
    EXPECT_TRUE(card.appPicker()->isVisibleTo(&card));
    EXPECT_FALSE(card.nameField()->isVisibleTo(&card));
    std::vector<std::string> entries;
    for (int i = 0; i < card.appPicker()->count(); ++i) entries.push_back(card.appPicker()->itemText(i).toStdString());
    // The background service is left out; a group without a footprint shows its resident size.
    EXPECT_EQ(entries, (std::vector<std::string>{"Choose running app\u2026", "Firefox (3.40 GB)",
                                                 "Visual Studio Code (1.25 GB)", "Slack (820.0 MB)"}));

    for (auto& g : model.groupsValue) g.isRegularGUIApp = false;
    model.publish();
    settle();
    EXPECT_FALSE(card.appPicker()->isVisibleTo(&card));
    EXPECT_TRUE(card.nameField()->isVisibleTo(&card));
    card.nameField()->setText("Google Chrome");
    // A regular app appears: the picker replaces the field, the typed name stays in the form.
    model.groupsValue.front().isRegularGUIApp = true;
    model.publish();
    settle();
    EXPECT_TRUE(card.appPicker()->isVisibleTo(&card));
    EXPECT_EQ(card.form().customName, "Google Chrome");
}

TEST_F(BudgetCard, AddRuleTakesThePickerWhileShownElseTheTrimmedName) {
    const struct {
        const char* name;
        bool regularApps;
        const char* chosen;  // group id picked, or empty
        const char* typed;
        Calls calls;
        const char* selectedAfter;
        const char* typedAfter;
    } cases[] = {
        {"picked app", true, "com.slack.Slack", "", {"upsertBudgetRule:com.slack.Slack:Slack:4096:alertOnly"}, "", ""},
        // A name typed while the field showed never becomes a rule behind the picker's back.
        {"picker without a choice", true, "", "Google Chrome", {kToast}, "", "Google Chrome"},
        {"typed name, trimmed", false, "", "  Google Chrome \n", {"upsertBudgetRule:google chrome:Google Chrome:4096:alertOnly"}, "", ""},
        {"non-ASCII name folds", false, "", "\u00c7izim \u00d6l\u00e7er", {"upsertBudgetRule:\u00e7izim \u00f6l\u00e7er:\u00c7izim \u00d6l\u00e7er:4096:alertOnly"}, "", ""},
        {"blank name", false, "", " \t  ", {kToast}, "", " \t  "},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        FakeStudioScreenModel m;
        screensgallery::fillBudgetFixture(m, quil::QuilLanguage::en);
        if (!c.regularApps)
            for (auto& g : m.groupsValue) g.isRegularGUIApp = false;
        AppBudgetRulesCard card(m);
        // The name is typed while the field shows; the picker may then take its place.
        for (auto& g : m.groupsValue) g.isRegularGUIApp = false;
        m.publish();
        settle();
        card.nameField()->setText(QString::fromStdString(c.typed));
        m.groupsValue = screensgallery::fixtureBudgetGroups();
        if (!c.regularApps)
            for (auto& g : m.groupsValue) g.isRegularGUIApp = false;
        m.publish();
        settle();
        if (*c.chosen) choose(card, c.chosen);
        EXPECT_EQ(card.form().selectedGroupID, c.chosen);
        card.addButton()->click();
        EXPECT_EQ(m.calls, c.calls);
        EXPECT_EQ(card.form().selectedGroupID, c.selectedAfter);
        EXPECT_EQ(card.form().customName, c.typedAfter);
        EXPECT_EQ(card.nameField()->text().toStdString(), c.typedAfter);
    }
}

TEST_F(BudgetCard, ChosenAppThatStoppedBeingListed) {
    AppBudgetRulesCard card(model);
    choose(card, "com.slack.Slack");
    // Slack quits while others still run: the picker shows, nothing is chosen any more.
    model.groupsValue.erase(model.groupsValue.begin() + 2);
    model.publish();
    settle();
    card.addButton()->click();
    EXPECT_EQ(model.calls, Calls{kToast});

    // Every regular app quits: the field shows and its name is what counts.
    for (auto& g : model.groupsValue) g.isRegularGUIApp = false;
    model.publish();
    settle();
    card.nameField()->setText("Slack");
    model.calls.clear();
    card.addButton()->click();
    EXPECT_EQ(model.calls, Calls{"upsertBudgetRule:slack:Slack:4096:alertOnly"});
}

TEST_F(BudgetCard, LimitAndActionStayForTheNextRule) {
    AppBudgetRulesCard card(model);
    card.limitStepper()->incrementButton()->click();
    card.actionPicker()->setCurrentIndex(2);
    choose(card, "org.mozilla.firefox");
    // A scan tick between choosing and adding changes the entries' sizes, not the choice.
    model.groupsValue[0].totalFootprintBytes += 50'000'000;
    model.publish();
    settle();
    EXPECT_EQ(card.appPicker()->currentText().toStdString(), "Firefox (3.45 GB)");
    card.addButton()->click();
    choose(card, "com.visualstudio.code");
    card.addButton()->click();
    EXPECT_EQ(model.calls, (Calls{"upsertBudgetRule:org.mozilla.firefox:Firefox:4608:autoFreezeApp",
                                  "upsertBudgetRule:com.visualstudio.code:Visual Studio Code:4608:autoFreezeApp"}));
    settle();
    EXPECT_EQ(card.form().limitMB, 4608);
    EXPECT_EQ(card.form().action, AppMemoryBudgetAction::autoFreezeApp);
    EXPECT_EQ(card.actionPicker()->currentText().toStdString(), "Auto-Freeze App (Safe)");
    // The replaced Firefox rule keeps its row; Code's is new.
    EXPECT_EQ(card.ruleRows().size(), 4u);
}

TEST_F(BudgetCard, StepperStaysWithinItsBounds) {
    AppBudgetRulesCard card(model);
    auto* stepper = card.limitStepper();
    EXPECT_EQ(stepper->label()->text(), "4 GB");
    stepper->decrementButton()->click();
    EXPECT_EQ(card.form().limitMB, 3584);
    EXPECT_EQ(stepper->label()->text(), "3.5 GB");
    for (int i = 0; i < 20; ++i) stepper->decrementButton()->click();
    EXPECT_EQ(card.form().limitMB, 256);
    EXPECT_FALSE(stepper->decrementButton()->isEnabled());
    stepper->incrementButton()->click();
    EXPECT_EQ(card.form().limitMB, 768);
    for (int i = 0; i < 200; ++i) stepper->incrementButton()->click();
    EXPECT_EQ(card.form().limitMB, 65536);
    EXPECT_EQ(stepper->label()->text(), "64 GB");
    EXPECT_FALSE(stepper->incrementButton()->isEnabled());
    stepper->decrementButton()->click();
    EXPECT_EQ(card.form().limitMB, 65024);
}

TEST_F(BudgetCard, RuleRowsSwitchDeleteAndShowTheirBreach) {
    AppBudgetRulesCard card(model);
    EXPECT_EQ(card.countText()->text(), "3 rules");  // the switched-off rule counts too
    ASSERT_EQ(card.ruleRows().size(), 3u);
    std::vector<std::string> badges, limits, actions;
    std::vector<bool> on;
    for (auto* r : card.ruleRows()) {
        badges.push_back(r->exceededBadge() ? r->exceededBadge()->text() : "");
        limits.push_back(r->limitText()->text());
        actions.push_back(r->actionText()->text());
        on.push_back(r->enableSwitch()->isOn());
    }
    EXPECT_EQ(badges, (std::vector<std::string>{"EXCEEDED (+178.8 MB)", "", ""}));
    EXPECT_EQ(limits, (std::vector<std::string>{"\u2264 3 GB", "\u2264 1 GB", "\u2264 6 GB"}));
    EXPECT_EQ(actions, (std::vector<std::string>{"Auto-Freeze Idle Tabs", "Auto-Freeze App (Safe)", "Alert Only"}));
    EXPECT_EQ(on, (std::vector<bool>{true, true, false}));

    card.ruleRows()[2]->enableSwitch()->click();
    card.ruleRows()[0]->deleteButton()->click();
    EXPECT_EQ(model.calls, (Calls{"toggleBudgetRule:rule-3", "removeBudgetRule:rule-1"}));
    settle();
    ASSERT_EQ(card.ruleRows().size(), 2u);
    EXPECT_TRUE(card.ruleRows()[1]->enableSwitch()->isOn());
    EXPECT_FALSE(card.ruleRows()[0]->exceededBadge());

    // Deleting the last rule leaves the empty text and a count of 0.
    for (const char* id : {"rule-2", "rule-3"}) model.removeBudgetRule(id);
    settle();
    EXPECT_TRUE(card.ruleRows().empty());
    ASSERT_TRUE(card.emptyText());
    EXPECT_EQ(card.countText()->text(), "0 rules");
}

TEST_F(BudgetCard, TurkishTextsAndNarrowComposer) {
    model.languageValue = quil::QuilLanguage::tr;
    AppBudgetRulesCard card(model);
    EXPECT_EQ(card.ruleRows()[0]->exceededBadge()->text(), "A\u015eILDI (+178.8 MB)");
    EXPECT_EQ(card.addButton()->text().toStdString(), "Kural Ekle");
    card.addButton()->click();
    EXPECT_EQ(model.calls, Calls{"showToast:RAM b\u00fct\u00e7e kural\u0131 eklemek i\u00e7in \u00f6nce bir uygulama se\u00e7in:error"});

    card.setAttribute(Qt::WA_DontShowOnScreen);
    card.show();
    card.resize(900, card.heightForWidth(900));
    settle();
    EXPECT_FALSE(card.isComposerStacked());
    card.resize(420, card.heightForWidth(420));
    settle();
    EXPECT_TRUE(card.isComposerStacked());
}

}  // namespace
