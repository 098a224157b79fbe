/*
 * Defines QuilAIConfig's JSON form as a field table and fills constructor arguments that are
 * absent with the provider's defaults.
 */
#include "QuilKit/AI/QuilAIConfig.h"

#include "platform/json_fields.h"

namespace quil {

namespace {
using platform::json::field;
using platform::json::recordCoding;
using platform::json::Rule;

// All three keys are required; the provider travels as its raw value and is read back through
// aiProvider::fromRawValue.
constexpr auto kCoding = recordCoding<QuilAIConfig, nlohmann::ordered_json>(Rule::required,
    field("provider", &QuilAIConfig::provider)
        .coder(platform::json::rawValueCoder([](QuilAIProvider provider) { return rawValue(provider); },
                                             aiProvider::fromRawValue)),
    field("endpointURL", &QuilAIConfig::endpointURL), field("model", &QuilAIConfig::model));
}  // namespace

// Only std::nullopt triggers a default; an empty string passed in stays empty.
QuilAIConfig::QuilAIConfig(QuilAIProvider provider, std::optional<std::string> endpointURL,
                           std::optional<std::string> model)
    : provider(provider),
      endpointURL(endpointURL ? std::move(*endpointURL) : aiProvider::defaultEndpoint(provider)),
      model(model ? std::move(*model) : std::string(aiProvider::defaultModel(provider))) {}

nlohmann::ordered_json QuilAIConfig::toJson() const { return kCoding.encode(*this); }

QuilAIConfig QuilAIConfig::fromJson(const nlohmann::json& json) {
    // QuilAIConfig has no default constructor, so decode is handed an ollamaLocal config built
    // with that provider's defaults.
    return kCoding.decode(json, {}, QuilAIConfig(QuilAIProvider::ollamaLocal));
}

}  // namespace quil
