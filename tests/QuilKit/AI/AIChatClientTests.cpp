/*
 * Exercises the chat client end to end against a fake HTTP server, checking the request it builds
 * per provider and how it turns replies into text, errors and billing balances. Each test enqueues
 * canned replies on the fixture's server, calls complete or completeStreaming, then inspects the
 * recorded requests, the returned text or the thrown QuilAIClientError. Credentials come either
 * from the key passed with each call or from the token saved in the fixture's manager, so tests
 * that need the account token save it first. Most cases are table rows traced with SCOPED_TRACE,
 * so a failure names its row.
 */
#include "AIChatTestSupport.h"

#include <gtest/gtest.h>

using namespace quil;
using ai_chat_test::ChatClientTest;
using ai_chat_test::clientErrorOf;
using ai_chat_test::collect;
using credits_test::headerNames;
using credits_test::reply;
using nlohmann::json;
using platform::testing::FakeHttpServer;
using Reply = FakeHttpServer::Reply;

namespace {

// Each row sends exactly one request, so request i on the server belongs to row i. The key column
// also shows trimming: " sk-own \n" goes out as "Bearer sk-own". The ollamaLocal rows send no
// Authorization header, even when a key is given.
TEST_F(ChatClientTest, HeadersAndBodyPerProvider) {
    ASSERT_TRUE(manager.saveToken("account-tok"));
    struct Row {
        QuilAIProvider provider;
        std::optional<std::string> key;
        bool stream;
        std::set<std::string> headers;  // besides host, content-length
        std::optional<std::string> authorization;
        // Whether the body carries a stream member, and its value. In these rows Ollama states it
        // either way, false included, while the other providers add it only when streaming.
        std::optional<bool> streamMember;
    };
    const std::set<std::string> plain{"content-type"};
    const Row rows[] = {
        {QuilAIProvider::ollamaLocal, "ignored", false, plain, std::nullopt, false},
        {QuilAIProvider::ollamaLocal, std::nullopt, true, plain, std::nullopt, true},
        {QuilAIProvider::openAI, " sk-own \n", false, {"content-type", "authorization"}, "Bearer sk-own", std::nullopt},
        {QuilAIProvider::openAI, "sk-own", true, {"content-type", "accept", "authorization"}, "Bearer sk-own", true},
        {QuilAIProvider::nivaroCredits, std::nullopt, false, {"content-type", "authorization", "x-nivaro-app"},
         "Bearer account-tok", std::nullopt},
        // A given key wins over the saved token; blanks fall back to it.
        {QuilAIProvider::nivaroCredits, "explicit", true, {"content-type", "accept", "authorization", "x-nivaro-app"},
         "Bearer explicit", true},
        {QuilAIProvider::nivaroCredits, "  ", false, {"content-type", "authorization", "x-nivaro-app"},
         "Bearer account-tok", std::nullopt},
    };
    for (std::size_t i = 0; i < std::size(rows); ++i) {
        const Row& row = rows[i];
        SCOPED_TRACE(i);
        // Streaming bodies follow each wire format: one newline-delimited JSON object with done
        // set for Ollama, and one SSE data line for the others. Every non-streaming reply uses the
        // response member, which the extractor accepts for all three providers.
        const std::string body = row.stream ? (row.provider == QuilAIProvider::ollamaLocal
                                                   ? R"({"message":{"content":"hi"},"done":true})"
                                                   : "data: {\"choices\":[{\"delta\":{\"content\":\"hi\"}}]}\n")
                                            : R"({"response":"hi"})";
        server.enqueue(reply(200, body));
        const QuilAIConfig cfg = config(row.provider);
        const std::string text =
            row.stream ? collect(client.completeStreaming("sys", "", cfg, row.key)) : client.complete("sys", "", cfg, row.key);
        EXPECT_EQ(text, "hi");

        const auto request = server.requests().at(i);
        EXPECT_EQ(request.method, "POST");
        // The target is the endpoint with the server's base URL cut off, which is the path the
        // config points at.
        EXPECT_EQ(request.target, cfg.endpointURL.substr(server.baseURL().size()));
        auto names = headerNames(request);
        names.erase("host");
        names.erase("content-length");
        EXPECT_EQ(names, row.headers);
        EXPECT_EQ(request.header("Content-Type"), "application/json");
        EXPECT_EQ(request.header("Authorization"), row.authorization);
        if (row.headers.count("accept")) {
            EXPECT_EQ(request.header("Accept"), "text/event-stream");
        }
        if (row.headers.count("x-nivaro-app")) {
            EXPECT_EQ(request.header("X-Nivaro-App"), QuilCreditsAccountManager::currentAppHeader());
        }

        const json sent = json::parse(request.body);
        EXPECT_EQ(sent["model"], cfg.model);
        // Prompts go out unchanged, an empty one too.
        EXPECT_EQ(sent["messages"], json::parse(R"([{"role":"system","content":"sys"},{"role":"user","content":""}])"));
        // model and messages are the only members besides the optional stream flag, so the body
        // has 2 or 3 members.
        EXPECT_EQ(sent.size(), row.streamMember ? 3u : 2u);
        if (row.streamMember) {
            EXPECT_EQ(sent["stream"], *row.streamMember);
        }
    }
}

// Every row must fail with missingAPIKey from both entry points and leave both servers untouched;
// that is checked after the loop. completeStreaming itself returns without throwing, and the error
// surfaces once the stream is read.
TEST_F(ChatClientTest, MissingKeyOrForeignEndpointFailsBeforeAnyRequest) {
    FakeHttpServer other;
    struct Row {
        const char* what;
        QuilAIProvider provider;
        std::string endpoint;
        std::optional<std::string> key;
        bool tokenSaved;
    };
    // The blank-key row rewrites the other server's host, so the endpoint is not loopback, where
    // an OpenAI-compatible server would need no key. The last three rows differ from the gateway's
    // URL only in port, host name or scheme.
    const Row rows[] = {
        {"own key missing", QuilAIProvider::openAI, "https://api.openai.com/v1/chat/completions", std::nullopt, false},
        {"own key blank", QuilAIProvider::openAI, other.url("/v1/chat/completions").replace(7, 9, "10.0.0.1"), " ",
         false},
        {"no token anywhere", QuilAIProvider::nivaroCredits, server.url("/v1/ai/chat/completions"), "\n", false},
        // The account token never leaves for an endpoint that is not the gateway's.
        {"token saved, other port", QuilAIProvider::nivaroCredits, other.url("/v1/ai/chat/completions"), std::nullopt,
         true},
        {"token saved, other host", QuilAIProvider::nivaroCredits,
         "http://localhost:" + std::to_string(server.port()) + "/v1/ai/chat/completions", std::nullopt, true},
        {"token saved, other scheme", QuilAIProvider::nivaroCredits,
         "https://127.0.0.1:" + std::to_string(server.port()) + "/v1/ai/chat/completions", std::nullopt, true},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.what);
        // The token state is set on each row because some rows need a saved token and others need
        // none.
        if (row.tokenSaved) ASSERT_TRUE(manager.saveToken("account-tok"));
        else manager.clearLocalToken();
        const QuilAIConfig cfg(row.provider, row.endpoint);
        EXPECT_EQ(clientErrorOf([&] { client.complete("s", "u", cfg, row.key); }), QuilAIClientError::missingAPIKey());
        auto stream = client.completeStreaming("s", "u", cfg, row.key);
        EXPECT_EQ(clientErrorOf([&] { collect(std::move(stream)); }), QuilAIClientError::missingAPIKey());
    }
    EXPECT_TRUE(server.requests().empty());
    EXPECT_TRUE(other.requests().empty());

    // The same foreign endpoint with a key of its own is fine.
    other.enqueue(reply(200, R"({"response":"ok"})"));
    EXPECT_EQ(client.complete("s", "u", QuilAIConfig(QuilAIProvider::nivaroCredits, other.url("/v1/x")), "given"), "ok");
    // It is the given key, not the saved account token, that goes out.
    EXPECT_EQ(other.requests().at(0).header("Authorization"), "Bearer given");
}

// config(openAI) points at the fixture's local server, so no key is needed and no Authorization
// header is sent.
TEST_F(ChatClientTest, LoopbackOpenAICompatibleServerNeedsNoKey) {
    server.enqueue(reply(200, R"({"choices":[{"message":{"content":"local"}}]})"));
    EXPECT_EQ(client.complete("s", "u", config(QuilAIProvider::openAI), std::nullopt), "local");
    EXPECT_EQ(server.requests().at(0).header("Authorization"), std::nullopt);
}

// Empty text, free text, a non-HTTP scheme and a URL with a leading blank are all rejected with
// invalidEndpoint. The last case shows that the endpoint is not trimmed before parsing.
TEST_F(ChatClientTest, EndpointThatIsNoURLIsInvalid) {
    for (const char* endpoint : {"", "not a url", "ftp://127.0.0.1/x", " http://127.0.0.1:1/x"}) {
        SCOPED_TRACE(endpoint);
        EXPECT_EQ(clientErrorOf([&] { client.complete("s", "u", QuilAIConfig(QuilAIProvider::ollamaLocal, endpoint), {}); }),
                  QuilAIClientError::invalidEndpoint());
    }
}

// The extractor tries choices[0].message.content first, then message.content, then response, and
// trims the result. Content given as an array of parts joins the parts that carry text with a
// newline. A non-object body, plain text, or a reply with nothing usable gives emptyResponse,
// while a non-object first choice lets message.content answer.
TEST_F(ChatClientTest, ReplyTextExtraction) {
    struct Row {
        const char* body;
        std::optional<std::string> text;  // none: emptyResponse
    };
    const Row rows[] = {
        {R"({"choices":[{"message":{"content":"  answer \n"}}]})", "answer"},
        {R"({"choices":[{"message":{"content":[{"text":"a"},{"type":"image"},{"text":"b"}]}}]})", "a\nb"},
        // Parts without any text go on to the next rule.
        {R"({"choices":[{"message":{"content":[{"type":"image"}]}}],"response":"fallback"})", "fallback"},
        {R"({"message":{"role":"assistant","content":"ollama says"}})", "ollama says"},
        {R"({"response":" generated "})", "generated"},
        {R"({"choices":[],"done":true})", std::nullopt},
        {R"({"choices":[{"message":{"content":7}}]})", std::nullopt},
        {R"({"choices":["text"],"message":{"content":"kept"}})", "kept"},
        // Blanks still count as a reply: an empty text, not an error.
        {R"({"choices":[{"message":{"content":"   "}}]})", ""},
        {R"(["not","an","object"])", std::nullopt},
        {"plain text", std::nullopt},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.body);
        server.enqueue(reply(200, row.body));
        if (row.text) {
            EXPECT_EQ(client.complete("s", "u", config(QuilAIProvider::ollamaLocal), {}), *row.text);
        } else {
            EXPECT_EQ(clientErrorOf([&] { client.complete("s", "u", config(QuilAIProvider::ollamaLocal), {}); }),
                      QuilAIClientError::emptyResponse());
        }
    }
}

// A 402 carrying the code app_budget_exceeded, in any letter case, becomes appBudgetExceeded,
// whether the code sits in a JSON body or in plain text. Top-level message and app win over those
// inside error, and that message is kept untrimmed. Any other 402 is insufficientCredits, with
// error.message when present. Other statuses take a non-empty message, then a type or code string,
// and fall back to the raw body when none is a string.
TEST_F(ChatClientTest, ErrorStatusMapping) {
    // 300 user-perceived characters of three bytes each (e and a combining accent).
    std::string accented;
    // 1000 repetitions make 3000 bytes. The expected message keeps 300 of them, which is 900
    // bytes, so truncation counts characters and does not split this combining sequence.
    for (int i = 0; i < 1000; ++i) accented += "e\xCC\x81";
    struct Row {
        int status;
        std::string body;
        QuilAIClientError expected;
    };
    // The run of 1000 x's loses its surrounding blanks before it is cut to 300 characters.
    const Row rows[] = {
        {402, R"({"error":{"code":"APP_BUDGET_EXCEEDED","message":"Daily cap hit","app":"Hivelo"}})",
         QuilAIClientError::appBudgetExceeded("Hivelo", "Daily cap hit")},
        {402, R"({"message":" top-level ","app":"A","error":{"app":"B","code":"app_budget_exceeded"}})",
         QuilAIClientError::appBudgetExceeded("A", " top-level ")},
        {402, R"({"error":"payment_required"})", QuilAIClientError::insufficientCredits(std::nullopt)},
        {402, R"({"error":{"message":"Balance too low"}})", QuilAIClientError::insufficientCredits("Balance too low")},
        {402, "Limit reached: App_Budget_Exceeded", QuilAIClientError::appBudgetExceeded(std::nullopt, std::nullopt)},
        {500, "   " + std::string(1000, 'x') + "  ", QuilAIClientError::httpError(500, std::string(300, 'x'))},
        {500, accented, QuilAIClientError::httpError(500, accented.substr(0, 900))},
        {429, R"({"message":"","error":{"type":"rate_limit"}})", QuilAIClientError::httpError(429, "rate_limit")},
        {400, R"({"error":"bad_request","message":"Model unknown"})", QuilAIClientError::httpError(400, "Model unknown")},
        {404, R"({"code":"not_found"})", QuilAIClientError::httpError(404, "not_found")},
        {503, R"({"error":{"code":5}})", QuilAIClientError::httpError(503, R"({"error":{"code":5}})")},
        {502, std::string("\xFF\xFE broken"), QuilAIClientError::httpError(502, "")},
        // Redirects are not followed; they are failures like any other.
        {302, "", QuilAIClientError::httpError(302, "")},
    };
    for (const auto& row : rows) {
        // Only the first 60 characters of each body label the trace, because some bodies run to
        // thousands of bytes.
        SCOPED_TRACE(row.body.substr(0, 60));
        server.enqueue(reply(row.status, row.body));
        EXPECT_EQ(clientErrorOf([&] { client.complete("s", "u", config(QuilAIProvider::ollamaLocal), {}); }),
                  row.expected);
    }
}

// available_micros in the body is read as millionths of a dollar, so 3100000 becomes 3.1, and it
// overrides the dollar header. Header names match in any case and values are trimmed. Body strings
// parse as numbers, and a null body member falls back to the header. Infinite or unparsable
// figures count as absent, and when both figures are absent the sink is not called at all.
TEST_F(ChatClientTest, BillingOfCreditsRepliesReachesTheSinkOnce) {
    ASSERT_TRUE(manager.saveToken("account-tok"));
    const std::string text = R"("choices":[{"message":{"content":"ok"}}])";
    struct Row {
        const char* what;
        std::vector<platform::http::Header> headers;
        std::string billing;  // the "nivaro_billing" member, or empty
        std::optional<QuilAIBillingBalance> expected;
    };
    const Row rows[] = {
        {"body micros win over the header", {{"X-Nivaro-Available-Usd", "4.2"}}, R"({"available_micros":3100000})",
         QuilAIBillingBalance{3.1, std::nullopt}},
        {"headers only", {{"x-nivaro-available-usd", " 4.2 "}, {"X-Nivaro-Credits-Available", "42"}}, "",
         QuilAIBillingBalance{4.2, 42}},
        {"dollars from the body, credits from the header",
         {{"X-Nivaro-Available-Usd", "9"}, {"X-Nivaro-Credits-Available", "42"}},
         R"({"available_usd":"1.5","credits_available":null})", QuilAIBillingBalance{1.5, 42}},
        {"an infinite header is absent", {{"X-Nivaro-Available-Usd", "1e999"}, {"X-Nivaro-Credits-Available", "7"}}, "",
         QuilAIBillingBalance{std::nullopt, 7}},
        {"not-a-number is absent", {{"X-Nivaro-Available-Usd", "nan"}}, R"({"credits_available":"abc"})",
         std::nullopt},
        {"nothing reported", {}, R"({"other":1})", std::nullopt},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.what);
        billed.clear();
        // The billing member is spliced into the same object as choices, so the reply text stays
        // "ok" in every row.
        Reply r = reply(200, "{" + text + (row.billing.empty() ? "" : ",\"nivaro_billing\":" + row.billing) + "}");
        r.headers = row.headers;
        server.enqueue(r);
        EXPECT_EQ(client.complete("s", "u", config(QuilAIProvider::nivaroCredits), {}), "ok");
        const auto expected = row.expected ? std::vector<QuilAIBillingBalance>{*row.expected}
                                           : std::vector<QuilAIBillingBalance>{};
        // Comparing against a vector of one entry or none shows that each reply reports at most
        // once.
        EXPECT_EQ(billing(), expected);
    }
}

// The Ollama and OpenAI-compatible providers ignore billing in both the body and the headers, even
// when a key is given.
TEST_F(ChatClientTest, OnlyCreditsRepliesReportBilling) {
    for (auto provider : {QuilAIProvider::ollamaLocal, QuilAIProvider::openAI}) {
        Reply r = reply(200, R"({"response":"ok","nivaro_billing":{"available_usd":1}})");
        r.headers = {{"X-Nivaro-Available-Usd", "4.2"}};
        server.enqueue(r);
        EXPECT_EQ(client.complete("s", "u", config(provider), "key"), "ok");
    }
    // A failed credits reply reports nothing either.
    ASSERT_TRUE(manager.saveToken("account-tok"));
    Reply failed = reply(500, R"({"nivaro_billing":{"available_usd":1}})");
    failed.headers = {{"X-Nivaro-Available-Usd", "4.2"}};
    server.enqueue(failed);
    EXPECT_THROW(client.complete("s", "u", config(QuilAIProvider::nivaroCredits), {}), QuilAIClientError);
    EXPECT_TRUE(billing().empty());
}

// A server destroyed inside the block leaves a URL whose port no longer listens. The resulting
// cannotConnect passes through as the transport's HttpError, not as a QuilAIClientError.
TEST_F(ChatClientTest, TransportFailuresArriveUnchanged) {
    std::string closed;
    {
        FakeHttpServer gone;
        closed = gone.url("/api/chat");
    }
    try {
        client.complete("s", "u", QuilAIConfig(QuilAIProvider::ollamaLocal, closed), {});
        FAIL() << "no error";
    } catch (const platform::http::HttpError& error) {
        EXPECT_EQ(error.kind(), platform::http::HttpError::Kind::cannotConnect);
    }

    // A silent reply holds the request open indefinitely, so the stop token is the only way out.
    Reply silent;
    silent.silent = true;
    server.enqueue(silent);
    std::stop_source stop;
    // The canceller waits until the request has reached the server before stopping, so the cancel
    // hits a request in flight. The jthread joins when it leaves scope.
    std::jthread canceller([&] {
        server.waitForRequests(1, std::chrono::seconds(10));
        stop.request_stop();
    });
    try {
        client.complete("s", "u", config(QuilAIProvider::ollamaLocal), {}, stop.get_token());
        FAIL() << "no error";
    } catch (const platform::http::HttpError& error) {
        EXPECT_EQ(error.kind(), platform::http::HttpError::Kind::cancelled);
    }
}

}  // namespace
