// A tick only sets values on the App Freezer, its inspector and the budget card: the same state
// again touches no widget, new figures keep every widget, a press that straddles ticks still acts
// once, and what the user holds (typed text, focus, a choice, an open menu or list, the scroll
// position) outlives the ticks.
#include "AppFreezerGalleryScenes.h"
#include "Hivelo/Screens/Offload/OffloadBudgetGalleryScenes.h"
#include "Hivelo/Screens/Shared/FakeStudioScreenModel.h"
#include "Hivelo/Screens/Shared/TickHarness.h"

#include "Hivelo/Screens/Freezer/AppBudgetRulesCard.h"
#include "Hivelo/Screens/Freezer/AppFreezerRow.h"
#include "Hivelo/Screens/Freezer/AppFreezerView.h"
#include "Hivelo/Screens/Freezer/AppMemoryInspectorSheet.h"
#include "QuilKit/UI/Look/QuilButton.h"

#include <gtest/gtest.h>
#include <QAbstractItemView>
#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QContextMenuEvent>
#include <QLineEdit>
#include <QMenu>
#include <QScrollArea>
#include <QScrollBar>
#include <QTest>

#include <algorithm>
#include <functional>
#include <memory>

namespace {

using namespace hivelo;
using screenstest::FakeStudioScreenModel;
using screenstest::settle;

// The shown widget of that name under `root`, or null.
template <class W = QWidget>
W* shown(const QWidget* root, const QString& name) {
    // `findChildren` searches the whole subtree, so a widget nested in rows or cards is found too.
    // The first match that would be visible with `root` is returned, which passes over hidden
    // widgets that share the name.
    for (auto* widget : root->findChildren<W*>(name))
        if (widget->isVisibleTo(root)) return widget;
    return nullptr;
}

// The `unique_ptr` takes the new view before anything else runs, so the view is deleted when the
// test's pointer dies, even after a failed `ASSERT` returns early. `WA_DontShowOnScreen` lets the
// view be shown, laid out and sized without a window appearing.
std::unique_ptr<QWidget> showAt(QWidget* view, QSize size) {
    std::unique_ptr<QWidget> owner(view);
    view->setAttribute(Qt::WA_DontShowOnScreen);
    view->resize(size);
    view->show();
    screenstest::settleQuiet();
    return owner;
}

// The model publishes its current values first, and the pending events are processed after. That
// way a view has handled the publish before the caller checks anything.
void tick(FakeStudioScreenModel& model) {
    model.publish();
    settle();
}

// The three views of the area on the freezer fixture (the budget card on the budget fixture), as
// the user meets them: the tab with a row open, the inspector on a frozen app.
struct Surface {
    // The name becomes the parameterised test's name once its spaces are replaced. `fill` prepares
    // the model, `make` builds the view on it, and `size` is the size `showAt` gives the view.
    const char* name;
    std::function<void(FakeStudioScreenModel&)> fill;
    std::function<QWidget*(FakeStudioScreenModel&)> make;
    QSize size;
};

const std::vector<Surface>& surfaces() {
    // This function-local static is built on the first call. The order of its entries is the
    // parameter index, which `SetUp` and the name generator both use, and `Range(0, 3)` must match
    // its three entries.
    static const std::vector<Surface> all = {
        {"freezer tab", [](auto& m) { screensgallery::fillFreezerFixture(m, quil::QuilLanguage::en); },
         [](auto& m) {
             auto* view = new AppFreezerView(m);
             // The Firefox row is expanded and refreshed before the view is shown, so the view
             // first appears with that row already open.
             view->filter().toggleExpanded("org.mozilla.firefox");
             view->refresh();
             return static_cast<QWidget*>(view);
         },
         {1000, 760}},
        {"inspector",
         [](auto& m) {
             screensgallery::fillFreezerFixture(m, quil::QuilLanguage::en);
             // The inspected group is set during `fill`, before `make` runs, so the sheet is built
             // on Firefox.
             m.inspectedIDValue = "org.mozilla.firefox";
         },
         [](auto& m) { return static_cast<QWidget*>(new AppMemoryInspectorSheet(m)); }, {740, 560}},
        {"budget card", [](auto& m) { screensgallery::fillBudgetFixture(m, quil::QuilLanguage::en); },
         [](auto& m) { return static_cast<QWidget*>(new AppBudgetRulesCard(m)); }, {900, 400}},
    };
    return all;
}

class FreezerTicks : public testing::TestWithParam<std::size_t> {
protected:
    void SetUp() override {
        // `fill` must run before `make`, because the view is built from whatever the model holds
        // at construction.
        const auto& s = surfaces()[GetParam()];
        s.fill(model);
        view = showAt(s.make(model), s.size);
    }
    FakeStudioScreenModel model;
    std::unique_ptr<QWidget> view;
};

TEST_P(FreezerTicks, TheSameStateAgainTouchesNoWidget) {
    // Three ticks run on an unchanged model inside the helper's check.
    screenstest::expectTicksTouchNothing(view.get(), [&] {
        for (int i = 0; i < 3; ++i) tick(model);
    });
}

TEST_P(FreezerTicks, NewFiguresKeepEveryWidget) {
    // Each of the three ticks comes after `nudgeFigures` has changed the model's figures, so every
    // publish carries new values.
    screenstest::expectTicksKeepEveryWidget(view.get(), [&] {
        for (int i = 0; i < 3; ++i) {
            screenstest::nudgeFigures(model);
            tick(model);
        }
    });
}

INSTANTIATE_TEST_SUITE_P(Views, FreezerTicks, testing::Range<std::size_t>(0, 3),
                         [](const auto& info) {
                             // Test names may hold only letters, digits and underscores, so for
                             // example "freezer tab" becomes "freezer_tab".
                             std::string name = surfaces()[info.param].name;
                             std::replace(name.begin(), name.end(), ' ', '_');
                             return name;
                         });

// MARK: Presses that straddle ticks

// How many times `call` was made.
long count(const FakeStudioScreenModel& model, const std::string& call) {
    // `std::count` returns the iterator difference type. The callers compare its result with 1, so
    // a call made twice fails just as a missing call does.
    return std::count(model.calls.begin(), model.calls.end(), call);
}

// A `Press` describes one control to press and the effect expected of it.
struct Press {
    const char* name;
    // Finds the control (and the point to press on it) in a shown view.
    std::function<QWidget*(QWidget* view, QPoint& at)> control;
    // The one call the press must make; empty: one configuration write instead.
    std::string call;
};

class FreezerPresses : public testing::Test {
protected:
    // Each press is checked on its own. The control is looked up freshly, the call log is cleared,
    // and the configuration writes are counted before the press. Exactly one matching call is
    // required, or, when `call` is empty, exactly one more write.
    void check(QWidget* view, const std::vector<Press>& presses) {
        for (const auto& p : presses) {
            SCOPED_TRACE(p.name);
            QPoint at;
            // Controls that need no particular point leave `at` as a default `QPoint`, and
            // `clickAcrossTicks` receives it unchanged.
            QWidget* control = p.control(view, at);
            ASSERT_TRUE(control);
            // Visibility is judged against the window, so a control inside a collapsed or hidden
            // parent fails here instead of being pressed blindly.
            ASSERT_TRUE(control->isVisibleTo(view->window()));
            model.calls.clear();
            const auto writes = model.configWrites.size();
            // The 3 passed to `clickAcrossTicks` is its tick count, so each press is made across
            // three ticks.
            ASSERT_TRUE(screenstest::clickAcrossTicks(control, model, 3, at)) << "a tick took the control away";
            if (p.call.empty()) {
                EXPECT_EQ(model.configWrites.size(), writes + 1);
            } else {
                EXPECT_EQ(count(model, p.call), 1) << testing::PrintToString(model.calls);
            }
            // Events are processed before the next press, so this press's effects cannot be
            // counted against the next one.
            settle();
        }
    }
    FakeStudioScreenModel model;
};

QWidget* rowControl(QWidget* view, const char* group, const char* name) {
    // The `static_cast` assumes `view` is an `AppFreezerView`. A missing row gives null, which the
    // caller's `ASSERT_TRUE` then reports.
    auto* row = static_cast<AppFreezerView*>(view)->rowFor(group);
    return row ? shown(row, name) : nullptr;
}

TEST_F(FreezerPresses, EveryKindOfControlOfTheTabActsOnceAcrossTicks) {
    screensgallery::fillFreezerFixture(model, quil::QuilLanguage::en);
    auto* tab = new AppFreezerView(model);
    // The Firefox row is expanded before the view is shown, because the process presses below look
    // up the lines for pids 4101 and 4102 in that row.
    tab->filter().toggleExpanded("org.mozilla.firefox");
    auto view = showAt(tab, {1000, 760});
    const auto named = [](const char* name) {
        // This builds a finder that looks up a control by name and ignores the press point.
        return [name](QWidget* v, QPoint&) { return shown(v, name); };
    };
    check(view.get(),
          {
              {"Freeze Idle Tabs", named("freezeIdleTabs"), "freezeIdleBrowserRenderers:150"},
              {"Freeze Top 5 Idle", named("freezeTop5"), "freezeTopIdleApps:5"},
              {"Freeze All Idle", named("freezeAllIdle"), "freezeTopIdleApps:30"},
              {"Thaw All", named("thawAll"), "thawAllFrozenApps"},
              {"refresh", named("refresh"), "refreshNow"},
              {"Auto-Thaw switch", named("autoThaw"), ""},
              {"User Apps Only", named("userAppsOnly"), ""},
              {"sort segment",
               [](QWidget* v, QPoint& at) -> QWidget* {
                   auto* picker = v->findChild<AppFreezerSortPicker*>();
                   // The press point is set to the centre of the idle-time segment, so the click
                   // lands on that segment rather than the picker's centre. The expected effect is
                   // one configuration write.
                   at = picker->segmentRect(AppFreezerSortMode::idleTime).center();
                   return picker;
               },
               ""},
              {"row Freeze", [](QWidget* v, QPoint&) { return rowControl(v, "com.slack.Slack", "freezeButton"); },
               "freezeGroup:com.slack.Slack"},
              {"row Thaw", [](QWidget* v, QPoint&) { return rowControl(v, "code", "thawButton"); }, "thawGroup:code"},
              {"row inspect", [](QWidget* v, QPoint&) { return rowControl(v, "code", "inspectButton"); },
               "inspectGroup:code"},
              {"row protect", [](QWidget* v, QPoint&) { return rowControl(v, "code", "protectButton"); },
               "toggleWhitelist:code"},
              {"process Freeze PID",
               [](QWidget* v, QPoint&) -> QWidget* {
                   // `rowFor` is not checked here, only the process line, so a missing Firefox row
                   // is not caught at this step.
                   auto* line = static_cast<AppFreezerView*>(v)->rowFor("org.mozilla.firefox")->processLine(4101);
                   return line ? shown(line, "processButton") : nullptr;
               },
               "freezeSingleProcess:4101:org.mozilla.firefox"},
              {"process Thaw",
               [](QWidget* v, QPoint&) -> QWidget* {
                   auto* line = static_cast<AppFreezerView*>(v)->rowFor("org.mozilla.firefox")->processLine(4102);
                   return line ? shown(line, "processButton") : nullptr;
               },
               "thawSingleProcess:4102"},
          });
    // The filter boxes and the chevron act on the tab itself.
    for (const char* name : {"frozenOnly", "leaksOnly"}) {
        SCOPED_TRACE(name);
        // The filter boxes are pressed twice, across ticks each time. The first press must flip
        // the check and the second must restore it, which shows that no tick undid the change.
        auto* box = shown<QCheckBox>(view.get(), name);
        ASSERT_TRUE(box);
        const bool before = box->isChecked();
        ASSERT_TRUE(screenstest::clickAcrossTicks(box, model));
        EXPECT_NE(box->isChecked(), before);
        ASSERT_TRUE(screenstest::clickAcrossTicks(box, model));
        EXPECT_EQ(box->isChecked(), before);
    }
    auto* chevron = shown<QAbstractButton>(tab->rowFor("code"), "disclosure");
    ASSERT_TRUE(chevron);
    // The chevron press must leave "code" in the filter's expanded set.
    ASSERT_TRUE(screenstest::clickAcrossTicks(chevron, model));
    EXPECT_TRUE(tab->filter().expandedGroupIDs.contains("code"));
}

TEST_F(FreezerPresses, ResetFiltersActsOnceAcrossTicks) {
    screensgallery::fillFreezerFixture(model, quil::QuilLanguage::en);
    auto view = showAt(new AppFreezerView(model), {1000, 760});
    auto* tab = static_cast<AppFreezerView*>(view.get());
    // Search text that matches no group drives the tab into its empty state, where the reset
    // button is shown.
    shown<QLineEdit>(tab, "searchField")->setText("nothing matches this");
    settle();
    ASSERT_TRUE(tab->showsEmptyState());
    const auto writes = model.configWrites.size();
    ASSERT_TRUE(screenstest::clickAcrossTicks(shown(tab, "resetFilters"), model));
    // The reset must make exactly one configuration write and leave the empty state.
    EXPECT_EQ(model.configWrites.size(), writes + 1);
    EXPECT_FALSE(tab->showsEmptyState());
}

// Opens the context menu of `target` as a right click does and returns it.
QMenu* openContextMenu(QWidget* target) {
    const QPoint at = target->rect().center();
    // A `Mouse`-reason event at the target's centre, sent directly, mimics a right click without
    // moving a real pointer.
    QContextMenuEvent event(QContextMenuEvent::Mouse, at, target->mapToGlobal(at));
    QApplication::sendEvent(target, &event);
    settle();
    // The result is null when no popup is open or the open popup is not a `QMenu`.
    return qobject_cast<QMenu*>(QApplication::activePopupWidget());
}

// The item titled `text`, as the menu draws it ("&&" shows as "&").
QAction* item(QMenu* menu, const std::string& text) {
    for (auto* action : menu->actions())
        if (action->text().replace(QStringLiteral("&&"), QStringLiteral("&")).toStdString() == text) return action;
    return nullptr;
}

TEST_F(FreezerPresses, MenuItemsChosenAcrossTicksActOnce) {
    screensgallery::fillFreezerFixture(model, quil::QuilLanguage::en);
    auto* tab = new AppFreezerView(model);
    tab->filter().toggleExpanded("org.mozilla.firefox");
    auto view = showAt(tab, {1000, 760});
    const struct {
        const char* item;
        // The targets are lambdas, so each widget is looked up only when its own case runs.
        std::function<QWidget*()> target;
        const char* call;
    } cases[] = {
        {"Thaw App", [&] { return static_cast<QWidget*>(tab->rowFor("org.mozilla.firefox")); },
         "thawGroup:org.mozilla.firefox"},
        {"Varnok: Kill Process Tree", [&] { return static_cast<QWidget*>(tab->rowFor("com.slack.Slack")); },
         "killProcessTree:app:6100:Slack"},
        {"Freeze PID 4101",
         [&] { return shown(tab->rowFor("org.mozilla.firefox")->processLine(4101), "processLine-4101"); },
         "freezeSingleProcess:4101:org.mozilla.firefox"},
        {"Inspect in Varnok (Ports & Path)",
         [&] { return shown(tab->rowFor("org.mozilla.firefox")->processLine(4103), "processLine-4103"); },
         "inspectInVarnok:4103:RDD Process"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.item);
        QMenu* menu = openContextMenu(c.target());
        ASSERT_TRUE(menu);
        QAction* action = item(menu, c.item);
        ASSERT_TRUE(action);
        model.calls.clear();
        // `actionGeometry` is in the menu's coordinates, so the press hits the item itself, held
        // across three ticks.
        ASSERT_TRUE(screenstest::clickAcrossTicks(menu, model, 3, menu->actionGeometry(action).center()))
            << "a tick closed the menu";
        EXPECT_EQ(count(model, c.call), 1) << testing::PrintToString(model.calls);
        // Any popup still open is closed, so the next case's `openContextMenu` returns the new
        // menu and not this one.
        if (auto* still = QApplication::activePopupWidget()) still->close();
        settle();
    }
}

TEST_F(FreezerPresses, InspectorControlsActOnceAcrossTicks) {
    screensgallery::fillFreezerFixture(model, quil::QuilLanguage::en);
    model.inspectedIDValue = "org.mozilla.firefox";
    auto view = showAt(new AppMemoryInspectorSheet(model), {740, 600});
    const auto named = [](const char* name) {
        return [name](QWidget* v, QPoint&) { return shown(v, name); };
    };
    check(view.get(), {
                          {"budget preset", named("preset-2048"),
                           "upsertBudgetRule:org.mozilla.firefox:Firefox:2048:freezeIdleTabs"},
                          {"Remove Limit", named("removeLimit"), "removeBudgetRule:rule-2"},
                          {"header Thaw", named("headerThaw"), "thawGroup:org.mozilla.firefox"},
                          {"Copy Markdown", named("copyMarkdown"), "copyAppForensicsMarkdown:org.mozilla.firefox"},
                          {"process Freeze", named("processButton-4101"),
                           "freezeSingleProcess:4101:org.mozilla.firefox"},
                          {"process Thaw", named("processButton-4102"), "thawSingleProcess:4102"},
                          {"Open in Varnok", named("openInVarnok"), "inspectInVarnok:4100:Firefox"},
                          {"close", named("closeButton"), "closeInspector"},
                      });
}

TEST_F(FreezerPresses, BudgetCardControlsActOnceAcrossTicks) {
    screensgallery::fillBudgetFixture(model, quil::QuilLanguage::en);
    auto* card = new AppBudgetRulesCard(model);
    auto view = showAt(card, {900, 400});
    // The app picker is set to Slack by its item data before Add Rule is pressed. The expected
    // call carries that group with the form's 4096 MB limit and `alertOnly`.
    card->appPicker()->setCurrentIndex(card->appPicker()->findData(QStringLiteral("com.slack.Slack")));
    check(view.get(), {
                          {"Add Rule", [card](QWidget*, QPoint&) { return card->addButton(); },
                           "upsertBudgetRule:com.slack.Slack:Slack:4096:alertOnly"},
                          {"rule switch",
                           [card](QWidget*, QPoint&) { return card->ruleRows()[2]->enableSwitch(); },
                           "toggleBudgetRule:rule-3"},
                          {"rule delete",
                           [card](QWidget*, QPoint&) { return card->ruleRows()[1]->deleteButton(); },
                           "removeBudgetRule:rule-2"},
                      });
    // The limit stepper changes only the form.
    auto* plus = card->limitStepper()->incrementButton();
    // One press on the increment button raises the form's limit by 512, from 4096 to 4608. No call
    // or write is checked here.
    ASSERT_TRUE(screenstest::clickAcrossTicks(plus, model));
    EXPECT_EQ(card->form().limitMB, 4096 + 512);
}

// MARK: What the user holds

TEST(FreezerHolds, TypedTextFocusScrollAndAnOpenMenuOutliveTicks) {
    FakeStudioScreenModel model;
    screensgallery::fillFreezerFixture(model, quil::QuilLanguage::en);
    // Enough rows to scroll.
    for (int i = 0; i < 30; ++i) {
        auto extra = model.groupsValue.back();
        extra.id = "proc:extra-" + std::to_string(i);
        extra.displayName = "extra " + std::to_string(i);
        extra.totalFootprintBytes = 50'000'000 - i * 1'000'000;
        model.groupsValue.push_back(extra);
    }
    auto* tab = new AppFreezerView(model);
    auto view = showAt(tab, {1000, 600});
    // Focus is only reported for an active window, so `hasFocus` below would be false without
    // this.
    QApplication::setActiveWindow(view.get());
    auto* search = shown<QLineEdit>(tab, "searchField");
    search->setFocus(Qt::MouseFocusReason);
    search->setText("a");
    // `setText` leaves the cursor at the end, so it is moved to 0. A rebuilt or reset field would
    // then show a different position.
    search->setCursorPosition(0);
    settle();
    auto* bar = tab->listScrollArea()->verticalScrollBar();
    ASSERT_GT(bar->maximum(), 0);
    bar->setValue(bar->maximum() / 2);
    const int scrolled = bar->value();
    // The menu is opened last and held open through the ticks, on a row of the tab.
    QMenu* menu = openContextMenu(tab->rowFor("com.slack.Slack"));
    ASSERT_TRUE(menu);

    for (int i = 0; i < 3; ++i) {
        screenstest::nudgeFigures(model);
        tick(model);
    }
    EXPECT_EQ(search->text(), "a");
    EXPECT_EQ(search->cursorPosition(), 0);
    // The same popup object must still be active, not a replacement opened by a rebuild.
    EXPECT_EQ(QApplication::activePopupWidget(), menu);
    menu->close();
    settle();
    // Focus is checked only after the menu is closed and events are processed.
    EXPECT_TRUE(search->hasFocus());
    EXPECT_EQ(bar->value(), scrolled);
}

TEST(FreezerHolds, TheInspectorKeepsItsScrollPosition) {
    FakeStudioScreenModel model;
    screensgallery::fillFreezerFixture(model, quil::QuilLanguage::en);
    model.inspectedIDValue = "org.mozilla.firefox";
    auto* sheet = new AppMemoryInspectorSheet(model);
    // At the minimum size the Firefox sheet must scroll, which the `ASSERT` below makes sure of
    // before the sheet is scrolled to its end.
    auto view = showAt(sheet, {AppMemoryInspectorSheet::kMinWidth, AppMemoryInspectorSheet::kMinHeight});
    auto* bar = sheet->scrollArea()->verticalScrollBar();
    ASSERT_GT(bar->maximum(), 0);
    bar->setValue(bar->maximum());
    for (int i = 0; i < 3; ++i) {
        screenstest::nudgeFigures(model);
        tick(model);
    }
    EXPECT_EQ(bar->value(), bar->maximum());
    // The check above alone would pass if the range had collapsed to 0, so the value must also
    // stay positive.
    EXPECT_GT(bar->value(), 0);
}

TEST(FreezerHolds, TheComposerKeepsTypedTextItsChoiceAndAnOpenList) {
    FakeStudioScreenModel model;
    screensgallery::fillBudgetFixture(model, quil::QuilLanguage::en);
    auto* card = new AppBudgetRulesCard(model);
    auto view = showAt(card, {900, 400});
    QApplication::setActiveWindow(view.get());
    card->appPicker()->setCurrentIndex(card->appPicker()->findData(QStringLiteral("org.mozilla.firefox")));
    // Index 1 of the action picker is expected to give `freezeIdleTabs` in the form. One decrement
    // lowers the default 4096 MB limit to 3584.
    card->actionPicker()->setCurrentIndex(1);
    card->limitStepper()->decrementButton()->click();
    // The action list is left open through the ticks, so the test also checks that a tick does not
    // close an open popup list.
    card->actionPicker()->showPopup();
    settle();
    ASSERT_TRUE(card->actionPicker()->view()->isVisible());
    for (int i = 0; i < 3; ++i) {
        screenstest::nudgeFigures(model);
        tick(model);
    }
    EXPECT_TRUE(card->actionPicker()->view()->isVisible());
    card->actionPicker()->hidePopup();
    EXPECT_EQ(card->form().selectedGroupID, "org.mozilla.firefox");
    EXPECT_EQ(card->form().action, AppMemoryBudgetAction::freezeIdleTabs);
    EXPECT_EQ(card->form().limitMB, 3584);
    // The picker's entries follow the new figures, the choice stays on its application.
    EXPECT_EQ(card->appPicker()->currentData().toString(), QStringLiteral("org.mozilla.firefox"));

    // Typed text in the name field (shown while no regular application runs).
    for (auto& g : model.groupsValue) g.isRegularGUIApp = false;
    // A tick is needed after the groups change, so the card can show the name field before it gets
    // focus.
    tick(model);
    card->nameField()->setFocus(Qt::MouseFocusReason);
    // The partial name must survive the ticks, with its focus, while the figures keep changing.
    card->nameField()->setText("Google Chr");
    for (int i = 0; i < 3; ++i) {
        screenstest::nudgeFigures(model);
        tick(model);
    }
    EXPECT_EQ(card->nameField()->text(), "Google Chr");
    EXPECT_TRUE(card->nameField()->hasFocus());
}

}  // namespace
