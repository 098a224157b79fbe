/*
 * Sends a system and a user prompt to a local Ollama server, an OpenAI-style endpoint or the
 * credits gateway, and turns the reply into text. complete() makes one blocking exchange and pulls
 * the content out of the whole JSON body. completeStreaming() starts a QuilAIChatStream whose
 * producer runs produceStream: body bytes pass through LineSplitter into handleLine and
 * handleChunk, and each text delta is yielded to the consumer. Both paths share buildRequest for
 * endpoint checks, key choice and body, parseHTTPError for failed statuses, and
 * extractBillingBalance for the balances passed to this client's sink or to the process-wide
 * default one.
 */
#include "QuilKit/AI/QuilAIClient.h"

#include "QuilKit/Foundation/QuilWebAddress.h"
#include "QuilKit/Foundation/QuilUnicodeText.h"
#include "platform/json.h"

#include <charconv>
#include <cmath>
#include <mutex>
#include <utility>

namespace quil {

using nlohmann::json;
using platform::http::HttpError;
using platform::http::Request;
using platform::http::Response;

namespace {

bool isSuccess(int status) { return status >= 200 && status <= 299; }
// A status outside 100...999, such as 0 when no response head arrived, is treated as an empty
// response rather than an HTTP error.
bool isHTTPStatus(int status) { return status >= 100 && status <= 999; }

std::string trimmed(std::string_view text) { return unicode::trimmedWhitespaceAndNewlines(text); }

// substr clamps to the text's length, so a text shorter than the prefix compares unequal.
bool startsWith(std::string_view text, std::string_view prefix) { return text.substr(0, prefix.size()) == prefix; }

// The member when it holds a value of that kind.
const json* member(const json& object, std::string_view key) {
    if (!object.is_object()) return nullptr;
    auto it = object.find(key);
    return it == object.end() ? nullptr : &*it;
}

const json* objectMember(const json& object, std::string_view key) {
    const json* value = member(object, key);
    return value && value->is_object() ? value : nullptr;
}

std::optional<std::string> textMember(const json& object, std::string_view key) {
    const json* value = member(object, key);
    if (!value || !value->is_string()) return std::nullopt;
    return value->get<std::string>();
}

// A decimal number in text, the whole text; a leading "+" is allowed as it is in most parsers.
std::optional<double> decimal(std::string_view text) {
    // from_chars refuses a leading '+', so one is stripped here. A second sign after it ("+-3",
    // "++3") is refused, so "+-3" never parses as -3.
    if (!text.empty() && text.front() == '+') {
        text.remove_prefix(1);
        if (!text.empty() && (text.front() == '+' || text.front() == '-')) return std::nullopt;
    }
    double value = 0;
    auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
    // The whole text must be used: "12abc" stops after two characters and gives none. from_chars
    // accepts "inf" and "nan", which finite() then drops.
    if (error != std::errc() || end != text.data() + text.size()) return std::nullopt;
    return value;
}

std::optional<double> finite(std::optional<double> value) {
    if (value && std::isfinite(*value)) return value;
    return std::nullopt;
}

// A JSON number, or a text holding one; infinite and not-a-number count as none.
std::optional<double> parseFiniteDouble(const json* value) {
    if (!value) return std::nullopt;
    if (value->is_number()) return finite(value->get<double>());
    // A text such as " 1.25 " is trimmed and gives 1.25, so gateways may send balances as numbers
    // or as strings.
    if (value->is_string()) return finite(decimal(trimmed(value->get_ref<const std::string&>())));
    return std::nullopt;
}

std::optional<double> parseFiniteText(const std::optional<std::string>& text) {
    if (!text) return std::nullopt;
    return finite(decimal(trimmed(*text)));
}

// What an error reply says about itself; each member only when it is text.
struct ErrorFields {
    std::optional<std::string> code;
    std::optional<std::string> message;
    std::optional<std::string> app;
};

// Code lookup order: "error" as text, then error.code, then error.type, then a top-level "code".
// For example, {"error":{"type":"rate_limit","message":"slow"}} gives code "rate_limit" and
// message "slow".
ErrorFields readErrorFields(const json& object) {
    ErrorFields fields;
    const json* error = objectMember(object, "error");
    fields.code = textMember(object, "error");
    if (!fields.code && error) fields.code = textMember(*error, "code");
    if (!fields.code && error) fields.code = textMember(*error, "type");
    if (!fields.code) fields.code = textMember(object, "code");
    fields.message = textMember(object, "message");
    if (!fields.message && error) fields.message = textMember(*error, "message");
    fields.app = textMember(object, "app");
    if (!fields.app && error) fields.app = textMember(*error, "app");
    return fields;
}

// The message of an httpError: the reply's message, else its code, else the fallback text.
std::string httpErrorMessage(const ErrorFields& fields, std::string_view fallback) {
    // An empty message or code counts as absent. The result is cut by unicode::prefixCharacters to
    // maxErrorMessageCharacters.
    std::string_view source = fallback;
    if (fields.message && !fields.message->empty()) source = *fields.message;
    else if (fields.code && !fields.code->empty()) source = *fields.code;
    return unicode::prefixCharacters(source, QuilAIClient::maxErrorMessageCharacters);
}

// The content parts' "text" members that are text, in order.
std::string joinedPartTexts(const json& parts, std::string_view separator) {
    // Parts without a text "text" member are skipped without adding a separator. With "\n",
    // [{"text":"a"},{"type":"image"},{"text":"b"}] joins to "a\nb".
    std::string joined;
    bool first = true;
    for (const auto& part : parts) {
        auto text = textMember(part, "text");
        if (!text) continue;
        if (!first) joined += separator;
        joined += *text;
        first = false;
    }
    return joined;
}

bool isArrayOfObjects(const json& value) {
    if (!value.is_array()) return false;
    for (const auto& item : value)
        if (!item.is_object()) return false;
    return true;
}

// The first choice, when "choices" is a non-empty array of objects.
const json* firstChoice(const json& object) {
    const json* choices = member(object, "choices");
    // A single non-object element anywhere in "choices" rejects the whole array, not just that
    // element.
    if (!choices || !isArrayOfObjects(*choices) || choices->empty()) return nullptr;
    return &(*choices)[0];
}

// Tries the shapes in order: choices[0].message.content as text or as parts, then Ollama's
// message.content, then a top-level "response". Parts that join to nothing fall through to the
// later shapes.
std::optional<std::string> extractNonStreamingContent(const json& object) {
    if (const json* choice = firstChoice(object)) {
        if (const json* message = objectMember(*choice, "message")) {
            if (const json* content = member(*message, "content")) {
                if (content->is_string()) return trimmed(content->get_ref<const std::string&>());
                if (isArrayOfObjects(*content)) {
                    std::string joined = joinedPartTexts(*content, "\n");
                    if (!joined.empty()) return trimmed(joined);
                }
            }
        }
    }
    if (const json* message = objectMember(object, "message"))
        if (auto content = textMember(*message, "content")) return trimmed(*content);
    if (auto response = textMember(object, "response")) return trimmed(*response);
    return std::nullopt;
}

// Deltas are not trimmed: they are concatenated by the consumer, so their leading and trailing
// spaces carry meaning.
std::optional<std::string> extractOllamaStreamDelta(const json& object) {
    if (const json* message = objectMember(object, "message"))
        if (auto content = textMember(*message, "content")) return content;
    return textMember(object, "response");
}

// Looks at delta.content, then message.content, then the choice's "text". Parts are joined with no
// separator because each is a fragment of one running text. Parts that join to nothing give none
// and do not fall through.
std::optional<std::string> extractOpenAIStreamDelta(const json& object) {
    const json* choice = firstChoice(object);
    if (!choice) return std::nullopt;
    if (const json* delta = objectMember(*choice, "delta")) {
        if (const json* content = member(*delta, "content")) {
            if (content->is_string()) return content->get<std::string>();
            if (isArrayOfObjects(*content)) {
                std::string joined = joinedPartTexts(*content, "");
                if (joined.empty()) return std::nullopt;
                return joined;
            }
        }
    }
    if (const json* message = objectMember(*choice, "message"))
        if (auto content = textMember(*message, "content")) return content;
    return textMember(*choice, "text");
}

// An "error" member that is text or an object, as a provider reports a failure mid-stream.
bool carriesError(const json& object) {
    const json* error = member(object, "error");
    return error && (error->is_string() || error->is_object());
}

// Guards the process-wide sink, which is built on first use and read from producer threads as well
// as the caller's.
std::mutex defaultSinkMutex;
QuilAIClient::BillingSink& defaultSink() {
    static QuilAIClient::BillingSink sink;
    return sink;
}

// Splits a byte stream into lines at "\n" and "\r" (so "\r\n" leaves an empty line, which readers
// skip) and refuses a line longer than the limit.
class LineSplitter {
public:
    // Calls `line` for each complete line until it returns false; false when it did, or when a
    // line grew beyond the limit (then `overflowed()`).
    template <class F>
    bool feed(std::string_view chunk, F&& line) {
        // Only the new bytes are searched for a line break: a long line is not scanned again and
        // again as its pieces arrive.
        std::size_t searchFrom = pending_.size();
        // Bytes held over from earlier chunks are kept in pending_. For example, "data: a\r\ndata:
        // b" gives the line "data: a", then an empty line at the "\n", and "data: b" waits for
        // more bytes.
        pending_.append(chunk);
        std::size_t start = 0;
        while (true) {
            auto end = pending_.find_first_of("\r\n", searchFrom);
            if (end == std::string::npos) break;
            // The limit is checked before the line is handed on, so an oversized line is never
            // parsed.
            if (end - start > QuilAIClient::maxStreamLineBytes) return overflow();
            bool goOn = line(std::string_view(pending_).substr(start, end - start));
            start = searchFrom = end + 1;
            if (!goOn) {
                // Lines already consumed are dropped even on an early stop, so takeRest never
                // returns them again.
                pending_.erase(0, start);
                return false;
            }
        }
        pending_.erase(0, start);
        // A partial line already past the limit fails now rather than after the rest of it
        // arrives.
        if (pending_.size() > QuilAIClient::maxStreamLineBytes) return overflow();
        return true;
    }

    // The last line, which the body ended without a line break.
    std::string takeRest() { return std::exchange(pending_, {}); }
    bool overflowed() const { return overflowed_; }

private:
    bool overflow() {
        overflowed_ = true;
        return false;
    }
    std::string pending_;
    bool overflowed_ = false;
};

}  // namespace

// The account manager is held by address, not owned: it must outlive this client and every copy of
// it, including the copies captured by streams.
QuilAIClient::QuilAIClient(platform::http::HttpClient* session, QuilCreditsAccountManager& accountManager,
                           BillingSink onBillingUpdate)
    : session_(session), accountManager_(&accountManager), onBillingUpdate_(std::move(onBillingUpdate)) {}

// A null session falls back to the platform's shared client.
platform::http::HttpClient& QuilAIClient::client() const {
    return session_ ? *session_ : platform::http::httpClient();
}

// Used by every client built without its own sink. The lock is needed because notifyBillingUpdate
// may read the sink from a producer thread.
void QuilAIClient::setDefaultBillingSink(BillingSink sink) {
    std::lock_guard lock(defaultSinkMutex);
    defaultSink() = std::move(sink);
}

Request QuilAIClient::buildRequest(std::string_view systemPrompt, std::string_view userPrompt,
                                   const QuilAIConfig& config, const std::optional<std::string>& apiKey,
                                   bool stream) const {
    const std::string& endpoint = config.endpointURL;
    // Plain http and query strings are allowed here, so local servers on http addresses are
    // accepted.
    if (webAddress::problem(endpoint, {.requireSecure = false, .allowQueryAndFragment = true}))
        throw QuilAIClientError::invalidEndpoint();

    // A key of only whitespace trims to empty and counts as no key.
    const std::string key = apiKey ? trimmed(*apiKey) : std::string();
    std::optional<std::string> token;
    switch (config.provider) {
        // Ollama gets no Authorization header, even when a key is given.
        case QuilAIProvider::ollamaLocal: break;
        case QuilAIProvider::openAI:
            if (!key.empty()) token = key;
            // A local OpenAI-compatible server (LM Studio and the like) takes no key.
            else if (!webAddress::isLoopbackHost(webAddress::host(endpoint).value_or(std::string())))
                throw QuilAIClientError::missingAPIKey();
            break;
        // An explicit key always wins. Otherwise the saved account token is sent only when the
        // endpoint's origin equals the resolved gateway's origin; a configuration that names
        // another host gets missingAPIKey even when a token is saved.
        case QuilAIProvider::nivaroCredits: {
            if (!key.empty()) {
                token = key;
                break;
            }
            // The account token goes only to the gateway it belongs to, never to whatever
            // endpoint a configuration names.
            const auto gateway = webAddress::origin(
                QuilCreditsAccountManager::resolvedGatewayURL(accountManager_->gatewayURLOverride()));
            if (gateway && webAddress::origin(endpoint) == gateway) {
                auto saved = accountManager_->savedToken();
                if (saved && !saved->empty()) token = std::move(saved);
            }
            if (!token) throw QuilAIClientError::missingAPIKey();
            break;
        }
    }

    Request request;
    request.method = "POST";
    request.url = endpoint;
    request.totalTimeout = std::chrono::milliseconds::zero();
    // Streaming gets its own idle limit, since gaps between pieces differ from the wait for a
    // whole reply.
    request.idleTimeout = stream ? streamingIdleTimeout : plainIdleTimeout;
    request.headers.push_back({"Content-Type", "application/json"});
    // Ollama streams newline-separated JSON, not server-sent events, so it is not asked for that
    // type.
    if (stream && config.provider != QuilAIProvider::ollamaLocal)
        request.headers.push_back({"Accept", "text/event-stream"});
    if (token) request.headers.push_back({"Authorization", "Bearer " + *token});
    if (config.provider == QuilAIProvider::nivaroCredits)
        request.headers.push_back({"X-Nivaro-App", QuilCreditsAccountManager::currentAppHeader()});

    json body = json::object();
    body["model"] = config.model;
    body["messages"] = json::array({
        json{{"role", "system"}, {"content", std::string(systemPrompt)}},
        json{{"role", "user"}, {"content", std::string(userPrompt)}},
    });
    // Ollama streams unless told not to, so a non-streaming Ollama request must say false
    // explicitly.
    if (stream) body["stream"] = true;
    else if (config.provider == QuilAIProvider::ollamaLocal) body["stream"] = false;
    // Strict dump: a prompt that is not UTF-8 fails here rather than reaching the server mangled.
    request.body = body.dump();
    return request;
}

void QuilAIClient::notifyBillingUpdate(const QuilAIBillingBalance& balance) const {
    // Copied so the sink runs outside the lock; a sink that calls setDefaultBillingSink then
    // cannot deadlock.
    BillingSink sink = onBillingUpdate_;
    if (!sink) {
        std::lock_guard lock(defaultSinkMutex);
        sink = defaultSink();
    }
    if (!sink) return;
    try {
        sink(balance.availableUSD, balance.creditsAvailable);
    } catch (...) {
        // A balance report never fails the chat it came with.
    }
}

std::string QuilAIClient::complete(std::string_view systemPrompt, std::string_view userPrompt,
                                   const QuilAIConfig& config, const std::optional<std::string>& apiKey,
                                   std::stop_token stop) const {
    const Request request = buildRequest(systemPrompt, userPrompt, config, apiKey, /*stream=*/false);
    const Response response = client().send(request, std::move(stop));
    if (!isHTTPStatus(response.status)) throw QuilAIClientError::emptyResponse();
    // Every non-2xx status goes through parseHTTPError, which maps 402 to the credit errors.
    if (!isSuccess(response.status)) throw parseHTTPError(response.status, response.body);

    // A body that is not a JSON object still lets the billing headers be read.
    std::optional<json> parsed = platform::json::parse(response.body);
    const json* object = parsed && parsed->is_object() ? &*parsed : nullptr;
    // The balance is reported before content extraction, so it reaches the sink even when the
    // reply then ends in emptyResponse.
    if (config.provider == QuilAIProvider::nivaroCredits) {
        const QuilAIBillingBalance balance = extractBillingBalance(&response, object);
        if (balance.hasAny()) notifyBillingUpdate(balance);
    }
    if (object)
        if (auto content = extractNonStreamingContent(*object)) return *content;
    throw QuilAIClientError::emptyResponse();
}

QuilAIClientError QuilAIClient::parseHTTPError(int statusCode, std::string_view data) {
    // A body that is not valid UTF-8 is dropped rather than placed in an error message.
    const std::string bodyText = unicode::isValidUTF8(data) ? trimmed(data) : std::string();
    ErrorFields fields;
    if (auto parsed = platform::json::parse(data); parsed && parsed->is_object()) fields = readErrorFields(*parsed);

    // 402 is budget exhaustion when the code matches case-insensitively, or when the raw body
    // mentions it. For example, a plain-text body "APP_BUDGET_EXCEEDED" gives appBudgetExceeded;
    // any other 402 gives insufficientCredits.
    if (statusCode == 402) {
        const bool budget = (fields.code && unicode::lowercased(*fields.code) == "app_budget_exceeded") ||
                            unicode::lowercased(bodyText).find("app_budget_exceeded") != std::string::npos;
        if (budget) return QuilAIClientError::appBudgetExceeded(fields.app, fields.message);
        return QuilAIClientError::insufficientCredits(fields.message);
    }
    return QuilAIClientError::httpError(statusCode, httpErrorMessage(fields, bodyText));
}

// Either pointer may be null. JSON values come first and headers fill only what is still missing.
// available_micros is used only without available_usd: 2500000 micros gives 2.5.
QuilAIBillingBalance QuilAIClient::extractBillingBalance(const Response* http, const json* jsonObject) {
    QuilAIBillingBalance balance;
    if (jsonObject) {
        if (const json* billing = objectMember(*jsonObject, "nivaro_billing")) {
            balance.availableUSD = parseFiniteDouble(member(*billing, "available_usd"));
            if (!balance.availableUSD) {
                if (auto micros = parseFiniteDouble(member(*billing, "available_micros")))
                    balance.availableUSD = *micros / 1'000'000.0;
            }
            balance.creditsAvailable = parseFiniteDouble(member(*billing, "credits_available"));
        }
    }
    if (http) {
        if (!balance.availableUSD) balance.availableUSD = parseFiniteText(http->header("X-Nivaro-Available-Usd"));
        if (!balance.creditsAvailable)
            balance.creditsAvailable = parseFiniteText(http->header("X-Nivaro-Credits-Available"));
    }
    return balance;
}

QuilAIChatStream QuilAIClient::completeStreaming(std::string_view systemPrompt, std::string_view userPrompt,
                                                 const QuilAIConfig& config,
                                                 const std::optional<std::string>& apiKey) const {
    // Prompts, config, key and the client itself are captured by value, because the producer
    // thread outlives this call. Errors from buildRequest therefore surface through next(), not
    // here.
    return QuilAIChatStream([client = *this, system = std::string(systemPrompt), user = std::string(userPrompt),
                             config, apiKey](std::stop_token stop, QuilAIChatStream::Writer& out) {
        client.produceStream(system, user, config, apiKey, std::move(stop), out);
    });
}

void QuilAIClient::produceStream(const std::string& systemPrompt, const std::string& userPrompt,
                                 const QuilAIConfig& config, const std::optional<std::string>& apiKey,
                                 std::stop_token stop, QuilAIChatStream::Writer& out) const {
    const Request request = buildRequest(systemPrompt, userPrompt, config, apiKey, /*stream=*/true);
    const bool ollama = config.provider == QuilAIProvider::ollamaLocal;
    const bool credits = config.provider == QuilAIProvider::nivaroCredits;

    int status = 0;
    bool failedStatus = false;
    std::string errorBody;
    QuilAIBillingBalance billing;
    LineSplitter lines;
    bool endedNormally = false;  // Ollama's "done" or "[DONE]"
    bool yieldedText = false;
    bool stoppedReading = false;
    // Kept rather than thrown inside the handlers, so the HTTP read can finish before
    // produceStream decides what to raise.
    std::exception_ptr readError;  // an error object inside the stream

    // One JSON chunk (an Ollama line or a server-sent payload); false ends the read.
    auto handleChunk = [&](std::string_view text) -> bool {
        auto parsed = platform::json::parse(text);
        // Lines that are not JSON objects, such as keep-alive text, are skipped rather than
        // failing the stream.
        if (!parsed || !parsed->is_object()) return true;
        if (carriesError(*parsed)) {
            readError = std::make_exception_ptr(
                QuilAIClientError::httpError(status, httpErrorMessage(readErrorFields(*parsed), text)));
            return false;
        }
        if (credits) {
            const QuilAIBillingBalance update = extractBillingBalance(nullptr, &*parsed);
            // Later chunks overwrite only the balance fields they carry, so the newest reported
            // value of each field wins.
            if (update.availableUSD) billing.availableUSD = update.availableUSD;
            if (update.creditsAvailable) billing.creditsAvailable = update.creditsAvailable;
        }
        auto delta = ollama ? extractOllamaStreamDelta(*parsed) : extractOpenAIStreamDelta(*parsed);
        if (delta && !delta->empty()) {
            yieldedText = true;
            // yield returns false when the consumer left or fell too far behind; reading stops at
            // once.
            if (!out.yield(std::move(*delta))) return false;
        }
        if (ollama) {
            const json* done = member(*parsed, "done");
            if (done && done->is_boolean() && done->get<bool>()) {
                endedNormally = true;
                return false;
            }
        }
        return true;
    };

    // One line of the body; false ends the read.
    auto handleLine = [&](std::string_view rawLine) -> bool {
        if (stop.stop_requested()) return false;
        const std::string line = trimmed(rawLine);
        // Empty lines come from "\r\n" splits and from blank lines between server-sent events.
        if (line.empty()) return true;
        if (ollama) return handleChunk(line);
        // Comment lines and the event, id and retry fields carry no content.
        if (startsWith(line, ":") || startsWith(line, "event:") || startsWith(line, "id:") ||
            startsWith(line, "retry:"))
            return true;
        std::string payload;
        // Besides "data:" payloads, a bare line starting with "{" is accepted for servers that
        // send JSON lines without event framing.
        if (startsWith(line, "data:")) payload = trimmed(std::string_view(line).substr(5));
        else if (startsWith(line, "{")) payload = line;
        else return true;
        if (payload == "[DONE]") {
            endedNormally = true;
            return false;
        }
        return handleChunk(payload);
    };

    platform::http::HttpClient::StreamHandlers handlers;
    handlers.onResponse = [&](const Response& head) {
        status = head.status;
        failedStatus = !isSuccess(status);
        // Header balances are read only for a successful status; balances inside the body can
        // replace them later.
        if (credits && !failedStatus) billing = extractBillingBalance(&head, nullptr);
    };
    handlers.onChunk = [&](std::string_view chunk) {
        bool goOn = false;
        if (stop.stop_requested()) {
            goOn = false;
        } else if (failedStatus) {
            // Keeps at most streamingErrorBodyLimit bytes. errorBody.size() stays below the limit
            // whenever this runs, because reading stops as soon as it is reached.
            errorBody.append(chunk.substr(0, streamingErrorBodyLimit - errorBody.size()));
            goOn = errorBody.size() < streamingErrorBodyLimit;
        } else {
            goOn = lines.feed(chunk, handleLine);
        }
        // Records that the read was stopped on purpose, so the cancelled HttpError that follows
        // can be told apart.
        stoppedReading = !goOn;
        return goOn;
    };

    try {
        client().stream(request, handlers, stop);
    } catch (const HttpError& error) {
        // Stopping the read on purpose surfaces as a cancelled exchange.
        if (!(error.kind() == HttpError::Kind::cancelled && stoppedReading)) throw;
    }
    // Once the consumer cancelled or the stream already ended, nothing here can reach anyone, so
    // it returns quietly.
    if (stop.stop_requested() || out.ended()) return;
    if (!isHTTPStatus(status)) throw QuilAIClientError::emptyResponse();
    // A failed status is raised only after the error body has been collected, so parseHTTPError
    // can read its code.
    if (failedStatus) throw parseHTTPError(status, errorBody);
    if (lines.overflowed())
        throw HttpError(HttpError::Kind::responseTooLarge, "a streamed line is longer than the limit");
    if (readError) std::rethrow_exception(readError);
    if (!endedNormally) {
        // The body ended; its last line may lack a line break.
        const std::string rest = lines.takeRest();
        // The trailing line goes through the same handler and may itself set endedNormally,
        // readError or yield text.
        if (!rest.empty() && rest.size() <= maxStreamLineBytes) handleLine(rest);
        if (rest.size() > maxStreamLineBytes)
            throw HttpError(HttpError::Kind::responseTooLarge, "a streamed line is longer than the limit");
        if (stop.stop_requested() || out.ended()) return;
        if (readError) std::rethrow_exception(readError);
    }
    // A stream that ends with an error, an empty one included, reports no balance.
    if (!yieldedText) throw QuilAIClientError::emptyResponse();
    if (credits && billing.hasAny()) notifyBillingUpdate(billing);
}

}  // namespace quil
