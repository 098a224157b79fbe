/*
 * Maps a gateway AI provider, and the models reply that lists providers and aliases, to and from
 * JSON. Each type has one field table that serves both encode and decode, so renaming a key here
 * changes both directions.
 */
#include "QuilKit/AI/QuilGatewayAIProvider.h"

#include "platform/json_fields.h"

namespace quil {

namespace {
using platform::json::field;
using platform::json::recordCoding;
using platform::json::Rule;

using Provider = QuilGatewayAIProvider;
using Models = QuilGatewayAIModelsResponse;

// Rule::required is applied to the whole table, so decoding needs all seven keys. The key order
// here is the order toJson writes into the ordered_json.
constexpr auto kProviderCoding = recordCoding<Provider, nlohmann::ordered_json>(Rule::required,
    field("id", &Provider::id),
    field("name", &Provider::name),
    field("description", &Provider::description),
    field("status", &Provider::status),
    field("price_multiplier", &Provider::priceMultiplier),
    field("hold_usd", &Provider::holdUSD),
    field("models", &Provider::models));

// The reply's three keys fall under the same required rule, so a missing providers or aliases key
// fails the decode.
constexpr auto kModelsCoding = recordCoding<Models, nlohmann::ordered_json>(Rule::required,
    field("credit_unit_micros", &Models::creditUnitMicros),
    field("providers", &Models::providers),
    field("aliases", &Models::aliases));
}  // namespace

nlohmann::ordered_json QuilGatewayAIProvider::toJson() const { return kProviderCoding.encode(*this); }

QuilGatewayAIProvider QuilGatewayAIProvider::fromJson(const nlohmann::json& json) {
    return kProviderCoding.decode(json);
}

nlohmann::ordered_json QuilGatewayAIModelsResponse::toJson() const { return kModelsCoding.encode(*this); }

QuilGatewayAIModelsResponse QuilGatewayAIModelsResponse::fromJson(const nlohmann::json& json) {
    return kModelsCoding.decode(json);
}

}  // namespace quil
