/*
 * Converts the gateway's profile reply to a profile and back through one field table, and derives
 * credit and dollar figures from the micro counts. Decoding fills missing keys from the table's
 * fallbacks and then raises the credit unit to at least 1. Every division by the unit here
 * therefore has a positive divisor. updatingBalance rebuilds the available amount, the balance and
 * the low-balance flag from one live figure.
 */
#include "QuilKit/AI/QuilCreditAccountProfile.h"

#include "QuilKit/AI/QuilAIJson.h"
#include "QuilKit/AI/QuilCreditsAccountManager.h"
#include "QuilKit/Foundation/QuilMakerWebsite.h"
#include "platform/json_fields.h"
#include "platform/saturating_arithmetic.h"

#include <cmath>
#include <limits>

namespace quil {

namespace {
constexpr std::int64_t kMaxMicros = std::numeric_limits<std::int64_t>::max();
constexpr double kMicrosPerUSD = 1'000'000.0;
constexpr double kDefaultLowBalanceThresholdCredits = 2000;

// Guards each division by the unit: a unit of 0 or below is read as 1 micro per credit.
std::int64_t unitOrOne(std::int64_t unit) { return unit < 1 ? 1 : unit; }

using platform::saturatingAdd;

// Rounded half away from zero, and kept within 0 and the largest count.
std::int64_t microsFrom(double value) {
    double rounded = std::round(value);
    // The negated comparison also sends NaN to 0, since NaN > 0 is false.
    if (!(rounded > 0)) return 0;
    // This literal becomes 2^63 as a double; casting anything at or above it would overflow, so
    // such values saturate to the largest count instead.
    if (rounded >= 9223372036854775807.0) return kMaxMicros;
    return static_cast<std::int64_t>(rounded);
}

using platform::json::field;
using platform::json::recordCoding;
using platform::json::Rule;
using Profile = QuilCreditAccountProfile;

// Every key may be missing or null; a value of another type rejects the profile. A missing
// balance is available plus held, a missing portal the built-in one.
constexpr auto kCoding = recordCoding<Profile, nlohmann::ordered_json>(Rule::optional,
    field("user_id", &Profile::userId), field("email", &Profile::email), field("name", &Profile::name),
    field("balance_micros", &Profile::balanceMicros).fallback([](const Profile& profile) {
        return saturatingAdd(profile.availableMicros, profile.heldMicros);
    }),
    field("held_micros", &Profile::heldMicros), field("available_micros", &Profile::availableMicros),
    field("credit_unit_micros", &Profile::creditUnitMicros), field("low_balance", &Profile::lowBalance),
    field("portal_url", &Profile::portalUrl).fallback([](const Profile&) {
        return std::string(QuilCreditsAccountManager::defaultPortalURL);
    }),
    field("low_balance_threshold_credits", &Profile::lowBalanceThresholdCredits),
    field("app_budgets", &Profile::appBudgets), field("current_app_budget", &Profile::currentAppBudget),
    field("budget_warnings", &Profile::budgetWarnings));

}  // namespace

double QuilCreditAccountProfile::creditsAvailable() const {
    // Example: 2,500,000 available micros with the default unit of 1000 give 2500 credits.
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
    // When both figures are given and finite, the dollar figure wins; an infinite or NaN dollar
    // figure falls through to credits.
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
    // Stores the unit actually divided by, so a profile that came in with unit 0 leaves with 1.
    updated.creditUnitMicros = unit;
    const double threshold = lowBalanceThresholdCredits.value_or(kDefaultLowBalanceThresholdCredits);
    // Example: 1,500,000 micros at unit 1000 are 1500 credits, below the default 2000, so the flag
    // is set. An amount of 0 always sets it, even with a threshold of 0 or below.
    updated.lowBalance = amount == 0 || static_cast<double>(amount) / static_cast<double>(unit) < threshold;
    return updated;
}

nlohmann::ordered_json QuilCreditAccountProfile::toJson() const { return kCoding.encode(*this); }

QuilCreditAccountProfile QuilCreditAccountProfile::fromJson(const nlohmann::json& json) {
    auto profile = kCoding.decode(json);
    // The table's default of 1000 covers only a missing key; a decoded unit of 0 or below is
    // raised to 1 here.
    profile.creditUnitMicros = unitOrOne(profile.creditUnitMicros);
    return profile;
}

}  // namespace quil
