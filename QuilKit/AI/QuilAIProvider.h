#pragma once
// The three providers a chat can use: a local Ollama server, an OpenAI-compatible endpoint with
// the user's own key, and the maker's credits gateway.
#include <array>
#include <nlohmann/json_fwd.hpp>
#include <optional>
#include <string>
#include <string_view>

namespace quil {

// Declaration order is the order of allCases.
enum class QuilAIProvider { ollamaLocal, openAI, nivaroCredits };

inline constexpr std::array<QuilAIProvider, 3> kAllQuilAIProviders{QuilAIProvider::ollamaLocal, QuilAIProvider::openAI,
                                                                    QuilAIProvider::nivaroCredits};

// The case name; also the provider's id.
std::string_view rawValue(QuilAIProvider provider);
std::string_view id(QuilAIProvider provider);

// Encodes as the raw value; decoding accepts exactly the raw values (case-sensitive) and throws
// platform::json::DecodeError otherwise.
void to_json(nlohmann::json& json, QuilAIProvider provider);
void from_json(const nlohmann::json& json, QuilAIProvider& provider);

namespace aiProvider {

inline constexpr std::string_view openAIChatCompletionsURL = "https://api.openai.com/v1/chat/completions";
inline constexpr std::string_view ollamaChatURL = "http://127.0.0.1:11434/api/chat";
inline constexpr std::string_view creditsChatPath = "/v1/ai/chat/completions";

const std::array<QuilAIProvider, 3>& allCases();
std::optional<QuilAIProvider> fromRawValue(std::string_view raw);

// In the current interface language, read afresh on every call.
std::string displayName(QuilAIProvider provider);
// For the credits gateway: the gateway's base as it resolves now, then the chat path.
std::string defaultEndpoint(QuilAIProvider provider);
std::string_view defaultModel(QuilAIProvider provider);

}  // namespace aiProvider

}  // namespace quil

template <>
struct std::hash<quil::QuilAIProvider> {
    std::size_t operator()(quil::QuilAIProvider provider) const noexcept {
        return std::hash<std::string_view>{}(quil::rawValue(provider));
    }
};
