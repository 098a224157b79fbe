#pragma once
// One budget warning of the credits account, as the gateway's profile reply lists it.
#include <nlohmann/json.hpp>
#include <optional>
#include <string>

namespace quil {

struct QuilBudgetWarning {
    std::string kind;                // "kind", required
    std::string severity;            // "severity", required
    std::optional<std::string> app;  // "app"
    std::string message;             // "message", required

    // "kind|severity|app|message", an absent app as the empty text.
    std::string id() const;
    // The severity, lower-cased, is exactly "critical".
    bool isCritical() const;

    bool operator==(const QuilBudgetWarning&) const = default;

    nlohmann::ordered_json toJson() const;
    // Throws platform::json::DecodeError.
    static QuilBudgetWarning fromJson(const nlohmann::json& json);
};

}  // namespace quil
