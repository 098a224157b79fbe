/*
 * Renders two AI settings widgets into images for the gallery, each in the language it is given.
 * Each scene builds a model registry under a temporary directory, a catalogue store over it, and a
 * config that lives in a local variable. A binding reaches that config through getter and setter
 * lambdas. The widget is then placed on a ground background with 16-pixel margins, the size is
 * fixed, pending events are flushed and the result is rendered. aiSettingsScenes calls each scene
 * once in English and once in Turkish and pairs every image with its name.
 */
#include "GalleryAISettingsScenes.h"

#include "QuilKit/AI/QuilAIModelCatalogStore.h"
#include "QuilKit/UI/QuilAIAdvancedSettingsSection.h"
#include "QuilKit/UI/QuilAIModelSelection.h"
#include "QuilKit/UI/QuilAIQuickPicksCard.h"
#include "QuilKit/UI/QuilAIUnifiedSettingsUIState.h"
#include "QuilKit/UI/QuilGroundBackground.h"
#include "QuilKit/UI/QuilUnifiedCatalogBuilder.h"

#include <QApplication>
#include <QVBoxLayout>

using namespace quil;

namespace gallery {
namespace {
const QColor kAccent(0x38, 0xE8, 0xFF);
}  // namespace

QImage aiAdvancedSettingsScene(QuilLanguage language) {
    // The store shows the built-in catalogue and never asks the registry unless refreshed.
    QuilAIModelRegistry registry(std::filesystem::temp_directory_path() / "hivelo-gallery-ai");
    QuilAIModelCatalogStore catalog(registry);
    QuilAIUnifiedSettingsUIState uiState;
    uiState.setShowAdvancedSettings(true);
    // A hand-edited model; the endpoint cleared, so its placeholder shows.
    QuilAIConfig config(QuilAIProvider::openAI, std::string(), std::string("gpt-4.1-mini "));
    // Both lambdas capture config by reference, so whatever the widget writes through the setter
    // is what the getter returns next. The binding must not outlive this function.
    QuilAIConfigBinding binding{[&] { return config; }, [&](const QuilAIConfig& c) { config = c; }};

    auto* root = new QuilGroundBackground(kPalette);
    auto* layout = new QVBoxLayout(root);
    layout->setContentsMargins(16, 16, 16, 16);
    auto* section = new QuilAIAdvancedSettingsSection(uiState, catalog, binding, language);
    // The rows come straight from the store's catalogue document, with an empty second argument
    // and the scene's language.
    section->setRows(QuilUnifiedCatalogBuilder::buildRows(catalog.document(), {}, language, 16));
    layout->addWidget(section);
    layout->addStretch(1);
    root->setFixedSize(560, 230);
    // Flushing the event queue lets pending layout and polish work finish before the widget is
    // drawn.
    QApplication::processEvents();
    QImage image = render(*root);
    // The root is the Qt parent of the layout and every widget in it, so deleting it frees them
    // all.
    delete root;
    return image;
}

QImage aiQuickPicksScene(QuilLanguage language) {
    QuilAIModelRegistry registry(std::filesystem::temp_directory_path() / "hivelo-gallery-ai");
    QuilAIModelCatalogStore catalog(registry);
    QuilAIConfig config(QuilAIProvider::openAI);
    QuilAIConfigBinding binding{[&] { return config; }, [&](const QuilAIConfig& c) { config = c; }};
    // One row for each pick, the fast one in use.
    auto make = [](std::string id, std::string apiId, std::string provider, std::string name, bool local) {
        QuilUnifiedModelRowItem row;
        row.id = std::move(id);
        row.apiModelId = std::move(apiId);
        row.providerId = std::move(provider);
        row.displayName = std::move(name);
        row.isLocal = row.isInstalledLocally = local;
        return row;
    };
    std::vector<QuilUnifiedModelRowItem> rows{
        make("nivaro/nivaro-auto", "nivaro-auto", "nivaro", "Nivaro Auto (Smart Cost Router)", false),
        make("openai/gpt-5-mini", "gpt-5-mini", "openai", "GPT-5 mini", false),
        make("anthropic/claude-sonnet-4-5", "claude-sonnet-4-5", "anthropic", "Claude Sonnet 4.5", false),
        make("ollama/qwen3:8b", "qwen3:8b", "ollama", "Qwen3 8B", true)};
    // Only the first row is flagged as managed.
    rows[0].isNivaroManaged = true;
    // The GPT-5 mini row is applied to the config before the card exists, so the card reads it
    // through the binding as the model in use.
    config = QuilAIModelSelection::applyModelSelection(rows[1], config, catalog.document());

    auto* root = new QuilGroundBackground(kPalette);
    auto* layout = new QVBoxLayout(root);
    layout->setContentsMargins(16, 16, 16, 16);
    auto* card = new QuilAIQuickPicksCard(catalog, binding, kAccent, language);
    // The rows are moved into the card and are not used again here.
    card->setRows(std::move(rows));
    layout->addWidget(card);
    layout->addStretch(1);
    root->setFixedSize(560, 330);
    QApplication::processEvents();
    QImage image = render(*root);
    delete root;
    return image;
}

std::vector<Scene> aiSettingsScenes() {
    return {
        {"ai-settings-quick-picks", aiQuickPicksScene(QuilLanguage::en)},
        {"ai-settings-quick-picks-tr", aiQuickPicksScene(QuilLanguage::tr)},
        {"ai-settings-advanced", aiAdvancedSettingsScene(QuilLanguage::en)},
        {"ai-settings-advanced-tr", aiAdvancedSettingsScene(QuilLanguage::tr)},
    };
}

}  // namespace gallery
