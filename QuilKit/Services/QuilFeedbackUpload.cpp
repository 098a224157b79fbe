// The upload road of the feedback service: the multipart body and the post to the website's
// feedback endpoint. A library of its own (quilkit_feedback_upload), since it alone needs the
// HTTP client: a program that only opens the feedback page carries neither it nor libcurl.
#include "QuilKit/Foundation/QuilText.h"
#include "QuilKit/Foundation/QuilUnicodeText.h"
#include "QuilKit/Foundation/QuilWebAddress.h"
#include "QuilKit/Services/QuilFeedbackService.h"
#include "QuilKit/Services/QuilNetworkErrorText.h"
#include "platform/json.h"
#include "platform/uuid.h"

namespace quil {

namespace {

// What may stand in a header value: no control characters.
std::string headerSafe(std::string_view text) {
    std::string out;
    for (char c : text)
        if (static_cast<unsigned char>(c) >= 0x20 && c != 0x7F) out += c;
    return out;
}

}  // namespace

// Each field becomes one form-data part, in the order given, and then each screenshot becomes one
// file part under the shared name "screenshots[]". The text ends with the closing delimiter, so
// the result is the whole request body.
std::string QuilFeedbackService::buildMultipartBody(std::string_view boundary, const std::vector<Field>& fields,
                                                    const std::vector<QuilFeedbackScreenshot>& screenshots) {
    const std::string crlf = "\r\n";
    std::string body;
    for (const auto& [name, value] : fields) {
        // A field with an empty value gets no part at all, so the server sees it as absent rather
        // than as empty; an empty sender name, for example, is simply not sent.
        if (value.empty()) continue;
        body += "--" + std::string(boundary) + crlf;
        body += "Content-Disposition: form-data; name=\"" + name + "\"" + crlf + crlf;
        body += value + crlf;
    }
    for (const auto& screenshot : screenshots) {
        std::string filename;
        // Quotes, CR and LF are dropped so that a filename cannot close the quoted parameter early
        // or start a new header line.
        for (char c : screenshot.filename)
            if (c != '"' && c != '\r' && c != '\n') filename += c;
        body += "--" + std::string(boundary) + crlf;
        body += "Content-Disposition: form-data; name=\"screenshots[]\"; filename=\"" + filename + "\"" + crlf;
        body += "Content-Type: " + screenshot.mimeType + crlf + crlf;
        // The image bytes go in unchanged; the CRLF after them belongs to the delimiter of the
        // next part.
        body += screenshot.data;
        body += crlf;
    }
    body += "--" + std::string(boundary) + "--" + crlf;
    return body;
}

// Every check runs before any network traffic and throws its own QuilFeedbackError. On a 2xx reply
// the result is a receipt; any other reply throws serverRejected.
QuilFeedbackReceipt QuilFeedbackService::submit(std::string_view appName, const QuilAppVersion& version,
                                                QuilFeedbackKind kind, std::string_view email,
                                                std::string_view senderName, std::string_view subject,
                                                std::string_view message,
                                                const std::vector<QuilFeedbackScreenshot>& screenshots,
                                                QuilLanguage language, const std::optional<std::string>& baseURL,
                                                platform::http::HttpClient& client, std::stop_token stop) {
    const std::string trimmedEmail = unicode::trimmedWhitespaceAndNewlines(email);
    if (trimmedEmail.find('@') == std::string::npos || trimmedEmail.find('.') == std::string::npos ||
        unicode::characterCount(trimmedEmail, 5) <= 4)
        throw QuilFeedbackError::invalidEmail();
    const std::string trimmedMessage = unicode::trimmedWhitespaceAndNewlines(message);
    // Counted after trimming, so ten spaces around "hello" still fail.
    if (unicode::characterCount(trimmedMessage, 10) < 10) throw QuilFeedbackError::messageTooShort();
    if (screenshots.size() > static_cast<std::size_t>(maxScreenshots))
        throw QuilFeedbackError::tooManyScreenshots(maxScreenshots);
    for (const auto& s : screenshots)
        if (s.data.size() > static_cast<std::size_t>(maxScreenshotBytes))
            throw QuilFeedbackError::screenshotTooLarge(maxScreenshotMB);
    // The endpoint is checked after it is put together, so a bad override in `baseURL` fails here,
    // before anything is sent.
    const std::string endpoint = resolvedBaseURL(baseURL) + std::string(endpointPath);
    if (webAddress::problem(endpoint, baseURLRules)) throw QuilFeedbackError::invalidEndpoint();

    // A new UUID for each request makes it unlikely that the delimiter also appears inside the
    // message text or the screenshot bytes.
    const std::string boundary = "QuilFeedback-" + platform::newUUIDString();
    std::string finalSubject = unicode::trimmedWhitespaceAndNewlines(subject);
    // A subject under three characters, such as "Hi", is replaced by the app name, an em dash and
    // the kind's title in the chosen language.
    if (unicode::characterCount(finalSubject, 3) < 3)
        finalSubject = std::string(appName) + " \u2014 " + title(kind, language);

    const std::vector<Field> fields = {
        {"type", std::string(rawValue(kind))},
        {"program_slug", kind == QuilFeedbackKind::newApp ? std::string("new_app") : normalizedAppSlug(appName)},
        {"program_name", std::string(appName)},
        {"email", trimmedEmail},
        {"sender_name", unicode::trimmedWhitespaceAndNewlines(senderName)},
        {"subject", finalSubject},
        {"message", trimmedMessage},
        {"app_version", version.shortVersion},
        {"os_info", currentOSDescription()},
        {"locale", std::string(rawValue(language))},
        {"source", "desktop_app"},
    };

    platform::http::Request request;
    request.method = "POST";
    request.url = endpoint;
    request.totalTimeout = requestTimeout;
    request.maxResponseBytes = maxReplyBytes;
    request.headers = {
        {"Content-Type", "multipart/form-data; boundary=" + boundary},
        {"Accept", "application/json"},
        {"User-Agent", "Nivaro/" + headerSafe(appName) + " QuilKit"},
    };
    request.body = buildMultipartBody(boundary, fields, screenshots);

    platform::http::Response response;
    try {
        // Cancelling through `stop` reaches the client. Any HttpError is turned into the fixed
        // bilingual sentence for its kind, so technical detail never reaches the error.
        response = client.send(request, std::move(stop));
    } catch (const platform::http::HttpError& error) {
        auto text = QuilNetworkErrorText::of(error.kind());
        throw QuilFeedbackError::networkFailure(std::string(text.en), std::string(text.tr));
    }
    // A status outside 100–599 cannot be HTTP, so it is reported like a network failure rather
    // than as a rejection.
    if (response.status < 100 || response.status > 599) {
        auto text = QuilNetworkErrorText::invalidResponse();
        throw QuilFeedbackError::networkFailure(std::string(text.en), std::string(text.tr));
    }

    auto parsed = platform::json::parse(response.body);
    // A body that does not parse, or parses to something other than an object, reads as an empty
    // object, so every lookup below falls back to its default.
    const nlohmann::json reply = parsed && parsed->is_object() ? *parsed : nlohmann::json::object();
    if (response.status >= 200 && response.status <= 299) {
        QuilFeedbackReceipt receipt;
        // Without the key the fallbacks apply: a fixed code, the number of screenshots sent, and
        // the localized thanks.
        receipt.referenceCode = platform::json::value<std::string>(reply, "reference_code", "QUIL-FB-OK");
        receipt.attachmentsCount =
            platform::json::value<int>(reply, "attachments_count", static_cast<int>(screenshots.size()));
        auto thanks = platform::json::optional<std::string>(reply, "message");
        receipt.message = thanks ? *thanks
                                 : quilText("Thank you! Your feedback has been received.",
                                            "Teşekkürler! Geri bildiriminiz bize ulaştı.", std::nullopt, language);
        return receipt;
    }
    auto serverMessage = platform::json::optional<std::string>(reply, "message");
    // An empty server message counts as none, so a 503 reply without one throws "HTTP 503".
    if (serverMessage && !serverMessage->empty()) throw QuilFeedbackError::serverRejected(*serverMessage);
    throw QuilFeedbackError::serverRejected("HTTP " + std::to_string(response.status));
}

}  // namespace quil
