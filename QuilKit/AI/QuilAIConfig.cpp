#include "QuilKit/AI/QuilAIConfig.h"

#include "QuilKit/AI/QuilAIJson.h"

namespace quil {

QuilAIConfig::QuilAIConfig(QuilAIProvider provider, std::optional<std::string> endpointURL,
                           std::optional<std::string> model)
    : provider(provider),
      endpointURL(endpointURL ? std::move(*endpointURL) : aiProvider::defaultEndpoint(provider)),
      model(model ? std::move(*model) : std::string(aiProvider::defaultModel(provider))) {}

nlohmann::ordered_json QuilAIConfig::toJson() const {
    nlohmann::ordered_json json;
    json["provider"] = std::string(rawValue(provider));
    json["endpointURL"] = endpointURL;
    json["model"] = model;
    return json;
}

QuilAIConfig QuilAIConfig::fromJson(const nlohmann::json& json) {
    aiJson::requireObject(json, "an AI configuration");
    auto provider = aiProvider::fromRawValue(aiJson::required<std::string>(json, "provider"));
    if (!provider) throw aiJson::DecodeError("unknown AI provider");
    return QuilAIConfig(*provider, aiJson::required<std::string>(json, "endpointURL"),
                        aiJson::required<std::string>(json, "model"));
}

}  // namespace quil
