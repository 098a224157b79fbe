// Sections of the AI settings card: the quick model choice (tiles, selection, active badge) and
// the advanced section (catalogue status line, the forced update that cannot be pressed while a
// sync runs, the hand-typed endpoint and model).
#include "CreditsViewsTestSupport.h"
#include "QuilKit/AI/QuilAIModelCatalogStore.h"
#include "QuilKit/AIViews/QuilAIAdvancedSettingsSection.h"
#include "QuilKit/AIViews/QuilAIQuickPicksCard.h"
#include "QuilKit/AIViews/QuilAISettingsDisclosureCard.h"
#include "QuilKit/AIViews/QuilAIUnifiedSettingsUIState.h"
#include "QuilKit/UI/Look/QuilButton.h"

#include <QLabel>
#include <QLineEdit>
#include <QTest>

#include <condition_variable>
#include <mutex>

using namespace quil;

namespace {

// A registry whose sync waits until the test opens its gate.
class GatedRegistry final : public QuilAIModelRegistry {
public:
    using QuilAIModelRegistry::QuilAIModelRegistry;
    // Snapshot that loadCurrent hands back and that each sync result is built from; the fixture
    // sets its catalogue version before any section exists, so a refresh has a version to report.
    Current current;
    // Returned by discoverLocalModels whatever its arguments; the fixture puts one default entry
    // here, which the status line counts as "1 local installed" after a refresh.
    std::vector<QuilAIDiscoveredLocalModel> local;

    Current loadCurrent() override { return current; }
    // Records the force flag before blocking, so a test can see that a sync has started (forced()
    // is non-empty) while it is still held at the gate; the result is always current's document
    // and meta with false as its third field.
    SyncResult syncIfNeeded(bool force, std::stop_token stop) override {
        std::unique_lock lock(mutex_);
        forced_.push_back(force);
        // The stop_token overload of condition_variable_any::wait also returns when a stop is
        // requested, so a sync can end even if the gate is never opened.
        gate_.wait(lock, stop, [&] { return open_; });
        return {current.document, current.meta, false};
    }
    std::vector<QuilAIDiscoveredLocalModel> discoverLocalModels(std::string_view, std::string_view,
                                                                std::stop_token) override {
        return local;
    }
    // Sets the flag under the mutex before waking the waiters, so a sync that has not yet reached
    // its wait still sees the gate open; once opened it stays open for every later sync of this
    // registry.
    void open() {
        std::lock_guard lock(mutex_);
        open_ = true;
        gate_.notify_all();
    }
    // Returns a copy taken under the lock, because the sync thread may append to the list while
    // the test thread reads it.
    std::vector<bool> forced() {
        std::lock_guard lock(mutex_);
        return forced_;
    }

private:
    std::mutex mutex_;
    std::condition_variable_any gate_;
    bool open_ = false;
    std::vector<bool> forced_;
};

// Fixture shared by the section tests: a gated registry, a catalogue store built on it, the UI
// state and a configuration that bindings read and write.
class AISettingsSectionTest : public credits_fake::CreditsViewTest {
protected:
    // One discovered local model makes the status line's local count differ from the zero shown
    // before any refresh.
    AISettingsSectionTest() {
        registry.current.document.catalogVersion = "2026.05-r3";
        registry.local = {QuilAIDiscoveredLocalModel{}};
    }
    // Each binding write replaces the fixture's config and bumps writes, so a test can prove that
    // merely opening or closing the section writes nothing; the 42 default rows give the "42
    // models" figure.
    std::unique_ptr<QuilAIAdvancedSettingsSection> makeSection(QuilLanguage language = QuilLanguage::en) {
        QuilAIConfigBinding binding{[this] { return config; }, [this](const QuilAIConfig& c) {
                                        config = c;
                                        ++writes;
                                    }};
        auto section = std::make_unique<QuilAIAdvancedSettingsSection>(uiState, catalog, binding, language);
        section->setRows(std::vector<QuilUnifiedModelRowItem>(42));
        return section;
    }

    // Members are built in declaration order, so the registry must come before the catalogue store
    // that is constructed from it.
    GatedRegistry registry{home.cacheHome() / "ai"};
    QuilAIModelCatalogStore catalog{registry};
    QuilAIUnifiedSettingsUIState uiState;
    // Starting configuration: local provider with an explicit endpoint and model, which the field
    // tests read back as the initial texts.
    QuilAIConfig config{QuilAIProvider::ollamaLocal, std::string("http://127.0.0.1:11434/api/chat"),
                        std::string("llama3.2")};
    int writes = 0;
};

// Builds a row with only the fields the quick picks read; local and installed default to false.
QuilUnifiedModelRowItem row(std::string id, std::string apiModelId, std::string provider, std::string name,
                            bool local = false, bool installed = false) {
    QuilUnifiedModelRowItem item;
    item.id = std::move(id);
    item.apiModelId = std::move(apiModelId);
    item.providerId = std::move(provider);
    item.displayName = std::move(name);
    item.isLocal = local;
    item.isInstalledLocally = installed;
    return item;
}

// Card ids and display names are fixed here, and the card is expected to sort them into picks by
// their contents.
TEST_F(AISettingsSectionTest, QuickPicksShowTilesForFoundRowsAndApplyTheChosenOne) {
    // A configuration with no model, so no tile starts selected.
    config = QuilAIConfig(QuilAIProvider::openAI, std::string(aiProvider::openAIChatCompletionsURL), std::string());
    QuilAIConfigBinding binding{[this] { return config; }, [this](const QuilAIConfig& c) { config = c; }};
    // This binding does not count writes; only the resulting config is checked.
    QuilAIQuickPicksCard card(catalog, binding, QColor(0x38, 0xE8, 0xFF), QuilLanguage::en);
    // The managed flag is what makes this row the automatic pick.
    auto managed = row("nivaro/nivaro-auto", "nivaro-auto", "nivaro", "Nivaro Auto Router");
    managed.isNivaroManaged = true;
    card.setRows({managed, row("google/gemini-2.5-flash", "gemini-2.5-flash", "google", "Gemini Flash"),
                  row("ollama/llama3.2", "llama3.2", "ollama", "Llama 3.2", true, false)});
    using Pick = QuilAIQuickPicksCard::Pick;
    // No capable model in the rows: that tile is left out and the local one takes its place.
    EXPECT_EQ(card.picks(), (std::vector{Pick::automatic, Pick::fastAndEconomical, Pick::freeLocal}));
    // Three tiles, one per pick, in the order picks() reports.
    ASSERT_EQ(card.tiles().size(), 3u);
    // With no model configured, the badge names the automatic pick instead of staying blank.
    EXPECT_EQ(card.activeBadge()->text().toStdString(), "Active: Nivaro Auto");
    // A local row that is not installed is still offered, marked with the offline badge.
    auto* local = card.tiles()[2];
    EXPECT_EQ(local->shownBadge().toStdString(), "Offline");
    EXPECT_EQ(local->modelName().toStdString(), "Llama 3.2");

    // Choosing a tile keeps the provider and endpoint and replaces only the model with the row's
    // apiModelId.
    card.tiles()[1]->click();
    EXPECT_EQ(config, QuilAIConfig(QuilAIProvider::openAI, std::string(aiProvider::openAIChatCompletionsURL),
                                   std::string("gemini-2.5-flash")));
    EXPECT_TRUE(card.tiles()[1]->isSelected());
    EXPECT_EQ(card.tiles()[1]->shownBadge().toStdString(), "✓ Selected");
    EXPECT_FALSE(card.tiles()[0]->isSelected());
    EXPECT_EQ(card.activeBadge()->text().toStdString(), "Active: Gemini Flash");

    // The local tile switches provider as well as model.
    local->click();
    EXPECT_EQ(config.provider, QuilAIProvider::ollamaLocal);
    EXPECT_TRUE(card.tiles()[2]->isSelected());

    // A model no row names is shown as configured.
    config.model = "my-own-model";
    // sync() reads the binding again; a model matching no row selects no tile and the badge shows
    // the raw model string.
    card.sync();
    EXPECT_EQ(card.activeBadge()->text().toStdString(), "Active: my-own-model");
    for (auto* tile : card.tiles()) EXPECT_FALSE(tile->isSelected());
}

// The section is built lazily: nothing exists before the first opening, and the content is hidden
// rather than destroyed on close.
TEST_F(AISettingsSectionTest, OpensOnlyThroughItsHeaderAndShowsContentOnlyWhileOpen) {
    auto section = makeSection();
    EXPECT_EQ(section->disclosure()->title().toStdString(), "Advanced settings (Catalog sync & manual endpoint)");
    EXPECT_FALSE(section->disclosure()->isExpanded());
    EXPECT_EQ(section->statusLabel(), nullptr) << "nothing is built before the first opening";
    section->disclosure()->header()->click();
    // The header click updates the shared UI state at once; the content appears only after the
    // event queue is flushed.
    EXPECT_TRUE(uiState.showAdvancedSettings());
    flush();
    QLabel* status = section->statusLabel();
    ASSERT_NE(status, nullptr);
    EXPECT_TRUE(status->isVisibleTo(section.get()));
    section->disclosure()->header()->click();
    flush();
    EXPECT_FALSE(uiState.showAdvancedSettings());
    // Closed, the content is hidden and kept for the next opening.
    EXPECT_FALSE(status->isVisibleTo(section.get()));
    section->disclosure()->header()->click();
    flush();
    // The same label object comes back, showing that reopening reuses the built content.
    EXPECT_EQ(section->statusLabel(), status);
    EXPECT_TRUE(status->isVisibleTo(section.get()));
    // Opening and closing never wrote the configuration.
    EXPECT_EQ(writes, 0);
}

// The status line joins the catalogue version, the number of rows given to the section and the
// number of discovered local models, and rebuilds when the store changes.
TEST_F(AISettingsSectionTest, StatusLineCountsCardRowsAndLocalModelsAndFollowsTheStore) {
    uiState.setShowAdvancedSettings(true);
    auto section = makeSection();
    // The built-in catalogue until the first refresh.
    EXPECT_EQ(section->statusLabel()->text().toStdString(),
              catalog.document().catalogVersion + " \u00B7 42 models \u00B7 0 local installed");

    // Opening the gate first lets the refresh's sync return at once instead of blocking.
    registry.open();
    bool done = false;
    // The completion callback sets done; settle waits for it before the label is read.
    catalog.refresh(false, true, [&] { done = true; });
    ASSERT_TRUE(settle([&] { return done; }));
    flush();
    // After the refresh the version comes from the registry's document and the local count from
    // discoverLocalModels.
    EXPECT_EQ(section->statusLabel()->text().toStdString(), "2026.05-r3 \u00B7 42 models \u00B7 1 local installed");

    // A section made after the refresh starts with the refreshed figures, with Turkish words and
    // the same separators.
    auto turkish = makeSection(QuilLanguage::tr);
    EXPECT_EQ(turkish->statusLabel()->text().toStdString(), "2026.05-r3 \u00B7 42 model \u00B7 1 yerel yüklü");
}

// The update button starts a forced sync and stays disabled, with a spinner, until the store stops
// syncing.
TEST_F(AISettingsSectionTest, UpdateForcesARefreshAndIsDisabledWithASpinnerWhileSyncing) {
    uiState.setShowAdvancedSettings(true);
    auto section = makeSection();
    QuilButton* update = section->updateButton();
    EXPECT_EQ(update->text().toStdString(), "Update Model List");
    EXPECT_EQ(update->symbolName(), "arrow.triangle.2.circlepath");
    EXPECT_TRUE(update->isEnabled());
    EXPECT_FALSE(update->showsActivity());

    // The click's sync records force=true and then blocks at the closed gate, so the store is
    // still syncing when the checks run.
    update->click();
    ASSERT_TRUE(settle([&] { return !registry.forced().empty(); }));
    flush();
    EXPECT_TRUE(catalog.isSyncing());
    EXPECT_FALSE(update->isEnabled());
    EXPECT_TRUE(update->showsActivity());
    // A disabled button ignores the click, so the registry still holds just the one forced call.
    update->click();  // disabled: no second refresh
    EXPECT_EQ(registry.forced(), std::vector<bool>{true});

    // Releasing the gate lets the sync finish; settle waits for the store to report it done.
    registry.open();
    ASSERT_TRUE(settle([&] { return !catalog.isSyncing(); }));
    flush();
    EXPECT_TRUE(update->isEnabled());
    EXPECT_FALSE(update->showsActivity());
}

// Each keystroke writes through the binding with the text as it stands, and sync() pulls changes
// made elsewhere back into the fields.
TEST_F(AISettingsSectionTest, FieldsEditTheConfigurationExactlyAsTypedAndShowItsChanges) {
    uiState.setShowAdvancedSettings(true);
    auto section = makeSection();
    QLineEdit* model = section->modelField();
    QLineEdit* endpoint = section->endpointField();
    EXPECT_EQ(model->text().toStdString(), "llama3.2");
    EXPECT_EQ(model->placeholderText().toStdString(), "llama3.2");

    // A trailing space is kept, and editing the model leaves provider and endpoint untouched.
    QTest::keyClicks(model, " ");
    EXPECT_EQ(config.model, "llama3.2 ");  // not trimmed
    EXPECT_EQ(config.provider, QuilAIProvider::ollamaLocal);
    EXPECT_EQ(config.endpointURL, "http://127.0.0.1:11434/api/chat");

    // Clearing the endpoint stores an empty string; the provider's default stays only as
    // placeholder text.
    endpoint->selectAll();
    QTest::keyClick(endpoint, Qt::Key_Delete);
    EXPECT_EQ(config.endpointURL, "");  // the default is only a placeholder
    EXPECT_EQ(endpoint->placeholderText().toStdString(), "http://127.0.0.1:11434/api/chat");
    EXPECT_EQ(config.model, "llama3.2 ");

    // A change from elsewhere (a provider tile) shows as text, with the new provider's placeholders.
    config = QuilAIConfig(QuilAIProvider::openAI);
    // After an outside change to an OpenAI configuration, sync() fills both fields with that
    // provider's defaults, and the placeholders follow the new provider.
    section->sync();
    EXPECT_EQ(endpoint->text().toStdString(), std::string(aiProvider::openAIChatCompletionsURL));
    EXPECT_EQ(model->text().toStdString(), "gpt-4o-mini");
    EXPECT_EQ(model->placeholderText().toStdString(), "gpt-4o-mini");
}

}  // namespace
