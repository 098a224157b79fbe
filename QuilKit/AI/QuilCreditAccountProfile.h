#pragma once
// The signed-in credits account as the gateway's profile reply describes it. Amounts are signed
// 64-bit counts of micros: one US dollar is 1,000,000 micros, one credit `creditUnitMicros`.
#include "QuilKit/AI/QuilAppBudgetStatus.h"
#include "QuilKit/AI/QuilBudgetWarning.h"

#include <cstdint>
#include <nlohmann/json.hpp>
#include <optional>
#include <string>
#include <vector>

namespace quil {

struct QuilCreditAccountProfile {
    std::optional<std::string> userId;                          // "user_id"
    std::optional<std::string> email;                           // "email"
    std::optional<std::string> name;                            // "name"
    std::int64_t balanceMicros = 0;                             // "balance_micros"
    std::int64_t heldMicros = 0;                                // "held_micros"
    std::int64_t availableMicros = 0;                           // "available_micros"
    std::int64_t creditUnitMicros = 1000;                       // "credit_unit_micros"
    bool lowBalance = false;                                    // "low_balance"
    std::string portalUrl;                                      // "portal_url"
    std::optional<double> lowBalanceThresholdCredits;           // "low_balance_threshold_credits"
    std::optional<std::vector<QuilAppBudgetStatus>> appBudgets;  // "app_budgets"
    std::optional<QuilAppBudgetStatus> currentAppBudget;        // "current_app_budget"
    std::optional<std::vector<QuilBudgetWarning>> budgetWarnings;  // "budget_warnings"

    // Each divides by the credit unit, taken as 1 when below 1.
    double creditsAvailable() const;
    double creditsHeld() const;
    double availableUSD() const;

    // A copy with a new available balance from a live figure: the dollar figure when it is finite,
    // else the credits figure when it is finite, else the profile unchanged. The amount is rounded
    // half away from zero, kept within 0 and the largest count; the held amount stays, the balance
    // follows, and the low-balance flag is set anew against the threshold (2000 credits without one).
    QuilCreditAccountProfile updatingBalance(std::optional<double> availableUSD,
                                             std::optional<double> creditsAvailable) const;

    bool operator==(const QuilCreditAccountProfile&) const = default;

    // Keys in field order; absent optionals are left out.
    nlohmann::ordered_json toJson() const;
    // Every key may be missing or null and takes its default then: the balance is available plus
    // held (saturating), the credit unit 1000 (a unit below 1 becomes 1), the portal the built-in
    // portal address. A value of another type, or a budget or warning that does not decode,
    // rejects the whole profile. Throws platform::json::DecodeError.
    static QuilCreditAccountProfile fromJson(const nlohmann::json& json);
};

}  // namespace quil
