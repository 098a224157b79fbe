#pragma once
// The kit's one HTTP client (in place of URLSession). Blocking calls, callable from any thread,
// over libcurl in the `platform_http` library, which only the programs that talk to the network
// link. Requests go out as given: only http and https, the caller's headers in their order, the
// body byte for byte, no redirect followed unless asked, TLS peers always verified, and nothing
// of the exchange written to any log (bodies and headers may carry secrets).
#include <chrono>
#include <cstddef>
#include <exception>
#include <functional>
#include <optional>
#include <stop_token>
#include <string>
#include <string_view>
#include <vector>

namespace platform::http {

struct Header {
    std::string name;
    std::string value;
    bool operator==(const Header&) const = default;
};

struct Request {
    std::string method = "GET";  // sent as given: "GET", "POST", "PUT", "DELETE", ...
    std::string url;             // http:// or https:// only
    // Sent in this order, exactly; the client adds only Host and Content-Length. Names and values
    // holding CR, LF or NUL are refused (invalidRequest), so no header can be smuggled in.
    std::vector<Header> headers;
    std::string body;  // bytes, sent unchanged (with Content-Length) unless empty on GET or HEAD
    // The whole exchange, connecting included; zero for none.
    std::chrono::milliseconds totalTimeout{30000};
    // The longest stretch without a byte sent or received; zero for none.
    std::chrono::milliseconds idleTimeout{0};
    // Off: a 3xx comes back as the response. On: at most `maxRedirects`, http(s) only.
    bool followRedirects = false;
    int maxRedirects = 5;
    // `send` gives up (responseTooLarge) on a longer body; `stream` has no bound.
    std::size_t maxResponseBytes = std::size_t{64} << 20;
};

struct Response {
    int status = 0;               // of the last response
    std::vector<Header> headers;  // of the last response, in the order received
    std::string body;             // collected by `send`; empty from `stream`

    // The first header of that name, ignoring ASCII case.
    std::optional<std::string> header(std::string_view name) const;
};

// English, technical texts: for logs and for callers that map kinds to their own texts. No text
// ever holds a header, a body or the user-info of a URL.
class HttpError : public std::exception {
public:
    enum class Kind {
        invalidRequest,       // malformed URL, method or header
        unsupportedProtocol,  // anything but http and https
        cannotResolveHost,
        cannotConnect,
        tlsFailure,  // handshake failed or the peer could not be verified
        timedOut,    // the total or the idle time-out ran out
        cancelled,   // the stop token, or a stream handler that returned false
        tooManyRedirects,
        responseTooLarge,
        connectionLost,  // anything else on the way (reset, closed early, malformed reply)
    };

    HttpError(Kind kind, std::string detail);
    Kind kind() const { return kind_; }
    const std::string& detail() const { return detail_; }
    const char* what() const noexcept override { return detail_.c_str(); }

private:
    Kind kind_;
    std::string detail_;
};

std::string_view kindName(HttpError::Kind kind);

class HttpClient {
public:
    struct StreamHandlers {
        // The status and headers of the final response, once, before its first chunk.
        std::function<void(const Response& head)> onResponse;
        // Every piece of the body as it arrives, on the calling thread. Returning false stops the
        // exchange; the call then throws `cancelled`. An exception thrown here ends the exchange
        // and reaches the caller unchanged.
        std::function<bool(std::string_view chunk)> onChunk;
    };

    virtual ~HttpClient() = default;

    // Sends the request and collects the reply. Any status is a response, a 4xx or 5xx too.
    // Throws HttpError. A stop request ends the exchange promptly (`cancelled`).
    virtual Response send(const Request& request, std::stop_token stop = {}) = 0;

    // As `send`, with the body handed to `handlers` instead of collected.
    virtual Response stream(const Request& request, const StreamHandlers& handlers, std::stop_token stop = {}) = 0;
};

// The process-wide client: libcurl unless a test put a fake in place (ScopedOverride<HttpClient>).
HttpClient& httpClient();

}  // namespace platform::http
