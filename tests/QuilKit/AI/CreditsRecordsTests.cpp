/*
 * Checks how the credit account records decode and what values they derive. The records are the
 * account profile read from gateway JSON, its per-app budgets and warnings, the gateway model
 * listing and the localized credits errors. Most tests pass literal JSON through profileFrom or a
 * fromJson and check three things: defaults, rejection by DecodeError, and round trips through
 * toJson. updatingBalance is tested on a fixed base profile. The tests show how a live dollar or
 * credit figure replaces the available amount while the held amount and the other fields stay as
 * they were.
 */
#include "QuilKit/AI/QuilCreditAccountProfile.h"
#include "QuilKit/AI/QuilCreditsError.h"
#include "QuilKit/AI/QuilGatewayAIProvider.h"
#include "platform/json.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

using namespace quil;
using nlohmann::json;
using platform::json::DecodeError;

namespace {

// Parses the text and decodes it in one step, so a parse error and a decode error both reach the
// test as exceptions.
QuilCreditAccountProfile profileFrom(const char* text) { return QuilCreditAccountProfile::fromJson(json::parse(text)); }

TEST(CreditAccountProfile, EmptyReplyTakesEveryDefault) {
    const auto profile = profileFrom("{}");
    EXPECT_EQ(profile.userId, std::nullopt);
    EXPECT_EQ(profile.email, std::nullopt);
    EXPECT_EQ(profile.name, std::nullopt);
    EXPECT_EQ(profile.balanceMicros, 0);
    EXPECT_EQ(profile.heldMicros, 0);
    EXPECT_EQ(profile.availableMicros, 0);
    EXPECT_EQ(profile.creditUnitMicros, 1000);
    EXPECT_FALSE(profile.lowBalance);
    EXPECT_EQ(profile.portalUrl, "https://nivaro.app");
    EXPECT_EQ(profile.lowBalanceThresholdCredits, std::nullopt);
    EXPECT_EQ(profile.appBudgets, std::nullopt);
    EXPECT_EQ(profile.currentAppBudget, std::nullopt);
    EXPECT_EQ(profile.budgetWarnings, std::nullopt);
    // Explicit nulls decode like absent keys, so a null portal_url takes the same default and the
    // whole profile compares equal.
    EXPECT_EQ(profileFrom(R"({"portal_url":null,"email":null})"), profile);
}

TEST(CreditAccountProfile, BalanceIsFormedFromAvailableAndHeld) {
    // Without balance_micros the balance is available plus held: 5000000 + 250000 = 5250000. An
    // explicit balance_micros of 7 wins even though it disagrees with that sum.
    EXPECT_EQ(profileFrom(R"({"available_micros":5000000,"held_micros":250000})").balanceMicros, 5250000);
    EXPECT_EQ(profileFrom(R"({"available_micros":5000000,"held_micros":250000,"balance_micros":7})").balanceMicros, 7);
    // Beyond the largest count the sum stops there instead of wrapping to a negative balance.
    EXPECT_EQ(profileFrom(R"({"available_micros":9223372036854775807,"held_micros":5})").balanceMicros,
              std::numeric_limits<std::int64_t>::max());
}

// The profile lifts a unit of 0 or -5 to 1 and keeps 1 and 250. The models response stores the raw
// number, including 0 and negatives, which the comparison with stoll(unit) confirms.
TEST(CreditAccountProfile, CreditUnitBelowOneIsOneInProfilesOnly) {
    const std::pair<const char*, std::int64_t> rows[] = {{"0", 1}, {"-5", 1}, {"1", 1}, {"250", 250}};
    for (const auto& [unit, expected] : rows) {
        SCOPED_TRACE(unit);
        EXPECT_EQ(profileFrom((std::string(R"({"credit_unit_micros":)") + unit + "}").c_str()).creditUnitMicros, expected);
        auto models = QuilGatewayAIModelsResponse::fromJson(
            json::parse(std::string(R"({"credit_unit_micros":)") + unit + R"(,"providers":[],"aliases":[]})"));
        EXPECT_EQ(models.creditUnitMicros, std::stoll(unit));
    }
}

// One member of the wrong type fails the whole decode. The rejected cases are a fraction for
// micros, strings in place of numbers or bools, an object where a budget list is expected, a
// budget without app, an incomplete warning and a top-level array.
TEST(CreditAccountProfile, AnyMistypedOrUndecodableMemberRejectsTheProfile) {
    const char* rejected[] = {
        R"({"portal_url":7})",
        R"({"email":5})",
        R"({"low_balance":"yes"})",
        R"({"available_micros":1.5})",
        R"({"balance_micros":"10"})",
        R"({"app_budgets":{"app":"x"}})",
        R"({"app_budgets":[{"daily_limit_credits":5}]})",  // a budget without "app"
        R"({"current_app_budget":{"app":"x","exceeded":1}})",
        R"({"budget_warnings":[{"kind":"k","severity":"s"}]})",
        R"([])",
    };
    for (const char* text : rejected) {
        SCOPED_TRACE(text);
        EXPECT_THROW(profileFrom(text), DecodeError);
    }
}

// With a unit of 500 micros, 3000000 available gives 6000 credits and 1000 held gives 2 credits.
// 3000000 micros is 3 dollars. The held micros still count toward the balance of 3001000.
TEST(CreditAccountProfile, RoundTripsWithBudgetsAndWarnings) {
    const auto profile = profileFrom(R"({
        "user_id":"u1","email":"a@b.c","available_micros":3000000,"held_micros":1000,"credit_unit_micros":500,
        "low_balance":true,"portal_url":"https://portal.example","low_balance_threshold_credits":12.5,
        "app_budgets":[{"app":"Hivelo","daily_limit_credits":100,"spent_today_credits":25}],
        "current_app_budget":{"app":"Hivelo","near_limit":true},
        "budget_warnings":[{"kind":"cap","severity":"critical","app":"Hivelo","message":"m"}]})");
    ASSERT_TRUE(profile.appBudgets && profile.budgetWarnings && profile.currentAppBudget);
    EXPECT_EQ(profile.balanceMicros, 3001000);
    EXPECT_EQ(profile.creditsAvailable(), 6000);
    EXPECT_EQ(profile.creditsHeld(), 2);
    EXPECT_EQ(profile.availableUSD(), 3);
    EXPECT_TRUE(profile.currentAppBudget->nearLimit);
    // toJson output decodes back to an equal profile, so every field written is read back
    // unchanged.
    EXPECT_EQ(QuilCreditAccountProfile::fromJson(json::parse(profile.toJson().dump())), profile);
}

TEST(AppBudgetStatus, DefaultsAndEffectiveRatios) {
    const auto bare = QuilAppBudgetStatus::fromJson(json::parse(R"({"app":"Hivelo"})"));
    // Positional aggregate initialization follows the field order of QuilAppBudgetStatus, so
    // reordering its fields changes what this line builds.
    EXPECT_EQ(bare, (QuilAppBudgetStatus{"Hivelo", std::nullopt, std::nullopt, 0, 0, std::nullopt, std::nullopt, false,
                                         false, std::nullopt}));
    EXPECT_EQ(bare.id(), "Hivelo");

    struct Row {
        const char* text;
        std::optional<double> daily, monthly;
        bool anyLimit;
    };
    // A limit of 100 with 25 spent gives 25 / 100 = 0.25. A reported ratio wins over the computed
    // one (0.9). A ratio alone still comes back, though without a limit hasAnyLimit is false.
    // Limits of 0 or -1 give neither a ratio nor a limit. 75 spent against 50 gives 1.5, with no
    // cap at 1.
    const Row rows[] = {
        {R"({"app":"a"})", std::nullopt, std::nullopt, false},
        {R"({"app":"a","daily_limit_credits":0,"spent_today_credits":3})", std::nullopt, std::nullopt, false},
        {R"({"app":"a","daily_limit_credits":100,"spent_today_credits":25})", 0.25, std::nullopt, true},
        {R"({"app":"a","daily_limit_credits":100,"spent_today_credits":25,"daily_ratio":0.9})", 0.9, std::nullopt, true},
        {R"({"app":"a","daily_ratio":0.4})", 0.4, std::nullopt, false},
        {R"({"app":"a","monthly_limit_credits":-1,"monthly_ratio":null})", std::nullopt, std::nullopt, false},
        {R"({"app":"a","monthly_limit_credits":50,"spent_month_credits":75})", std::nullopt, 1.5, true},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.text);
        const auto budget = QuilAppBudgetStatus::fromJson(json::parse(row.text));
        EXPECT_EQ(budget.effectiveDailyRatio(), row.daily);
        EXPECT_EQ(budget.effectiveMonthlyRatio(), row.monthly);
        EXPECT_EQ(budget.hasAnyLimit(), row.anyLimit);
    }
    // A budget entry without app cannot be decoded.
    EXPECT_THROW(QuilAppBudgetStatus::fromJson(json::parse(R"({"daily_limit_credits":5})")), DecodeError);
}

TEST(BudgetWarning, IdentityAndSeverity) {
    QuilBudgetWarning warning{"a", "b", std::nullopt, "c"};
    // The id joins the four fields in order with '|'. An absent app leaves an empty segment, so
    // two warnings that differ only there still get different ids.
    EXPECT_EQ(warning.id(), "a|b||c");
    warning.app = "Hivelo";
    EXPECT_EQ(warning.id(), "a|b|Hivelo|c");
    // isCritical ignores letter case but not surrounding spaces, so "critical " with a trailing
    // space is not critical.
    const std::pair<const char*, bool> severities[] = {
        {"critical", true}, {"CRITICAL", true}, {"critical ", false}, {"warning", false}};
    for (const auto& [severity, critical] : severities) {
        warning.severity = severity;
        EXPECT_EQ(warning.isCritical(), critical) << severity;
    }
}

TEST(CreditAccountProfile, UpdatingBalanceFromALiveFigure) {
    // Base figures: available 42 plus held 200 gives a balance of 242. The unit of 1000 micros
    // means 1000 micros per credit.
    QuilCreditAccountProfile base;
    base.creditUnitMicros = 1000;
    base.heldMicros = 200;
    base.availableMicros = 42;
    base.balanceMicros = 242;
    base.portalUrl = "https://portal.example";
    const double nan = std::nan("");
    const double inf = std::numeric_limits<double>::infinity();

    struct Row {
        std::optional<double> usd, credits;
        std::int64_t available, balance;
        bool low;
    };
    // Tracing the first row: 1.5 dollars gives 1500000 micros, and the balance adds the held 200
    // to make 1500200. It is low because 1500 credits is under the default threshold. A NaN or
    // infinite dollar figure is skipped, so credits decide: 999 × 1000 = 999000. A negative figure
    // clamps to 0. 1e30 clamps available to the int64 maximum, and the balance sum saturates there
    // too.
    const Row rows[] = {
        {1.5, 999.0, 1500000, 1500200, true},       // dollars win over credits
        {nan, 999.0, 999000, 999200, true},         // a dollar figure that is not a number is skipped
        {inf, 2500.0, 2500000, 2500200, false},
        {-2.0, std::nullopt, 0, 200, true},         // never below zero
        {std::nullopt, 1999.0, 1999000, 1999200, true},
        {std::nullopt, 2000.0, 2000000, 2000200, false},  // the default threshold is 2000 credits
        {1e30, std::nullopt, std::numeric_limits<std::int64_t>::max(), std::numeric_limits<std::int64_t>::max(), false},
    };
    for (const auto& row : rows) {
        // value_or(-99) only labels an absent figure in the trace output.
        SCOPED_TRACE(::testing::Message() << row.usd.value_or(-99) << " / " << row.credits.value_or(-99));
        const auto updated = base.updatingBalance(row.usd, row.credits);
        EXPECT_EQ(updated.availableMicros, row.available);
        EXPECT_EQ(updated.balanceMicros, row.balance);
        EXPECT_EQ(updated.heldMicros, 200);
        EXPECT_EQ(updated.lowBalance, row.low);
        EXPECT_EQ(updated.portalUrl, base.portalUrl);
    }
    // With no usable figure, neither absent nor non-finite, the profile comes back equal to the
    // base.
    EXPECT_EQ(base.updatingBalance(std::nullopt, std::nullopt), base);
    EXPECT_EQ(base.updatingBalance(nan, inf), base);

    // A threshold of 10 credits replaces the default. The unit of 0 is treated as 1 and written
    // back, so 12.5 credits × 1 micro = 12.5, which rounds to 13 micros. 12.5 is not below 10, so
    // the profile is not low.
    QuilCreditAccountProfile thresholded = base;
    thresholded.lowBalanceThresholdCredits = 10;
    thresholded.creditUnitMicros = 0;  // counts as 1
    const auto updated = thresholded.updatingBalance(std::nullopt, 12.5);  // halves round away from zero
    EXPECT_EQ(updated.creditUnitMicros, 1);
    EXPECT_EQ(updated.availableMicros, 13);
    EXPECT_FALSE(updated.lowBalance);
}

// Every key of the models response and of each provider is required. A provider without hold_usd,
// a missing aliases or credit_unit_micros, or a non-string alias each fail the decode.
TEST(GatewayAIModels, EveryKeyIsRequired) {
    const char* provider = R"({"id":"p","name":"P","description":"d","status":"ok","price_multiplier":1,"hold_usd":0.5,"models":["m"]})";
    const auto response = QuilGatewayAIModelsResponse::fromJson(
        json::parse(std::string(R"({"credit_unit_micros":1000,"providers":[)") + provider + R"(],"aliases":["auto"]})"));
    ASSERT_EQ(response.providers.size(), 1u);
    EXPECT_EQ(response.providers[0].holdUSD, 0.5);
    EXPECT_EQ(response.providers[0].models, std::vector<std::string>{"m"});
    // The models response also survives toJson and fromJson unchanged.
    EXPECT_EQ(QuilGatewayAIModelsResponse::fromJson(json::parse(response.toJson().dump())), response);

    const char* rejected[] = {
        R"({"credit_unit_micros":1000,"providers":[]})",
        R"({"providers":[],"aliases":[]})",
        R"({"credit_unit_micros":1000,"providers":[],"aliases":[1]})",
        R"({"credit_unit_micros":1000,"providers":[{"id":"p","name":"P","description":"d","status":"ok","price_multiplier":1,"models":[]}],"aliases":[]})",
    };
    for (const char* text : rejected) {
        SCOPED_TRACE(text);
        EXPECT_THROW(QuilGatewayAIModelsResponse::fromJson(json::parse(text)), DecodeError);
    }
}

// Fixed cases have an English and a Turkish text. serverError and signInFailed carry their given
// text unchanged in both languages. what() always returns the English text.
TEST(CreditsErrorText, MessagesInEnglishAndTurkish) {
    using E = QuilCreditsError;
    struct Row {
        E error;
        std::string en, tr;
    };
    const Row rows[] = {
        {E::insufficientCredits(5),
         "Insufficient Nivaro Credits. Top up at nivaro.app or switch to your own API key / local Ollama.",
         "Nivaro Krediniz yetersiz. nivaro.app üzerinden kredi yükleyebilir veya kendi API anahtarınıza / yerel "
         "Ollama'ya geçebilirsiniz."},
        {E::invalidGatewayURL(), "Invalid Nivaro API gateway URL.", "Geçersiz Nivaro API geçit adresi."},
        {E::notSignedIn(), "Connect your nivaro.app account first to use Nivaro Credits.",
         "Nivaro Kredisi kullanmak için önce nivaro.app hesabınızı bağlayın."},
        {E::unauthorized(), "Your Nivaro session expired. Please reconnect your nivaro.app account.",
         "Nivaro oturumunuzun süresi doldu. Lütfen nivaro.app hesabınızı yeniden bağlayın."},
        {E::signInTimedOut(), "Browser sign-in timed out. Please try connecting again.",
         "Tarayıcı bağlantısı zaman aşımına uğradı. Lütfen yeniden bağlanmayı deneyin."},
        {E::signInCancelled(), "Sign-in was cancelled.", "Hesap bağlantısı iptal edildi."},
        {E::serverError(500, "boom"), "HTTP 500: boom", "HTTP 500: boom"},
        {E::serverError(502, ""), "HTTP 502: ", "HTTP 502: "},
        {E::signInFailed("Bağlantı reddedildi"), "Bağlantı reddedildi", "Bağlantı reddedildi"},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.en);
        EXPECT_EQ(row.error.localizedDescription(QuilLanguage::en), row.en);
        EXPECT_EQ(row.error.localizedDescription(QuilLanguage::tr), row.tr);
        EXPECT_STREQ(row.error.what(), row.en.c_str());
    }
    // A language with no own text still gets the status-and-body form for serverError.
    EXPECT_EQ(E::serverError(502, "").localizedDescription(QuilLanguage::ja), "HTTP 502: ");
    // Equality compares the payload too, so an amount and no amount make different errors.
    EXPECT_NE(E::insufficientCredits(5), E::insufficientCredits(std::nullopt));
}

}  // namespace
