#pragma once
// The one place where the credits views offer the three ways to connect the shared credits
// account: sign-in in the browser, a device code approved in the browser, and a connection code
// pasted by hand. It shows a sign-in under way with a way to cancel it and, once the account is
// connected, folds everything behind a "Switch Account" disclosure. Every account action is a
// call on the credits store; the block itself only opens addresses in the browser (through the
// store's manager), copies the device code and keeps its disclosure flags.
#include "QuilKit/Foundation/QuilObservable.h"
#include "QuilKit/Foundation/QuilLanguage.h"

#include <QColor>
#include <QWidget>

#include <string>
#include <string_view>

class QLabel;
class QLineEdit;

namespace quil {

class QuilActivityIndicator;
class QuilButton;
class QuilCreditsAccountStore;
class QuilDisclosureRow;
class QuilPasteboard;

// The block's own flags; the block announces each change it makes through `changed`.
class QuilCreditsAuthUIState {
public:
    bool showOtherOptions = false;
    bool showManualToken = false;
    std::string manualTokenInput;
    bool showReconnectOptions = false;
    bool copiedCode = false;

    QuilSubscribers<> changed;
};

class QuilCreditsAuthBlock : public QWidget {
    Q_OBJECT
public:
    // The beginning of every connection code the account portal issues, named in the field's hint.
    static constexpr std::string_view kConnectionCodePrefix = "nvc_";

    QuilCreditsAuthBlock(QuilCreditsAccountStore& store, QColor accentColor, QuilLanguage language, bool compact,
                         QuilPasteboard* pasteboard = nullptr, QWidget* parent = nullptr);

    QuilLanguage language() const { return language_; }
    void setLanguage(QuilLanguage language);
    bool isCompact() const { return compact_; }
    QuilCreditsAuthUIState& uiState() { return uiState_; }

    // The actions, as the controls perform them.
    void toggleReconnectOptions();
    void toggleOtherOptions();
    void toggleManualToken();
    void copyDeviceCode();
    void openPendingConnectPage();
    void openDeviceVerificationPage();
    // Checks the typed code through the store, one at a time; a success folds the block back.
    void saveConnectionCode();
    bool isSavingConnectionCode() const { return savingCode_; }

    // The address the device row's open button goes to: the complete verification address when it
    // is one, else the plain one; none when neither is.
    static std::optional<std::string> deviceVerificationAddress(std::string_view complete, std::string_view plain);
    static std::string connectionCodeHint(QuilLanguage language);

    // The controls (tests press and read them); hidden ones are not shown.
    QuilDisclosureRow* switchAccountButton() const { return switchAccount_; }
    QWidget* authButtons() const { return authButtons_; }
    QuilButton* browserSignInButton() const { return browserButton_; }
    QWidget* pendingRow() const { return pendingRow_; }
    QLabel* pendingMessage() const { return pendingMessage_; }
    QuilButton* openBrowserButton() const { return openBrowserButton_; }
    QuilButton* cancelButton() const { return cancelButton_; }
    QWidget* deviceCodeRow() const { return deviceRow_; }
    QLabel* deviceCodeLabel() const { return deviceCode_; }
    QuilButton* copyButton() const { return copyButton_; }
    QuilButton* openVerificationButton() const { return openVerificationButton_; }
    QuilDisclosureRow* otherOptionsButton() const { return otherOptions_; }
    QWidget* otherOptionsPanel() const { return otherPanel_; }
    QuilButton* deviceCodeButton() const { return deviceCodeButton_; }
    QuilButton* connectionCodeButton() const { return connectionCodeButton_; }
    QWidget* connectionCodeRow() const { return tokenRow_; }
    QLineEdit* connectionCodeField() const { return tokenField_; }
    QuilButton* saveCodeButton() const { return saveCodeButton_; }

    // Shows the store's and the state's current values now (changes are otherwise shown on the
    // next turn of the event loop).
    void sync();

private:
    std::string say(std::string_view en, std::string_view tr) const;
    void scheduleSync();
    void open(const std::string& url) const;

    QuilCreditsAccountStore& store_;
    QColor accentColor_;
    QuilLanguage language_;
    bool compact_;
    QuilPasteboard& pasteboard_;
    QuilCreditsAuthUIState uiState_;
    QuilSubscription storeSubscription_;
    QuilSubscription stateSubscription_;
    bool syncPending_ = false;
    // A connection code is being checked; "Save" waits for the answer.
    bool savingCode_ = false;

    QuilDisclosureRow* switchAccount_ = nullptr;
    QWidget* authButtons_ = nullptr;
    QuilButton* browserButton_ = nullptr;
    QWidget* pendingRow_ = nullptr;
    QLabel* pendingMessage_ = nullptr;
    QuilButton* openBrowserButton_ = nullptr;
    QuilButton* cancelButton_ = nullptr;
    QWidget* deviceRow_ = nullptr;
    QLabel* deviceCode_ = nullptr;
    QuilButton* copyButton_ = nullptr;
    QuilButton* openVerificationButton_ = nullptr;
    QuilDisclosureRow* otherOptions_ = nullptr;
    QWidget* otherPanel_ = nullptr;
    QuilButton* deviceCodeButton_ = nullptr;
    QuilButton* connectionCodeButton_ = nullptr;
    QWidget* tokenRow_ = nullptr;
    QLineEdit* tokenField_ = nullptr;
    QuilButton* saveCodeButton_ = nullptr;
};

}  // namespace quil
