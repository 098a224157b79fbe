#include "QuilKit/AI/QuilGatewayAIProvider.h"

#include "QuilKit/AI/QuilAIJson.h"

namespace quil {

namespace {

const nlohmann::json& requiredArray(const nlohmann::json& json, std::string_view key) {
    auto it = json.find(key);
    if (it == json.end() || !it->is_array())
        throw aiJson::DecodeError("missing or invalid key \"" + std::string(key) + "\"");
    return *it;
}

std::vector<std::string> requiredTexts(const nlohmann::json& json, std::string_view key) {
    std::vector<std::string> texts;
    for (const auto& item : requiredArray(json, key)) {
        if (!item.is_string()) throw aiJson::DecodeError("invalid value in \"" + std::string(key) + "\"");
        texts.push_back(item.get<std::string>());
    }
    return texts;
}

}  // namespace

nlohmann::ordered_json QuilGatewayAIProvider::toJson() const {
    nlohmann::ordered_json json;
    json["id"] = id;
    json["name"] = name;
    json["description"] = description;
    json["status"] = status;
    json["price_multiplier"] = priceMultiplier;
    json["hold_usd"] = holdUSD;
    json["models"] = models;
    return json;
}

QuilGatewayAIProvider QuilGatewayAIProvider::fromJson(const nlohmann::json& json) {
    using aiJson::required;
    aiJson::requireObject(json, "a gateway AI provider");
    QuilGatewayAIProvider provider;
    provider.id = required<std::string>(json, "id");
    provider.name = required<std::string>(json, "name");
    provider.description = required<std::string>(json, "description");
    provider.status = required<std::string>(json, "status");
    provider.priceMultiplier = required<double>(json, "price_multiplier");
    provider.holdUSD = required<double>(json, "hold_usd");
    provider.models = requiredTexts(json, "models");
    return provider;
}

nlohmann::ordered_json QuilGatewayAIModelsResponse::toJson() const {
    nlohmann::ordered_json json;
    json["credit_unit_micros"] = creditUnitMicros;
    json["providers"] = nlohmann::ordered_json::array();
    for (const auto& provider : providers) json["providers"].push_back(provider.toJson());
    json["aliases"] = aliases;
    return json;
}

QuilGatewayAIModelsResponse QuilGatewayAIModelsResponse::fromJson(const nlohmann::json& json) {
    aiJson::requireObject(json, "a gateway models reply");
    QuilGatewayAIModelsResponse response;
    response.creditUnitMicros = aiJson::required<std::int64_t>(json, "credit_unit_micros");
    for (const auto& item : requiredArray(json, "providers")) response.providers.push_back(QuilGatewayAIProvider::fromJson(item));
    response.aliases = requiredTexts(json, "aliases");
    return response;
}

}  // namespace quil
