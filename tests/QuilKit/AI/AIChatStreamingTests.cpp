/*
 * Covers the streaming side of the chat client and the QuilAIChatStream queue underneath it.
 * Client tests feed newline-delimited JSON or server-sent-event bodies through the fake server,
 * then read the stream piece by piece. They check which lines yield text, which end the read
 * early, which become errors, and when a credits balance is reported. Timing checks use trickling
 * replies that would take about ten seconds, so finishing in under five seconds shows the client
 * stopped reading by itself. The last two tests drive QuilAIChatStream directly with a producer
 * callback, checking its limits on unread pieces and bytes and how cancel reaches the producer's
 * stop token.
 */
#include "AIChatTestSupport.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>

using namespace quil;
using namespace std::chrono_literals;
using ai_chat_test::ChatClientTest;
using ai_chat_test::clientErrorOf;
using ai_chat_test::collect;
using ai_chat_test::pieces;
using credits_test::reply;
using platform::http::HttpError;
using platform::testing::FakeHttpServer;
using Reply = FakeHttpServer::Reply;
using Pieces = std::vector<std::string>;

namespace {

// Frames one payload as an SSE event: a data line followed by the blank line that ends the event.
std::string sse(const std::string& payload) { return "data: " + payload + "\n\n"; }

// A reply that sends `first` at once and then trickles filler for ~10 s, so a reader that does not
// stop by itself would take that long.
Reply trickling(std::string first, const std::string& filler) {
    Reply r;
    // The first piece goes out at once, so its content can be read before the delayed filler
    // begins.
    r.pieces.push_back(std::move(first));
    for (int i = 0; i < 50; ++i) r.pieces.push_back(filler);
    r.pieceDelay = 200ms;
    return r;
}

// Returns the kind of the HttpError the call throws. If nothing is thrown, it records a failure
// and returns invalidRequest, a kind no caller here expects, so the caller's comparison fails too.
HttpError::Kind httpErrorKindOf(const std::function<void()>& call) {
    try {
        call();
    } catch (const HttpError& error) {
        return error.kind();
    }
    ADD_FAILURE() << "no HttpError was thrown";
    return HttpError::Kind::invalidRequest;
}

// Lines with empty content, non-JSON lines and blank lines yield nothing. A response member counts
// as text just like message.content, and done:true stops the read, so none of the trickled filler
// is ever seen.
TEST_F(ChatClientTest, OllamaDoneEndsTheReadAtOnce) {
    const std::string lines = R"({"message":{"content":"H"},"done":false})" "\n"
                              R"({"message":{"content":""},"done":false})" "\n"
                              "not json\n\n"
                              R"({"response":"i","done":true})" "\n";
    server.enqueue(trickling(lines, R"({"message":{"content":"never"},"done":false})" "\n"));
    const auto started = std::chrono::steady_clock::now();
    EXPECT_EQ(pieces(client.completeStreaming("s", "u", config(QuilAIProvider::ollamaLocal), {})), (Pieces{"H", "i"}));
    // The client closed the connection instead of reading the rest of the body.
    EXPECT_LT(std::chrono::steady_clock::now() - started, 5s);
}

// Comment, event, id and retry lines and a line with no field are skipped. data: is accepted with
// or without a space, a CRLF ending is accepted, and the text keeps its leading blank. A role-only
// delta and non-JSON data yield nothing, a bare JSON line without a data: prefix still counts, and
// [DONE] ends the stream so the later chunk is dropped.
TEST_F(ChatClientTest, ServerSentEventLines) {
    const std::string body = ": keep-alive\n"
                             "event: message\n"
                             "id: 7\n"
                             "retry: 1000\n"
                             "garbage line\n"
                             "data:{\"choices\":[{\"delta\":{\"content\":\" a\"}}]}\r\n\r\n" +
                             sse(R"({"choices":[{"delta":{"role":"assistant"}}]})") + "data: not json\n" +
                             R"({"choices":[{"delta":{"content":"b "}}]})" "\n" + "data:[DONE]\n" +
                             sse(R"({"choices":[{"delta":{"content":"after the end"}}]})");
    server.enqueue(reply(200, body));
    EXPECT_EQ(pieces(client.completeStreaming("s", "u", config(QuilAIProvider::openAI), {})), (Pieces{" a", "b "}));

    // "[DONE]" after a blank ends the read too, however much follows.
    server.enqueue(trickling(sse(R"({"choices":[{"delta":{"content":"x"}}]})") + "data: [DONE]\n", sse("{}")));
    const auto started = std::chrono::steady_clock::now();
    EXPECT_EQ(collect(client.completeStreaming("s", "u", config(QuilAIProvider::openAI), {})), "x");
    EXPECT_LT(std::chrono::steady_clock::now() - started, 5s);
}

// Every row is followed by a chunk holding a single dot, so a row that yields nothing must still
// let the stream go on. Unlike complete, the text parts of an array are joined with no separator,
// giving "ab".
TEST_F(ChatClientTest, StreamDeltaTable) {
    struct Row {
        const char* chunk;
        Pieces expected;
    };
    const Row rows[] = {
        {R"({"choices":[{"delta":{"content":" leading blank"}}]})", {" leading blank"}},
        {R"({"choices":[{"delta":{"content":[{"text":"a"},{"type":"x"},{"text":"b"}]}}]})", {"ab"}},
        // Parts without text give nothing, and the message is not looked at then.
        {R"({"choices":[{"delta":{"content":[{"type":"x"}]},"message":{"content":"no"}}]})", {}},
        {R"({"choices":[{"delta":{"content":null},"message":{"content":"from message"}}]})", {"from message"}},
        {R"({"choices":[{"text":"older shape"}]})", {"older shape"}},
        {R"({"choices":[{"text":5}]})", {}},
        {R"({"choices":[]})", {}},
        {R"({"choices":["x"]})", {}},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.chunk);
        server.enqueue(reply(200, sse(row.chunk) + sse(R"({"choices":[{"delta":{"content":"."}}]})")));
        Pieces expected = row.expected;
        expected.push_back(".");
        EXPECT_EQ(pieces(client.completeStreaming("s", "u", config(QuilAIProvider::openAI), {})), expected);
    }
}

// Rows either end with no text at all, giving emptyResponse, or carry an error member, which
// becomes httpError with status 200 and that message. Text delivered before the error stays
// delivered, and text after the error is never read.
TEST_F(ChatClientTest, StreamEndsWithoutTextOrWithAnErrorChunk) {
    struct Row {
        const char* what;
        QuilAIProvider provider;
        std::string body;
        Pieces before;
        QuilAIClientError expected;
    };
    const Row rows[] = {
        {"[DONE] alone", QuilAIProvider::openAI, "data: [DONE]\n", {}, QuilAIClientError::emptyResponse()},
        {"an empty body", QuilAIProvider::openAI, "", {}, QuilAIClientError::emptyResponse()},
        {"Ollama done without text", QuilAIProvider::ollamaLocal, R"({"message":{"content":""},"done":true})",
         {}, QuilAIClientError::emptyResponse()},
        {"an error object mid-stream", QuilAIProvider::openAI,
         sse(R"({"choices":[{"delta":{"content":"par"}}]})") +
             sse(R"({"error":{"message":"Upstream overloaded","type":"server_error"}})") +
             sse(R"({"choices":[{"delta":{"content":"tial"}}]})"),
         {"par"}, QuilAIClientError::httpError(200, "Upstream overloaded")},
        {"Ollama's error line", QuilAIProvider::ollamaLocal, R"({"error":"model not found"})" "\n", {},
         QuilAIClientError::httpError(200, "model not found")},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.what);
        server.enqueue(reply(200, row.body));
        auto stream = client.completeStreaming("s", "u", config(row.provider), "key");
        Pieces got;
        // Reads until the stream ends or throws, keeping the pieces that arrived before any error.
        const auto error = clientErrorOf([&] {
            while (auto piece = stream.next()) got.push_back(*piece);
        });
        EXPECT_EQ(got, row.before);
        EXPECT_EQ(error, row.expected);
        // The error is reported once; the stream is over after it.
        EXPECT_EQ(stream.next(), std::nullopt);
    }
}

TEST_F(ChatClientTest, FailedStatusReadsOnlyTheStartOfTheBody) {
    // Within the first 8 KiB the body is only blanks; read whole it would name its message.
    server.enqueue(reply(401, std::string(9000, ' ') + R"({"message":"too late"})"));
    EXPECT_EQ(clientErrorOf([&] { collect(client.completeStreaming("s", "u", config(QuilAIProvider::openAI), "k")); }),
              QuilAIClientError::httpError(401, ""));

    // A short body with the same status is read in full, and its error.message is used.
    server.enqueue(reply(401, R"({"error":{"message":"Invalid key"}})"));
    EXPECT_EQ(clientErrorOf([&] { collect(client.completeStreaming("s", "u", config(QuilAIProvider::openAI), "k")); }),
              QuilAIClientError::httpError(401, "Invalid key"));

    ASSERT_TRUE(manager.saveToken("tok"));
    // A streaming 402 is classified like one from complete: the budget code gives the app and no
    // message, and no balance is reported.
    server.enqueue(reply(402, R"({"error":{"code":"app_budget_exceeded","app":"Hivelo"}})"));
    EXPECT_EQ(
        clientErrorOf([&] { collect(client.completeStreaming("s", "u", config(QuilAIProvider::nivaroCredits), {})); }),
        QuilAIClientError::appBudgetExceeded("Hivelo", std::nullopt));
    EXPECT_TRUE(billing().empty());
}

// Across chunks the credits figure goes from 9.5 to 9.25, the second given as a string, and the
// body figure overrides the header's 10.
TEST_F(ChatClientTest, StreamBillingIsReportedOnceAtANormalEnd) {
    ASSERT_TRUE(manager.saveToken("tok"));
    Reply r = reply(200, sse(R"({"choices":[{"delta":{"content":"a"}}],"nivaro_billing":{"credits_available":9.5}})") +
                             sse(R"({"choices":[{"delta":{"content":"b"}}]})") +
                             sse(R"({"nivaro_billing":{"credits_available":"9.25"}})") + "data: [DONE]\n");
    r.headers = {{"X-Nivaro-Credits-Available", "10"}, {"X-Nivaro-Available-Usd", "0.01"}};
    server.enqueue(r);
    auto stream = client.completeStreaming("s", "u", config(QuilAIProvider::nivaroCredits), {});
    EXPECT_EQ(stream.next(), "a");
    EXPECT_EQ(stream.next(), "b");
    // [DONE] ends the stream on the third call, and billing is checked only after that end.
    EXPECT_EQ(stream.next(), std::nullopt);
    // Applied before the end was seen: the latest credits figure, the header's dollars.
    EXPECT_EQ(billing(), (std::vector<QuilAIBillingBalance>{{0.01, 9.25}}));

    // Without a dollar header there is no dollar figure.
    billed.clear();
    Reply credits = reply(200, sse(R"({"choices":[{"delta":{"content":"a"}}]})"));
    credits.headers = {{"X-Nivaro-Credits-Available", "10"}};
    server.enqueue(credits);
    // With no dollar header and no billing member, the credits header alone supplies the balance.
    EXPECT_EQ(collect(client.completeStreaming("s", "u", config(QuilAIProvider::nivaroCredits), {})), "a");
    EXPECT_EQ(billing(), (std::vector<QuilAIBillingBalance>{{std::nullopt, 10}}));
}

// The raw reply promises 100000 body bytes but sends only one event before the connection ends.
// The second next therefore throws connectionLost, and the 9.5 seen in the body is never reported.
TEST_F(ChatClientTest, CutStreamReportsNoBilling) {
    ASSERT_TRUE(manager.saveToken("tok"));
    Reply cut;
    cut.raw = "HTTP/1.1 200 OK\r\nContent-Type: text/event-stream\r\nX-Nivaro-Credits-Available: 10\r\n"
              "Content-Length: 100000\r\n\r\n" +
              sse(R"({"choices":[{"delta":{"content":"a"}}],"nivaro_billing":{"credits_available":9.5}})");
    server.enqueue(cut);
    auto stream = client.completeStreaming("s", "u", config(QuilAIProvider::nivaroCredits), {});
    EXPECT_EQ(stream.next(), "a");
    EXPECT_EQ(httpErrorKindOf([&] { stream.next(); }), HttpError::Kind::connectionLost);
    EXPECT_TRUE(billing().empty());

    // Billing never comes from an OpenAI-compatible stream.
    Reply r = reply(200, sse(R"({"choices":[{"delta":{"content":"a"}}],"nivaro_billing":{"credits_available":1}})"));
    r.headers = {{"X-Nivaro-Credits-Available", "10"}};
    server.enqueue(r);
    EXPECT_EQ(collect(client.completeStreaming("s", "u", config(QuilAIProvider::openAI), "k")), "a");
    EXPECT_TRUE(billing().empty());
}

// Every row carries a billing figure and billing headers yet ends in an error, and none may report
// a balance. A chunk holding only a role counts as no text.
TEST_F(ChatClientTest, ACreditsStreamThatEndsWithAnErrorReportsNoBilling) {
    ASSERT_TRUE(manager.saveToken("tok"));
    const std::string billingChunk = sse(R"({"choices":[{"delta":{"role":"assistant"}}],"nivaro_billing":{"credits_available":9.5}})");
    struct Row {
        const char* what;
        std::string body;
        QuilAIClientError expected;
    };
    const Row rows[] = {
        {"no text before the end", billingChunk + "data: [DONE]\n", QuilAIClientError::emptyResponse()},
        {"no text and no end marker", billingChunk, QuilAIClientError::emptyResponse()},
        {"an error object", billingChunk + sse(R"({"error":{"message":"Upstream overloaded"}})"),
         QuilAIClientError::httpError(200, "Upstream overloaded")},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.what);
        billed.clear();
        Reply r = reply(200, row.body);
        r.headers = {{"X-Nivaro-Credits-Available", "10"}, {"X-Nivaro-Available-Usd", "0.01"}};
        server.enqueue(r);
        EXPECT_EQ(clientErrorOf([&] { collect(client.completeStreaming("s", "u", config(QuilAIProvider::nivaroCredits), {})); }),
                  row.expected);
        EXPECT_TRUE(billing().empty());
    }
}

// The stream is destroyed after one piece of a ten-second trickle. Finishing in under 5 s shows
// that destruction cancels the request rather than draining it.
TEST_F(ChatClientTest, ConsumerThatStopsCancelsTheRequest) {
    server.enqueue(trickling(sse(R"({"choices":[{"delta":{"content":"first"}}]})"),
                             sse(R"({"choices":[{"delta":{"content":"more"}}]})")));
    const auto started = std::chrono::steady_clock::now();
    {
        auto stream = client.completeStreaming("s", "u", config(QuilAIProvider::openAI), "k");
        EXPECT_EQ(stream.next(), "first");
    }  // leaving the loop: the stream goes, and waits for its producer
    EXPECT_LT(std::chrono::steady_clock::now() - started, 5s);

    // An explicit cancel ends the stream without an error.
    Reply silent;
    silent.silent = true;
    server.enqueue(silent);
    auto stream = client.completeStreaming("s", "u", config(QuilAIProvider::openAI), "k");
    // The trickled request above plus this silent one make two, so the wait confirms the silent
    // request is in flight before the cancel.
    ASSERT_TRUE(server.waitForRequests(2, 10s));
    // The 50 ms delay lets next block first, so the cancel has to wake a reader that is already
    // waiting.
    std::jthread canceller([&] {
        std::this_thread::sleep_for(50ms);
        stream.cancel();
    });
    EXPECT_EQ(stream.next(), std::nullopt);  // wakes a reader that waits
    EXPECT_LT(std::chrono::steady_clock::now() - started, 10s);
}

TEST_F(ChatClientTest, OverlongStreamedLineEndsTheStream) {
    const std::string longLine = "data: {\"choices\":[{\"delta\":{\"content\":\"" +
                                 std::string(QuilAIClient::maxStreamLineBytes, 'x') + "\"}}]}";
    // One body ends on the overlong line without a newline and one with it, so the limit applies
    // both to a line cut off by the end of the body and to a finished line. The piece before it
    // still arrives in both cases.
    for (const std::string& body : {sse(R"({"choices":[{"delta":{"content":"ok"}}]})") + longLine,
                                    sse(R"({"choices":[{"delta":{"content":"ok"}}]})") + longLine + "\n"}) {
        server.enqueue(reply(200, body));
        auto stream = client.completeStreaming("s", "u", config(QuilAIProvider::openAI), "k");
        EXPECT_EQ(stream.next(), "ok");
        EXPECT_EQ(httpErrorKindOf([&] { stream.next(); }), HttpError::Kind::responseTooLarge);
    }
    // A line just within the limit is read.
    const std::string fits(QuilAIClient::maxStreamLineBytes - 60, 'y');
    server.enqueue(reply(200, sse(R"({"choices":[{"delta":{"content":")" + fits + R"("}}]})")));
    EXPECT_EQ(collect(client.completeStreaming("s", "u", config(QuilAIProvider::openAI), "k")), fits);
}

// The producer tries to write one piece more than maxUnreadPieces while nothing is being read.
// yield refuses the extra piece, and the reader then gets exactly maxUnreadPieces before next
// throws responseTooLarge for the refusal.
TEST(AIChatStream, UnreadPiecesAreBounded) {
    std::atomic<std::size_t> accepted{0};
    std::atomic<bool> refused{false};
    QuilAIChatStream stream([&](std::stop_token, QuilAIChatStream::Writer& out) {
        for (std::size_t i = 0; i <= QuilAIChatStream::maxUnreadPieces; ++i) {
            if (!out.yield("p")) {
                refused = true;
                return;
            }
            ++accepted;
        }
    });
    std::size_t read = 0;
    // kind starts as invalidRequest, so a read loop that ends without throwing fails the check
    // below.
    HttpError::Kind kind = HttpError::Kind::invalidRequest;
    // The reader waits until the writer is done, so nothing is taken while it writes.
    while (!refused) std::this_thread::sleep_for(1ms);
    try {
        while (stream.next()) ++read;
    } catch (const HttpError& error) {
        kind = error.kind();
    }
    EXPECT_TRUE(refused);
    EXPECT_EQ(read, QuilAIChatStream::maxUnreadPieces);
    EXPECT_EQ(kind, HttpError::Kind::responseTooLarge);

    // The byte bound too: one piece beyond it is refused outright. Again the reader waits for
    // the writer, or a piece taken early would make room for the next.
    std::atomic<bool> written{false};
    QuilAIChatStream big([&](std::stop_token, QuilAIChatStream::Writer& out) {
        // maxUnreadBytes - 1 bytes fit, but two more would make maxUnreadBytes + 1, so the second
        // yield fails and the writer reports that the stream has ended.
        EXPECT_TRUE(out.yield(std::string(QuilAIChatStream::maxUnreadBytes - 1, 'a')));
        EXPECT_FALSE(out.yield("bc"));
        EXPECT_TRUE(out.ended());
        written = true;
    });
    while (!written) std::this_thread::sleep_for(1ms);
    EXPECT_EQ(big.next()->size(), QuilAIChatStream::maxUnreadBytes - 1);
    EXPECT_THROW(big.next(), HttpError);
}

TEST(AIChatStream, CancelStopsTheProducer) {
    std::atomic<bool> sawStop{false};
    // The producer yields once and then spins until its stop token fires. cancel requests that
    // stop and makes next return nullopt, so the exception thrown afterwards never reaches the
    // reader.
    auto stream = std::make_unique<QuilAIChatStream>([&](std::stop_token stop, QuilAIChatStream::Writer& out) {
        out.yield("one");
        while (!stop.stop_requested()) std::this_thread::sleep_for(1ms);
        sawStop = true;
        throw std::runtime_error("stopped");  // after a cancel this is no error of the stream
    });
    EXPECT_EQ(stream->next(), "one");
    stream->cancel();
    EXPECT_EQ(stream->next(), std::nullopt);
    stream.reset();  // joins the producer
    EXPECT_TRUE(sawStop);
}

}  // namespace
