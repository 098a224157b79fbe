#pragma once
// The kit's AI settings card: the credits account with its budgets, the quick model choice, the
// model browser, the own key and provider, and the catalogue's sync with a manual endpoint, one
// under the other. It edits the host's configuration only through the binding and hands key text
// to the host only through its callbacks. Each time it comes on screen it refreshes an account
// older than five minutes and then the catalogue, one after the other.
#include "QuilKit/Foundation/QuilObservable.h"
#include "QuilKit/Foundation/QuilLanguage.h"
#include "QuilKit/AIViews/QuilAIAdvancedSettingsSection.h"
#include "QuilKit/AIViews/QuilAIOwnKeySection.h"
#include "QuilKit/AIViews/QuilAIUnifiedSettingsUIState.h"
#include "QuilKit/AIViews/QuilUnifiedModelRowItem.h"

#include <QColor>
#include <QWidget>

#include <memory>
#include <optional>
#include <vector>

namespace quil {

class QuilAICreditsAndBudgetSection;
class QuilAIModelBrowser;
class QuilAIModelCatalogStore;
class QuilAIQuickPicksCard;
class QuilCreditsAccountStore;
class QuilPasteboard;

class QuilAIUnifiedSettingsCard : public QWidget {
    Q_OBJECT
public:
    static constexpr double kStaleSeconds = 300;

    // `language` none follows the interface language; `pasteboard` none is the desktop's.
    QuilAIUnifiedSettingsCard(QuilAIConfigBinding config, QuilAIOwnKeyHost host, QColor accentColor,
                              std::optional<QuilLanguage> language, QuilCreditsAccountStore& creditsStore,
                              QuilAIModelCatalogStore& catalogStore, QuilPasteboard* pasteboard = nullptr,
                              QWidget* parent = nullptr);
    ~QuilAIUnifiedSettingsCard() override;

    QuilLanguage language() const;
    QuilAIUnifiedSettingsUIState& uiState() { return uiState_; }
    // The rows every section was given at the last sync.
    const std::vector<QuilUnifiedModelRowItem>& rows() const { return rows_; }
    // The host's new answer to whether it keeps a key; the interface state stays as it is.
    void setHasSavedAPIKey(bool saved);
    // Builds the rows from the catalogue store and hands them and the configuration to the sections.
    void sync();

    QuilAICreditsAndBudgetSection* creditsSection() const { return credits_; }
    QuilAIQuickPicksCard* quickPicks() const { return quickPicks_; }
    QuilAIModelBrowser* modelBrowser() const { return browser_; }
    QuilAIOwnKeySection* ownKeySection() const { return ownKey_; }
    QuilAIAdvancedSettingsSection* advancedSection() const { return advanced_; }

protected:
    void showEvent(QShowEvent* event) override;
    void hideEvent(QHideEvent* event) override;

private:
    void scheduleSync();

    QuilAIConfigBinding config_;
    std::optional<QuilLanguage> languageOverride_;
    QuilCreditsAccountStore& creditsStore_;
    QuilAIModelCatalogStore& catalogStore_;
    QuilAIUnifiedSettingsUIState uiState_;
    std::vector<QuilUnifiedModelRowItem> rows_;
    // The appearance task: raised on every appearance and disappearance, so a task whose card left
    // the screen does not go on to its next step.
    std::shared_ptr<int> appearance_ = std::make_shared<int>(0);
    QuilSubscription catalogSubscription_;
    QuilSubscription stateSubscription_;
    bool syncPending_ = false;

    QuilAICreditsAndBudgetSection* credits_ = nullptr;
    QuilAIQuickPicksCard* quickPicks_ = nullptr;
    QuilAIModelBrowser* browser_ = nullptr;
    QuilAIOwnKeySection* ownKey_ = nullptr;
    QuilAIAdvancedSettingsSection* advanced_ = nullptr;
};

}  // namespace quil
