/*
 * Keeps the credits account's state (signed-in flag, profile, AI providers, last error, sign-in
 * progress) and drives the manager's blocking calls through perform and performSignIn, whose
 * completions receive an Outcome that holds either the value or an exception_ptr. A refresh reads
 * the saved token, then the profile, then the providers, and merges overlapping requests into one
 * follow-up round. Budget changes, browser and device sign-ins, a pasted token and sign-out each
 * end in a refresh or a reset of that state. Completions and scheduled jobs hold a weak pointer to
 * alive_ and do nothing once the store is destroyed. Live balances from the AI client's billing
 * sink patch the profile, and the health status is derived from the profile.
 */
#include "QuilKit/AI/QuilCreditsAccountStore.h"

#include "QuilKit/Foundation/QuilWebAddress.h"
#include "QuilKit/Foundation/QuilLanguage.h"
#include "QuilKit/Foundation/QuilText.h"
#include "QuilKit/Foundation/QuilUnicodeText.h"
#include "platform/http_client.h"
#include "platform/json.h"

#include <cmath>
#include <limits>

namespace quil {

namespace {

// NaN and the infinities count as absent, so they never reach the profile.
std::optional<double> finiteOrNone(std::optional<double> value) {
    if (value && std::isfinite(*value)) return value;
    return std::nullopt;
}

// Rounded half away from zero, 0 when negative, held at the largest count when beyond it.
std::int64_t microsFrom(double value) {
    // std::round rounds halves away from zero, so 1234.5 becomes 1235 and 1234.4 becomes 1234.
    const double rounded = std::round(value);
    // The negated comparison also maps NaN to 0, not only zero and negative values.
    if (!(rounded > 0)) return 0;
    // The literal is the int64 maximum, which as a double rounds up to 2^63. Values at or above
    // it, including an infinity from an overflowing multiplication, are held at the maximum
    // instead of reaching an out-of-range cast.
    if (rounded >= 9223372036854775807.0) return std::numeric_limits<std::int64_t>::max();
    return static_cast<std::int64_t>(rounded);
}

// An absent ratio never reaches. For example, 0.8 reaches 0.8 and 0.79 does not.
bool reaches(std::optional<double> ratio, double level) { return ratio && *ratio >= level; }

// The failure is the sign-in being stopped, which the user asked for: no message.
bool isCancellation(const std::exception_ptr& error) {
    // Rethrowing is the only way to inspect what an exception_ptr holds. Anything other than the
    // two cancellation kinds counts as a real failure that the user should see.
    try {
        std::rethrow_exception(error);
    } catch (const QuilCreditsError& credits) {
        return credits.kind() == QuilCreditsError::Case::signInCancelled;
    } catch (const platform::http::HttpError& http) {
        return http.kind() == platform::http::HttpError::Kind::cancelled;
    } catch (...) {
        return false;
    }
}

// quilText picks the English or the Turkish text.
std::string deviceDeniedMessage() { return quilText("Device connection was denied.", "Cihaz bağlantısı reddedildi."); }

std::string deviceExpiredMessage() { return quilText("Device approval code expired.", "Onay kodunun süresi doldu."); }

}  // namespace

// The store is built once, around the process-wide manager. The second static runs its lambda
// exactly once, after the store exists, and installs the store's billing sink as the AI client's
// default. Function-local statics are initialized once even when several threads race.
QuilCreditsAccountStore& QuilCreditsAccountStore::shared() {
    static QuilCreditsAccountStore store(QuilCreditsAccountManager::shared());
    static const bool sinkInstalled = [] {
        QuilAIClient::setDefaultBillingSink(store.billingSink());
        return true;
    }();
    (void)sinkInstalled;
    return store;
}

// An empty clock falls back to the system clock, and an empty scheduler falls back to posting the
// job to the main actor after the delay. Either can be replaced to drive the store with a
// controlled clock and timer.
QuilCreditsAccountStore::QuilCreditsAccountStore(QuilCreditsAccountManager& manager, Clock clock, Scheduler after)
    : manager_(manager),
      clock_(clock ? std::move(clock) : Clock([] { return std::chrono::system_clock::now(); })),
      after_(after ? std::move(after) : Scheduler([](std::chrono::milliseconds delay, Completion job) {
          QuilMainActor::postAfter(delay, std::move(job));
      })) {}

QuilCreditsAccountStore::~QuilCreditsAccountStore() {
    // Resetting alive_ first expires every weak pointer held by queued completions, live balances
    // and poll jobs, so they become no-ops. Stopping the active sign-in's token lets the manager's
    // blocking call return early.
    alive_.reset();
    if (activeSignInTask_) activeSignInTask_->stop.request_stop();
}

// Posting instead of calling means a completion always runs later on the main actor, never inside
// the caller's stack. It is skipped when the store has been destroyed, and an empty completion is
// dropped.
void QuilCreditsAccountStore::deliver(Completion completion) {
    if (!completion) return;
    QuilMainActor::post([alive = std::weak_ptr<int>(alive_), completion = std::move(completion)] {
        if (!alive.expired()) completion();
    });
}

// Credits errors carry their own localized text and unreadable replies get a fixed message. Other
// standard exceptions give what(), and anything else gives a generic message.
std::string QuilCreditsAccountStore::userMessage(const std::exception_ptr& error) {
    try {
        std::rethrow_exception(error);
    } catch (const QuilCreditsError& credits) {
        return credits.localizedDescription();
    } catch (const platform::json::DecodeError&) {
        return quilText("The credits service sent a reply that could not be read.",
                        "Kredi hizmetinden okunamayan bir yanıt geldi.");
    } catch (const std::exception& other) {
        return other.what();
    } catch (...) {
        return quilText("Something went wrong.", "Bir sorun oluştu.");
    }
}

// --- Refresh ---------------------------------------------------------------------------------

void QuilCreditsAccountStore::refresh(Completion completion) {
    // Only one round runs at a time. Any number of calls made meanwhile set the one flag, and a
    // single extra round serves all of their completions.
    if (isRefreshing()) {
        followUpRefresh_ = true;
        if (completion) followUpWaiters_.push_back(std::move(completion));
        return;
    }
    // isRefreshing is set before the round starts, so a refresh requested from inside a delivered
    // completion joins the follow-up instead of starting a second round.
    if (completion) refreshWaiters_.push_back(std::move(completion));
    isRefreshing.set(true);
    runRefresh();
}

// The round has two stages, profile and then providers, and every path ends in exactly one
// finishRefresh.
void QuilCreditsAccountStore::runRefresh() {
    struct ProfileRead {
        bool hadToken = false;
        std::optional<QuilCreditAccountProfile> profile;
    };
    QuilCreditsAccountManager* manager = &manager_;
    perform<ProfileRead>(
        [manager](std::stop_token stop) {
            // The token only decides whether to ask; the profile request reads it again itself.
            if (!manager->savedToken()) return ProfileRead{};
            // When no token is saved, hadToken stays false. An exception from fetchProfile becomes
            // the error outcome.
            return ProfileRead{true, manager->fetchProfile(std::nullopt, stop)};
        },
        [this, manager](Outcome<ProfileRead> outcome) {
            // Only unauthorized, the gateway refusing the token, clears the signed-in state.
            // Network and server failures keep the last profile and flag and only record the
            // message.
            if (auto* error = std::get_if<std::exception_ptr>(&outcome)) {
                try {
                    std::rethrow_exception(*error);
                } catch (const QuilCreditsError& credits) {
                    if (credits.kind() == QuilCreditsError::Case::unauthorized) {
                        isSignedIn.set(false);
                        profile.set(std::nullopt);
                    }
                } catch (...) {
                }
                lastError.set(userMessage(*error));
                finishRefresh();
                return;
            }
            ProfileRead& read = std::get<ProfileRead>(outcome);
            // Having no token counts as a successful sync of a signed-out account. Stamping
            // lastSyncedAt keeps refreshIfStale from asking again right away.
            if (!read.hadToken) {
                isSignedIn.set(false);
                profile.set(std::nullopt);
                activeAIProviders.set({});
                lastSyncedAt.set(now());
                lastError.set(std::nullopt);
                finishRefresh();
                return;
            }
            // The profile and the sync time are set before the providers request, so the account
            // shows while the providers load.
            profile.set(std::move(read.profile));
            isSignedIn.set(true);
            lastSyncedAt.set(now());
            lastError.set(std::nullopt);
            perform<QuilGatewayAIModelsResponse>(
                [manager](std::stop_token stop) { return manager->fetchAvailableAIProviders(std::nullopt, stop); },
                [this](Outcome<QuilGatewayAIModelsResponse> providers) {
                    // The list is an extra: a failure leaves the one shown.
                    if (auto* reply = std::get_if<QuilGatewayAIModelsResponse>(&providers))
                        activeAIProviders.set(std::move(reply->providers));
                    finishRefresh();
                });
        });
}

void QuilCreditsAccountStore::finishRefresh() {
    // This round's waiters are taken first. For example, A starts a round while B and C call in;
    // A's completion is delivered, B's and C's move to refreshWaiters for round two, and they are
    // delivered when that round ends with the flag clear.
    std::vector<Completion> finished = std::exchange(refreshWaiters_, {});
    if (followUpRefresh_) {
        // Callers that asked while this one ran want what the gateway says after it: one more
        // round serves them all, and isRefreshing stays set through it.
        followUpRefresh_ = false;
        refreshWaiters_ = std::exchange(followUpWaiters_, {});
        runRefresh();
    } else {
        isRefreshing.set(false);
    }
    for (auto& completion : finished) deliver(std::move(completion));
}

// A refresh already in progress answers at once; the completion does not wait for that refresh.
void QuilCreditsAccountStore::refreshIfStale(double maxAgeSeconds, Completion completion) {
    if (isRefreshing()) {
        deliver(std::move(completion));
        return;
    }
    if (const auto& synced = lastSyncedAt()) {
        // If the last sync was 30 s ago and maxAgeSeconds is 60, only the token file is checked;
        // after 90 s a full refresh runs. A negative age, from a clock set back, also counts as
        // inside the window.
        const double age = std::chrono::duration<double>(now() - *synced).count();
        if (age < maxAgeSeconds) {
            // Inside the age window only a sign-in or sign-out elsewhere (the shared token file)
            // calls for a refresh.
            QuilCreditsAccountManager* manager = &manager_;
            perform<bool>([manager](std::stop_token) { return manager->savedToken().has_value(); },
                          [this, completion = std::move(completion)](Outcome<bool> outcome) mutable {
                              const bool* tokenSaved = std::get_if<bool>(&outcome);
                              // Only a token's presence differing from isSignedIn triggers a
                              // refresh. A failed token read just delivers.
                              if (tokenSaved && *tokenSaved != isSignedIn()) refresh(std::move(completion));
                              else deliver(std::move(completion));
                          });
            return;
        }
    }
    // Reached when the store has never synced or the data is older than maxAgeSeconds.
    refresh(std::move(completion));
}

// --- Budgets ---------------------------------------------------------------------------------

std::string QuilCreditsAccountStore::appNameFor(const std::optional<std::string>& app) const {
    // A missing or blank name falls back to the running app's name, so a budget is never sent for
    // an empty name.
    if (app) {
        std::string trimmed = unicode::trimmedWhitespaceAndNewlines(*app);
        if (!trimmed.empty()) return trimmed;
    }
    return currentAppName();
}

void QuilCreditsAccountStore::saveAppBudget(const std::optional<std::string>& app,
                                            std::optional<double> dailyLimitCredits,
                                            std::optional<double> monthlyLimitCredits,
                                            std::optional<double> lowBalanceThresholdCredits,
                                            BoolCompletion completion) {
    QuilCreditsAccountManager* manager = &manager_;
    changeAppBudget(
        [manager, name = appNameFor(app), dailyLimitCredits, monthlyLimitCredits,
         lowBalanceThresholdCredits](std::stop_token stop) {
            manager->saveAppBudget(name, dailyLimitCredits, monthlyLimitCredits, lowBalanceThresholdCredits,
                                   std::nullopt, stop);
        },
        std::move(completion));
}

void QuilCreditsAccountStore::deleteAppBudget(const std::optional<std::string>& app, BoolCompletion completion) {
    QuilCreditsAccountManager* manager = &manager_;
    changeAppBudget([manager, name = appNameFor(app)](
                        std::stop_token stop) { manager->deleteAppBudget(name, std::nullopt, stop); },
                    std::move(completion));
}

// The worker's value is meaningless, so it is always true. Success is reported only after a
// refresh, so the caller finds the gateway's new budget already in the profile.
void QuilCreditsAccountStore::changeAppBudget(std::function<void(std::stop_token)> call, BoolCompletion completion) {
    auto finish = [this, completion](bool accepted) {
        if (completion) deliver([completion, accepted] { completion(accepted); });
    };
    // A save and a removal never overlap.
    if (isSavingBudget()) {
        // While a change is in flight, a second one is refused with false. Nothing is sent and
        // lastError is left unchanged.
        finish(false);
        return;
    }
    isSavingBudget.set(true);
    perform<bool>(
        [call = std::move(call)](std::stop_token stop) {
            call(stop);
            return true;
        },
        [this, finish](Outcome<bool> outcome) {
            // On failure the flag is cleared at once. On success it stays set until the following
            // refresh finishes, so no new change can start between the write and the reread.
            if (auto* error = std::get_if<std::exception_ptr>(&outcome)) {
                lastError.set(userMessage(*error));
                isSavingBudget.set(false);
                finish(false);
                return;
            }
            lastError.set(std::nullopt);
            refresh([this, finish] {
                isSavingBudget.set(false);
                finish(true);
            });
        });
}

// --- Sign-in and portal actions ----------------------------------------------------------------

std::string QuilCreditsAccountStore::portalBase() const {
    // The profile's portal address goes through trustedPortalBase, so only the built-in portal's
    // origin is used. A signed-out store uses the default portal.
    if (const auto& current = profile()) return QuilCreditsAccountManager::trustedPortalBase(current->portalUrl);
    return std::string(QuilCreditsAccountManager::defaultPortalURL);
}

std::int64_t QuilCreditsAccountStore::intervalAfterSlowDown(std::int64_t intervalSeconds) {
    // Each slow_down answer adds one step to the interval, and repeated answers keep adding steps
    // up to the cap.
    return std::min(intervalSeconds + slowDownStepSeconds, longestSlowedPollIntervalSeconds);
}

std::shared_ptr<QuilCreditsAccountStore::SignInTask> QuilCreditsAccountStore::beginSignInTask() {
    // A new task replaces the active one. isActive compares tasks by identity, so outcomes of a
    // replaced task are recognized as stale.
    activeSignInTask_ = std::make_shared<SignInTask>();
    return activeSignInTask_;
}

void QuilCreditsAccountStore::cancelPendingSignIn() {
    // Requesting a stop ends the old task's blocking call. Resetting the pointer makes isActive
    // false for any of its outcomes still on the way.
    if (activeSignInTask_) activeSignInTask_->stop.request_stop();
    activeSignInTask_.reset();
    isSigningIn.set(false);
    pendingConnectURL.set(std::nullopt);
    pendingDeviceSignIn.set(std::nullopt);
}

void QuilCreditsAccountStore::openGatewayPage(const std::string& url) const {
    // Addresses from gateway replies open only over https (plain http only on this machine).
    if (webAddress::problem(url, {.requireSecure = true, .allowQueryAndFragment = true})) return;
    manager_.browserOpener().open(url);
}

// The manager runs the whole loopback exchange with syncSharedStore false. The store refreshes
// itself once the outcome arrives, so the worker never waits on the main actor.
void QuilCreditsAccountStore::startOneClickSignIn() {
    cancelPendingSignIn();
    isSigningIn.set(true);
    lastError.set(std::nullopt);
    // The portal is read once, before the worker starts, so the whole flow uses one base.
    const std::string portal = portalBase();
    auto task = beginSignInTask();
    QuilCreditsAccountManager* manager = &manager_;
    // The address reaches the store on the main actor, and only while this sign-in is the one.
    auto onConnectURLReady = [this, alive = std::weak_ptr<int>(alive_), weakTask = std::weak_ptr<SignInTask>(task)](
                                 const std::string& url) {
        // The handler runs on the sign-in's thread, so it moves to the main actor. There it checks
        // that the store still exists and the task is still active before showing the address.
        QuilMainActor::post([this, alive, weakTask, url] {
            if (!alive.expired() && isActive(weakTask.lock())) pendingConnectURL.set(url);
        });
    };
    performSignIn<std::string>(
        task,
        [manager, portal, onConnectURLReady](std::stop_token stop) {
            return manager->startOneClickSignIn(portal, browserSignInTimeoutSeconds, /*openBrowser=*/true,
                                                /*syncSharedStore=*/false, onConnectURLReady, stop);
        },
        [this, task](Outcome<std::string> outcome) {
            const auto* error = std::get_if<std::exception_ptr>(&outcome);
            if (!isActive(task)) {
                // Replaced or cancelled; a token it still received is saved, so show it.
                if (!error) refresh();
                return;
            }
            if (!error) {
                // isSigningIn stays set until the refresh has loaded the account, so the view does
                // not briefly show the signed-out state.
                refresh([this, task] { finishBrowserSignIn(task); });
                return;
            }
            // A stop request or a cancelled HTTP call ends the sign-in without an error message.
            if (!isCancellation(*error)) lastError.set(userMessage(*error));
            finishBrowserSignIn(task);
        });
}

void QuilCreditsAccountStore::finishBrowserSignIn(const std::shared_ptr<SignInTask>& task) {
    if (!isActive(task)) return;
    isSigningIn.set(false);
    pendingConnectURL.set(std::nullopt);
    activeSignInTask_.reset();
}

// Starts a device sign-in, shows its code, opens the verification page, then polls on the
// scheduler until approval, denial, expiry or the local deadline.
void QuilCreditsAccountStore::startDeviceSignIn() {
    cancelPendingSignIn();
    isSigningIn.set(true);
    lastError.set(std::nullopt);
    auto task = beginSignInTask();
    QuilCreditsAccountManager* manager = &manager_;
    const std::string clientName = QuilCreditsAccountManager::currentAppName();
    performSignIn<QuilDeviceSignInStart>(
        task, [manager, clientName](std::stop_token stop) { return manager->startDeviceSignIn(clientName, stop); },
        [this, task](Outcome<QuilDeviceSignInStart> outcome) {
            if (!isActive(task)) return;
            if (auto* error = std::get_if<std::exception_ptr>(&outcome)) {
                if (!isCancellation(*error)) lastError.set(userMessage(*error));
                finishDeviceSignIn(task);
                return;
            }
            const QuilDeviceSignInStart start = std::get<QuilDeviceSignInStart>(outcome);
            pendingDeviceSignIn.set(start);
            // The complete verification address, which carries the code, is preferred when it is a
            // secure address. Otherwise the plain page is opened, and openGatewayPage checks that
            // one too.
            if (!webAddress::problem(start.verificationURIComplete, {.requireSecure = true, .allowQueryAndFragment = true}))
                openGatewayPage(start.verificationURIComplete);
            else
                openGatewayPage(start.verificationURI);
            // The gateway's expiry and interval are clamped to the store's bounds. The interval's
            // upper bound is the longest window.
            const std::int64_t window =
                std::clamp(start.expiresIn, shortestDeviceWindowSeconds, longestDeviceWindowSeconds);
            const std::int64_t interval =
                std::clamp(start.interval, shortestPollIntervalSeconds, longestDeviceWindowSeconds);
            // The deadline is computed once from the store's clock and carried unchanged through
            // every poll.
            scheduleDevicePoll(task, start.deviceCode, now() + std::chrono::seconds(window), interval);
        });
}

void QuilCreditsAccountStore::scheduleDevicePoll(std::shared_ptr<SignInTask> task, std::string deviceCode,
                                                 std::chrono::system_clock::time_point deadline,
                                                 std::int64_t intervalSeconds) {
    if (!isActive(task)) return;
    // The deadline is checked before each wait. Passing it shows the expired message and ends the
    // sign-in, even if the gateway never answered expired.
    if (now() >= deadline) {
        lastError.set(deviceExpiredMessage());
        finishDeviceSignIn(task);
        return;
    }
    QuilCreditsAccountManager* manager = &manager_;
    // The job runs after the interval and checks again that the store exists and the task is still
    // active, since a cancel or a new sign-in may have happened during the wait.
    after_(std::chrono::seconds(intervalSeconds), [this, alive = std::weak_ptr<int>(alive_), task, deviceCode,
                                                   deadline, intervalSeconds, manager] {
        if (alive.expired() || !isActive(task)) return;
        performSignIn<QuilDevicePollResult>(
            task, [manager, deviceCode](std::stop_token stop) { return manager->pollDeviceSignIn(deviceCode, stop); },
            [this, task, deviceCode, deadline, intervalSeconds](Outcome<QuilDevicePollResult> outcome) {
                auto* error = std::get_if<std::exception_ptr>(&outcome);
                if (!isActive(task)) {
                    // An approval that came as the sign-in was cancelled has saved its token.
                    if (!error && std::get<QuilDevicePollResult>(outcome).kind() == QuilDevicePollResult::Case::approved)
                        refresh();
                    return;
                }
                if (error) {
                    if (!isCancellation(*error)) lastError.set(userMessage(*error));
                    finishDeviceSignIn(task);
                    return;
                }
                switch (std::get<QuilDevicePollResult>(outcome).kind()) {
                    case QuilDevicePollResult::Case::pending:
                        // Each poll schedules the next only after its answer, so at most one poll
                        // per task is in flight. A pending answer keeps the same interval.
                        scheduleDevicePoll(task, deviceCode, deadline, intervalSeconds);
                        return;
                    case QuilDevicePollResult::Case::slowDown:
                        scheduleDevicePoll(task, deviceCode, deadline, intervalAfterSlowDown(intervalSeconds));
                        return;
                    case QuilDevicePollResult::Case::denied:
                        lastError.set(deviceDeniedMessage());
                        finishDeviceSignIn(task);
                        return;
                    case QuilDevicePollResult::Case::expired:
                        lastError.set(deviceExpiredMessage());
                        finishDeviceSignIn(task);
                        return;
                    case QuilDevicePollResult::Case::approved:
                        // The code is hidden at once. isSigningIn stays set until the refresh
                        // shows the account.
                        pendingDeviceSignIn.set(std::nullopt);
                        refresh([this, task] { finishDeviceSignIn(task); });
                        return;
                }
            });
    });
}

void QuilCreditsAccountStore::finishDeviceSignIn(const std::shared_ptr<SignInTask>& task) {
    // Only the active task may clear the state, so a stale task never ends a newer sign-in.
    if (!isActive(task)) return;
    isSigningIn.set(false);
    pendingDeviceSignIn.set(std::nullopt);
    activeSignInTask_.reset();
}

// A blank paste is refused locally without touching a sign-in in progress. A non-blank one cancels
// the pending sign-in, and the manager checks the token with the gateway before saving it.
void QuilCreditsAccountStore::saveManualToken(std::string_view text, BoolCompletion completion) {
    auto finish = [this, completion](bool signedIn) {
        if (completion) deliver([completion, signedIn] { completion(signedIn); });
    };
    const std::string token = unicode::trimmedWhitespaceAndNewlines(text);
    if (token.empty()) {
        lastError.set(quilText("Please paste a valid Nivaro token.", "Lütfen geçerli bir Nivaro jetonu yapıştırın."));
        finish(false);
        return;
    }
    cancelPendingSignIn();
    QuilCreditsAccountManager* manager = &manager_;
    perform<QuilCreditAccountProfile>(
        [manager, token](std::stop_token stop) { return manager->adoptAccountToken(token, stop); },
        [this, finish](Outcome<QuilCreditAccountProfile> outcome) {
            if (auto* error = std::get_if<std::exception_ptr>(&outcome)) {
                // The token was not saved: the account stays as it was, and the user learns why.
                lastError.set(userMessage(*error));
                finish(false);
                return;
            }
            // The reported result is the signed-in state after the refresh, not just the gateway's
            // acceptance of the token.
            refresh([this, finish] { finish(isSignedIn()); });
        });
}

void QuilCreditsAccountStore::openTopUpPage(QuilLanguage language) {
    // Nothing opens when no usable address can be built from the portal base.
    if (auto url = QuilCreditsAccountManager::topUpURL(portalBase(), language)) manager_.browserOpener().open(*url);
}

void QuilCreditsAccountStore::openBudgetsPage(QuilLanguage language) {
    if (auto url = QuilCreditsAccountManager::budgetsURL(portalBase(), language)) manager_.browserOpener().open(*url);
}

// The manager's signOut never throws, so the outcome is ignored. The local state is cleared and
// stamped as synced either way.
void QuilCreditsAccountStore::signOut(Completion completion) {
    cancelPendingSignIn();
    QuilCreditsAccountManager* manager = &manager_;
    perform<bool>(
        [manager](std::stop_token stop) {
            manager->signOut(stop);
            return true;
        },
        [this, completion](Outcome<bool>) {
            isSignedIn.set(false);
            profile.set(std::nullopt);
            activeAIProviders.set({});
            lastSyncedAt.set(now());
            lastError.set(std::nullopt);
            deliver(completion);
        });
}

// --- Live balance ----------------------------------------------------------------------------

void QuilCreditsAccountStore::applyLiveBillingBalance(std::optional<double> availableUSD,
                                                      std::optional<double> creditsAvailable) {
    availableUSD = finiteOrNone(availableUSD);
    creditsAvailable = finiteOrNone(creditsAvailable);
    // When both amounts are non-finite or absent there is nothing to apply, and the profile is
    // left untouched.
    if (!availableUSD && !creditsAvailable) return;

    QuilCreditAccountProfile updated;
    // With a profile, updatingBalance merges the new amounts. Without one, a minimal profile is
    // built from the amount alone.
    if (const auto& current = profile()) {
        updated = current->updatingBalance(availableUSD, creditsAvailable);
    } else {
        // USD is preferred. For example, 2.5 USD becomes 2,500,000 micros; otherwise 3 credits
        // becomes 3000 micros, matching the credit unit of 1000 micros set below.
        const std::int64_t amount = availableUSD ? microsFrom(*availableUSD * 1'000'000.0)
                                                 : microsFrom(*creditsAvailable * 1000.0);
        updated.balanceMicros = amount;
        updated.availableMicros = amount;
        updated.heldMicros = 0;
        updated.creditUnitMicros = 1000;
        // Without gateway data, the low-balance flag is judged against the store's own threshold.
        updated.lowBalance = amount < liveBalanceLowMicros;
        updated.portalUrl = std::string(QuilCreditsAccountManager::defaultPortalURL);
    }
    profile.set(std::move(updated));
    // A live balance marks the account signed in, even when no profile was ever fetched.
    isSignedIn.set(true);
    lastSyncedAt.set(now());
}

QuilAIClient::BillingSink QuilCreditsAccountStore::billingSink() {
    // The sink does no work itself: it posts the amounts to the main actor, where they apply only
    // while the store exists.
    return [alive = std::weak_ptr<int>(alive_), this](std::optional<double> availableUSD,
                                                      std::optional<double> creditsAvailable) {
        QuilMainActor::post([alive, this, availableUSD, creditsAvailable] {
            if (!alive.expired()) applyLiveBillingBalance(availableUSD, creditsAvailable);
        });
    };
}

// --- Derived state ---------------------------------------------------------------------------

std::string QuilCreditsAccountStore::currentAppName() const {
    // The name the gateway gives the current app's budget wins over the local name.
    if (const auto& current = profile())
        if (current->currentAppBudget && !current->currentAppBudget->app.empty()) return current->currentAppBudget->app;
    return QuilCreditsAccountManager::currentAppName();
}

// The gateway's current-app budget wins. Otherwise the list is matched case-folded against the
// running app's name, so "Notes" matches "notes".
std::optional<QuilAppBudgetStatus> QuilCreditsAccountStore::currentAppBudget() const {
    const auto& current = profile();
    if (!current) return std::nullopt;
    if (current->currentAppBudget) return current->currentAppBudget;
    if (!current->appBudgets) return std::nullopt;
    const std::string running = unicode::caseFolded(QuilCreditsAccountManager::currentAppName());
    for (const auto& budget : *current->appBudgets)
        if (unicode::caseFolded(budget.app) == running) return budget;
    return std::nullopt;
}

std::vector<QuilBudgetWarning> QuilCreditsAccountStore::budgetWarnings() const {
    const auto& current = profile();
    if (!current || !current->budgetWarnings) return {};
    return *current->budgetWarnings;
}

// Checks run in order: disconnected, then critical, then warning, then healthy. Critical means
// nothing is available, the budget is exceeded, or any warning is critical. For example, a daily
// ratio of 0.85 with no warnings gives warning.
QuilCreditsHealthStatus QuilCreditsAccountStore::healthStatus() const {
    const auto& current = profile();
    if (!isSignedIn() || !current) return QuilCreditsHealthStatus::disconnected;
    if (current->availableMicros <= 0) return QuilCreditsHealthStatus::critical;
    const auto budget = currentAppBudget();
    if (budget && budget->exceeded) return QuilCreditsHealthStatus::critical;
    const auto warnings = budgetWarnings();
    for (const auto& warning : warnings)
        if (warning.isCritical()) return QuilCreditsHealthStatus::critical;
    // Without a budget, only the low balance and the gateway's warnings can raise a warning.
    if (budget) {
        if (reaches(budget->effectiveDailyRatio(), 0.8) || budget->nearLimit || current->lowBalance ||
            reaches(budget->effectiveMonthlyRatio(), 0.8))
            return QuilCreditsHealthStatus::warning;
    } else if (current->lowBalance) {
        return QuilCreditsHealthStatus::warning;
    }
    if (!warnings.empty()) return QuilCreditsHealthStatus::warning;
    return QuilCreditsHealthStatus::healthy;
}

bool QuilCreditsAccountStore::hasWarningOrAlert() const {
    // Both warning and critical count as needing attention.
    const auto status = healthStatus();
    return status == QuilCreditsHealthStatus::warning || status == QuilCreditsHealthStatus::critical;
}

}  // namespace quil
