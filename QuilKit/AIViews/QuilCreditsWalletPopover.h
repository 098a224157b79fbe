#pragma once
// The compact wallet of the shared credits account, a dark panel 352 pt wide: the account's
// health, its available credits with their dollar value, the e-mail and the amount held back,
// this application's spending summary and caps, and buttons to buy credits, open the portal,
// refresh and sign out. Without a connected account it explains the shared wallet and offers the
// sign-in block instead. The store's last error shows at the bottom. Each time it comes on screen
// it asks the store to refresh an account older than five minutes.
#include "QuilKit/AI/QuilCreditAccountProfile.h"
#include "QuilKit/Foundation/QuilObservable.h"
#include "QuilKit/Foundation/QuilLanguage.h"
#include "QuilKit/UI/Language/QuilLanguageAwareUIState.h"

#include <QColor>
#include <QWidget>

#include <optional>
#include <string>

class QAbstractButton;
class QLabel;

namespace quil {

class QuilAppBudgetEditorBlock;
class QuilAppBudgetSummaryBlock;
class QuilButton;
class QuilCreditsAccountStore;
class QuilCreditsAuthBlock;
class QuilPasteboard;

// Redraws the wallet when the interface language changes; adds nothing of its own.
class QuilCreditsWalletPopoverUIState : public QuilLanguageAwareUIState {};

class QuilCreditsWalletPopover : public QWidget {
    Q_OBJECT
public:
    static constexpr int kWidth = 352;
    static constexpr int kPadding = 14;
    static constexpr double kStaleSeconds = 300;

    // `language` none follows the interface language; `pasteboard` none is the desktop's.
    QuilCreditsWalletPopover(QuilCreditsAccountStore& store, QColor accentColor,
                             std::optional<QuilLanguage> language = std::nullopt, QuilPasteboard* pasteboard = nullptr,
                             QWidget* parent = nullptr);

    // The override, else the interface language of the moment.
    QuilLanguage language() const;

    // The balance card's texts: "5,250 cr", "≈ $5.25" and, from one held micro on, "· Held: 250".
    static std::string creditsText(const QuilCreditAccountProfile& profile, QuilLanguage language);
    static std::string dollarText(const QuilCreditAccountProfile& profile);
    static std::optional<std::string> heldText(const QuilCreditAccountProfile& profile, QuilLanguage language);
    static std::string signedOutExplanation(QuilLanguage language);

    // The parts (tests read and press them).
    QAbstractButton* headerRefreshButton() const { return headerRefresh_; }
    QWidget* signedInSection() const { return signedIn_; }
    QWidget* signedOutSection() const { return signedOut_; }
    QLabel* creditsLabel() const { return credits_; }
    QLabel* dollarLabel() const { return dollars_; }
    QLabel* emailLabel() const { return email_; }
    QLabel* heldLabel() const { return held_; }
    QuilAppBudgetSummaryBlock* summaryBlock() const { return summary_; }
    QuilAppBudgetEditorBlock* editorBlock() const { return editor_; }
    QuilCreditsAuthBlock* signedInAuthBlock() const { return signedInAuth_; }
    QuilCreditsAuthBlock* signedOutAuthBlock() const { return signedOutAuth_; }
    QuilButton* topUpButton() const { return topUp_; }
    QuilButton* manageButton() const { return manage_; }
    QuilButton* refreshButton() const { return refresh_; }
    QuilButton* signOutButton() const { return signOut_; }
    QuilButton* signedOutTopUpButton() const { return topUpSignedOut_; }
    QuilButton* signedOutManageButton() const { return manageSignedOut_; }
    QLabel* explanationLabel() const { return explanation_; }
    QWidget* errorBanner() const { return errorBanner_; }
    QLabel* errorLabel() const { return errorLabel_; }

    // Shows the store's current values now (changes are otherwise shown on the next turn of the
    // event loop).
    void sync();

protected:
    bool event(QEvent* event) override;
    void paintEvent(QPaintEvent* event) override;
    void showEvent(QShowEvent* event) override;

private:
    void fitHeight();
    std::string say(std::string_view en, std::string_view tr) const;
    void scheduleSync();

    QuilCreditsAccountStore& store_;
    QColor accentColor_;
    std::optional<QuilLanguage> languageOverride_;
    QuilCreditsWalletPopoverUIState uiState_;
    QuilSubscription storeSubscription_;
    QuilSubscription languageSubscription_;
    bool syncPending_ = false;

    QWidget* healthDot_ = nullptr;
    QLabel* title_ = nullptr;
    QAbstractButton* headerRefresh_ = nullptr;
    QWidget* signedIn_ = nullptr;
    QLabel* credits_ = nullptr;
    QLabel* dollars_ = nullptr;
    QLabel* email_ = nullptr;
    QLabel* held_ = nullptr;
    QuilAppBudgetSummaryBlock* summary_ = nullptr;
    QuilAppBudgetEditorBlock* editor_ = nullptr;
    QuilButton* topUp_ = nullptr;
    QuilButton* manage_ = nullptr;
    QuilButton* refresh_ = nullptr;
    QuilButton* signOut_ = nullptr;
    QuilCreditsAuthBlock* signedInAuth_ = nullptr;
    QWidget* signedOut_ = nullptr;
    QLabel* explanation_ = nullptr;
    QuilCreditsAuthBlock* signedOutAuth_ = nullptr;
    QuilButton* topUpSignedOut_ = nullptr;
    QuilButton* manageSignedOut_ = nullptr;
    QWidget* errorBanner_ = nullptr;
    QLabel* errorLabel_ = nullptr;
};

}  // namespace quil
