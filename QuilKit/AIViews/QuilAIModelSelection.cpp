/*
 * Turns a chosen catalogue row into a complete chat configuration, and answers the reverse
 * question of which rows a configuration names. applyModelSelection picks the provider, endpoint
 * and model id from the row's kind, the current provider and the catalogue's provider spec.
 * isRowSelected matches a configuration against a row ignoring case, and activeModelName uses it
 * to find a name to show. The quick picks and the status line are plain lookups and string
 * building over the rows passed in.
 */
#include "QuilKit/AIViews/QuilAIModelSelection.h"

#include "QuilKit/AI/QuilCreditsAccountManager.h"
#include "QuilKit/Foundation/QuilText.h"
#include "QuilKit/Foundation/QuilUnicodeText.h"
#include "QuilKit/Foundation/QuilWebAddress.h"

namespace quil::QuilAIModelSelection {
namespace {

constexpr std::string_view kLMStudioBase = "http://127.0.0.1:1234/v1";
constexpr std::string_view kDefaultChatPath = "/chat/completions";

// Strips every leading and trailing '/', so that joining a base with a path that starts with '/'
// leaves exactly one separator: a base ending in "v1/" becomes "...v1", and adding
// "/chat/completions" gives "...v1/chat/completions".
std::string withoutOuterSlashes(std::string_view text) {
    const auto first = text.find_first_not_of('/');
    // An empty or all-slash input gives an empty string; the caller then gets the path alone.
    if (first == std::string_view::npos) return {};
    const auto last = text.find_last_not_of('/');
    return std::string(text.substr(first, last - first + 1));
}

// The gateway base is read from the account manager on each call and is not stored here.
std::string gatewayChatEndpoint() {
    return QuilCreditsAccountManager::resolvedGatewayURL() + std::string(aiProvider::creditsChatPath);
}

QuilAIConfig make(QuilAIProvider provider, std::string endpoint, std::string model) {
    return QuilAIConfig(provider, std::move(endpoint), std::move(model));
}

}  // namespace

// Only the configured model is trimmed; row fields are lowercased but not trimmed, so a row value
// with surrounding spaces can never match.
bool isRowSelected(const QuilAIConfig& config, const QuilUnifiedModelRowItem& row) {
    const std::string model = unicode::lowercased(unicode::trimmedWhitespaceAndNewlinesView(config.model));
    if (model == unicode::lowercased(row.apiModelId)) return true;
    if (model == unicode::lowercased(row.id)) return true;
    // The tag is optional; a row without one can match only through its API model id or its id.
    return row.ollamaTag && model == unicode::lowercased(*row.ollamaTag);
}

QuilAIConfig applyModelSelection(const QuilUnifiedModelRowItem& row, const QuilAIConfig& current,
                                 const QuilAIModelCatalogDocument& document) {
    // Managed rows go to the gateway whatever the current provider is, and they send the API model
    // id.
    if (row.isNivaroManaged) return make(QuilAIProvider::nivaroCredits, gatewayChatEndpoint(), row.apiModelId);
    // The provider id is compared ignoring case. The model sent is the tag when the row has one,
    // else the API model id.
    if (row.isLocal && unicode::lowercased(row.providerId) == "ollama")
        return make(QuilAIProvider::ollamaLocal, std::string(aiProvider::ollamaChatURL),
                    row.ollamaTag ? *row.ollamaTag : row.apiModelId);
    // Empty when the catalogue has no provider with this id; each branch below then falls back to
    // a built-in value.
    const auto spec = document.provider(row.providerId);
    if (row.isLocal) {
        // A local OpenAI-compatible server, keyless: the own key belongs to another address.
        const std::string base = spec ? spec->defaultBaseUrl : std::string(kLMStudioBase);
        const std::string path = spec ? spec->chatPath : std::string(kDefaultChatPath);
        return make(QuilAIProvider::openAI, withoutOuterSlashes(base) + path, row.apiModelId);
    }
    // Local rows are handled first, so choosing a local row leaves the gateway even while it is
    // configured; cloud rows stay on it and send the full id rather than the API model id.
    if (current.provider == QuilAIProvider::nivaroCredits)
        return make(QuilAIProvider::nivaroCredits, gatewayChatEndpoint(), row.id);
    // Only a spec whose apiFormat is exactly "openai-compatible" supplies the endpoint; any other
    // format, or no spec, falls back to the default chat-completions URL.
    std::string endpoint = (spec && spec->apiFormat == "openai-compatible")
                               ? withoutOuterSlashes(spec->defaultBaseUrl) + spec->chatPath
                               : std::string(aiProvider::openAIChatCompletionsURL);
    return make(QuilAIProvider::openAI, std::move(endpoint), row.apiModelId);
}

// Paths may differ but scheme, host and port must agree. If the saved endpoint has no origin, the
// result is false.
bool ownKeyApplies(const QuilAIConfig& config, std::string_view savedForEndpoint) {
    if (config.provider != QuilAIProvider::openAI) return false;
    const auto saved = webAddress::origin(savedForEndpoint);
    return saved && webAddress::origin(config.endpointURL) == saved;
}

std::optional<QuilUnifiedModelRowItem> preferredRow(const std::vector<QuilUnifiedModelRowItem>& rows,
                                                    const std::vector<std::string_view>& identifiers) {
    // Identifiers outrank row order: the first identifier with any match wins, even when a later
    // identifier matches an earlier row.
    for (const auto identifier : identifiers) {
        const std::string wanted = unicode::lowercased(identifier);
        for (const auto& row : rows) {
            if (unicode::lowercased(row.id) == wanted || unicode::lowercased(row.apiModelId) == wanted) return row;
        }
    }
    return std::nullopt;
}

QuickPickRows quickPickRows(const std::vector<QuilUnifiedModelRowItem>& rows) {
    QuickPickRows picks;
    // One identifier appears in two lists, so with no earlier automatic candidate present, the
    // same row fills both the automatic and the fast pick.
    picks.automatic = preferredRow(rows, {"nivaro/nivaro-auto", "nivaro-auto", "openai/gpt-5-mini"});
    picks.fastAndEconomical = preferredRow(rows, {"openai/gpt-5-mini", "google/gemini-2.5-flash"});
    picks.mostCapable = preferredRow(rows, {"anthropic/claude-sonnet-4-5", "openai/gpt-5", "google/gemini-2.5-pro"});
    // Any installed local row, in row order, beats the list of known local models below.
    for (const auto& row : rows) {
        if (row.isLocal && row.isInstalledLocally) {
            picks.freeLocal = row;
            break;
        }
    }
    // The fallback rows need not be installed.
    if (!picks.freeLocal) picks.freeLocal = preferredRow(rows, {"ollama/qwen3:8b", "ollama/llama3.2", "ollama/gemma3:12b"});
    return picks;
}

std::string activeModelName(const QuilAIConfig& config, const std::vector<QuilUnifiedModelRowItem>& rows) {
    for (const auto& row : rows) {
        if (isRowSelected(config, row)) return row.displayName;
    }
    // Returns the configured string untrimmed; only an exactly empty model gets the fixed default
    // name.
    return config.model.empty() ? std::string("Nivaro Auto") : config.model;
}

std::string catalogStatusLine(std::string_view catalogVersion, std::size_t rowCount, std::size_t localModelCount,
                              QuilLanguage language) {
    // The local count is taken as given and is not counted from the rows; only the unit words are
    // localized.
    return std::string(catalogVersion) + " \u00B7 " + std::to_string(rowCount) + " " +
           quilText("models", "model", std::nullopt, language) + " \u00B7 " + std::to_string(localModelCount) + " " +
           quilText("local installed", "yerel yüklü", std::nullopt, language);
}

}  // namespace quil::QuilAIModelSelection
