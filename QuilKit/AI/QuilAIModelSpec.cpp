/*
 * Gives the behaviour of the model records that is not a plain field. The RAM fit enum maps to and
 * from its raw strings through a single switch. Pricing decides whether a model is free, and a
 * model decides whether it is local and how it fits a host's memory, using its local specs. Every
 * record's JSON conversion and std::hash delegate to catalogCoding, which works from each type's
 * field list, so these functions hold no per-field logic.
 */
#include "QuilKit/AI/QuilAIModelSpec.h"

#include "QuilKit/AI/QuilAICatalogCoding.h"
#include "QuilKit/Foundation/QuilUnicodeText.h"

namespace quil {

// Each case returns its own name, so ramFitFromRawValue can round-trip through this one switch.
std::string_view rawValue(QuilAIRamFit fit) {
    switch (fit) {
        case QuilAIRamFit::comfortable: return "comfortable";
        case QuilAIRamFit::tight: return "tight";
        case QuilAIRamFit::exceeds: return "exceeds";
        case QuilAIRamFit::cloud: return "cloud";
    }
    // Reached only for a value outside the four cases, such as one made by casting an integer;
    // that value maps to "cloud".
    return "cloud";
}

// The match is exact and case-sensitive: "tight" gives tight, but "Tight" or " tight" gives none.
std::optional<QuilAIRamFit> ramFitFromRawValue(std::string_view raw) {
    for (auto fit : {QuilAIRamFit::comfortable, QuilAIRamFit::tight, QuilAIRamFit::exceeds, QuilAIRamFit::cloud})
        if (rawValue(fit) == raw) return fit;
    return std::nullopt;
}

bool QuilAIModelPricing::isFree() const {
    // An input price left absent and an output price of 0 make a model free. Cached, batch and
    // cache-write prices are never consulted.
    auto freeOrAbsent = [](const std::optional<double>& price) { return !price || *price == 0; };
    return freeOrAbsent(inputPer1M) && freeOrAbsent(outputPer1M);
}

// Comparing the lower-cased string makes "Local" and "LOCAL" count as local.
bool QuilAIModelSpec::isLocal() const { return unicode::lowercased(deployment) == "local"; }

QuilAIRamFit QuilAIModelSpec::ramFit(double hostRamGB) const {
    // A local model without localSpecs also counts as cloud, because there is no memory figure to
    // test against.
    if (!isLocal() || !localSpecs) return QuilAIRamFit::cloud;
    const double minimum = localSpecs->minRamGb.value_or(8.0);
    // With minRamGb 16 and no recommendation, recommended is 24. A host of 32 is comfortable, 20
    // is tight and 8 exceeds. With neither figure given, the thresholds are 12 and 8.
    const double recommended = localSpecs->recommendedRamGb.value_or(minimum * 1.5);
    if (hostRamGB >= recommended) return QuilAIRamFit::comfortable;
    if (hostRamGB >= minimum) return QuilAIRamFit::tight;
    return QuilAIRamFit::exceeds;
}

// Each fromJson passes decode a short description of the record along with the JSON; toJson writes
// fields in forEachField order.
nlohmann::ordered_json QuilAIModelModalities::toJson() const { return catalogCoding::encodeValue(*this); }
QuilAIModelModalities QuilAIModelModalities::fromJson(const nlohmann::json& json) {
    return catalogCoding::decode<QuilAIModelModalities>(json, "model modalities");
}

nlohmann::ordered_json QuilAIModelCapabilities::toJson() const { return catalogCoding::encodeValue(*this); }
QuilAIModelCapabilities QuilAIModelCapabilities::fromJson(const nlohmann::json& json) {
    return catalogCoding::decode<QuilAIModelCapabilities>(json, "model capabilities");
}

nlohmann::ordered_json QuilAIModelPricing::toJson() const { return catalogCoding::encodeValue(*this); }
QuilAIModelPricing QuilAIModelPricing::fromJson(const nlohmann::json& json) {
    return catalogCoding::decode<QuilAIModelPricing>(json, "model pricing");
}

nlohmann::ordered_json QuilAIModelPerformance::toJson() const { return catalogCoding::encodeValue(*this); }
QuilAIModelPerformance QuilAIModelPerformance::fromJson(const nlohmann::json& json) {
    return catalogCoding::decode<QuilAIModelPerformance>(json, "model performance");
}

nlohmann::ordered_json QuilAILocalModelSpecs::toJson() const { return catalogCoding::encodeValue(*this); }
QuilAILocalModelSpecs QuilAILocalModelSpecs::fromJson(const nlohmann::json& json) {
    return catalogCoding::decode<QuilAILocalModelSpecs>(json, "local model specs");
}

nlohmann::ordered_json QuilAIModelSpec::toJson() const { return catalogCoding::encodeValue(*this); }
QuilAIModelSpec QuilAIModelSpec::fromJson(const nlohmann::json& json) {
    return catalogCoding::decode<QuilAIModelSpec>(json, "an AI model");
}

}  // namespace quil

using quil::catalogCoding::hashValue;

// Each hash delegates to hashValue, so values equal under the defaulted operator== hash alike only
// as long as hashValue covers the same fields that == compares.
std::size_t std::hash<quil::QuilAIModelModalities>::operator()(const quil::QuilAIModelModalities& value) const noexcept {
    return hashValue(value);
}
std::size_t std::hash<quil::QuilAIModelCapabilities>::operator()(const quil::QuilAIModelCapabilities& value) const noexcept {
    return hashValue(value);
}
std::size_t std::hash<quil::QuilAIModelPricing>::operator()(const quil::QuilAIModelPricing& value) const noexcept {
    return hashValue(value);
}
std::size_t std::hash<quil::QuilAIModelPerformance>::operator()(const quil::QuilAIModelPerformance& value) const noexcept {
    return hashValue(value);
}
std::size_t std::hash<quil::QuilAILocalModelSpecs>::operator()(const quil::QuilAILocalModelSpecs& value) const noexcept {
    return hashValue(value);
}
std::size_t std::hash<quil::QuilAIModelSpec>::operator()(const quil::QuilAIModelSpec& value) const noexcept {
    return hashValue(value);
}
