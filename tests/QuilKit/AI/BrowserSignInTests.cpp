/*
 * Tests the manager's one-click browser sign-in. The fixture's BrowserPlayer stands in for the
 * browser: it opens nothing, but when scripted it reads the state from the connect page address
 * and calls the manager's loopback listener with it. A FakeHttpServer serves as both the portal
 * base and the token endpoint. The tests check the connect page query, the token request that
 * redeems the code, the pages the listener answers, and that no file descriptors stay open once
 * the fake gateway is destroyed. A last table checks which portal bases trustedPortalBase keeps
 * and which it replaces.
 */
#include "BrowserPlayer.h"
#include "CreditsTestSupport.h"
#include "QuilKit/AI/QuilPKCECrypto.h"

#include <gtest/gtest.h>

#include <future>

using namespace quil;
using namespace std::chrono_literals;
using credits_test::BrowserPlayer;
using credits_test::creditsErrorOf;
using credits_test::queryValue;
using nlohmann::json;
using platform::testing::FakeHttpServer;
using platform::testing::openDescriptorCount;
using Reply = FakeHttpServer::Reply;

namespace {

class BrowserSignInTest : public credits_test::CreditsTest {
protected:
    // Runs once for the suite: a redeem call against a throwaway server performs the HTTP client's
    // one-time set-up, so descriptors it keeps for good already exist when each test records
    // `descriptors`. Any QuilCreditsError from that call is ignored, since only the set-up
    // matters.
    static void SetUpTestSuite() {
        CreditsTest::SetUpTestSuite();
        // The HTTP client's one-time set-up, before anything is counted.
        platform::testing::TempDir home;
        FakeHttpServer warmUp;
        QuilCreditsAccountManager other(home.path(), std::nullopt, warmUp.baseURL());
        try {
            other.redeemConnectCode("c", "v");
        } catch (const QuilCreditsError&) {
        }
    }

    // The fake gateway keeps the connections it has served until it stops, so descriptors are
    // compared once it is gone.
    const std::size_t descriptors = openDescriptorCount();
    // Held by pointer so a test can destroy the gateway with reset() before comparing descriptor
    // counts.
    std::unique_ptr<FakeHttpServer> gatewayServer = std::make_unique<FakeHttpServer>();
    FakeHttpServer& gateway = *gatewayServer;
    BrowserPlayer browser;
    // The manager gets the fake gateway's base URL and `browser` as its opener, so the connect
    // page address reaches BrowserPlayer::open.
    QuilCreditsAccountManager manager{folder / "account", std::nullopt, gateway.baseURL(), nullptr, &browser};
    std::string portal() const { return gateway.url("/portal"); }
};

TEST_F(BrowserSignInTest, TheBrowserComesBackWithACodeThatIsRedeemedWithTheVerifier) {
    browser.setScript(BrowserPlayer::approving("code-1"));
    gateway.enqueue(Reply::json(200, R"({"access_token":"tok-b"})"));
    std::vector<std::string> reported;

    // The callback receives the connect page address; below, it must be reported exactly once and
    // equal the one list of addresses the browser opened.
    const std::string token = manager.startOneClickSignIn(portal() + "/", 20, true, false,
                                                          [&](const std::string& url) { reported.push_back(url); });
    EXPECT_EQ(token, "tok-b");
    EXPECT_EQ(manager.savedToken(), "tok-b");

    ASSERT_EQ(reported.size(), 1u);
    EXPECT_EQ(browser.opened(), reported);
    const std::string url = reported[0];
    const std::string start = portal() + "/baglan?redirect_uri=http%3A%2F%2F127.0.0.1%3A";
    EXPECT_EQ(url.substr(0, start.size()), start);
    // The query items must appear in this order: each search starts at the previous match, so an
    // item out of place fails the ASSERT naming it.
    const std::string names[] = {"redirect_uri=", "&code_challenge=", "&code_challenge_method=S256&", "&state=",
                                 "&client="};
    std::size_t at = 0;
    for (const auto& name : names) {
        const auto found = url.find(name, at);
        ASSERT_NE(found, std::string::npos) << name;
        at = found;
    }
    const auto challenge = queryValue(url, "code_challenge");
    const auto state = queryValue(url, "state");
    ASSERT_TRUE(challenge && state);
    // A SHA-256 digest in unpadded base64url is 43 characters.
    EXPECT_EQ(challenge->size(), 43u);
    EXPECT_EQ(state->size(), 22u);
    EXPECT_EQ(queryValue(url, "client"), QuilCreditsAccountManager::currentAppHeader());

    // The code is redeemed with the verifier whose challenge the portal was shown.
    ASSERT_EQ(gateway.requests().size(), 1u);
    const auto body = json::parse(gateway.requests()[0].body);
    EXPECT_EQ(gateway.requests()[0].target, "/v1/connect/token");
    EXPECT_EQ(body["code"], "code-1");
    const std::string verifier = body["code_verifier"];
    EXPECT_EQ(verifier.size(), 43u);
    // S256 check: the challenge the portal saw must be the base64url SHA-256 of the verifier sent
    // with the code.
    EXPECT_EQ(QuilPKCECrypto::sha256Base64URL(verifier), *challenge);

    const auto answers = browser.answers();
    ASSERT_EQ(answers.size(), 2u);
    // Answers follow the script's order: the favicon request gets an empty 204 that closes the
    // connection, and the callback gets the 200 success page.
    EXPECT_EQ(answers[0], "HTTP/1.1 204 No Content\r\nConnection: close\r\n\r\n");
    EXPECT_EQ(answers[1].substr(0, 15), "HTTP/1.1 200 OK");
    EXPECT_NE(answers[1].find("✓ Nivaro Account Connected"), std::string::npos);
    EXPECT_NE(answers[1].find("color:#3ee6a8"), std::string::npos);
    // The gateway keeps served connections until it stops, so it is destroyed before descriptors
    // are counted.
    gatewayServer.reset();
    EXPECT_EQ(openDescriptorCount(), descriptors);
}

TEST_F(BrowserSignInTest, ARejectedCodeShowsTheRedPageAndKeepsTheSavedToken) {
    ASSERT_TRUE(manager.saveToken("old"));
    browser.setScript(BrowserPlayer::approving("stale"));
    // The token endpoint refuses with 400. That becomes serverError(400, body), the saved token
    // "old" stays, and the callback page answers 400.
    gateway.enqueue(credits_test::reply(400, "expired code"));
    EXPECT_EQ(creditsErrorOf([&] { manager.startOneClickSignIn(portal(), 20, true, false); }),
              QuilCreditsError::serverError(400, "expired code"));
    EXPECT_EQ(manager.savedToken(), "old");
    const auto answers = browser.answers();
    ASSERT_EQ(answers.size(), 2u);
    EXPECT_EQ(answers[1].substr(0, 24), "HTTP/1.1 400 Bad Request");
    EXPECT_NE(answers[1].find("Connection code expired or invalid"), std::string::npos);
    gatewayServer.reset();
    EXPECT_EQ(openDescriptorCount(), descriptors);
}

TEST_F(BrowserSignInTest, OnlyHttpsPortalsMakeAConnectPage) {
    // Rejected before any page is made: a plain http scheme, another scheme, text that is no URL,
    // and a host with a space. The callback never runs and the browser is never opened.
    for (const std::string base : {"http://portal.example", "ftp://portal.example", "not a url", "https://a b"}) {
        SCOPED_TRACE(base);
        bool reported = false;
        EXPECT_EQ(creditsErrorOf([&] {
                      manager.startOneClickSignIn(base, 20, true, false, [&](const std::string&) { reported = true; });
                  }),
                  QuilCreditsError::invalidGatewayURL());
        EXPECT_FALSE(reported);
    }
    EXPECT_TRUE(browser.opened().empty());
    gatewayServer.reset();
    EXPECT_EQ(openDescriptorCount(), descriptors);
    // A trailing slash on the base gives the same connect page.
    EXPECT_EQ(QuilCreditsAccountManager::connectPageURL("https://nivaro.app/", 8080, "c", "s"),
              QuilCreditsAccountManager::connectPageURL("https://nivaro.app", 8080, "c", "s"));
}

TEST_F(BrowserSignInTest, WithoutTheBrowserTheWaitEndsAtItsTimeOutOrWhenStopped) {
    std::optional<std::string> reported;
    EXPECT_EQ(creditsErrorOf([&] {
                  // With the third argument false, opened() stays empty yet the address is still
                  // reported. A zero wait ends with signInTimedOut.
                  manager.startOneClickSignIn(portal(), 0, false, false,
                                              [&](const std::string& url) { reported = url; });
              }),
              QuilCreditsError::signInTimedOut());
    EXPECT_TRUE(reported);
    EXPECT_TRUE(browser.opened().empty());

    // The browser opens but never comes back; a stop request ends the wait at once.
    std::stop_source stop;
    // Runs on another thread because the call waits up to 600 for a callback that never comes: the
    // fixture's BrowserPlayer has no script. The loop polls up to 200 × 10 ms for the open before
    // stopping.
    auto signIn = std::async(std::launch::async, [&] {
        return creditsErrorOf([&] { manager.startOneClickSignIn(portal(), 600, true, false, {}, stop.get_token()); });
    });
    for (int i = 0; i < 200 && browser.opened().empty(); ++i) std::this_thread::sleep_for(10ms);
    ASSERT_EQ(browser.opened().size(), 1u);
    stop.request_stop();
    ASSERT_EQ(signIn.wait_for(3s), std::future_status::ready);
    EXPECT_EQ(signIn.get(), QuilCreditsError::signInCancelled());
    // No code arrived, so no token request was sent.
    EXPECT_TRUE(gateway.requests().empty());
    gatewayServer.reset();
    EXPECT_EQ(openDescriptorCount(), descriptors);
}

TEST(TrustedPortal, OnlyTheBuiltInPortalsOriginIsFollowed) {
    // Spaces and a trailing slash are trimmed, while the path, the host's letter case and an
    // explicit :443 are kept. Another host, http, a longer host ending in the portal's name,
    // another port, or an empty base all give the built-in portal.
    const std::pair<std::string, std::string> rows[] = {
        {"https://nivaro.app", "https://nivaro.app"},
        {" https://nivaro.app/account/ ", "https://nivaro.app/account"},
        {"https://NIVARO.app:443/x", "https://NIVARO.app:443/x"},
        {"https://evil.example", "https://nivaro.app"},
        {"http://nivaro.app", "https://nivaro.app"},
        {"https://nivaro.app.evil.example", "https://nivaro.app"},
        {"https://nivaro.app:8443", "https://nivaro.app"},
        {"", "https://nivaro.app"},
    };
    for (const auto& [given, used] : rows) EXPECT_EQ(QuilCreditsAccountManager::trustedPortalBase(given), used) << given;
}

}  // namespace
