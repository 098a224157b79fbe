#pragma once
// One application's spending caps and spending on the credits account, in credits.
#include <nlohmann/json.hpp>
#include <optional>
#include <string>

namespace quil {

struct QuilAppBudgetStatus {
    std::string app;                                        // "app", required; also the id
    std::optional<double> dailyLimitCredits;                // "daily_limit_credits"
    std::optional<double> monthlyLimitCredits;              // "monthly_limit_credits"
    double spentTodayCredits = 0;                           // "spent_today_credits"
    double spentMonthCredits = 0;                           // "spent_month_credits"
    std::optional<double> dailyRatio;                       // "daily_ratio"
    std::optional<double> monthlyRatio;                     // "monthly_ratio"
    bool nearLimit = false;                                 // "near_limit"
    bool exceeded = false;                                  // "exceeded"
    std::optional<double> lowBalanceThresholdCredits;       // "low_balance_threshold_credits"

    const std::string& id() const { return app; }

    // The gateway's ratio when it sent one; else spent ÷ limit for a limit above 0; else none.
    std::optional<double> effectiveDailyRatio() const;
    std::optional<double> effectiveMonthlyRatio() const;
    // A daily or monthly limit above 0.
    bool hasAnyLimit() const;

    bool operator==(const QuilAppBudgetStatus&) const = default;

    // Keys in field order; absent optionals are left out.
    nlohmann::ordered_json toJson() const;
    // "app" required; the rest may be missing or null (taking their defaults), but a value of
    // another type rejects the record. Throws platform::json::DecodeError.
    static QuilAppBudgetStatus fromJson(const nlohmann::json& json);
};

}  // namespace quil
