/*
 * Codes one application's budget record to and from JSON with snake_case keys, and derives ratios
 * and a limit test from its fields. Encoding and decoding share the single kCoding table, so the
 * keys cannot drift apart. Under Rule::optional, missing or null fields take their defaults, while
 * "app" is required.
 */
#include "QuilKit/AI/QuilAppBudgetStatus.h"

#include "platform/json_fields.h"

namespace quil {

namespace {
std::optional<double> effectiveRatio(std::optional<double> ratio, std::optional<double> limit, double spent) {
    // A ratio sent by the gateway wins, even when it differs from spent ÷ limit.
    if (ratio) return ratio;
    // Example: a limit of 50 with 12.5 spent gives 0.25. A limit of 0 or below gives none, which
    // avoids dividing by zero.
    if (limit && *limit > 0) return spent / *limit;
    return std::nullopt;
}

using platform::json::field;
using platform::json::recordCoding;
using platform::json::Rule;

// Only the application is required; a value of another type rejects the record.
constexpr auto kCoding = recordCoding<QuilAppBudgetStatus, nlohmann::ordered_json>(Rule::optional,
    field("app", &QuilAppBudgetStatus::app).required(),
    field("daily_limit_credits", &QuilAppBudgetStatus::dailyLimitCredits),
    field("monthly_limit_credits", &QuilAppBudgetStatus::monthlyLimitCredits),
    field("spent_today_credits", &QuilAppBudgetStatus::spentTodayCredits),
    field("spent_month_credits", &QuilAppBudgetStatus::spentMonthCredits),
    field("daily_ratio", &QuilAppBudgetStatus::dailyRatio),
    field("monthly_ratio", &QuilAppBudgetStatus::monthlyRatio),
    field("near_limit", &QuilAppBudgetStatus::nearLimit),
    field("exceeded", &QuilAppBudgetStatus::exceeded),
    field("low_balance_threshold_credits", &QuilAppBudgetStatus::lowBalanceThresholdCredits));

}  // namespace

std::optional<double> QuilAppBudgetStatus::effectiveDailyRatio() const {
    return effectiveRatio(dailyRatio, dailyLimitCredits, spentTodayCredits);
}

std::optional<double> QuilAppBudgetStatus::effectiveMonthlyRatio() const {
    return effectiveRatio(monthlyRatio, monthlyLimitCredits, spentMonthCredits);
}

bool QuilAppBudgetStatus::hasAnyLimit() const {
    // A limit of 0 counts as no limit, the same rule effectiveRatio uses.
    return (dailyLimitCredits && *dailyLimitCredits > 0) || (monthlyLimitCredits && *monthlyLimitCredits > 0);
}

nlohmann::ordered_json QuilAppBudgetStatus::toJson() const { return kCoding.encode(*this); }

// Throws DecodeError when "app" is missing or any present field has the wrong type.
QuilAppBudgetStatus QuilAppBudgetStatus::fromJson(const nlohmann::json& json) { return kCoding.decode(json); }

}  // namespace quil
