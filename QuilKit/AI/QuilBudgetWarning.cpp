#include "QuilKit/AI/QuilBudgetWarning.h"

#include "QuilKit/AI/QuilAIJson.h"
#include "QuilKit/Foundation/QuilUnicodeText.h"

namespace quil {

std::string QuilBudgetWarning::id() const { return kind + "|" + severity + "|" + app.value_or("") + "|" + message; }

bool QuilBudgetWarning::isCritical() const { return unicode::lowercased(severity) == "critical"; }

nlohmann::ordered_json QuilBudgetWarning::toJson() const {
    nlohmann::ordered_json json;
    json["kind"] = kind;
    json["severity"] = severity;
    if (app) json["app"] = *app;
    json["message"] = message;
    return json;
}

QuilBudgetWarning QuilBudgetWarning::fromJson(const nlohmann::json& json) {
    aiJson::requireObject(json, "a budget warning");
    QuilBudgetWarning warning;
    warning.kind = aiJson::required<std::string>(json, "kind");
    warning.severity = aiJson::required<std::string>(json, "severity");
    warning.app = aiJson::optional<std::string>(json, "app");
    warning.message = aiJson::required<std::string>(json, "message");
    return warning;
}

}  // namespace quil
