#include "CreditsTestSupport.h"
#include "Platform/src/linux/http/curl_http_client.h"
#include "platform/json.h"

#include <gtest/gtest.h>

#include <cmath>

using namespace quil;
using credits_test::creditsErrorOf;
using credits_test::GatewayTest;
using credits_test::headerNames;
using nlohmann::json;
using platform::testing::FakeHttpServer;
using Reply = FakeHttpServer::Reply;
namespace fs = std::filesystem;
using namespace std::chrono_literals;

namespace {

const char* kModelsReply = R"({"credit_unit_micros":1000,"aliases":["nivaro-auto"],"providers":[{"id":"p","name":"P",
    "description":"d","status":"ok","price_multiplier":1.2,"hold_usd":0.05,"models":["m1","m2"]}]})";

class AccountCallsTest : public GatewayTest {
protected:
    void SetUp() override {
        GatewayTest::SetUp();
        ASSERT_TRUE(manager.saveToken("tok-1"));
    }

    // The four calls that carry the token, each with what it sends.
    struct Call {
        const char* name;
        std::function<void(const std::optional<std::string>& tokenOverride)> run;
    };
    std::vector<Call> authorizedCalls() {
        return {
            {"profile", [&](const auto& token) { manager.fetchProfile(token); }},
            {"save budget", [&](const auto& token) { manager.saveAppBudget("Hivelo", 5, std::nullopt, std::nullopt, token); }},
            {"delete budget", [&](const auto& token) { manager.deleteAppBudget("Hivelo", token); }},
            {"providers", [&](const auto& token) { manager.fetchAvailableAIProviders(token); }},
        };
    }
};

TEST_F(AccountCallsTest, ProfileRequestCarriesTokenAndAppHeader) {
    server.enqueue(Reply::json(200, "{}"));
    const auto profile = manager.fetchProfile();
    EXPECT_EQ(profile.portalUrl, "https://nivaro.app");
    EXPECT_EQ(profile.creditUnitMicros, 1000);
    const auto request = server.requests().at(0);
    EXPECT_EQ(request.method, "GET");
    EXPECT_EQ(request.target, "/v1/me");
    EXPECT_EQ(request.header("Authorization"), "Bearer tok-1");
    EXPECT_EQ(request.header("X-Nivaro-App"), QuilCreditsAccountManager::currentAppHeader());
    EXPECT_EQ(headerNames(request), (std::set<std::string>{"host", "authorization", "x-nivaro-app"}));
}

TEST_F(AccountCallsTest, TokenOverrideIsUsedAsGivenEvenWhenEmpty) {
    manager.clearLocalToken();
    server.setFallback(Reply::json(200, "{}"));
    manager.fetchProfile(std::string());
    manager.fetchProfile(std::string("other-tok"));
    const auto requests = server.requests();
    ASSERT_EQ(requests.size(), 2u);
    EXPECT_NE(requests[0].head.find("\r\nAuthorization: Bearer \r\n"), std::string::npos) << requests[0].head;
    EXPECT_EQ(requests[1].header("Authorization"), "Bearer other-tok");
}

TEST_F(AccountCallsTest, StatusMappingOfEveryAuthorizedCall) {
    struct Row {
        int status;
        std::string body;
        QuilCreditsError expected;
    };
    const Row rows[] = {
        {401, "expired", QuilCreditsError::unauthorized()},
        {403, "forbidden", QuilCreditsError::serverError(403, "forbidden")},
        {500, "", QuilCreditsError::serverError(500, "")},
        // Redirects are not followed with a token on board.
        {302, "elsewhere", QuilCreditsError::serverError(302, "elsewhere")},
    };
    for (const auto& call : authorizedCalls()) {
        for (const auto& row : rows) {
            SCOPED_TRACE(::testing::Message() << call.name << " " << row.status);
            const std::size_t before = server.requests().size();
            Reply reply = credits_test::reply(row.status, row.body);
            if (row.status == 302) reply.headers = {{"Location", server.url("/v1/me")}};
            server.enqueue(reply);
            EXPECT_EQ(creditsErrorOf([&] { call.run(std::nullopt); }), row.expected);
            EXPECT_EQ(server.requests().size(), before + 1);
        }
    }
    EXPECT_EQ(manager.savedToken(), "tok-1");  // a 401 leaves the saved token to the store's judgement
}

TEST_F(AccountCallsTest, WithoutATokenNothingIsSent) {
    manager.clearLocalToken();
    for (const auto& call : authorizedCalls()) {
        SCOPED_TRACE(call.name);
        EXPECT_EQ(creditsErrorOf([&] { call.run(std::nullopt); }), QuilCreditsError::notSignedIn());
    }
    // The token is checked before the name.
    EXPECT_EQ(creditsErrorOf([&] { manager.deleteAppBudget("  "); }), QuilCreditsError::notSignedIn());
    EXPECT_TRUE(server.requests().empty());
}

TEST_F(AccountCallsTest, BudgetCapsBody) {
    struct Row {
        const char* name;
        std::optional<double> daily, monthly, threshold;
        json expected;
    };
    const double nan = std::nan("");
    const Row rows[] = {
        {"daily only", 50, std::nullopt, std::nullopt,
         {{"app", "Hivelo"}, {"daily_limit_credits", 50}, {"monthly_limit_credits", nullptr}}},
        {"caps not above zero", 0, -3, std::nullopt,
         {{"app", "Hivelo"}, {"daily_limit_credits", nullptr}, {"monthly_limit_credits", nullptr}}},
        {"not a number", nan, 12.5, 0,
         {{"app", "Hivelo"},
          {"daily_limit_credits", nullptr},
          {"monthly_limit_credits", 12.5},
          {"low_balance_threshold_credits", nullptr}}},
        {"threshold", std::nullopt, std::nullopt, 40,
         {{"app", "Hivelo"},
          {"daily_limit_credits", nullptr},
          {"monthly_limit_credits", nullptr},
          {"low_balance_threshold_credits", 40}}},
    };
    server.setFallback(Reply::json(200, "{}"));
    for (std::size_t i = 0; i < std::size(rows); ++i) {
        SCOPED_TRACE(rows[i].name);
        manager.saveAppBudget(" \tHivelo\n", rows[i].daily, rows[i].monthly, rows[i].threshold);
        const auto request = server.requests().at(i);
        EXPECT_EQ(request.method, "PUT");
        EXPECT_EQ(request.target, "/v1/app-budgets");
        EXPECT_EQ(request.header("Content-Type"), "application/json");
        EXPECT_EQ(json::parse(request.body), rows[i].expected);
    }
}

TEST_F(AccountCallsTest, BudgetReplyBareOrWrapped) {
    const std::string a = R"({"app":"A","daily_limit_credits":10})";
    const std::string b = R"({"app":"B"})";
    struct Row {
        std::string body;
        std::optional<std::string> app;
    };
    const Row rows[] = {
        {a, "A"},
        {R"({"budget":)" + a + "}", "A"},
        {R"({"app_budget":)" + b + "}", "B"},
        {R"({"app_budget":)" + b + R"(,"budget":)" + a + "}", "A"},
        {R"({"budget":null,"app_budget":)" + b + "}", std::nullopt},
        {R"({"budget":"A"})", std::nullopt},
        {R"({"budget":{"daily_limit_credits":1}})", std::nullopt},
        {R"({"budget":[1]})", std::nullopt},
        {"{}", std::nullopt},
        {"", std::nullopt},
        {"ok", std::nullopt},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.body);
        server.enqueue(credits_test::reply(200, row.body));
        const auto budget = manager.saveAppBudget("Hivelo", 10, std::nullopt, std::nullopt);
        EXPECT_EQ(budget ? std::optional(budget->app) : std::nullopt, row.app);
    }
}

TEST_F(AccountCallsTest, DeletePathIsEncodedByteByByte) {
    server.setFallback(credits_test::reply(204));
    const std::pair<std::string, std::string> rows[] = {
        {"My App/2", "/v1/app-budgets/My%20App%2F2"},
        {" Çay?#% \n", "/v1/app-budgets/%C3%87ay%3F%23%25"},
        {"a.b~c", "/v1/app-budgets/a.b~c"},
    };
    for (std::size_t i = 0; i < std::size(rows); ++i) {
        SCOPED_TRACE(rows[i].first);
        manager.deleteAppBudget(rows[i].first);
        EXPECT_EQ(server.requests().at(i).method, "DELETE");
        EXPECT_EQ(server.requests().at(i).target, rows[i].second);
    }
    const std::size_t sent = server.requests().size();
    EXPECT_EQ(creditsErrorOf([&] { manager.deleteAppBudget(" \n "); }),
              QuilCreditsError::serverError(400, "Missing app identifier."));
    EXPECT_EQ(creditsErrorOf([&] { manager.saveAppBudget("", 1, 1, 1); }),
              QuilCreditsError::serverError(400, "Missing app identifier."));
    for (const char* dots : {".", "..", " ... "}) {
        EXPECT_EQ(creditsErrorOf([&] { manager.deleteAppBudget(dots); }),
                  QuilCreditsError::serverError(400, "Invalid app identifier."))
            << dots;
    }
    EXPECT_EQ(server.requests().size(), sent);
}

TEST_F(AccountCallsTest, ProvidersReplyIsDecodedStrictly) {
    server.enqueue(Reply::json(200, kModelsReply));
    const auto models = manager.fetchAvailableAIProviders();
    EXPECT_EQ(server.requests().at(0).target, "/v1/ai/models");
    ASSERT_EQ(models.providers.size(), 1u);
    EXPECT_EQ(models.providers[0].models, (std::vector<std::string>{"m1", "m2"}));

    server.enqueue(Reply::json(200, R"({"credit_unit_micros":1000,"providers":[]})"));
    EXPECT_THROW(manager.fetchAvailableAIProviders(), platform::json::DecodeError);
    server.enqueue(Reply::json(200, "<html>"));
    EXPECT_THROW(manager.fetchProfile(), platform::json::DecodeError);
}

TEST_F(AccountCallsTest, SignOutTellsTheGatewayThenForgetsTheToken) {
    server.enqueue(credits_test::reply(500));
    manager.signOut();
    ASSERT_EQ(server.requests().size(), 1u);
    EXPECT_EQ(server.requests()[0].method, "POST");
    EXPECT_EQ(server.requests()[0].target, "/v1/logout");
    EXPECT_EQ(server.requests()[0].header("Authorization"), "Bearer tok-1");
    EXPECT_EQ(server.requests()[0].header("X-Nivaro-App"), QuilCreditsAccountManager::currentAppHeader());
    EXPECT_EQ(manager.savedToken(), std::nullopt);

    // A blank saved value is no token: nothing is sent, and the member is still removed.
    platform::testing::writeTextFile(tokenFile(), json{{tokenKey(), "  "}, {"other", "x"}}.dump());
    manager.signOut();
    EXPECT_EQ(server.requests().size(), 1u);
    EXPECT_EQ(json::parse(platform::testing::readTextFile(tokenFile())), (json{{"other", "x"}}));
}

TEST_F(AccountCallsTest, SignOutWithTheGatewayDownStillForgetsTheToken) {
    std::string closedBase;
    {
        FakeHttpServer gone;
        closedBase = gone.baseURL();
    }
    QuilCreditsAccountManager offline(folder / "account", std::nullopt, closedBase);
    ASSERT_TRUE(offline.saveToken("tok-2"));
    offline.signOut();
    EXPECT_EQ(offline.savedToken(), std::nullopt);

    QuilCreditsAccountManager unusable(folder / "account", std::nullopt, "not a gateway");
    ASSERT_TRUE(unusable.saveToken("tok-3"));
    unusable.signOut();
    EXPECT_EQ(unusable.savedToken(), std::nullopt);
    EXPECT_EQ(manager.savedToken(), "tok-1");  // another gateway's token stays
}

// The real client, with each request noted.
class RecordingClient final : public platform::http::HttpClient {
public:
    std::vector<platform::http::Request> requests;
    platform::http::Response send(const platform::http::Request& request, std::stop_token stop) override {
        requests.push_back(request);
        return platform::http::CurlHttpClient().send(request, std::move(stop));
    }
    platform::http::Response stream(const platform::http::Request&, const StreamHandlers&, std::stop_token) override {
        throw std::logic_error("not used");
    }
};

TEST_F(AccountCallsTest, TimeOutsPerOperationAndNoRedirects) {
    RecordingClient client;
    QuilCreditsAccountManager recorded(folder / "account", std::nullopt, server.baseURL(), &client);
    server.setFallback(credits_test::reply(500));
    auto attempt = [](const std::function<void()>& call) {
        try {
            call();
        } catch (const QuilCreditsError&) {
        }
    };
    attempt([&] { recorded.startDeviceSignIn("x"); });
    attempt([&] { recorded.pollDeviceSignIn("d"); });
    attempt([&] { recorded.fetchProfile(); });
    attempt([&] { recorded.saveAppBudget("a", 1, 1, 1); });
    attempt([&] { recorded.deleteAppBudget("a"); });
    attempt([&] { recorded.fetchAvailableAIProviders(); });
    recorded.signOut();
    attempt([&] { recorded.redeemConnectCode("c", "v"); });

    const std::pair<std::string, std::chrono::milliseconds> expected[] = {
        {"/v1/device/code", 15s}, {"/v1/device/token", 15s}, {"/v1/me", 12s},        {"/v1/app-budgets", 15s},
        {"/v1/app-budgets/a", 15s}, {"/v1/ai/models", 12s}, {"/v1/logout", 8s}, {"/v1/connect/token", 15s}};
    ASSERT_EQ(client.requests.size(), std::size(expected));
    for (std::size_t i = 0; i < std::size(expected); ++i) {
        SCOPED_TRACE(expected[i].first);
        EXPECT_EQ(client.requests[i].url, server.url(expected[i].first));
        EXPECT_EQ(client.requests[i].totalTimeout, expected[i].second);
        EXPECT_FALSE(client.requests[i].followRedirects);
    }
}

}  // namespace
