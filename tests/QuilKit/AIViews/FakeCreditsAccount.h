/*
 * Answers the credits store from memory so tests can script its gateway calls and hold them
 * mid-flight. ScriptedCreditsManager keeps all scripted state behind one mutex, and every setter
 * goes through set(), which wakes the blocked calls (budget save or delete, token adoption, device
 * sign-in start). Each blocked call then checks its condition again, or ends when its stop token
 * is requested. Account builds the browser, then the manager over it, then the store over the
 * manager, so every reference points at a member that is already built.
 */
#pragma once
// A credits account for the credits views' tests and gallery scenes: the real credits store over
// a scripted manager that answers from memory (no gateway, no token file), a browser that records
// the addresses it is asked to open, and a pasteboard that records what it is given.
#include "QuilKit/AI/QuilBrowserOpener.h"
#include "QuilKit/AI/QuilCreditsAccountManager.h"
#include "QuilKit/AI/QuilCreditsAccountStore.h"
#include "QuilKit/UI/Desktop/QuilPasteboard.h"

#include <condition_variable>
#include <mutex>
#include <optional>
#include <stop_token>
#include <string>
#include <vector>

namespace credits_fake {

class RecordingBrowser final : public quil::QuilBrowserOpener {
public:
    // Always reports success, so the caller sees every open work. The lock lets open() and
    // opened() run on different threads.
    bool open(const std::string& url) override {
        std::lock_guard lock(mutex_);
        opened_.push_back(url);
        return true;
    }
    // Returns a copy, so the test can inspect it without holding the lock.
    std::vector<std::string> opened() {
        std::lock_guard lock(mutex_);
        return opened_;
    }

private:
    std::mutex mutex_;
    std::vector<std::string> opened_;
};

// Unlocked, and it logs in call order: clearContents() then setString("x") gives calls {"clear",
// "set x"} and contents "x".
class RecordingPasteboard final : public quil::QuilPasteboard {
public:
    void clearContents() override {
        calls.push_back("clear");
        contents.reset();
    }
    void setString(const std::string& text) override {
        calls.push_back("set " + text);
        contents = text;
    }
    std::vector<std::string> calls;
    std::optional<std::string> contents;
};

// What a budget save sent to the gateway.
struct BudgetCall {
    std::string what;  // "save" or "delete"
    std::string app;
    std::optional<double> daily;
    std::optional<double> monthly;
    std::optional<double> lowBalanceThreshold;
    // Memberwise equality lets a test compare a whole list of expected calls at once.
    bool operator==(const BudgetCall&) const = default;
};

class ScriptedCreditsManager final : public quil::QuilCreditsAccountManager {
public:
    // The browser is held by reference, so it must outlive the manager.
    explicit ScriptedCreditsManager(RecordingBrowser& browser)
        : QuilCreditsAccountManager(std::filesystem::path("/nonexistent/credits-views"), std::nullopt,
                                    std::string("http://127.0.0.1:9"), nullptr, &browser) {}

    std::optional<std::string> savedToken() override {
        std::lock_guard lock(mutex_);
        return token_;
    }
    bool saveToken(std::string_view token) override {
        set([&] { token_ = std::string(token); });
        return true;
    }
    bool clearLocalToken() override {
        set([&] { token_.reset(); });
        return true;
    }
    // Ignores the token and the stop token and returns a copy of whatever profile was scripted
    // last.
    quil::QuilCreditAccountProfile fetchProfile(const std::optional<std::string>&, std::stop_token) override {
        std::lock_guard lock(mutex_);
        return profile_;
    }
    // An empty response, so no gateway providers are offered.
    quil::QuilGatewayAIModelsResponse fetchAvailableAIProviders(const std::optional<std::string>&,
                                                                std::stop_token) override {
        return {};
    }
    std::optional<quil::QuilAppBudgetStatus> saveAppBudget(std::string_view app, std::optional<double> daily,
                                                           std::optional<double> monthly,
                                                           std::optional<double> threshold,
                                                           const std::optional<std::string>&,
                                                           std::stop_token stop) override {
        // The call is recorded before the wait, so a test can see it in budgetCalls() while
        // holdBudget(true) keeps it pending.
        std::unique_lock lock(mutex_);
        budgetCalls_.push_back({"save", std::string(app), daily, monthly, threshold});
        changed_.wait(lock, stop, [&] { return !holdBudget_; });
        // failBudget(true) makes the save throw a 500 server error after the call is recorded, and
        // the profile keeps its old budget.
        if (failBudget_) throw quil::QuilCreditsError::serverError(500, "budget refused");
        quil::QuilAppBudgetStatus budget;
        budget.app = std::string(app);
        budget.dailyLimitCredits = daily;
        budget.monthlyLimitCredits = monthly;
        // Stores the budget in the scripted profile, so the next fetchProfile shows it. The
        // threshold is recorded in the call but not kept in the status.
        profile_.currentAppBudget = budget;
        return budget;
    }
    void deleteAppBudget(std::string_view app, const std::optional<std::string>&, std::stop_token stop) override {
        std::unique_lock lock(mutex_);
        budgetCalls_.push_back({"delete", std::string(app), std::nullopt, std::nullopt, std::nullopt});
        // Same hold and failure rules as a save; on success the profile's app budget is removed.
        changed_.wait(lock, stop, [&] { return !holdBudget_; });
        if (failBudget_) throw quil::QuilCreditsError::serverError(500, "budget refused");
        profile_.currentAppBudget.reset();
    }
    quil::QuilDeviceSignInStart startDeviceSignIn(std::string_view, std::stop_token stop) override {
        std::unique_lock lock(mutex_);
        // Blocks until setDeviceStart gives a value or the stop token ends the wait. With no value
        // the call throws signInCancelled.
        changed_.wait(lock, stop, [&] { return deviceStart_.has_value(); });
        if (!deviceStart_) throw quil::QuilCreditsError::signInCancelled();
        return *deviceStart_;
    }
    quil::QuilDevicePollResult pollDeviceSignIn(std::string_view, std::stop_token) override {
        // Always pending, so a device sign-in never completes by polling.
        return quil::QuilDevicePollResult::pending();
    }
    // Waits for the browser until stopped, after showing the connect page's address.
    std::string startOneClickSignIn(std::string_view, double, bool, bool, ConnectURLHandler onConnectURLReady,
                                    std::stop_token stop) override {
        std::unique_lock lock(mutex_);
        // The handler runs while the mutex is held, so it must not call any setter of this
        // manager, or it blocks on the same mutex.
        if (connectURL_ && onConnectURLReady) onConnectURLReady(*connectURL_);
        // The predicate is never true, so only a stop request ends the wait, and the call then
        // always throws signInCancelled.
        changed_.wait(lock, stop, [] { return false; });
        throw quil::QuilCreditsError::signInCancelled();
    }
    quil::QuilCreditAccountProfile adoptAccountToken(std::string_view token, std::stop_token stop) override {
        std::unique_lock lock(mutex_);
        adoptedTokens_.push_back(std::string(token));
        changed_.wait(lock, stop, [&] { return !holdAdopt_; });
        // Only a token equal to acceptedToken_ is adopted: "nvc_accepted" by default returns the
        // profile and becomes the saved token. Any other token throws unauthorized and leaves the
        // saved token unchanged. Either way the token is logged first.
        if (token != acceptedToken_) throw quil::QuilCreditsError::unauthorized();
        token_ = std::string(token);
        return profile_;
    }
    void signOut(std::stop_token) override { set([&] { token_.reset(); }); }

    void setToken(std::optional<std::string> token) { set([&] { token_ = std::move(token); }); }
    void setProfile(quil::QuilCreditAccountProfile profile) { set([&] { profile_ = std::move(profile); }); }
    void holdBudget(bool hold) { set([&] { holdBudget_ = hold; }); }
    void holdAdopt(bool hold) { set([&] { holdAdopt_ = hold; }); }
    void failBudget(bool fail) { set([&] { failBudget_ = fail; }); }
    // None keeps a device sign-in waiting for the gateway's first answer.
    void setDeviceStart(std::optional<quil::QuilDeviceSignInStart> start) { set([&] { deviceStart_ = std::move(start); }); }
    void setConnectURL(std::optional<std::string> url) { set([&] { connectURL_ = std::move(url); }); }
    void setAcceptedToken(std::string token) { set([&] { acceptedToken_ = std::move(token); }); }
    std::vector<BudgetCall> budgetCalls() {
        std::lock_guard lock(mutex_);
        return budgetCalls_;
    }
    std::vector<std::string> adoptedTokens() {
        std::lock_guard lock(mutex_);
        return adoptedTokens_;
    }

private:
    // Applies the change under the lock, then notifies after unlocking, so each waiting call
    // checks its predicate against the new state.
    template <class F>
    void set(F&& change) {
        {
            std::lock_guard lock(mutex_);
            change();
        }
        changed_.notify_all();
    }

    std::mutex mutex_;
    // The _any variant is the one whose wait takes a stop_token, which the blocking calls need.
    std::condition_variable_any changed_;
    std::optional<std::string> token_;
    quil::QuilCreditAccountProfile profile_;
    bool holdBudget_ = false;
    bool holdAdopt_ = false;
    bool failBudget_ = false;
    std::optional<quil::QuilDeviceSignInStart> deviceStart_;
    std::optional<std::string> connectURL_;
    std::string acceptedToken_ = "nvc_accepted";
    std::vector<BudgetCall> budgetCalls_;
    std::vector<std::string> adoptedTokens_;
};

// A profile with `availableMicros`, a unit of 1000 micros and an e-mail.
inline quil::QuilCreditAccountProfile profile(std::int64_t availableMicros, std::optional<std::string> email = "ada@example.com") {
    // The balance equals the available amount. With 1000 micros per unit, 5'250'000 micros is 5250
    // units.
    quil::QuilCreditAccountProfile p;
    p.availableMicros = availableMicros;
    p.balanceMicros = availableMicros;
    p.creditUnitMicros = 1000;
    p.email = std::move(email);
    return p;
}

// The manager, its browser and the store over them; device polls are never scheduled, so a device
// sign-in stays pending until cancelled.
struct Account {
    // Declared before the manager, which takes it by reference in its constructor.
    RecordingBrowser browser;
    ScriptedCreditsManager manager{browser};
    quil::QuilCreditsAccountStore store{manager, nullptr,
                                        [](std::chrono::milliseconds, quil::QuilCreditsAccountStore::Completion) {}};
};

}  // namespace credits_fake
