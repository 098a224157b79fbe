/*
 * Drives the account manager's three sign-in calls against a fake HTTP server: requesting a device
 * code, polling for the device token and redeeming a browser connect code. Each test queues
 * replies through the GatewayTest fixture, makes a call, then inspects the recorded requests and
 * the saved token. The tests cover how status and body map to poll results or serverError, when a
 * token is saved and when saving fails. They also cover that unusable gateway bases send nothing
 * and that transport outcomes reach the caller: no status, an unreachable host and a cancelled
 * stop token.
 */
#include "CreditsTestSupport.h"
#include "platform/json.h"

#include <gtest/gtest.h>

#include <sys/stat.h>

using namespace quil;
using credits_test::creditsErrorOf;
using credits_test::GatewayTest;
using credits_test::headerNames;
using nlohmann::json;
using platform::testing::FakeHttpServer;
using Reply = FakeHttpServer::Reply;
using Poll = QuilDevicePollResult;
namespace fs = std::filesystem;

namespace {

// The extra key shows that unknown members in the start reply are ignored.
const char* kStartReply = R"({"device_code":"dev-1","user_code":"ABCD-EFGH","verification_uri":"https://nivaro.app/device",
    "verification_uri_complete":"https://nivaro.app/device?code=ABCD-EFGH","expires_in":600,"interval":5,"extra":true})";

using SignInTest = GatewayTest;

// The body holds only the client name with a platform suffix. The header set is exact, so no
// Authorization header is sent before sign-in.
TEST_F(SignInTest, DeviceCodeRequestCarriesOnlyTheClientName) {
    server.enqueue(Reply::json(200, kStartReply));
    const auto start = manager.startDeviceSignIn("Hivelo");
    EXPECT_EQ(start, (QuilDeviceSignInStart{"dev-1", "ABCD-EFGH", "https://nivaro.app/device",
                                            "https://nivaro.app/device?code=ABCD-EFGH", 600, 5}));
    const auto request = server.requests().at(0);
    EXPECT_EQ(request.method, "POST");
    EXPECT_EQ(request.target, "/v1/device/code");
    EXPECT_EQ(requestBody(), (json{{"client", "Hivelo Linux"}}));
    EXPECT_EQ(request.header("Content-Type"), "application/json");
    EXPECT_EQ(headerNames(request), (std::set<std::string>{"host", "content-type", "content-length"}));
}

TEST_F(SignInTest, DeviceCodeFailures) {
    // Without interval the start reply fails to decode, and the DecodeError reaches the caller
    // unwrapped.
    server.enqueue(Reply::json(200, R"({"device_code":"d","user_code":"u","verification_uri":"v",
        "verification_uri_complete":"w","expires_in":600})"));
    EXPECT_THROW(manager.startDeviceSignIn("Hivelo"), platform::json::DecodeError);

    server.enqueue(credits_test::reply(503, "busy"));
    // A non-2xx start reply becomes serverError carrying the status and the raw body.
    EXPECT_EQ(creditsErrorOf([&] { manager.startDeviceSignIn("Hivelo"); }), QuilCreditsError::serverError(503, "busy"));

    // No token is sent, so 401 is a status like any other here.
    server.enqueue(credits_test::reply(401, "who"));
    EXPECT_EQ(creditsErrorOf([&] { manager.startDeviceSignIn("Hivelo"); }), QuilCreditsError::serverError(401, "who"));
}

TEST_F(SignInTest, PollReplies) {
    struct Row {
        int status;
        std::string body;
        std::optional<Poll> result;              // else a serverError with the status and `message`
        std::optional<std::string> message;
        std::optional<std::string> savedToken;
    };
    const std::string html = "<html><body>Bad gateway</body></html>";
    // 400 codes map to results, with invalid_grant counting as expired. Codes are case-sensitive,
    // and a non-string error becomes serverError with the whole body. An empty access_token falls
    // back to the error. A non-empty token on 200 wins over any error and is the only case that
    // saves a token. A token on 400, a blank token or an empty 200 are errors. A body that cannot
    // be read as text gives an empty message.
    const Row rows[] = {
        {400, R"({"error":"authorization_pending"})", Poll::pending(), {}, {}},
        {400, R"({"error":"slow_down"})", Poll::slowDown(), {}, {}},
        {400, R"({"error":"access_denied"})", Poll::denied(), {}, {}},
        {400, R"({"error":"expired_token"})", Poll::expired(), {}, {}},
        {400, R"({"error":"invalid_grant"})", Poll::expired(), {}, {}},
        {200, R"({"error":"authorization_pending"})", Poll::pending(), {}, {}},
        {400, R"({"error":"AUTHORIZATION_PENDING"})", {}, R"({"error":"AUTHORIZATION_PENDING"})", {}},
        {400, R"({"error":7})", {}, R"({"error":7})", {}},
        {200, R"({"access_token":"","error":"slow_down"})", Poll::slowDown(), {}, {}},
        {200, R"({"access_token":"tok-9","error":"access_denied"})", Poll::approved("tok-9"), {}, "tok-9"},
        {400, R"({"access_token":"tok-9"})", {}, R"({"access_token":"tok-9"})", {}},
        {200, R"({"access_token":"  \n"})", {}, R"({"access_token":"  \n"})", {}},
        {200, "{}", {}, "{}", {}},
        {502, html, {}, html, {}},
        {500, std::string("\xff\xfe not text", 11), {}, "", {}},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.body);
        // Clearing first lets each row's saved-token check see only that row's effect.
        manager.clearLocalToken();
        const std::size_t before = server.requests().size();
        server.enqueue(credits_test::reply(row.status, row.body));
        if (row.result) {
            EXPECT_EQ(manager.pollDeviceSignIn("dev-1"), *row.result);
        } else {
            EXPECT_EQ(creditsErrorOf([&] { manager.pollDeviceSignIn("dev-1"); }),
                      QuilCreditsError::serverError(row.status, *row.message));
        }
        EXPECT_EQ(manager.savedToken(), row.savedToken);
        // Each poll sends exactly one request, with no retry on failure.
        ASSERT_EQ(server.requests().size(), before + 1);
        EXPECT_EQ(server.requests().back().target, "/v1/device/token");
        EXPECT_EQ(json::parse(server.requests().back().body), (json{{"device_code", "dev-1"}}));
    }
}

TEST_F(SignInTest, ConnectCodeIsRedeemedForASavedToken) {
    // token_type is ignored, and only access_token is used.
    server.enqueue(Reply::json(200, R"({"access_token":"tok-c","token_type":"bearer"})"));
    EXPECT_EQ(manager.redeemConnectCode("code-1", "verifier-1"), "tok-c");
    EXPECT_EQ(manager.savedToken(), "tok-c");
    EXPECT_EQ(server.requests().at(0).target, "/v1/connect/token");
    EXPECT_EQ(requestBody(), (json{{"code", "code-1"}, {"code_verifier", "verifier-1"}}));
    EXPECT_EQ(headerNames(server.requests().at(0)), (std::set<std::string>{"host", "content-type", "content-length"}));

    // Missing or non-string tokens, a non-object body, a token under a non-2xx status and a 401
    // all become serverError with status and body. None of them replaces the token saved before.
    const std::pair<int, std::string> refused[] = {
        {200, "{}"}, {200, R"({"access_token":5})"}, {200, "[]"}, {400, R"({"access_token":"x"})"}, {401, "expired"}};
    for (const auto& [status, body] : refused) {
        SCOPED_TRACE(body);
        server.enqueue(credits_test::reply(status, body));
        EXPECT_EQ(creditsErrorOf([&] { manager.redeemConnectCode("code-2", "v"); }),
                  QuilCreditsError::serverError(status, body));
    }
    EXPECT_EQ(manager.savedToken(), "tok-c");
}

TEST_F(SignInTest, ApprovalThatCannotBeSavedFailsTheSignIn) {
    // With the account folder made writable by all, saving the approved token fails. The fallback
    // reply answers every request here.
    fs::create_directories(folder / "account");
    fs::permissions(folder / "account", fs::perms(0777));
    server.setFallback(Reply::json(200, R"({"access_token":"tok"})"));
    const std::string english = "Your account was connected, but its token could not be saved on this computer. "
                                "Check that the Nivaro folder is writable and try again.";
    auto error = creditsErrorOf([&] { manager.pollDeviceSignIn("dev-1"); });
    ASSERT_TRUE(error);
    EXPECT_EQ(error->kind(), QuilCreditsError::Case::signInFailed);
    // The text is fixed when the error is made, in the current language, which is still English at
    // this point.
    EXPECT_EQ(error->localizedDescription(QuilLanguage::tr), english);  // written in the language of the moment

    // Once the current language changes, a newly made error carries the Turkish text.
    language::setCurrent(QuilLanguage::tr);
    error = creditsErrorOf([&] { manager.redeemConnectCode("c", "v"); });
    ASSERT_TRUE(error);
    EXPECT_EQ(error->message(), "Hesabınız bağlandı ancak jetonu bu bilgisayara kaydedilemedi. Nivaro klasörünün "
                                "yazılabilir olduğunu denetleyip yeniden deneyin.");
}

TEST_F(SignInTest, UnusableGatewaySendsNothing) {
    // The bases are: no scheme, a query, a non-web scheme, a space in the host and a bad percent
    // escape. Each is refused before any request is sent.
    for (const std::string base : {"not a url", "https://gw.example/?q=1", "mailto:a@b.c", "https://bad host",
                                   "https://gw.example/%zz"}) {
        SCOPED_TRACE(base);
        QuilCreditsAccountManager unusable(folder / "account", std::nullopt, base);
        EXPECT_EQ(creditsErrorOf([&] { unusable.startDeviceSignIn("Hivelo"); }), QuilCreditsError::invalidGatewayURL());
        EXPECT_EQ(creditsErrorOf([&] { unusable.pollDeviceSignIn("d"); }), QuilCreditsError::invalidGatewayURL());
        EXPECT_EQ(creditsErrorOf([&] { unusable.redeemConnectCode("c", "v"); }), QuilCreditsError::invalidGatewayURL());
    }
    EXPECT_TRUE(server.requests().empty());
}

// A client that answers without an HTTP status, as a broken transport might.
class StatuslessClient final : public platform::http::HttpClient {
public:
    // A default-constructed response has no status, which the manager reports as serverError(0,
    // "No HTTP response").
    platform::http::Response send(const platform::http::Request&, std::stop_token) override { return {}; }
    platform::http::Response stream(const platform::http::Request&, const StreamHandlers&, std::stop_token) override {
        return {};
    }
};

TEST_F(SignInTest, TransportOutcomesReachTheCaller) {
    StatuslessClient statusless;
    QuilCreditsAccountManager noHTTP(folder / "account", std::nullopt, server.baseURL(), &statusless);
    EXPECT_EQ(creditsErrorOf([&] { noHTTP.pollDeviceSignIn("d"); }),
              QuilCreditsError::serverError(0, "No HTTP response"));

    // The server is destroyed at the end of the block, so its address refuses connections and the
    // HttpError passes through unwrapped.
    std::string closedBase;
    {
        FakeHttpServer gone;
        closedBase = gone.baseURL();
    }
    QuilCreditsAccountManager unreachable(folder / "account", std::nullopt, closedBase);
    try {
        unreachable.startDeviceSignIn("Hivelo");
        ADD_FAILURE() << "no error";
    } catch (const platform::http::HttpError& error) {
        EXPECT_EQ(error.kind(), platform::http::HttpError::Kind::cannotConnect);
    }

    // Requesting stop before the call makes it fail as cancelled instead of sending the request.
    std::stop_source stop;
    stop.request_stop();
    try {
        manager.redeemConnectCode("c", "v", stop.get_token());
        ADD_FAILURE() << "no error";
    } catch (const platform::http::HttpError& error) {
        EXPECT_EQ(error.kind(), platform::http::HttpError::Kind::cancelled);
    }
}

}  // namespace
