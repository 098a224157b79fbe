#pragma once
// The browser sign-in's private callback listener on 127.0.0.1: a minimal HTTP/1.1 responder
// that reads only the request line of each connection, answers with small HTML pages and closes
// the connection, until a callback carries the authorization code together with the expected
// state. That one connection stays open and goes to the caller with the code, so the final page
// can tell the user whether the sign-in worked.
//
// Blocking; runs on the caller's thread, bounded by the time-out, and woken at once by the
// cancel signal (or by the stop token of awaitCallback). Nothing here closes the listening
// socket or the signal: their owner does.
#include "platform/loopback_listener.h"

#include <chrono>
#include <cstddef>
#include <optional>
#include <stop_token>
#include <string>
#include <string_view>

namespace quil {

using QuilLoopbackCancelSignal = platform::loopback::CancelSignal;

// The callback that carried the code: the code (trimmed) and the browser's open connection, on
// which the receiver answers and which it closes.
struct QuilLoopbackCallbackHit {
    std::string code;
    platform::loopback::Connection connection;
};

struct QuilLoopbackHTTP {
    static constexpr std::size_t maxRequestBytes = 8192;
    // How long one connection may take to send its request line, and a page to be written.
    static constexpr std::chrono::seconds connectionTimeout{5};
    static constexpr std::chrono::milliseconds shortestPoll{100};
    static constexpr std::chrono::milliseconds longestPoll{60000};

    // The listening socket on 127.0.0.1 at a port the system picks. Throws
    // QuilCreditsError::signInFailed with a text that names the failing step.
    static platform::loopback::Listener bindEphemeralLoopback();

    // The request target of the request line: the second of its blank-separated words. Reads at
    // most maxRequestBytes, until a line end, the peer's end, the deadline or the signal. None
    // when there is no such word or the line is not UTF-8.
    static std::optional<std::string> readRequestTarget(platform::loopback::Connection& connection,
                                                        platform::loopback::Clock::time_point deadline,
                                                        const QuilLoopbackCancelSignal* cancel = nullptr);
    // Writes the text; a failure or a peer that does not read within connectionTimeout is ignored.
    static void writeRawResponse(platform::loopback::Connection& connection, std::string_view text);

    // "&", "<", ">" and the double quote as entities, in that order.
    static std::string escapedHTML(std::string_view text);
    // A whole HTTP/1.1 response with a small HTML page; title and message are escaped here.
    static std::string callbackPage(int status, std::string_view reason, std::string_view title,
                                    std::string_view message, std::string_view accentColor);
    // "204 No Content" without a body, for the favicon and robots requests.
    static std::string emptyResponse();

    // Waits for the callback until max(timeoutSeconds, 1) seconds have passed (1 for a time-out
    // that is not a number). A callback counts only with a non-empty state equal to
    // `expectedState`: with a code it is the hit; with an "error" it is answered with the
    // "Connection declined" page and fails with signInFailed carrying the portal's text. Any
    // other request gets its page and the wait goes on. Throws QuilCreditsError: signInTimedOut,
    // signInCancelled, or signInFailed for a poll or accept failure.
    static QuilLoopbackCallbackHit blockingAcceptLoop(platform::loopback::Listener& listener,
                                                      std::string_view expectedState, double timeoutSeconds,
                                                      QuilLoopbackCancelSignal& cancel);
    // The same, with a stop request cancelling the signal for the duration of the wait.
    static QuilLoopbackCallbackHit awaitCallback(platform::loopback::Listener& listener, std::string_view expectedState,
                                                 double timeoutSeconds, QuilLoopbackCancelSignal& cancel,
                                                 std::stop_token stop);
};

}  // namespace quil
