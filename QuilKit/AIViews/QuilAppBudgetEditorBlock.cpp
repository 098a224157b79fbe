/*
 * Builds and drives the collapsible caps editor: a disclosure header, two text fields, a message
 * line, and Save and Clear buttons. Typing writes into the block's own state and announces it.
 * That announcement and the store's both schedule a sync, held in a pending flag until the next
 * pass, which then rewrites every piece of the view from the state and the store. Save and Clear
 * use the store's callback calls, which first check that the block still exists and then set the
 * notice. The fields are filled from the store only when the editor opens.
 */
#include "QuilKit/AIViews/QuilAppBudgetEditorBlock.h"

#include "QuilKit/AI/QuilCreditsAccountStore.h"
#include "QuilKit/Foundation/QuilGlassTokens.h"
#include "QuilKit/Foundation/QuilText.h"
#include "QuilKit/UI/Look/QuilButton.h"
#include "QuilKit/AIViews/QuilCreditsUIFormatter.h"
#include "QuilKit/AIViews/QuilCreditsViewParts.h"
#include "QuilKit/UI/Look/QuilGlassInputField.h"
#include "QuilKit/UI/Look/QuilUIPort.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPointer>
#include <QVBoxLayout>

namespace quil {
namespace {

using T = QuilGlassTokens;

// Recolours through the palette's WindowText role, which a plain QLabel draws its text with; the
// message label switches between danger and success this way.
void setLabelColor(QLabel* label, const QuilColor& colour) {
    QPalette palette = label->palette();
    palette.setColor(QPalette::WindowText, ui::color(colour));
    label->setPalette(palette);
}

// Writes only when the shown text differs, because QLineEdit::setText moves the cursor to the end;
// a sync after each keystroke would otherwise jump the cursor of the field being typed in.
void showText(QLineEdit* field, const std::string& text) {
    const QString shown = ui::text(text);
    if (field->text() != shown) field->setText(shown);
}

}  // namespace

// A missing budget and a budget without a given limit both give that field the formatter's text
// for no value.
void QuilBudgetEditorUIState::hydrate(const std::optional<QuilAppBudgetStatus>& budget) {
    dailyLimitText = QuilCreditsUIFormatter::editableNumberText(budget ? budget->dailyLimitCredits : std::nullopt);
    monthlyLimitText = QuilCreditsUIFormatter::editableNumberText(budget ? budget->monthlyLimitCredits : std::nullopt);
    validationError.reset();
}

QuilAppBudgetEditorBlock::QuilAppBudgetEditorBlock(QuilCreditsAccountStore& store, QuilLanguage language,
                                                   QWidget* parent)
    : QWidget(parent), store_(store), language_(language) {
    setAttribute(Qt::WA_TranslucentBackground);
    auto* layout = ui::column(this, 8);

    header_ = new QuilDisclosureRow({10, ui::color(T::textSecondary), ui::font(11.5, QuilFontWeight::semibold),
                                     ui::color(T::textPrimary), 6, ui::font(11, QuilFontWeight::medium),
                                     ui::color(T::textSecondary)});
    connect(header_, &QAbstractButton::clicked, this, [this] { toggleExpanded(); });
    layout->addWidget(header_);

    panel_ = new QuilRoundedSurface(ui::color(T::surface1), 10, ui::color(T::borderSubtle));
    auto* panelLayout = ui::column(panel_, 8);
    panelLayout->setContentsMargins(10, 10, 10, 10);

    auto* fields = ui::clearWidget();
    auto* fieldsLayout = ui::row(fields, 8);
    // The pointer to member lets one lambda wire either field to its own text in the state.
    const auto makeField = [&](QLabel*& label, QLineEdit*& field, std::string QuilBudgetEditorUIState::*text) {
        auto* box = ui::clearWidget();
        auto* boxLayout = ui::column(box, 3);
        label = ui::plainLabel({}, ui::font(10.5, QuilFontWeight::medium), ui::color(T::textSecondary));
        field = new QLineEdit;
        quilGlassInputField(field, 8, 8, 5);
        // textEdited fires only for the user's edits and not for showText's setText, so a sync
        // never writes back into the state.
        connect(field, &QLineEdit::textEdited, this, [this, text](const QString& typed) {
            uiState_.*text = typed.toStdString();
            uiState_.changed.send();
        });
        boxLayout->addWidget(label);
        boxLayout->addWidget(field);
        fieldsLayout->addWidget(box, 1);
    };
    makeField(dailyLabel_, dailyField_, &QuilBudgetEditorUIState::dailyLimitText);
    makeField(monthlyLabel_, monthlyField_, &QuilBudgetEditorUIState::monthlyLimitText);
    panelLayout->addWidget(fields);

    message_ = ui::plainLabel({}, ui::font(11), ui::color(T::danger), true);
    panelLayout->addWidget(message_);

    auto* buttons = ui::clearWidget();
    auto* buttonsLayout = ui::row(buttons, 8);
    saveButton_ = new QuilButton({}, QuilPrimaryButtonStyle{});
    clearButton_ = new QuilButton({}, QuilGlassButtonStyle{false});
    connect(saveButton_, &QAbstractButton::clicked, this, [this] { saveCaps(); });
    connect(clearButton_, &QAbstractButton::clicked, this, [this] { clearCaps(); });
    buttonsLayout->addWidget(saveButton_);
    buttonsLayout->addWidget(clearButton_);
    buttonsLayout->addStretch(1);
    panelLayout->addWidget(buttons);
    layout->addWidget(panel_);

    // Both sources only schedule; the direct sync below fills the labels and buttons at once for
    // the first showing.
    storeSubscription_ = store_.objectWillChange.subscribe([this] { scheduleSync(); });
    stateSubscription_ = uiState_.changed.subscribe([this] { scheduleSync(); });
    sync();
}

void QuilAppBudgetEditorBlock::setLanguage(QuilLanguage language) {
    language_ = language;
    sync();
}

std::string QuilAppBudgetEditorBlock::say(std::string_view en, std::string_view tr) const {
    return quilText(en, tr, std::nullopt, language_);
}

void QuilAppBudgetEditorBlock::toggleExpanded() {
    // The fields are filled only on opening. Closing keeps the typed text in the state, but the
    // next opening replaces it with the store's values.
    if (!uiState_.isExpanded) {
        uiState_.hydrate(store_.currentAppBudget());
        uiState_.savedNotice.reset();
    }
    uiState_.isExpanded = !uiState_.isExpanded;
    uiState_.changed.send();
}

// Both messages are cleared first so an attempt never shows an earlier outcome. For example, daily
// "abc" fails parsing: only the error is set, and the store is not called.
void QuilAppBudgetEditorBlock::saveCaps() {
    uiState_.validationError.reset();
    uiState_.savedNotice.reset();
    const QuilLimitInput daily = QuilCreditsUIFormatter::parseLimitInput(uiState_.dailyLimitText);
    const QuilLimitInput monthly = QuilCreditsUIFormatter::parseLimitInput(uiState_.monthlyLimitText);
    if (!daily.valid || !monthly.valid) {
        uiState_.validationError = say("Enter valid non-negative numbers (or leave blank for unlimited).",
                                       "Geçerli, negatif olmayan sayılar girin (limitsiz için boş bırakın).");
        uiState_.changed.send();
        return;
    }
    // Announced before saving so the next sync hides the cleared message.
    uiState_.changed.send();
    // The block may be gone when the store answers.
    store_.saveAppBudget(std::nullopt, daily.value, monthly.value, std::nullopt,
                         [self = QPointer<QuilAppBudgetEditorBlock>(this)](bool saved) {
                             // A failed save leaves no notice and no error; the typed text stays.
                             if (!self || !saved) return;
                             self->uiState_.savedNotice =
                                 self->say("App limits updated.", "Uygulama limitleri güncellendi.");
                             self->uiState_.changed.send();
                         });
}

void QuilAppBudgetEditorBlock::clearCaps() {
    // Nothing is validated here. On success both fields are emptied, which the next save reads as
    // no cap, and the notice is set; on failure nothing changes.
    store_.deleteAppBudget(std::nullopt, [self = QPointer<QuilAppBudgetEditorBlock>(this)](bool removed) {
        if (!self || !removed) return;
        QuilBudgetEditorUIState& state = self->uiState_;
        state.dailyLimitText.clear();
        state.monthlyLimitText.clear();
        state.validationError.reset();
        state.savedNotice = self->say("Caps removed.", "Limitler kaldırıldı.");
        state.changed.send();
    });
}

void QuilAppBudgetEditorBlock::scheduleSync() {
    // Announcements come before the store's values change; the view reads them afterwards.
    ui::runOnceOnNextPass(this, syncPending_, [this] { sync(); });
}

void QuilAppBudgetEditorBlock::sync() {
    // Rewrites every label, placeholder and button in the current language, so setLanguage needs
    // nothing else.
    const bool expanded = uiState_.isExpanded;
    header_->setTitle(ui::text(say("App Spending Caps", "Uygulama Harcama Limitleri")));
    header_->setOpen(expanded);
    header_->setTrailingText(ui::text(expanded ? say("Hide", "Gizle") : say("Edit", "Düzenle")));
    panel_->setVisible(expanded);

    dailyLabel_->setText(ui::text(say("Daily Cap (cr)", "Günlük Limit (kr)")));
    monthlyLabel_->setText(ui::text(say("Monthly Cap (cr)", "Aylık Limit (kr)")));
    const QString placeholder = ui::text(say("Unlimited", "Limitsiz"));
    dailyField_->setPlaceholderText(placeholder);
    monthlyField_->setPlaceholderText(placeholder);
    showText(dailyField_, uiState_.dailyLimitText);
    showText(monthlyField_, uiState_.monthlyLimitText);

    // An error takes the place of a notice when both are set. When neither is set, the label keeps
    // its old text but is hidden below.
    if (uiState_.validationError) {
        message_->setText(ui::text(*uiState_.validationError));
        setLabelColor(message_, T::danger);
    } else if (uiState_.savedNotice) {
        message_->setText(ui::text(*uiState_.savedNotice));
        setLabelColor(message_, T::success);
    }
    message_->setVisible(uiState_.validationError || uiState_.savedNotice);

    // While the store saves a budget, both buttons are disabled and Save shows its activity.
    const bool saving = store_.isSavingBudget();
    saveButton_->setText(ui::text(say("Save Caps", "Limitleri Kaydet")));
    saveButton_->setShowsActivity(saving);
    saveButton_->setEnabled(!saving);
    saveButton_->updateGeometry();
    const auto budget = store_.currentAppBudget();
    clearButton_->setText(ui::text(say("Clear", "Kaldır")));
    // Clear appears only when the stored budget has at least one limit, so there is something to
    // remove.
    clearButton_->setVisible(budget && budget->hasAnyLimit());
    clearButton_->setEnabled(!saving);
    clearButton_->updateGeometry();
}

}  // namespace quil
