#pragma once
// A bounded HTTP/1.1 server on 127.0.0.1 for tests of anything that talks HTTP. It listens on a
// port of its own (port 0, chosen by the kernel), answers each request with the next scripted
// reply, keeps a log of the requests exactly as they arrived, and can answer slowly (the body in
// timed pieces) or not at all. Every connection gets one reply and is then closed. Everything it
// does is bounded: request size, concurrent connections, and how long any reply may be held;
// the destructor stops it at once, closing open connections and joining every thread.
#include "platform/http_client.h"

#include <chrono>
#include <condition_variable>
#include <cstddef>
#include <cstdint>
#include <deque>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <thread>
#include <vector>

namespace platform::testing {

class FakeHttpServer {
public:
    static constexpr std::size_t kMaxRequestBytes = std::size_t{32} << 20;
    static constexpr int kMaxConnections = 32;  // concurrent; further ones are closed unanswered
    // Silent and slow replies, and a client that sends its request slowly, end by then.
    static constexpr std::chrono::seconds kMaxHold{30};

    struct Reply {
        int status = 200;
        // Sent as given, after the status line; Content-Length (or Transfer-Encoding: chunked
        // for pieces) and "Connection: close" are added.
        std::vector<http::Header> headers;
        std::string body;
        // Slow mode: the body is sent as these pieces (chunked transfer encoding) instead of
        // `body`, each one after `pieceDelay`.
        std::vector<std::string> pieces;
        std::chrono::milliseconds pieceDelay{0};
        // Waits this long before the status line.
        std::chrono::milliseconds delayBeforeHead{0};
        // Silent mode: reads the request and never answers, until the client goes away or the
        // server stops.
        bool silent = false;
        // These bytes instead of a reply (a malformed answer), then the connection is closed.
        std::optional<std::string> raw;

        static Reply json(int status, std::string body);
        static Reply redirect(int status, std::string location);
    };

    struct RecordedRequest {
        std::string method;
        std::string target;  // as on the request line: path and query
        std::vector<http::Header> headers;
        std::string head;  // the request line and header lines as received, through the blank line
        std::string body;  // as sent (chunked framing undone)

        std::optional<std::string> header(std::string_view name) const;  // ignoring ASCII case
    };

    // Binds 127.0.0.1:0 and starts serving; throws std::system_error when it cannot.
    FakeHttpServer();
    ~FakeHttpServer();
    FakeHttpServer(const FakeHttpServer&) = delete;
    FakeHttpServer& operator=(const FakeHttpServer&) = delete;

    std::uint16_t port() const { return port_; }
    std::string baseURL() const;                 // "http://127.0.0.1:<port>"
    std::string url(std::string_view path) const;  // baseURL() + path

    // Replies are used in order, one per request; with none left, the fallback answers.
    void enqueue(Reply reply);
    void setFallback(Reply reply);  // initially 404 with an empty body

    std::vector<RecordedRequest> requests() const;
    // Waits until at least `count` requests have been read whole.
    bool waitForRequests(std::size_t count, std::chrono::milliseconds timeout) const;

private:
    struct Connection;
    void acceptLoop();
    void serve(int fd);
    bool readRequest(int fd, RecordedRequest& request);
    void answer(int fd, const Reply& reply);
    bool waitReadable(int fd, std::chrono::steady_clock::time_point deadline) const;
    bool pause(std::chrono::milliseconds duration) const;  // false when the server stops
    bool sendAll(int fd, std::string_view bytes) const;
    Reply nextReply();

    int listenFd_ = -1;
    int stopFd_ = -1;  // an eventfd, readable once the server stops
    std::uint16_t port_ = 0;

    mutable std::mutex mutex_;
    mutable std::condition_variable changed_;
    std::deque<Reply> queue_;
    Reply fallback_;
    std::vector<RecordedRequest> requests_;
    std::vector<std::unique_ptr<Connection>> connections_;

    std::thread acceptor_;
};

}  // namespace platform::testing
