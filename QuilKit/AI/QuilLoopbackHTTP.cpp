/*
 * Runs the browser sign-in's callback wait. blockingAcceptLoop polls the listener and reads each
 * connection's request line with readRequestTarget. parseTarget then splits the target into a
 * decoded path and query values. Every connection that is not the hit is answered with a page from
 * callbackPage or emptyResponse, or just closed, and the wait goes on. The state is compared with
 * sameSecret before the error or code is looked at, so a request without the right state can
 * neither end the wait nor deliver a code. awaitCallback only ties a stop token to the same cancel
 * signal.
 */
#include "QuilKit/AI/QuilLoopbackHTTP.h"

#include "QuilKit/AI/QuilCreditsError.h"
#include "QuilKit/Foundation/QuilLanguage.h"
#include "QuilKit/Foundation/QuilText.h"
#include "QuilKit/Foundation/QuilUnicodeText.h"

#include <algorithm>
#include <cmath>
#include <map>
#include <vector>

namespace quil {

namespace loopback = platform::loopback;
using loopback::Clock;

namespace {

// Accent colours for a page's heading: red for a rejected request or a declined connection, amber
// for a callback without a code.
constexpr std::string_view kRed = "#ff647c";
constexpr std::string_view kAmber = "#ffb84d";

// Compared without an early exit, so the time taken says nothing about how much of a guessed
// state was right.
bool sameSecret(std::string_view a, std::string_view b) {
    // Texts of different lengths are told apart at once; only texts of equal length go through the
    // byte loop.
    if (a.size() != b.size()) return false;
    // Each byte pair's XOR is ORed into one accumulator, which ends at zero only when every byte
    // matched; volatile makes each step a real read and write of it.
    volatile unsigned char difference = 0;
    for (std::size_t i = 0; i < a.size(); ++i)
        difference = static_cast<unsigned char>(difference | (static_cast<unsigned char>(a[i]) ^ static_cast<unsigned char>(b[i])));
    return difference == 0;
}

// The value 0 to 15 of one hex digit in either case, or -1 for anything else, which percentDecoded
// treats as a malformed escape.
int hexValue(char c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    return -1;
}

// "%XX" escapes decoded ("+" stays "+"); none for a malformed escape.
std::optional<std::string> percentDecoded(std::string_view text) {
    std::string out;
    out.reserve(text.size());
    for (std::size_t i = 0; i < text.size(); ++i) {
        if (text[i] != '%') {
            out += text[i];
            continue;
        }
        // A "%" needs two more characters: "ab%4" and a trailing "%" give none rather than being
        // copied as they are.
        if (i + 2 >= text.size()) return std::nullopt;
        const int high = hexValue(text[i + 1]);
        const int low = hexValue(text[i + 2]);
        if (high < 0 || low < 0) return std::nullopt;
        // Example: "%2F" gives high 2 and low 15, so the byte 47; any byte value can come out, so
        // the result need not be UTF-8.
        out += static_cast<char>(high * 16 + low);
        i += 2;
    }
    return out;
}

// The parsed target: the percent-decoded path and the query's named values. A name given twice
// keeps its last value, and an item without "=" or with a non-UTF-8 name or value is dropped.
struct CallbackRequest {
    std::string path;                            // decoded
    std::map<std::string, std::string> values;  // query items that have a value; the last one wins
};

// The target as the path and query of "http://127.0.0.1" + target; none when that is no URL.
std::optional<CallbackRequest> parseTarget(std::string_view target) {
    if (target.empty() || (target.front() != '/' && target.front() != '?')) return std::nullopt;
    for (char c : target) {
        const auto u = static_cast<unsigned char>(c);
        // Space, control bytes, DEL and every non-ASCII byte make the target invalid, so all
        // splitting below works on printable ASCII before decoding.
        if (u <= 0x20 || u >= 0x7F) return std::nullopt;
    }
    // The fragment is dropped first so a "?" inside it is not taken for the query. Example:
    // "/cb?state=s#x?y" becomes "/cb?state=s".
    if (auto hash = target.find('#'); hash != std::string_view::npos) target = target.substr(0, hash);
    std::string_view query;
    if (auto question = target.find('?'); question != std::string_view::npos) {
        query = target.substr(question + 1);
        target = target.substr(0, question);
    }
    CallbackRequest request;
    // The path is decoded whole, so "/favicon%2Eico" matches "/favicon.ico" below.
    auto path = percentDecoded(target);
    if (!path) return std::nullopt;
    request.path = std::move(*path);
    // Example: "state=a%20b&code=X&flag" gives state "a b" and code "X"; "flag" is only checked
    // for valid escapes.
    while (!query.empty()) {
        const auto amp = query.find('&');
        const std::string_view item = query.substr(0, amp);
        if (auto equals = item.find('='); equals != std::string_view::npos) {
            auto name = percentDecoded(item.substr(0, equals));
            auto value = percentDecoded(item.substr(equals + 1));
            if (!name || !value) return std::nullopt;
            // A value that is not text counts as none, as for an item without "=".
            if (unicode::isValidUTF8(*name) && unicode::isValidUTF8(*value)) request.values[*name] = *value;
        } else if (!percentDecoded(item)) {
            return std::nullopt;
        }
        if (amp == std::string_view::npos) break;
        query = query.substr(amp + 1);
    }
    return request;
}

// A missing name and an empty value both give the empty text, so callers cannot tell them apart.
std::string valueOf(const CallbackRequest& request, const std::string& name) {
    auto it = request.values.find(name);
    return it == request.values.end() ? std::string() : it->second;
}

// One answer: the status line's code and reason, plus the title, message and accent colour handed
// to callbackPage.
struct Page {
    int status;
    std::string_view reason;
    std::string title;
    std::string message;
    std::string_view accent;
};

// Writes the page and then closes; writeRawResponse ignores a failed write, so the connection is
// closed either way.
void answer(loopback::Connection& connection, const Page& page) {
    QuilLoopbackHTTP::writeRawResponse(
        connection, QuilLoopbackHTTP::callbackPage(page.status, page.reason, page.title, page.message, page.accent));
    connection.close();
}

std::string signInFailedText(std::string_view en, std::string_view tr) { return quilText(en, tr); }

}  // namespace

loopback::Listener QuilLoopbackHTTP::bindEphemeralLoopback() {
    try {
        // Any SocketError becomes signInFailed with a text for the step that failed; other
        // exceptions pass through unchanged.
        return loopback::Listener::bindEphemeral(8);
    } catch (const loopback::SocketError& error) {
        switch (error.step()) {
            case loopback::SocketError::Step::open:
                throw QuilCreditsError::signInFailed(
                    signInFailedText("Could not open local loopback socket.", "Yerel bağlantı soketi açılamadı."));
            case loopback::SocketError::Step::bind:
                throw QuilCreditsError::signInFailed(signInFailedText("Could not bind loopback callback port.",
                                                                      "Yerel geri çağrı portu bağlanamadı."));
            case loopback::SocketError::Step::listen:
                throw QuilCreditsError::signInFailed(signInFailedText("Could not listen on loopback callback port.",
                                                                      "Yerel geri çağrı portu dinlenemedi."));
            // Any step not listed above gets the port-reading text.
            default:
                throw QuilCreditsError::signInFailed(signInFailedText("Could not determine assigned loopback port.",
                                                                      "Atanan yerel port okunamadı."));
        }
    }
}

std::optional<std::string> QuilLoopbackHTTP::readRequestTarget(loopback::Connection& connection,
                                                               Clock::time_point deadline,
                                                               const QuilLoopbackCancelSignal* cancel) {
    std::string buffer;
    // Reads until a line end appears, maxRequestBytes are buffered, or a read brings no data
    // (peer's end, deadline or cancel). Each read asks for at most the room left, so the buffer
    // never passes 8192 bytes.
    while (buffer.size() < maxRequestBytes && buffer.find("\r\n") == std::string::npos) {
        auto read = connection.readSome(maxRequestBytes - buffer.size(), deadline, cancel);
        if (read.status != loopback::Connection::ReadStatus::data) break;
        buffer += read.bytes;
    }
    // Without "\r\n", find gives npos and the whole buffer counts as the line, so a request cut
    // off at the limit or the deadline is still parsed from what arrived. An empty buffer gives an
    // empty line and so none.
    const std::string_view line = std::string_view(buffer).substr(0, buffer.find("\r\n"));
    if (!unicode::isValidUTF8(line)) return std::nullopt;
    std::vector<std::string_view> words;
    std::size_t at = 0;
    // Splits on runs of spaces only; a tab stays inside a word. Example: "GET  /cb?code=1
    // HTTP/1.1" gives "GET", "/cb?code=1" and "HTTP/1.1"; the method and version are not checked.
    while (at < line.size()) {
        const auto start = line.find_first_not_of(' ', at);
        if (start == std::string_view::npos) break;
        const auto end = line.find(' ', start);
        words.push_back(line.substr(start, end == std::string_view::npos ? std::string_view::npos : end - start));
        if (end == std::string_view::npos) break;
        at = end;
    }
    // A line with one word, such as a bare "GET", has no target.
    if (words.size() < 2) return std::nullopt;
    return std::string(words[1]);
}

void QuilLoopbackHTTP::writeRawResponse(loopback::Connection& connection, std::string_view text) {
    // The write gets its own connectionTimeout from now, separate from the wait's deadline.
    connection.writeAll(text, Clock::now() + connectionTimeout);
}

std::string QuilLoopbackHTTP::escapedHTML(std::string_view text) {
    std::string out;
    out.reserve(text.size());
    // Single quotes and all other characters pass through unchanged; escaped text is placed only
    // in element content here, never in attributes.
    for (char c : text) {
        switch (c) {
            case '&': out += "&amp;"; break;
            case '<': out += "&lt;"; break;
            case '>': out += "&gt;"; break;
            case '"': out += "&quot;"; break;
            default: out += c;
        }
    }
    return out;
}

std::string QuilLoopbackHTTP::callbackPage(int status, std::string_view reason, std::string_view title,
                                           std::string_view message, std::string_view accentColor) {
    const std::string escapedTitle = escapedHTML(title);
    std::string body;
    body += "<!doctype html>\n";
    body += "<html lang=\"en\">\n";
    // The title goes into both the tab title and the heading, escaped once and reused.
    body += "<head><meta charset=\"utf-8\"><title>" + escapedTitle + "</title></head>\n";
    body += "<body style=\"font-family:-apple-system,BlinkMacSystemFont,system-ui,sans-serif;background:#0d0e1a;"
            "color:#f8fafc;padding:48px;text-align:center;line-height:1.5\">\n";
    body += "<div style=\"max-width:460px;margin:0 auto;padding:28px;border-radius:16px;"
            "background:rgba(255,255,255,0.06);border:1px solid rgba(255,255,255,0.14)\">\n";
    // accentColor is inserted as given, without escaping; in this file it is always kRed or
    // kAmber.
    body += "<h2 style=\"color:" + std::string(accentColor) + ";margin:0 0 12px 0\">" + escapedTitle + "</h2>\n";
    body += "<p style=\"color:rgba(255,255,255,0.78);margin:0\">" + escapedHTML(message) + "</p>\n";
    body += "</div>\n</body>\n</html>";

    std::string response = "HTTP/1.1 " + std::to_string(status) + " " + std::string(reason) + "\r\n";
    response += "Content-Type: text/html; charset=utf-8\r\n";
    // Content-Length is the body's size in bytes, so UTF-8 text such as the Turkish pages counts
    // in bytes, not characters.
    response += "Content-Length: " + std::to_string(body.size()) + "\r\n";
    // Tells the browser not to keep the connection, which the caller closes after writing.
    response += "Connection: close\r\n\r\n";
    return response + body;
}

// A 204 carries no body, so no Content-Length is sent.
std::string QuilLoopbackHTTP::emptyResponse() { return "HTTP/1.1 204 No Content\r\nConnection: close\r\n\r\n"; }

QuilLoopbackCallbackHit QuilLoopbackHTTP::blockingAcceptLoop(loopback::Listener& listener,
                                                             std::string_view expectedState, double timeoutSeconds,
                                                             QuilLoopbackCancelSignal& cancel) {
    // Clamped to between 1 and 1e9 seconds, with NaN counting as 1: 0.2 gives 1, 300 stays 300,
    // and an infinite time-out becomes 1e9 before the duration is converted.
    const double seconds = std::isnan(timeoutSeconds) ? 1.0 : std::min(std::max(timeoutSeconds, 1.0), 1e9);
    const Clock::time_point deadline =
        Clock::now() + std::chrono::duration_cast<Clock::duration>(std::chrono::duration<double>(seconds));
    // The language is read once, so every page of one wait uses the same language even if the
    // interface language changes meanwhile.
    const QuilLanguage language = language::current();
    auto text = [language](std::string_view en, std::string_view tr) {
        return quilText(en, tr, std::nullopt, language);
    };
    // The three fixed pages are built once before the loop and reused for every request that needs
    // them.
    const Page invalidRequest{400, "Bad Request", text("Invalid request", "Geçersiz istek"),
                              text("You can close this tab and try again.",
                                   "Bu sekmeyi kapatıp yeniden deneyebilirsiniz."),
                              kRed};
    const Page stateMismatch{400, "Bad Request",
                             text("Connection verification failed", "Bağlantı doğrulanamadı"),
                             text("Security state mismatch. Please close this tab and try again.",
                                  "Güvenlik durumu uyuşmadı. Bu sekmeyi kapatıp yeniden deneyebilirsiniz."),
                             kRed};
    const Page missingCode{400, "Bad Request", text("Missing authorization code", "Yetkilendirme kodu eksik"),
                           text("You can close this tab and try connecting again.",
                                "Bu sekmeyi kapatıp yeniden bağlanmayı deneyebilirsiniz."),
                           kAmber};

    // A signal that is already set, for example by a stop that was requested before awaitCallback,
    // ends the wait before any accept.
    if (cancel.cancelled()) throw QuilCreditsError::signInCancelled();
    while (true) {
        const auto left = deadline - Clock::now();
        if (left <= Clock::duration::zero()) throw QuilCreditsError::signInTimedOut();
        // Each poll waits for the time left, rounded up to whole milliseconds and held between 100
        // ms and 60 s. With 250 ms left it polls 250 ms, with 30 ms left it still polls 100 ms,
        // and with 90 s left it polls 60 s and loops; the deadline is checked at the top of each
        // turn.
        const auto pollTimeout =
            std::clamp(std::chrono::ceil<std::chrono::milliseconds>(left), shortestPoll, longestPoll);

        loopback::Listener::AcceptResult accepted;
        try {
            accepted = listener.acceptOne(pollTimeout, cancel);
        } catch (const loopback::SocketError& error) {
            // Any step other than poll is reported as accept, with the system error number in the
            // text.
            const char* what = error.step() == loopback::SocketError::Step::poll ? "poll" : "accept";
            throw QuilCreditsError::signInFailed("Loopback " + std::string(what) + " error (" +
                                                 std::to_string(error.errorNumber()) + ").");
        }
        if (accepted.status == loopback::Listener::WaitStatus::cancelled) throw QuilCreditsError::signInCancelled();

        // Any status other than cancelled or connection just leads to the next turn.
        if (accepted.status == loopback::Listener::WaitStatus::connection) {
            loopback::Connection& connection = accepted.connection;
            // A client that sends its request slowly cannot hold the wait past the deadline.
            const auto readDeadline = std::min(Clock::now() + connectionTimeout, deadline);
            // The cancel signal is passed so that a cancel wakes a blocked read at once; a read
            // cut short this way is caught on the next line rather than answered.
            const auto target = readRequestTarget(connection, readDeadline, &cancel);
            if (cancel.cancelled()) throw QuilCreditsError::signInCancelled();
            // With no usable request line, the connection is closed without any response.
            if (!target) {
                connection.close();
            } else if (auto request = parseTarget(*target); !request) {
                answer(connection, invalidRequest);
            } else if (request->path == "/favicon.ico" || request->path == "/robots.txt") {
                writeRawResponse(connection, emptyResponse());
                connection.close();
            } else {
                // State and code are trimmed of surrounding whitespace before use; the error text
                // is used untrimmed.
                const std::string state = unicode::trimmedWhitespaceAndNewlines(valueOf(*request, "state"));
                // Only the browser this sign-in sent away knows the state; anything else could be a
                // page on another site trying to plant its own code or to end the sign-in.
                const bool stateMatches = !state.empty() && sameSecret(state, expectedState);
                const std::string error = valueOf(*request, "error");
                const std::string code = unicode::trimmedWhitespaceAndNewlines(valueOf(*request, "code"));
                // The state is checked before error and code. An error or code sent with a wrong
                // or missing state only gets the mismatch page, and the wait goes on.
                if (!stateMatches) {
                    answer(connection, stateMismatch);
                } else if (!error.empty()) {
                    // The page and the thrown error show error_description whenever it is present,
                    // even if empty, and otherwise the error code itself.
                    const auto description = request->values.find("error_description");
                    const std::string message = description != request->values.end() ? description->second : error;
                    answer(connection, {400, "Bad Request", text("Connection declined", "Bağlantı reddedildi"),
                                        message, kRed});
                    // The page is written and the connection closed before throwing, so the
                    // browser shows the decline even though the wait ends with signInFailed.
                    throw QuilCreditsError::signInFailed(message);
                } else if (code.empty()) {
                    answer(connection, missingCode);
                } else {
                    // The hit leaves this connection open and unanswered; whoever receives it
                    // writes the final page.
                    return {code, std::move(connection)};
                }
            }
        }
        // A cancel that arrived while a page was being handled ends the wait here instead of
        // polling again.
        if (cancel.cancelled()) throw QuilCreditsError::signInCancelled();
    }
}

QuilLoopbackCallbackHit QuilLoopbackHTTP::awaitCallback(loopback::Listener& listener, std::string_view expectedState,
                                                        double timeoutSeconds, QuilLoopbackCancelSignal& cancel,
                                                        std::stop_token stop) {
    // The callback lives only for this call, so a stop after the return no longer touches the
    // signal. If a stop was already requested, the callback runs at once and the loop throws
    // signInCancelled before accepting.
    std::stop_callback onStop(stop, [&cancel] { cancel.cancel(); });
    return blockingAcceptLoop(listener, expectedState, timeoutSeconds, cancel);
}

}  // namespace quil
