/*
 * Tests QuilCreditsAccountStore, the main-actor model over a QuilCreditsAccountManager. A refresh
 * reads the saved token and then the profile and provider list, and publishes the profile, sign-in
 * state, sync time, last error and providers as observable values. StoreOverGatewayTest drives the
 * store through a real manager and FakeHttpServer; ScriptedStoreTest uses ScriptedManager, whose
 * profile and budget calls can be held on gates so refreshes and budget changes overlap.
 * Completions are posted to a QuilMainActorQueue that MainActorDriver drains by hand, so tests
 * pump it before reading results. ManualClock fixes "now" so lastSyncedAt and staleness compare
 * exactly.
 */
#include "AIChatTestSupport.h"
#include "QuilKit/AI/QuilCreditsAccountStore.h"
#include "QuilKit/Foundation/QuilMainActor.h"
#include "QuilKit/Foundation/QuilUnicodeText.h"

#include <gtest/gtest.h>

#include <condition_variable>
#include <limits>

using namespace quil;
using namespace std::chrono_literals;
using credits_test::reply;
using nlohmann::json;
using platform::testing::FakeHttpServer;
using Reply = FakeHttpServer::Reply;

namespace {

// One provider "p"; signIn asserts that exactly one active provider comes from this reply.
const char* kProvidersReply = R"({"credit_unit_micros":1000,"aliases":[],"providers":[{"id":"p","name":"P",
    "description":"d","status":"ok","price_multiplier":1.2,"hold_usd":0.05,"models":["m1"]}]})";

// A profile with a fixed email and `availableMicros` as its balance; 5'000'000 is the 5 dollars
// signIn describes.
std::string profileReply(std::int64_t availableMicros) {
    return R"({"email":"a@b.c","available_micros":)" + std::to_string(availableMicros) + "}";
}

// A main-actor queue the test drains by hand, bound for the test's lifetime.
class MainActorDriver {
public:
    // Runs main-actor jobs until `done`; false when it did not come within the time.
    bool runUntil(const std::function<bool()>& done, std::chrono::seconds timeout = 15s) {
        // Runs jobs posted to the bound queue on this thread until done() holds, giving false at
        // the timeout.
        return queue_->runUntil(done, timeout);
    }
    std::size_t runReady() { return queue_->runReady(); }

private:
    std::shared_ptr<QuilMainActorQueue> queue_ = std::make_shared<QuilMainActorQueue>();
    // Declared after queue_ so the queue exists when bound; members are destroyed in reverse, so
    // the binding ends before the queue.
    QuilScopedMainActorBinding binding_{queue_};
};

// A wall clock that moves only when told.
struct ManualClock {
    // Tests advance it with `+=` and then compare lastSyncedAt with equality.
    std::chrono::system_clock::time_point now =
        std::chrono::sys_days(std::chrono::year(2026) / 3 / 1) + std::chrono::hours(9);
    QuilCreditsAccountStore::Clock function() {
        // The function captures `this`, so the ManualClock must outlive any store holding it; the
        // fixtures declare the clock before the store.
        return [this] { return now; };
    }
};

// Counts the store's change announcements.
struct Announcements {
    // Every objectWillChange announcement made while `subscription` lives adds one to count.
    explicit Announcements(QuilCreditsAccountStore& store)
        : subscription(store.objectWillChange.subscribe([this] { ++count; })) {}
    int count = 0;
    QuilSubscription subscription;
};

class StoreOverGatewayTest : public ai_chat_test::ChatClientTest {
protected:
    MainActorDriver mainActor;
    ManualClock clock;
    // Declared after mainActor and clock so both exist when the store is built and outlive it.
    QuilCreditsAccountStore store{manager, clock.function()};

    // The completion runs on the main actor, so the queue is drained until the flag is set; a
    // failed ASSERT only leaves this helper, not the test.
    void refreshAndWait() {
        bool done = false;
        store.refresh([&] { done = true; });
        ASSERT_TRUE(mainActor.runUntil([&] { return done; }));
    }
    void refreshIfStaleAndWait(double maxAge) {
        bool done = false;
        store.refreshIfStale(maxAge, [&] { done = true; });
        ASSERT_TRUE(mainActor.runUntil([&] { return done; }));
    }
    // Signed in with 5 dollars available and one gateway provider.
    void signIn() {
        // The replies are queued in the order a refresh asks: /v1/me, then /v1/ai/models.
        ASSERT_TRUE(manager.saveToken("tok"));
        server.enqueue(Reply::json(200, profileReply(5'000'000)));
        server.enqueue(Reply::json(200, kProvidersReply));
        refreshAndWait();
        ASSERT_TRUE(store.isSignedIn());
        ASSERT_EQ(store.activeAIProviders().size(), 1u);
    }
};

TEST_F(StoreOverGatewayTest, RefreshSignsInAndOutWithTheSavedToken) {
    Announcements announcements(store);
    signIn();
    EXPECT_EQ(store.profile()->availableMicros, 5'000'000);
    EXPECT_EQ(store.profile()->email, "a@b.c");
    EXPECT_EQ(store.activeAIProviders()[0].id, "p");
    EXPECT_EQ(store.lastSyncedAt(), clock.now);
    EXPECT_EQ(store.lastError(), std::nullopt);
    EXPECT_FALSE(store.isRefreshing());
    const auto requests = server.requests();
    ASSERT_EQ(requests.size(), 2u);
    EXPECT_EQ(requests[0].target, "/v1/me");
    EXPECT_EQ(requests[1].target, "/v1/ai/models");
    // isRefreshing, profile, isSignedIn, lastSyncedAt, lastError, providers, isRefreshing.
    EXPECT_EQ(announcements.count, 7);

    // Another application signed out: no request, everything cleared.
    manager.clearLocalToken();
    // Moved so the sign-out's sync time differs from the sign-in's.
    clock.now += 1h;
    refreshAndWait();
    EXPECT_FALSE(store.isSignedIn());
    EXPECT_EQ(store.profile(), std::nullopt);
    EXPECT_TRUE(store.activeAIProviders().empty());
    EXPECT_EQ(store.lastSyncedAt(), clock.now);
    EXPECT_EQ(store.lastError(), std::nullopt);
    // With no token, refresh clears everything without contacting the gateway.
    EXPECT_EQ(server.requests().size(), 2u);
}

TEST_F(StoreOverGatewayTest, FailedRefreshesKeepWhatTheyShould) {
    struct Row {
        const char* what;
        std::vector<Reply> replies;
        bool signedIn;
        std::optional<std::int64_t> availableMicros;
        std::optional<std::string> lastError;
        bool synced;  // lastSyncedAt moved to now
    };
    // A 401 signs out but keeps the file. A 500 or an unreadable body keeps the old 5'000'000
    // profile and reports the error. A provider-list failure still applies the new 7'000'000
    // profile and syncs without error.
    const Row rows[] = {
        {"rejected token", {reply(401, "expired")}, false, std::nullopt,
         QuilCreditsError::unauthorized().localizedDescription(), false},
        {"gateway failure", {reply(500, "boom")}, true, 5'000'000, "HTTP 500: boom", false},
        {"unreadable profile", {reply(200, "[1,2]")}, true, 5'000'000,
         "The credits service sent a reply that could not be read.", false},
        {"provider list failure", {Reply::json(200, profileReply(7'000'000)), reply(503)}, true, 7'000'000,
         std::nullopt, true},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.what);
        // Each row starts from a fresh sign-in, which queues two more replies and restores
        // 5'000'000 micros and one provider whatever the previous row left.
        signIn();
        clock.now += 1h;
        // Only the row's replies are queued; a refresh that stops after the profile leaves the
        // provider request unasked.
        for (const auto& r : row.replies) server.enqueue(r);
        refreshAndWait();
        EXPECT_EQ(store.isSignedIn(), row.signedIn);
        EXPECT_EQ(store.profile() ? std::optional(store.profile()->availableMicros) : std::nullopt, row.availableMicros);
        EXPECT_EQ(store.lastError(), row.lastError);
        // lastSyncedAt moves only when a profile was actually read.
        EXPECT_EQ(store.lastSyncedAt() == clock.now, row.synced);
        // The providers are never cleared by a failure.
        EXPECT_EQ(store.activeAIProviders().size(), 1u);
        // A rejected token stays on disk for the user to see and replace.
        EXPECT_EQ(manager.savedToken(), "tok");
    }
}

TEST_F(StoreOverGatewayTest, UnreachableGatewayKeepsTheAccountAndSaysWhy) {
    std::string closed;
    {
        // Destroyed at the end of this block, so `closed` names a port the fake no longer serves.
        FakeHttpServer gone;
        closed = gone.baseURL();
    }
    QuilCreditsAccountManager unreachable{folder / "account", std::nullopt, closed};
    ASSERT_TRUE(unreachable.saveToken("tok"));
    QuilCreditsAccountStore offline{unreachable, clock.function()};
    // Gives the offline store a profile from a live 2.5-dollar balance, so the failed refresh can
    // be shown to leave it unchanged.
    offline.applyLiveBillingBalance(2.5, std::nullopt);
    const auto before = offline.profile();
    bool done = false;
    offline.refresh([&] { done = true; });
    ASSERT_TRUE(mainActor.runUntil([&] { return done; }));
    EXPECT_TRUE(offline.isSignedIn());
    EXPECT_EQ(offline.profile(), before);
    ASSERT_TRUE(offline.lastError());
    EXPECT_FALSE(offline.lastError()->empty());
    EXPECT_FALSE(offline.isRefreshing());
}

TEST_F(StoreOverGatewayTest, RefreshIfStaleFollowsAgeAndTheSharedTokenFile) {
    signIn();
    const std::size_t afterSignIn = server.requests().size();

    // Ten seconds old with a 300-second limit is fresh, so no request is made.
    clock.now += 10s;
    refreshIfStaleAndWait(300);
    EXPECT_EQ(server.requests().size(), afterSignIn);

    // Another application signed out inside the window.
    QuilCreditsAccountManager otherApp{folder / "account", std::nullopt, server.baseURL()};
    // A second manager on the same folder shares the token file. Even inside the window, the next
    // check sees the token gone and signs out without a request, stamping the sync time.
    otherApp.clearLocalToken();
    refreshIfStaleAndWait(300);
    EXPECT_FALSE(store.isSignedIn());
    EXPECT_EQ(store.lastSyncedAt(), clock.now);

    // Signed out without a token: nothing to do; a sign-in elsewhere shows at once.
    clock.now += 10s;
    // Signed out with no token: nothing happens, and the sync time stays 10 s behind.
    refreshIfStaleAndWait(300);
    EXPECT_EQ(store.lastSyncedAt(), clock.now - 10s);
    // A token saved elsewhere makes the next check refresh at once, inside the window.
    ASSERT_TRUE(otherApp.saveToken("tok"));
    server.enqueue(Reply::json(200, profileReply(1'000'000)));
    server.enqueue(Reply::json(200, kProvidersReply));
    refreshIfStaleAndWait(300);
    EXPECT_TRUE(store.isSignedIn());

    // Age at the limit, or a limit that is not a number, refreshes.
    const std::size_t before = server.requests().size();
    // Age exactly equal to the limit counts as stale, and a NaN limit always refreshes. Two
    // refreshes of two requests each make before + 4.
    clock.now += 300s;
    server.enqueue(Reply::json(200, profileReply(1'000'000)));
    server.enqueue(Reply::json(200, kProvidersReply));
    refreshIfStaleAndWait(300);
    server.enqueue(Reply::json(200, profileReply(1'000'000)));
    server.enqueue(Reply::json(200, kProvidersReply));
    refreshIfStaleAndWait(std::nan(""));
    EXPECT_EQ(server.requests().size(), before + 4);

    // A rejected token signs out but stays on disk, so the next check inside the window tries again.
    server.enqueue(reply(401));
    refreshAndWait();
    EXPECT_FALSE(store.isSignedIn());
    clock.now += 1s;
    server.enqueue(reply(401));
    // One second later, still inside the window, the rejected token is still on disk, so the store
    // asks again. One profile request per 401 gives before + 6.
    refreshIfStaleAndWait(300);
    EXPECT_EQ(server.requests().size(), before + 6);
}

TEST_F(StoreOverGatewayTest, ChatBalanceReachesTheStoreThroughItsSink) {
    ASSERT_TRUE(manager.saveToken("tok"));
    // The process-wide default sink routes billing seen in any client's replies to the store. It
    // is set back to nullptr after the call so later tests are unaffected.
    QuilAIClient::setDefaultBillingSink(store.billingSink());
    QuilAIClient sinkless{nullptr, manager, nullptr};
    // The reply's billing block carries 3'100'000 available micros.
    Reply r = reply(200, R"({"response":"ok","nivaro_billing":{"available_micros":3100000}})");
    server.enqueue(r);
    EXPECT_EQ(sinkless.complete("s", "u", config(QuilAIProvider::nivaroCredits), {}), "ok");
    QuilAIClient::setDefaultBillingSink(nullptr);
    EXPECT_EQ(store.profile(), std::nullopt);  // applied on the main actor, not on the caller's thread
    // Draining the ready jobs applies the balance the sink posted.
    mainActor.runReady();
    ASSERT_TRUE(store.profile());
    EXPECT_EQ(store.profile()->availableMicros, 3'100'000);
    EXPECT_TRUE(store.isSignedIn());
}

// --- Against a scripted manager ------------------------------------------------------------------

// A manager whose calls answer from a script and can be held until the test lets them go.
class ScriptedManager : public QuilCreditsAccountManager {
public:
    // The base URL only satisfies the base constructor; the overridden calls below answer from the
    // script.
    explicit ScriptedManager(const std::filesystem::path& folder)
        : QuilCreditsAccountManager(folder, std::nullopt, "http://127.0.0.1:9") {}

    std::optional<std::string> savedToken() override {
        std::lock_guard lock(mutex_);
        return token_;
    }
    // Records the token when called and captures the reply and error before waiting, so a
    // setProfile made while held does not change this call's answer. A stop request ends the wait,
    // and the captured result is still returned or thrown.
    QuilCreditAccountProfile fetchProfile(const std::optional<std::string>&, std::stop_token stop) override {
        std::unique_lock lock(mutex_);
        profileTokens_.push_back(token_.value_or(""));
        // What the gateway says at the moment it is asked.
        const QuilCreditAccountProfile reply = profile_;
        const std::exception_ptr error = profileError_;
        waitWhileHeld(lock, profileGate_, stop);
        if (error) std::rethrow_exception(error);
        return reply;
    }
    // Always an empty provider list.
    QuilGatewayAIModelsResponse fetchAvailableAIProviders(const std::optional<std::string>&, std::stop_token) override {
        return {};
    }
    // Records "save <app>", waits on the budget gate, then throws the scripted error or writes the
    // new daily cap into profile_ so the following refresh reports it.
    std::optional<QuilAppBudgetStatus> saveAppBudget(std::string_view app, std::optional<double> daily,
                                                     std::optional<double>, std::optional<double>,
                                                     const std::optional<std::string>&, std::stop_token stop) override {
        std::unique_lock lock(mutex_);
        budgetCalls_.push_back("save " + std::string(app));
        waitWhileHeld(lock, budgetGate_, stop);
        if (budgetError_) std::rethrow_exception(budgetError_);
        // The gateway now reports the new cap in the profile.
        QuilAppBudgetStatus budget;
        budget.app = std::string(app);
        budget.dailyLimitCredits = daily;
        profile_.currentAppBudget = budget;
        return budget;
    }
    // Records "delete <app>" and waits like a save but leaves profile_ as it is.
    void deleteAppBudget(std::string_view app, const std::optional<std::string>&, std::stop_token stop) override {
        std::unique_lock lock(mutex_);
        budgetCalls_.push_back("delete " + std::string(app));
        waitWhileHeld(lock, budgetGate_, stop);
        if (budgetError_) std::rethrow_exception(budgetError_);
    }

    // Each setter changes state under the mutex, then wakes waiters so held calls recheck their
    // gate.
    void setToken(std::optional<std::string> token) { set([&] { token_ = std::move(token); }); }
    void setProfile(QuilCreditAccountProfile profile) { set([&] { profile_ = std::move(profile); }); }
    void failProfile(std::exception_ptr error) { set([&] { profileError_ = error; }); }
    void failBudget(std::exception_ptr error) { set([&] { budgetError_ = error; }); }
    // Held calls wait until released one by one, or until the hold ends.
    void holdProfile(bool hold) { set([&] { profileGate_.hold = hold; }); }
    // Each permit lets exactly one held call through while the hold stays on.
    void releaseProfile() { set([&] { ++profileGate_.permits; }); }
    void holdBudget(bool hold) { set([&] { budgetGate_.hold = hold; }); }
    std::vector<std::string> profileTokens() { return get(profileTokens_); }
    std::vector<std::string> budgetCalls() { return get(budgetCalls_); }
    // Waits until a call is held.
    bool waitForHeldCalls(std::size_t count) {
        std::unique_lock lock(mutex_);
        return changed_.wait_for(lock, 10s, [&] { return held_ >= count; });
    }

private:
    struct Gate {
        bool hold = false;
        int permits = 0;
    };
    // Counts the call as held and wakes waitForHeldCalls. It then waits, releasing the mutex,
    // until the hold is off, a permit exists, or stop is requested. A permit is used only while
    // the hold is still on, so permits left when the hold is lifted stay for later holds.
    void waitWhileHeld(std::unique_lock<std::mutex>& lock, Gate& gate, std::stop_token stop) {
        ++held_;
        changed_.notify_all();
        changed_.wait(lock, stop, [&] { return !gate.hold || gate.permits > 0; });
        if (gate.hold && gate.permits > 0) --gate.permits;
        --held_;
    }
    void set(const std::function<void()>& change) {
        {
            std::lock_guard lock(mutex_);
            change();
        }
        changed_.notify_all();
    }
    // Copies under the mutex so the test thread never reads a vector that a call is appending to.
    template <class T>
    T get(const T& value) {
        std::lock_guard lock(mutex_);
        return value;
    }

    std::mutex mutex_;
    // condition_variable_any because the wait also ends on a stop_token.
    std::condition_variable_any changed_;
    // By default signed in with "tok" and a 5'000'000-micro profile.
    std::optional<std::string> token_ = "tok";
    QuilCreditAccountProfile profile_ = [] {
        QuilCreditAccountProfile p;
        p.availableMicros = 5'000'000;
        return p;
    }();
    std::exception_ptr profileError_;
    std::exception_ptr budgetError_;
    Gate profileGate_;
    Gate budgetGate_;
    std::size_t held_ = 0;
    std::vector<std::string> profileTokens_;
    std::vector<std::string> budgetCalls_;
};

class ScriptedStoreTest : public credits_test::CreditsTest {
protected:
    MainActorDriver mainActor;
    ManualClock clock;
    ScriptedManager manager{folder.path()};
    // Owned by pointer so a test can destroy the store while a call is still held.
    std::unique_ptr<QuilCreditsAccountStore> owned = std::make_unique<QuilCreditsAccountStore>(manager, clock.function());
    QuilCreditsAccountStore& store = *owned;

    void refreshAndWait() {
        bool done = false;
        store.refresh([&] { done = true; });
        ASSERT_TRUE(mainActor.runUntil([&] { return done; }));
    }
    // The result a budget change hands its completion.
    std::optional<bool> budgetResult(const std::function<void(QuilCreditsAccountStore::BoolCompletion)>& change) {
        std::optional<bool> result;
        change([&](bool accepted) { result = accepted; });
        mainActor.runUntil([&] { return result.has_value(); });
        return result;
    }
};

// The first refresh is held; two more requested meanwhile fold into one follow-up. profileTokens
// shows exactly two fetches, the second reading the token set after both requests, and all three
// completions run in request order.
TEST_F(ScriptedStoreTest, RefreshWhileOneRunsIsFoldedIntoOneFollowUp) {
    manager.holdProfile(true);
    std::vector<std::string> finished;
    store.refresh([&] { finished.push_back("first"); });
    ASSERT_TRUE(manager.waitForHeldCalls(1));
    store.refresh([&] { finished.push_back("second"); });
    store.refresh([&] { finished.push_back("third"); });
    // The follow-up reads the token as it is when it starts.
    manager.setToken("newer");
    manager.setProfile([] {
        QuilCreditAccountProfile p;
        p.availableMicros = 9;
        return p;
    }());

    manager.holdProfile(false);
    ASSERT_TRUE(mainActor.runUntil([&] { return finished.size() == 3; }));
    EXPECT_EQ(finished, (std::vector<std::string>{"first", "second", "third"}));
    EXPECT_EQ(manager.profileTokens(), (std::vector<std::string>{"tok", "newer"}));
    EXPECT_EQ(store.profile()->availableMicros, 9);
    EXPECT_FALSE(store.isRefreshing());
}

TEST_F(ScriptedStoreTest, FollowUpCallersWaitForTheFollowUp) {
    manager.holdProfile(true);
    std::vector<std::string> finished;
    std::vector<bool> refreshing;
    auto subscription = store.isRefreshing.subscribe([&](bool value) { refreshing.push_back(value); });
    store.refresh([&] { finished.push_back("first"); });
    ASSERT_TRUE(manager.waitForHeldCalls(1));
    store.refresh([&] { finished.push_back("second"); });
    // One permit lets the first fetch finish; the follow-up fetch is then held because the hold is
    // still on.
    manager.releaseProfile();  // the follow-up is held in turn
    ASSERT_TRUE(mainActor.runUntil([&] { return finished.size() == 1; }));
    ASSERT_TRUE(manager.waitForHeldCalls(1));
    EXPECT_TRUE(store.isRefreshing());
    // The second completion must wait for the follow-up's own fetch, not the first.
    mainActor.runReady();
    EXPECT_EQ(finished, std::vector<std::string>{"first"});
    manager.releaseProfile();
    ASSERT_TRUE(mainActor.runUntil([&] { return finished.size() == 2; }));
    // Busy from the first start to the follow-up's end, without a gap in between.
    EXPECT_EQ(refreshing, (std::vector<bool>{true, false}));
}

TEST_F(ScriptedStoreTest, BudgetChangesUseTheAppNameAndRefresh) {
    struct Row {
        std::optional<std::string> app;
        std::string sent;
    };
    const std::string running = QuilCreditsAccountManager::currentAppName();
    // No name or a blank name sends the running application's name; other names are trimmed of
    // spaces and tabs.
    const Row rows[] = {{std::nullopt, running}, {" \n", running}, {" Hivelo\t", "Hivelo"}};
    for (const auto& row : rows) {
        SCOPED_TRACE(row.sent);
        const std::size_t refreshesBefore = manager.profileTokens().size();
        EXPECT_EQ(budgetResult([&](auto done) { store.saveAppBudget(row.app, 100, std::nullopt, std::nullopt, done); }),
                  true);
        EXPECT_EQ(budgetResult([&](auto done) { store.deleteAppBudget(row.app, done); }), true);
        // Each save and each delete is followed by one refresh, hence two more profile fetches.
        EXPECT_EQ(manager.profileTokens().size(), refreshesBefore + 2);
        EXPECT_FALSE(store.isSavingBudget());
    }
    EXPECT_EQ(manager.budgetCalls(), (std::vector<std::string>{"save " + running, "delete " + running,
                                                               "save " + running, "delete " + running, "save Hivelo",
                                                               "delete Hivelo"}));
    // A current budget names the application from then on.
    EXPECT_EQ(store.currentAppName(), "Hivelo");
}

TEST_F(ScriptedStoreTest, SecondBudgetChangeWhileOneRunsIsRefused) {
    // An earlier error is set up to show that refused changes leave lastError alone while a
    // success clears it.
    manager.failProfile(std::make_exception_ptr(QuilCreditsError::serverError(500, "earlier")));
    refreshAndWait();
    manager.failProfile(nullptr);
    ASSERT_EQ(store.lastError(), "HTTP 500: earlier");

    manager.holdBudget(true);
    std::optional<bool> first;
    store.saveAppBudget("A", 1, std::nullopt, std::nullopt, [&](bool accepted) { first = accepted; });
    ASSERT_TRUE(manager.waitForHeldCalls(1));
    // Refused at once with false while a budget change runs; the manager is not called, as
    // budgetCalls shows.
    EXPECT_EQ(budgetResult([&](auto done) { store.saveAppBudget("B", 2, std::nullopt, std::nullopt, done); }), false);
    EXPECT_EQ(budgetResult([&](auto done) { store.deleteAppBudget("A", done); }), false);
    EXPECT_EQ(store.lastError(), "HTTP 500: earlier");
    EXPECT_EQ(manager.budgetCalls(), std::vector<std::string>{"save A"});

    manager.holdBudget(false);
    ASSERT_TRUE(mainActor.runUntil([&] { return first.has_value(); }));
    EXPECT_EQ(first, true);
    EXPECT_EQ(store.lastError(), std::nullopt);

    manager.failBudget(std::make_exception_ptr(QuilCreditsError::serverError(400, "Invalid cap")));
    // A failing save hands false and shows the server's error as lastError.
    EXPECT_EQ(budgetResult([&](auto done) { store.saveAppBudget("A", -1, std::nullopt, std::nullopt, done); }), false);
    EXPECT_EQ(store.lastError(), "HTTP 400: Invalid cap");
    EXPECT_FALSE(store.isSavingBudget());
}

TEST_F(ScriptedStoreTest, SaveDuringARefreshShowsTheNewCapsWhenItReturns) {
    manager.holdProfile(true);
    bool refreshed = false;
    store.refresh([&] { refreshed = true; });
    ASSERT_TRUE(manager.waitForHeldCalls(1));
    std::optional<bool> saved;
    std::optional<std::optional<double>> capWhenSaved;
    store.saveAppBudget("Hivelo", 250, std::nullopt, std::nullopt, [&](bool accepted) {
        saved = accepted;
        capWhenSaved = store.currentAppBudget() ? store.currentAppBudget()->dailyLimitCredits : std::nullopt;
    });
    // The save's refresh waits for the running one and then reads the account again.
    ASSERT_TRUE(mainActor.runUntil([&] { return manager.budgetCalls().size() == 1; }));
    // Pumps for a second with a predicate that never holds, to show the save's completion stays
    // pending behind the held refresh.
    mainActor.runUntil([] { return false; }, 1s);
    EXPECT_FALSE(saved);
    manager.holdProfile(false);
    ASSERT_TRUE(mainActor.runUntil([&] { return saved.has_value(); }));
    EXPECT_TRUE(refreshed);
    EXPECT_EQ(saved, true);
    // The completion already sees the new 250 cap that saveAppBudget wrote into the scripted
    // profile, read back by the refresh.
    EXPECT_EQ(capWhenSaved, std::optional<double>(250));
}

TEST_F(ScriptedStoreTest, HealthGrades) {
    const std::string running = QuilCreditsAccountManager::currentAppName();
    struct Row {
        const char* what;
        std::string profile;
        QuilCreditsHealthStatus expected;
    };
    const std::string funded = R"("available_micros":5000000)";
    // A zero balance, an exceeded budget or a "Critical" warning is critical. Another severity, 80
    // of a 100 daily limit, a 0.8 monthly ratio, near_limit or low_balance is a warning; 79 of
    // 100, or spending with no limit, stays healthy. The last row is found in app_budgets by the
    // lowercased running name.
    const Row rows[] = {
        {"nothing to note", "{" + funded + "}", QuilCreditsHealthStatus::healthy},
        {"empty balance", R"({"available_micros":0})", QuilCreditsHealthStatus::critical},
        {"exceeded budget", "{" + funded + R"(,"current_app_budget":{"app":"x","exceeded":true}})",
         QuilCreditsHealthStatus::critical},
        {"a Critical warning", "{" + funded + R"(,"budget_warnings":[{"kind":"k","severity":"Critical","message":"m"}]})",
         QuilCreditsHealthStatus::critical},
        {"another warning", "{" + funded + R"(,"budget_warnings":[{"kind":"k","severity":"info","message":"m"}]})",
         QuilCreditsHealthStatus::warning},
        {"80 of 100 today", "{" + funded + R"(,"current_app_budget":{"app":"x","daily_limit_credits":100,"spent_today_credits":80}})",
         QuilCreditsHealthStatus::warning},
        {"79 of 100 today", "{" + funded + R"(,"current_app_budget":{"app":"x","daily_limit_credits":100,"spent_today_credits":79}})",
         QuilCreditsHealthStatus::healthy},
        {"spent without a limit", "{" + funded + R"(,"current_app_budget":{"app":"x","spent_today_credits":1000}})",
         QuilCreditsHealthStatus::healthy},
        {"gateway's monthly ratio", "{" + funded + R"(,"current_app_budget":{"app":"x","monthly_ratio":0.8}})",
         QuilCreditsHealthStatus::warning},
        {"near the limit", "{" + funded + R"(,"current_app_budget":{"app":"x","near_limit":true}})",
         QuilCreditsHealthStatus::warning},
        {"low balance with a budget", "{" + funded + R"(,"low_balance":true,"current_app_budget":{"app":"x"}})",
         QuilCreditsHealthStatus::warning},
        {"low balance alone", "{" + funded + R"(,"low_balance":true})", QuilCreditsHealthStatus::warning},
        {"this app's budget found by name",
         "{" + funded + R"(,"app_budgets":[{"app":")" + unicode::lowercased(running) + R"(","exceeded":true}]})",
         QuilCreditsHealthStatus::critical},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.what);
        manager.setProfile(QuilCreditAccountProfile::fromJson(json::parse(row.profile)));
        refreshAndWait();
        EXPECT_EQ(store.healthStatus(), row.expected);
        EXPECT_EQ(store.hasWarningOrAlert(), row.expected != QuilCreditsHealthStatus::healthy);
    }
    // With no token the refresh signs out, giving disconnected and no warning.
    manager.setToken(std::nullopt);
    refreshAndWait();
    EXPECT_EQ(store.healthStatus(), QuilCreditsHealthStatus::disconnected);
    EXPECT_FALSE(store.hasWarningOrAlert());
}

TEST_F(ScriptedStoreTest, CurrentBudgetAndAppName) {
    const std::string running = QuilCreditsAccountManager::currentAppName();
    std::string upper = running;
    // An upper-case copy of the running name shows that budgets are matched ignoring letter case.
    for (char& c : upper) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    manager.setProfile(QuilCreditAccountProfile::fromJson(json::parse(
        R"({"app_budgets":[{"app":"other"},{"app":")" + upper + R"(","daily_limit_credits":5},{"app":")" + running +
        R"("}],"budget_warnings":[{"kind":"k","severity":"info","message":"m"}]})")));
    refreshAndWait();
    ASSERT_TRUE(store.currentAppBudget());
    EXPECT_EQ(store.currentAppBudget()->app, upper);  // the first match, whatever its letter case
    EXPECT_EQ(store.currentAppName(), running);
    EXPECT_EQ(store.budgetWarnings().size(), 1u);

    manager.setProfile(QuilCreditAccountProfile::fromJson(
        json::parse(R"({"current_app_budget":{"app":" Custom "},"app_budgets":[{"app":"other"}]})")));
    refreshAndWait();
    EXPECT_EQ(store.currentAppBudget()->app, " Custom ");
    EXPECT_EQ(store.currentAppName(), " Custom ");
    EXPECT_TRUE(store.budgetWarnings().empty());

    // An empty budget name falls back to the running application's name.
    manager.setProfile(QuilCreditAccountProfile::fromJson(json::parse(R"({"current_app_budget":{"app":""}})")));
    refreshAndWait();
    EXPECT_EQ(store.currentAppName(), running);
}

TEST_F(ScriptedStoreTest, LiveBalanceWithoutAProfile) {
    using O = std::optional<double>;
    struct Row {
        O usd, credits;
        std::int64_t micros;
        bool low;
    };
    const double inf = std::numeric_limits<double>::infinity();
    // Dollars become micros × 1'000'000 and credits × 1000. Infinite dollars are skipped, so 3
    // credits give 3'000. 2.0000005 dollars is 2000000.5, rounded away to 2'000'001, with dollars
    // winning over credits. A negative amount clamps to 0 and 1e300 saturates at the int64
    // maximum.
    const Row rows[] = {
        {2.5, std::nullopt, 2'500'000, false},
        {std::nullopt, 1500, 1'500'000, true},
        {inf, 3, 3'000, true},
        {2.0000005, 99, 2'000'001, false},  // halves away from zero; dollars win
        {-1, std::nullopt, 0, true},
        {1e300, std::nullopt, std::numeric_limits<std::int64_t>::max(), false},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.micros);
        // A fresh store has no profile, so the balance must build a whole one with the defaults
        // checked below.
        QuilCreditsAccountStore fresh{manager, clock.function()};
        fresh.applyLiveBillingBalance(row.usd, row.credits);
        ASSERT_TRUE(fresh.profile());
        const auto& profile = *fresh.profile();
        EXPECT_EQ(profile.availableMicros, row.micros);
        EXPECT_EQ(profile.balanceMicros, row.micros);
        EXPECT_EQ(profile.heldMicros, 0);
        EXPECT_EQ(profile.creditUnitMicros, 1000);
        EXPECT_EQ(profile.lowBalance, row.low);
        EXPECT_EQ(profile.portalUrl, "https://nivaro.app");
        EXPECT_EQ(profile.email, std::nullopt);
        EXPECT_TRUE(fresh.isSignedIn());
        EXPECT_EQ(fresh.lastSyncedAt(), clock.now);
    }
}

TEST_F(ScriptedStoreTest, LiveBalanceUpdatesTheProfileOrNothing) {
    QuilCreditAccountProfile known;
    known.email = "a@b.c";
    known.availableMicros = 5'000'000;
    known.heldMicros = 250'000;
    manager.setProfile(known);
    refreshAndWait();
    auto untouched = store.lastError.subscribe([](const auto&) { ADD_FAILURE() << "lastError is not touched"; });

    Announcements announcements(store);
    // NaN credits and infinite dollars are both ignored, with no announcement.
    store.applyLiveBillingBalance(std::nullopt, std::nan(""));
    store.applyLiveBillingBalance(std::numeric_limits<double>::infinity(), std::nullopt);
    EXPECT_EQ(announcements.count, 0);

    clock.now += 1min;
    // 1200 credits × 1000 = 1'200'000 micros; the held amount and email from the refreshed profile
    // are kept.
    store.applyLiveBillingBalance(std::nullopt, 1200);
    EXPECT_EQ(announcements.count, 3);  // profile, isSignedIn, lastSyncedAt
    EXPECT_EQ(store.profile()->availableMicros, 1'200'000);
    EXPECT_EQ(store.profile()->heldMicros, 250'000);
    EXPECT_EQ(store.profile()->email, "a@b.c");
    EXPECT_EQ(store.lastSyncedAt(), clock.now);
}

TEST_F(ScriptedStoreTest, SubscribersSeeTheNewValueBeforeItIsStored) {
    std::vector<std::pair<bool, bool>> seen;  // (handed over, stored at that moment)
    auto subscription = store.isSignedIn.subscribe([&](bool value) { seen.push_back({value, store.isSignedIn()}); });
    refreshAndWait();
    manager.setToken(std::nullopt);
    refreshAndWait();
    refreshAndWait();  // an equal value is announced too
    // Each subscriber call runs before the value is stored: the first refresh hands true while
    // isSignedIn() still reads false. After cancel() nothing more arrives.
    EXPECT_EQ(seen, (std::vector<std::pair<bool, bool>>{{true, false}, {false, true}, {false, false}}));
    subscription.cancel();
    refreshAndWait();
    EXPECT_EQ(seen.size(), 3u);
}

TEST_F(ScriptedStoreTest, StoreThatGoesAwayDropsWhatIsStillRunning) {
    manager.holdProfile(true);
    bool completed = false;
    store.refresh([&] { completed = true; });
    ASSERT_TRUE(manager.waitForHeldCalls(1));
    auto sink = store.billingSink();
    owned.reset();  // stops the held call and joins its thread
    // The sink outlives the store; calling it and draining the queue still leaves the dropped
    // refresh's completion unrun.
    sink(1.0, std::nullopt);
    mainActor.runReady();
    EXPECT_FALSE(completed);
}

}  // namespace
