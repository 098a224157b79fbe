#pragma once
// The AI settings card's own-key section: three tiles choose the provider (the credits gateway,
// an OpenAI-compatible endpoint with the user's own key, a local Ollama server). Under the own-key
// tile the key is typed, handed to the host to store and cleared again; under the credits tile a
// line says whether the account already covers it. The card never keeps or shows a key itself.
#include "QuilKit/AI/QuilAIProvider.h"
#include "QuilKit/Foundation/QuilObservable.h"
#include "QuilKit/Foundation/QuilLanguage.h"
#include "QuilKit/AIViews/QuilAIAdvancedSettingsSection.h"

#include <QAbstractButton>
#include <QColor>
#include <QWidget>

#include <functional>
#include <optional>
#include <string>
#include <vector>

class QLabel;
class QLineEdit;

namespace quil {

class QuilAIModelCatalogStore;
class QuilAISettingsDisclosureCard;
class QuilAIUnifiedSettingsUIState;
class QuilButton;
class QuilCreditsAccountStore;
class QuilSymbolGlyph;

// What the host does with the own key.
struct QuilAIOwnKeyHost {
    // Whether the host keeps a key now.
    bool hasSavedAPIKey = false;
    // Stores the trimmed key for the endpoint the configuration names while it is saved (the key
    // goes only there, see QuilAIModelSelection::ownKeyApplies); true when it was stored.
    std::function<bool(const std::string& key, const std::string& endpointURL)> saveAPIKey;
    // Removes the stored key; true when it is gone. None: no clear button.
    std::function<bool()> clearAPIKey;
    // None: no "Connect Pemrose" button.
    std::function<void()> connectPemrose;
};

// One provider tile: symbol, check mark when chosen, title and subtitle.
class QuilAIProviderTile : public QAbstractButton {
    Q_OBJECT
public:
    QuilAIProviderTile(QuilAIProvider provider, std::string symbol, QColor accentColor, QWidget* parent = nullptr);
    QuilAIProvider provider() const { return provider_; }
    void setContent(QString title, QString subtitle, bool selected);
    QString title() const { return title_; }
    QString subtitle() const { return subtitle_; }
    bool isSelected() const { return selected_; }
    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

protected:
    void paintEvent(QPaintEvent* event) override;
    bool hitButton(const QPoint& pos) const override;

private:
    QuilAIProvider provider_;
    std::string symbol_;
    QColor accent_;
    QString title_, subtitle_;
    bool selected_ = false;
};

class QuilAIOwnKeySection : public QWidget {
    Q_OBJECT
public:
    // `language` none follows the interface language.
    QuilAIOwnKeySection(QuilAIUnifiedSettingsUIState& uiState, QuilCreditsAccountStore& creditsStore,
                        QuilAIModelCatalogStore& catalogStore, QuilAIConfigBinding config, QuilAIOwnKeyHost host,
                        QColor accentColor, std::optional<QuilLanguage> language = std::nullopt,
                        QWidget* parent = nullptr);

    QuilLanguage language() const;
    // The host's new answer to whether it keeps a key.
    void setHasSavedAPIKey(bool saved);
    // Shows the state's, the stores' and the configuration's current values now.
    void sync();

    // The provider's default endpoint and model, the feedback dropped, and the browser's category
    // set to the provider's (the installed models for Ollama when any were found).
    void selectProvider(QuilAIProvider provider);
    // The typed key, trimmed, to the host; the field is emptied only when the host stored it.
    void saveKey();
    void clearKey();
    // Whether the last feedback reports a failure (drawn in the danger colour).
    bool feedbackIsError() const { return feedbackIsError_; }

    // The parts (tests read and press them); all but the first exist only while the section is open.
    QuilAISettingsDisclosureCard* disclosure() const { return disclosure_; }
    QLabel* introLabel() const { return intro_; }
    QuilButton* connectPemroseButton() const { return pemrose_; }
    const std::vector<QuilAIProviderTile*>& providerTiles() const { return tiles_; }
    QWidget* keyBlock() const { return keyBlock_; }
    QLabel* keyHeaderLabel() const { return keyHeader_; }
    QWidget* savedBadge() const { return savedBadge_; }
    QLineEdit* keyField() const { return keyField_; }
    QuilButton* saveButton() const { return save_; }
    QuilButton* clearButton() const { return clear_; }
    QLabel* feedbackLabel() const { return feedback_; }
    QWidget* creditsLine() const { return creditsLine_; }
    QuilSymbolGlyph* creditsSymbol() const { return creditsSymbol_; }
    QLabel* creditsLabel() const { return creditsText_; }

private:
    QWidget* buildContent();
    std::string say(std::string_view en, std::string_view tr) const;
    void scheduleSync();

    QuilAIUnifiedSettingsUIState& uiState_;
    QuilCreditsAccountStore& creditsStore_;
    QuilAIModelCatalogStore& catalogStore_;
    QuilAIConfigBinding config_;
    QuilAIOwnKeyHost host_;
    QColor accent_;
    std::optional<QuilLanguage> languageOverride_;
    bool feedbackIsError_ = false;
    QuilSubscription stateSubscription_;
    QuilSubscription creditsSubscription_;
    bool syncPending_ = false;

    QuilAISettingsDisclosureCard* disclosure_ = nullptr;
    QLabel* intro_ = nullptr;
    QuilButton* pemrose_ = nullptr;
    std::vector<QuilAIProviderTile*> tiles_;
    QWidget* keyBlock_ = nullptr;
    QLabel* keyHeader_ = nullptr;
    QWidget* savedBadge_ = nullptr;
    QLabel* savedText_ = nullptr;
    QLineEdit* keyField_ = nullptr;
    QuilButton* save_ = nullptr;
    QuilButton* clear_ = nullptr;
    QLabel* feedback_ = nullptr;
    QWidget* creditsLine_ = nullptr;
    QuilSymbolGlyph* creditsSymbol_ = nullptr;
    QLabel* creditsText_ = nullptr;
};

}  // namespace quil
