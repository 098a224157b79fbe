#include "QuilKit/Services/QuilFeedbackService.h"

#include "QuilKit/Foundation/QuilAppLogger.h"
#include "QuilKit/Foundation/QuilByteFormatter.h"
#include "QuilKit/Foundation/QuilMakerWebsite.h"
#include "QuilKit/Foundation/QuilText.h"
#include "QuilKit/Foundation/QuilUnicodeText.h"
#include "QuilKit/Foundation/QuilWebAddress.h"
#include "QuilKit/Services/QuilNetworkErrorText.h"
#include "platform/files.h"
#include "platform/json.h"
#include "platform/os_info.h"
#include "platform/user_defaults.h"
#include "platform/uuid.h"

#include <algorithm>
#include <cctype>
#include <cstdlib>

namespace quil {

namespace {

bool isUnreserved(char c) {
    return std::isalnum(static_cast<unsigned char>(c)) || c == '-' || c == '.' || c == '_' || c == '~';
}

// What a feedback base URL must be. Laxer than the credits gateway's in three ways that users'
// settings may rely on: any 127.x.x.x is loopback, and neither the host's first character nor
// "%" escapes are looked at.
constexpr webAddress::Rules kBaseURLRules{.requireSecure = true,
                                          .allowQueryAndFragment = false,
                                          .anyLoopbackAddress = true,
                                          .strictSyntax = false};

std::string percentEncoded(std::string_view text) {
    static constexpr char kHex[] = "0123456789ABCDEF";
    std::string out;
    for (char c : text) {
        if (isUnreserved(c)) {
            out += c;
        } else {
            auto b = static_cast<unsigned char>(c);
            out += '%';
            out += kHex[b >> 4];
            out += kHex[b & 0x0F];
        }
    }
    return out;
}

bool startsWith(std::string_view data, std::string_view prefix) { return data.substr(0, prefix.size()) == prefix; }

constexpr std::string_view kPNGSignature("\x89PNG\r\n\x1A\n", 8);

// The image type that the first bytes announce.
std::optional<std::string> sniffImageType(std::string_view data) {
    if (startsWith(data, kPNGSignature)) return "image/png";
    if (startsWith(data, "\xFF\xD8\xFF")) return "image/jpeg";
    if (startsWith(data, "GIF87a") || startsWith(data, "GIF89a")) return "image/gif";
    if (data.size() >= 12 && startsWith(data, "RIFF") && data.substr(8, 4) == "WEBP") return "image/webp";
    if (startsWith(data, std::string_view("II*\0", 4)) || startsWith(data, std::string_view("MM\0*", 4)))
        return "image/tiff";
    if (startsWith(data, "BM") && data.size() >= 26) return "image/bmp";
    if (data.size() >= 12 && data.substr(4, 4) == "ftyp") {
        std::string_view brand = data.substr(8, 4);
        if (brand == "heic" || brand == "heix" || brand == "mif1" || brand == "msf1") return "image/heic";
    }
    return std::nullopt;
}

// What may stand in a header value: no control characters.
std::string headerSafe(std::string_view text) {
    std::string out;
    for (char c : text)
        if (static_cast<unsigned char>(c) >= 0x20 && c != 0x7F) out += c;
    return out;
}

constexpr int kMaxScreenshotMB = static_cast<int>(QuilFeedbackService::maxScreenshotBytes / (1024 * 1024));

}  // namespace

std::string QuilFeedbackScreenshot::formattedSize() const {
    return QuilByteFormatter::format(static_cast<std::int64_t>(data.size()));
}

std::string QuilFeedbackService::websiteHost() { return makerWebsite::host(); }

std::string QuilFeedbackService::resolvedBaseURL(const std::optional<std::string>& override) {
    const std::vector<webAddress::Candidate> candidates = {
        {"the caller", override},
        {"the environment variable NIVARO_FEEDBACK_BASE_URL", webAddress::environmentValue(baseURLEnvironmentVariable)},
        {"the user default com.nivaro.feedbackBaseURL", platform::UserDefaults::standard().string(baseURLDefaultsKey)},
    };
    return webAddress::firstUsable(candidates, {.trimSlashes = true,
                                                .rules = kBaseURLRules,
                                                .what = "the feedback base URL",
                                                .category = "feedback",
                                                .appNameFallback = "Hivelo"})
        .value_or(std::string(defaultBaseURL));
}

std::string QuilFeedbackService::normalizedAppSlug(std::string_view appName) {
    return unicode::alphanumericsOnly(unicode::lowercased(appName));
}

std::string QuilFeedbackService::currentOSDescription() { return platform::osDescription(); }

std::string QuilFeedbackService::resolvedCurrentAppName(const QuilAppIdentitySources& sources,
                                                        const std::string& fallback) {
    return appIdentity::resolvedCurrentAppName(sources, fallback);
}

std::string QuilFeedbackService::resolvedCurrentAppName(const std::string& fallback) {
    return appIdentity::resolvedCurrentAppName(fallback);
}

std::optional<std::string> QuilFeedbackService::webFeedbackURL(std::string_view appName, const QuilAppVersion& version,
                                                               QuilFeedbackKind kind, QuilLanguage language,
                                                               const std::optional<std::string>& baseURL) {
    std::string url = resolvedBaseURL(baseURL);
    url += language == QuilLanguage::tr ? std::string("/tr/geri-bildirim")
                                        : "/" + std::string(rawValue(language)) + "/feedback";
    if (webAddress::problem(url, kBaseURLRules)) return std::nullopt;
    url += "?type=" + percentEncoded(rawValue(kind));
    url += "&source=desktop_app";
    url += "&os=" + percentEncoded(currentOSDescription());
    if (std::string slug = normalizedAppSlug(appName); !slug.empty()) url += "&app=" + percentEncoded(slug);
    if (!version.shortVersion.empty()) url += "&version=" + percentEncoded(version.shortVersion);
    return url;
}

void QuilFeedbackService::openInBrowser(std::string_view appName, const QuilAppVersion& version, QuilFeedbackKind kind,
                                        QuilLanguage language, const std::optional<std::string>& baseURL,
                                        QuilURLOpener& opener) {
    auto url = webFeedbackURL(appName, version, kind, language, baseURL);
    if (url && QuilURLOpener::isWebURL(*url)) opener.open(*url);
}

std::optional<QuilFeedbackScreenshot> QuilFeedbackService::readScreenshotFromPasteboard(
    QuilClipboardImageSource& clipboard) {
    auto png = clipboard.pngData();
    if (!png || !startsWith(*png, kPNGSignature)) return std::nullopt;
    const auto seconds =
        std::chrono::duration_cast<std::chrono::seconds>(std::chrono::system_clock::now().time_since_epoch()).count();
    return QuilFeedbackScreenshot{platform::newUUIDString(), "clipboard-" + std::to_string(seconds) + ".png",
                                  "image/png", std::move(*png)};
}

std::optional<QuilFeedbackScreenshot> QuilFeedbackService::screenshotFromFile(const std::filesystem::path& file) {
    std::error_code ec;
    if (!std::filesystem::is_regular_file(file, ec)) return std::nullopt;
    auto size = std::filesystem::file_size(file, ec);
    if (ec) return std::nullopt;
    if (size > static_cast<std::uintmax_t>(maxScreenshotBytes)) throw QuilFeedbackError::screenshotTooLarge(kMaxScreenshotMB);
    // Bounded again while reading: the file may have grown since.
    auto data = platform::readFile(file, static_cast<std::size_t>(maxScreenshotBytes));
    if (!data) {
        auto now = std::filesystem::file_size(file, ec);
        if (!ec && now > static_cast<std::uintmax_t>(maxScreenshotBytes))
            throw QuilFeedbackError::screenshotTooLarge(kMaxScreenshotMB);
        return std::nullopt;
    }
    auto type = sniffImageType(*data);
    if (!type) return std::nullopt;
    return QuilFeedbackScreenshot{platform::newUUIDString(), file.filename().string(), *type, std::move(*data)};
}

std::string QuilFeedbackService::buildMultipartBody(std::string_view boundary, const std::vector<Field>& fields,
                                                    const std::vector<QuilFeedbackScreenshot>& screenshots) {
    const std::string crlf = "\r\n";
    std::string body;
    for (const auto& [name, value] : fields) {
        if (value.empty()) continue;
        body += "--" + std::string(boundary) + crlf;
        body += "Content-Disposition: form-data; name=\"" + name + "\"" + crlf + crlf;
        body += value + crlf;
    }
    for (const auto& screenshot : screenshots) {
        std::string filename;
        for (char c : screenshot.filename)
            if (c != '"' && c != '\r' && c != '\n') filename += c;
        body += "--" + std::string(boundary) + crlf;
        body += "Content-Disposition: form-data; name=\"screenshots[]\"; filename=\"" + filename + "\"" + crlf;
        body += "Content-Type: " + screenshot.mimeType + crlf + crlf;
        body += screenshot.data;
        body += crlf;
    }
    body += "--" + std::string(boundary) + "--" + crlf;
    return body;
}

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
    if (unicode::characterCount(trimmedMessage, 10) < 10) throw QuilFeedbackError::messageTooShort();
    if (screenshots.size() > static_cast<std::size_t>(maxScreenshots))
        throw QuilFeedbackError::tooManyScreenshots(maxScreenshots);
    for (const auto& s : screenshots)
        if (s.data.size() > static_cast<std::size_t>(maxScreenshotBytes))
            throw QuilFeedbackError::screenshotTooLarge(kMaxScreenshotMB);
    const std::string endpoint = resolvedBaseURL(baseURL) + std::string(endpointPath);
    if (webAddress::problem(endpoint, kBaseURLRules)) throw QuilFeedbackError::invalidEndpoint();

    const std::string boundary = "QuilFeedback-" + platform::newUUIDString();
    std::string finalSubject = unicode::trimmedWhitespaceAndNewlines(subject);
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
        response = client.send(request, std::move(stop));
    } catch (const platform::http::HttpError& error) {
        auto text = QuilNetworkErrorText::of(error.kind());
        throw QuilFeedbackError::networkFailure(std::string(text.en), std::string(text.tr));
    }
    if (response.status < 100 || response.status > 599) {
        auto text = QuilNetworkErrorText::invalidResponse();
        throw QuilFeedbackError::networkFailure(std::string(text.en), std::string(text.tr));
    }

    auto parsed = platform::json::parse(response.body);
    const nlohmann::json reply = parsed && parsed->is_object() ? *parsed : nlohmann::json::object();
    if (response.status >= 200 && response.status <= 299) {
        QuilFeedbackReceipt receipt;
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
    if (serverMessage && !serverMessage->empty()) throw QuilFeedbackError::serverRejected(*serverMessage);
    throw QuilFeedbackError::serverRejected("HTTP " + std::to_string(response.status));
}

}  // namespace quil
