#include "QuilKit/AI/QuilCreditAccountProfile.h"

#include "QuilKit/AI/QuilAIJson.h"
#include "QuilKit/Foundation/QuilMakerWebsite.h"

#include <cmath>
#include <limits>

namespace quil {

namespace {

constexpr std::int64_t kMaxMicros = std::numeric_limits<std::int64_t>::max();
constexpr double kMicrosPerUSD = 1'000'000.0;
constexpr double kDefaultLowBalanceThresholdCredits = 2000;

std::int64_t unitOrOne(std::int64_t unit) { return unit < 1 ? 1 : unit; }

std::int64_t saturatingAdd(std::int64_t a, std::int64_t b) {
    std::int64_t sum = 0;
    if (__builtin_add_overflow(a, b, &sum)) return b > 0 ? kMaxMicros : std::numeric_limits<std::int64_t>::min();
    return sum;
}

// Rounded half away from zero, and kept within 0 and the largest count.
std::int64_t microsFrom(double value) {
    double rounded = std::round(value);
    if (!(rounded > 0)) return 0;
    if (rounded >= 9223372036854775807.0) return kMaxMicros;
    return static_cast<std::int64_t>(rounded);
}

template <class T>
std::optional<std::vector<T>> optionalList(const nlohmann::json& json, std::string_view key) {
    auto it = json.find(key);
    if (it == json.end() || it->is_null()) return std::nullopt;
    if (!it->is_array()) throw aiJson::DecodeError("invalid value for key \"" + std::string(key) + "\"");
    std::vector<T> items;
    items.reserve(it->size());
    for (const auto& item : *it) items.push_back(T::fromJson(item));
    return items;
}

}  // namespace

double QuilCreditAccountProfile::creditsAvailable() const {
    return static_cast<double>(availableMicros) / static_cast<double>(unitOrOne(creditUnitMicros));
}

double QuilCreditAccountProfile::creditsHeld() const {
    return static_cast<double>(heldMicros) / static_cast<double>(unitOrOne(creditUnitMicros));
}

double QuilCreditAccountProfile::availableUSD() const { return static_cast<double>(availableMicros) / kMicrosPerUSD; }

QuilCreditAccountProfile QuilCreditAccountProfile::updatingBalance(std::optional<double> usd,
                                                                   std::optional<double> credits) const {
    const std::int64_t unit = unitOrOne(creditUnitMicros);
    std::int64_t amount = 0;
    if (usd && std::isfinite(*usd)) {
        amount = microsFrom(*usd * kMicrosPerUSD);
    } else if (credits && std::isfinite(*credits)) {
        amount = microsFrom(*credits * static_cast<double>(unit));
    } else {
        return *this;
    }
    QuilCreditAccountProfile updated = *this;
    updated.availableMicros = amount;
    updated.balanceMicros = saturatingAdd(amount, heldMicros);
    updated.creditUnitMicros = unit;
    const double threshold = lowBalanceThresholdCredits.value_or(kDefaultLowBalanceThresholdCredits);
    updated.lowBalance = amount == 0 || static_cast<double>(amount) / static_cast<double>(unit) < threshold;
    return updated;
}

nlohmann::ordered_json QuilCreditAccountProfile::toJson() const {
    nlohmann::ordered_json json = nlohmann::ordered_json::object();
    if (userId) json["user_id"] = *userId;
    if (email) json["email"] = *email;
    if (name) json["name"] = *name;
    json["balance_micros"] = balanceMicros;
    json["held_micros"] = heldMicros;
    json["available_micros"] = availableMicros;
    json["credit_unit_micros"] = creditUnitMicros;
    json["low_balance"] = lowBalance;
    json["portal_url"] = portalUrl;
    if (lowBalanceThresholdCredits) json["low_balance_threshold_credits"] = *lowBalanceThresholdCredits;
    if (appBudgets) {
        json["app_budgets"] = nlohmann::ordered_json::array();
        for (const auto& budget : *appBudgets) json["app_budgets"].push_back(budget.toJson());
    }
    if (currentAppBudget) json["current_app_budget"] = currentAppBudget->toJson();
    if (budgetWarnings) {
        json["budget_warnings"] = nlohmann::ordered_json::array();
        for (const auto& warning : *budgetWarnings) json["budget_warnings"].push_back(warning.toJson());
    }
    return json;
}

QuilCreditAccountProfile QuilCreditAccountProfile::fromJson(const nlohmann::json& json) {
    using aiJson::optional;
    using aiJson::withDefault;
    aiJson::requireObject(json, "an account profile");
    QuilCreditAccountProfile profile;
    profile.userId = optional<std::string>(json, "user_id");
    profile.email = optional<std::string>(json, "email");
    profile.name = optional<std::string>(json, "name");
    // Available and held first, so that a missing balance can be formed from them.
    profile.availableMicros = withDefault<std::int64_t>(json, "available_micros", 0);
    profile.heldMicros = withDefault<std::int64_t>(json, "held_micros", 0);
    profile.balanceMicros =
        withDefault<std::int64_t>(json, "balance_micros", saturatingAdd(profile.availableMicros, profile.heldMicros));
    profile.creditUnitMicros = unitOrOne(withDefault<std::int64_t>(json, "credit_unit_micros", 1000));
    profile.lowBalance = withDefault<bool>(json, "low_balance", false);
    profile.portalUrl =
        withDefault<std::string>(json, "portal_url", std::string(makerWebsite::url));
    profile.lowBalanceThresholdCredits = optional<double>(json, "low_balance_threshold_credits");
    profile.appBudgets = optionalList<QuilAppBudgetStatus>(json, "app_budgets");
    if (auto it = json.find("current_app_budget"); it != json.end() && !it->is_null())
        profile.currentAppBudget = QuilAppBudgetStatus::fromJson(*it);
    profile.budgetWarnings = optionalList<QuilBudgetWarning>(json, "budget_warnings");
    return profile;
}

}  // namespace quil
