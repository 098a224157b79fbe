#pragma once
// A collapsible editor for the running application's daily and monthly caps on the shared
// credits account, with "Save Caps" and "Clear". Opening it fills the fields from the store's
// current budget; while it is open a refresh of the store leaves what the user types alone.
// Saving sends both caps together (an empty field or 0 means no cap); "Clear" removes the caps
// record. Both buttons are disabled while the store changes a budget.
#include "QuilKit/AI/QuilAppBudgetStatus.h"
#include "QuilKit/Foundation/QuilObservable.h"
#include "QuilKit/Foundation/QuilLanguage.h"

#include <QWidget>

#include <optional>
#include <string>

class QLabel;
class QLineEdit;

namespace quil {

class QuilButton;
class QuilCreditsAccountStore;
class QuilDisclosureRow;

// The editor's own state; the block announces each change it makes through `changed`.
class QuilBudgetEditorUIState {
public:
    bool isExpanded = false;
    std::string dailyLimitText;
    std::string monthlyLimitText;
    std::optional<std::string> validationError;
    std::optional<std::string> savedNotice;

    // The fields from a stored budget (empty for no cap), and no validation message; the saved
    // notice stays as it is.
    void hydrate(const std::optional<QuilAppBudgetStatus>& budget);

    QuilSubscribers<> changed;
};

class QuilAppBudgetEditorBlock : public QWidget {
    Q_OBJECT
public:
    QuilAppBudgetEditorBlock(QuilCreditsAccountStore& store, QuilLanguage language, QWidget* parent = nullptr);

    QuilLanguage language() const { return language_; }
    void setLanguage(QuilLanguage language);
    QuilBudgetEditorUIState& uiState() { return uiState_; }

    // The header's action: opening fills the fields from the store and clears an old notice.
    void toggleExpanded();
    // "Save Caps": checks both fields, then saves them through the store.
    void saveCaps();
    // "Clear": removes the caps through the store.
    void clearCaps();

    QuilDisclosureRow* headerButton() const { return header_; }
    QWidget* editorPanel() const { return panel_; }
    QLineEdit* dailyField() const { return dailyField_; }
    QLineEdit* monthlyField() const { return monthlyField_; }
    QLabel* messageLabel() const { return message_; }
    QuilButton* saveButton() const { return saveButton_; }
    QuilButton* clearButton() const { return clearButton_; }

    // Shows the store's and the state's current values now (changes are otherwise shown on the
    // next turn of the event loop).
    void sync();

private:
    std::string say(std::string_view en, std::string_view tr) const;
    void scheduleSync();

    QuilCreditsAccountStore& store_;
    QuilLanguage language_;
    QuilBudgetEditorUIState uiState_;
    QuilSubscription storeSubscription_;
    QuilSubscription stateSubscription_;
    bool syncPending_ = false;

    QuilDisclosureRow* header_ = nullptr;
    QWidget* panel_ = nullptr;
    QLabel* dailyLabel_ = nullptr;
    QLabel* monthlyLabel_ = nullptr;
    QLineEdit* dailyField_ = nullptr;
    QLineEdit* monthlyField_ = nullptr;
    QLabel* message_ = nullptr;
    QuilButton* saveButton_ = nullptr;
    QuilButton* clearButton_ = nullptr;
};

}  // namespace quil
