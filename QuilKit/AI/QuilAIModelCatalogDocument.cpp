/*
 * Answers look-ups over the catalogue's provider and model lists by linear scans in catalogue
 * order, so the first matching entry wins when ids repeat. Provider and model filters compare
 * ignoring letter case through Unicode case folding. The id or alias look-up instead trims and
 * lower-cases both sides. Every look-up returns copies, not references into the lists. JSON coding
 * goes through catalogCoding and the forEachField table declared with the type.
 */
#include "QuilKit/AI/QuilAIModelCatalogDocument.h"

#include "QuilKit/AI/QuilAICatalogCoding.h"
#include "QuilKit/Foundation/QuilUnicodeText.h"

#include <algorithm>

namespace quil {

namespace {

// Case folding here; model() lower-cases instead, and the two can disagree for some scripts.
bool equalIgnoringCase(std::string_view a, std::string_view b) {
    return unicode::caseFolded(a) == unicode::caseFolded(b);
}

// A filter argument that tests something.
bool given(const std::optional<std::string>& argument) { return argument && !argument->empty(); }

}  // namespace

QuilAIModelCatalogDocument QuilAIModelCatalogDocument::fallback(std::string source, platform::dates::TimePoint now) {
    QuilAIModelCatalogDocument document;
    document.schemaVersion = 1;
    document.catalogVersion = "fallback";
    document.updatedAt = QuilAIModelSyncMeta::timestamp(now);
    // 21600 seconds is 6 × 3600, six hours.
    document.ttlSeconds = 21600;
    document.source = std::move(source);
    return document;
}

std::optional<QuilAIProviderSpec> QuilAIModelCatalogDocument::provider(std::string_view id) const {
    for (const auto& provider : providers)
        if (equalIgnoringCase(provider.id, id)) return provider;
    return std::nullopt;
}

std::optional<QuilAIModelSpec> QuilAIModelCatalogDocument::model(std::string_view idOrAlias) const {
    // Example: " Llama3.2:3B " becomes "llama3.2:3b"; a blank argument never matches, even a model
    // whose id is empty.
    const std::string wanted = unicode::lowercased(unicode::trimmedWhitespaceAndNewlines(idOrAlias));
    if (wanted.empty()) return std::nullopt;
    // For each model the id is checked first, then the API model id, then the aliases; an earlier
    // model beats a later alias match.
    for (const auto& model : models) {
        if (unicode::lowercased(model.id) == wanted || unicode::lowercased(model.apiModelId) == wanted) return model;
        for (const auto& alias : model.aliases)
            if (unicode::lowercased(alias) == wanted) return model;
    }
    return std::nullopt;
}

std::vector<QuilAIModelSpec> QuilAIModelCatalogDocument::modelsMatching(const std::optional<std::string>& providerId,
                                                                 const std::optional<std::string>& deployment,
                                                                 const std::optional<std::string>& recommendedFor,
                                                                 bool requiringToolCalling, bool requiringVision) const {
    std::vector<QuilAIModelSpec> kept;
    for (const auto& model : models) {
        if (given(providerId) && !equalIgnoringCase(model.providerId, *providerId)) continue;
        if (given(deployment) && !equalIgnoringCase(model.deployment, *deployment)) continue;
        // Unlike the provider and deployment tests, this one is exact: case-sensitive and
        // untrimmed.
        if (given(recommendedFor) &&
            std::find(model.recommendedFor.begin(), model.recommendedFor.end(), *recommendedFor) ==
                model.recommendedFor.end())
            continue;
        // A false flag never excludes anything; only a true one demands the capability.
        if (requiringToolCalling && !model.capabilities.toolCalling) continue;
        if (requiringVision && !model.capabilities.vision) continue;
        kept.push_back(model);
    }
    return kept;
}

nlohmann::ordered_json QuilAIModelCatalogDocument::toJson() const { return catalogCoding::encodeValue(*this); }

QuilAIModelCatalogDocument QuilAIModelCatalogDocument::fromJson(const nlohmann::json& json) {
    return catalogCoding::decode<QuilAIModelCatalogDocument>(json, "the AI model catalogue");
}

}  // namespace quil
