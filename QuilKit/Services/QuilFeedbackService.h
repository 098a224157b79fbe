#pragma once
// Bug reports and ideas for the maker's website, by two roads: a link to the website's feedback
// page opened in the browser, and an upload of a filled-in form (multipart, with up to five
// screenshots) to its feedback endpoint. Stateless: static operations and constants only.
//
// The upload (submit and its multipart body) is built apart, as the library
// quilkit_feedback_upload, since it alone needs the HTTP client and libcurl: a program that only
// opens the feedback page links quilkit_services and carries none of it.
#include "QuilKit/Foundation/QuilAppIdentity.h"
#include "QuilKit/Foundation/QuilAppVersion.h"
#include "QuilKit/Foundation/QuilLanguage.h"
#include "QuilKit/Foundation/QuilMakerWebsite.h"
#include "QuilKit/Foundation/QuilWebAddress.h"
#include "QuilKit/Services/QuilClipboardImageSource.h"
#include "QuilKit/Services/QuilFeedbackError.h"
#include "QuilKit/Services/QuilFeedbackKind.h"
#include "QuilKit/Services/QuilURLOpener.h"
#include "platform/http_client.h"

#include <chrono>
#include <cstdint>
#include <filesystem>
#include <optional>
#include <stop_token>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace quil {

struct QuilFeedbackScreenshot {
    std::string id;  // upper-case UUID
    std::string filename;
    std::string mimeType;
    std::string data;  // the image's bytes

    // The byte count as the kit writes byte counts ("1.5 MB").
    std::string formattedSize() const;

    bool operator==(const QuilFeedbackScreenshot&) const = default;
};

struct QuilFeedbackReceipt {
    std::string referenceCode;
    int attachmentsCount = 0;
    std::string message;

    bool operator==(const QuilFeedbackReceipt&) const = default;
};

class QuilFeedbackService {
public:
    QuilFeedbackService() = delete;

    using Field = std::pair<std::string, std::string>;  // name, value

    static constexpr int maxScreenshots = 5;
    static constexpr std::int64_t maxScreenshotBytes = 5242880;
    static constexpr std::string_view defaultBaseURL = makerWebsite::url;
    static constexpr std::string_view baseURLDefaultsKey = "com.nivaro.feedbackBaseURL";
    static constexpr std::string_view baseURLEnvironmentVariable = "NIVARO_FEEDBACK_BASE_URL";
    static constexpr std::string_view endpointPath = "/api/v1/feedback";
    static constexpr std::chrono::seconds requestTimeout{25};
    // A reply longer than this is not the website's answer to a feedback upload.
    static constexpr std::size_t maxReplyBytes = std::size_t{1} << 20;

    // The host of defaultBaseURL, which the network-failure texts name.
    static std::string websiteHost();

    // The first candidate that is non-empty after trimming white space and line breaks: the
    // override, the environment variable NIVARO_FEEDBACK_BASE_URL, the user default
    // "com.nivaro.feedbackBaseURL"; else defaultBaseURL. A candidate is taken trimmed, then
    // without "/" at either end, and only when it is an https URL (plain http only for a
    // loopback host) without user information, query or fragment; otherwise the next one is
    // tried, and the reason is logged once per candidate and process (without the candidate,
    // which may hold a password).
    static std::string resolvedBaseURL(const std::optional<std::string>& override = std::nullopt);

    // The name lower-cased, keeping only letters, marks and digits ("Hivelo" gives "hivelo").
    static std::string normalizedAppSlug(std::string_view appName);

    // "<PRETTY_NAME>, Linux <release>".
    static std::string currentOSDescription();

    // The first of the display name, the bundle name and the process name that is non-empty
    // after trimming, trimmed; else the fallback unchanged.
    static std::string resolvedCurrentAppName(const QuilAppIdentitySources& sources, const std::string& fallback);
    // The same for the running program.
    static std::string resolvedCurrentAppName(const std::string& fallback);

    // The feedback page: <base>/tr/geri-bildirim for Turkish, else <base>/<language>/feedback,
    // with the query type, source, os, app (when not empty) and version (when not empty), in
    // that order, each value percent-encoded but for unreserved characters.
    static std::optional<std::string> webFeedbackURL(std::string_view appName, const QuilAppVersion& version,
                                                     QuilFeedbackKind kind, QuilLanguage language,
                                                     const std::optional<std::string>& baseURL = std::nullopt);

    // Opens webFeedbackURL with the opener; nothing happens when no URL forms.
    static void openInBrowser(std::string_view appName, const QuilAppVersion& version, QuilFeedbackKind kind,
                              QuilLanguage language, const std::optional<std::string>& baseURL = std::nullopt,
                              QuilURLOpener& opener = QuilURLOpener::system());

    // The clipboard's image as a screenshot "clipboard-<Unix seconds>.png"; none when the source
    // has no image or its bytes are not PNG.
    static std::optional<QuilFeedbackScreenshot> readScreenshotFromPasteboard(QuilClipboardImageSource& clipboard);

    // A screenshot from an image file: its size is checked before anything is read (larger than
    // maxScreenshotBytes throws screenshotTooLarge), and its first bytes must be those of a PNG,
    // JPEG, GIF, WebP, TIFF, BMP or HEIC image, which give its type. None when it cannot be
    // read or is no such image.
    static std::optional<QuilFeedbackScreenshot> screenshotFromFile(const std::filesystem::path& file);

    // The upload road (quilkit_feedback_upload).

    // The multipart/form-data body: every field with a non-empty value, then every screenshot
    // as "screenshots[]" (file name without quotes, CR or LF), then the closing boundary.
    static std::string buildMultipartBody(std::string_view boundary, const std::vector<Field>& fields,
                                          const std::vector<QuilFeedbackScreenshot>& screenshots);

    // Validates the form (e-mail, message, number and size of screenshots, endpoint, in this
    // order, before any traffic), posts it and reads the reply. Blocks; a stop request ends the
    // exchange (networkFailure). Throws QuilFeedbackError.
    static QuilFeedbackReceipt submit(std::string_view appName, const QuilAppVersion& version, QuilFeedbackKind kind,
                                      std::string_view email, std::string_view senderName, std::string_view subject,
                                      std::string_view message, const std::vector<QuilFeedbackScreenshot>& screenshots,
                                      QuilLanguage language, const std::optional<std::string>& baseURL = std::nullopt,
                                      platform::http::HttpClient& client = platform::http::httpClient(),
                                      std::stop_token stop = {});

private:
    // What a feedback base URL must be, for the page and the upload alike. Laxer than the credits
    // gateway's in three ways that users' settings may rely on: any 127.x.x.x is loopback, and
    // neither the host's first character nor "%" escapes are looked at.
    static constexpr webAddress::Rules baseURLRules{.requireSecure = true,
                                                    .allowQueryAndFragment = false,
                                                    .anyLoopbackAddress = true,
                                                    .strictSyntax = false};
    // The screenshot limit in whole megabytes, as its error names it.
    static constexpr int maxScreenshotMB = static_cast<int>(maxScreenshotBytes / (1024 * 1024));
};

}  // namespace quil
