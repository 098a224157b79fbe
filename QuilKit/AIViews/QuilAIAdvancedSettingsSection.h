#pragma once
// The AI settings card's advanced section: which catalogue the card works from (version, number
// of models, number of local models), a button that downloads the catalogue anew and looks for
// local models again, and the chat endpoint and model of the configuration typed by hand.
#include "QuilKit/AI/QuilAIConfig.h"
#include "QuilKit/Foundation/QuilObservable.h"
#include "QuilKit/Foundation/QuilLanguage.h"
#include "QuilKit/AIViews/QuilUnifiedModelRowItem.h"

#include <QWidget>

#include <cstddef>
#include <functional>
#include <optional>
#include <string>
#include <vector>

class QLabel;
class QLineEdit;

namespace quil {

class QuilAIModelCatalogStore;
class QuilAIUnifiedSettingsUIState;
class QuilAISettingsDisclosureCard;
class QuilButton;

// The host's configuration as the card reads and writes it.
struct QuilAIConfigBinding {
    std::function<QuilAIConfig()> get;
    std::function<void(const QuilAIConfig&)> set;
};

class QuilAIAdvancedSettingsSection : public QWidget {
    Q_OBJECT
public:
    // `language` none follows the interface language.
    QuilAIAdvancedSettingsSection(QuilAIUnifiedSettingsUIState& uiState, QuilAIModelCatalogStore& catalogStore,
                                  QuilAIConfigBinding config, std::optional<QuilLanguage> language = std::nullopt,
                                  QWidget* parent = nullptr);

    QuilLanguage language() const;
    // The card's rows; only their number is shown.
    void setRows(const std::vector<QuilUnifiedModelRowItem>& rows);
    // Shows the stores' and the configuration's current values now.
    void sync();

    // The parts (tests read and press them); the last four exist only while the section is open.
    QuilAISettingsDisclosureCard* disclosure() const { return disclosure_; }
    QLabel* statusLabel() const { return status_; }
    QuilButton* updateButton() const { return update_; }
    QLineEdit* endpointField() const { return endpoint_; }
    QLineEdit* modelField() const { return model_; }

private:
    QWidget* buildContent();
    std::string say(std::string_view en, std::string_view tr) const;
    void scheduleSync();

    QuilAIUnifiedSettingsUIState& uiState_;
    QuilAIModelCatalogStore& catalogStore_;
    QuilAIConfigBinding config_;
    std::optional<QuilLanguage> languageOverride_;
    std::size_t rowCount_ = 0;
    QuilSubscription storeSubscription_;
    QuilSubscription stateSubscription_;
    bool syncPending_ = false;

    QuilAISettingsDisclosureCard* disclosure_ = nullptr;
    QLabel* status_ = nullptr;
    QuilButton* update_ = nullptr;
    QLabel* heading_ = nullptr;
    QLabel* endpointLabel_ = nullptr;
    QLabel* modelLabel_ = nullptr;
    QLineEdit* endpoint_ = nullptr;
    QLineEdit* model_ = nullptr;
};

}  // namespace quil
