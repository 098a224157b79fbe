/*
 * Maps the three providers to their raw names, which also serve as ids and JSON values. It also
 * gives each one a localized display name, a default endpoint and a default model. from_json and
 * fromRawValue both compare against rawValue, so adding a case needs a branch in each switch and
 * an entry in kAllQuilAIProviders. Display names and the credits endpoint are computed afresh on
 * each call from the interface language, the maker site host and the gateway as it resolves at
 * that moment.
 */
#include "QuilKit/AI/QuilAIProvider.h"

#include "QuilKit/AI/QuilCreditsAccountManager.h"
#include "QuilKit/Foundation/QuilLanguage.h"
#include "QuilKit/Foundation/QuilMakerWebsite.h"
#include "QuilKit/Foundation/QuilText.h"
#include "platform/json.h"

#include <nlohmann/json.hpp>

namespace quil {

std::string_view rawValue(QuilAIProvider provider) {
    switch (provider) {
        case QuilAIProvider::ollamaLocal: return "ollamaLocal";
        case QuilAIProvider::openAI: return "openAI";
        case QuilAIProvider::nivaroCredits: return "nivaroCredits";
    }
    // Reached only for an out-of-range value; it falls back to the first provider's spelling.
    return "ollamaLocal";
}

std::string_view id(QuilAIProvider provider) { return rawValue(provider); }

void to_json(nlohmann::json& json, QuilAIProvider provider) { json = std::string(rawValue(provider)); }

void from_json(const nlohmann::json& json, QuilAIProvider& provider) {
    if (!json.is_string()) throw platform::json::DecodeError("an AI provider must be text");
    // The is_string check must come first, because get_ref on a non-string throws the library's
    // type_error instead of DecodeError.
    auto decoded = aiProvider::fromRawValue(json.get_ref<const std::string&>());
    if (!decoded) throw platform::json::DecodeError("unknown AI provider");
    provider = *decoded;
}

namespace aiProvider {

const std::array<QuilAIProvider, 3>& allCases() { return kAllQuilAIProviders; }

std::optional<QuilAIProvider> fromRawValue(std::string_view raw) {
    // Exact comparison in declaration order, so "OpenAI" is rejected.
    for (auto provider : kAllQuilAIProviders)
        if (rawValue(provider) == raw) return provider;
    return std::nullopt;
}

std::string displayName(QuilAIProvider provider) {
    switch (provider) {
        case QuilAIProvider::ollamaLocal:
            return quilText("Local Ollama (100% Offline)", "Yerel Ollama (%100 Çevrimdışı)");
        case QuilAIProvider::openAI:
            return quilText("OpenAI-Compatible (BYO Key)", "OpenAI Uyumlu (Kendi Anahtarın)");
        case QuilAIProvider::nivaroCredits: {
            // The host is read once and built into both language variants before quilText picks
            // one.
            const std::string host = makerWebsite::host();
            return quilText("Nivaro Credits (" + host + ")", "Nivaro Kredisi (" + host + ")");
        }
    }
    return {};
}

std::string defaultEndpoint(QuilAIProvider provider) {
    switch (provider) {
        case QuilAIProvider::ollamaLocal: return std::string(ollamaChatURL);
        case QuilAIProvider::openAI: return std::string(openAIChatCompletionsURL);
        case QuilAIProvider::nivaroCredits:
            // Plain concatenation: the resolved gateway base followed directly by the chat path.
            return QuilCreditsAccountManager::resolvedGatewayURL() + std::string(creditsChatPath);
    }
    return {};
}

std::string_view defaultModel(QuilAIProvider provider) {
    switch (provider) {
        case QuilAIProvider::ollamaLocal: return "llama3.2";
        case QuilAIProvider::openAI: return "gpt-4o-mini";
        case QuilAIProvider::nivaroCredits: return "nivaro-auto";
    }
    // Like the other empty returns, this one is reached only for an out-of-range value.
    return {};
}

}  // namespace aiProvider

}  // namespace quil
