// Choosing a model in the AI settings card: the configuration a row becomes, which rows the
// configuration selects, the quick picks' rows and the catalogue status line.
#include "QuilKit/AIViews/QuilAIModelSelection.h"

#include <gtest/gtest.h>

using namespace quil;
namespace sel = quil::QuilAIModelSelection;

namespace {

// Builds a catalogue row whose displayName is its id plus " name". A test can then tell from a
// display name which row supplied it. For example, row("vendor-a/shared", ...) is shown as
// "vendor-a/shared name". With the defaults, local and installed are false, which makes it a cloud
// row.
QuilUnifiedModelRowItem row(std::string id, std::string apiModelId, std::string providerId, bool local = false,
                            bool installed = false) {
    QuilUnifiedModelRowItem item;
    item.id = std::move(id);
    item.apiModelId = std::move(apiModelId);
    item.providerId = std::move(providerId);
    item.displayName = item.id + " name";
    item.isLocal = local;
    item.isInstalledLocally = installed;
    return item;
}

// Fills only the id, API format, default base URL and chat path. Every other field of the spec
// keeps its default.
QuilAIProviderSpec spec(std::string id, std::string apiFormat, std::string base, std::string path) {
    QuilAIProviderSpec provider;
    provider.id = std::move(id);
    provider.apiFormat = std::move(apiFormat);
    provider.defaultBaseUrl = std::move(base);
    provider.chatPath = std::move(path);
    return provider;
}

TEST(AIModelSelection, TurnsEachKindOfRowIntoAWholeConfiguration) {
    QuilAIModelCatalogDocument document;
    document.providers = {spec("groq", "openai-compatible", "https://api.groq.example/openai/v1/", "/chat/completions"),
                          spec("anthropic", "anthropic", "https://api.anthropic.example/v1", "/messages"),
                          spec("lmstudio", "openai-compatible", "http://127.0.0.1:4321/v1/", "/chat/completions")};
    // The gateway address that every expected credits configuration must carry.
    const std::string gateway = aiProvider::defaultEndpoint(QuilAIProvider::nivaroCredits);

    auto managed = row("nivaro/nivaro-auto", "nivaro-auto", "nivaro");
    managed.isNivaroManaged = true;
    auto tagged = row("ollama/llama3.2", "llama3.2", "Ollama", true, true);
    tagged.ollamaTag = "llama3.2:latest";
    const auto untagged = row("ollama/qwen3:8b", "qwen3:8b", "OLLAMA", true);
    // "lm-studio" names no spec in the document, so its expected endpoint is the built-in
    // port-1234 address. The "LMStudio" row on the next line finds the "lmstudio" spec despite the
    // case and gets its port 4321.
    const auto lmUnknown = row("lm/phi-4", "phi-4", "lm-studio", true, true);
    const auto lmKnown = row("lmstudio/gemma", "gemma", "LMStudio", true, true);
    const auto groq = row("groq/llama-70b", "llama-70b", "groq");
    const auto claude = row("anthropic/claude-sonnet-4-5", "claude-sonnet-4-5", "anthropic");
    const auto orphan = row("mystery/m1", "m1", "mystery");

    // Only the cloud row depends on the current configuration. On credits it stays on credits and
    // takes the full row id as the model. From ollamaLocal it moves to the openAI provider with
    // the spec's endpoint and its apiModelId. The model "x" never survives a selection.
    const QuilAIConfig onCredits(QuilAIProvider::nivaroCredits, gateway, "x");
    const QuilAIConfig onOpenAI(QuilAIProvider::openAI, "https://edited.example/v1/chat", "x");
    const QuilAIConfig onOllama(QuilAIProvider::ollamaLocal, "http://127.0.0.1:11434/api/chat", "x");

    // A tagged ollama row must send its ollamaTag, and an untagged one its apiModelId. Rows in any
    // format other than openai-compatible, or with no spec, fall back to the openAI default URL.
    struct Case {
        const char* what;
        QuilUnifiedModelRowItem row;
        QuilAIConfig current;
        QuilAIConfig expected;
    } cases[] = {
        {"managed row", managed, onOpenAI, QuilAIConfig(QuilAIProvider::nivaroCredits, gateway, "nivaro-auto")},
        {"ollama row uses its tag", tagged, onCredits,
         QuilAIConfig(QuilAIProvider::ollamaLocal, "http://127.0.0.1:11434/api/chat", "llama3.2:latest")},
        {"ollama row without tag", untagged, onOpenAI,
         QuilAIConfig(QuilAIProvider::ollamaLocal, "http://127.0.0.1:11434/api/chat", "qwen3:8b")},
        {"local row of an unknown provider", lmUnknown, onCredits,
         QuilAIConfig(QuilAIProvider::openAI, "http://127.0.0.1:1234/v1/chat/completions", "phi-4")},
        {"local row of a known provider", lmKnown, onCredits,
         QuilAIConfig(QuilAIProvider::openAI, "http://127.0.0.1:4321/v1/chat/completions", "gemma")},
        {"cloud row on credits keeps credits", groq, onCredits,
         QuilAIConfig(QuilAIProvider::nivaroCredits, gateway, "groq/llama-70b")},
        {"openai-compatible cloud row", groq, onOllama,
         QuilAIConfig(QuilAIProvider::openAI, "https://api.groq.example/openai/v1/chat/completions", "llama-70b")},
        {"other format goes to OpenAI", claude, onOpenAI,
         QuilAIConfig(QuilAIProvider::openAI, std::string(aiProvider::openAIChatCompletionsURL), "claude-sonnet-4-5")},
        {"unknown provider goes to OpenAI", orphan, onOpenAI,
         QuilAIConfig(QuilAIProvider::openAI, std::string(aiProvider::openAIChatCompletionsURL), "m1")},
    };
    for (const auto& c : cases) {
        // Compares the whole configuration, so provider, endpoint and model are all checked. The
        // case's name is printed on failure.
        EXPECT_EQ(sel::applyModelSelection(c.row, c.current, document), c.expected) << c.what;
    }
}

TEST(AIModelSelection, SelectsRowsByModelIdIdOrTagIgnoringCaseAndBlanks) {
    auto tagged = row("ollama/llama3.2", "llama3.2", "ollama", true, true);
    // The mixed-case tag is still selected by "llama3.2:latest", so tag matching must ignore case.
    // Plain "llama3.2" selects the row through its apiModelId.
    tagged.ollamaTag = "Llama3.2:Latest";
    const auto cloud = row("openai/gpt-5-mini", "gpt-5-mini", "openai");
    // Each model text is checked against both rows. Surrounding spaces, newlines and tabs are
    // dropped, and the full id matches regardless of case. "gpt-5" is only a prefix of
    // "gpt-5-mini" and selects nothing. An empty model selects no row.
    struct Case {
        const char* model;
        bool taggedSelected;
        bool cloudSelected;
    } cases[] = {
        {" \n GPT-5-Mini\t", false, true}, {"OpenAI/GPT-5-mini", false, true}, {"llama3.2:latest", true, false},
        {"llama3.2", true, false},         {"gpt-5", false, false},           {"", false, false},
    };
    for (const auto& c : cases) {
        // Only the model text varies between cases; provider and endpoint stay fixed.
        const QuilAIConfig config(QuilAIProvider::openAI, "https://x.example/v1/chat/completions", c.model);
        EXPECT_EQ(sel::isRowSelected(config, tagged), c.taggedSelected) << '"' << c.model << '"';
        EXPECT_EQ(sel::isRowSelected(config, cloud), c.cloudSelected) << '"' << c.model << '"';
    }
}

TEST(AIModelSelection, ActiveNameIsFirstSelectedRowElseTheModelElseNivaroAuto) {
    // Two rows share the apiModelId "shared", so list order decides which display name wins.
    auto first = row("vendor-a/shared", "shared", "a");
    auto second = row("vendor-b/shared", "shared", "b");
    const std::vector rows{row("openai/gpt-5", "gpt-5", "openai"), first, second};
    auto named = [&](std::string model) {
        return sel::activeModelName(QuilAIConfig(QuilAIProvider::openAI, "e", std::move(model)), rows);
    };
    EXPECT_EQ(named("SHARED"), "vendor-a/shared name");
    // A model that selects no row is returned exactly as given, including its spaces.
    EXPECT_EQ(named(" my-model "), " my-model ");
    EXPECT_EQ(named(""), "Nivaro Auto");
}

TEST(AIModelSelection, QuickPicksFollowPreferenceOrderAndFallBack) {
    // No managed router row is listed, so the automatic pick falls back to gpt-5-mini, whose id is
    // written in mixed case. The only local row is not installed.
    std::vector rows{row("google/gemini-2.5-flash", "gemini-2.5-flash", "google"),
                     row("OpenAI/GPT-5-Mini", "gpt-5-mini", "openai"), row("openai/gpt-5", "gpt-5", "openai"),
                     row("ollama/llama3.2", "llama3.2", "ollama", true, false)};
    auto picks = sel::quickPickRows(rows);
    ASSERT_TRUE(picks.automatic && picks.fastAndEconomical && picks.mostCapable && picks.freeLocal);
    EXPECT_EQ(picks.automatic->id, "OpenAI/GPT-5-Mini");  // no router row: third choice, case ignored
    EXPECT_EQ(picks.fastAndEconomical->id, "OpenAI/GPT-5-Mini");
    EXPECT_EQ(picks.mostCapable->id, "openai/gpt-5");
    EXPECT_EQ(picks.freeLocal->id, "ollama/llama3.2");  // none installed: known local model

    // An installed local model the catalogue lacks wins over the known ones.
    rows.push_back(row("ollama/custom:7b", "custom:7b", "ollama", true, true));
    EXPECT_EQ(sel::quickPickRows(rows).freeLocal->id, "ollama/custom:7b");

    // Neither row's model is one of the preferred ones, and the local row is not installed. All
    // four picks must then be empty, so an uninstalled local model the catalogue doesn't know is
    // never a fallback.
    const auto none = sel::quickPickRows({row("x/y", "y", "x"), row("ollama/other", "other", "ollama", true, false)});
    EXPECT_FALSE(none.automatic || none.fastAndEconomical || none.mostCapable || none.freeLocal);
}

TEST(AIModelSelection, StatusLineCountsRowsAndLocalModelsPerLanguage) {
    // Fields are joined by a middle dot (U+00B7). The model count takes the singular "model" when
    // it is 1.
    EXPECT_EQ(sel::catalogStatusLine("2026.05", 42, 0, QuilLanguage::en),
              "2026.05 \u00B7 42 models \u00B7 0 local installed");
    EXPECT_EQ(sel::catalogStatusLine("v7", 1, 3, QuilLanguage::tr), "v7 \u00B7 1 model \u00B7 3 yerel yüklü");
}

}  // namespace
