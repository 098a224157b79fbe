// The credits views' number rules and the unified model list: building, ordering, filtering.
#include "QuilKit/AIViews/QuilCreditsUIFormatter.h"
#include "QuilKit/AIViews/QuilUnifiedCatalogBuilder.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

using namespace quil;
namespace fmtr = quil::QuilCreditsUIFormatter;

namespace {

constexpr double kInf = std::numeric_limits<double>::infinity();

TEST(CreditsUIFormatter, FormatsCreditsPerLanguage) {
    struct Row {
        double amount;
        QuilLanguage language;
        const char* expected;
    } rows[] = {
        {0, QuilLanguage::en, "0"},          {3, QuilLanguage::en, "3"},
        {2.5, QuilLanguage::en, "2.5"},      {2.5, QuilLanguage::tr, "2,5"},
        {7.25, QuilLanguage::en, "7.25"},    {1234.7, QuilLanguage::en, "1,235"},
        {1234.7, QuilLanguage::tr, "1.235"}, {99.996, QuilLanguage::en, "100"},
        {99.5, QuilLanguage::en, "99.5"},    {150.6, QuilLanguage::en, "151"},
        {3.001, QuilLanguage::en, "3"},      {0.01, QuilLanguage::en, "0.01"},
        {kInf, QuilLanguage::en, "0"},       {std::nan(""), QuilLanguage::en, "0"},
        {-5, QuilLanguage::en, "0"},         {12345, QuilLanguage::de, "12.345"},
    };
    for (const auto& row : rows) {
        EXPECT_EQ(fmtr::formatCredits(row.amount, row.language), row.expected)
            << row.amount << " in " << rawValue(row.language);
    }
}

// Units are powers of 1024. At 1073741824 (1024³) and above, sizes show as GB with one decimal.
// Below that they show as whole MB: 1073741823/1048576 is about 1023.99, giving "1024 MB", and
// 5,000,000 is about 4.77, giving "5 MB". Zero and negative sizes give an empty string.
TEST(CreditsUIFormatter, FormatsBytesInBinaryUnits) {
    struct Row {
        std::int64_t bytes;
        const char* expected;
    } rows[] = {
        {0, ""},           {-10, ""},         {1073741823, "1024 MB"}, {1073741824, "1.0 GB"},
        {5'000'000, "5 MB"}, {1, "0 MB"},     {5'368'709'120, "5.0 GB"},
    };
    for (const auto& row : rows) EXPECT_EQ(fmtr::formatBytes(row.bytes), row.expected) << row.bytes;
}

// The result pairs validity with an optional cap. Blank input, surrounding whitespace, "0" and
// "-0" are valid with no cap. A comma is a decimal point and inner spaces are grouping, but mixing
// "," grouping with a "." decimal is invalid. Exponents are accepted unless they overflow, as
// 1e400 does. Negatives, inf, nan, trailing letters and doubled signs are invalid.
TEST(CreditsUIFormatter, ReadsTypedLimits) {
    struct Row {
        const char* typed;
        QuilLimitInput expected;
    } rows[] = {
        {"", {true, std::nullopt}},        {"  ", {true, std::nullopt}},     {"\n0\t", {true, std::nullopt}},
        {"0", {true, std::nullopt}},       {"12,5", {true, 12.5}},           {"1 000", {true, 1000}},
        {" 1 000,5 ", {true, 1000.5}},     {"1e3", {true, 1000}},            {"+5", {true, 5}},
        {"1,000.5", {false, std::nullopt}}, {"-1", {false, std::nullopt}},    {"abc", {false, std::nullopt}},
        {"12abc", {false, std::nullopt}},  {"inf", {false, std::nullopt}},   {"nan", {false, std::nullopt}},
        {"1e400", {false, std::nullopt}},  {"+-3", {false, std::nullopt}},   {"-0", {true, std::nullopt}},
    };
    for (const auto& row : rows) EXPECT_EQ(fmtr::parseLimitInput(row.typed), row.expected) << '"' << row.typed << '"';
}

// Missing, non-positive and non-finite caps give empty text. Otherwise the value is rounded to two
// decimals and shown without decimals when the result is whole (25.004 and 24.996 both give "25",
// 0.004 gives "0"), or else with two decimals ("12.50"). 1e19, beyond the int64 range, keeps the
// two-decimal form.
TEST(CreditsUIFormatter, PutsStoredCapsBackAsEditableText) {
    struct Row {
        std::optional<double> value;
        const char* expected;
    } rows[] = {
        {std::nullopt, ""}, {0, ""}, {-2, ""}, {kInf, ""}, {std::nan(""), ""}, {25.004, "25"},
        {12.5, "12.50"}, {1000, "1000"}, {24.996, "25"}, {0.004, "0"}, {1e19, "10000000000000000000.00"},
    };
    for (const auto& row : rows) {
        EXPECT_EQ(fmtr::editableNumberText(row.value), row.expected) << (row.value ? *row.value : -1.0);
    }
}

// --- The unified model list ---------------------------------------------------------------------

QuilAIModelSpec model(std::string provider, std::string apiModelId, std::string deployment = "cloud",
                      std::int64_t sortOrder = 0) {
    // The id is provider/apiModelId and the display name repeats the api id. The summary pair
    // holds Turkish text first and English second, and a Turkish build later picks the first.
    QuilAIModelSpec m;
    m.providerId = std::move(provider);
    m.apiModelId = std::move(apiModelId);
    m.id = m.providerId + "/" + m.apiModelId;
    m.displayName = m.apiModelId;
    m.vendor = "Vendor";
    m.family = "family";
    m.deployment = std::move(deployment);
    m.sortOrder = sortOrder;
    m.summary = {"Türkçe özet", "English summary"};
    return m;
}

QuilAIModelPricing pricing(double input, double output) {
    QuilAIModelPricing p;
    p.currency = "USD";
    p.inputPer1M = input;
    p.outputPer1M = output;
    return p;
}

QuilAIDiscoveredLocalModel discovered(std::string provider, std::string apiModelId,
                                      std::optional<QuilAIModelSpec> match = std::nullopt) {
    // Every discovered model reports 4,000,000,000 bytes. A catalogue match, when given, links it
    // to an existing entry instead of giving it a row of its own.
    QuilAIDiscoveredLocalModel d;
    d.providerId = std::move(provider);
    d.apiModelId = std::move(apiModelId);
    d.id = d.providerId + "/" + d.apiModelId;
    d.displayName = d.apiModelId;
    d.sizeBytes = 4'000'000'000;
    d.catalogMatch = std::move(match);
    return d;
}

std::vector<std::string> ids(const std::vector<QuilUnifiedModelRowItem>& rows) {
    std::vector<std::string> out;
    for (const auto& r : rows) out.push_back(r.id);
    return out;
}

// Returns a pointer into rows, which is valid only as long as that vector lives and is not
// resized.
const QuilUnifiedModelRowItem* find(const std::vector<QuilUnifiedModelRowItem>& rows, std::string_view id) {
    for (const auto& r : rows) {
        if (r.id == id) return &r;
    }
    return nullptr;
}

TEST(UnifiedModelRows, EmptyCatalogueGivesTheThreeManagedModels) {
    // With no catalogue and nothing discovered, only the three managed rows remain. They take
    // priorities 0, 1 and 2 in this order, have no pricing, and fit as cloud.
    const auto rows = QuilUnifiedCatalogBuilder::buildRows({}, {}, QuilLanguage::en, 16);
    ASSERT_EQ(ids(rows), (std::vector<std::string>{"nivaro/nivaro-auto", "nivaro/nivaro-agent-pro",
                                                   "nivaro/nivaro-doc-fast"}));
    const std::int64_t windows[] = {200'000, 200'000, 128'000};
    for (std::size_t i = 0; i < 3; ++i) {
        EXPECT_EQ(rows[i].contextWindow, windows[i]);
        EXPECT_TRUE(rows[i].supportsTools);
        EXPECT_EQ(rows[i].pricing, std::nullopt);
        EXPECT_TRUE(rows[i].isNivaroManaged);
        EXPECT_EQ(rows[i].ramFit, QuilAIRamFit::cloud);
        EXPECT_EQ(rows[i].sortPriority, static_cast<std::int64_t>(i));
    }
    EXPECT_TRUE(rows[0].isManagedAutoRouter);
    EXPECT_FALSE(rows[1].isManagedAutoRouter);
    EXPECT_FALSE(rows[2].supportsReasoning);
    EXPECT_EQ(rows[0].displayName, "Nivaro Auto (Smart Cost Router)");
    const auto turkish = QuilUnifiedCatalogBuilder::buildRows({}, {}, QuilLanguage::tr, 16);
    EXPECT_EQ(turkish[0].displayName, "Nivaro Auto (Akıllı Maliyet Yönlendirici)");
    EXPECT_EQ(turkish[1].displayName, "Nivaro Agent Pro");
    EXPECT_EQ(turkish[2].summaryText,
              "Özetleme, çeviri, e-posta taslakları ve belge iş akışları için çok hızlı ve ekonomik yönetilen model.");
}

TEST(UnifiedModelRows, ManagedRowsTakeCatalogueFiguresButKeepTheirNames) {
    QuilAIModelCatalogDocument document;
    // The catalogue entry is found through its alias, matched without regard to case. The managed
    // row takes its context window, capability flags and pricing, but keeps its own name and
    // summary. The auto router still shows no pricing even though its catalogue entry has some.
    QuilAIModelSpec pro = model("nivaro", "nivaro-agent-pro-2025");
    pro.id = "nivaro/agent-pro";
    pro.aliases = {"NIVARO-AGENT-PRO"};  // found by alias
    pro.displayName = "Catalogue Name";
    pro.contextWindow = 64'000;
    pro.capabilities.vision = false;
    pro.capabilities.reasoning = true;
    pro.capabilities.toolCalling = false;
    pro.pricing = pricing(3.0, 15.0);
    QuilAIModelSpec autoRouter = model("nivaro", "nivaro-auto");
    autoRouter.pricing = pricing(1.0, 2.0);
    // The maker's model under the managed model id, in another letter case: no second row.
    QuilAIModelSpec duplicate = model("Nivaro", "NIVARO-DOC-FAST");
    QuilAIModelSpec other = model("nivaro", "nivaro-other");
    document.models = {pro, autoRouter, duplicate, other};

    const auto rows = QuilUnifiedCatalogBuilder::buildRows(document, {}, QuilLanguage::en, 16);
    const auto* managedPro = find(rows, "nivaro/nivaro-agent-pro");
    ASSERT_NE(managedPro, nullptr);
    EXPECT_EQ(managedPro->displayName, "Nivaro Agent Pro");
    EXPECT_EQ(managedPro->summaryText,
              "High-capability managed model for complex reasoning, coding, and multi-step agent tasks.");
    EXPECT_EQ(managedPro->contextWindow, 64'000);
    EXPECT_FALSE(managedPro->supportsVision);
    EXPECT_FALSE(managedPro->supportsTools);
    EXPECT_EQ(managedPro->pricing, pro.pricing);
    EXPECT_EQ(find(rows, "nivaro/nivaro-auto")->pricing, std::nullopt);
    // The catalogue's own entry for the auto router and the doc model stand behind managed rows;
    // the agent's catalogue entry has another model id and stays, like the unrelated one.
    EXPECT_EQ(find(rows, "nivaro/NIVARO-DOC-FAST"), nullptr);
    EXPECT_NE(find(rows, "nivaro/nivaro-other"), nullptr);
    // Five rows: the three managed models, the agent's catalogue entry under its own id
    // "nivaro/agent-pro", and the unrelated model, which is marked managed because its provider is
    // nivaro.
    EXPECT_EQ(rows.size(), 5u);
    EXPECT_TRUE(find(rows, "nivaro/nivaro-other")->isNivaroManaged);
}

TEST(UnifiedModelRows, OrderAndPrioritiesOfLocalAndCatalogueModels) {
    QuilAIModelCatalogDocument document;
    QuilAIModelSpec localIdle = model("ollama", "qwen3:8b", "Local", 3);
    localIdle.localSpecs = QuilAILocalModelSpecs{};
    QuilAIModelSpec localInstalled = model("ollama", "gemma3:12b", "LOCAL", 3);
    localInstalled.localSpecs = QuilAILocalModelSpecs{};
    localInstalled.localSpecs->ollamaTag = "Gemma3:12B-q4";  // installed under its tag, not its id
    localInstalled.localSpecs->minRamGb = 12;
    localInstalled.localSpecs->recommendedRamGb = 24;
    QuilAIModelSpec cloud = model("openai", "gpt-x", "cloud", 3);
    QuilAIModelSpec cloudB = model("anthropic", "b-model", "cloud", 3);
    cloudB.displayName = "beta";
    QuilAIModelSpec cloudA = model("anthropic", "a-model", "cloud", 3);
    cloudA.displayName = "Alpha";
    // Repeats the key of a local model that the catalogue lacks: that one wins.
    QuilAIModelSpec shadow = model("ollama", "mystery:1b", "local", 0);
    document.models = {localIdle, localInstalled, cloud, cloudB, cloudA, shadow};

    const std::vector<QuilAIDiscoveredLocalModel> found{
        discovered("ollama", "Mystery:1B"),
        discovered("lmstudio", "phi-4"),
        discovered("ollama", "mystery:1b"),  // the same key in another letter case
        discovered("ollama", "gemma3:12b-q4"),
    };
    // Discovered models not in the catalogue get priority 10 plus their index in the list: Mystery
    // 10, phi 11, gemma q4 13. The repeat of Mystery in another case is dropped. Catalogue locals
    // installed through their tag get 20 plus sortOrder (23), cloud entries 100 plus sortOrder
    // (103), and uninstalled locals 200 plus sortOrder (203). Deployment is matched without regard
    // to case.
    const auto rows = QuilUnifiedCatalogBuilder::buildRows(document, found, QuilLanguage::en, 16);
    EXPECT_EQ(ids(rows), (std::vector<std::string>{"nivaro/nivaro-auto", "nivaro/nivaro-agent-pro",
                                                   "nivaro/nivaro-doc-fast", "ollama/Mystery:1B", "lmstudio/phi-4",
                                                   "ollama/gemma3:12b-q4", "ollama/gemma3:12b", "anthropic/a-model",
                                                   "anthropic/b-model", "openai/gpt-x", "ollama/qwen3:8b"}));
    const auto* mystery = find(rows, "ollama/Mystery:1B");
    EXPECT_EQ(mystery->sortPriority, 10);
    // The vendor comes from the provider id. Only ollama models carry an ollamaTag, which is the
    // discovered name as written.
    EXPECT_EQ(mystery->vendor, "Ollama");
    EXPECT_EQ(mystery->ollamaTag, "Mystery:1B");
    EXPECT_EQ(mystery->localSizeBytes, 4'000'000'000);
    EXPECT_EQ(mystery->summaryText, "Installed locally on this computer (ollama). 100% offline.");
    EXPECT_EQ(mystery->tags, (std::vector<std::string>{"local", "installed", "ollama"}));
    const auto* phi = find(rows, "lmstudio/phi-4");
    EXPECT_EQ(phi->sortPriority, 11);
    EXPECT_EQ(phi->vendor, "LM Studio");
    EXPECT_EQ(phi->ollamaTag, std::nullopt);
    EXPECT_EQ(find(rows, "ollama/gemma3:12b-q4")->sortPriority, 13);

    const auto* installed = find(rows, "ollama/gemma3:12b");
    EXPECT_EQ(installed->sortPriority, 23);
    EXPECT_TRUE(installed->isInstalledLocally);
    EXPECT_TRUE(installed->isLocal);
    EXPECT_EQ(installed->localSizeBytes, 4'000'000'000);
    // The 16 GB machine is at or above the 12 GB minimum but below the 24 GB recommendation, which
    // gives a tight fit.
    EXPECT_EQ(installed->ramFit, QuilAIRamFit::tight);  // 16 GB between 12 and 24
    EXPECT_EQ(installed->minRamGb, 12);
    EXPECT_EQ(installed->tags.front(), "family");
    EXPECT_EQ(find(rows, "ollama/qwen3:8b")->sortPriority, 203);
    EXPECT_FALSE(find(rows, "ollama/qwen3:8b")->isInstalledLocally);
    EXPECT_EQ(find(rows, "openai/gpt-x")->sortPriority, 103);
    EXPECT_EQ(find(rows, "openai/gpt-x")->ramFit, QuilAIRamFit::cloud);
    // The catalogue entry that repeats a discovered key is hidden, and the discovered row is kept.
    EXPECT_EQ(find(rows, "ollama/mystery:1b"), nullptr);
}

TEST(UnifiedModelRows, DiscoveredModelsWithACatalogueMatchMarkTheirEntryInstalled) {
    QuilAIModelCatalogDocument document;
    QuilAIModelSpec entry = model("ollama", "llama3.2:3b", "local", 1);
    entry.id = "meta/llama-3.2-3b";
    document.models = {entry};
    const auto rows = QuilUnifiedCatalogBuilder::buildRows(
        document, {discovered("ollama", "llama3.2:3b-instruct", entry)}, QuilLanguage::tr, 16);
    ASSERT_EQ(rows.size(), 4u);  // the match gives no row of its own
    EXPECT_EQ(rows[3].id, "meta/llama-3.2-3b");
    EXPECT_EQ(rows[3].sortPriority, 21);
    EXPECT_TRUE(rows[3].isInstalledLocally);
    EXPECT_EQ(rows[3].summaryText, "Türkçe özet");
}

TEST(UnifiedModelRows, AbsurdSortOrdersSaturate) {
    QuilAIModelCatalogDocument document;
    // 100 plus the int64 maximum would overflow, so the priority is clamped at the maximum.
    document.models = {model("openai", "huge", "cloud", std::numeric_limits<std::int64_t>::max())};
    const auto rows = QuilUnifiedCatalogBuilder::buildRows(document, {}, QuilLanguage::en, 16);
    EXPECT_EQ(rows.back().sortPriority, std::numeric_limits<std::int64_t>::max());
}

TEST(UnifiedModelRows, FiltersByCategoryAndQuery) {
    // Filtering checks the category and then the query. The query is trimmed and matched without
    // regard to case as a substring of the display name, api id, vendor, summary or tags, so
    // "multi" finds the tag "multimodal". A blank query matches every item in the category.
    QuilUnifiedModelRowItem cloud;
    cloud.displayName = "GPT Vision";
    cloud.apiModelId = "gpt-v";
    cloud.vendor = "OpenAI";
    cloud.providerId = "openai";
    cloud.summaryText = "Sees images";
    cloud.tags = {"vision", "multimodal"};
    cloud.supportsVision = true;
    QuilUnifiedModelRowItem local = cloud;
    local.displayName = "Qwen";
    local.apiModelId = "qwen";
    local.vendor = "Alibaba";
    local.providerId = "ollama";
    local.summaryText = "Offline";
    local.tags = {"local"};
    local.supportsVision = false;
    local.supportsReasoning = true;
    local.isLocal = true;
    QuilUnifiedModelRowItem installed = local;
    installed.isInstalledLocally = true;
    QuilUnifiedModelRowItem managed = cloud;
    managed.isNivaroManaged = true;

    using C = QuilAIModelFilterCategory;
    struct Row {
        const QuilUnifiedModelRowItem* item;
        C category;
        const char* query;
        bool matches;
    } rows[] = {
        {&cloud, C::all, "", true},           {&cloud, C::cloud, "   ", true},     {&local, C::cloud, "", false},
        {&local, C::local, "", true},         {&cloud, C::local, "", false},       {&local, C::installed, "", false},
        {&installed, C::installed, "", true}, {&cloud, C::nivaro, "", false},      {&managed, C::nivaro, "", true},
        {&local, C::reasoning, "", true},     {&cloud, C::reasoning, "", false},   {&cloud, C::vision, "", true},
        {&cloud, C::all, " Vision\n", true},  {&cloud, C::all, "OPENAI", true},    {&cloud, C::all, "multi", true},
        {&cloud, C::all, "images", true},     {&cloud, C::all, "gpt-v", true},     {&local, C::all, "vision", false},
        {&local, C::all, "alibaba", true},    {&cloud, C::vision, "qwen", false},
    };
    for (const auto& row : rows) {
        EXPECT_EQ(row.item->matches(row.category, row.query), row.matches)
            << row.item->displayName << " " << modelFilterCategory::rawValue(row.category) << " '" << row.query << "'";
    }
}

TEST(UnifiedModelRows, FilterCategoriesByRawValueAndTitle) {
    // Raw values are lower case and compared exactly, so "All" and the empty string give no
    // category. Every case survives a round trip through its raw value.
    EXPECT_EQ(modelFilterCategory::fromRawValue("All"), std::nullopt);
    EXPECT_EQ(modelFilterCategory::fromRawValue("vision"), QuilAIModelFilterCategory::vision);
    EXPECT_EQ(modelFilterCategory::fromRawValue(""), std::nullopt);
    for (const auto category : modelFilterCategory::allCases) {
        EXPECT_EQ(modelFilterCategory::fromRawValue(modelFilterCategory::rawValue(category)), category);
    }
    EXPECT_EQ(modelFilterCategory::title(QuilAIModelFilterCategory::reasoning, QuilLanguage::tr), "Akıl Yürütme");
    EXPECT_EQ(modelFilterCategory::title(QuilAIModelFilterCategory::nivaro, QuilLanguage::tr), "Nivaro");
    EXPECT_EQ(modelFilterCategory::title(QuilAIModelFilterCategory::all, QuilLanguage::en), "All");
}

}  // namespace
