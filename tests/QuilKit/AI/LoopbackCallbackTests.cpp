#include "CreditsTestSupport.h"
#include "Platform/testing/raw_socket_client.h"
#include "QuilKit/AI/QuilLoopbackHTTP.h"
#include "QuilKit/AI/QuilPKCECrypto.h"
#include "platform/secure_random.h"

#include <gtest/gtest.h>

#include <cmath>
#include <future>
#include <limits>
#include <set>

using namespace quil;
using namespace std::chrono_literals;
using platform::testing::openDescriptorCount;
using platform::testing::RawSocketClient;
using SteadyClock = std::chrono::steady_clock;

namespace {

constexpr std::string_view kState = "st4te_-OK";

// The error that ends the accept loop, or the code of its hit.
struct LoopEnd {
    std::optional<QuilCreditsError> error;
    std::string code;
};

// One accept loop on its own thread over a fresh listener.
class RunningLoop {
public:
    explicit RunningLoop(double timeoutSeconds = 20, std::stop_token stop = {})
        : listener_(QuilLoopbackHTTP::bindEphemeralLoopback()) {
        end_ = std::async(std::launch::async, [this, timeoutSeconds, stop] {
            LoopEnd end;
            try {
                auto hit = QuilLoopbackHTTP::awaitCallback(listener_, kState, timeoutSeconds, signal_, stop);
                end.code = hit.code;
                // The caller answers on the hit's connection.
                QuilLoopbackHTTP::writeRawResponse(hit.connection, "HTTP/1.1 200 OK\r\nContent-Length: 2\r\n\r\nok");
            } catch (const QuilCreditsError& error) {
                end.error = error;
            }
            return end;
        });
    }
    ~RunningLoop() {
        signal_.cancel();
        if (end_.valid()) end_.wait();
    }

    std::uint16_t port() const { return listener_.port(); }
    QuilLoopbackCancelSignal& signal() { return signal_; }
    // Sends the bytes on a new connection and returns everything the listener answered.
    std::string exchange(std::string_view bytes) {
        RawSocketClient client(port());
        EXPECT_TRUE(client.send(bytes));
        return client.readAll(10s);
    }
    bool ended(std::chrono::milliseconds within) { return end_.wait_for(within) == std::future_status::ready; }
    LoopEnd end() { return end_.get(); }

private:
    platform::loopback::Listener listener_;
    QuilLoopbackCancelSignal signal_;
    std::future<LoopEnd> end_;
};

std::string request(std::string_view target) { return "GET " + std::string(target) + " HTTP/1.1\r\nHost: x\r\n\r\n"; }
std::string callback(std::string_view query) { return request("/?" + std::string(query)); }

class LoopbackCallbackTest : public credits_test::CreditsTest {};

TEST_F(LoopbackCallbackTest, EveryRequestGetsItsAnswerAndOnlyTheRightCallbackEndsTheWait) {
    struct Row {
        const char* what;
        std::string bytes;
        std::string answerStart;  // empty: closed without an answer
        std::string answerHas;
    };
    const std::string verification = "Connection verification failed";
    const Row rows[] = {
        {"favicon", request("/favicon.ico"), "HTTP/1.1 204 No Content\r\nConnection: close\r\n\r\n", ""},
        {"robots", request("/robots.txt"), "HTTP/1.1 204 No Content", ""},
        {"code with another state", callback("code=c1&state=other"), "HTTP/1.1 400 Bad Request", verification},
        {"code without a state", callback("code=c1"), "HTTP/1.1 400 Bad Request", verification},
        {"code with a blank state", callback("code=c1&state=%20%0A"), "HTTP/1.1 400 Bad Request", verification},
        {"state as a longer text", callback("code=c1&state=st4te_-OKx"), "HTTP/1.1 400 Bad Request", verification},
        // Another page must not end the sign-in by sending an error of its own.
        {"error with another state", callback("error=access_denied&state=bad"), "HTTP/1.1 400 Bad Request",
         verification},
        {"error without a state", callback("error=access_denied"), "HTTP/1.1 400 Bad Request", verification},
        {"right state without a code", callback("state=st4te_-OK"), "HTTP/1.1 400 Bad Request",
         "Missing authorization code"},
        {"target that is no path", request("http://evil.example/?code=c"), "HTTP/1.1 400 Bad Request",
         "Invalid request"},
        {"malformed escape", request("/?code=%zz&state=st4te_-OK"), "HTTP/1.1 400 Bad Request", "Invalid request"},
        {"one word", "GET\r\n\r\n", "", ""},
        {"not UTF-8", "GET /\xff\xfe HTTP/1.1\r\n\r\n", "", ""},
        {"nothing at all", "", "", ""},
    };
    RunningLoop loop;
    for (const auto& row : rows) {
        SCOPED_TRACE(row.what);
        RawSocketClient client(loop.port());
        ASSERT_TRUE(client.send(row.bytes));
        client.shutdownWrite();
        const std::string answer = client.readAll(10s);
        if (row.answerStart.empty()) {
            EXPECT_EQ(answer, "");
        } else {
            EXPECT_EQ(answer.substr(0, row.answerStart.size()), row.answerStart) << answer;
            EXPECT_NE(answer.find(row.answerHas), std::string::npos) << answer;
        }
        EXPECT_FALSE(loop.ended(0ms));
    }
    // The amber page for a missing code.
    EXPECT_NE(loop.exchange(callback("state=st4te_-OK&code=")).find("color:#ffb84d"), std::string::npos);

    // A repeated code takes its last value, trimmed; the caller answers on the kept connection.
    EXPECT_EQ(loop.exchange(callback("code=first&state=st4te_-OK&code=%20last%0A&error=")),
              "HTTP/1.1 200 OK\r\nContent-Length: 2\r\n\r\nok");
    ASSERT_TRUE(loop.ended(10s));
    const LoopEnd end = loop.end();
    EXPECT_EQ(end.error, std::nullopt);
    EXPECT_EQ(end.code, "last");
}

TEST_F(LoopbackCallbackTest, PortalErrorsWithTheRightStateEndTheWaitWithTheirText) {
    struct Row {
        const char* query;
        std::string shown;     // escaped on the page
        std::string carried;   // raw in the error
    };
    const Row rows[] = {
        {"error=access_denied&state=st4te_-OK", "access_denied", "access_denied"},
        {"error=x&error_description=&state=st4te_-OK", "", ""},
        {"error=x&code=c&state=st4te_-OK&error_description=%3Cb%3EA%20%26%20%22B%22%27s%3C%2Fb%3E",
         "&lt;b&gt;A &amp; &quot;B&quot;'s&lt;/b&gt;", "<b>A & \"B\"'s</b>"},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.query);
        RunningLoop loop;
        const std::string page = loop.exchange(callback(row.query));
        EXPECT_EQ(page.substr(0, 24), "HTTP/1.1 400 Bad Request");
        EXPECT_NE(page.find("<title>Connection declined</title>"), std::string::npos);
        EXPECT_NE(page.find("margin:0\">" + row.shown + "</p>"), std::string::npos) << page;
        ASSERT_TRUE(loop.ended(10s));
        EXPECT_EQ(loop.end().error, QuilCreditsError::signInFailed(row.carried));
    }
}

TEST_F(LoopbackCallbackTest, PagesFollowTheLanguageAndCarryTheirLength) {
    language::setCurrent(QuilLanguage::tr);
    RunningLoop loop;
    const std::string page = loop.exchange(callback("code=c&state=nope"));
    const auto bodyStart = page.find("\r\n\r\n");
    ASSERT_NE(bodyStart, std::string::npos);
    const std::string body = page.substr(bodyStart + 4);
    EXPECT_NE(page.find("Content-Length: " + std::to_string(body.size()) + "\r\n"), std::string::npos);
    EXPECT_EQ(body.substr(0, 32), "<!doctype html>\n<html lang=\"en\">");
    EXPECT_NE(body.find("<title>Bağlantı doğrulanamadı</title>"), std::string::npos);
    EXPECT_NE(body.find("Güvenlik durumu uyuşmadı."), std::string::npos);
    EXPECT_TRUE(body.ends_with("</p>\n</div>\n</body>\n</html>"));
}

TEST_F(LoopbackCallbackTest, WaitsAreBoundedAndCancellationWakesAtOnce) {
    // A time-out below one second, or no number at all, waits one second.
    for (double timeout : {0.0, -3.0, std::nan("")}) {
        SCOPED_TRACE(timeout);
        const auto started = SteadyClock::now();
        RunningLoop loop(timeout);
        ASSERT_TRUE(loop.ended(10s));
        EXPECT_EQ(loop.end().error, QuilCreditsError::signInTimedOut());
        const auto took = SteadyClock::now() - started;
        EXPECT_GE(took, 900ms);
        EXPECT_LT(took, 5s);
    }

    // A client that dribbles its request line cannot hold the loop past its deadline.
    {
        const auto started = SteadyClock::now();
        RunningLoop loop(1);
        RawSocketClient slow(loop.port());
        ASSERT_TRUE(slow.send("GET /?code=c&state=st4"));
        ASSERT_TRUE(loop.ended(4s));
        EXPECT_EQ(loop.end().error, QuilCreditsError::signInTimedOut());
        EXPECT_LT(SteadyClock::now() - started, 4s);
    }

    // A stop request wakes a loop that waits for a connection, or for a silent client, at once.
    for (bool withSilentClient : {false, true}) {
        SCOPED_TRACE(withSilentClient);
        std::stop_source stop;
        RunningLoop loop(600, stop.get_token());
        std::optional<RawSocketClient> silent;
        if (withSilentClient) silent.emplace(loop.port());
        std::this_thread::sleep_for(200ms);
        const auto asked = SteadyClock::now();
        stop.request_stop();
        ASSERT_TRUE(loop.ended(3s));
        EXPECT_EQ(loop.end().error, QuilCreditsError::signInCancelled());
        EXPECT_LT(SteadyClock::now() - asked, 2s);
    }

    // A signal cancelled before the wait ends it before any connection is taken.
    auto listener = QuilLoopbackHTTP::bindEphemeralLoopback();
    QuilLoopbackCancelSignal signal;
    signal.cancel();
    EXPECT_EQ(credits_test::creditsErrorOf([&] { QuilLoopbackHTTP::blockingAcceptLoop(listener, kState, 60, signal); }),
              QuilCreditsError::signInCancelled());
}

TEST_F(LoopbackCallbackTest, NoDescriptorOutlivesItsOwner) {
    const std::size_t before = openDescriptorCount();
    {
        RunningLoop loop;
        loop.exchange(request("/favicon.ico"));
        loop.exchange(callback("code=c&state=wrong"));
        loop.exchange(callback("code=c&state=st4te_-OK"));
        ASSERT_TRUE(loop.ended(10s));
        EXPECT_EQ(loop.end().code, "c");
    }
    {
        RunningLoop loop(1);
        ASSERT_TRUE(loop.ended(10s));
    }
    EXPECT_EQ(openDescriptorCount(), before);
}

// A source of random bytes that has failed.
struct FailingRandom final : platform::SecureRandom {
    bool fill(void*, std::size_t) override { return false; }
};

TEST(PKCECrypto, ChallengeOfTheStandardsVectorAndTheEmptyText) {
    // RFC 7636, appendix B.
    EXPECT_EQ(QuilPKCECrypto::sha256Base64URL("dBjftJeZ4CVP-mB92K27uhbUJU1p1r_wW1gFWFOEjXk"),
              "E9Melhoa2OwvFrEMTJguCHaoeK1t8URWbuGJSstw-cM");
    EXPECT_EQ(QuilPKCECrypto::sha256Base64URL(""), "47DEQpj8HBSa-_TImW-5JCeuQeRkm5NMpJWZG3hSuFU");
    const unsigned char bytes[] = {0xfb, 0xff, 0xfe};
    EXPECT_EQ(QuilPKCECrypto::base64URL(bytes, 3), "-__-");
    EXPECT_EQ(QuilPKCECrypto::base64URL(bytes, 2), "-_8");
    EXPECT_EQ(QuilPKCECrypto::base64URL(bytes, 1), "-w");
}

TEST(PKCECrypto, RandomTextsAreUrlSafeFreshAndNeverWeak) {
    const std::pair<std::size_t, std::size_t> lengths[] = {{0, 0}, {16, 22}, {32, 43}};
    for (const auto& [bytes, characters] : lengths) EXPECT_EQ(QuilPKCECrypto::randomBase64URL(bytes).size(), characters);
    std::set<std::string> drawn;
    for (int i = 0; i < 50; ++i) {
        const std::string text = QuilPKCECrypto::randomBase64URL(32);
        EXPECT_EQ(text.find_first_not_of("ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789-_"),
                  std::string::npos);
        drawn.insert(text);
    }
    EXPECT_EQ(drawn.size(), 50u);

    FailingRandom failing;
    platform::ScopedOverride<platform::SecureRandom> broken(failing);
    auto error = credits_test::creditsErrorOf([] { QuilPKCECrypto::randomBase64URL(16); });
    ASSERT_TRUE(error);
    EXPECT_EQ(error->kind(), QuilCreditsError::Case::signInFailed);
}

}  // namespace
