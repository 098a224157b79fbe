// The AI settings card as a whole (what it refreshes when it comes on screen, and in which order)
// and its account, model browser and own-key sections.
#include "CreditsViewsTestSupport.h"
#include "FirstBaseline.h"
#include "Platform/testing/fake_http_server.h"
#include "QuilKit/AI/QuilAIModelCatalogStore.h"
#include "QuilKit/Foundation/QuilGlassTokens.h"
#include "QuilKit/AIViews/QuilAIAdvancedSettingsSection.h"
#include "QuilKit/AIViews/QuilAICreditsAndBudgetSection.h"
#include "QuilKit/AIViews/QuilAIModelBrowser.h"
#include "QuilKit/AIViews/QuilAIModelSelection.h"
#include "QuilKit/AIViews/QuilAIOwnKeySection.h"
#include "QuilKit/AIViews/QuilAIQuickPicksCard.h"
#include "QuilKit/AIViews/QuilAISettingsDisclosureCard.h"
#include "QuilKit/AIViews/QuilAIUnifiedSettingsCard.h"
#include "QuilKit/AIViews/QuilAIUnifiedSettingsUIState.h"
#include "QuilKit/AIViews/QuilAppBudgetEditorBlock.h"
#include "QuilKit/AIViews/QuilAppBudgetSummaryBlock.h"
#include "QuilKit/UI/Look/QuilButton.h"
#include "QuilKit/AIViews/QuilCreditsAuthBlock.h"
#include "QuilKit/AIViews/QuilCreditsUIFormatter.h"
#include "QuilKit/AIViews/QuilCreditsViewParts.h"
#include "QuilKit/UI/Look/QuilUIPort.h"

#include <QFontMetricsF>
#include <QLabel>
#include <QLineEdit>
#include <QScrollArea>
#include <QTest>

using namespace quil;
using platform::testing::FakeHttpServer;
using T = QuilGlassTokens;

namespace {

// The accent colour given to every card and section. The capability and credits-symbol checks
// expect it back unchanged.
const QColor kAccent(0x38, 0xE8, 0xFF);

// Converts a label's text to std::string so it compares directly with std::string expectations.
std::string shown(const QLabel* label) { return label->text().toStdString(); }

// Splits a "provider/model" id. For example, "google/gemini-2.5-pro" gives providerId and vendor
// "google" and apiModelId "gemini-2.5-pro".
QuilUnifiedModelRowItem model(std::string id, std::string name) {
    QuilUnifiedModelRowItem row;
    // This must run before the next line moves id. If there is no slash, npos + 1 wraps to 0 and
    // the whole id is used; providerId likewise gets the whole id.
    row.apiModelId = id.substr(id.find('/') + 1);
    row.id = std::move(id);
    row.providerId = row.id.substr(0, row.id.find('/'));
    row.displayName = std::move(name);
    row.vendor = row.providerId;
    return row;
}

// --- Appearance ----------------------------------------------------------------------------------

// A registry whose catalogue and local servers all live on the test's server.
class ServerRegistry final : public QuilAIModelRegistry {
public:
    // The catalogue download goes to /catalogue/models.json on the test server.
    ServerRegistry(std::filesystem::path cache, const FakeHttpServer& server)
        : QuilAIModelRegistry(std::move(cache), server.url("/catalogue/models.json")), server_(server) {}
    // Ignores the addresses it is given and probes the test server for both local servers. The
    // card's discovery therefore shows up as the /api/tags and /lmstudio/v1/models requests.
    std::vector<QuilAIDiscoveredLocalModel> discoverLocalModels(std::string_view, std::string_view,
                                                                std::stop_token stop) override {
        return QuilAIModelRegistry::discoverLocalModels(server_.baseURL(), server_.url("/lmstudio/v1"), stop);
    }

private:
    // Held by reference, so the server must outlive the registry. In the fixture the server is
    // declared before the registry, so it is built first and destroyed last.
    const FakeHttpServer& server_;
};

class CardAppearanceTest : public credits_fake::CreditsViewTest {
protected:
    // Request targets in the order the server received them.
    std::vector<std::string> targets() const {
        std::vector<std::string> out;
        for (const auto& request : server.requests()) out.push_back(request.target);
        return out;
    }
    std::unique_ptr<QuilAIUnifiedSettingsCard> makeCard() {
        // Reads and writes the fixture's config, so the test sees every configuration the card
        // stores.
        QuilAIConfigBinding binding{[this] { return config; }, [this](const QuilAIConfig& c) { config = c; }};
        return std::make_unique<QuilAIUnifiedSettingsCard>(binding, QuilAIOwnKeyHost{}, kAccent, QuilLanguage::en,
                                                           gatewayStore, catalog);
    }

    // Declaration order matters: the manager needs the server's URL and the folder, the store
    // needs the manager, and the catalogue store needs the registry.
    FakeHttpServer server;
    platform::testing::TempDir folder;
    // Points the account manager at the test server, so account requests such as /v1/me land
    // there.
    QuilCreditsAccountManager manager{folder.path() / "account", std::nullopt, server.baseURL()};
    QuilCreditsAccountStore gatewayStore{manager};
    ServerRegistry registry{folder.path() / "ai", server};
    QuilAIModelCatalogStore catalog{registry};
    QuilAIConfig config{QuilAIProvider::nivaroCredits};
};

TEST_F(CardAppearanceTest, RefreshesAStaleAccountAndThenTheCatalogueOneAfterTheOther) {
    // With a saved token, showing the card triggers an account refresh.
    ASSERT_TRUE(manager.saveToken("tok"));
    // The only queued reply answers /v1/me and makes the account signed in.
    server.enqueue(FakeHttpServer::Reply::json(200, R"({"email":"a@b.c","available_micros":5000000})"));
    // Everything else (providers, catalogue, local servers) answers 404, which changes nothing.
    auto card = makeCard();
    card->show();
    // Expected order: first the account (/v1/me, /v1/ai/models), then the catalogue download, then
    // the two local-server probes.
    const std::vector<std::string> firstRound{"/v1/me", "/v1/ai/models", "/catalogue/models.json", "/api/tags",
                                              "/lmstudio/v1/models"};
    // Waits until all five requests have arrived and the catalogue store has finished syncing.
    ASSERT_TRUE(settle([&] { return server.requests().size() >= firstRound.size() && !catalog.isSyncing(); }));
    flush();
    EXPECT_EQ(targets(), firstRound);
    EXPECT_TRUE(gatewayStore.isSignedIn());

    // On screen again within five minutes: the account is fresh, so only the catalogue is
    // refreshed (the failed download is tried again, as the store's rule has it).
    card->hide();
    card->show();
    ASSERT_TRUE(settle([&] { return server.requests().size() >= firstRound.size() + 3 && !catalog.isSyncing(); }));
    flush();
    auto expected = firstRound;
    // The second round adds no /v1/ request, because the account counts as fresh.
    expected.insert(expected.end(), {"/catalogue/models.json", "/api/tags", "/lmstudio/v1/models"});
    EXPECT_EQ(targets(), expected);
}

TEST_F(CardAppearanceTest, ACardThatLeavesTheScreenDoesNotGoOnToTheCatalogue) {
    ASSERT_TRUE(manager.saveToken("tok"));
    // The account's answer comes late; the card is gone from the screen by then.
    auto reply = FakeHttpServer::Reply::json(200, R"({"available_micros":1})");
    // The 300 ms delay lets the card be hidden before the account answer arrives.
    reply.delayBeforeHead = std::chrono::milliseconds(300);
    server.enqueue(reply);
    auto card = makeCard();
    card->show();
    card->hide();
    // Waits until the late answer has been handled, so any catalogue step it might start would
    // already have been requested.
    ASSERT_TRUE(settle([&] { return !gatewayStore.isRefreshing() && gatewayStore.isSignedIn(); }));
    flush();
    // Only account requests may appear; hiding the card stops it from going on to the catalogue
    // and local servers.
    for (const auto& target : targets()) EXPECT_TRUE(target.starts_with("/v1/")) << target;
}

// --- Card and sections ---------------------------------------------------------------------------

class AISettingsCardTest : public credits_fake::CreditsViewTest {
protected:
    // A registry that never downloads. syncIfNeeded hands back what is already loaded, and
    // discovery returns the local list that discoverLocal installs.
    class Registry final : public QuilAIModelRegistry {
    public:
        using QuilAIModelRegistry::QuilAIModelRegistry;
        std::vector<QuilAIDiscoveredLocalModel> local;
        SyncResult syncIfNeeded(bool, std::stop_token) override {
            const auto now = loadCurrent();
            return {now.document, now.meta, false};
        }
        std::vector<QuilAIDiscoveredLocalModel> discoverLocalModels(std::string_view, std::string_view,
                                                                    std::stop_token) override {
            return local;
        }
    };

    // Counts each write, so tests can check that a click stores exactly once and that browsing or
    // filtering stores nothing.
    QuilAIConfigBinding binding() {
        return {[this] { return config; }, [this](const QuilAIConfig& c) {
                    config = c;
                    ++writes;
                }};
    }
    std::unique_ptr<QuilAIModelBrowser> makeBrowser(std::vector<QuilUnifiedModelRowItem> rows,
                                                    QuilLanguage language = QuilLanguage::en) {
        // Built on the fixture's uiState, so a test can set the search, category or show-all flag
        // before construction.
        auto browser = std::make_unique<QuilAIModelBrowser>(uiState, catalog, binding(), kAccent, language);
        browser->setRows(std::move(rows));
        return browser;
    }
    std::unique_ptr<QuilAIOwnKeySection> makeOwnKey(QuilAIOwnKeyHost host) {
        return std::make_unique<QuilAIOwnKeySection>(uiState, store, catalog, binding(), std::move(host), kAccent,
                                                     QuilLanguage::en);
    }
    // Installs the models the stub will report, asks the store to refresh and waits for its
    // callback. done is captured by reference and read by settle before this function returns.
    // Listeners then redraw.
    void discoverLocal(std::vector<QuilAIDiscoveredLocalModel> models) {
        registry.local = std::move(models);
        bool done = false;
        catalog.refresh(false, true, [&] { done = true; });
        ASSERT_TRUE(settle([&] { return done; }));
        flush();
    }

    Registry registry{home.cacheHome() / "ai"};
    QuilAIModelCatalogStore catalog{registry};
    QuilAIUnifiedSettingsUIState uiState;
    // Starts on the openAI provider with gpt-5-mini. That is why the gpt-5-mini browser tile
    // starts checked and the own-key section starts with tile 1 selected.
    QuilAIConfig config{QuilAIProvider::openAI, std::string(aiProvider::openAIChatCompletionsURL),
                        std::string("gpt-5-mini")};
    int writes = 0;
};

TEST_F(AISettingsCardTest, EverySectionGetsTheSameRowsAndTheStateOutlivesRedraws) {
    QuilAIUnifiedSettingsCard card(binding(), QuilAIOwnKeyHost{}, kAccent, QuilLanguage::en, store, catalog);
    // The built-in catalogue's rows, managed rows included; never an absent list.
    ASSERT_FALSE(card.rows().empty());
    EXPECT_EQ(card.modelBrowser()->disclosure()->title().toStdString(),
              QuilAIModelBrowser::title(card.rows().size(), QuilLanguage::en));
    // Opens the browser and the advanced section so their widgets are built and shown.
    card.uiState().setShowAllModels(true);
    card.uiState().setShowAdvancedSettings(true);
    flush();
    // The local count is 0 because the stub registry has discovered nothing yet.
    EXPECT_EQ(shown(card.advancedSection()->statusLabel()),
              QuilAIModelSelection::catalogStatusLine(catalog.document().catalogVersion, card.rows().size(), 0,
                                                      QuilLanguage::en));
    // Searches for the last row's name so the query matches at least one tile.
    const std::string query = card.rows().back().displayName;
    QTest::keyClicks(card.modelBrowser()->searchField(), ui::text(query));
    flush();
    discoverLocal({});  // the store announces a change; everything is drawn again
    EXPECT_TRUE(card.modelBrowser()->disclosure()->isExpanded());
    EXPECT_EQ(card.modelBrowser()->searchField()->text().toStdString(), query);
    EXPECT_EQ(card.uiState().searchQuery(), query);

    // A choice in the browser shows in the quick picks' badge and the advanced fields at once.
    ASSERT_FALSE(card.modelBrowser()->rowTiles().empty());
    // Clicks the first listed tile. The quick picks' badge and the advanced model field must both
    // follow the configuration it stores.
    auto* tile = card.modelBrowser()->rowTiles().front();
    tile->click();
    flush();
    EXPECT_TRUE(QuilAIModelSelection::isRowSelected(config, tile->row()));
    EXPECT_EQ(shown(card.quickPicks()->activeBadge()), "Active: " + tile->row().displayName);
    EXPECT_EQ(card.advancedSection()->modelField()->text().toStdString(), config.model);
}

TEST_F(AISettingsCardTest, ACardWithoutALanguageFollowsTheInterfaceLanguage) {
    language::setCurrent(QuilLanguage::en);
    // std::nullopt makes the card follow the current interface language. Switching to Turkish
    // afterwards retitles this card but not the one fixed to English.
    QuilAIUnifiedSettingsCard following(binding(), QuilAIOwnKeyHost{}, kAccent, std::nullopt, store, catalog);
    QuilAIUnifiedSettingsCard english(binding(), QuilAIOwnKeyHost{}, kAccent, QuilLanguage::en, store, catalog);
    language::setCurrent(QuilLanguage::tr);
    flush();
    EXPECT_EQ(shown(following.creditsSection()->titleLabel()), "1. Nivaro Hesabı (En Kolay Yol)");
    EXPECT_EQ(following.ownKeySection()->disclosure()->title().toStdString(),
              "Kendi API anahtarımı kullanmak istiyorum (İsteğe bağlı)");
    EXPECT_EQ(shown(english.creditsSection()->titleLabel()), "1. Nivaro Account (Easiest Way)");
    // Restores the global language so later tests start in English.
    language::setCurrent(QuilLanguage::en);
}

// --- Model browser -------------------------------------------------------------------------------

TEST_F(AISettingsCardTest, BrowserTitleCountsEveryRowWhateverTheFilter) {
    std::vector<QuilUnifiedModelRowItem> rows;
    // 38 generated rows plus two Claude rows make 40 in all.
    for (int i = 0; i < 38; ++i) rows.push_back(model("openai/m" + std::to_string(i), "Model " + std::to_string(i)));
    rows.push_back(model("anthropic/claude-sonnet-4-5", "Claude Sonnet 4.5"));
    rows.push_back(model("anthropic/claude-haiku", "Claude Haiku"));
    uiState.setShowAllModels(true);
    // Set before construction, so the browser opens already filtered.
    uiState.setSearchQuery("claude");
    auto browser = makeBrowser(rows);
    EXPECT_EQ(browser->rowTiles().size(), 2u);
    // The title counts all 40 rows, not the two listed.
    EXPECT_EQ(browser->disclosure()->title().toStdString(), "Browse & search all models (40 models)");
    // The English title keeps the plural "models" even for a count of 1.
    EXPECT_EQ(QuilAIModelBrowser::title(1, QuilLanguage::en), "Browse & search all models (1 models)");
    EXPECT_EQ(QuilAIModelBrowser::title(0, QuilLanguage::tr), "Tüm modelleri gör ve ara (0 model)");
}

TEST_F(AISettingsCardTest, BrowserSearchClearAndCategoryChips) {
    auto vision = model("google/gemini-2.5-pro", "Gemini Pro");
    vision.supportsVision = true;
    uiState.setShowAllModels(true);
    auto browser = makeBrowser({model("openai/gpt-5", "GPT-5"), vision, model("anthropic/claude", "Claude")});
    EXPECT_EQ(browser->rowTiles().size(), 3u);
    // The clear button stays hidden while the search text is empty.
    EXPECT_FALSE(browser->clearButton()->isVisibleTo(browser.get()));

    // One blank is already a search text: the clear button shows.
    QTest::keyClicks(browser->searchField(), " ");
    flush();
    EXPECT_TRUE(browser->clearButton()->isVisibleTo(browser.get()));
    // Appended to the blank, this gives " zzz", which matches no row. The list is then hidden and
    // the empty-filter message shown.
    QTest::keyClicks(browser->searchField(), "zzz");
    flush();
    EXPECT_TRUE(browser->rowTiles().empty());
    EXPECT_FALSE(browser->list()->isVisibleTo(browser.get()));
    EXPECT_TRUE(browser->emptyLabel()->isVisibleTo(browser.get()));
    EXPECT_EQ(shown(browser->emptyLabel()), "No models match this filter.");

    // Clearing empties both the UI state and the field and brings all three tiles back.
    browser->clearButton()->click();
    flush();
    EXPECT_EQ(uiState.searchQuery(), "");
    EXPECT_EQ(browser->searchField()->text().toStdString(), "");
    EXPECT_EQ(browser->rowTiles().size(), 3u);

    // The chips come in the categories' order; the chosen one stays chosen when clicked again.
    const auto& chips = browser->categoryChips();
    ASSERT_EQ(chips.size(), modelFilterCategory::allCases.size());
    // The first chip is checked before any click.
    EXPECT_TRUE(chips[0]->isChecked());
    // Index 6 is expected to be the vision chip; the next check confirms this by its title.
    auto* visionChip = chips[6];
    EXPECT_EQ(visionChip->text().toStdString(), modelFilterCategory::title(QuilAIModelFilterCategory::vision,
                                                                           QuilLanguage::en));
    // A second click on the chosen chip must not drop back to the first category.
    visionChip->click();
    flush();
    visionChip->click();
    flush();
    EXPECT_EQ(uiState.selectedCategory(), QuilAIModelFilterCategory::vision);
    EXPECT_TRUE(visionChip->isChecked());
    EXPECT_FALSE(chips[0]->isChecked());
    ASSERT_EQ(browser->rowTiles().size(), 1u);
    EXPECT_EQ(browser->rowTiles()[0]->row().displayName, "Gemini Pro");

    // Closed and opened again: the search and the chip are still there.
    QTest::keyClicks(browser->searchField(), "gem");
    flush();
    // Kept so the field can be compared by identity after the disclosure reopens.
    QLineEdit* search = browser->searchField();
    // A header click collapses the disclosure; a second one expands it again.
    browser->disclosure()->header()->click();
    flush();
    EXPECT_FALSE(search->isVisibleTo(browser.get()));
    browser->disclosure()->header()->click();
    flush();
    EXPECT_EQ(browser->searchField(), search) << "the same field, kept while closed";
    EXPECT_EQ(browser->searchField()->text().toStdString(), "gem");
    EXPECT_TRUE(browser->categoryChips()[6]->isChecked());
    // Searching, filtering and collapsing never write the configuration.
    EXPECT_EQ(writes, 0);
}

// Narrowing the search keeps the tiles of the models still listed; widening brings the others back.
TEST_F(AISettingsCardTest, BrowserTilesStayWhileTheirModelIsListed) {
    uiState.setShowAllModels(true);
    auto browser = makeBrowser({model("openai/gpt-5", "GPT-5"), model("google/gemini-2.5-pro", "Gemini Pro"),
                                model("anthropic/claude", "Claude")});
    const auto all = browser->rowTiles();
    ASSERT_EQ(all.size(), 3u);
    // "g" matches GPT-5 and Gemini but neither "Claude" nor "anthropic/claude".
    QTest::keyClicks(browser->searchField(), "g");
    flush();
    const auto narrowed = browser->rowTiles();
    ASSERT_EQ(narrowed.size(), 2u);
    // The same tile objects, in the same order, not rebuilt ones.
    EXPECT_EQ(narrowed, (std::vector<QuilAIModelRowTile*>{all[0], all[1]}));
    browser->clearButton()->click();
    flush();
    ASSERT_EQ(browser->rowTiles().size(), 3u);
    EXPECT_EQ(browser->rowTiles()[0], all[0]);
    EXPECT_EQ(browser->rowTiles()[1], all[1]);
}

TEST_F(AISettingsCardTest, BrowserChecksTheConfiguredRowAndAClickMovesTheSelection) {
    uiState.setShowAllModels(true);
    auto browser = makeBrowser({model("openai/gpt-5-mini", "GPT-5 mini"), model("openai/gpt-5", "GPT-5")});
    const auto& tiles = browser->rowTiles();
    // The configured gpt-5-mini makes the first tile the checked one.
    EXPECT_TRUE(tiles[0]->isSelected());
    EXPECT_FALSE(tiles[1]->isSelected());
    tiles[1]->click();
    flush();
    EXPECT_EQ(config.model, "gpt-5");
    // One click stores once, and the disclosure stays open afterwards.
    EXPECT_EQ(writes, 1);
    EXPECT_FALSE(browser->rowTiles()[0]->isSelected());
    EXPECT_TRUE(browser->rowTiles()[1]->isSelected());
    EXPECT_TRUE(browser->disclosure()->isExpanded());
}

TEST(AIModelBrowserChips, PriceClassesFollowTheFirstRuleThatApplies) {
    auto priced = [](std::optional<double> input, std::optional<double> output) {
        QuilUnifiedModelRowItem row;
        row.pricing = QuilAIModelPricing{};
        row.pricing->inputPer1M = input;
        row.pricing->outputPer1M = output;
        return row;
    };
    // Both rows carry price 9, which alone would be Premium. Their labels must therefore come from
    // the local and router flags, which are checked before the price.
    QuilUnifiedModelRowItem local = priced(9, 9);
    local.isLocal = true;
    QuilUnifiedModelRowItem router = priced(9, 9);
    router.isManagedAutoRouter = true;
    // The cases trace the input price per 1M: 0.35 is Very Economical, 0.36 to 1.25 Economical, 4
    // Standard, and 4.01 Premium. Prices all zero or all absent are Free. An absent input price
    // with output 2 still lands in Very Economical. A row with no pricing at all shows Credits /
    // API.
    const struct {
        QuilUnifiedModelRowItem row;
        const char* english;
        const char* turkish;
    } cases[] = {
        {priced(0.35, 9), "Very Economical", "Çok Ekonomik"},
        {priced(0.36, 0), "Economical", "Ekonomik"},
        {priced(1.25, 0), "Economical", "Ekonomik"},
        {priced(4, 0), "Standard", "Standart"},
        {priced(4.01, 0), "Premium", "Üst Düzey"},
        {priced(0, 0), "Free", "Ücretsiz"},
        {priced(std::nullopt, std::nullopt), "Free", "Ücretsiz"},
        {priced(std::nullopt, 2), "Very Economical", "Çok Ekonomik"},
        {QuilUnifiedModelRowItem{}, "Credits / API", "Kredi / Anahtar"},
        {local, "Free · Local", "Ücretsiz · Yerel"},
        {router, "Smart · Economical", "Akıllı · Ekonomik"},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(QuilAIModelBrowser::priceClass(c.row, QuilLanguage::en), c.english);
        EXPECT_EQ(QuilAIModelBrowser::priceClass(c.row, QuilLanguage::tr), c.turkish);
    }
    // Local rows are tinted with the success colour and the router with the secondary text colour.
    EXPECT_EQ(QuilAIModelBrowser::priceChip(local, QuilLanguage::en).tint, ui::color(T::success));
    EXPECT_EQ(QuilAIModelBrowser::priceChip(router, QuilLanguage::en).tint, ui::color(T::textSecondary));
}

TEST(AIModelBrowserChips, MemoryAndCapabilityChips) {
    auto memory = [](std::optional<double> minRam, QuilAIRamFit fit, std::optional<std::int64_t> size) {
        QuilUnifiedModelRowItem row;
        row.minRamGb = minRam;
        row.ramFit = fit;
        row.localSizeBytes = size;
        return QuilAIModelBrowser::memoryChip(row);
    };
    using Chip = std::optional<QuilAIModelChip>;
    // Minimum RAM is rounded to the nearest whole GB: 7.5 gives 8+ and 6.4 gives 6+. The colour
    // follows ramFit: comfortable is success, tight is warning, exceeds is danger.
    EXPECT_EQ(memory(7.5, QuilAIRamFit::comfortable, std::nullopt), (Chip{{"8+ GB RAM", ui::color(T::success)}}));
    EXPECT_EQ(memory(6.4, QuilAIRamFit::tight, std::nullopt), (Chip{{"6+ GB RAM", ui::color(T::warning)}}));
    // A minimum RAM of 64 wins over the 5-byte size.
    EXPECT_EQ(memory(64, QuilAIRamFit::exceeds, 5), (Chip{{"64+ GB RAM", ui::color(T::danger)}}));
    // With no useful minimum, the download size is shown instead: 4,294,967,296 bytes is 2^32 /
    // 2^30 = 4.0 GB.
    EXPECT_EQ(memory(0, QuilAIRamFit::cloud, 4'294'967'296), (Chip{{"4.0 GB", ui::color(T::success)}}));
    // With no minimum and no size, or a size of 0, there is no chip.
    EXPECT_EQ(memory(std::nullopt, QuilAIRamFit::cloud, std::nullopt), std::nullopt);
    EXPECT_EQ(memory(std::nullopt, QuilAIRamFit::cloud, 0), std::nullopt);

    auto capability = [](bool vision, bool reasoning, QuilLanguage language) {
        QuilUnifiedModelRowItem row;
        row.supportsVision = vision;
        row.supportsReasoning = reasoning;
        return QuilAIModelBrowser::capabilityChip(row, kAccent, language);
    };
    // Any row that supports reasoning uses the accent colour; vision alone uses the secondary text
    // colour; neither gives no chip.
    EXPECT_EQ(capability(true, true, QuilLanguage::en), (Chip{{"Vision & Deep Thinking", kAccent}}));
    EXPECT_EQ(capability(true, false, QuilLanguage::en), (Chip{{"Vision", ui::color(T::textSecondary)}}));
    EXPECT_EQ(capability(false, true, QuilLanguage::tr), (Chip{{"Derin Düşünme", kAccent}}));
    EXPECT_EQ(capability(false, false, QuilLanguage::en), std::nullopt);
}

// --- Own key and provider ------------------------------------------------------------------------

struct HostLog {
    // Each save call's key and endpoint, in call order, failed calls included.
    std::vector<std::pair<std::string, std::string>> saved;
    int cleared = 0;
    // Decides what both the save and clear callbacks return.
    bool succeed = true;
    // Builds a host whose callbacks record into this log. The lambdas capture this, so the log
    // must outlive the section using the host. withClear false leaves clearAPIKey unset.
    QuilAIOwnKeyHost host(bool hasSaved, bool withClear = true) {
        QuilAIOwnKeyHost h;
        h.hasSavedAPIKey = hasSaved;
        h.saveAPIKey = [this](const std::string& key, const std::string& endpoint) {
            saved.emplace_back(key, endpoint);
            return succeed;
        };
        if (withClear)
            h.clearAPIKey = [this] {
                ++cleared;
                return succeed;
            };
        return h;
    }
};

TEST_F(AISettingsCardTest, SavingAKeyReportsWhatTheHostDid) {
    HostLog log;
    uiState.setShowOwnKeySection(true);
    auto section = makeOwnKey(log.host(false));
    ASSERT_TRUE(section->keyBlock()->isVisibleTo(section.get()));
    EXPECT_EQ(shown(section->keyHeaderLabel()), "API Key (Linux keyring)");
    EXPECT_EQ(section->keyField()->placeholderText().toStdString(), "sk-\u2026");
    // Saving stays disabled while the field is empty.
    EXPECT_FALSE(section->saveButton()->isEnabled());
    QTest::keyClicks(section->keyField(), "   ");
    flush();
    EXPECT_FALSE(section->saveButton()->isEnabled());  // blanks only

    // Refused by the host: the error, in the danger colour, and the key stays in the field.
    uiState.setApiKeyInput("\n sk-test-1 \t");
    log.succeed = false;
    flush();
    section->saveButton()->click();
    flush();
    EXPECT_EQ(shown(section->feedbackLabel()), "The API key could not be saved.");
    EXPECT_TRUE(section->feedbackIsError());
    EXPECT_EQ(section->feedbackLabel()->palette().color(QPalette::WindowText), ui::color(T::danger));
    // After a refusal, the untrimmed input is kept for another try.
    EXPECT_EQ(uiState.apiKeyInput(), "\n sk-test-1 \t");

    // Stored: trimmed, for the configured endpoint; the field is emptied.
    log.succeed = true;
    section->saveButton()->click();
    flush();
    // The host gets the trimmed key and the configuration's current endpoint.
    const std::pair<std::string, std::string> call{"sk-test-1", std::string(aiProvider::openAIChatCompletionsURL)};
    // Two calls: the refused one and the accepted one.
    EXPECT_EQ(log.saved, (std::vector{call, call}));
    EXPECT_EQ(shown(section->feedbackLabel()), "API key saved.");
    EXPECT_EQ(section->feedbackLabel()->palette().color(QPalette::WindowText), ui::color(T::success));
    EXPECT_EQ(uiState.apiKeyInput(), "");
    EXPECT_EQ(section->keyField()->text().toStdString(), "");
    // Saving a key never touches the configuration.
    EXPECT_EQ(writes, 0);
}

TEST_F(AISettingsCardTest, ClearButtonNeedsASavedKeyAndTheHostsCallback) {
    const struct {
        bool hasSaved;
        bool withClear;
        bool shown;
    } cases[] = {{true, true, true}, {false, true, false}, {true, false, false}};
    for (const auto& c : cases) {
        HostLog log;
        uiState.setShowOwnKeySection(true);
        auto section = makeOwnKey(log.host(c.hasSaved, c.withClear));
        EXPECT_EQ(section->clearButton()->isVisibleTo(section.get()), c.shown) << c.hasSaved << c.withClear;
        EXPECT_EQ(section->savedBadge()->isVisibleTo(section.get()), c.hasSaved);
    }

    // The section-visible flag set in the loop is still on in uiState.
    HostLog log;
    auto section = makeOwnKey(log.host(true));
    EXPECT_EQ(section->keyField()->placeholderText().toStdString(), "Saved in keyring — enter a new key to replace…");
    log.succeed = false;
    // No flush is needed: the feedback is expected as soon as the click returns.
    section->clearButton()->click();
    EXPECT_EQ(shown(section->feedbackLabel()), "The API key could not be removed.");
    log.succeed = true;
    section->clearButton()->click();
    // Both clicks reached the host, the failed one too.
    EXPECT_EQ(log.cleared, 2);
    EXPECT_EQ(shown(section->feedbackLabel()), "API key removed.");
    EXPECT_FALSE(section->feedbackIsError());
}

TEST_F(AISettingsCardTest, ProviderTilesResetEndpointAndModelAndPickTheBrowsersCategory) {
    HostLog log;
    uiState.setShowOwnKeySection(true);
    auto section = makeOwnKey(log.host(false));
    const auto& tiles = section->providerTiles();
    ASSERT_EQ(tiles.size(), 3u);
    EXPECT_EQ(tiles[0]->title().toStdString(), "Nivaro Credits");
    // The credits tile's subtitle is the account portal's host.
    EXPECT_EQ(tiles[0]->subtitle().toStdString(), QuilCreditsAccountManager::portalHost());
    // Tile 1 is selected because the fixture starts on the openAI provider.
    EXPECT_TRUE(tiles[1]->isSelected());

    // The chosen tile again: a hand-edited endpoint and model go, and so does the last message.
    config.endpointURL = "http://127.0.0.1:9999/v1/chat/completions";
    config.model = "custom";
    uiState.setApiKeyFeedback("API key saved.");
    // Clicking the selected tile resets the endpoint and model to the provider defaults, including
    // gpt-4o-mini. It also clears the last message and moves the browser to the cloud category.
    tiles[1]->click();
    flush();
    EXPECT_EQ(config, QuilAIConfig(QuilAIProvider::openAI, std::string(aiProvider::openAIChatCompletionsURL),
                                   std::string("gpt-4o-mini")));
    EXPECT_EQ(uiState.apiKeyFeedback(), std::nullopt);
    EXPECT_EQ(uiState.selectedCategory(), QuilAIModelFilterCategory::cloud);

    // Ollama: the local category, or the installed one once local models were found; no block.
    tiles[2]->click();
    flush();
    EXPECT_EQ(config, QuilAIConfig(QuilAIProvider::ollamaLocal, std::string(aiProvider::ollamaChatURL),
                                   std::string("llama3.2")));
    EXPECT_EQ(uiState.selectedCategory(), QuilAIModelFilterCategory::local);
    // On ollamaLocal, neither the key block nor the credits line is shown.
    EXPECT_FALSE(section->keyBlock()->isVisibleTo(section.get()));
    EXPECT_FALSE(section->creditsLine()->isVisibleTo(section.get()));
    // A single default-built local model is enough to move the ollama tile's category to
    // installed.
    discoverLocal({QuilAIDiscoveredLocalModel{}});
    // Read from the section again after the store's change redraws it.
    section->providerTiles()[2]->click();
    EXPECT_EQ(uiState.selectedCategory(), QuilAIModelFilterCategory::installed);

    // Credits: the line says whether the account covers it.
    section->providerTiles()[0]->click();
    flush();
    EXPECT_EQ(config.provider, QuilAIProvider::nivaroCredits);
    EXPECT_EQ(config.model, "nivaro-auto");
    EXPECT_EQ(uiState.selectedCategory(), QuilAIModelFilterCategory::nivaro);
    // While signed out, the credits line shows an info symbol in the accent colour.
    ASSERT_TRUE(section->creditsLine()->isVisibleTo(section.get()));
    EXPECT_EQ(section->creditsSymbol()->name(), "info.circle");
    EXPECT_EQ(section->creditsSymbol()->color(), kAccent);
    EXPECT_EQ(shown(section->creditsLabel()), "Sign in to Nivaro above — no separate API key needed.");
    // Once signed in with a balance, the symbol becomes the sealed checkmark in the success
    // colour.
    signIn(credits_fake::profile(1'000'000));
    flush();
    EXPECT_EQ(section->creditsSymbol()->name(), "checkmark.seal.fill");
    EXPECT_EQ(section->creditsSymbol()->color(), ui::color(T::success));
}

TEST(AIOwnKeyScope, TheKeyGoesOnlyToTheOriginItWasSavedFor) {
    const std::string openAI(aiProvider::openAIChatCompletionsURL);
    // The key applies only when scheme, host and port match the origin it was saved for. Case is
    // ignored and an explicit 443 counts as the https default, whatever the path. It never applies
    // on the credits provider or when no address was saved.
    const struct {
        QuilAIConfig config;
        std::string savedFor;
        bool applies;
    } cases[] = {
        {QuilAIConfig(QuilAIProvider::openAI, openAI, std::string("gpt-4o")), openAI, true},
        {QuilAIConfig(QuilAIProvider::openAI, std::string("HTTPS://API.openai.com:443/v1/other")), openAI, true},
        // A local LM Studio row: keyless.
        {QuilAIConfig(QuilAIProvider::openAI, std::string("http://127.0.0.1:1234/v1/chat/completions")), openAI,
         false},
        // An address a downloaded catalogue names for another provider.
        {QuilAIConfig(QuilAIProvider::openAI, std::string("https://api.example-llm.com/v1/chat/completions")), openAI,
         false},
        // Saved for the local server, used there.
        {QuilAIConfig(QuilAIProvider::openAI, std::string("http://127.0.0.1:1234/v1/chat/completions")),
         "http://127.0.0.1:1234/v1/chat/completions", true},
        {QuilAIConfig(QuilAIProvider::nivaroCredits, openAI), openAI, false},
        {QuilAIConfig(QuilAIProvider::openAI, openAI), "", false},
    };
    for (const auto& c : cases)
        EXPECT_EQ(QuilAIModelSelection::ownKeyApplies(c.config, c.savedFor), c.applies) << c.config.endpointURL;
}

// --- Account and budget --------------------------------------------------------------------------

TEST_F(AISettingsCardTest, AccountSectionSignedOutAndSignedIn) {
    QuilAICreditsAndBudgetSection section(uiState, store, kAccent, QuilLanguage::en);
    // Signed out, the section shows the not-connected pill, the full sign-in block and a muted
    // health dot. It hides the refresh button and the error banner.
    EXPECT_FALSE(section.refreshButton()->isVisibleTo(&section));
    EXPECT_TRUE(section.notConnectedPill()->isVisibleTo(&section));
    EXPECT_TRUE(section.signedOutContent()->isVisibleTo(&section));
    ASSERT_NE(section.authBlock(), nullptr);
    EXPECT_FALSE(section.authBlock()->isCompact());
    EXPECT_EQ(section.healthDotColor(), ui::color(T::textMuted));
    EXPECT_FALSE(section.errorBanner()->isVisibleTo(&section));

    // 1.5 credits of 1,000,000 micros; a blank e-mail shows no line; no budget, no summary.
    auto p = credits_fake::profile(1'500'000, "");
    // 1,500,000 micros at 1,000,000 per credit is 1.5 credits, shown with an " cr" suffix.
    p.creditUnitMicros = 1'000'000;
    signIn(p);
    EXPECT_TRUE(section.accountContent()->isVisibleTo(&section));
    EXPECT_EQ(section.authBlock(), nullptr);
    EXPECT_TRUE(section.refreshButton()->isVisibleTo(&section));
    EXPECT_FALSE(section.notConnectedPill()->isVisibleTo(&section));
    EXPECT_EQ(shown(section.creditsLabel()), QuilCreditsUIFormatter::formatCredits(1.5, QuilLanguage::en) + " cr");
    EXPECT_EQ(shown(section.dollarLabel()), "≈ $1.50");
    // Gives the section at least 480 px of width and lays it out, so the baselines compared next
    // are real positions.
    section.resize(section.sizeHint().expandedTo(QSize(480, 0)));
    section.layout()->activate();
    EXPECT_EQ(aiviewstest::firstBaseline(section.dollarLabel(), &section),
              aiviewstest::firstBaseline(section.creditsLabel(), &section));
    EXPECT_FALSE(section.emailLabel()->isVisibleTo(&section));
    EXPECT_FALSE(section.summaryBlock()->isVisibleTo(&section));
    EXPECT_FALSE(section.summaryDivider()->isVisibleTo(&section));
    EXPECT_EQ(section.healthDotColor(), QuilAICreditsAndBudgetSection::healthColor(store.healthStatus()));

    // The budget disclosure makes the editor, and a fresh one after closing and opening again.
    EXPECT_EQ(section.editorBlock(), nullptr);
    // Opening the budget disclosure builds the editor; closing it destroys the editor, so each
    // opening gets a fresh one.
    section.budgetDisclosure()->click();
    flush();
    ASSERT_NE(section.editorBlock(), nullptr);
    EXPECT_TRUE(uiState.showBudgetEditor());
    section.budgetDisclosure()->click();
    flush();
    EXPECT_EQ(section.editorBlock(), nullptr);

    // Top-up opens exactly one page in the test browser.
    section.topUpButton()->click();
    ASSERT_EQ(account.browser.opened().size(), 1u);

    // A negative balance shows no negative dollars.
    p.availableMicros = -3'000'000;
    account.manager.setProfile(p);
    refresh();
    // The -3,000,000 micro balance is expected to show as $0.00, not as negative dollars.
    EXPECT_EQ(shown(section.dollarLabel()), "≈ $0.00");
}

TEST_F(AISettingsCardTest, AccountSectionSignedInWithoutAProfileOffersTheSignIn) {
    QuilAICreditsAndBudgetSection section(uiState, store, kAccent, QuilLanguage::tr);
    signIn(credits_fake::profile(1));
    // Dropping the token while a profile is still set makes the refresh sign the account out
    // again.
    account.manager.setToken(std::nullopt);
    refresh();  // signed out again by the missing token
    EXPECT_EQ(shown(section.notConnectedPill()), "Bağlı değil");
    EXPECT_EQ(shown(section.explanationLabel()),
              "API anahtarı veya teknik kurulum gerekmeden tek hesapla tüm AI modellerini hemen kullanın.");
}

TEST(AIAccountSection, EachHealthStateHasItsDotColour) {
    // One dot colour for each of the four health states.
    EXPECT_EQ(QuilAICreditsAndBudgetSection::healthColor(QuilCreditsHealthStatus::disconnected), ui::color(T::textMuted));
    EXPECT_EQ(QuilAICreditsAndBudgetSection::healthColor(QuilCreditsHealthStatus::healthy), ui::color(T::success));
    EXPECT_EQ(QuilAICreditsAndBudgetSection::healthColor(QuilCreditsHealthStatus::warning), ui::color(T::warning));
    EXPECT_EQ(QuilAICreditsAndBudgetSection::healthColor(QuilCreditsHealthStatus::critical), ui::color(T::danger));
}

// --- Advanced section labels ---------------------------------------------------------------------

TEST_F(AISettingsCardTest, ManualFieldLabelsAreNotClippedInTurkish) {
    uiState.setShowAdvancedSettings(true);
    QuilAIAdvancedSettingsSection section(uiState, catalog, binding(), QuilLanguage::tr);
    // The first QLabel among each field's siblings is taken as that field's label.
    for (QLabel* label : {section.endpointField()->parentWidget()->findChildren<QLabel*>().value(0),
                          section.modelField()->parentWidget()->findChildren<QLabel*>().value(0)}) {
        ASSERT_NE(label, nullptr);
        // Each label must be at least as wide as its Turkish text and at least 72 px.
        EXPECT_GE(label->width(), QFontMetricsF(label->font()).horizontalAdvance(label->text())) << shown(label);
        EXPECT_GE(label->width(), 72);
    }
}

}  // namespace
