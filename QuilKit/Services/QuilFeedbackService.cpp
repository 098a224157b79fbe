#include "QuilKit/Services/QuilFeedbackService.h"

#include "QuilKit/Foundation/QuilAppLogger.h"
#include "QuilKit/Foundation/QuilByteFormatter.h"
#include "QuilKit/Foundation/QuilUnicodeText.h"
#include "QuilKit/Services/QuilNetworkErrorText.h"
#include "platform/files.h"
#include "platform/json.h"
#include "platform/os_info.h"
#include "platform/user_defaults.h"
#include "platform/uuid.h"

#include <algorithm>
#include <cctype>
#include <cstdlib>
#include <mutex>
#include <set>

namespace quil {

namespace {

std::string lowerASCII(std::string_view text) {
    std::string out(text);
    for (char& c : out) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return out;
}

bool isUnreserved(char c) {
    return std::isalnum(static_cast<unsigned char>(c)) || c == '-' || c == '.' || c == '_' || c == '~';
}

bool isSubDelimiter(char c) { return std::string_view("!$&'()*+,;=").find(c) != std::string_view::npos; }

bool isDecimalOctet(std::string_view text) {
    if (text.empty() || text.size() > 3 || !std::all_of(text.begin(), text.end(), [](char c) { return c >= '0' && c <= '9'; }))
        return false;
    return std::stoi(std::string(text)) <= 255;
}

bool isLoopbackHost(std::string_view host) {
    std::string h = lowerASCII(host);
    if (h == "localhost" || h == "[::1]") return true;
    if (h.rfind("127.", 0) != 0) return false;
    int parts = 0;
    std::size_t start = 0;
    while (start <= h.size()) {
        auto end = h.find('.', start);
        if (end == std::string::npos) end = h.size();
        if (!isDecimalOctet(std::string_view(h).substr(start, end - start))) return false;
        ++parts;
        start = end + 1;
    }
    return parts == 4;
}

// Why a base URL may not be used; none when it may.
std::optional<std::string_view> baseURLProblem(std::string_view url) {
    if (std::any_of(url.begin(), url.end(), [](char c) { return static_cast<unsigned char>(c) <= 0x20 || c == 0x7F; }))
        return "it holds white space or control characters";
    auto separator = url.find("://");
    if (separator == std::string_view::npos) return "it is not an http or https URL";
    const std::string scheme = lowerASCII(url.substr(0, separator));
    if (scheme != "https" && scheme != "http") return "it is not an http or https URL";
    std::string_view rest = url.substr(separator + 3);
    if (rest.find_first_of("?#") != std::string_view::npos) return "it has a query or a fragment";
    auto slash = rest.find('/');
    std::string_view authority = rest.substr(0, slash);
    std::string_view path = slash == std::string_view::npos ? std::string_view() : rest.substr(slash);
    if (authority.find('@') != std::string_view::npos) return "it carries user information";

    std::string_view host = authority, port;
    if (!authority.empty() && authority.front() == '[') {
        auto close = authority.find(']');
        if (close == std::string_view::npos) return "its host is malformed";
        host = authority.substr(0, close + 1);
        std::string_view after = authority.substr(close + 1);
        if (!after.empty()) {
            if (after.front() != ':') return "its host is malformed";
            port = after.substr(1);
            if (port.empty()) return "its port is malformed";
        }
        std::string_view inside = host.substr(1, host.size() - 2);
        if (inside.empty() || !std::all_of(inside.begin(), inside.end(), [](char c) {
                return std::isxdigit(static_cast<unsigned char>(c)) || c == ':' || c == '.';
            }))
            return "its host is malformed";
    } else {
        auto colon = authority.find(':');
        if (colon != std::string_view::npos) {
            host = authority.substr(0, colon);
            port = authority.substr(colon + 1);
            if (port.empty()) return "its port is malformed";
        }
        if (host.empty()) return "it has no host";
        if (!std::all_of(host.begin(), host.end(), [](char c) { return isUnreserved(c); }))
            return "its host is malformed";
    }
    if (!port.empty()) {
        if (port.size() > 5 || !std::all_of(port.begin(), port.end(), [](char c) { return c >= '0' && c <= '9'; }) ||
            std::stoi(std::string(port)) < 1 || std::stoi(std::string(port)) > 65535)
            return "its port is malformed";
    }
    if (!std::all_of(path.begin(), path.end(), [](char c) {
            return isUnreserved(c) || isSubDelimiter(c) || c == ':' || c == '@' || c == '/' || c == '%';
        }))
        return "its path is malformed";
    if (scheme == "http" && !isLoopbackHost(host)) return "plain http is allowed only for a loopback host";
    return std::nullopt;
}

void logIgnoredBaseURLOnce(std::string_view source, const std::string& candidate, std::string_view reason) {
    static std::mutex mutex;
    static std::set<std::string> logged;  // kept small: a process meets few candidates
    {
        std::lock_guard lock(mutex);
        if (logged.size() >= 64 || !logged.insert(std::string(source) + '\n' + candidate).second) return;
    }
    QuilAppLogger::shared(QuilFeedbackService::resolvedCurrentAppName("Hivelo"))
        .warn("Ignoring the feedback base URL from " + std::string(source) + ": " + std::string(reason) + ".",
              "feedback");
}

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

std::string withoutSlashesAtEnds(std::string text) {
    auto first = text.find_first_not_of('/');
    if (first == std::string::npos) return {};
    auto last = text.find_last_not_of('/');
    return text.substr(first, last - first + 1);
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

std::string QuilFeedbackService::websiteHost() {
    std::string_view rest = defaultBaseURL.substr(defaultBaseURL.find("://") + 3);
    return std::string(rest.substr(0, rest.find_first_of("/:")));
}

std::string QuilFeedbackService::resolvedBaseURL(const std::optional<std::string>& override) {
    std::optional<std::string> environment;
    if (const char* value = std::getenv(std::string(baseURLEnvironmentVariable).c_str())) environment = value;
    const std::pair<std::string_view, std::optional<std::string>> candidates[] = {
        {"the caller", override},
        {"the environment variable NIVARO_FEEDBACK_BASE_URL", environment},
        {"the user default com.nivaro.feedbackBaseURL", platform::UserDefaults::standard().string(baseURLDefaultsKey)},
    };
    for (const auto& [source, value] : candidates) {
        if (!value) continue;
        std::string trimmed = unicode::trimmedWhitespaceAndNewlines(*value);
        if (trimmed.empty()) continue;
        std::string candidate = withoutSlashesAtEnds(std::move(trimmed));
        auto problem = baseURLProblem(candidate);
        if (!problem) return candidate;
        logIgnoredBaseURLOnce(source, candidate, *problem);
    }
    return std::string(defaultBaseURL);
}

std::string QuilFeedbackService::normalizedAppSlug(std::string_view appName) {
    return unicode::alphanumericsOnly(unicode::lowercased(appName));
}

std::string QuilFeedbackService::currentOSDescription() { return platform::osDescription(); }

std::string QuilFeedbackService::resolvedCurrentAppName(const QuilAppIdentitySources& sources,
                                                        const std::string& fallback) {
    for (const auto* source : {&sources.displayName, &sources.bundleName}) {
        if (!*source) continue;
        std::string trimmed = unicode::trimmedWhitespaceAndNewlines(**source);
        if (!trimmed.empty()) return trimmed;
    }
    std::string process = unicode::trimmedWhitespaceAndNewlines(sources.processName);
    return process.empty() ? fallback : process;
}

std::string QuilFeedbackService::resolvedCurrentAppName(const std::string& fallback) {
    return resolvedCurrentAppName(appIdentity::runningProgramSources(), fallback);
}

std::optional<std::string> QuilFeedbackService::webFeedbackURL(std::string_view appName, const QuilAppVersion& version,
                                                               QuilFeedbackKind kind, QuilLanguage language,
                                                               const std::optional<std::string>& baseURL) {
    std::string url = resolvedBaseURL(baseURL);
    url += language == QuilLanguage::tr ? std::string("/tr/geri-bildirim")
                                        : "/" + std::string(rawValue(language)) + "/feedback";
    if (baseURLProblem(url)) return std::nullopt;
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
    if (baseURLProblem(endpoint)) throw QuilFeedbackError::invalidEndpoint();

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
