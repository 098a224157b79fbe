#pragma once
// The AI settings card's interface state: search text and category of the model browser, the
// typed key and its feedback, and which sections are open. It outlives redraws of the card and
// starts afresh when the card is made again.
#include "QuilKit/UI/Language/QuilLanguageAwareUIState.h"
#include "QuilKit/AIViews/QuilUnifiedModelRowItem.h"

#include <optional>
#include <string>

namespace quil {

class QuilAIUnifiedSettingsUIState : public QuilLanguageAwareUIState {
public:
    QuilPublished<QuilAIUnifiedSettingsUIState, std::string> searchQuery{objectWillChange, {}};
    QuilPublished<QuilAIUnifiedSettingsUIState, QuilAIModelFilterCategory> selectedCategory{
        objectWillChange, QuilAIModelFilterCategory::all};
    QuilPublished<QuilAIUnifiedSettingsUIState, std::string> apiKeyInput{objectWillChange, {}};
    QuilPublished<QuilAIUnifiedSettingsUIState, std::optional<std::string>> apiKeyFeedback{objectWillChange,
                                                                                           std::nullopt};
    QuilPublished<QuilAIUnifiedSettingsUIState, bool> showBudgetEditor{objectWillChange, false};
    QuilPublished<QuilAIUnifiedSettingsUIState, bool> showAllModels{objectWillChange, false};
    QuilPublished<QuilAIUnifiedSettingsUIState, bool> showOwnKeySection{objectWillChange, false};
    QuilPublished<QuilAIUnifiedSettingsUIState, bool> showAdvancedSettings{objectWillChange, false};

    // The card's controls write through these; an equal value announces nothing.
    void setSearchQuery(std::string value) { assign(searchQuery, std::move(value)); }
    void setSelectedCategory(QuilAIModelFilterCategory value) { assign(selectedCategory, value); }
    void setApiKeyInput(std::string value) { assign(apiKeyInput, std::move(value)); }
    void setApiKeyFeedback(std::optional<std::string> value) { assign(apiKeyFeedback, std::move(value)); }
    void setShowBudgetEditor(bool value) { assign(showBudgetEditor, value); }
    void setShowAllModels(bool value) { assign(showAllModels, value); }
    void setShowOwnKeySection(bool value) { assign(showOwnKeySection, value); }
    void setShowAdvancedSettings(bool value) { assign(showAdvancedSettings, value); }

private:
    template <class T>
    void assign(QuilPublished<QuilAIUnifiedSettingsUIState, T>& field, T value) {
        if (!(field.value() == value)) field.set(std::move(value));
    }
};

}  // namespace quil
