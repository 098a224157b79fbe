#include "QuilKit/AI/QuilAppBudgetStatus.h"

#include "QuilKit/AI/QuilAIJson.h"

namespace quil {

namespace {

std::optional<double> effectiveRatio(std::optional<double> ratio, std::optional<double> limit, double spent) {
    if (ratio) return ratio;
    if (limit && *limit > 0) return spent / *limit;
    return std::nullopt;
}

template <class J, class T>
void putOptional(J& json, const char* key, const std::optional<T>& value) {
    if (value) json[key] = *value;
}

}  // namespace

std::optional<double> QuilAppBudgetStatus::effectiveDailyRatio() const {
    return effectiveRatio(dailyRatio, dailyLimitCredits, spentTodayCredits);
}

std::optional<double> QuilAppBudgetStatus::effectiveMonthlyRatio() const {
    return effectiveRatio(monthlyRatio, monthlyLimitCredits, spentMonthCredits);
}

bool QuilAppBudgetStatus::hasAnyLimit() const {
    return (dailyLimitCredits && *dailyLimitCredits > 0) || (monthlyLimitCredits && *monthlyLimitCredits > 0);
}

nlohmann::ordered_json QuilAppBudgetStatus::toJson() const {
    nlohmann::ordered_json json;
    json["app"] = app;
    putOptional(json, "daily_limit_credits", dailyLimitCredits);
    putOptional(json, "monthly_limit_credits", monthlyLimitCredits);
    json["spent_today_credits"] = spentTodayCredits;
    json["spent_month_credits"] = spentMonthCredits;
    putOptional(json, "daily_ratio", dailyRatio);
    putOptional(json, "monthly_ratio", monthlyRatio);
    json["near_limit"] = nearLimit;
    json["exceeded"] = exceeded;
    putOptional(json, "low_balance_threshold_credits", lowBalanceThresholdCredits);
    return json;
}

QuilAppBudgetStatus QuilAppBudgetStatus::fromJson(const nlohmann::json& json) {
    using aiJson::optional;
    using aiJson::withDefault;
    aiJson::requireObject(json, "an application budget");
    QuilAppBudgetStatus budget;
    budget.app = aiJson::required<std::string>(json, "app");
    budget.dailyLimitCredits = optional<double>(json, "daily_limit_credits");
    budget.monthlyLimitCredits = optional<double>(json, "monthly_limit_credits");
    budget.spentTodayCredits = withDefault<double>(json, "spent_today_credits", 0);
    budget.spentMonthCredits = withDefault<double>(json, "spent_month_credits", 0);
    budget.dailyRatio = optional<double>(json, "daily_ratio");
    budget.monthlyRatio = optional<double>(json, "monthly_ratio");
    budget.nearLimit = withDefault<bool>(json, "near_limit", false);
    budget.exceeded = withDefault<bool>(json, "exceeded", false);
    budget.lowBalanceThresholdCredits = optional<double>(json, "low_balance_threshold_credits");
    return budget;
}

}  // namespace quil
