#pragma once
// The AI settings card's first section, the shared credits account: a health dot and the title,
// then either the balance with the e-mail and the portal and sign-out buttons, this application's
// budget summary and a disclosure for its spending caps, or, signed out, one sentence and the
// sign-in block. The store's last error shows below.
#include "QuilKit/AI/QuilCreditsHealthStatus.h"
#include "QuilKit/Foundation/QuilObservable.h"
#include "QuilKit/Foundation/QuilLanguage.h"

#include <QColor>
#include <QWidget>

#include <optional>
#include <string>

class QAbstractButton;
class QLabel;

namespace quil {

class QuilAIUnifiedSettingsUIState;
class QuilAppBudgetEditorBlock;
class QuilAppBudgetSummaryBlock;
class QuilButton;
class QuilCreditsAccountStore;
class QuilCreditsAuthBlock;
class QuilDisclosureRow;
class QuilPasteboard;

class QuilAICreditsAndBudgetSection : public QWidget {
    Q_OBJECT
public:
    // `language` none follows the interface language; `pasteboard` none is the desktop's.
    QuilAICreditsAndBudgetSection(QuilAIUnifiedSettingsUIState& uiState, QuilCreditsAccountStore& store,
                                  QColor accentColor, std::optional<QuilLanguage> language = std::nullopt,
                                  QuilPasteboard* pasteboard = nullptr, QWidget* parent = nullptr);

    QuilLanguage language() const;
    // Shows the store's and the state's current values now.
    void sync();

    static QColor healthColor(QuilCreditsHealthStatus health);

    // The parts (tests read and press them); none while hidden or absent.
    QWidget* healthDot() const { return dot_; }
    QColor healthDotColor() const;
    QLabel* titleLabel() const { return title_; }
    QuilButton* refreshButton() const { return refresh_; }
    QLabel* notConnectedPill() const { return pill_; }
    QWidget* accountContent() const { return account_; }
    QLabel* creditsLabel() const { return credits_; }
    QLabel* dollarLabel() const { return dollars_; }
    QLabel* emailLabel() const { return email_; }
    QuilButton* topUpButton() const { return topUp_; }
    QuilButton* spendingButton() const { return spending_; }
    QuilButton* signOutButton() const { return signOut_; }
    QWidget* summaryDivider() const { return divider_; }
    QuilAppBudgetSummaryBlock* summaryBlock() const { return summary_; }
    QuilDisclosureRow* budgetDisclosure() const { return budgetDisclosure_; }
    QuilAppBudgetEditorBlock* editorBlock() const { return editor_; }
    QWidget* signedOutContent() const { return signedOut_; }
    QLabel* explanationLabel() const { return explanation_; }
    QuilCreditsAuthBlock* authBlock() const { return auth_; }
    QWidget* errorBanner() const { return errorBanner_; }
    QLabel* errorLabel() const { return errorLabel_; }

private:
    std::string say(std::string_view en, std::string_view tr) const;
    void scheduleSync();

    QuilAIUnifiedSettingsUIState& uiState_;
    QuilCreditsAccountStore& store_;
    QColor accent_;
    std::optional<QuilLanguage> languageOverride_;
    QuilPasteboard* pasteboard_;
    QuilSubscription storeSubscription_;
    QuilSubscription stateSubscription_;
    bool syncPending_ = false;

    QWidget* dot_ = nullptr;
    QLabel* title_ = nullptr;
    QuilButton* refresh_ = nullptr;
    QLabel* pill_ = nullptr;
    QWidget* account_ = nullptr;
    QLabel* credits_ = nullptr;
    QLabel* dollars_ = nullptr;
    QLabel* email_ = nullptr;
    QuilButton* topUp_ = nullptr;
    QuilButton* spending_ = nullptr;
    QuilButton* signOut_ = nullptr;
    QWidget* divider_ = nullptr;
    QuilAppBudgetSummaryBlock* summary_ = nullptr;
    QuilDisclosureRow* budgetDisclosure_ = nullptr;
    QWidget* editorHost_ = nullptr;
    QuilAppBudgetEditorBlock* editor_ = nullptr;
    QWidget* signedOut_ = nullptr;
    QLabel* explanation_ = nullptr;
    QWidget* authHost_ = nullptr;
    QuilCreditsAuthBlock* auth_ = nullptr;
    QWidget* errorBanner_ = nullptr;
    QLabel* errorLabel_ = nullptr;
};

}  // namespace quil
