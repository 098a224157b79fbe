/*
 * Stacks the five AI settings sections and keeps them in step. The sections that change the model
 * get one shared binding whose setter writes the configuration and schedules a sync, and changes
 * to the catalogue store or the UI state schedule one too. Each sync builds the unified row list
 * once and hands it to every section. Showing the card asks the credits store to refresh, and only
 * after that finishes asks the catalogue store; hiding the card cancels that second step.
 */
#include "QuilKit/AIViews/QuilAIUnifiedSettingsCard.h"

#include "QuilKit/AI/QuilAIModelCatalogStore.h"
#include "QuilKit/AI/QuilCreditsAccountStore.h"
#include "QuilKit/AIViews/QuilAICreditsAndBudgetSection.h"
#include "QuilKit/AIViews/QuilAIModelBrowser.h"
#include "QuilKit/AIViews/QuilAIQuickPicksCard.h"
#include "QuilKit/AIViews/QuilCreditsViewParts.h"
#include "QuilKit/UI/Look/QuilUIPort.h"
#include "QuilKit/AIViews/QuilUnifiedCatalogBuilder.h"

#include <QPointer>
#include <QVBoxLayout>

namespace quil {

QuilAIUnifiedSettingsCard::QuilAIUnifiedSettingsCard(QuilAIConfigBinding config, QuilAIOwnKeyHost host,
                                                     QColor accentColor, std::optional<QuilLanguage> language,
                                                     QuilCreditsAccountStore& creditsStore,
                                                     QuilAIModelCatalogStore& catalogStore, QuilPasteboard* pasteboard,
                                                     QWidget* parent)
    : QWidget(parent),
      config_(std::move(config)),
      languageOverride_(language),
      creditsStore_(creditsStore),
      catalogStore_(catalogStore) {
    setAttribute(Qt::WA_TranslucentBackground);
    // A section that writes the configuration has every other section show it too.
    QuilAIConfigBinding shared{config_.get, [this](const QuilAIConfig& value) {
                                   config_.set(value);
                                   scheduleSync();
                               }};
    auto* stack = ui::column(this, 12);
    // The credits section gets no configuration binding; the other sections share `shared` rather
    // than config_, so their writes also schedule a sync.
    credits_ = new QuilAICreditsAndBudgetSection(uiState_, creditsStore_, accentColor, language, pasteboard);
    quickPicks_ = new QuilAIQuickPicksCard(catalogStore_, shared, accentColor, language);
    browser_ = new QuilAIModelBrowser(uiState_, catalogStore_, shared, accentColor, language);
    ownKey_ = new QuilAIOwnKeySection(uiState_, creditsStore_, catalogStore_, shared, std::move(host), accentColor,
                                      language);
    advanced_ = new QuilAIAdvancedSettingsSection(uiState_, catalogStore_, shared, language);
    for (QWidget* section : std::initializer_list<QWidget*>{credits_, quickPicks_, browser_, ownKey_, advanced_})
        stack->addWidget(section);
    stack->addStretch(1);
    catalogSubscription_ = catalogStore_.objectWillChange.subscribe([this] { scheduleSync(); });
    stateSubscription_ = uiState_.objectWillChange.subscribe([this] { scheduleSync(); });
    // The first sync builds the rows so that every section has them before anything changes.
    sync();
}

QuilAIUnifiedSettingsCard::~QuilAIUnifiedSettingsCard() = default;

QuilLanguage QuilAIUnifiedSettingsCard::language() const {
    return languageOverride_ ? *languageOverride_ : language::current();
}

void QuilAIUnifiedSettingsCard::setHasSavedAPIKey(bool saved) { ownKey_->setHasSavedAPIKey(saved); }

void QuilAIUnifiedSettingsCard::scheduleSync() {
    // The syncPending_ flag is handed to ui::runOnceOnNextPass along with the sync callback.
    ui::runOnceOnNextPass(this, syncPending_, [this] { sync(); });
}

void QuilAIUnifiedSettingsCard::sync() {
    // One list per pass, the same for every section.
    rows_ = QuilUnifiedCatalogBuilder::buildRows(catalogStore_.document(), catalogStore_.discoveredLocalModels(),
                                                 language());
    // The quick-picks card's setRows runs its own sync, which is why quickPicks_ is not among the
    // sync calls below.
    quickPicks_->setRows(rows_);
    browser_->setRows(rows_);
    advanced_->setRows(rows_);
    credits_->sync();
    browser_->sync();
    ownKey_->sync();
    advanced_->sync();
}

void QuilAIUnifiedSettingsCard::showEvent(QShowEvent* event) {
    QWidget::showEvent(event);
    // The account first, then the catalogue; never both at once. Whether anything is fetched is
    // the stores' decision.
    appearance_ = std::make_shared<int>(0);
    std::weak_ptr<int> task = appearance_;
    QPointer<QuilAIUnifiedSettingsCard> self(this);
    creditsStore_.refreshIfStale(kStaleSeconds, [self, task] {
        if (!self || task.expired()) return;
        self->catalogStore_.refresh(false, true);
    });
}

void QuilAIUnifiedSettingsCard::hideEvent(QHideEvent* event) {
    QWidget::hideEvent(event);
    // Dropping the token makes a pending credits callback skip the catalogue refresh.
    appearance_.reset();
}

}  // namespace quil
