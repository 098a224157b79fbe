#pragma once
// The whole AI model catalogue: a small header and the lists of providers and models, with
// look-ups of a provider, a model and a filtered list of models. The cache file "models.json"
// holds one as the server delivered it; together with its sync metadata and the models local
// servers report it forms a snapshot.
#include "QuilKit/AI/QuilAIDiscoveredLocalModel.h"
#include "QuilKit/AI/QuilAIModelSpec.h"
#include "QuilKit/AI/QuilAIModelSyncMeta.h"
#include "QuilKit/AI/QuilAIProviderSpec.h"
#include "platform/dates.h"

#include <cstdint>
#include <nlohmann/json.hpp>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace quil {

struct QuilAIModelCatalogDocument {
    static constexpr std::string_view fileName = "models.json";

    std::int64_t schemaVersion = 0;  // nothing checks it
    std::string catalogVersion;
    std::string updatedAt;  // never parsed
    std::int64_t ttlSeconds = 0;
    std::string source;
    std::vector<QuilAIProviderSpec> providers;
    std::vector<QuilAIModelSpec> models;

    // The empty catalogue used when the built-in one cannot be read: version 1, "fallback",
    // updated now, fresh for six hours, from `source`.
    static QuilAIModelCatalogDocument fallback(std::string source, platform::dates::TimePoint now);

    // The first provider whose id equals `id` ignoring letter case; nothing is trimmed.
    std::optional<QuilAIProviderSpec> provider(std::string_view id) const;
    // The argument trimmed and lower-cased; the first model whose lower-cased id, API model id or
    // alias equals it. None for a blank argument.
    std::optional<QuilAIModelSpec> model(std::string_view idOrAlias) const;
    // The models, in catalogue order, that pass every given test: provider and deployment equal
    // ignoring letter case (an empty text tests nothing), `recommendedFor` listed exactly, and
    // the capabilities that are required. (Named apart from the list `models`.)
    std::vector<QuilAIModelSpec> modelsMatching(const std::optional<std::string>& providerId,
                                                const std::optional<std::string>& deployment,
                                                const std::optional<std::string>& recommendedFor,
                                                bool requiringToolCalling, bool requiringVision) const;

    bool operator==(const QuilAIModelCatalogDocument&) const = default;

    template <class Self, class Visit>
    static void forEachField(Self& self, Visit&& visit) {
        visit("schemaVersion", self.schemaVersion);
        visit("catalogVersion", self.catalogVersion);
        visit("updatedAt", self.updatedAt);
        visit("ttlSeconds", self.ttlSeconds);
        visit("source", self.source);
        visit("providers", self.providers);
        visit("models", self.models);
    }

    nlohmann::ordered_json toJson() const;
    // Strict, down to every provider and model: one malformed entry rejects the whole document.
    // Throws platform::json::DecodeError naming the failing field.
    static QuilAIModelCatalogDocument fromJson(const nlohmann::json& json);
};

struct QuilAIModelCatalogSnapshot {
    QuilAIModelCatalogDocument document;
    QuilAIModelSyncMeta meta;
    std::vector<QuilAIDiscoveredLocalModel> discoveredLocalModels;

    bool operator==(const QuilAIModelCatalogSnapshot&) const = default;
};

}  // namespace quil
