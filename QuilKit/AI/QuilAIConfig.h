#pragma once
// One chat configuration: the provider, the full address of its chat endpoint and the model.
// A host application keeps it; the AI settings card edits it.
#include "QuilKit/AI/QuilAIProvider.h"

#include <nlohmann/json.hpp>
#include <optional>
#include <string>

namespace quil {

struct QuilAIConfig {
    QuilAIProvider provider = QuilAIProvider::ollamaLocal;
    // The whole endpoint, not a base: ".../api/chat" for Ollama, ".../v1/chat/completions" otherwise.
    std::string endpointURL;
    std::string model;

    // Only an absent endpoint or model takes the provider's default; an empty or blank text is
    // kept as given.
    explicit QuilAIConfig(QuilAIProvider provider, std::optional<std::string> endpointURL = std::nullopt,
                          std::optional<std::string> model = std::nullopt);

    bool operator==(const QuilAIConfig&) const = default;

    // "provider", "endpointURL", "model", in that order.
    nlohmann::ordered_json toJson() const;
    // Strict: all three keys, as text, and a provider that is exactly one of the raw values.
    // Throws platform::json::DecodeError.
    static QuilAIConfig fromJson(const nlohmann::json& json);
};

}  // namespace quil
