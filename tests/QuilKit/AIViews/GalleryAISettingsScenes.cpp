/*
 * Renders the AI settings widgets as gallery images, each in English and in Turkish. Each scene
 * builds its own catalogue store and, where needed, a fake credits account, and fills them by
 * running the main-actor queue until their completion callbacks fire. The widget edits a local
 * config through a binding whose getter and setter capture that config by reference. The widget is
 * placed on a ground background, sized, rendered and deleted inside the scene function, so it
 * never outlives the locals it binds to.
 */
#include "GalleryAISettingsScenes.h"

#include "FakeCreditsAccount.h"
#include "QuilKit/AI/QuilAIModelCatalogStore.h"
#include "QuilKit/Foundation/QuilMainActor.h"
#include "QuilKit/AIViews/QuilAIAdvancedSettingsSection.h"
#include "QuilKit/AIViews/QuilAIModelBrowser.h"
#include "QuilKit/AIViews/QuilAIOwnKeySection.h"
#include "QuilKit/AIViews/QuilAIUnifiedSettingsCard.h"
#include "QuilKit/AIViews/QuilAIModelSelection.h"
#include "QuilKit/AIViews/QuilAIQuickPicksCard.h"
#include "QuilKit/AIViews/QuilAIUnifiedSettingsUIState.h"
#include "QuilKit/Foundation/QuilText.h"
#include "QuilKit/UI/Look/QuilGroundBackground.h"
#include "QuilKit/AIViews/QuilUnifiedCatalogBuilder.h"

#include <QApplication>
#include <QVBoxLayout>

#include <chrono>
#include <functional>

using namespace quil;

namespace gallery {
namespace {
// The accent colour that every widget scene below is given.
const QColor kAccent(0x38, 0xE8, 0xFF);

// The built-in catalogue with one model a local Ollama server reports; nothing is downloaded.
class OfflineRegistry final : public QuilAIModelRegistry {
public:
    OfflineRegistry() : QuilAIModelRegistry(std::filesystem::temp_directory_path() / "hivelo-gallery-ai") {}
    // Returns what is stored now and never fetches, so the scenes stay offline.
    SyncResult syncIfNeeded(bool, std::stop_token) override {
        const auto now = loadCurrent();
        return {now.document, now.meta, false};
    }
    // Ignores its arguments and always reports the same single local model.
    std::vector<QuilAIDiscoveredLocalModel> discoverLocalModels(std::string_view, std::string_view,
                                                                std::stop_token) override {
        QuilAIDiscoveredLocalModel model;
        model.id = "ollama/qwen3:8b";
        model.providerId = "ollama";
        model.apiModelId = "qwen3:8b";
        model.displayName = "qwen3:8b";
        model.sizeBytes = 5'200'000'000;
        return {model};
    }
};

// Each round runs the default main-actor queue for up to 20 ms, then Qt events, until done or 10
// s. Three more rounds let work queued by the final callback run. A timeout is not reported, so
// the scene renders whatever state it reached.
void settle(const std::function<bool()>& done) {
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
    while (!done() && std::chrono::steady_clock::now() < deadline) {
        QuilMainActor::defaultQueue().runUntil(done, std::chrono::milliseconds(20));
        QApplication::processEvents();
    }
    for (int i = 0; i < 3; ++i) {
        QuilMainActor::defaultQueue().runReady();
        QApplication::processEvents();
    }
}

// The catalogue with the local model found, as after the card's first appearance.
void refreshCatalogue(QuilAIModelCatalogStore& catalog) {
    // Waits for the completion to set done; the lambda captures the local flag by reference.
    bool done = false;
    catalog.refresh(false, true, [&] { done = true; });
    settle([&] { return done; });
}

void signIn(credits_fake::Account& account) {
    // Gives 5250 units of available credit, at the profile helper's 1000 micros per unit.
    auto profile = credits_fake::profile(5'250'000);
    // A budget for this app with 12.5 of 50 credits spent today and 320 of 1000 this month.
    QuilAppBudgetStatus budget;
    budget.app = QuilCreditsAccountManager::currentAppName();
    budget.dailyLimitCredits = 50;
    budget.spentTodayCredits = 12.5;
    budget.monthlyLimitCredits = 1000;
    budget.spentMonthCredits = 320;
    profile.currentAppBudget = budget;
    // The token is set before the refresh, so the store finds a saved token and loads the scripted
    // profile.
    account.manager.setToken("tok");
    account.manager.setProfile(profile);
    bool done = false;
    account.store.refresh([&] { done = true; });
    settle([&] { return done; });
}

// `content` on the ground, `width` wide and as high as it needs.
QImage renderOnGround(QWidget* content, int width) {
    // The layout parents content to root, so deleting root also deletes content.
    auto* root = new QuilGroundBackground(kPalette);
    auto* layout = new QVBoxLayout(root);
    layout->setContentsMargins(16, 16, 16, 16);
    layout->addWidget(content);
    QApplication::processEvents();
    layout->activate();
    // Uses the layout's height for the given width when it has one. At 640 wide, the 16 px margins
    // leave the content 608 px. Otherwise the size hint's height is used.
    const int height = layout->hasHeightForWidth() ? layout->totalHeightForWidth(width)
                                                   : layout->totalSizeHint().height();
    root->setFixedSize(width, height);
    QApplication::processEvents();
    QImage image = render(*root);
    delete root;
    return image;
}

}  // namespace

// A signed-in account and a catalogue that includes the local model, so the card renders a
// balance, a budget and the model list.
QImage aiSettingsCardScene(QuilLanguage language) {
    credits_fake::Account account;
    signIn(account);
    OfflineRegistry registry;
    QuilAIModelCatalogStore catalog(registry);
    refreshCatalogue(catalog);
    QuilAIConfig config(QuilAIProvider::nivaroCredits);
    // The lambdas point at the local config, which is safe because renderOnGround deletes the card
    // before this function returns.
    QuilAIConfigBinding binding{[&] { return config; }, [&](const QuilAIConfig& c) { config = c; }};
    auto* card = new QuilAIUnifiedSettingsCard(binding, QuilAIOwnKeyHost{}, kAccent, language, account.store, catalog);
    return renderOnGround(card, 640);
}

QImage aiModelBrowserScene(QuilLanguage language) {
    OfflineRegistry registry;
    QuilAIModelCatalogStore catalog(registry);
    refreshCatalogue(catalog);
    QuilAIUnifiedSettingsUIState uiState;
    uiState.setShowAllModels(true);
    uiState.setSelectedCategory(QuilAIModelFilterCategory::all);
    // Rows come from the catalogue document plus the discovered local models.
    auto rows = QuilUnifiedCatalogBuilder::buildRows(catalog.document(), catalog.discoveredLocalModels(), language, 16);
    // The second row is the one in use.
    QuilAIConfig config(QuilAIProvider::nivaroCredits);
    // With fewer than two rows, the default config stays and no row is in use.
    if (rows.size() > 1) config = QuilAIModelSelection::applyModelSelection(rows[1], config, catalog.document());
    QuilAIConfigBinding binding{[&] { return config; }, [&](const QuilAIConfig& c) { config = c; }};
    auto* browser = new QuilAIModelBrowser(uiState, catalog, binding, kAccent, language);
    browser->setRows(std::move(rows));
    return renderOnGround(browser, 640);
}

// No sign-in or catalogue refresh; the host reports a saved key and stubs every callback to
// succeed.
QImage aiOwnKeyScene(QuilLanguage language) {
    credits_fake::Account account;
    OfflineRegistry registry;
    QuilAIModelCatalogStore catalog(registry);
    QuilAIUnifiedSettingsUIState uiState;
    uiState.setShowOwnKeySection(true);
    // The feedback text is chosen by language from the English and Turkish strings given.
    uiState.setApiKeyFeedback(quilText("API key saved.", "API anahtarı kaydedildi.", std::nullopt, language));
    QuilAIConfig config(QuilAIProvider::openAI);
    QuilAIConfigBinding binding{[&] { return config; }, [&](const QuilAIConfig& c) { config = c; }};
    QuilAIOwnKeyHost host;
    host.hasSavedAPIKey = true;
    host.saveAPIKey = [](const std::string&, const std::string&) { return true; };
    host.clearAPIKey = [] { return true; };
    host.connectPemrose = [] {};
    auto* section = new QuilAIOwnKeySection(uiState, account.store, catalog, binding, host, kAccent, language);
    return renderOnGround(section, 640);
}

QImage aiAdvancedSettingsScene(QuilLanguage language) {
    // The store shows the built-in catalogue and never asks the registry unless refreshed.
    QuilAIModelRegistry registry(std::filesystem::temp_directory_path() / "hivelo-gallery-ai");
    QuilAIModelCatalogStore catalog(registry);
    QuilAIUnifiedSettingsUIState uiState;
    uiState.setShowAdvancedSettings(true);
    // A hand-edited model; the endpoint cleared, so its placeholder shows.
    QuilAIConfig config(QuilAIProvider::openAI, std::string(), std::string("gpt-4.1-mini "));
    QuilAIConfigBinding binding{[&] { return config; }, [&](const QuilAIConfig& c) { config = c; }};

    auto* root = new QuilGroundBackground(kPalette);
    auto* layout = new QVBoxLayout(root);
    layout->setContentsMargins(16, 16, 16, 16);
    auto* section = new QuilAIAdvancedSettingsSection(uiState, catalog, binding, language);
    // Rows from the built-in document only, with no local models.
    section->setRows(QuilUnifiedCatalogBuilder::buildRows(catalog.document(), {}, language, 16));
    layout->addWidget(section);
    // The stretch keeps the section at the top of the fixed 560×230 root.
    layout->addStretch(1);
    root->setFixedSize(560, 230);
    QApplication::processEvents();
    QImage image = render(*root);
    delete root;
    return image;
}

// Rows are built by hand instead of from the catalogue, so the picks stay fixed.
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
    config = QuilAIModelSelection::applyModelSelection(rows[1], config, catalog.document());

    auto* root = new QuilGroundBackground(kPalette);
    auto* layout = new QVBoxLayout(root);
    layout->setContentsMargins(16, 16, 16, 16);
    auto* card = new QuilAIQuickPicksCard(catalog, binding, kAccent, language);
    card->setRows(std::move(rows));
    layout->addWidget(card);
    layout->addStretch(1);
    // A fixed size, with the stretch above leaving the card at the top.
    root->setFixedSize(560, 330);
    QApplication::processEvents();
    QImage image = render(*root);
    delete root;
    return image;
}

// Every scene is rendered when the list is built, in list order. The "-tr" names hold the Turkish
// renders.
std::vector<Scene> aiSettingsScenes() {
    return {
        {"ai-settings-card", aiSettingsCardScene(QuilLanguage::en)},
        {"ai-settings-card-tr", aiSettingsCardScene(QuilLanguage::tr)},
        {"ai-settings-browser", aiModelBrowserScene(QuilLanguage::en)},
        {"ai-settings-browser-tr", aiModelBrowserScene(QuilLanguage::tr)},
        {"ai-settings-own-key", aiOwnKeyScene(QuilLanguage::en)},
        {"ai-settings-own-key-tr", aiOwnKeyScene(QuilLanguage::tr)},
        {"ai-settings-quick-picks", aiQuickPicksScene(QuilLanguage::en)},
        {"ai-settings-quick-picks-tr", aiQuickPicksScene(QuilLanguage::tr)},
        {"ai-settings-advanced", aiAdvancedSettingsScene(QuilLanguage::en)},
        {"ai-settings-advanced-tr", aiAdvancedSettingsScene(QuilLanguage::tr)},
    };
}

}  // namespace gallery
