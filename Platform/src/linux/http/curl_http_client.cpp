/*
 * Sends one HTTP request through libcurl's multi interface on the calling thread, either
 * collecting the body into a Response or handing the head and each body chunk to the caller's
 * StreamHandlers. perform validates the request, builds an easy handle whose header, body and
 * progress callbacks all share one Exchange, then alternates curl_multi_perform and
 * curl_multi_poll until the transfer ends, a stop is requested or the idle limit passes.
 * Afterwards an abort recorded by a callback wins over libcurl's result code, which errorFor maps
 * to HttpError kinds. send and stream differ only in whether handlers are passed, and globalInit
 * runs libcurl's global setup once, from the constructor and again from each perform.
 */
#include "Platform/src/linux/http/curl_http_client.h"

#include "Platform/src/text_scan.h"
#include "platform/provider.h"

#include <curl/curl.h>

#include <algorithm>
#include <cctype>
#include <cstring>
#include <memory>
#include <mutex>
#include <utility>

namespace platform::http {

namespace {

using Clock = std::chrono::steady_clock;

using text::equalsIgnoringCase;

// Characters allowed in a method or header name: letters, digits and the listed symbols.
bool isTokenChar(char c) {
    return std::isalnum(static_cast<unsigned char>(c)) || std::strchr("!#$%&'*+-.^_`|~", c) != nullptr;
}

// An empty method or name is refused as well as one holding any character outside isTokenChar.
bool isToken(std::string_view text) { return !text.empty() && std::all_of(text.begin(), text.end(), isTokenChar); }

// The explicit length of 3 makes the NUL part of the searched set; the literal alone would end at
// it.
bool holdsLineBreakOrNul(std::string_view text) { return text.find_first_of(std::string_view("\r\n\0", 3)) != std::string_view::npos; }

bool startsWithIgnoringCase(std::string_view text, std::string_view prefix) {
    return text.size() >= prefix.size() && equalsIgnoringCase(text.substr(0, prefix.size()), prefix);
}

// Runs before any libcurl handle exists and throws on the first problem: method, scheme, URL
// characters, each header, then the redirect limit.
void validate(const Request& request) {
    if (!isToken(request.method)) throw HttpError(HttpError::Kind::invalidRequest, "invalid request method");
    if (!startsWithIgnoringCase(request.url, "http://") && !startsWithIgnoringCase(request.url, "https://")) {
        auto colon = request.url.find("://");
        throw colon != std::string::npos && colon > 0
                  ? HttpError(HttpError::Kind::unsupportedProtocol, "only http and https are allowed")
                  : HttpError(HttpError::Kind::invalidRequest, "the URL has no http or https scheme");
    }
    if (holdsLineBreakOrNul(request.url) || request.url.find(' ') != std::string::npos)
        throw HttpError(HttpError::Kind::invalidRequest, "the URL holds a blank, a line break or a NUL");
    for (const auto& h : request.headers) {
        if (!isToken(h.name)) throw HttpError(HttpError::Kind::invalidRequest, "invalid header name");
        // A line break in a value would end the header line early and start another one in the
        // outgoing request.
        if (holdsLineBreakOrNul(h.value))
            throw HttpError(HttpError::Kind::invalidRequest, "header " + h.name + " holds a line break or a NUL");
    }
    // Zero is accepted.
    if (request.maxRedirects < 0) throw HttpError(HttpError::Kind::invalidRequest, "negative redirect limit");
}

// Deleters for unique_ptr, so each libcurl object is released on every exit, including a throw.
struct EasyDeleter {
    void operator()(CURL* easy) const { curl_easy_cleanup(easy); }
};
struct MultiDeleter {
    void operator()(CURLM* multi) const { curl_multi_cleanup(multi); }
};
struct ListDeleter {
    void operator()(curl_slist* list) const { curl_slist_free_all(list); }
};

// The state of one exchange, shared with libcurl's callbacks (which run on the calling thread,
// inside curl_multi_perform).
struct Exchange {
    // Why a callback ended the transfer; after the loop this is checked before libcurl's result,
    // which for these cases only reports a write error.
    enum class Abort { none, handlerStopped, tooLarge, callbackThrew };

    // A reference: the Request must outlive the Exchange, which holds inside perform.
    const Request& request;
    const HttpClient::StreamHandlers* handlers = nullptr;  // none: collect the body
    Response response;
    // Guarantees onResponse runs at most once, at the first body bytes or at the end of perform.
    bool headDelivered = false;
    Abort abort = Abort::none;
    std::exception_ptr callbackError;
    // Moved forward by each callback; the idle time-out is measured from it.
    Clock::time_point lastActivity = Clock::now();
    // Progress totals last seen, so a progress call with unchanged totals does not count as
    // activity.
    curl_off_t lastUploaded = 0;
    curl_off_t lastDownloaded = 0;

    explicit Exchange(const Request& r) : request(r) {}

    void deliverHead() {
        if (headDelivered) return;
        headDelivered = true;
        if (handlers && handlers->onResponse) handlers->onResponse(response);
    }
};

// One complete header line per call. A status line starts a new response (a followed redirect
// or an interim 1xx), so only the last response's headers remain.
size_t onHeader(char* data, size_t size, size_t count, void* context) {
    auto* x = static_cast<Exchange*>(context);
    // Returning this byte count tells libcurl the line was consumed; any other value would stop
    // the transfer.
    const size_t length = size * count;
    x->lastActivity = Clock::now();
    std::string_view line(data, length);
    while (!line.empty() && (line.back() == '\n' || line.back() == '\r')) line.remove_suffix(1);
    // "HTTP/1.1 200 OK": the first blank is at 8, the next three digits give 200; status starts at
    // 0, so a line with no digits leaves it 0.
    if (line.rfind("HTTP/", 0) == 0) {
        x->response.headers.clear();
        auto space = line.find(' ');
        x->response.status = 0;
        if (space != std::string_view::npos) {
            for (size_t i = space + 1; i < line.size() && i < space + 4 && std::isdigit(static_cast<unsigned char>(line[i])); ++i)
                x->response.status = x->response.status * 10 + (line[i] - '0');
        }
        return length;
    }
    // The blank line that ends a header block carries nothing.
    if (line.empty()) return length;
    // A line starting with a blank or tab continues the previous header: "X: a" then "\t b" makes
    // "a b".
    if ((line.front() == ' ' || line.front() == '\t') && !x->response.headers.empty()) {
        auto first = line.find_first_not_of(" \t");
        if (first != std::string_view::npos) {
            std::string& value = x->response.headers.back().value;
            value.push_back(' ');
            value.append(line.substr(first));
        }
        return length;
    }
    auto colon = line.find(':');
    // Lines without a colon are passed over rather than failing the exchange.
    if (colon == std::string_view::npos) return length;
    std::string_view value = line.substr(colon + 1);
    auto first = value.find_first_not_of(" \t");
    // The value is trimmed on both sides: "Name:   v  " keeps "v".
    value = first == std::string_view::npos ? std::string_view() : value.substr(first);
    while (!value.empty() && (value.back() == ' ' || value.back() == '\t')) value.remove_suffix(1);
    x->response.headers.push_back({std::string(line.substr(0, colon)), std::string(value)});
    return length;
}

// Exceptions must not cross libcurl's C frames, so any throw is caught, stored and rethrown by
// perform after the loop.
size_t onBody(char* data, size_t size, size_t count, void* context) {
    auto* x = static_cast<Exchange*>(context);
    const size_t length = size * count;
    x->lastActivity = Clock::now();
    try {
        x->deliverHead();
        if (!x->handlers) {
            // Checked before appending: with a limit of 10, a body of 8 and a chunk of 4, 12 > 10
            // aborts and the body stays at 8 bytes.
            if (x->response.body.size() + length > x->request.maxResponseBytes) {
                x->abort = Exchange::Abort::tooLarge;
                return CURL_WRITEFUNC_ERROR;
            }
            x->response.body.append(data, length);
            return length;
        }
        // A false return from onChunk stops the transfer; with no onChunk the chunks are dropped.
        if (x->handlers->onChunk && !x->handlers->onChunk(std::string_view(data, length))) {
            x->abort = Exchange::Abort::handlerStopped;
            return CURL_WRITEFUNC_ERROR;
        }
        return length;
    } catch (...) {
        x->callbackError = std::current_exception();
        x->abort = Exchange::Abort::callbackThrew;
        return CURL_WRITEFUNC_ERROR;
    }
}

// Only a change in the totals counts as activity, since libcurl calls this periodically even when
// nothing moves; returning 0 lets the transfer go on.
int onProgress(void* context, curl_off_t, curl_off_t downloaded, curl_off_t, curl_off_t uploaded) {
    auto* x = static_cast<Exchange*>(context);
    if (downloaded != x->lastDownloaded || uploaded != x->lastUploaded) {
        x->lastDownloaded = downloaded;
        x->lastUploaded = uploaded;
        x->lastActivity = Clock::now();
    }
    return 0;
}

// The message is libcurl's text for the code plus the error buffer when filled, trailing newlines
// and blanks removed; codes not listed become connectionLost.
HttpError errorFor(CURLcode code, const char* buffer) {
    std::string detail = curl_easy_strerror(code);
    if (buffer && *buffer) detail += std::string(": ") + buffer;
    while (!detail.empty() && (detail.back() == '\n' || detail.back() == ' ')) detail.pop_back();
    using K = HttpError::Kind;
    switch (code) {
        case CURLE_UNSUPPORTED_PROTOCOL: return HttpError(K::unsupportedProtocol, detail);
        case CURLE_URL_MALFORMAT: return HttpError(K::invalidRequest, detail);
        case CURLE_COULDNT_RESOLVE_HOST:
        case CURLE_COULDNT_RESOLVE_PROXY: return HttpError(K::cannotResolveHost, detail);
        case CURLE_COULDNT_CONNECT: return HttpError(K::cannotConnect, detail);
        case CURLE_OPERATION_TIMEDOUT: return HttpError(K::timedOut, detail);
        case CURLE_TOO_MANY_REDIRECTS: return HttpError(K::tooManyRedirects, detail);
        case CURLE_SSL_CONNECT_ERROR:
        case CURLE_PEER_FAILED_VERIFICATION:
        case CURLE_SSL_CERTPROBLEM:
        case CURLE_SSL_CIPHER:
        case CURLE_SSL_CACERT_BADFILE:
        case CURLE_SSL_ISSUER_ERROR:
        case CURLE_SSL_PINNEDPUBKEYNOTMATCH:
        case CURLE_SSL_INVALIDCERTSTATUS:
        case CURLE_SSL_ENGINE_NOTFOUND:
        case CURLE_SSL_ENGINE_SETFAILED:
        case CURLE_SSL_ENGINE_INITFAILED:
        case CURLE_SSL_CRL_BADFILE:
        case CURLE_SSL_SHUTDOWN_FAILED:
        case CURLE_USE_SSL_FAILED: return HttpError(K::tlsFailure, detail);
        default: return HttpError(K::connectionLost, detail);
    }
}

// call_once runs curl_global_init a single time even when threads reach this together; its result
// is not checked.
void globalInit() {
    static std::once_flag once;
    std::call_once(once, [] { curl_global_init(CURL_GLOBAL_DEFAULT); });
}

// Any option libcurl refuses becomes an invalidRequest error.
template <class T>
void set(CURL* easy, CURLoption option, T value) {
    if (curl_easy_setopt(easy, option, value) != CURLE_OK)
        throw HttpError(HttpError::Kind::invalidRequest, "libcurl refused an option");
}

Response perform(const Request& request, const HttpClient::StreamHandlers* handlers, std::stop_token stop) {
    validate(request);
    // A stop already requested ends the call before any network work.
    if (stop.stop_requested()) throw HttpError(HttpError::Kind::cancelled, "cancelled before the request was sent");
    globalInit();

    // Declared first, so they outlive the handles that point at them.
    Exchange x(request);
    x.handlers = handlers;
    // Zeroed, so errorFor can tell that libcurl wrote nothing into it.
    char errorBuffer[CURL_ERROR_SIZE] = {};

    std::unique_ptr<CURL, EasyDeleter> easy(curl_easy_init());
    std::unique_ptr<CURLM, MultiDeleter> multi(curl_multi_init());
    if (!easy || !multi) throw HttpError(HttpError::Kind::connectionLost, "libcurl could not start");
    CURL* e = easy.get();

    set(e, CURLOPT_URL, request.url.c_str());
    set(e, CURLOPT_PROTOCOLS_STR, "http,https");
    set(e, CURLOPT_REDIR_PROTOCOLS_STR, "http,https");
    set(e, CURLOPT_FOLLOWLOCATION, request.followRedirects ? 1L : 0L);
    set(e, CURLOPT_MAXREDIRS, static_cast<long>(request.maxRedirects));
    set(e, CURLOPT_SSL_VERIFYPEER, 1L);
    set(e, CURLOPT_SSL_VERIFYHOST, 2L);
    set(e, CURLOPT_VERBOSE, 0L);
    set(e, CURLOPT_NOSIGNAL, 1L);
    set(e, CURLOPT_NOPROGRESS, 0L);
    // Bodies reach the caller exactly as the server sent them; chunked framing is still undone.
    set(e, CURLOPT_HTTP_CONTENT_DECODING, 0L);
    set(e, CURLOPT_ERRORBUFFER, errorBuffer);
    // Applied only when positive; the same value bounds connecting, so the connect phase cannot
    // outlast the whole limit.
    if (request.totalTimeout.count() > 0) {
        set(e, CURLOPT_TIMEOUT_MS, static_cast<long>(request.totalTimeout.count()));
        set(e, CURLOPT_CONNECTTIMEOUT_MS, static_cast<long>(request.totalTimeout.count()));
    }
    set(e, CURLOPT_HEADERFUNCTION, onHeader);
    set(e, CURLOPT_HEADERDATA, &x);
    set(e, CURLOPT_WRITEFUNCTION, onBody);
    set(e, CURLOPT_WRITEDATA, &x);
    set(e, CURLOPT_XFERINFOFUNCTION, onProgress);
    set(e, CURLOPT_XFERINFODATA, &x);

    const std::string& method = request.method;
    // HEAD asks for no body; a body-less method other than POST, PUT or PATCH goes as a GET with
    // its own verb (for example DELETE); anything else sends the body.
    const bool bodyMethod = method == "POST" || method == "PUT" || method == "PATCH";
    if (method == "HEAD") {
        set(e, CURLOPT_NOBODY, 1L);
    } else if (request.body.empty() && !bodyMethod) {
        set(e, CURLOPT_HTTPGET, 1L);
        // Plain GET needs no custom verb.
        if (method != "GET") set(e, CURLOPT_CUSTOMREQUEST, method.c_str());
    } else {
        set(e, CURLOPT_POSTFIELDSIZE_LARGE, static_cast<curl_off_t>(request.body.size()));
        set(e, CURLOPT_POSTFIELDS, request.body.data());
        // The explicit size lets a body holding NUL bytes go out whole; PUT, PATCH or another verb
        // with a body keeps its own method name.
        if (method != "POST") set(e, CURLOPT_CUSTOMREQUEST, method.c_str());
    }

    // The caller's headers as given; libcurl's own Accept, Expect and form Content-Type are
    // withheld unless the caller set them, so what goes out is what the caller wrote.
    curl_slist* list = nullptr;
    // The list is not yet owned by a unique_ptr, so a failed append frees it before throwing.
    auto append = [&](const std::string& line) {
        curl_slist* next = curl_slist_append(list, line.c_str());
        if (!next) {
            curl_slist_free_all(list);
            throw HttpError(HttpError::Kind::connectionLost, "out of memory");
        }
        list = next;
    };
    // Header names are compared case-insensitively.
    auto given = [&](std::string_view name) {
        return std::any_of(request.headers.begin(), request.headers.end(),
                           [&](const Header& h) { return equalsIgnoringCase(h.name, name); });
    };
    // "Name;" is libcurl's form for sending a header with an empty value; "Name: value" otherwise.
    for (const auto& h : request.headers) append(h.value.empty() ? h.name + ";" : h.name + ": " + h.value);
    for (const char* name : {"Accept", "Expect", "Content-Type"})
        if (!given(name)) append(std::string(name) + ":");
    // Owned only after every append succeeded; libcurl reads the list during the transfer, so it
    // lives to the end of perform.
    std::unique_ptr<curl_slist, ListDeleter> headers(list);
    set(e, CURLOPT_HTTPHEADER, headers.get());

    if (curl_multi_add_handle(multi.get(), e) != CURLM_OK)
        throw HttpError(HttpError::Kind::connectionLost, "libcurl could not start");
    // Declared after the handles, so it is destroyed first and the easy handle leaves the multi
    // handle before either is cleaned up, on return or throw.
    struct Detach {
        CURLM* multi;
        CURL* easy;
        ~Detach() { curl_multi_remove_handle(multi, easy); }
    } detach{multi.get(), e};

    // A stop request wakes the poll below at once instead of at its next time-out.
    bool stopped = false;
    // If stop is already requested, std::stop_callback runs the wakeup at construction.
    std::stop_callback wake(stop, [m = multi.get()] { curl_multi_wakeup(m); });

    const auto idle = request.idleTimeout;
    bool idleExpired = false;
    for (;;) {
        int running = 0;
        if (curl_multi_perform(multi.get(), &running) != CURLM_OK)
            throw HttpError(HttpError::Kind::connectionLost, "libcurl failed");
        // Zero running means the transfer finished, well or badly; the outcome is read from the
        // message queue below.
        if (!running) break;
        if (stop.stop_requested()) {
            stopped = true;
            break;
        }
        // The poll waits at most 100 ms, so stop and idle checks run at least that often.
        auto waitFor = std::chrono::milliseconds(100);
        if (idle.count() > 0) {
            auto quiet = std::chrono::duration_cast<std::chrono::milliseconds>(Clock::now() - x.lastActivity);
            if (quiet >= idle) {
                idleExpired = true;
                break;
            }
            // Idle 250 ms, quiet 200 ms: wait min(100, 51) = 51 ms, the extra millisecond so the
            // next check falls just past the limit.
            waitFor = std::min(waitFor, idle - quiet + std::chrono::milliseconds(1));
        }
        // The poll's result is not inspected; the next perform reports any failure.
        curl_multi_poll(multi.get(), nullptr, 0, static_cast<int>(waitFor.count()), nullptr);
    }
    // Cancellation is reported before an idle time-out.
    if (stopped) throw HttpError(HttpError::Kind::cancelled, "cancelled");
    if (idleExpired)
        throw HttpError(HttpError::Kind::timedOut,
                        "no data for " + std::to_string(idle.count()) + " ms");

    CURLcode result = CURLE_OK;
    int left = 0;
    // Drains every queued message; only a DONE message for this handle sets the result.
    while (CURLMsg* message = curl_multi_info_read(multi.get(), &left))
        if (message->msg == CURLMSG_DONE && message->easy_handle == e) result = message->data.result;

    // A callback's reason is more precise than libcurl's write error, so it is raised first.
    switch (x.abort) {
        case Exchange::Abort::callbackThrew: std::rethrow_exception(x.callbackError);
        case Exchange::Abort::handlerStopped: throw HttpError(HttpError::Kind::cancelled, "stopped by the receiver");
        case Exchange::Abort::tooLarge:
            throw HttpError(HttpError::Kind::responseTooLarge,
                            "the response is longer than " + std::to_string(request.maxResponseBytes) + " bytes");
        case Exchange::Abort::none: break;
    }
    // The scheme was checked above, so here libcurl means a reply without a status line.
    if (result == CURLE_UNSUPPORTED_PROTOCOL && x.response.status == 0)
        throw HttpError(HttpError::Kind::connectionLost, "the reply is not HTTP");
    // Every other failure is mapped by errorFor.
    if (result != CURLE_OK) throw errorFor(result, errorBuffer);

    long status = 0;
    // libcurl's final code is preferred; the one parsed from the status line stays when libcurl
    // reports none.
    if (curl_easy_getinfo(e, CURLINFO_RESPONSE_CODE, &status) == CURLE_OK && status > 0)
        x.response.status = static_cast<int>(status);
    // Runs onResponse even when no body arrived, as with HEAD or a 204.
    x.deliverHead();
    return std::move(x.response);
}

}  // namespace

// Sets up libcurl's global state as soon as a client exists.
CurlHttpClient::CurlHttpClient() { globalInit(); }

Response CurlHttpClient::send(const Request& request, std::stop_token stop) {
    // No handlers: the body is collected, bounded by maxResponseBytes.
    return perform(request, nullptr, std::move(stop));
}

Response CurlHttpClient::stream(const Request& request, const StreamHandlers& handlers, std::stop_token stop) {
    // With handlers the body goes to onChunk and maxResponseBytes is not applied.
    return perform(request, &handlers, std::move(stop));
}

HttpClient& httpClient() {
    // A function-local static, constructed on the first call.
    static CurlHttpClient real;
    return provide<HttpClient>(real);
}

}  // namespace platform::http
