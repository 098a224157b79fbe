/*
 * Tests the model registry's catalogue loading, its cache-aware syncing and its discovery of
 * models on local servers, and the catalogue store that publishes those results. RegistryTest aims
 * a registry at a fake HTTP server with an injected clock and a cache folder under the test
 * folder, with the catalogue-address variable cleared; cacheCatalogue writes the models file and
 * sync metadata an earlier sync would have left. Sync tests move `now`, queue server replies and
 * then check the request sent, the result and the files on disk. Store tests swap in a scripted
 * registry and drain the main-actor queue until a refresh's completion runs.
 */
#include "CreditsTestSupport.h"
#include "QuilKit/AI/QuilAIModelCatalogStore.h"
#include "QuilKit/AI/QuilAIModelRegistry.h"
#include "QuilKit/Foundation/QuilMainActor.h"
#include "platform/files.h"
#include "platform/user_defaults.h"

#include <gtest/gtest.h>

#include <fstream>

using namespace quil;
using namespace std::chrono_literals;
using nlohmann::json;
using platform::testing::FakeHttpServer;
using Reply = FakeHttpServer::Reply;
using Origin = QuilAICatalogOrigin;
namespace fs = std::filesystem;

namespace {

// The fixed start time; rows give the clock as offsets from it, so a check two hours later is
// stamped 11:00:00.
const platform::dates::TimePoint kStart = std::chrono::sys_days(std::chrono::year(2026) / 3 / 1) + 9h;

// The built-in catalogue with another version and time-to-live, as the website would send it.
std::string catalogueText(const std::string& version, std::int64_t ttlSeconds, bool withModels = true) {
    // Starting from the bundled catalogue keeps the text a valid document with models; withModels
    // false gives one the registry rejects as unusable.
    auto document = QuilAIModelRegistry::loadBundledFallback();
    document.catalogVersion = version;
    document.ttlSeconds = ttlSeconds;
    if (!withModels) document.models.clear();
    return document.toJson().dump();
}

std::optional<std::string> fileText(const fs::path& file) { return platform::readFile(file); }

void writeText(const fs::path& file, const std::string& text) {
    fs::create_directories(file.parent_path());
    // The parent folder is created first, and binary mode writes the text byte for byte so later
    // file comparisons match exactly.
    std::ofstream(file, std::ios::binary) << text;
}

Reply withETag(Reply reply, std::string etag) {
    reply.headers.push_back({"ETag", std::move(etag)});
    return reply;
}

class RegistryTest : public credits_test::CreditsTest {
protected:
    // Clears the catalogue-address variable for the test's lifetime, so resolvedCatalogURL starts
    // from its default.
    platform::testing::ScopedEnv noCatalogueVariable{"NIVARO_AI_MODELS_URL", std::nullopt};
    FakeHttpServer server;
    platform::dates::TimePoint now = kStart;
    fs::path cache = folder / "AI";
    std::string address() const { return server.url("/api/v1/ai/models.json"); }

    std::unique_ptr<QuilAIModelRegistry> makeRegistry(std::optional<fs::path> directory = std::nullopt) {
        // The clock closure reads `now` on each call, so changing `now` after construction moves
        // the registry's time.
        return std::make_unique<QuilAIModelRegistry>(directory.value_or(cache), address(), nullptr,
                                                     [this] { return now; });
    }
    // Cached files as an earlier sync at `checked` would have left them.
    void cacheCatalogue(std::int64_t ttlSeconds, platform::dates::TimePoint checked, std::string sourceUrl = {}) {
        writeText(cache / "models.json", catalogueText("cached-1", ttlSeconds));
        QuilAIModelSyncMeta meta;
        meta.etag = "\"e1\"";
        meta.lastSyncedAt = QuilAIModelSyncMeta::timestamp(checked);
        meta.lastCheckedAt = meta.lastSyncedAt;
        // An empty sourceUrl means the registry's own address; any other makes the cache look as
        // if it came from elsewhere.
        meta.sourceUrl = sourceUrl.empty() ? address() : sourceUrl;
        meta.catalogVersion = "cached-1";
        meta.origin = Origin::remote;
        writeText(cache / "sync-meta.json", meta.fileText());
    }
};

TEST_F(RegistryTest, TheBuiltInCatalogueHoldsRealLocalFamilies) {
    const auto bundled = QuilAIModelRegistry::loadBundledFallback();
    ASSERT_GE(bundled.models.size(), 3u);
    for (const auto& model : bundled.models) {
        SCOPED_TRACE(model.id);
        // Every bundled model's provider is among the bundled providers, and each model carries
        // local specs with disk and parameter sizes above 1 and a Turkish summary.
        EXPECT_TRUE(bundled.provider(model.providerId));
        ASSERT_TRUE(model.localSpecs);
        EXPECT_GT(model.localSpecs->diskSizeGb.value_or(0), 1.0);
        EXPECT_GT(model.localSpecs->parameterSizeB.value_or(0), 1.0);
        EXPECT_FALSE(model.summary.tr.empty());
    }
    // Without the resource: the empty document, never a failure.
    const auto empty = QuilAIModelRegistry::loadBundledFallback(std::nullopt, kStart);
    EXPECT_EQ(empty, QuilAIModelCatalogDocument::fallback("https://nivaro.app/api/v1/ai/models.json", kStart));
    EXPECT_TRUE(empty.models.empty());
    EXPECT_EQ(empty.ttlSeconds, 21600);
}

TEST_F(RegistryTest, FirstLoadTakesTheCacheOrTheBuiltInCatalogueAndReadsOnlyOnce) {
    struct Row {
        const char* what;
        std::function<void()> prepare;
        Origin origin;
        std::optional<std::string> catalogVersion;
        bool checked;  // lastCheckedAt known
    };
    // Rows: nothing cached gives the bundled catalogue; catalogue and metadata restore both; a
    // catalogue alone has origin localCache and no check time; a cached catalogue without models
    // is ignored together with its metadata; unreadable metadata keeps the catalogue but drops the
    // metadata.
    const Row rows[] = {
        {"nothing cached", [] {}, Origin::bundled, "builtin-2026.1", false},
        {"catalogue and metadata", [this] { cacheCatalogue(3600, kStart); }, Origin::remote, "cached-1", true},
        {"catalogue without metadata",
         [this] { writeText(cache / "models.json", catalogueText("cached-2", 3600)); }, Origin::localCache,
         "cached-2", false},
        {"catalogue without models drops its metadata",
         [this] {
             cacheCatalogue(3600, kStart);
             writeText(cache / "models.json", catalogueText("empty", 3600, false));
         },
         Origin::bundled, "builtin-2026.1", false},
        {"broken metadata", [this] {
             cacheCatalogue(3600, kStart);
             writeText(cache / "sync-meta.json", "{\"origin\":\"cache\"}");
         }, Origin::localCache, "cached-1", false},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.what);
        // Each row starts from an empty cache folder.
        fs::remove_all(cache);
        row.prepare();
        auto registry = makeRegistry();
        const auto first = registry->loadCurrent();
        EXPECT_EQ(first.meta.origin, row.origin);
        EXPECT_EQ(first.meta.catalogVersion, row.catalogVersion);
        EXPECT_EQ(first.document.catalogVersion, row.catalogVersion.value_or(""));
        EXPECT_EQ(first.meta.lastCheckedAt.has_value(), row.checked);
        EXPECT_EQ(first.meta.sourceUrl, address());
        // Later calls read nothing: a changed file is not seen.
        writeText(cache / "models.json", catalogueText("changed", 3600));
        EXPECT_EQ(registry->loadCurrent(), first);
    }
    // Loading alone never contacts the server.
    EXPECT_TRUE(server.requests().empty());
}

TEST_F(RegistryTest, TheTimeToLiveGatesTheConditionalRequest) {
    struct Row {
        const char* what;
        std::int64_t ttl;
        std::chrono::seconds sinceCheck;
        bool force;
        std::string cachedFrom;  // empty: the registry's own address
        bool asks;
        bool conditional;
    };
    // A request goes out once the time since the last check exceeds the ttl, or 300 s when the ttl
    // is shorter, and also when forced, when the clock reads earlier than the check or when the
    // cached address differs. Forced and address-change requests carry no If-None-Match; e.g. a
    // ttl of 60 with 301 s elapsed is past the floor and asks conditionally.
    const Row rows[] = {
        {"short ttl, floor of 300 s", 60, 200s, false, {}, false, false},
        {"short ttl past the floor", 60, 301s, false, {}, true, true},
        {"within the ttl", 3600, 3000s, false, {}, false, false},
        {"past the ttl", 3600, 3700s, false, {}, true, true},
        {"forced within the ttl", 3600, 10s, true, {}, true, false},
        {"clock set back", 3600, -600s, false, {}, true, true},
        {"address changed", 3600, 10s, false, "https://old.example/models.json", true, false},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.what);
        fs::remove_all(cache);
        cacheCatalogue(row.ttl, kStart, row.cachedFrom);
        now = kStart + row.sinceCheck;
        const std::size_t before = server.requests().size();
        // The reply is a 304, so the sync never reports an update.
        if (row.asks) server.enqueue(credits_test::reply(304));
        auto registry = makeRegistry();
        const auto result = registry->syncIfNeeded(row.force);
        EXPECT_FALSE(result.updated);
        ASSERT_EQ(server.requests().size(), before + (row.asks ? 1 : 0));
        if (!row.asks) continue;
        const auto request = server.requests().back();
        EXPECT_EQ(request.method, "GET");
        EXPECT_EQ(request.target, "/api/v1/ai/models.json");
        EXPECT_EQ(request.header("Accept"), "application/json");
        EXPECT_EQ(request.header("User-Agent"), "QuilKit-AICatalog/1.0");
        // Only conditional requests carry the cached etag "e1".
        EXPECT_EQ(request.header("If-None-Match"), row.conditional ? std::optional<std::string>("\"e1\"") : std::nullopt);
    }
}

TEST_F(RegistryTest, NotModifiedRenewsOnlyTheCheck) {
    cacheCatalogue(3600, kStart);
    const auto modelsBefore = fileText(cache / "models.json");
    auto registry = makeRegistry();
    const auto before = registry->loadCurrent();
    now = kStart + 2h;
    server.enqueue(credits_test::reply(304));
    const auto result = registry->syncIfNeeded(false);
    EXPECT_FALSE(result.updated);
    EXPECT_EQ(result.document, before.document);
    auto expected = before.meta;
    // A 304 two hours after the check moves only lastCheckedAt; the metadata file is rewritten
    // with it while models.json stays byte-identical.
    expected.lastCheckedAt = "2026-03-01T11:00:00Z";
    EXPECT_EQ(result.meta, expected);
    EXPECT_EQ(registry->loadCurrent().meta, expected);
    EXPECT_EQ(fileText(cache / "sync-meta.json"), expected.fileText());
    EXPECT_EQ(fileText(cache / "models.json"), modelsBefore);
    // Renewed: the next sync within the ttl stays home.
    registry->syncIfNeeded(false);
    EXPECT_EQ(server.requests().size(), 1u);
}

TEST_F(RegistryTest, DownloadsReplaceTheCatalogueOnlyWhenUsable) {
    cacheCatalogue(3600, kStart);
    const auto metaBefore = fileText(cache / "sync-meta.json");
    auto registry = makeRegistry();
    // Four failing replies follow: a catalogue without models, truncated JSON, a 500 carrying a
    // valid body and a 204; none of them updates the catalogue, the check time or the metadata
    // file.
    now = kStart + 2h;

    // Failures change nothing and leave the check where it was.
    server.enqueue(Reply::json(200, catalogueText("no-models", 3600, false)));
    server.enqueue(Reply::json(200, "{\"models\":[]"));
    server.enqueue(credits_test::reply(500, catalogueText("error", 3600)));
    server.enqueue(credits_test::reply(204));
    for (int i = 0; i < 4; ++i) {
        const auto result = registry->syncIfNeeded(false);
        EXPECT_FALSE(result.updated);
        EXPECT_EQ(result.meta.catalogVersion, "cached-1");
        EXPECT_EQ(result.meta.lastCheckedAt, "2026-03-01T09:00:00Z");
    }
    EXPECT_EQ(fileText(cache / "sync-meta.json"), metaBefore);
    ASSERT_EQ(server.requests().size(), 4u);

    // A usable catalogue without an ETag keeps the etag it had; the body is cached as sent.
    const std::string body = catalogueText("2026.04", 900);
    server.enqueue(Reply::json(200, body));
    const auto result = registry->syncIfNeeded(false);
    EXPECT_TRUE(result.updated);
    EXPECT_EQ(result.document.catalogVersion, "2026.04");
    // Both stamps take the download time, the etag stays "e1" and the version comes from the
    // downloaded body.
    EXPECT_EQ(result.meta, (QuilAIModelSyncMeta{"\"e1\"", "2026-03-01T11:00:00Z", "2026-03-01T11:00:00Z", address(),
                                                "2026.04", Origin::remote}));
    EXPECT_EQ(fileText(cache / "models.json"), body);
    const auto written = fileText(cache / "sync-meta.json");
    ASSERT_TRUE(written);
    EXPECT_EQ(*written, result.meta.fileText());
    EXPECT_LT(written->find("\"catalogVersion\""), written->find("\"etag\""));  // keys sorted

    // A forced download asks unconditionally and takes the new etag.
    server.enqueue(withETag(Reply::json(200, catalogueText("2026.05", 900)), "\"e2\""));
    const auto forced = registry->syncIfNeeded(true);
    EXPECT_TRUE(forced.updated);
    // Without If-None-Match the forced request cannot get a 304.
    EXPECT_EQ(server.requests().back().header("If-None-Match"), std::nullopt);
    EXPECT_EQ(forced.meta.etag, "\"e2\"");
}

TEST_F(RegistryTest, AnUnwritableCacheKeepsTheEarlierFilesAndUsesTheDownload) {
    struct Row {
        const char* what;
        std::function<fs::path()> prepare;  // the cache folder to use
    };
    // Both rows make models.json impossible to write: the cache folder would lie below a plain
    // file, or models.json is taken by a folder.
    const Row rows[] = {
        {"cache folder below a file",
         [this] {
             writeText(folder / "plain-file", "x");
             return folder / "plain-file" / "AI";
         }},
        // The catalogue cannot be written, so neither is metadata that would describe it.
        {"models.json taken by a folder",
         [this] {
             cacheCatalogue(3600, kStart);
             fs::remove(cache / "models.json");
             writeText(cache / "models.json" / "keep", "x");
             return cache;
         }},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.what);
        const fs::path directory = row.prepare();
        const auto metaBefore = fileText(directory / "sync-meta.json");
        auto registry = makeRegistry(directory);
        server.enqueue(withETag(Reply::json(200, catalogueText("fresh", 3600)), "\"e9\""));
        const auto result = registry->syncIfNeeded(true);
        // The download is still used in the result and by later loadCurrent calls, though it was
        // not saved.
        EXPECT_TRUE(result.updated);
        EXPECT_EQ(result.document.catalogVersion, "fresh");
        EXPECT_EQ(registry->loadCurrent().document.catalogVersion, "fresh");
        // The metadata file stays as it was, absent in the first row, since the catalogue it would
        // describe is not on disk.
        EXPECT_EQ(fileText(directory / "sync-meta.json"), metaBefore);
        EXPECT_FALSE(fs::is_regular_file(directory / "models.json"));
        // A later 304 must not write metadata for a catalogue that is not on disk either.
        now += 2h;
        server.enqueue(credits_test::reply(304));
        EXPECT_FALSE(registry->syncIfNeeded(false).updated);
        EXPECT_EQ(fileText(directory / "sync-meta.json"), metaBefore);
    }
}

TEST_F(RegistryTest, TheAddressComesFromTheFirstNonBlankSource) {
    // With no argument, variable or user default set, the built-in address is used.
    EXPECT_EQ(QuilAIModelRegistry::resolvedCatalogURL(), "https://nivaro.app/api/v1/ai/models.json");
    // The user default is trimmed before use.
    platform::UserDefaults::standard().set("com.nivaro.aiModelsURL", " https://defaults.example/m.json\n");
    {
        // A blank variable or blank argument is skipped in favour of the next source.
        platform::testing::ScopedEnv blank("NIVARO_AI_MODELS_URL", " \t\n");
        EXPECT_EQ(QuilAIModelRegistry::resolvedCatalogURL(), "https://defaults.example/m.json");
        EXPECT_EQ(QuilAIModelRegistry::resolvedCatalogURL(std::string("  ")), "https://defaults.example/m.json");
    }
    // Schemes other than HTTPS and hosts containing a space are refused and the next source is
    // used; plain HTTP is accepted only for the loopback host below, keeping its port and query.
    for (const char* plain : {"http://env.example/m.json", "ftp://env.example/m.json", "https://a b/m.json"}) {
        platform::testing::ScopedEnv insecure("NIVARO_AI_MODELS_URL", plain);
        EXPECT_EQ(QuilAIModelRegistry::resolvedCatalogURL(), "https://defaults.example/m.json") << plain;
    }
    {
        platform::testing::ScopedEnv loopback("NIVARO_AI_MODELS_URL", "http://127.0.0.1:8080/m.json?v=2");
        EXPECT_EQ(QuilAIModelRegistry::resolvedCatalogURL(), "http://127.0.0.1:8080/m.json?v=2");
    }
    platform::testing::ScopedEnv variable("NIVARO_AI_MODELS_URL", "https://env.example/m.json ");
    // Observed order: a non-blank argument first, then the variable, then the user default, then
    // the built-in address, each trimmed.
    EXPECT_EQ(QuilAIModelRegistry::resolvedCatalogURL(), "https://env.example/m.json");
    EXPECT_EQ(QuilAIModelRegistry::resolvedCatalogURL(std::string(" https://arg.example/m.json")),
              "https://arg.example/m.json");
}

// --- Local discovery -----------------------------------------------------------------------------

class DiscoveryTest : public RegistryTest {
protected:
    FakeHttpServer ollama;
    FakeHttpServer lmStudio;
    std::unique_ptr<QuilAIModelRegistry> registry = makeRegistry();

    std::vector<QuilAIDiscoveredLocalModel> discover() {
        // Both bases end in a slash on purpose, to show that joining them with the endpoint paths
        // leaves a single slash.
        return registry->discoverLocalModels(ollama.baseURL() + "/", lmStudio.url("/v1/"));
    }
};

TEST_F(DiscoveryTest, ModelsAreMatchedByPrefixedIdThenBareNameAndKeepTheirSizes) {
    // Entries with an empty or missing name are skipped, and a size that is not a number leaves
    // sizeBytes empty.
    ollama.enqueue(Reply::json(200, R"({"models":[
        {"name":"llama3.1:8b","size":4920753328},
        {"name":"qwen2.5","size":"4.7 GB"},
        {"name":""},
        {"size":12},
        {"name":"mystery:1b","size":123}]})"));
    // A repeated id is kept twice and an id that is not text is dropped.
    lmStudio.enqueue(Reply::json(200, R"({"data":[{"id":"gemma-2-9b-it"},{"id":"dup"},{"id":"dup"},{"id":5}]})"));
    const auto found = discover();

    const auto catalogue = QuilAIModelRegistry::loadBundledFallback();
    struct Expected {
        std::string id, apiModelId, displayName;
        std::optional<std::int64_t> size;
        std::optional<std::string> matchId;
    };
    // The first server's models come before the second's, each with an id made of the provider
    // prefix, a slash and the server's name. A catalogue match is tried on the prefixed id and
    // then the bare name, so qwen2.5 reaches the entry "ollama/qwen2.5:7b"; unmatched models get
    // the name plus the server's label as display name.
    const Expected expected[] = {
        {"ollama/llama3.1:8b", "llama3.1:8b", "Llama 3.1 8B", 4920753328, "ollama/llama3.1:8b"},
        {"ollama/qwen2.5", "qwen2.5", "Qwen 2.5 7B", std::nullopt, "ollama/qwen2.5:7b"},
        {"ollama/mystery:1b", "mystery:1b", "mystery:1b (Ollama)", 123, std::nullopt},
        {"lmstudio/gemma-2-9b-it", "gemma-2-9b-it", "Gemma 2 9B", std::nullopt, "ollama/gemma2:9b"},
        {"lmstudio/dup", "dup", "dup (LM Studio)", std::nullopt, std::nullopt},
        {"lmstudio/dup", "dup", "dup (LM Studio)", std::nullopt, std::nullopt},
    };
    ASSERT_EQ(found.size(), std::size(expected));
    for (std::size_t i = 0; i < found.size(); ++i) {
        SCOPED_TRACE(expected[i].id);
        EXPECT_EQ(found[i].id, expected[i].id);
        // providerId is the part of the id before the slash.
        EXPECT_EQ(found[i].providerId, expected[i].id.substr(0, expected[i].id.find('/')));
        EXPECT_EQ(found[i].apiModelId, expected[i].apiModelId);
        EXPECT_EQ(found[i].displayName, expected[i].displayName);
        EXPECT_EQ(found[i].sizeBytes, expected[i].size);
        EXPECT_EQ(found[i].catalogMatch ? std::optional(found[i].catalogMatch->id) : std::nullopt, expected[i].matchId);
        if (expected[i].matchId) {
            // A matched model carries the very record a catalogue lookup returns.
            EXPECT_EQ(found[i].catalogMatch, catalogue.model(*expected[i].matchId));
        }
    }
    // One slash between base and path, whatever the bases end with.
    EXPECT_EQ(ollama.requests().at(0).target, "/api/tags");
    EXPECT_EQ(lmStudio.requests().at(0).target, "/v1/models");
    EXPECT_EQ(ollama.requests().at(0).method, "GET");
    EXPECT_TRUE(server.requests().empty());  // discovery never downloads the catalogue
}

TEST_F(DiscoveryTest, OddRepliesAddNothingAndTheOtherServerIsStillAsked) {
    // Each first-server reply is unusable: an error status, a top-level array, models as an
    // object, names as bare strings or non-JSON text; none adds a model and the second server is
    // still asked.
    const Reply odd[] = {
        credits_test::reply(500, R"({"models":[{"name":"a"}]})"),
        Reply::json(200, R"([{"name":"a"}])"),
        Reply::json(200, R"({"models":{"name":"a"}})"),
        Reply::json(200, R"({"models":["a"]})"),
        Reply::json(200, "not json"),
    };
    for (const auto& reply : odd) {
        SCOPED_TRACE(reply.body);
        ollama.enqueue(reply);
        lmStudio.enqueue(Reply::json(200, R"({"data":[{"id":"x"}]})"));
        const auto found = discover();
        ASSERT_EQ(found.size(), 1u);
        EXPECT_EQ(found[0].id, "lmstudio/x");
    }
    // Addresses that are no web addresses are not asked at all.
    EXPECT_TRUE(registry->discoverLocalModels("file:///etc", "not a url").empty());
}

TEST_F(DiscoveryTest, ASilentServerIsGivenUpInTime) {
    Reply silent;
    silent.silent = true;
    ollama.enqueue(silent);
    lmStudio.enqueue(Reply::json(200, R"({"data":[{"id":"x"}]})"));
    const auto started = std::chrono::steady_clock::now();
    const auto found = discover();
    const auto took = std::chrono::steady_clock::now() - started;
    ASSERT_EQ(found.size(), 1u);
    EXPECT_EQ(found[0].id, "lmstudio/x");
    // The silent server is abandoned after a wait expected to lie between 1.3 and 5 seconds, and
    // the second server is still asked exactly once.
    EXPECT_GE(took, 1300ms);
    EXPECT_LT(took, 5s);
    EXPECT_EQ(lmStudio.requests().size(), 1u);
}

// --- The catalogue store -------------------------------------------------------------------------

// A registry whose answers the test scripts; discovery records the bases it was given.
class ScriptedRegistry : public QuilAIModelRegistry {
public:
    using QuilAIModelRegistry::QuilAIModelRegistry;
    // Fixed answers for the overrides; forcedSyncs and bases record each call's arguments in
    // order.
    Current current;
    SyncResult synced;
    std::vector<QuilAIDiscoveredLocalModel> local;
    std::vector<bool> forcedSyncs;
    std::vector<std::pair<std::string, std::string>> bases;

    Current loadCurrent() override { return current; }
    SyncResult syncIfNeeded(bool force, std::stop_token) override {
        forcedSyncs.push_back(force);
        return synced;
    }
    std::vector<QuilAIDiscoveredLocalModel> discoverLocalModels(std::string_view ollamaBase, std::string_view lmBase,
                                                                std::stop_token) override {
        bases.emplace_back(ollamaBase, lmBase);
        return local;
    }
};

class CatalogStoreTest : public RegistryTest {
protected:
    // Bound to this thread for the fixture's lifetime; the store's completion runs only while the
    // test drains this queue with runUntil.
    std::shared_ptr<QuilMainActorQueue> queue = std::make_shared<QuilMainActorQueue>();
    QuilScopedMainActorBinding binding{queue};
    // An override address is given so the test can show that the store's initial metadata does not
    // take it.
    ScriptedRegistry registry{cache, std::string("https://override.example/m.json")};

    void refreshAndWait(QuilAIModelCatalogStore& store, bool force, bool discover) {
        bool done = false;
        store.refresh(force, discover, [&] { done = true; });
        // Fails the test if the completion has not run after 15 seconds of draining the queue.
        ASSERT_TRUE(queue->runUntil([&] { return done; }, 15s));
    }
};

TEST_F(CatalogStoreTest, StartsBuiltInAndPublishesCachedThenSyncedThenLocal) {
    QuilAIModelCatalogStore store(registry);
    // Before any refresh the store holds the bundled catalogue, with bundled origin and the
    // default source address.
    EXPECT_EQ(store.document(), QuilAIModelRegistry::loadBundledFallback());
    EXPECT_EQ(store.meta().origin, Origin::bundled);
    EXPECT_EQ(store.meta().sourceUrl, "https://nivaro.app/api/v1/ai/models.json");  // not the override
    EXPECT_FALSE(store.isSyncing());

    registry.current.document.catalogVersion = "cached";
    registry.current.meta.origin = Origin::localCache;
    registry.synced.document.catalogVersion = "synced";
    registry.synced.meta.origin = Origin::remote;
    registry.local = {QuilAIDiscoveredLocalModel{"ollama/a", "ollama", "a", "a (Ollama)", 1, std::nullopt}};

    std::vector<std::string> versions;
    std::vector<bool> syncing;
    // objectWillChange records isSyncing at each change notification, and the document
    // subscription records each published version.
    auto subscription = store.objectWillChange.subscribe([&] { syncing.push_back(store.isSyncing()); });
    auto seenVersions = store.document.subscribe([&](const QuilAIModelCatalogDocument& d) { versions.push_back(d.catalogVersion); });
    refreshAndWait(store, true, true);
    // One refresh publishes the cached document from loadCurrent and then the synced one, in that
    // order.
    EXPECT_EQ(versions, (std::vector<std::string>{"cached", "synced"}));
    EXPECT_EQ(store.meta().origin, Origin::remote);
    EXPECT_EQ(store.discoveredLocalModels(), registry.local);
    EXPECT_FALSE(store.isSyncing());
    EXPECT_EQ(registry.forcedSyncs, std::vector<bool>{true});
    ASSERT_EQ(registry.bases.size(), 1u);
    // Discovery is given the default local bases, the first without a path and the second ending
    // in /v1.
    EXPECT_EQ(registry.bases[0], (std::pair<std::string, std::string>{"http://127.0.0.1:11434", "http://127.0.0.1:1234/v1"}));

    // Without discovery the earlier local models stay.
    registry.local.clear();
    refreshAndWait(store, false, false);
    EXPECT_EQ(store.discoveredLocalModels().size(), 1u);
    EXPECT_EQ(registry.bases.size(), 1u);
    EXPECT_EQ(registry.forcedSyncs, (std::vector<bool>{true, false}));
}

TEST_F(CatalogStoreTest, ARefreshWhileOneRunsDoesNothing) {
    QuilAIModelCatalogStore store(registry);
    bool firstDone = false, secondDone = false;
    store.refresh(false, true, [&] { firstDone = true; });
    EXPECT_TRUE(store.isSyncing());
    // A refresh while one runs starts no work of its own: only the first call's unforced sync and
    // one discovery are recorded, yet its completion still runs.
    store.refresh(true, true, [&] { secondDone = true; });
    ASSERT_TRUE(queue->runUntil([&] { return firstDone && secondDone; }, 15s));
    EXPECT_EQ(registry.forcedSyncs, std::vector<bool>{false});
    EXPECT_EQ(registry.bases.size(), 1u);
    EXPECT_FALSE(store.isSyncing());
}

}  // namespace
