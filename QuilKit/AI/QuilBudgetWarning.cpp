/*
 * Converts one budget warning to and from JSON through a single field table whose default rule is
 * required, and derives an identity text and a critical flag from its fields.
 */
#include "QuilKit/AI/QuilBudgetWarning.h"

#include "platform/json_fields.h"
#include "QuilKit/Foundation/QuilUnicodeText.h"

namespace quil {

namespace {
using platform::json::field;
using platform::json::recordCoding;
using platform::json::Rule;

constexpr auto kCoding = recordCoding<QuilBudgetWarning, nlohmann::ordered_json>(Rule::required,
    field("kind", &QuilBudgetWarning::kind),
    field("severity", &QuilBudgetWarning::severity),
    field("app", &QuilBudgetWarning::app),
    field("message", &QuilBudgetWarning::message));
}  // namespace

// A missing app and an empty app give the same id: kind "cap", severity "info", message "m" give
// "cap|info||m" either way.
std::string QuilBudgetWarning::id() const { return kind + "|" + severity + "|" + app.value_or("") + "|" + message; }

bool QuilBudgetWarning::isCritical() const { return unicode::lowercased(severity) == "critical"; }

nlohmann::ordered_json QuilBudgetWarning::toJson() const { return kCoding.encode(*this); }

QuilBudgetWarning QuilBudgetWarning::fromJson(const nlohmann::json& json) { return kCoding.decode(json); }

}  // namespace quil
