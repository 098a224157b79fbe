/*
 * Checks how catalogue records decode from JSON and encode back, how they compare and hash, what
 * lookups and filters a decoded catalogue document answers, and the format of the sync metadata
 * file. Small builders produce a complete, valid provider, model and document as JSON, and each
 * test edits one piece before checking what decoding, encoding or a query yields. decodeFailure
 * turns a thrown DecodeError into its message, so table rows can check the member path the message
 * starts with. The fixture document holds case-variant provider ids, an alias equal to another
 * model's id and a repeated model id, which fixes the order in which lookups pick an entry.
 */
#include "QuilKit/AI/QuilAIModelCatalogDocument.h"
#include "platform/json.h"

#include <gtest/gtest.h>

#include <chrono>
#include <cmath>
#include <functional>
#include <limits>
#include <unordered_set>

using namespace quil;
using nlohmann::json;
using platform::json::DecodeError;

namespace {

// Every provider member is present; name and shortName come from the id, so providerJson("p",
// "local") gives a local provider named "p Inc.".
json providerJson(const std::string& id, const std::string& deployment = "cloud") {
    return {{"id", id},
            {"name", id + " Inc."},
            {"shortName", id},
            {"deployment", deployment},
            {"apiFormat", "openai"},
            {"defaultBaseUrl", "https://api.example.test/v1"},
            {"chatPath", "/chat/completions"},
            {"modelsPath", "/models"},
            {"authType", "bearer"},
            {"authHeader", "Authorization"},
            {"requiresApiKey", true},
            {"apiKeyPrefix", "sk-"},
            {"website", "https://example.test"},
            {"apiKeyUrl", "https://example.test/keys"},
            {"docsUrl", "https://example.test/docs"},
            {"status", "active"},
            {"accentColor", "#38E8FF"},
            {"sortOrder", 1},
            {"description", {{"tr", "Sağlayıcı"}, {"en", "Provider"}}}};
}

// A complete model with every optional member absent.
json modelJson(const std::string& id, const std::string& providerId = "openai") {
    // Each flag in the list is written as false, so a row that erases one of them (audioOutput)
    // shows that every capability is required.
    json capabilities = json::object();
    for (const char* flag : {"toolCalling", "parallelToolCalling", "vision", "reasoning", "structuredOutputs",
                             "jsonMode", "streaming", "systemPrompt", "promptCaching", "webSearch", "computerUse",
                             "codeExecution", "pdfInput", "audioInput", "audioOutput"})
        capabilities[flag] = false;
    // Optional members such as pricing, localSpecs, license and releaseDate are left out, so tests
    // add them only where they need them.
    return {{"id", id},
            {"providerId", providerId},
            {"apiModelId", id + "-api"},
            {"aliases", json::array()},
            {"displayName", id},
            {"family", "fam"},
            {"vendor", "vendor"},
            {"tier", "standard"},
            {"deployment", "cloud"},
            {"status", "ga"},
            {"contextWindow", 128000},
            {"maxOutputTokens", 16384},
            {"defaultMaxOutputTokens", 4096},
            {"defaultTemperature", 0.7},
            {"supportsTemperature", true},
            {"usesMaxCompletionTokens", false},
            {"modalities", {{"input", {"text"}}, {"output", {"text"}}}},
            {"capabilities", capabilities},
            {"reasoningEffortLevels", json::array()},
            {"recommendedFor", json::array()},
            {"tags", json::array()},
            {"sortOrder", 10},
            {"summary", {{"tr", "Özet"}, {"en", "Summary"}}},
            {"strengths", {{"tr", {"hızlı"}}, {"en", {"fast"}}}},
            {"limitations", {{"tr", json::array()}, {"en", json::array()}}}};
}

// The default provider list holds one "openai" provider, the providerId that modelJson uses by
// default.
json documentJson(json models, json providers = json::array({providerJson("openai")})) {
    return {{"schemaVersion", 1},
            {"catalogVersion", "2026.03.1"},
            {"updatedAt", "2026-03-01T00:00:00Z"},
            {"ttlSeconds", 21600},
            {"source", "https://nivaro.app/api/v1/ai/models.json"},
            {"providers", std::move(providers)},
            {"models", std::move(models)}};
}

QuilAIModelSpec modelFrom(const json& j) { return QuilAIModelSpec::fromJson(j); }

// The message of the DecodeError that decoding throws; empty when it decodes.
std::string decodeFailure(const std::function<void()>& decode) {
    // Any exception other than DecodeError escapes and fails the test; only a DecodeError is
    // turned into its message.
    try {
        decode();
    } catch (const DecodeError& error) {
        return error.what();
    }
    return {};
}

TEST(AIModelCatalogRecords, StrictDecodingOfAModel) {
    struct Row {
        const char* what;
        std::function<void(json&)> edit;
        const char* failingPath;  // nullptr: decodes
    };
    // Rows cover null against absent on required and optional members, wrong JSON types, integers
    // with a fraction or beyond 64 bits, and unknown keys, which decoding ignores.
    const Row rows[] = {
        {"unchanged", [](json&) {}, nullptr},
        {"no reasoningEffortLevels", [](json& m) { m.erase("reasoningEffortLevels"); }, "reasoningEffortLevels"},
        {"reasoningEffortLevels null", [](json& m) { m["reasoningEffortLevels"] = nullptr; }, "reasoningEffortLevels"},
        {"pricing null", [](json& m) { m["pricing"] = nullptr; }, nullptr},
        {"pricing without freeTierAvailable", [](json& m) { m["pricing"] = {{"currency", "USD"}}; },
         "pricing.freeTierAvailable"},
        {"a price given as text", [](json& m) { m["pricing"] = {{"currency", "USD"}, {"inputPer1M", "1"}, {"freeTierAvailable", false}}; },
         "pricing.inputPer1M"},
        {"empty localSpecs", [](json& m) { m["localSpecs"] = json::object(); }, nullptr},
        {"contextWindow with a fraction", [](json& m) { m["contextWindow"] = 4096.5; }, "contextWindow"},
        {"contextWindow beyond 64 bits", [](json& m) { m["contextWindow"] = json::parse("18446744073709551615"); },
         "contextWindow"},
        {"supportsTemperature as 1", [](json& m) { m["supportsTemperature"] = 1; }, "supportsTemperature"},
        {"id as a number", [](json& m) { m["id"] = 7; }, "id"},
        {"an alias that is no text", [](json& m) { m["aliases"] = {"a", 2}; }, "aliases[1]"},
        {"a capability missing", [](json& m) { m["capabilities"].erase("audioOutput"); }, "capabilities.audioOutput"},
        {"releaseDate as a number", [](json& m) { m["releaseDate"] = 2024; }, "releaseDate"},
        {"a Turkish strength that is no text", [](json& m) { m["strengths"]["tr"] = {1}; }, "strengths.tr[0]"},
        {"unknown keys", [](json& m) { m["newField"] = {{"x", 1}}; }, nullptr},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.what);
        json model = modelJson("m1");
        row.edit(model);
        const std::string failure = decodeFailure([&] { modelFrom(model); });
        if (!row.failingPath) {
            EXPECT_EQ(failure, "");
            continue;
        }
        // rfind(prefix, 0) == 0 is a starts-with check: the message must begin with the member
        // path and a colon, e.g. "aliases[1]:" for the second alias.
        EXPECT_EQ(failure.rfind(std::string(row.failingPath) + ":", 0), 0u) << failure;
        // One malformed model makes the whole catalogue unreadable, and the error says where.
        const std::string documentFailure = decodeFailure(
            [&] { QuilAIModelCatalogDocument::fromJson(documentJson({modelJson("m0"), model})); });
        // Inside a document the same path gains the model's index, so this bad model, placed
        // second, yields a message starting "models[1].aliases[1]:".
        EXPECT_EQ(documentFailure.rfind(std::string("models[1].") + row.failingPath + ":", 0), 0u) << documentFailure;
    }
}

TEST(AIModelCatalogRecords, OptionalMembersReadNullAndAbsenceAlike) {
    // Null on an optional member must decode to the same record as leaving that member out.
    json withNulls = modelJson("m1");
    withNulls["pricing"] = nullptr;
    withNulls["localSpecs"] = nullptr;
    withNulls["license"] = nullptr;
    const auto model = modelFrom(withNulls);
    EXPECT_EQ(model, modelFrom(modelJson("m1")));
    EXPECT_EQ(model.pricing, std::nullopt);
    EXPECT_EQ(model.license, std::nullopt);

    json local = modelJson("m1");
    local["localSpecs"] = json::object();
    // An empty localSpecs object counts as present: it decodes to a default-constructed
    // QuilAILocalModelSpecs, not nullopt.
    EXPECT_EQ(modelFrom(local).localSpecs, QuilAILocalModelSpecs{});

    json integral = modelJson("m1");
    // An integral JSON number is accepted where the record holds a double.
    integral["defaultTemperature"] = 1;
    EXPECT_EQ(modelFrom(integral).defaultTemperature, 1.0);
}

TEST(AIModelCatalogRecords, EncodingLeavesAbsentOptionalsOutAndRoundTrips) {
    json full = modelJson("m1");
    full["releaseDate"] = "2025-01-01";
    full["pricing"] = {{"currency", "USD"}, {"inputPer1M", 0.15}, {"freeTierAvailable", true}};
    full["localSpecs"] = {{"minRamGb", 16}, {"quantizations", {"q4", "q8"}}, {"appleSiliconOptimized", false}};
    full["performance"] = {{"speedTier", "fast"}, {"qualityScore", 80}};
    const auto model = modelFrom(full);
    const auto encoded = model.toJson();
    // The encoded JSON converts back to a plain json value and decodes to an equal record.
    EXPECT_EQ(QuilAIModelSpec::fromJson(json(encoded)), model);
    EXPECT_FALSE(encoded.contains("knowledgeCutoff"));
    EXPECT_FALSE(encoded["pricing"].contains("outputPer1M"));
    EXPECT_FALSE(encoded["localSpecs"].contains("ollamaTag"));
    EXPECT_EQ(encoded["localSpecs"]["minRamGb"], 16.0);
    // No "null" appears anywhere in the encoded text, so absent optionals are omitted rather than
    // written as null.
    EXPECT_EQ(encoded.dump().find("null"), std::string::npos);
    // Keys are the field names, in the record's order.
    auto key = encoded.begin();
    // Keys are not sorted alphabetically here; sorted, "aliases" would come before "id".
    EXPECT_EQ(key.key(), "id");
    EXPECT_EQ((++key).key(), "providerId");
}

TEST(AIModelCatalogRecords, RecordsDifferingInOneDetailAreUnequal) {
    const auto base = modelFrom(modelJson("m1"));
    auto alias = base;
    alias.aliases.push_back("other");
    auto tag = base;
    tag.tags.push_back("new");
    auto priced = base;
    // Pricing with every price absent still differs from base, whose pricing is nullopt.
    priced.pricing = QuilAIModelPricing{"USD", std::nullopt, std::nullopt, std::nullopt, std::nullopt, std::nullopt,
                                        std::nullopt, false};
    auto pricedWithInput = priced;
    // An input price of 0.0 also differs from an absent one.
    pricedWithInput.pricing->inputPer1M = 0.0;
    for (const auto* changed : {&alias, &tag, &priced}) EXPECT_NE(*changed, base);
    EXPECT_NE(pricedWithInput, priced);

    // Equal records hash alike, -0.0 and 0.0 included; the set tells the others apart.
    auto negativeZero = pricedWithInput;
    // -0.0 compares equal to 0.0 as a double, so the record's hash must treat both zeros alike to
    // agree with ==.
    negativeZero.pricing->inputPer1M = -0.0;
    EXPECT_EQ(negativeZero, pricedWithInput);
    EXPECT_EQ(std::hash<QuilAIModelSpec>{}(negativeZero), std::hash<QuilAIModelSpec>{}(pricedWithInput));
    // Seven records collapse to five: negativeZero equals pricedWithInput, and a fresh decode of
    // m1 equals base.
    const std::unordered_set<QuilAIModelSpec> set{base, alias, tag, priced, pricedWithInput, negativeZero,
                                                  modelFrom(modelJson("m1"))};
    EXPECT_EQ(set.size(), 5u);
}

TEST(AIModelCatalogRecords, LocalDeploymentIgnoresCaseButNotBlanks) {
    const std::pair<const char*, bool> rows[] = {
        {"local", true}, {"LOCAL", true}, {"Local", true}, {"local ", false}, {" local", false}, {"cloud", false},
    };
    // isLocal ignores case but does not trim, so "Local" is local while "local " with a trailing
    // blank is not; providers and models follow the same rule.
    for (const auto& [deployment, local] : rows) {
        SCOPED_TRACE(deployment);
        EXPECT_EQ(QuilAIProviderSpec::fromJson(providerJson("p", deployment)).isLocal(), local);
        json model = modelJson("m");
        model["deployment"] = deployment;
        EXPECT_EQ(modelFrom(model).isLocal(), local);
    }
}

TEST(AIModelCatalogRecords, ResolvedLanguageFallsBackOnlyWhenEmpty) {
    struct Row {
        QuilAILocalizedText text;
        QuilLanguage language;
        std::string expected;
    };
    // tr picks the Turkish text and any other language the English one; the other text is used
    // only when the chosen one is empty, e.g. de with an empty English text gives "merhaba", and
    // both empty gives "".
    const Row rows[] = {
        {{"merhaba", "hello"}, QuilLanguage::tr, "merhaba"},
        {{"", "hello"}, QuilLanguage::tr, "hello"},
        {{"merhaba", "hello"}, QuilLanguage::de, "hello"},
        {{"merhaba", ""}, QuilLanguage::de, "merhaba"},
        {{"merhaba", "hello"}, QuilLanguage::en, "hello"},
        {{"", ""}, QuilLanguage::tr, ""},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.expected);
        EXPECT_EQ(row.text.resolved(row.language), row.expected);
    }
    // Lists follow the same rule: an empty Turkish list under tr falls back to English, and fr
    // falls back to Turkish when English is empty.
    const QuilAILocalizedList list{{}, {"fast"}};
    EXPECT_EQ(list.resolved(QuilLanguage::tr), std::vector<std::string>{"fast"});
    EXPECT_EQ((QuilAILocalizedList{{"hızlı"}, {}}).resolved(QuilLanguage::fr), std::vector<std::string>{"hızlı"});
}

TEST(AIModelCatalogRecords, RamFitOfLocalAndCloudModels) {
    // localSpecs is left out entirely when nullopt, which differs from passing an empty object.
    auto model = [](const char* deployment, std::optional<json> localSpecs) {
        json m = modelJson("m");
        m["deployment"] = deployment;
        if (localSpecs) m["localSpecs"] = *localSpecs;
        return modelFrom(m);
    };
    const json sized = {{"minRamGb", 16}, {"recommendedRamGb", 24}};
    struct Row {
        QuilAIModelSpec model;
        double host;
        QuilAIRamFit expected;
    };
    // At or above the recommended RAM a host is comfortable, from the minimum up to it tight, and
    // below the minimum exceeds; with specs of 16 and 24, a host of 24 is comfortable, 16 tight
    // and 15.9 exceeds. A NaN host size gives exceeds, and a local model without localSpecs or any
    // cloud model gives cloud whatever the host has.
    const Row rows[] = {
        // Empty specs: minimum 8, recommended 12.
        {model("local", json::object()), 12.0, QuilAIRamFit::comfortable},
        {model("local", json::object()), 11.99, QuilAIRamFit::tight},
        {model("local", json::object()), 8.0, QuilAIRamFit::tight},
        {model("local", json::object()), 7.9, QuilAIRamFit::exceeds},
        {model("local", json::object()), std::nan(""), QuilAIRamFit::exceeds},
        {model("Local", sized), 24, QuilAIRamFit::comfortable},
        {model("Local", sized), 16, QuilAIRamFit::tight},
        {model("Local", sized), 15.9, QuilAIRamFit::exceeds},
        // A recommendation below the minimum is taken as written.
        {model("local", json{{"minRamGb", 16}, {"recommendedRamGb", 10}}), 12, QuilAIRamFit::comfortable},
        {model("local", std::nullopt), 4, QuilAIRamFit::cloud},
        {model("cloud", sized), 4, QuilAIRamFit::cloud},
    };
    for (std::size_t i = 0; i < std::size(rows); ++i) {
        SCOPED_TRACE(i);
        EXPECT_EQ(rows[i].model.ramFit(rows[i].host), rows[i].expected);
    }
    // Raw values match exactly, case included.
    EXPECT_EQ(ramFitFromRawValue("tight"), QuilAIRamFit::tight);
    EXPECT_EQ(ramFitFromRawValue("Tight"), std::nullopt);
}

TEST(AIModelCatalogRecords, FreeMeansNoInputAndNoOutputPrice) {
    using P = std::optional<double>;
    struct Row {
        P input, output;
        bool freeTier;
        bool free;
    };
    const Row rows[] = {
        {std::nullopt, std::nullopt, false, true}, {0.0, 0.0, false, true},  {-0.0, std::nullopt, false, true},
        {0.0, 0.0001, true, false},                {2.5, std::nullopt, true, false},
    };
    // isFree holds when input and output prices are each absent or zero, -0.0 included;
    // freeTierAvailable and the cached-input price play no part, so an output price of 0.0001 is
    // not free even with a free tier.
    for (const auto& row : rows) {
        QuilAIModelPricing pricing;
        pricing.currency = "USD";
        pricing.inputPer1M = row.input;
        pricing.outputPer1M = row.output;
        pricing.cachedInputPer1M = 5;  // plays no part
        pricing.freeTierAvailable = row.freeTier;
        EXPECT_EQ(pricing.isFree(), row.free);
    }
}

class AIModelCatalogDocumentTest : public ::testing::Test {
protected:
    // Built for each test: the first model's aliases hold "claude-3 " with a trailing blank and
    // the second model's id, the fourth entry repeats the first id under another display name, and
    // the providers "OpenAI" and "openai" differ only in case.
    QuilAIModelCatalogDocument document = [] {
        json first = modelJson("gpt-4o", "OpenAI");
        first["aliases"] = {"four-o", "claude-3 ", "llama3"};  // "llama3" is the next model's id
        first["capabilities"]["toolCalling"] = true;
        first["recommendedFor"] = {"coding"};
        json second = modelJson("llama3", "ollama");
        second["deployment"] = "Local";
        second["capabilities"]["toolCalling"] = true;
        second["capabilities"]["vision"] = true;
        second["recommendedFor"] = {"coding", "chat"};
        json third = modelJson("claude-3", "anthropic");
        third["apiModelId"] = "Claude-3-Opus";
        json duplicate = modelJson("gpt-4o", "OpenAI");
        duplicate["displayName"] = "second entry";
        return QuilAIModelCatalogDocument::fromJson(
            documentJson({first, second, third, duplicate},
                         {providerJson("OpenAI"), providerJson("ollama", "local"), providerJson("openai")}));
    }();
};

TEST_F(AIModelCatalogDocumentTest, ProviderByIdIgnoresCaseOnly) {
    ASSERT_EQ(document.providers.size(), 3u);
    // Case-insensitive matching returns the first provider in catalogue order, so "openai" finds
    // "OpenAI"; a leading blank is not trimmed, so " ollama" finds nothing.
    EXPECT_EQ(document.provider("openai")->id, "OpenAI");  // the first of the two
    EXPECT_EQ(document.provider("OLLAMA")->id, "ollama");
    EXPECT_EQ(document.provider(" ollama"), std::nullopt);
    EXPECT_EQ(document.provider("mistral"), std::nullopt);
}

TEST_F(AIModelCatalogDocumentTest, ModelByIdOrAlias) {
    // Models are scanned in catalogue order, and the first whose id, alias or apiModelId matches
    // the trimmed query without regard to case wins; "claude-3-opus" therefore reaches the
    // apiModelId "Claude-3-Opus".
    const std::pair<const char*, const char*> rows[] = {
        {"  GPT-4o\n", "gpt-4o"},
        {"FOUR-O", "gpt-4o"},
        // Found through the first model's alias before the second model's own id.
        {"llama3", "gpt-4o"},
        {"claude-3-opus", "claude-3"},
        // A catalogue alias with a trailing blank never matches; the id does.
        {"claude-3", "claude-3"},
        {"gpt-4o-api", "gpt-4o"},
    };
    for (const auto& [query, id] : rows) {
        SCOPED_TRACE(query);
        auto found = document.model(query);
        ASSERT_TRUE(found);
        EXPECT_EQ(found->id, id);
        EXPECT_EQ(found->displayName, id);  // never the duplicate further down
    }
    // A query that is empty after trimming matches nothing.
    EXPECT_EQ(document.model(" \n\t"), std::nullopt);
    EXPECT_EQ(document.model(""), std::nullopt);
    EXPECT_EQ(document.model("mistral"), std::nullopt);
    ASSERT_EQ(document.models.size(), 4u);  // the duplicate id is kept
}

TEST_F(AIModelCatalogDocumentTest, FilterKeepsCatalogueOrder) {
    using O = std::optional<std::string>;
    struct Row {
        O provider, deployment, recommendedFor;
        bool tools, vision;
        std::vector<std::string> ids;
    };
    // A nullopt or empty filter is skipped; provider and deployment compare without case,
    // recommendedFor compares exactly ("Coding" finds nothing), and the two flags demand
    // toolCalling and vision. Results keep catalogue order, the repeated gpt-4o included.
    const Row rows[] = {
        {std::nullopt, std::nullopt, std::nullopt, false, false, {"gpt-4o", "llama3", "claude-3", "gpt-4o"}},
        {"", "", "", false, false, {"gpt-4o", "llama3", "claude-3", "gpt-4o"}},
        {"openai", std::nullopt, std::nullopt, false, false, {"gpt-4o", "gpt-4o"}},
        {std::nullopt, "LOCAL", std::nullopt, false, false, {"llama3"}},
        {std::nullopt, std::nullopt, "coding", false, false, {"gpt-4o", "llama3"}},
        {std::nullopt, std::nullopt, "Coding", false, false, {}},
        {std::nullopt, std::nullopt, std::nullopt, true, false, {"gpt-4o", "llama3"}},
        {std::nullopt, std::nullopt, "coding", true, true, {"llama3"}},
        {"ollama", std::nullopt, "chat", false, false, {"llama3"}},
    };
    for (std::size_t i = 0; i < std::size(rows); ++i) {
        SCOPED_TRACE(i);
        const auto& row = rows[i];
        std::vector<std::string> ids;
        for (const auto& model :
             document.modelsMatching(row.provider, row.deployment, row.recommendedFor, row.tools, row.vision))
            ids.push_back(model.id);
        EXPECT_EQ(ids, row.ids);
    }
    // A default-constructed document yields an empty list.
    EXPECT_TRUE(QuilAIModelCatalogDocument{}.modelsMatching(std::nullopt, std::nullopt, std::nullopt, false, false).empty());
}

TEST(AIModelCatalogDocument, HeaderIsStrictButUnchecked) {
    json later = documentJson(json::array());
    later["schemaVersion"] = 2;
    // schemaVersion 2 decodes as given; decoding itself does not reject an unknown schema version.
    const auto document = QuilAIModelCatalogDocument::fromJson(later);
    EXPECT_EQ(document.schemaVersion, 2);
    EXPECT_TRUE(document.models.empty());  // decodes; the registry refuses it as a catalogue
    EXPECT_EQ(QuilAIModelCatalogDocument::fromJson(json(document.toJson())), document);

    // Each of these header members is required, and the error message starts with the key's name.
    for (const char* key : {"ttlSeconds", "source", "providers", "models"}) {
        SCOPED_TRACE(key);
        json broken = documentJson(json::array());
        broken.erase(key);
        EXPECT_EQ(decodeFailure([&] { QuilAIModelCatalogDocument::fromJson(broken); }).rfind(key, 0), 0u);
    }
    // A top-level array instead of an object fails with a DecodeError.
    EXPECT_THROW(QuilAIModelCatalogDocument::fromJson(json::array()), DecodeError);
    json badProvider = documentJson(json::array());
    badProvider["providers"][0].erase("sortOrder");
    // A provider's error carries its index path and the reason "missing".
    EXPECT_EQ(decodeFailure([&] { QuilAIModelCatalogDocument::fromJson(badProvider); }),
              "providers[0].sortOrder: missing");
}

TEST(AIModelCatalogDocument, FallbackIsAnEmptyCatalogueOfSixHours) {
    using namespace std::chrono;
    const auto now = sys_days(year(2026) / 3 / 1) + hours(9) + minutes(15) + seconds(42) + milliseconds(120);
    const auto fallback = QuilAIModelCatalogDocument::fallback("https://nivaro.app/api/v1/ai/models.json", now);
    EXPECT_EQ(fallback.schemaVersion, 1);
    EXPECT_EQ(fallback.catalogVersion, "fallback");
    // The milliseconds are dropped, so updatedAt is a whole-second UTC stamp.
    EXPECT_EQ(fallback.updatedAt, "2026-03-01T09:15:42Z");
    // 21600 seconds is six hours, the same time-to-live the builder's documents carry.
    EXPECT_EQ(fallback.ttlSeconds, 21600);
    EXPECT_EQ(fallback.source, "https://nivaro.app/api/v1/ai/models.json");
    EXPECT_TRUE(fallback.providers.empty());
    EXPECT_TRUE(fallback.models.empty());
}

TEST(AIModelSyncMeta, FileHasSortedKeysAndOnlyPresentFields) {
    QuilAIModelSyncMeta meta;
    meta.sourceUrl = "https://nivaro.app/api/v1/ai/models.json";
    meta.origin = QuilAICatalogOrigin::remote;
    meta.lastCheckedAt = "2026-03-01T09:15:42Z";
    meta.lastSyncedAt = "2026-03-01T09:15:42Z";
    meta.etag = "W/\"abc\"";
    meta.catalogVersion = "2026.03.1";
    // fileText writes keys alphabetically with two-space indentation, leaves absent members out
    // and escapes the quotes in the etag; reading that text back gives an equal record.
    EXPECT_EQ(meta.fileText(),
              "{\n"
              "  \"catalogVersion\": \"2026.03.1\",\n"
              "  \"etag\": \"W/\\\"abc\\\"\",\n"
              "  \"lastCheckedAt\": \"2026-03-01T09:15:42Z\",\n"
              "  \"lastSyncedAt\": \"2026-03-01T09:15:42Z\",\n"
              "  \"origin\": \"remote\",\n"
              "  \"sourceUrl\": \"https://nivaro.app/api/v1/ai/models.json\"\n"
              "}");
    EXPECT_EQ(QuilAIModelSyncMeta::fromFileText(meta.fileText()), meta);

    QuilAIModelSyncMeta bare;
    bare.sourceUrl = "https://example.test/c.json";
    bare.origin = QuilAICatalogOrigin::localCache;
    // With only the required sourceUrl and origin set, just those two keys are written.
    EXPECT_EQ(bare.fileText(),
              "{\n  \"origin\": \"localCache\",\n  \"sourceUrl\": \"https://example.test/c.json\"\n}");
}

TEST(AIModelSyncMeta, UnreadableFilesCountAsAbsent) {
    // fromFileText returns nullopt rather than throwing for text it cannot read: non-JSON text, a
    // non-object, a missing or null sourceUrl, a missing or unknown origin (names are
    // case-sensitive) or an etag of the wrong type. A null etag reads as absent.
    const std::pair<const char*, bool> rows[] = {
        {R"({"sourceUrl":"u","origin":"remote"})", true},
        {R"({"sourceUrl":"u","origin":"bundled","etag":null})", true},
        {R"({"sourceUrl":"u","origin":"cache"})", false},
        {R"({"sourceUrl":"u","origin":"Remote"})", false},
        {R"({"sourceUrl":"u"})", false},
        {R"({"sourceUrl":null,"origin":"remote"})", false},
        {R"({"sourceUrl":"u","origin":"remote","etag":5})", false},
        {R"(not json)", false},
        {R"([])", false},
    };
    for (const auto& [text, readable] : rows) {
        SCOPED_TRACE(text);
        const auto meta = QuilAIModelSyncMeta::fromFileText(text);
        EXPECT_EQ(meta.has_value(), readable);
        if (meta) {
            EXPECT_EQ(meta->etag, std::nullopt);
        }
    }
    EXPECT_EQ(catalogOriginFromRawValue("localCache"), QuilAICatalogOrigin::localCache);
    EXPECT_EQ(catalogOriginFromRawValue("local"), std::nullopt);
}

TEST(AIModelSyncMeta, TimestampsAreWholeSecondsInUTC) {
    using namespace std::chrono;
    const auto time = sys_days(year(2026) / 3 / 1) + hours(23) + minutes(59) + seconds(59) + milliseconds(999);
    // timestamp truncates to whole seconds, so the 999 ms are lost, and parseTimestamp gives back
    // the truncated time point; text that is no such stamp yields nullopt.
    EXPECT_EQ(QuilAIModelSyncMeta::timestamp(time), "2026-03-01T23:59:59Z");
    EXPECT_EQ(QuilAIModelSyncMeta::parseTimestamp("2026-03-01T23:59:59Z"), time_point_cast<seconds>(time));
    EXPECT_EQ(QuilAIModelSyncMeta::parseTimestamp("yesterday"), std::nullopt);
}

}  // namespace
