/*
 * Adds the local check, JSON coding through catalogCoding, and a hash for catalogue provider
 * entries, all driven by forEachField.
 */
#include "QuilKit/AI/QuilAIProviderSpec.h"

#include "QuilKit/AI/QuilAICatalogCoding.h"
#include "QuilKit/Foundation/QuilUnicodeText.h"

namespace quil {

// No trimming, so " local" does not count as local.
bool QuilAIProviderSpec::isLocal() const { return unicode::lowercased(deployment) == "local"; }

nlohmann::ordered_json QuilAIProviderSpec::toJson() const { return catalogCoding::encodeValue(*this); }

QuilAIProviderSpec QuilAIProviderSpec::fromJson(const nlohmann::json& json) {
    return catalogCoding::decode<QuilAIProviderSpec>(json, "an AI provider");
}

}  // namespace quil

std::size_t std::hash<quil::QuilAIProviderSpec>::operator()(const quil::QuilAIProviderSpec& provider) const noexcept {
    return quil::catalogCoding::hashValue(provider);
}
