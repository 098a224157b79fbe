/*
 * Tests the account store's sign-in flows on a manager wired to a fake gateway and a scripted
 * browser. The store's clock returns the fixture's `now`, and its scheduler parks each delayed job
 * in `waits`. runDeviceSignIn then advances `now` by each delay, runs the job by hand and records
 * the poll schedule in seconds. Main-actor work runs on a queue bound for the fixture's lifetime,
 * and runUntil pumps it. The tests cover the device poll schedule, which approval pages open,
 * cancellation and replacement of sign-ins, the browser flow, pasted tokens and portal page
 * addresses.
 */
#include "BrowserPlayer.h"
#include "CreditsTestSupport.h"
#include "QuilKit/AI/QuilCreditsAccountStore.h"
#include "QuilKit/Foundation/QuilMainActor.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <deque>

using namespace quil;
using namespace std::chrono_literals;
using credits_test::BrowserPlayer;
using credits_test::reply;
using platform::testing::FakeHttpServer;
using Reply = FakeHttpServer::Reply;

namespace {

// Replies for the profile and provider fetches that follow a successful sign-in.
const char* kProfile = R"({"email":"a@b.c","available_micros":5000000})";
const char* kProviders = R"({"credit_unit_micros":1000,"aliases":[],"providers":[]})";

// Builds a device-code reply with the chosen window, interval and page addresses, so each row can
// vary the schedule.
std::string deviceStart(std::int64_t expiresIn, std::int64_t interval,
                        std::string complete = "https://nivaro.app/device?code=ABCD",
                        std::string plain = "https://nivaro.app/device") {
    return nlohmann::json{{"device_code", "dev-1"},      {"user_code", "ABCD"},
                          {"verification_uri", plain},   {"verification_uri_complete", complete},
                          {"expires_in", expiresIn},     {"interval", interval}}
        .dump();
}
// Device-token replies carry their outcome as a 400 with an error code.
Reply pollAnswer(const std::string& error) { return reply(400, R"({"error":")" + error + R"("})"); }

class StoreSignInTest : public credits_test::CreditsTest {
protected:
    FakeHttpServer gateway;
    BrowserPlayer browser;
    // nullptr keeps the manager's own HTTP client, and the scripted browser records each page it
    // is asked to open.
    QuilCreditsAccountManager manager{folder / "account", std::nullopt, gateway.baseURL(), nullptr, &browser};
    std::shared_ptr<QuilMainActorQueue> queue = std::make_shared<QuilMainActorQueue>();
    // Members are initialized in declaration order, so the queue binding, `now` and `waits` exist
    // before the store that uses them.
    QuilScopedMainActorBinding binding{queue};
    // A fixed start time lets lastSyncedAt be compared exactly.
    std::chrono::system_clock::time_point now = std::chrono::sys_days(std::chrono::year(2026) / 3 / 1) + 9h;
    // The device sign-in's waits, held until the test lets them pass.
    std::deque<std::pair<std::chrono::milliseconds, QuilCreditsAccountStore::Completion>> waits;
    QuilCreditsAccountStore store{manager, [this] { return now; },
                                  [this](std::chrono::milliseconds delay, QuilCreditsAccountStore::Completion job) {
                                      waits.emplace_back(delay, std::move(job));
                                  }};

    // Pumps the main-actor queue until done returns true or the timeout passes, and returns
    // whether done was reached.
    bool runUntil(const std::function<bool()>& done, std::chrono::milliseconds timeout = 20s) {
        return queue->runUntil(done, timeout);
    }
    // Lets the device sign-in wait and poll until it ends; the waits it took, in seconds.
    std::vector<std::int64_t> runDeviceSignIn() {
        std::vector<std::int64_t> taken;
        while (true) {
            // Each round ends when the store either parks a wait or stops signing in.
            if (!runUntil([&] { return !waits.empty() || !store.isSigningIn(); })) {
                ADD_FAILURE() << "the device sign-in neither waited nor ended";
                break;
            }
            if (!store.isSigningIn()) break;
            auto [delay, job] = std::move(waits.front());
            waits.pop_front();
            taken.push_back(std::chrono::duration_cast<std::chrono::seconds>(delay).count());
            // The clock moves by the delay before the job runs, which is how the store sees its
            // approval window close.
            now += delay;
            job();
        }
        return taken;
    }
    // Counts only device-token polls, so other traffic such as profile fetches does not skew the
    // schedule checks.
    std::size_t polls() const {
        std::size_t count = 0;
        for (const auto& request : gateway.requests()) count += request.target == "/v1/device/token";
        return count;
    }
};

TEST_F(StoreSignInTest, DevicePollingFollowsTheIntervalSlowDownsAndTheWindow) {
    struct Row {
        const char* what;
        std::int64_t expiresIn, interval;
        std::vector<Reply> answers;  // then pending until the window closes
        std::vector<std::int64_t> waits;
        std::optional<std::string> lastError;
        bool signedIn;
    };
    const std::string denied = "Device connection was denied.";
    const std::string expired = "Device approval code expired.";
    std::vector<std::int64_t> every3sFor60s(20, 3);
    // A 30 s window and 1 s interval are raised to 60 s and 3 s: 20 waits of 3 s, then expired.
    // Each slow_down adds 3 s up to 20 s: 5, 8, 11, 14, 17, 20, 20. An interval of 30 s serves the
    // first wait, and the slow-down then gives 20. Approval takes two waits of 4 s, then fetches
    // the profile and providers.
    const Row rows[] = {
        {"short window and interval are raised", 30, 1, {}, every3sFor60s, expired, false},
        {"slow-downs add 3 s up to 20 s", 600, 5,
         {pollAnswer("slow_down"), pollAnswer("slow_down"), pollAnswer("slow_down"), pollAnswer("slow_down"),
          pollAnswer("slow_down"), pollAnswer("slow_down"), pollAnswer("access_denied")},
         {5, 8, 11, 14, 17, 20, 20}, denied, false},
        {"a long interval is cut to 20 s by a slow-down", 600, 30, {pollAnswer("slow_down"), pollAnswer("expired_token")},
         {30, 20}, expired, false},
        {"a failing poll ends the sign-in", 600, 4, {reply(503, "down")}, {4}, "HTTP 503: down", false},
        {"approval after a pending answer", 600, 4,
         {pollAnswer("authorization_pending"), Reply::json(200, R"({"access_token":"tok-d"})"),
          Reply::json(200, kProfile), Reply::json(200, kProviders)},
         {4, 4}, std::nullopt, true},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.what);
        manager.clearLocalToken();
        gateway.enqueue(Reply::json(200, deviceStart(row.expiresIn, row.interval)));
        for (const auto& answer : row.answers) gateway.enqueue(answer);
        // Polls beyond the queued answers stay pending until the window closes.
        gateway.setFallback(pollAnswer("authorization_pending"));
        const std::size_t pollsBefore = polls();

        store.startDeviceSignIn();
        EXPECT_TRUE(store.isSigningIn());
        ASSERT_TRUE(runUntil([&] { return store.pendingDeviceSignIn().has_value(); }));
        EXPECT_EQ(store.pendingDeviceSignIn()->userCode, "ABCD");
        EXPECT_EQ(browser.opened().back(), "https://nivaro.app/device?code=ABCD");

        EXPECT_EQ(runDeviceSignIn(), row.waits);
        // Each wait is followed by exactly one poll.
        EXPECT_EQ(polls() - pollsBefore, row.waits.size());
        EXPECT_EQ(store.lastError(), row.lastError);
        EXPECT_EQ(store.isSignedIn(), row.signedIn);
        EXPECT_FALSE(store.isSigningIn());
        EXPECT_EQ(store.pendingDeviceSignIn(), std::nullopt);
        EXPECT_TRUE(waits.empty());
    }
    EXPECT_EQ(manager.savedToken(), "tok-d");
}

TEST_F(StoreSignInTest, OnlySecureApprovalPagesAreOpened) {
    struct Row {
        std::string complete, plain;
        std::optional<std::string> opened;
    };
    // An http complete page falls back to the https plain page. javascript and file addresses, an
    // empty one and an unparseable one open nothing, yet polling still runs.
    const Row rows[] = {
        {"http://evil.example/device?code=ABCD", "https://nivaro.app/device", "https://nivaro.app/device"},
        {"javascript:alert(1)", "file:///etc/passwd", std::nullopt},
        {"", "not a url", std::nullopt},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.complete);
        const std::size_t openedBefore = browser.opened().size();
        gateway.enqueue(Reply::json(200, deviceStart(600, 5, row.complete, row.plain)));
        gateway.enqueue(pollAnswer("access_denied"));
        store.startDeviceSignIn();
        EXPECT_EQ(runDeviceSignIn(), std::vector<std::int64_t>{5});  // polls even without a page
        const auto opened = browser.opened();
        EXPECT_EQ(opened.size(), openedBefore + (row.opened ? 1 : 0));
        if (row.opened) {
            EXPECT_EQ(opened.back(), *row.opened);
        }
    }
}

TEST_F(StoreSignInTest, CancellingADeviceSignInStopsItAtOnceAndForGood) {
    gateway.enqueue(Reply::json(200, deviceStart(600, 5)));
    store.startDeviceSignIn();
    ASSERT_TRUE(runUntil([&] { return !waits.empty(); }));
    // Cancelling clears the signing-in state at once, before the parked wait has run.
    store.cancelPendingSignIn();
    EXPECT_FALSE(store.isSigningIn());
    EXPECT_EQ(store.pendingDeviceSignIn(), std::nullopt);
    // The wait that was under way passes: no further poll, no message.
    waits.front().second();
    // A false predicate just pumps the queue for the full second, so any late poll or message
    // would show.
    runUntil([] { return false; }, 1s);
    EXPECT_EQ(polls(), 0u);
    EXPECT_EQ(store.lastError(), std::nullopt);
    EXPECT_FALSE(store.isSigningIn());
}

TEST_F(StoreSignInTest, BrowserSignInEndToEndSignsTheStoreIn) {
    // The script approves with code-7. The queued replies serve the code redemption, then the
    // profile and the providers, in that order.
    browser.setScript(BrowserPlayer::approving("code-7"));
    gateway.enqueue(Reply::json(200, R"({"access_token":"tok-b"})"));
    gateway.enqueue(Reply::json(200, kProfile));
    gateway.enqueue(Reply::json(200, kProviders));
    std::vector<std::optional<std::string>> connectURLs;
    auto seen = store.pendingConnectURL.subscribe([&](const auto& url) { connectURLs.push_back(url); });

    store.startOneClickSignIn();
    EXPECT_TRUE(store.isSigningIn());
    ASSERT_TRUE(runUntil([&] { return !store.isSigningIn(); }));
    EXPECT_TRUE(store.isSignedIn());
    EXPECT_EQ(store.profile()->email, "a@b.c");
    EXPECT_EQ(store.lastError(), std::nullopt);
    EXPECT_EQ(store.pendingConnectURL(), std::nullopt);
    EXPECT_EQ(manager.savedToken(), "tok-b");
    // Without a profile the built-in portal's connect page is used, and the views saw its address.
    ASSERT_EQ(browser.opened().size(), 1u);
    // The connect page carries a redirect back to a loopback listener on this machine.
    EXPECT_TRUE(browser.opened()[0].starts_with("https://nivaro.app/baglan?redirect_uri=http%3A%2F%2F127.0.0.1%3A"));
    EXPECT_NE(std::find(connectURLs.begin(), connectURLs.end(), browser.opened()[0]), connectURLs.end());
    // After redeeming the code, the store answers the browser with a page showing success.
    EXPECT_NE(browser.answers().back().find("✓ Nivaro Account Connected"), std::string::npos);
}

TEST_F(StoreSignInTest, ACancelledOrReplacedSignInLeavesTheNewOneAlone) {
    // The browser opens but never comes back.
    store.startOneClickSignIn();
    ASSERT_TRUE(runUntil([&] { return store.pendingConnectURL().has_value(); }));
    const std::string firstURL = *store.pendingConnectURL();

    // A device sign-in replaces it; the browser sign-in ends cancelled in the background.
    gateway.enqueue(Reply::json(200, deviceStart(600, 5)));
    store.startDeviceSignIn();
    EXPECT_TRUE(store.isSigningIn());
    EXPECT_EQ(store.pendingConnectURL(), std::nullopt);
    ASSERT_TRUE(runUntil([&] { return !waits.empty(); }));

    // Wait until the old listener has closed, then let its last step reach the main actor.
    const auto port = static_cast<std::uint16_t>(
        std::stoi(credits_test::queryValue(firstURL, "redirect_uri")->substr(17)));
    bool closed = false;
    // Up to 300 tries 10 ms apart. Connecting throws once nothing listens, which marks the old
    // listener as closed.
    for (int i = 0; i < 300 && !closed; ++i) {
        try {
            platform::testing::RawSocketClient probe(port);
            std::this_thread::sleep_for(10ms);
        } catch (const std::system_error&) {
            closed = true;
        }
    }
    ASSERT_TRUE(closed);
    // Pumping lets the cancelled browser sign-in finish, and the checks show it left the device
    // sign-in untouched.
    runUntil([] { return false; }, 1s);
    EXPECT_TRUE(store.isSigningIn());
    EXPECT_TRUE(store.pendingDeviceSignIn().has_value());
    EXPECT_EQ(store.pendingConnectURL(), std::nullopt);
    EXPECT_EQ(store.lastError(), std::nullopt);

    // Sign-out cancels the device sign-in and leaves the store signed out without a message.
    gateway.setFallback(Reply::json(200, "{}"));
    bool signedOut = false;
    store.signOut([&] { signedOut = true; });
    EXPECT_FALSE(store.isSigningIn());
    ASSERT_TRUE(runUntil([&] { return signedOut; }));
    EXPECT_FALSE(store.isSignedIn());
    EXPECT_EQ(store.lastError(), std::nullopt);
    // The sign-out time comes from the injected clock.
    EXPECT_EQ(store.lastSyncedAt(), now);
    // Running the parked wait after sign-out must not poll.
    waits.front().second();
    runUntil([] { return false; }, 500ms);
    EXPECT_EQ(polls(), 0u);
}

TEST_F(StoreSignInTest, APastedTokenIsSavedOnlyWhenTheGatewayAcceptsIt) {
    ASSERT_TRUE(manager.saveToken("old"));
    std::optional<bool> result;
    auto save = [&](std::string text) {
        result.reset();
        store.saveManualToken(text, [&](bool signedIn) { result = signedIn; });
        EXPECT_TRUE(runUntil([&] { return result.has_value(); }));
        // value_or(true) makes a timed-out save fail the EXPECT_FALSE checks instead of passing
        // them.
        return result.value_or(true);
    };

    // Blank: a message, and a running sign-in goes on.
    gateway.enqueue(Reply::json(200, deviceStart(600, 5)));
    store.startDeviceSignIn();
    ASSERT_TRUE(runUntil([&] { return !waits.empty(); }));
    // A blank paste only sets a message. No request is made, and the device sign-in goes on.
    EXPECT_FALSE(save(" \n\t"));
    EXPECT_EQ(store.lastError(), "Please paste a valid Nivaro token.");
    EXPECT_TRUE(store.isSigningIn());

    // Rejected: the old token stays, the store says why.
    gateway.enqueue(reply(401, "no"));
    // The gateway's 401 rejects the pasted token. This also ends the running sign-in and keeps the
    // old token.
    EXPECT_FALSE(save("bad-token"));
    EXPECT_FALSE(store.isSigningIn());
    EXPECT_EQ(manager.savedToken(), "old");
    EXPECT_EQ(store.lastError(), QuilCreditsError::unauthorized().localizedDescription());
    EXPECT_EQ(gateway.requests().back().header("Authorization"), "Bearer bad-token");

    // Accepted: saved trimmed, then the store refreshes with it.
    gateway.enqueue(Reply::json(200, kProfile));
    gateway.enqueue(Reply::json(200, kProfile));
    gateway.enqueue(Reply::json(200, kProviders));
    EXPECT_TRUE(save("  good-token\n"));
    EXPECT_EQ(manager.savedToken(), "good-token");
    EXPECT_TRUE(store.isSignedIn());
    EXPECT_EQ(store.lastError(), std::nullopt);
}

TEST_F(StoreSignInTest, PortalPagesOpenOnTheTrustedPortalOnly) {
    // Portal pages are built on the built-in portal, and the language picks the path.
    store.openTopUpPage(QuilLanguage::en);
    store.openBudgetsPage(QuilLanguage::tr);
    // A profile that names another portal is not followed.
    ASSERT_TRUE(manager.saveToken("tok"));
    gateway.enqueue(Reply::json(200, R"({"email":"a@b.c","portal_url":"https://evil.example"})"));
    gateway.enqueue(Reply::json(200, kProviders));
    bool refreshed = false;
    store.refresh([&] { refreshed = true; });
    ASSERT_TRUE(runUntil([&] { return refreshed; }));
    ASSERT_TRUE(store.profile());
    // The portal_url from the profile is ignored, so this page still opens on the built-in portal.
    store.openTopUpPage(QuilLanguage::tr);
    EXPECT_EQ(browser.opened(), (std::vector<std::string>{"https://nivaro.app/en/credits", "https://nivaro.app/kullanim",
                                                          "https://nivaro.app/kredi"}));
}

}  // namespace
