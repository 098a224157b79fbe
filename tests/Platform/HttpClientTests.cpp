#include "Platform/src/linux/http/curl_http_client.h"
#include "Platform/testing/fake_http_server.h"

#include <gtest/gtest.h>

#include <chrono>
#include <optional>
#include <thread>

using namespace platform::http;
using platform::testing::FakeHttpServer;
using Clock = std::chrono::steady_clock;
using namespace std::chrono_literals;

namespace {

std::optional<HttpError::Kind> errorKindOf(const std::function<void()>& call) {
    try {
        call();
    } catch (const HttpError& e) {
        return e.kind();
    }
    return std::nullopt;
}

std::vector<std::string> headerNames(const FakeHttpServer::RecordedRequest& r) {
    std::vector<std::string> names;
    for (const auto& h : r.headers) names.push_back(h.name);
    return names;
}

}  // namespace

TEST(HttpClient, SendsTheRequestExactlyAsGiven) {
    FakeHttpServer server;
    server.enqueue(FakeHttpServer::Reply::json(201, R"({"ok":true})"));
    Request request;
    request.method = "POST";
    request.url = server.url("/api/items?x=1&y=%20");
    request.headers = {{"Content-Type", "multipart/form-data; boundary=B"}, {"X-Empty", ""}, {"User-Agent", "Nivaro/Hivelo QuilKit"}};
    request.body = std::string("line\r\n\0binary\xFF\r\n--B--\r\n", 22);

    Response response = CurlHttpClient().send(request);

    auto requests = server.requests();
    ASSERT_EQ(requests.size(), 1u);
    const auto& got = requests[0];
    EXPECT_EQ(got.method, "POST");
    EXPECT_EQ(got.target, "/api/items?x=1&y=%20");
    EXPECT_EQ(got.body, request.body);
    // Only Host and Content-Length are added: no Accept, Expect or form Content-Type of libcurl's own.
    EXPECT_EQ(headerNames(got),
              (std::vector<std::string>{"Host", "Content-Type", "X-Empty", "User-Agent", "Content-Length"}));
    EXPECT_EQ(got.header("Content-Type"), "multipart/form-data; boundary=B");
    EXPECT_EQ(got.header("X-Empty"), "");
    EXPECT_EQ(got.header("Content-Length"), std::to_string(request.body.size()));

    EXPECT_EQ(response.status, 201);
    EXPECT_EQ(response.body, R"({"ok":true})");
    EXPECT_EQ(response.header("content-type"), "application/json");
}

TEST(HttpClient, ErrorStatusesAndRedirectsAreResponses) {
    FakeHttpServer server;
    server.enqueue(FakeHttpServer::Reply::json(422, R"({"message":"no"})"));
    server.enqueue(FakeHttpServer::Reply::redirect(302, "/elsewhere"));
    CurlHttpClient client;
    Request request;
    request.url = server.url("/a");

    Response rejected = client.send(request);
    EXPECT_EQ(rejected.status, 422);
    EXPECT_EQ(rejected.body, R"({"message":"no"})");

    Response redirect = client.send(request);
    EXPECT_EQ(redirect.status, 302);
    EXPECT_EQ(redirect.header("Location"), "/elsewhere");
    EXPECT_EQ(server.requests().size(), 2u);  // the redirect was not followed
}

TEST(HttpClient, FollowsRedirectsOnlyWhenAskedAndWithinTheLimit) {
    FakeHttpServer server;
    server.enqueue(FakeHttpServer::Reply::redirect(302, "/next"));
    server.enqueue(FakeHttpServer::Reply::json(200, "[]"));
    CurlHttpClient client;
    Request request;
    request.url = server.url("/first");
    request.followRedirects = true;
    Response response = client.send(request);
    EXPECT_EQ(response.status, 200);
    EXPECT_EQ(response.body, "[]");
    ASSERT_EQ(server.requests().size(), 2u);
    EXPECT_EQ(server.requests()[1].target, "/next");

    server.setFallback(FakeHttpServer::Reply::redirect(302, "/again"));
    request.maxRedirects = 2;
    EXPECT_EQ(errorKindOf([&] { client.send(request); }), HttpError::Kind::tooManyRedirects);
    EXPECT_EQ(server.requests().size(), 2u + 3u);

    server.setFallback(FakeHttpServer::Reply::redirect(302, "file:///etc/passwd"));
    EXPECT_EQ(errorKindOf([&] { client.send(request); }), HttpError::Kind::unsupportedProtocol);
}

TEST(HttpClient, StreamsBodyPiecesAsTheyArrive) {
    FakeHttpServer server;
    FakeHttpServer::Reply slow;
    slow.headers = {{"Content-Type", "text/event-stream"}};
    slow.pieces = {"one ", "two ", "three"};
    slow.pieceDelay = 150ms;
    server.enqueue(slow);

    std::vector<std::string> chunks;
    std::vector<Clock::time_point> arrivals;
    int heads = 0;
    HttpClient::StreamHandlers handlers;
    handlers.onResponse = [&](const Response& head) {
        ++heads;
        EXPECT_EQ(head.status, 200);
        EXPECT_EQ(head.header("Content-Type"), "text/event-stream");
        EXPECT_TRUE(chunks.empty());
    };
    handlers.onChunk = [&](std::string_view chunk) {
        chunks.emplace_back(chunk);
        arrivals.push_back(Clock::now());
        return true;
    };
    Request request;
    request.url = server.url("/stream");
    Response response = CurlHttpClient().stream(request, handlers);

    EXPECT_EQ(heads, 1);
    EXPECT_EQ(response.status, 200);
    EXPECT_TRUE(response.body.empty());
    std::string joined;
    for (const auto& c : chunks) joined += c;
    EXPECT_EQ(joined, "one two three");
    // Delivered piece by piece, not once the whole body was in.
    ASSERT_GE(chunks.size(), 3u);
    EXPECT_GE(arrivals.back() - arrivals.front(), 200ms);
}

TEST(HttpClient, TimeOutsAndCancellationEndTheExchangePromptly) {
    struct Case {
        const char* name;
        FakeHttpServer::Reply reply;
        std::chrono::milliseconds total, idle, stopAfter;
        HttpError::Kind expected;
    };
    FakeHttpServer::Reply silent;
    silent.silent = true;
    FakeHttpServer::Reply trickle;  // a piece now and then, each after a long pause
    trickle.pieces = {"a", "b", "c"};
    trickle.pieceDelay = 2s;
    const Case cases[] = {
        {"total time-out, silent server", silent, 300ms, 0ms, 0ms, HttpError::Kind::timedOut},
        {"idle time-out, trickling server", trickle, 0ms, 300ms, 0ms, HttpError::Kind::timedOut},
        {"stop request, silent server", silent, 0ms, 0ms, 200ms, HttpError::Kind::cancelled},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        FakeHttpServer server;
        server.enqueue(c.reply);
        Request request;
        request.url = server.url("/slow");
        request.totalTimeout = c.total;
        request.idleTimeout = c.idle;
        std::stop_source stop;
        std::jthread stopper;
        if (c.stopAfter.count() > 0)
            stopper = std::jthread([&stop, after = c.stopAfter] {
                std::this_thread::sleep_for(after);
                stop.request_stop();
            });
        auto started = Clock::now();
        EXPECT_EQ(errorKindOf([&] { CurlHttpClient().send(request, stop.get_token()); }), c.expected);
        EXPECT_LT(Clock::now() - started, 5s);  // the server would hold on for 30 s
    }
}

TEST(HttpClient, AStreamHandlerStopsOrFailsTheExchange) {
    FakeHttpServer server;
    FakeHttpServer::Reply slow;
    slow.pieces = {"first", "second"};
    slow.pieceDelay = 50ms;
    server.setFallback(slow);
    Request request;
    request.url = server.url("/s");

    HttpClient::StreamHandlers stopping;
    int calls = 0;
    stopping.onChunk = [&](std::string_view) { return ++calls < 1; };
    EXPECT_EQ(errorKindOf([&] { CurlHttpClient().stream(request, stopping); }), HttpError::Kind::cancelled);
    EXPECT_EQ(calls, 1);

    HttpClient::StreamHandlers throwing;
    throwing.onChunk = [](std::string_view) -> bool { throw std::runtime_error("handler failed"); };
    EXPECT_THROW(
        {
            try {
                CurlHttpClient().stream(request, throwing);
            } catch (const std::runtime_error& e) {
                EXPECT_STREQ(e.what(), "handler failed");
                throw;
            }
        },
        std::runtime_error);
}

TEST(HttpClient, RefusesWhatItMustNotSendAndReportsFailuresByKind) {
    FakeHttpServer server;
    FakeHttpServer::Reply big = FakeHttpServer::Reply::json(200, std::string(5000, 'x'));
    FakeHttpServer::Reply garbage;
    garbage.raw = "this is not http\r\n\r\n";
    std::uint16_t closedPort;
    {
        FakeHttpServer gone;
        closedPort = gone.port();
    }
    struct Case {
        const char* name;
        Request request;
        std::optional<FakeHttpServer::Reply> reply;
        HttpError::Kind expected;
        bool reachesServer;
    };
    auto req = [](std::string url) {
        Request r;
        r.url = std::move(url);
        r.totalTimeout = 5s;
        return r;
    };
    Request smuggled = req(server.url("/"));
    smuggled.headers = {{"X-Note", "a\r\nX-Injected: 1"}};
    Request badMethod = req(server.url("/"));
    badMethod.method = "GET /other";
    Request small = req(server.url("/big"));
    small.maxResponseBytes = 1000;
    const Case cases[] = {
        {"ftp", req("ftp://127.0.0.1/file"), std::nullopt, HttpError::Kind::unsupportedProtocol, false},
        {"file", req("file:///etc/hostname"), std::nullopt, HttpError::Kind::unsupportedProtocol, false},
        {"no scheme", req("127.0.0.1/x"), std::nullopt, HttpError::Kind::invalidRequest, false},
        {"line break in a header", smuggled, std::nullopt, HttpError::Kind::invalidRequest, false},
        {"blank in the method", badMethod, std::nullopt, HttpError::Kind::invalidRequest, false},
        {"nobody listening", req("http://127.0.0.1:" + std::to_string(closedPort) + "/"), std::nullopt,
         HttpError::Kind::cannotConnect, false},
        {"https to a plain server", req("https://127.0.0.1:" + std::to_string(server.port()) + "/"), std::nullopt,
         HttpError::Kind::tlsFailure, false},
        {"reply over the limit", small, big, HttpError::Kind::responseTooLarge, true},
        {"reply that is not http", req(server.url("/g")), garbage, HttpError::Kind::connectionLost, true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        auto before = server.requests().size();
        if (c.reply) server.enqueue(*c.reply);
        EXPECT_EQ(errorKindOf([&] { CurlHttpClient().send(c.request); }), c.expected);
        if (!c.reachesServer) {
            EXPECT_EQ(server.requests().size(), before);
        }
    }
}

TEST(HttpClient, ConcurrentCallsKeepTheirOwnReplies) {
    FakeHttpServer server;
    FakeHttpServer::Reply echo;
    echo.pieceDelay = 20ms;
    echo.pieces = {"ok"};
    server.setFallback(echo);
    std::vector<std::jthread> threads;
    std::atomic<int> ok{0};
    for (int i = 0; i < 6; ++i)
        threads.emplace_back([&, i] {
            Request r;
            r.method = "PUT";
            r.url = server.url("/item/" + std::to_string(i));
            r.body = "body " + std::to_string(i);
            if (httpClient().send(r).body == "ok") ++ok;
        });
    threads.clear();
    EXPECT_EQ(ok.load(), 6);
    auto requests = server.requests();
    ASSERT_EQ(requests.size(), 6u);
    for (const auto& r : requests) EXPECT_EQ(r.body, "body " + r.target.substr(6));
}
