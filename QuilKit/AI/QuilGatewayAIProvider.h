#pragma once
// The AI providers that the credits gateway offers, and its reply that lists them.
#include <cstdint>
#include <nlohmann/json.hpp>
#include <string>
#include <vector>

namespace quil {

struct QuilGatewayAIProvider {
    std::string id;           // "id"
    std::string name;         // "name"
    std::string description;  // "description"
    std::string status;       // "status"
    double priceMultiplier = 0;  // "price_multiplier"
    double holdUSD = 0;          // "hold_usd"
    std::vector<std::string> models;  // "models"

    bool operator==(const QuilGatewayAIProvider&) const = default;

    nlohmann::ordered_json toJson() const;
    // Strict: every key required. Throws platform::json::DecodeError.
    static QuilGatewayAIProvider fromJson(const nlohmann::json& json);
};

struct QuilGatewayAIModelsResponse {
    std::int64_t creditUnitMicros = 0;  // "credit_unit_micros", taken as it comes
    std::vector<QuilGatewayAIProvider> providers;  // "providers"
    std::vector<std::string> aliases;               // "aliases"

    bool operator==(const QuilGatewayAIModelsResponse&) const = default;

    nlohmann::ordered_json toJson() const;
    // Strict: every key required, in the reply and in each provider. Throws
    // platform::json::DecodeError.
    static QuilGatewayAIModelsResponse fromJson(const nlohmann::json& json);
};

}  // namespace quil
