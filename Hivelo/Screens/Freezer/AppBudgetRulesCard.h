#pragma once
// The settings tab's card of per-application memory budgets: a composer (application, limit,
// action, Add Rule) and the configured rules, each with its switch, limit, action, a badge while
// it is exceeded and a delete button, or a line inviting the first rule. Rules change only through
// the model's budget operations; the card keeps only the form being filled in. Its widgets are
// built once: a change of the model sets their values and adds or removes only the rows whose
// rule came or went, so typed text, the pickers' state and an open list survive.
#include "Hivelo/Screens/Shared/GlassSwitch.h"
#include "Hivelo/Screens/Shared/ModelBinding.h"
#include "Hivelo/Screens/Shared/OverviewCardParts.h"

#include <QAbstractButton>

#include <functional>
#include <memory>

class QComboBox;
class QLabel;
class QLineEdit;

namespace quil {
class QuilButton;
}

namespace hivelo {

class PlainButton;

// The composer's form: lives as long as the card, never saved.
struct BudgetRuleComposerState {
    std::string selectedGroupID;  // empty: none chosen
    std::string customName;
    std::int64_t limitMB = 4096;
    AppMemoryBudgetAction action = AppMemoryBudgetAction::alertOnly;

    bool operator==(const BudgetRuleComposerState&) const = default;
};

// The application groups a rule can be chosen for: the regular desktop applications, in the
// model's order.
std::vector<AppMemoryGroup> budgetRegularGroups(const std::vector<AppMemoryGroup>& groups);
// "Firefox (1.20 GB)": the footprint, or the resident size when there is no footprint.
std::string budgetPickerEntryText(const AppMemoryGroup& group);
// The action's title as the card shows it.
std::string budgetActionTitle(AppMemoryBudgetAction action, quil::QuilLanguage language);

// A minus and a plus button round the limit, 256...65536 MiB in steps of 512.
class BudgetLimitStepper final : public QWidget {
    Q_OBJECT
public:
    static constexpr std::int64_t kMinimumMB = 256, kMaximumMB = 65536, kStepMB = 512;

    explicit BudgetLimitStepper(std::function<void(std::int64_t)> onChange, QWidget* parent = nullptr);
    void setValue(std::int64_t megabytes);
    std::int64_t value() const { return value_; }
    QAbstractButton* decrementButton() const { return minus_; }
    QAbstractButton* incrementButton() const { return plus_; }
    SymbolText* label() const { return label_; }

private:
    void step(std::int64_t delta);

    std::function<void(std::int64_t)> onChange_;
    std::int64_t value_ = 0;
    QAbstractButton* minus_;
    QAbstractButton* plus_;
    SymbolText* label_;
};

// One configured rule, kept by its id; its switch and delete button report through the callbacks.
class BudgetRuleRow final : public QWidget {
    Q_OBJECT
public:
    BudgetRuleRow(std::function<void(const std::string& id)> onToggle, std::function<void(const std::string& id)> onDelete,
                  QWidget* parent = nullptr);
    // Shows the rule with its breach, if any.
    void setRule(const AppMemoryBudgetRule& rule, const AppMemoryBudgetViolation* violation, QColor accent,
                 quil::QuilLanguage language);
    const std::string& ruleID() const { return ruleID_; }
    GlassSwitch* enableSwitch() const { return switch_; }
    QAbstractButton* deleteButton() const { return delete_; }
    // Null unless the rule is exceeded.
    CapsuleBadge* exceededBadge() const;
    SymbolText* limitText() const { return limit_; }
    SymbolText* actionText() const { return action_; }

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    std::string ruleID_;
    GlassSwitch* switch_;
    QAbstractButton* delete_;
    SymbolText* name_;
    CapsuleBadge* badge_;
    SymbolText* limit_;
    SymbolText* action_;
};

class AppBudgetRulesCard final : public QWidget {
    Q_OBJECT
public:
    static constexpr double kPickerMinWidth = 180, kPickerMaxWidth = 230, kActionWidth = 175, kSpacing = 8;

    explicit AppBudgetRulesCard(StudioScreenModel& model, QWidget* parent = nullptr);
    ~AppBudgetRulesCard() override;

    // Reads the model again now (a change of the model does so on the next pass).
    void sync();

    const BudgetRuleComposerState& form() const { return form_; }
    // The picker while a regular application is running, else the name field.
    bool showsPicker() const;
    QComboBox* appPicker() const { return picker_; }
    QLineEdit* nameField() const { return field_; }
    BudgetLimitStepper* limitStepper() const { return stepper_; }
    QComboBox* actionPicker() const { return actionPicker_; }
    quil::QuilButton* addButton() const { return add_; }
    // Whether the composer takes two rows at its width.
    bool isComposerStacked() const;
    SymbolText* countText() const { return count_; }
    // In the stored order.
    std::vector<BudgetRuleRow*> ruleRows() const;
    // Null while there are rules.
    QWidget* emptyText() const;

private:
    void addRule();
    void fillPicker(const std::vector<AppMemoryGroup>& regular);
    void fillActions();
    void syncRules();

    StudioScreenModel& model_;
    BudgetRuleComposerState form_;
    SymbolText* title_ = nullptr;
    SymbolText* count_ = nullptr;
    QLabel* description_ = nullptr;
    QWidget* composer_ = nullptr;
    QComboBox* picker_ = nullptr;
    QLineEdit* field_ = nullptr;
    BudgetLimitStepper* stepper_ = nullptr;
    QComboBox* actionPicker_ = nullptr;
    quil::QuilButton* add_ = nullptr;
    QWidget* rules_ = nullptr;
    std::unique_ptr<KeyedRows<std::string, BudgetRuleRow>> rows_;
    QLabel* empty_ = nullptr;
};

}  // namespace hivelo
