/*
 * Implements the browser road and the screenshot intake of the feedback service. That covers
 * base-URL resolution from the caller, the environment and user defaults; the feedback-page URL
 * with its percent-encoded query; and screenshots read from the clipboard or a file.
 * webFeedbackURL resolves the base, checks base plus path against baseURLRules and only then
 * appends the query, and openInBrowser opens the result only when the opener accepts it as a web
 * URL. Every screenshot gets a fresh UUID and a MIME type taken from its leading bytes, never from
 * a file extension.
 */
#include "QuilKit/Services/QuilFeedbackService.h"

#include "QuilKit/Foundation/QuilAppLogger.h"
#include "QuilKit/Foundation/QuilByteFormatter.h"
#include "QuilKit/Foundation/QuilMakerWebsite.h"
#include "QuilKit/Foundation/QuilUnicodeText.h"
#include "QuilKit/Foundation/QuilWebAddress.h"
#include "platform/files.h"
#include "platform/os_info.h"
#include "platform/user_defaults.h"
#include "platform/uuid.h"

#include <algorithm>
#include <cctype>
#include <cstdlib>

namespace quil {

namespace {

// The cast to unsigned char keeps bytes above 0x7F from reaching isalnum as negative values, which
// is undefined.
bool isUnreserved(char c) {
    return std::isalnum(static_cast<unsigned char>(c)) || c == '-' || c == '.' || c == '_' || c == '~';
}

// Works byte by byte, so a UTF-8 character becomes one escape per byte: "é" (C3 A9) gives
// "%C3%A9", and a space gives "%20", never "+".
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

// substr clamps to the data's length, so data shorter than the prefix compares unequal instead of
// throwing.
bool startsWith(std::string_view data, std::string_view prefix) { return data.substr(0, prefix.size()) == prefix; }

constexpr std::string_view kPNGSignature("\x89PNG\r\n\x1A\n", 8);

// The image type that the first bytes announce.
std::optional<std::string> sniffImageType(std::string_view data) {
    if (startsWith(data, kPNGSignature)) return "image/png";
    if (startsWith(data, "\xFF\xD8\xFF")) return "image/jpeg";
    if (startsWith(data, "GIF87a") || startsWith(data, "GIF89a")) return "image/gif";
    // The size check comes first because substr(8, 4) throws out_of_range when data is shorter
    // than 8 bytes.
    if (data.size() >= 12 && startsWith(data, "RIFF") && data.substr(8, 4) == "WEBP") return "image/webp";
    // The TIFF marks contain a NUL byte, so their views carry an explicit length; a view from the
    // bare literal would stop at the NUL.
    if (startsWith(data, std::string_view("II*\0", 4)) || startsWith(data, std::string_view("MM\0*", 4)))
        return "image/tiff";
    if (startsWith(data, "BM") && data.size() >= 26) return "image/bmp";
    // "ftyp" at offset 4 is followed by the major brand at offset 8. Only the four listed brands
    // count as HEIC, and any other brand gives no type.
    if (data.size() >= 12 && data.substr(4, 4) == "ftyp") {
        std::string_view brand = data.substr(8, 4);
        if (brand == "heic" || brand == "heix" || brand == "mif1" || brand == "msf1") return "image/heic";
    }
    return std::nullopt;
}

}  // namespace

std::string QuilFeedbackScreenshot::formattedSize() const {
    return QuilByteFormatter::format(static_cast<std::int64_t>(data.size()));
}

std::string QuilFeedbackService::websiteHost() { return makerWebsite::host(); }

// Candidates are tried in this order, each paired with the label used when its rejection is
// logged. If none passes, defaultBaseURL is returned without going through these rules.
std::string QuilFeedbackService::resolvedBaseURL(const std::optional<std::string>& override) {
    const std::vector<webAddress::Candidate> candidates = {
        {"the caller", override},
        {"the environment variable NIVARO_FEEDBACK_BASE_URL", webAddress::environmentValue(baseURLEnvironmentVariable)},
        {"the user default com.nivaro.feedbackBaseURL", platform::UserDefaults::standard().string(baseURLDefaultsKey)},
    };
    return webAddress::firstUsable(candidates, {.trimSlashes = true,
                                                .rules = baseURLRules,
                                                .what = "the feedback base URL",
                                                .category = "feedback",
                                                .appNameFallback = "Hivelo"})
        .value_or(std::string(defaultBaseURL));
}

// For example, "Quil Kit 2" becomes "quil kit 2" and then "quilkit2".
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
    // Appended piece by piece: GCC 12 takes "/" + std::string(...) for an overlapping copy.
    if (language == QuilLanguage::tr) {
        url += "/tr/geri-bildirim";
    } else {
        url += '/';
        url += rawValue(language);
        url += "/feedback";
    }
    // The check runs before the query is appended, because baseURLRules forbid a query. A base
    // that fails here, once the language path is added, yields no URL at all.
    if (webAddress::problem(url, baseURLRules)) return std::nullopt;
    url += "?type=" + percentEncoded(rawValue(kind));
    url += "&source=desktop_app";
    url += "&os=" + percentEncoded(currentOSDescription());
    // The slug can come out empty, for a name made only of punctuation; then no app parameter is
    // sent.
    if (std::string slug = normalizedAppSlug(appName); !slug.empty()) url += "&app=" + percentEncoded(slug);
    if (!version.shortVersion.empty()) url += "&version=" + percentEncoded(version.shortVersion);
    return url;
}

void QuilFeedbackService::openInBrowser(std::string_view appName, const QuilAppVersion& version, QuilFeedbackKind kind,
                                        QuilLanguage language, const std::optional<std::string>& baseURL,
                                        QuilURLOpener& opener) {
    auto url = webFeedbackURL(appName, version, kind, language, baseURL);
    // isWebURL is a second gate after baseURLRules. When either gate fails, nothing opens and no
    // error is raised.
    if (url && QuilURLOpener::isWebURL(*url)) opener.open(*url);
}

std::optional<QuilFeedbackScreenshot> QuilFeedbackService::readScreenshotFromPasteboard(
    QuilClipboardImageSource& clipboard) {
    auto png = clipboard.pngData();
    // The signature is checked even though the source promises PNG, so other bytes handed back
    // give no screenshot.
    if (!png || !startsWith(*png, kPNGSignature)) return std::nullopt;
    // Whole Unix seconds, so two pastes within one second share a file name; their UUIDs still
    // differ.
    const auto seconds =
        std::chrono::duration_cast<std::chrono::seconds>(std::chrono::system_clock::now().time_since_epoch()).count();
    return QuilFeedbackScreenshot{platform::newUUIDString(), "clipboard-" + std::to_string(seconds) + ".png",
                                  "image/png", std::move(*png)};
}

std::optional<QuilFeedbackScreenshot> QuilFeedbackService::screenshotFromFile(const std::filesystem::path& file) {
    std::error_code ec;
    // A missing path, a directory or a status error all give nullopt; is_regular_file follows
    // symbolic links.
    if (!std::filesystem::is_regular_file(file, ec)) return std::nullopt;
    auto size = std::filesystem::file_size(file, ec);
    if (ec) return std::nullopt;
    // A file of exactly 5242880 bytes is accepted. One byte more throws, naming the limit 5 from
    // maxScreenshotMB.
    if (size > static_cast<std::uintmax_t>(maxScreenshotBytes)) throw QuilFeedbackError::screenshotTooLarge(maxScreenshotMB);
    // Bounded again while reading: the file may have grown since.
    auto data = platform::readFile(file, static_cast<std::size_t>(maxScreenshotBytes));
    // A failed read counts as too large only when the file now measures over the limit. Any other
    // failure, or a size that cannot be read, gives nullopt.
    if (!data) {
        auto now = std::filesystem::file_size(file, ec);
        if (!ec && now > static_cast<std::uintmax_t>(maxScreenshotBytes))
            throw QuilFeedbackError::screenshotTooLarge(maxScreenshotMB);
        return std::nullopt;
    }
    // The type comes from the content alone, so a PNG named .jpg is sent as image/png.
    // Unrecognised content gives nullopt whatever the extension.
    auto type = sniffImageType(*data);
    if (!type) return std::nullopt;
    // The screenshot keeps the file's own name, without its directory.
    return QuilFeedbackScreenshot{platform::newUUIDString(), file.filename().string(), *type, std::move(*data)};
}

}  // namespace quil
