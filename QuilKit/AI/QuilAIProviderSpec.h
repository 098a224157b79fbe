#pragma once
// One AI provider of the model catalogue: identity, endpoints and authentication. Every field
// is required in its JSON form, under the field's own name.
#include "QuilKit/AI/QuilAILocalizedText.h"

#include <cstdint>
#include <nlohmann/json.hpp>
#include <string>

namespace quil {

struct QuilAIProviderSpec {
    std::string id;  // models name it in providerId
    std::string name;
    std::string shortName;
    std::string deployment;  // "local" in any letter case marks a local provider
    std::string apiFormat;
    std::string defaultBaseUrl;
    std::string chatPath;
    std::string modelsPath;
    std::string authType;
    std::string authHeader;
    bool requiresApiKey = false;
    std::string apiKeyPrefix;
    std::string website;
    std::string apiKeyUrl;
    std::string docsUrl;
    std::string status;
    std::string accentColor;
    std::int64_t sortOrder = 0;
    QuilAILocalizedText description;

    // The deployment, lower-cased and untrimmed, is "local".
    bool isLocal() const;

    bool operator==(const QuilAIProviderSpec&) const = default;

    template <class Self, class Visit>
    static void forEachField(Self& self, Visit&& visit) {
        visit("id", self.id);
        visit("name", self.name);
        visit("shortName", self.shortName);
        visit("deployment", self.deployment);
        visit("apiFormat", self.apiFormat);
        visit("defaultBaseUrl", self.defaultBaseUrl);
        visit("chatPath", self.chatPath);
        visit("modelsPath", self.modelsPath);
        visit("authType", self.authType);
        visit("authHeader", self.authHeader);
        visit("requiresApiKey", self.requiresApiKey);
        visit("apiKeyPrefix", self.apiKeyPrefix);
        visit("website", self.website);
        visit("apiKeyUrl", self.apiKeyUrl);
        visit("docsUrl", self.docsUrl);
        visit("status", self.status);
        visit("accentColor", self.accentColor);
        visit("sortOrder", self.sortOrder);
        visit("description", self.description);
    }

    nlohmann::ordered_json toJson() const;
    // Strict; throws platform::json::DecodeError naming the failing field.
    static QuilAIProviderSpec fromJson(const nlohmann::json& json);
};

}  // namespace quil

template <>
struct std::hash<quil::QuilAIProviderSpec> {
    std::size_t operator()(const quil::QuilAIProviderSpec& provider) const noexcept;
};
