/*
 * Builds and refreshes the advanced part of the AI settings card. The disclosure card makes its
 * content through buildContent, and its toggle request goes to the UI state rather than opening
 * the card directly. Changes of that state or of the catalogue store come back through
 * scheduleSync to sync. sync opens or closes the card and copies the catalogue status, button
 * state, labels and configuration into the widgets. Edits in the two fields go the other way,
 * straight into the configuration through the binding.
 */
#include "QuilKit/AIViews/QuilAIAdvancedSettingsSection.h"

#include "QuilKit/AI/QuilAIModelCatalogStore.h"
#include "QuilKit/Foundation/QuilGlassTokens.h"
#include "QuilKit/Foundation/QuilText.h"
#include "QuilKit/AIViews/QuilAIModelSelection.h"
#include "QuilKit/AIViews/QuilAISettingsDisclosureCard.h"
#include "QuilKit/AIViews/QuilAIUnifiedSettingsUIState.h"
#include "QuilKit/UI/Look/QuilButton.h"
#include "QuilKit/AIViews/QuilCreditsViewParts.h"
#include "QuilKit/UI/Look/QuilGlassInputField.h"
#include "QuilKit/UI/Look/QuilUIPort.h"

#include <QFontMetricsF>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QVBoxLayout>

#include <algorithm>
#include <cmath>

namespace quil {
namespace {

using T = QuilGlassTokens;

// Sets the text only when it differs, because QLineEdit::setText moves the cursor to the end and
// clears the undo history, which would disturb a field being typed in whenever sync runs again.
void setShownText(QLineEdit* field, const std::string& text) {
    const QString shown = ui::text(text);
    if (field->text() != shown) field->setText(shown);
}

// The same guard for the placeholder text.
void setShownPlaceholder(QLineEdit* field, std::string_view text) {
    const QString shown = ui::text(text);
    if (field->placeholderText() != shown) field->setPlaceholderText(shown);
}

}  // namespace

QuilAIAdvancedSettingsSection::QuilAIAdvancedSettingsSection(QuilAIUnifiedSettingsUIState& uiState,
                                                             QuilAIModelCatalogStore& catalogStore,
                                                             QuilAIConfigBinding config,
                                                             std::optional<QuilLanguage> language, QWidget* parent)
    : QWidget(parent),
      uiState_(uiState),
      catalogStore_(catalogStore),
      config_(std::move(config)),
      languageOverride_(language) {
    setAttribute(Qt::WA_TranslucentBackground);
    // The card makes the content through this factory, so the status label, button, labels and
    // fields exist only after it has called buildContent.
    disclosure_ = new QuilAISettingsDisclosureCard([this] { return buildContent(); });
    // A toggle only records the wish in the UI state; the card opens or closes when that state's
    // change brings sync round.
    connect(disclosure_, &QuilAISettingsDisclosureCard::toggleRequested, this,
            [this](bool expand) { uiState_.setShowAdvancedSettings(expand); });
    ui::column(this, 0)->addWidget(disclosure_);
    // A change in the catalogue store or the UI state schedules a sync rather than running one
    // inside the notification.
    storeSubscription_ = catalogStore_.objectWillChange.subscribe([this] { scheduleSync(); });
    stateSubscription_ = uiState_.objectWillChange.subscribe([this] { scheduleSync(); });
    // The first sync sets the title and the open state before anything is shown.
    sync();
}

QuilLanguage QuilAIAdvancedSettingsSection::language() const {
    return languageOverride_ ? *languageOverride_ : language::current();
}

std::string QuilAIAdvancedSettingsSection::say(std::string_view en, std::string_view tr) const {
    return quilText(en, tr, std::nullopt, language());
}

void QuilAIAdvancedSettingsSection::setRows(const std::vector<QuilUnifiedModelRowItem>& rows) {
    // Only the number of rows is shown, so a new list of the same length (12 rows replaced by 12
    // others) does nothing; a different count syncs at once.
    if (rows.size() == rowCount_) return;
    rowCount_ = rows.size();
    sync();
}

QWidget* QuilAIAdvancedSettingsSection::buildContent() {
    auto* content = ui::clearWidget();
    auto* column = ui::column(content, 10);

    auto* syncRow = ui::clearWidget();
    auto* syncLayout = ui::row(syncRow, 8);
    status_ = ui::plainLabel({}, ui::font(11), ui::color(T::textSecondary));
    syncLayout->addWidget(status_);
    syncLayout->addStretch(1);
    update_ = new QuilButton({}, QuilGlassButtonStyle{false});
    update_->setSymbolName("arrow.triangle.2.circlepath");
    // The store ignores a refresh while one runs; the button is disabled then anyway.
    connect(update_, &QAbstractButton::clicked, this, [this] { catalogStore_.refresh(true, true); });
    syncLayout->addWidget(update_);
    column->addWidget(syncRow);
    column->addWidget(new QuilHairline);

    auto* manual = ui::clearWidget();
    auto* manualLayout = ui::column(manual, 8);
    heading_ = ui::plainLabel({}, ui::font(11, QuilFontWeight::semibold), ui::color(T::textSecondary));
    manualLayout->addWidget(heading_);
    // Builds one labelled field and hands the new label and field back through the references;
    // write is the setter for the configuration member that the field edits.
    auto fieldRow = [&](QLabel*& label, QLineEdit*& field, auto write) {
        auto* host = ui::clearWidget();
        auto* layout = ui::row(host, 10);
        label = ui::plainLabel({}, ui::font(11.5, QuilFontWeight::medium), ui::color(T::textSecondary));
        label->setFixedWidth(72);
        layout->addWidget(label);
        field = new QLineEdit;
        quilGlassInputField(field, 8, 9, 6);
        QFont mono = ui::font(12);
        mono.setStyleHint(QFont::Monospace);
        mono.setFamily(QStringLiteral("monospace"));
        field->setFont(mono);
        // Each edit rewrites the whole configuration from its current value, exactly as typed.
        connect(field, &QLineEdit::textEdited, this, [this, write](const QString& text) {
            // textEdited fires only for user edits, not for setText in sync, so showing the
            // configuration never writes it back.
            QuilAIConfig config = config_.get();
            write(config, text.toStdString());
            config_.set(config);
        });
        layout->addWidget(field, 1);
        manualLayout->addWidget(host);
    };
    fieldRow(endpointLabel_, endpoint_, [](QuilAIConfig& c, std::string text) { c.endpointURL = std::move(text); });
    fieldRow(modelLabel_, model_, [](QuilAIConfig& c, std::string text) { c.model = std::move(text); });
    column->addWidget(manual);
    return content;
}

void QuilAIAdvancedSettingsSection::scheduleSync() {
    // Defers sync through runOnceOnNextPass with syncPending_ as its flag, instead of running it
    // inside the notification.
    ui::runOnceOnNextPass(this, syncPending_, [this] { sync(); });
}

void QuilAIAdvancedSettingsSection::sync() {
    // The title is set on every sync, open or closed, so a language change reaches it.
    disclosure_->setTitle(ui::text(say("Advanced settings (Catalog sync & manual endpoint)",
                                       "Gelişmiş ayarlar (Katalog güncelleme ve özel uç nokta)")));
    const bool open = uiState_.showAdvancedSettings();
    if (!open) {
        // Closed, the content keeps its widgets hidden and is set again when it opens.
        disclosure_->setExpanded(false);
        return;
    }
    // Everything below uses widgets that buildContent makes, so it runs only after the card has
    // been set open.
    disclosure_->setExpanded(true);

    const QuilLanguage lang = language();
    // The status line is built from the catalogue version, the row count from setRows and the
    // number of discovered local models.
    status_->setText(ui::text(QuilAIModelSelection::catalogStatusLine(
        catalogStore_.document().catalogVersion, rowCount_, catalogStore_.discoveredLocalModels().size(), lang)));
    // While a sync runs, the button shows activity and is disabled, so a second press cannot start
    // another refresh.
    const bool syncing = catalogStore_.isSyncing();
    update_->setShowsActivity(syncing);
    update_->setEnabled(!syncing);
    const QString updateText = ui::text(say("Update Model List", "Model Listesini Güncelle"));
    // A changed caption calls updateGeometry so the layout gives the button its new width.
    if (update_->text() != updateText) {
        update_->setText(updateText);
        update_->updateGeometry();
    }
    heading_->setText(ui::text(say("Manual Endpoint & Model Override", "Manuel Uç Nokta & Model Ayarı")));
    endpointLabel_->setText(ui::text(say("Endpoint", "Uç Nokta")));
    modelLabel_->setText(ui::text(say("Model ID", "Model Kimliği")));
    // A 72 pt column, widened for a language whose labels need more, so both fields start together.
    const QFontMetricsF metrics(endpointLabel_->font());
    // Example: if "Model Kimliği" measures 84.3 and "Uç Nokta" 60, both labels get 85; when both
    // texts are under 72, the width stays 72.
    const int labelWidth = static_cast<int>(std::ceil(std::max({72.0, metrics.horizontalAdvance(endpointLabel_->text()),
                                                                metrics.horizontalAdvance(modelLabel_->text())})));
    endpointLabel_->setFixedWidth(labelWidth);
    modelLabel_->setFixedWidth(labelWidth);
    const QuilAIConfig config = config_.get();
    setShownText(endpoint_, config.endpointURL);
    setShownText(model_, config.model);
    // The placeholders show the provider's default endpoint and model while a field is empty.
    setShownPlaceholder(endpoint_, aiProvider::defaultEndpoint(config.provider));
    setShownPlaceholder(model_, aiProvider::defaultModel(config.provider));
}

}  // namespace quil
