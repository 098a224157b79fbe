#pragma once
// The one object through which an application and its views see the shared credits account:
// whether it is signed in, the profile with balance and budgets, the gateway's AI providers,
// busy flags and the last error for the user. It re-reads that state from the gateway on
// demand, derives the budget status the views show, saves and removes this application's
// spending caps, and takes over the live balance that chat replies report.
//
// Main actor only: every member is called there, every change is made and announced there, and
// every completion runs there. Calls into the manager run on threads the store owns; their
// results come back through the main-actor hook. A completion runs only while the store lives.
#include "QuilKit/AI/QuilAIClient.h"
#include "QuilKit/AI/QuilBackgroundTasks.h"
#include "QuilKit/AI/QuilCreditAccountProfile.h"
#include "QuilKit/AI/QuilCreditsAccountManager.h"
#include "QuilKit/AI/QuilCreditsHealthStatus.h"
#include "QuilKit/AI/QuilDeviceSignIn.h"
#include "QuilKit/AI/QuilGatewayAIProvider.h"
#include "QuilKit/Foundation/QuilObservable.h"
#include "QuilKit/Foundation/QuilLanguage.h"
#include "QuilKit/Foundation/QuilMainActor.h"

#include <chrono>
#include <exception>
#include <functional>
#include <memory>
#include <optional>
#include <stop_token>
#include <string>
#include <string_view>
#include <utility>
#include <variant>
#include <vector>

namespace quil {

class QuilCreditsAccountStore {
public:
    using Clock = std::function<std::chrono::system_clock::time_point()>;
    using Completion = std::function<void()>;
    using BoolCompletion = std::function<void(bool)>;
    // Runs `job` on the main actor once `delay` has passed (the device sign-in's waits between
    // polls); by default QuilMainActor::postAfter.
    using Scheduler = std::function<void(std::chrono::milliseconds delay, Completion job)>;

    // Below this many micros a balance known only from a chat reply counts as low (2000 credits
    // of 1000 micros).
    static constexpr std::int64_t liveBalanceLowMicros = 2'000'000;

    // The browser sign-in waits this long for the browser to come back.
    static constexpr double browserSignInTimeoutSeconds = 180;
    // The device sign-in: the gateway's window and interval, held within these bounds (the upper
    // ones only keep absurd figures from overflowing a wait).
    static constexpr std::int64_t shortestDeviceWindowSeconds = 60;
    static constexpr std::int64_t longestDeviceWindowSeconds = 86'400;
    static constexpr std::int64_t shortestPollIntervalSeconds = 3;
    static constexpr std::int64_t slowDownStepSeconds = 3;
    static constexpr std::int64_t longestSlowedPollIntervalSeconds = 20;

    // The process-wide store over QuilCreditsAccountManager::shared(), made on first use; it
    // also becomes the default billing sink of QuilAIClient.
    static QuilCreditsAccountStore& shared();

    // Neither reads the token nor refreshes. `clock` stamps lastSyncedAt, measures its age and
    // the device sign-in's window; `after` schedules the waits between device polls.
    explicit QuilCreditsAccountStore(QuilCreditsAccountManager& manager, Clock clock = nullptr,
                                     Scheduler after = nullptr);
    // Stops and joins the calls still running; their results and completions are dropped.
    ~QuilCreditsAccountStore();
    QuilCreditsAccountStore(const QuilCreditsAccountStore&) = delete;
    QuilCreditsAccountStore& operator=(const QuilCreditsAccountStore&) = delete;

    // --- Published state (written only by the store) ------------------------------------------

    QuilObjectWillChange objectWillChange;
    QuilPublished<QuilCreditsAccountStore, bool> isSignedIn{objectWillChange, false};
    QuilPublished<QuilCreditsAccountStore, std::optional<QuilCreditAccountProfile>> profile{objectWillChange,
                                                                                             std::nullopt};
    QuilPublished<QuilCreditsAccountStore, std::vector<QuilGatewayAIProvider>> activeAIProviders{objectWillChange, {}};
    QuilPublished<QuilCreditsAccountStore, bool> isRefreshing{objectWillChange, false};
    QuilPublished<QuilCreditsAccountStore, bool> isSigningIn{objectWillChange, false};
    QuilPublished<QuilCreditsAccountStore, bool> isSavingBudget{objectWillChange, false};
    QuilPublished<QuilCreditsAccountStore, std::optional<std::string>> pendingConnectURL{objectWillChange,
                                                                                         std::nullopt};
    QuilPublished<QuilCreditsAccountStore, std::optional<QuilDeviceSignInStart>> pendingDeviceSignIn{objectWillChange,
                                                                                                      std::nullopt};
    QuilPublished<QuilCreditsAccountStore, std::optional<std::chrono::system_clock::time_point>> lastSyncedAt{
        objectWillChange, std::nullopt};
    QuilPublished<QuilCreditsAccountStore, std::optional<std::string>> lastError{objectWillChange, std::nullopt};

    QuilCreditsAccountManager& manager() const { return manager_; }

    // --- Operations ---------------------------------------------------------------------------

    // Re-reads the account: no saved token signs out; a profile signs in; a 401 signs out and
    // leaves the token file alone; any other failure keeps the account state and sets lastError.
    // The provider list follows a profile, its failure ignored. A refresh asked for while one
    // runs is folded into one follow-up refresh (reading the token afresh) that starts when the
    // running one ends; its callers' completions wait for it.
    void refresh(Completion completion = {});
    // Refreshes when none runs and the last sync is missing, `maxAgeSeconds` old or older, or
    // whether a token is saved disagrees with isSignedIn (another application signed in or out).
    void refreshIfStale(double maxAgeSeconds, Completion completion = {});
    // Saves this application's caps (or those of `app`, trimmed, when it is not blank), then
    // refreshes; true when the gateway took them. False at once while another budget change runs.
    void saveAppBudget(const std::optional<std::string>& app, std::optional<double> dailyLimitCredits,
                       std::optional<double> monthlyLimitCredits, std::optional<double> lowBalanceThresholdCredits,
                       BoolCompletion completion = {});
    // Removes the caps the same way.
    void deleteAppBudget(const std::optional<std::string>& app, BoolCompletion completion = {});
    // Takes over a balance a chat reply reported. Infinite or not-a-number figures count as
    // missing; with neither figure nothing changes. Without a profile one is built from the
    // balance alone.
    void applyLiveBillingBalance(std::optional<double> availableUSD, std::optional<double> creditsAvailable);

    // --- Sign-in and portal actions ------------------------------------------------------------
    // At most one browser or device sign-in runs; starting one cancels the other. A sign-in that
    // was cancelled or replaced never changes the state of the one that runs now.

    // Cancels what runs, then waits for the browser sign-in (up to 180 seconds) with the
    // portal's connect page opened; pendingConnectURL shows its address meanwhile. On success
    // the account is refreshed. Failures other than a cancellation set lastError.
    void startOneClickSignIn();
    // Cancels what runs, then starts a device sign-in: pendingDeviceSignIn shows the user code,
    // the approval page is opened (https only), and the gateway is polled every interval until
    // approval, refusal, expiry or the end of the window.
    void startDeviceSignIn();
    // Stops the running sign-in, if any, and clears isSigningIn and both pending fields at once.
    // lastError is not touched.
    void cancelPendingSignIn();
    // A pasted connection token, trimmed: blank sets a message and gives false (a running
    // sign-in goes on). Otherwise cancels what runs, has the gateway check the token, saves it
    // only when accepted (a rejected one never replaces the saved token, and lastError says
    // why), refreshes and gives isSignedIn.
    void saveManualToken(std::string_view text, BoolCompletion completion = {});
    // Open the portal's top-up or usage page in the language's form; nothing when no address forms.
    void openTopUpPage(QuilLanguage language);
    void openBudgetsPage(QuilLanguage language);
    // Cancels what runs, signs out at the gateway (the local token goes in any case), then shows
    // the store signed out.
    void signOut(Completion completion = {});
    // The portal the actions use: the profile's portal address when it has the built-in
    // portal's origin, otherwise the built-in portal.
    std::string portalBase() const;
    // The device sign-in's poll interval after a slow-down answer.
    static std::int64_t intervalAfterSlowDown(std::int64_t intervalSeconds);

    // A QuilAIClient sink that hands balances to this store on the main actor (dropped once the
    // store is gone).
    QuilAIClient::BillingSink billingSink();

    // --- Derived state (read afresh on every call) ---------------------------------------------

    // The current budget's app when it has one, else the running application's name.
    std::string currentAppName() const;
    // The profile's current budget; else the first of its budgets whose app equals the running
    // application's name ignoring letter case.
    std::optional<QuilAppBudgetStatus> currentAppBudget() const;
    std::vector<QuilBudgetWarning> budgetWarnings() const;
    QuilCreditsHealthStatus healthStatus() const;
    bool hasWarningOrAlert() const;

    // The message lastError takes for a failure: a credits error's own text in the interface
    // language of the moment, otherwise the description of the failure.
    static std::string userMessage(const std::exception_ptr& error);

protected:
    template <class T>
    using Outcome = QuilOutcome<T>;

    // Runs `work` on a thread of the store, then `then` with its outcome on the main actor, while
    // the store lives.
    template <class T>
    void perform(std::function<T(std::stop_token)> work, std::function<void(Outcome<T>)> then);
    // Runs the completion on the main actor later, while the store lives.
    void deliver(Completion completion);

    std::chrono::system_clock::time_point now() const { return clock_(); }

private:
    // A running browser or device sign-in; `stop` reaches its manager call.
    struct SignInTask {
        std::stop_source stop;
    };
    std::shared_ptr<SignInTask> beginSignInTask();
    bool isActive(const std::shared_ptr<SignInTask>& task) const { return task && task == activeSignInTask_; }
    // perform, with the task's stop request reaching the work.
    template <class T>
    void performSignIn(const std::shared_ptr<SignInTask>& task, std::function<T(std::stop_token)> work,
                       std::function<void(Outcome<T>)> then);
    void scheduleDevicePoll(std::shared_ptr<SignInTask> task, std::string deviceCode,
                            std::chrono::system_clock::time_point deadline, std::int64_t intervalSeconds);
    void finishBrowserSignIn(const std::shared_ptr<SignInTask>& task);
    void finishDeviceSignIn(const std::shared_ptr<SignInTask>& task);
    void openGatewayPage(const std::string& url) const;

    void runRefresh();
    void finishRefresh();
    void changeAppBudget(std::function<void(std::stop_token)> call, BoolCompletion completion);
    std::string appNameFor(const std::optional<std::string>& app) const;

    QuilCreditsAccountManager& manager_;
    Clock clock_;
    Scheduler after_;
    std::shared_ptr<SignInTask> activeSignInTask_;
    std::vector<Completion> refreshWaiters_;
    bool followUpRefresh_ = false;
    std::vector<Completion> followUpWaiters_;
    // Results posted to the main actor check it, so none reaches a store that is gone.
    std::shared_ptr<int> alive_ = std::make_shared<int>(0);
    // Last member: its threads are joined before the rest of the store goes.
    QuilBackgroundTasks tasks_;
};

template <class T>
void QuilCreditsAccountStore::perform(std::function<T(std::stop_token)> work, std::function<void(Outcome<T>)> then) {
    tasks_.startThenOnMainActor<T>(alive_, std::move(work), std::move(then));
}

template <class T>
void QuilCreditsAccountStore::performSignIn(const std::shared_ptr<SignInTask>& task,
                                            std::function<T(std::stop_token)> work,
                                            std::function<void(Outcome<T>)> then) {
    perform<T>(
        [stop = task->stop, work = std::move(work)](std::stop_token storeStop) mutable {
            // The store going away stops the sign-in's call as well.
            std::stop_callback onStoreStop(storeStop, [&stop] { stop.request_stop(); });
            return work(stop.get_token());
        },
        std::move(then));
}

}  // namespace quil
