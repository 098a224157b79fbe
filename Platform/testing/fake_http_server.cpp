#include "Platform/testing/fake_http_server.h"

#include <algorithm>
#include <arpa/inet.h>
#include <atomic>
#include <cctype>
#include <cerrno>
#include <cstring>
#include <netinet/in.h>
#include <poll.h>
#include <sys/eventfd.h>
#include <sys/socket.h>
#include <system_error>
#include <unistd.h>

namespace platform::testing {

namespace {

using Clock = std::chrono::steady_clock;

// Cap on the request head; a head that grows past it without its blank line drops the connection.
constexpr std::size_t kMaxHeadBytes = 64 * 1024;

bool equalsIgnoringCase(std::string_view a, std::string_view b) {
    return a.size() == b.size() && std::equal(a.begin(), a.end(), b.begin(), [](char x, char y) {
               return std::tolower(static_cast<unsigned char>(x)) == std::tolower(static_cast<unsigned char>(y));
           });
}

// Unknown codes get a generic phrase, so the status line stays well-formed.
std::string_view reasonPhrase(int status) {
    switch (status) {
        case 200: return "OK";
        case 201: return "Created";
        case 204: return "No Content";
        case 301: return "Moved Permanently";
        case 302: return "Found";
        case 303: return "See Other";
        case 307: return "Temporary Redirect";
        case 308: return "Permanent Redirect";
        case 400: return "Bad Request";
        case 401: return "Unauthorized";
        case 403: return "Forbidden";
        case 404: return "Not Found";
        case 413: return "Content Too Large";
        case 422: return "Unprocessable Content";
        case 429: return "Too Many Requests";
        case 500: return "Internal Server Error";
        case 502: return "Bad Gateway";
        case 503: return "Service Unavailable";
        default: return "Status";
    }
}

// Strips only spaces and tabs; an all-blank value gives an empty string.
std::string trimmed(std::string_view s) {
    auto first = s.find_first_not_of(" \t");
    if (first == std::string_view::npos) return {};
    auto last = s.find_last_not_of(" \t");
    return std::string(s.substr(first, last - first + 1));
}

}  // namespace

// The connection thread sets finished after serving, so the acceptor can join it without blocking
// and close fd.
struct FakeHttpServer::Connection {
    int fd = -1;
    std::atomic<bool> finished{false};
    std::thread thread;
};

FakeHttpServer::Reply FakeHttpServer::Reply::json(int status, std::string body) {
    Reply reply;
    reply.status = status;
    reply.headers = {{"Content-Type", "application/json"}};
    reply.body = std::move(body);
    return reply;
}

FakeHttpServer::Reply FakeHttpServer::Reply::redirect(int status, std::string location) {
    Reply reply;
    reply.status = status;
    reply.headers = {{"Location", std::move(location)}};
    return reply;
}

// Names match case-insensitively; among repeated headers the first wins, and an absent one gives
// nullopt.
std::optional<std::string> FakeHttpServer::RecordedRequest::header(std::string_view name) const {
    for (const auto& h : headers)
        if (equalsIgnoringCase(h.name, name)) return h.value;
    return std::nullopt;
}

FakeHttpServer::FakeHttpServer() {
    fallback_.status = 404;
    // One write to this eventfd in the destructor wakes the acceptor and every connection thread
    // polling it.
    stopFd_ = eventfd(0, EFD_CLOEXEC | EFD_NONBLOCK);
    if (stopFd_ < 0) throw std::system_error(errno, std::generic_category(), "eventfd");
    listenFd_ = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC | SOCK_NONBLOCK, 0);
    if (listenFd_ < 0) {
        int error = errno;
        ::close(stopFd_);
        throw std::system_error(error, std::generic_category(), "socket");
    }
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    // Port 0 lets the kernel pick a free port, which getsockname reads back.
    address.sin_port = 0;
    socklen_t length = sizeof(address);
    if (bind(listenFd_, reinterpret_cast<sockaddr*>(&address), sizeof(address)) != 0 || listen(listenFd_, 16) != 0 ||
        getsockname(listenFd_, reinterpret_cast<sockaddr*>(&address), &length) != 0) {
        // The destructor does not run after a throw, so the descriptors opened so far are closed
        // here.
        int error = errno;
        ::close(listenFd_);
        ::close(stopFd_);
        throw std::system_error(error, std::generic_category(), "cannot listen on 127.0.0.1");
    }
    port_ = ntohs(address.sin_port);
    acceptor_ = std::thread([this] { acceptLoop(); });
}

FakeHttpServer::~FakeHttpServer() {
    std::uint64_t one = 1;
    (void)!::write(stopFd_, &one, sizeof(one));
    // With the acceptor joined first, no connection can be added after the list is taken.
    if (acceptor_.joinable()) acceptor_.join();
    std::vector<std::unique_ptr<Connection>> connections;
    {
        std::lock_guard lock(mutex_);
        connections.swap(connections_);
    }
    // Joined outside the lock, since connection threads take mutex_ to record requests and take
    // replies.
    for (auto& c : connections) {
        if (c->thread.joinable()) c->thread.join();
        ::close(c->fd);
    }
    ::close(listenFd_);
    ::close(stopFd_);
}

std::string FakeHttpServer::baseURL() const { return "http://127.0.0.1:" + std::to_string(port_); }

// The path is appended unchanged, e.g. url("/a") gives the base URL followed by /a.
std::string FakeHttpServer::url(std::string_view path) const { return baseURL() + std::string(path); }

void FakeHttpServer::enqueue(Reply reply) {
    std::lock_guard lock(mutex_);
    queue_.push_back(std::move(reply));
}

void FakeHttpServer::setFallback(Reply reply) {
    std::lock_guard lock(mutex_);
    fallback_ = std::move(reply);
}

std::vector<FakeHttpServer::RecordedRequest> FakeHttpServer::requests() const {
    std::lock_guard lock(mutex_);
    return requests_;
}

bool FakeHttpServer::waitForRequests(std::size_t count, std::chrono::milliseconds timeout) const {
    std::unique_lock lock(mutex_);
    // Counts every request recorded since the server started; false when the timeout passes first.
    return changed_.wait_for(lock, timeout, [&] { return requests_.size() >= count; });
}

FakeHttpServer::Reply FakeHttpServer::nextReply() {
    std::lock_guard lock(mutex_);
    // Queued replies go out in order, each once; with the queue empty every request gets a copy of
    // the fallback.
    if (queue_.empty()) return fallback_;
    Reply reply = std::move(queue_.front());
    queue_.pop_front();
    return reply;
}

void FakeHttpServer::acceptLoop() {
    for (;;) {
        pollfd fds[2] = {{listenFd_, POLLIN, 0}, {stopFd_, POLLIN, 0}};
        if (poll(fds, 2, -1) < 0) {
            if (errno == EINTR) continue;
            return;
        }
        // A readable stopFd_ ends the loop even when a client is also waiting.
        if (fds[1].revents) return;
        int fd = accept4(listenFd_, nullptr, nullptr, SOCK_CLOEXEC | SOCK_NONBLOCK);
        if (fd < 0) continue;
        std::lock_guard lock(mutex_);
        // Finished connections are joined here, so the list stays as short as the live ones.
        std::erase_if(connections_, [](const std::unique_ptr<Connection>& c) {
            if (!c->finished.load()) return false;
            c->thread.join();
            ::close(c->fd);
            return true;
        });
        // While kMaxConnections connections are live, new ones are closed unanswered.
        if (connections_.size() >= static_cast<std::size_t>(kMaxConnections)) {
            ::close(fd);
            continue;
        }
        auto connection = std::make_unique<Connection>();
        connection->fd = fd;
        Connection* c = connection.get();
        // The Connection lives in its own heap allocation and stays listed until joined, so c
        // stays valid as the list grows; shutdown tells the client no more data follows, and the
        // fd is closed later by the reaper or the destructor.
        connection->thread = std::thread([this, c] {
            serve(c->fd);
            ::shutdown(c->fd, SHUT_RDWR);
            c->finished.store(true);
        });
        connections_.push_back(std::move(connection));
    }
}

bool FakeHttpServer::waitReadable(int fd, Clock::time_point deadline) const {
    for (;;) {
        auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Clock::now()).count();
        // Less than a millisecond left truncates to zero and counts as expired.
        if (left <= 0) return false;
        pollfd fds[2] = {{fd, POLLIN, 0}, {stopFd_, POLLIN, 0}};
        int n = poll(fds, 2, static_cast<int>(left));
        if (n < 0 && errno == EINTR) continue;
        // False on timeout, poll error or stop; a peer that hung up also counts as readable, and
        // recv then returns 0.
        if (n <= 0 || fds[1].revents) return false;
        return true;
    }
}

bool FakeHttpServer::pause(std::chrono::milliseconds duration) const {
    // False only when stop is signalled or poll fails; every wait is capped at kMaxHold.
    if (duration.count() <= 0) return true;
    pollfd fd{stopFd_, POLLIN, 0};
    auto deadline = Clock::now() + std::min<std::chrono::milliseconds>(duration, kMaxHold);
    for (;;) {
        auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Clock::now()).count();
        if (left <= 0) return true;
        int n = poll(&fd, 1, static_cast<int>(left));
        if (n < 0 && errno == EINTR) continue;
        return n == 0;
    }
}

bool FakeHttpServer::sendAll(int fd, std::string_view bytes) const {
    auto deadline = Clock::now() + kMaxHold;
    while (!bytes.empty()) {
        // MSG_NOSIGNAL turns a closed peer into an error return instead of SIGPIPE.
        ssize_t n = ::send(fd, bytes.data(), bytes.size(), MSG_NOSIGNAL);
        if (n > 0) {
            bytes.remove_prefix(static_cast<std::size_t>(n));
            continue;
        }
        if (n < 0 && errno == EINTR) continue;
        // The socket is non-blocking, so a full buffer waits for POLLOUT, with one kMaxHold
        // deadline covering the whole send.
        if (n < 0 && (errno == EAGAIN || errno == EWOULDBLOCK)) {
            pollfd fds[2] = {{fd, POLLOUT, 0}, {stopFd_, POLLIN, 0}};
            auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Clock::now()).count();
            if (left <= 0 || poll(fds, 2, static_cast<int>(left)) <= 0 || fds[1].revents) return false;
            continue;
        }
        return false;
    }
    return true;
}

bool FakeHttpServer::readRequest(int fd, RecordedRequest& request) {
    const auto deadline = Clock::now() + kMaxHold;
    std::string data;
    // Appends one read to data: true to go on (also after EAGAIN or EINTR), false on close, error,
    // timeout, stop or passing kMaxRequestBytes.
    auto fill = [&]() -> bool {
        if (!waitReadable(fd, deadline)) return false;
        char buffer[65536];
        ssize_t n = ::recv(fd, buffer, sizeof(buffer), 0);
        if (n < 0 && (errno == EAGAIN || errno == EINTR)) return true;
        if (n <= 0) return false;
        data.append(buffer, static_cast<std::size_t>(n));
        return data.size() <= kMaxRequestBytes;
    };

    std::size_t headEnd;
    while ((headEnd = data.find("\r\n\r\n")) == std::string::npos) {
        if (data.size() > kMaxHeadBytes || !fill()) return false;
        // Not a request line (a TLS hello, say): answered as a plain HTTP server would.
        if (!data.empty() && (data[0] < 'A' || data[0] > 'Z')) {
            sendAll(fd, "HTTP/1.1 400 Bad Request\r\nContent-Length: 0\r\nConnection: close\r\n\r\n");
            return false;
        }
    }
    request.head = data.substr(0, headEnd + 4);
    std::string_view head(request.head);
    auto lineEnd = head.find("\r\n");
    std::string_view requestLine = head.substr(0, lineEnd);
    // The first and last spaces split the line, so "GET /a b HTTP/1.1" gives method GET and target
    // "/a b"; a line with one space fails.
    auto s1 = requestLine.find(' '), s2 = requestLine.rfind(' ');
    if (s1 == std::string_view::npos || s2 == s1) return false;
    request.method = std::string(requestLine.substr(0, s1));
    request.target = std::string(requestLine.substr(s1 + 1, s2 - s1 - 1));
    for (std::size_t at = lineEnd + 2; at < headEnd;) {
        auto end = head.find("\r\n", at);
        std::string_view line = head.substr(at, end - at);
        at = end + 2;
        auto colon = line.find(':');
        // Lines without a colon are skipped; names are kept as sent and values trimmed.
        if (colon == std::string_view::npos) continue;
        request.headers.push_back({std::string(line.substr(0, colon)), trimmed(line.substr(colon + 1))});
    }

    // Bytes read past the head start the body; fill() grows data, and each new tail is appended to
    // rest.
    std::string rest = data.substr(headEnd + 4);
    auto chunked = request.header("Transfer-Encoding");
    if (chunked && equalsIgnoringCase(trimmed(*chunked), "chunked")) {
        // Size line, data, CRLF; a zero size (and the trailer's blank line) ends the body.
        std::size_t at = 0;
        for (;;) {
            std::size_t sizeEnd;
            while ((sizeEnd = rest.find("\r\n", at)) == std::string::npos) {
                std::size_t before = data.size();
                if (!fill()) return false;
                rest += data.substr(before);
            }
            // strtoull stops at a chunk extension's ';'. E.g. for 5\r\nhello\r\n0\r\n\r\n: size 5
            // with sizeEnd 1 waits for 10 bytes and adds hello, at becomes 10, then size 0 waits
            // for 15 bytes and ends.
            std::size_t size = std::strtoull(rest.substr(at, sizeEnd - at).c_str(), nullptr, 16);
            if (size > kMaxRequestBytes) return false;
            while (rest.size() < sizeEnd + 2 + size + 2) {
                std::size_t before = data.size();
                if (!fill()) return false;
                rest += data.substr(before);
            }
            if (size == 0) break;
            request.body += rest.substr(sizeEnd + 2, size);
            at = sizeEnd + 2 + size + 2;
        }
        return true;
    }
    std::size_t length = 0;
    // A missing or non-numeric Content-Length gives an empty body; bytes past the length are
    // dropped, as each connection serves one request.
    if (auto cl = request.header("Content-Length")) length = std::strtoull(cl->c_str(), nullptr, 10);
    if (length > kMaxRequestBytes) return false;
    while (rest.size() < length) {
        std::size_t before = data.size();
        if (!fill()) return false;
        rest += data.substr(before);
    }
    request.body = rest.substr(0, length);
    return true;
}

void FakeHttpServer::serve(int fd) {
    RecordedRequest request;
    // An unreadable request is neither recorded nor answered, so the reply queue is untouched.
    if (!readRequest(fd, request)) return;
    {
        std::lock_guard lock(mutex_);
        // Recorded before answering, so waitForRequests sees it even when the reply is silent or
        // delayed; waiters are notified after unlocking.
        requests_.push_back(request);
    }
    changed_.notify_all();
    answer(fd, nextReply());
}

void FakeHttpServer::answer(int fd, const Reply& reply) {
    // Sends nothing; whatever the client sends is read and discarded, and the hold ends on close,
    // read error, stop or kMaxHold.
    if (reply.silent) {
        // Holds the connection until the client leaves (readable with nothing to read) or stops.
        const auto deadline = Clock::now() + kMaxHold;
        while (waitReadable(fd, deadline)) {
            char buffer[4096];
            ssize_t n = ::recv(fd, buffer, sizeof(buffer), 0);
            if (n == 0 || (n < 0 && errno != EAGAIN && errno != EINTR)) return;
        }
        return;
    }
    if (!pause(reply.delayBeforeHead)) return;
    // Raw bytes go out exactly as given, with no head added.
    if (reply.raw) {
        sendAll(fd, *reply.raw);
        return;
    }
    std::string head = "HTTP/1.1 " + std::to_string(reply.status) + " " + std::string(reasonPhrase(reply.status)) + "\r\n";
    for (const auto& h : reply.headers) head += h.name + ": " + h.value + "\r\n";
    // With pieces the body field is not sent and the response is chunked; otherwise Content-Length
    // is the body's size.
    const bool slow = !reply.pieces.empty();
    head += slow ? "Transfer-Encoding: chunked\r\n" : "Content-Length: " + std::to_string(reply.body.size()) + "\r\n";
    head += "Connection: close\r\n\r\n";
    if (!slow) {
        sendAll(fd, head + reply.body);
        return;
    }
    if (!sendAll(fd, head)) return;
    char size[32];
    for (const auto& piece : reply.pieces) {
        if (!pause(reply.pieceDelay)) return;
        if (piece.empty()) continue;  // a zero-size chunk would end the body
        // The size is written in hex, so a 26-byte piece gets 1a; pieceDelay is waited before
        // every piece, the first included.
        std::snprintf(size, sizeof(size), "%zx\r\n", piece.size());
        if (!sendAll(fd, std::string(size) + piece + "\r\n")) return;
    }
    // The zero-size chunk and its blank line end the body.
    sendAll(fd, "0\r\n\r\n");
}

}  // namespace platform::testing
