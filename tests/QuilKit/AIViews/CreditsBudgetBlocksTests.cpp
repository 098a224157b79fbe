// The budget summary and editor blocks, the compact bar and the language-aware state.
#include "CreditsViewsTestSupport.h"
#include "QuilKit/Foundation/QuilGlassTokens.h"
#include "QuilKit/Foundation/QuilLanguage.h"
#include "QuilKit/Foundation/QuilNotificationCenter.h"
#include "QuilKit/AIViews/QuilAppBudgetEditorBlock.h"
#include "QuilKit/AIViews/QuilAppBudgetSummaryBlock.h"
#include "QuilKit/UI/Look/QuilButton.h"
#include "QuilKit/AIViews/QuilCompactProgressBar.h"
#include "QuilKit/AIViews/QuilCreditsViewParts.h"
#include "QuilKit/UI/Language/QuilLanguageAwareUIState.h"

#include <QLabel>
#include <QLineEdit>

#include <cmath>

using namespace quil;
using credits_fake::BudgetCall;
using credits_fake::CreditsViewTest;
using T = QuilGlassTokens;

namespace {

// Builds a budget status for the app "Hivelo" with optional daily and monthly caps and the amounts
// spent. Fields it does not set keep their defaults, so tests that need dailyRatio, nearLimit or
// exceeded set them afterwards.
QuilAppBudgetStatus budget(std::optional<double> daily, double spentToday, std::optional<double> monthly = std::nullopt,
                           double spentMonth = 0) {
    QuilAppBudgetStatus b;
    b.app = "Hivelo";
    b.dailyLimitCredits = daily;
    b.spentTodayCredits = spentToday;
    b.monthlyLimitCredits = monthly;
    b.spentMonthCredits = spentMonth;
    return b;
}

// The kind is always "budget". Severity is passed through unchanged, so callers can use mixed case
// such as "CRITICAL" to check how the block reads it.
QuilBudgetWarning warning(std::string severity, std::string message) {
    QuilBudgetWarning w;
    w.kind = "budget";
    w.severity = std::move(severity);
    w.message = std::move(message);
    return w;
}

// The rows show fillWidth clamping the ratio to the range 0 to 1, with NaN read as 0, then scaling
// it by the width: 0.25 of 200 gives 50, and 1.7 fills all 100. Any positive ratio gets at least a
// 4-wide stub, so 0.001 of 100, which would be 0.1, becomes 4. Zero and negative ratios give 0.
TEST(CompactProgressBar, FillsItsShareWithAStubForAnySpending) {
    struct Row {
        double ratio;
        double width;
        double fill;
    } rows[] = {{0.001, 100, 4}, {0, 100, 0}, {1.7, 100, 100}, {-3, 100, 0},
                {0.5, 100, 50},  {std::nan(""), 100, 0}, {0.25, 200, 50}};
    for (const auto& row : rows) {
        EXPECT_DOUBLE_EQ(QuilCompactProgressBar::fillWidth(row.ratio, row.width), row.fill) << row.ratio;
    }
}

// Each row checks the "Today" period. With no reported ratio, the ratio is spent divided by cap,
// so 12.5 of 50 gives 0.25. A cap of 0 counts as no cap, just like an absent one, and the figures
// then read "spent · No cap" with ratio 0. The tints go success at 0.25, warning at 0.9 and danger
// at 1.2.
TEST(AppBudgetSummary, PeriodFiguresBarsAndTints) {
    struct Row {
        const char* what;
        QuilAppBudgetStatus budget;
        std::string figures;
        bool hasCap;
        double ratio;
        QuilColor tint;
    } rows[] = {
        {"a quarter", budget(50, 12.5), "12.5 / 50 cr (25%)", true, 0.25, T::success},
        {"near", budget(50, 45), "45 / 50 cr (90%)", true, 0.9, T::warning},
        {"over", budget(50, 60), "60 / 50 cr (120%)", true, 1.2, T::danger},
        {"no cap", budget(0, 3), "3 cr · No cap", false, 0, T::success},
        {"absent cap", budget(std::nullopt, 2.5), "2.5 cr · No cap", false, 0, T::success},
        {"reported ratio", [] {
             // A reported dailyRatio replaces the computed 1/50 = 0.02. The displayed percent
             // stops at 999 even though the ratio itself stays 12.34.
             auto b = budget(50, 1);
             b.dailyRatio = 12.34;
             return b;
         }(), "1 / 50 cr (999%)", true, 12.34, T::danger},
    };
    for (const auto& row : rows) {
        const auto today = QuilAppBudgetSummaryBlock::today(row.budget, QuilLanguage::en);
        EXPECT_EQ(today.title, "Today") << row.what;
        EXPECT_EQ(today.figures, row.figures) << row.what;
        EXPECT_EQ(today.hasCap, row.hasCap) << row.what;
        EXPECT_DOUBLE_EQ(today.ratio, row.ratio) << row.what;
        EXPECT_EQ(today.tint, row.tint) << row.what;
    }
    // In Turkish, thousands take a dot and the unit is "kr". 1234.7 is shown whole as 1.235, and
    // 1234.7/1000 = 123.47% is shown as 123%.
    const auto month = QuilAppBudgetSummaryBlock::thisMonth(budget(std::nullopt, 0, 1000, 1234.7), QuilLanguage::tr);
    EXPECT_EQ(month.title, "Bu Ay");
    EXPECT_EQ(month.figures, "1.235 / 1.000 kr (123%)");
    // The percent rounds half up, so 0.125 becomes 12.5 and then 13. Negative ratios become 0.
    EXPECT_EQ(QuilAppBudgetSummaryBlock::percent(0.125), 13);
    EXPECT_EQ(QuilAppBudgetSummaryBlock::percent(-1), 0);
}

// With neither flag set there is no badge. nearLimit gives the warning badge, and exceeded takes
// precedence when both are set.
TEST(AppBudgetSummary, BadgesFollowTheBudgetState) {
    auto b = budget(50, 10);
    EXPECT_EQ(QuilAppBudgetSummaryBlock::badge(b, QuilLanguage::en), std::nullopt);
    b.nearLimit = true;
    EXPECT_EQ(QuilAppBudgetSummaryBlock::badge(b, QuilLanguage::en),
              (QuilAppBudgetSummaryBlock::Badge{"Near Cap", T::warning}));
    b.exceeded = true;  // both: only the stronger one
    EXPECT_EQ(QuilAppBudgetSummaryBlock::badge(b, QuilLanguage::tr),
              (QuilAppBudgetSummaryBlock::Badge{"Limit Doldu", T::danger}));
}

TEST(AppBudgetSummary, ShowsPeriodsOrTheNoCapSentenceAndListsWarnings) {
    // Period 0 is today and period 1 is this month. A period without a cap keeps its figures label
    // but has no bar.
    QuilAppBudgetSummaryBlock block("Hivelo", budget(50, 12.5), {}, QuilLanguage::en);
    EXPECT_EQ(block.titleLabel()->text(), "Hivelo Spending");
    EXPECT_TRUE(block.badgeView()->isHidden());
    EXPECT_TRUE(block.noCapLabel()->isHidden());
    ASSERT_NE(block.figuresLabel(0), nullptr);
    EXPECT_EQ(block.figuresLabel(0)->text(), "12.5 / 50 cr (25%)");
    ASSERT_NE(block.bar(0), nullptr);
    EXPECT_DOUBLE_EQ(block.bar(0)->ratio(), 0.25);
    EXPECT_EQ(block.bar(1), nullptr);  // no monthly cap, no bar
    EXPECT_EQ(block.figuresLabel(1)->text(), "0 cr · No cap");

    // A missing budget removes the period views and shows the no-cap sentence instead. Warning
    // severity is matched without regard to case: "CRITICAL" gets the octagon glyph and "warning"
    // gets the triangle.
    block.setContent("Hivelo", std::nullopt,
                     {warning("CRITICAL", "Daily cap reached."), warning("warning", "Balance is low.")},
                     QuilLanguage::tr);
    EXPECT_EQ(block.titleLabel()->text(), "Hivelo Harcaması");
    EXPECT_TRUE(block.badgeView()->isHidden());
    EXPECT_FALSE(block.noCapLabel()->isHidden());
    EXPECT_EQ(block.noCapLabel()->text(), "Hivelo için henüz harcama limiti tanımlanmadı.");
    EXPECT_EQ(block.figuresLabel(0), nullptr);
    ASSERT_EQ(block.warningRows().size(), 2u);
    // Collects the names of every QuilSymbolGlyph under a row, so each test can assert that a row
    // has exactly one glyph.
    const auto glyphs = [](QWidget* row) {
        std::vector<std::string> names;
        for (auto* g : row->findChildren<QuilSymbolGlyph*>()) names.push_back(g->name());
        return names;
    };
    EXPECT_EQ(glyphs(block.warningRows()[0]), std::vector<std::string>{"exclamationmark.octagon.fill"});
    EXPECT_EQ(glyphs(block.warningRows()[1]), std::vector<std::string>{"exclamationmark.triangle.fill"});
    EXPECT_EQ(block.warningRows()[0]->findChild<QLabel*>()->text(), "Daily cap reached.");
    EXPECT_EQ(QuilAppBudgetSummaryBlock::noCapSentence("Hivelo", QuilLanguage::en),
              "No spending cap configured for Hivelo yet.");
}

// --- The editor ---------------------------------------------------------------------------------

class BudgetEditorTest : public CreditsViewTest {
protected:
    // Signs in with credits_fake::profile(5'000'000) and a current-app budget with nothing spent.
    // The budget's app is set to currentAppName(), the app name the editor tests also use for the
    // calls they expect.
    void signInWithCaps(std::optional<double> daily, std::optional<double> monthly) {
        auto p = credits_fake::profile(5'000'000);
        auto b = budget(daily, 0, monthly);
        b.app = QuilCreditsAccountManager::currentAppName();
        p.currentAppBudget = b;
        signIn(p);
    }
    // QLineEdit::setText does not emit textEdited, so the signal is emitted by hand to look like
    // user typing. flush then lets the editor react.
    void type(QLineEdit* field, const QString& text) {
        field->setText(text);
        emit field->textEdited(text);
        flush();
    }
    // Presses Save and waits until the store is done with the budget.
    void saveAndWait(QuilAppBudgetEditorBlock& editor) {
        // The call count is taken before the click, so the wait needs a new budget call and cannot
        // be met by an earlier one. The store must also have left its saving state.
        const auto calls = account.manager.budgetCalls().size();
        editor.saveButton()->click();
        ASSERT_TRUE(settle([&] { return account.manager.budgetCalls().size() > calls && !store.isSavingBudget(); }));
        flush();
    }
};

TEST_F(BudgetEditorTest, OpeningFillsTheFieldsFromTheStoredCaps) {
    signInWithCaps(25.004, 12.5);
    QuilAppBudgetEditorBlock editor(store, QuilLanguage::en);
    EXPECT_TRUE(editor.editorPanel()->isHidden());
    EXPECT_EQ(editor.headerButton()->trailingText(), "Edit");
    editor.uiState().savedNotice = "old notice";
    editor.headerButton()->click();
    flush();
    EXPECT_FALSE(editor.editorPanel()->isHidden());
    EXPECT_TRUE(editor.headerButton()->isOpen());
    EXPECT_EQ(editor.headerButton()->trailingText(), "Hide");
    EXPECT_EQ(editor.dailyField()->text(), "25");
    EXPECT_EQ(editor.monthlyField()->text(), "12.50");
    EXPECT_EQ(editor.uiState().savedNotice, std::nullopt);
    EXPECT_TRUE(editor.messageLabel()->isHidden());
    EXPECT_FALSE(editor.clearButton()->isHidden());

    // Unsaved typing goes when the editor is closed and opened again.
    type(editor.dailyField(), "99");
    // Closing and reopening refills the fields from the stored caps, which drops the unsaved "99".
    editor.toggleExpanded();
    editor.toggleExpanded();
    flush();
    EXPECT_EQ(editor.dailyField()->text(), "25");

    // A refresh while open leaves the typing alone.
    type(editor.dailyField(), "77");
    // A refresh while the editor is open does not overwrite a field the user has edited.
    refresh();
    EXPECT_EQ(editor.dailyField()->text(), "77");
}

TEST_F(BudgetEditorTest, InvalidInputSendsNothing) {
    signInWithCaps(std::nullopt, std::nullopt);
    QuilAppBudgetEditorBlock editor(store, QuilLanguage::tr);
    editor.toggleExpanded();
    flush();
    EXPECT_EQ(editor.dailyField()->text(), "");
    EXPECT_TRUE(editor.clearButton()->isHidden());  // no cap above 0 to clear
    // "-5" fails limit parsing. The Turkish validation text is shown in the message label and no
    // budget call reaches the account manager.
    type(editor.dailyField(), "-5");
    editor.saveButton()->click();
    flush();
    EXPECT_EQ(editor.uiState().validationError,
              "Geçerli, negatif olmayan sayılar girin (limitsiz için boş bırakın).");
    EXPECT_FALSE(editor.messageLabel()->isHidden());
    EXPECT_EQ(editor.messageLabel()->text().toStdString(), *editor.uiState().validationError);
    EXPECT_TRUE(account.manager.budgetCalls().empty());
}

TEST_F(BudgetEditorTest, SaveSendsBothCapsTogether) {
    signInWithCaps(std::nullopt, std::nullopt);
    const std::string app = QuilCreditsAccountManager::currentAppName();
    struct Row {
        const char* daily;
        const char* monthly;
        BudgetCall sent;
    } rows[] = {
        {"12,5", "", {"save", app, 12.5, std::nullopt, std::nullopt}},
        {" 1 000 ", "0", {"save", app, 1000, std::nullopt, std::nullopt}},
        {"", "", {"save", app, std::nullopt, std::nullopt, std::nullopt}},
        {"3", "90.25", {"save", app, 3, 90.25, std::nullopt}},
    };
    QuilAppBudgetEditorBlock editor(store, QuilLanguage::en);
    editor.toggleExpanded();
    flush();
    for (const auto& row : rows) {
        type(editor.dailyField(), row.daily);
        type(editor.monthlyField(), row.monthly);
        saveAndWait(editor);
        EXPECT_EQ(account.manager.budgetCalls().back(), row.sent) << row.daily << " / " << row.monthly;
        EXPECT_EQ(editor.uiState().savedNotice, "App limits updated.");
        EXPECT_EQ(editor.messageLabel()->text(), "App limits updated.");
    }
}

TEST_F(BudgetEditorTest, ButtonsWaitWhileASaveRunsAndAFailureChangesNothing) {
    signInWithCaps(10, std::nullopt);
    QuilAppBudgetEditorBlock editor(store, QuilLanguage::en);
    editor.toggleExpanded();
    flush();
    // holdBudget keeps the fake's reply pending, which lets the test see the busy state.
    // failBudget is set before the release, so the held call ends in failure.
    account.manager.holdBudget(true);
    type(editor.dailyField(), "20");
    editor.saveButton()->click();
    ASSERT_TRUE(settle([&] { return !editor.saveButton()->isEnabled(); }));
    EXPECT_TRUE(editor.saveButton()->showsActivity());
    EXPECT_FALSE(editor.clearButton()->isEnabled());
    account.manager.failBudget(true);
    account.manager.holdBudget(false);
    // After the failure the buttons come back, the typed "20" stays, no saved notice appears, and
    // the error shows up in the store's lastError.
    ASSERT_TRUE(settle([&] { return editor.saveButton()->isEnabled(); }));
    flush();
    EXPECT_FALSE(editor.saveButton()->showsActivity());
    EXPECT_EQ(editor.uiState().savedNotice, std::nullopt);
    EXPECT_EQ(editor.dailyField()->text(), "20");
    EXPECT_TRUE(store.lastError().has_value());
}

TEST_F(BudgetEditorTest, ClearRemovesTheCaps) {
    signInWithCaps(10, 100);
    QuilAppBudgetEditorBlock editor(store, QuilLanguage::en);
    editor.toggleExpanded();
    flush();
    // Clear sends a "delete" call. After the refresh that follows, both fields are empty and the
    // Clear button hides because no cap above 0 remains.
    editor.clearButton()->click();
    ASSERT_TRUE(settle([&] { return editor.uiState().savedNotice.has_value(); }));
    flush();
    EXPECT_EQ(account.manager.budgetCalls().back().what, "delete");
    EXPECT_EQ(editor.dailyField()->text(), "");
    EXPECT_EQ(editor.monthlyField()->text(), "");
    EXPECT_EQ(editor.uiState().savedNotice, "Caps removed.");
    EXPECT_TRUE(editor.clearButton()->isHidden());  // the refresh brought no caps back
}

TEST_F(BudgetEditorTest, AnAnswerAfterTheBlockIsGoneIsDropped) {
    signInWithCaps(10, std::nullopt);
    account.manager.holdBudget(true);
    // The editor is destroyed while its save is still held. The store must still finish saving
    // after the release, and the late reply must not reach the destroyed block.
    auto editor = std::make_unique<QuilAppBudgetEditorBlock>(store, QuilLanguage::en);
    editor->toggleExpanded();
    editor->saveCaps();
    ASSERT_TRUE(settle([&] { return store.isSavingBudget(); }));
    editor.reset();
    account.manager.holdBudget(false);
    EXPECT_TRUE(settle([&] { return !store.isSavingBudget(); }));
}

// --- Language changes ---------------------------------------------------------------------------

TEST_F(CreditsViewTest, LanguageChangesRaiseTheRevisionOnTheMainActor) {
    QuilLanguageAwareUIState state;
    // Posting does not raise the revision right away. Each post queues one increment that runs on
    // the queue, so two posts give 2 after runReady.
    QuilNotificationCenter::shared().post(quilLanguageDidChange, std::any(QuilLanguage::tr));
    QuilNotificationCenter::shared().post(quilLanguageDidChange, std::any(QuilLanguage::en));
    EXPECT_EQ(state.languageRevision(), 0);  // not inside the notification
    queue->runReady();
    EXPECT_EQ(state.languageRevision(), 2);

    // This state is destroyed before its queued increment runs, so that increment does nothing.
    // The surviving state counts the third post and reaches 3.
    auto gone = std::make_unique<QuilLanguageAwareUIState>();
    QuilNotificationCenter::shared().post(quilLanguageDidChange, std::any(QuilLanguage::tr));
    gone.reset();
    queue->runReady();  // the pending rise finds no state and does nothing
    EXPECT_EQ(state.languageRevision(), 3);
}

}  // namespace
