#include "Platform/src/linux/http/curl_http_client.h"
#include "Platform/testing/fake_http_server.h"
#include "Platform/testing/test_support.h"
#include "QuilKit/Foundation/QuilAppLogger.h"
#include "QuilKit/Services/QuilFeedbackService.h"
#include "platform/os_info.h"
#include "platform/user_defaults.h"
#include "platform/uuid.h"

#include <gtest/gtest.h>

#include <fstream>
#include <regex>
#include <sstream>
#include <thread>

using namespace quil;
using platform::http::HttpClient;
using platform::http::Request;
using platform::http::Response;
using platform::testing::FakeHttpServer;
using platform::testing::ScopedEnv;
using platform::testing::ScopedHome;
using platform::testing::TempDir;
namespace fs = std::filesystem;
using namespace std::chrono_literals;

namespace {

const std::string kPNG("\x89PNG\r\n\x1A\n", 8);

QuilFeedbackScreenshot shot(std::string data, std::string filename = "shot.png") {
    return {"00000000-0000-4000-8000-000000000000", std::move(filename), "image/png", std::move(data)};
}

std::string readBinary(const fs::path& file) {
    std::ifstream in(file, std::ios::binary);
    std::ostringstream out;
    out << in.rdbuf();
    return out.str();
}

void replaceAll(std::string& text, const std::string& from, const std::string& to) {
    for (std::size_t at = 0; (at = text.find(from, at)) != std::string::npos; at += to.size()) text.replace(at, from.size(), to);
}

// The real client, with the request's time-out noted and shortened so that a test need not
// wait the full 25 seconds.
class ShortTimeoutClient final : public HttpClient {
public:
    std::chrono::milliseconds requestedTimeout{0};
    Response send(const Request& request, std::stop_token stop) override {
        requestedTimeout = request.totalTimeout;
        Request shortened = request;
        shortened.totalTimeout = 300ms;
        return platform::http::CurlHttpClient().send(shortened, std::move(stop));
    }
    Response stream(const Request&, const StreamHandlers&, std::stop_token) override {
        throw std::logic_error("not used");
    }
};

class RecordingOpener final : public QuilURLOpener {
public:
    std::vector<std::string> urls;
    bool open(const std::string& url) override {
        urls.push_back(url);
        return true;
    }
};

struct FakeClipboard final : QuilClipboardImageSource {
    std::optional<std::string> png;
    std::optional<std::string> pngData() override { return png; }
};

struct Form {
    QuilFeedbackKind kind = QuilFeedbackKind::bug;
    std::string email = "dev@nivaro.app";
    std::string sender = "Ada";
    std::string subject = "Graph stops";
    std::string message = "The graph stops after an hour.";
    std::vector<QuilFeedbackScreenshot> screenshots;
    QuilLanguage language = QuilLanguage::en;
};

std::optional<QuilFeedbackError> errorOf(const std::function<void()>& call) {
    try {
        call();
    } catch (const QuilFeedbackError& e) {
        return e;
    }
    return std::nullopt;
}

std::string percentDecoded(std::string_view text) {
    std::string out;
    for (std::size_t i = 0; i < text.size(); ++i) {
        if (text[i] == '%' && i + 2 < text.size()) {
            out += static_cast<char>(std::stoi(std::string(text.substr(i + 1, 2)), nullptr, 16));
            i += 2;
        } else {
            out += text[i];
        }
    }
    return out;
}

class FeedbackTest : public ::testing::Test {
protected:
    // The process-wide logger keeps the folder it was made with; it is made here, in a folder
    // that lasts as long as the process, so no test's home is brought back after its removal.
    static void SetUpTestSuite() {
        static TempDir loggerHome;
        ScopedEnv data("XDG_DATA_HOME", loggerHome.path().string());
        QuilAppLogger::shared(QuilFeedbackService::resolvedCurrentAppName("Hivelo"));
    }

    ScopedHome home;
    ScopedEnv noEnvironmentURL{"NIVARO_FEEDBACK_BASE_URL", std::nullopt};
    FakeHttpServer server;

    QuilFeedbackReceipt submit(const Form& form, HttpClient& client = platform::http::httpClient()) {
        return QuilFeedbackService::submit("Hivelo", QuilAppVersion{"1.4.2", "100"}, form.kind, form.email, form.sender,
                                           form.subject, form.message, form.screenshots, form.language,
                                           server.baseURL(), client);
    }
};

}  // namespace

TEST_F(FeedbackTest, UploadPostsTheFormByteForByte) {
    server.enqueue(FakeHttpServer::Reply::json(201, R"({"reference_code":"FB-42","attachments_count":1,"message":"Got it"})"));
    Form form;
    form.email = "  dev@nivaro.app \n";
    form.sender = " \t ";                 // blank: no part at all
    form.subject = " Hi ";                // too short: replaced by the application and the kind
    form.message = "  The graph stops after an hour.\r\nÇok garip.\n";
    form.screenshots = {shot(kPNG + std::string("\0\x01\r\n--QuilFeedback-\r\n\xFF", 22), "shot\"1\r\n.png")};

    QuilFeedbackReceipt receipt = submit(form);
    EXPECT_EQ(receipt, (QuilFeedbackReceipt{"FB-42", 1, "Got it"}));

    auto requests = server.requests();
    ASSERT_EQ(requests.size(), 1u);
    const auto& request = requests[0];
    EXPECT_EQ(request.method, "POST");
    EXPECT_EQ(request.target, "/api/v1/feedback");
    EXPECT_EQ(request.header("Accept"), "application/json");
    EXPECT_EQ(request.header("User-Agent"), "Nivaro/Hivelo QuilKit");
    std::smatch match;
    const std::string contentType = request.header("Content-Type").value_or("");
    ASSERT_TRUE(std::regex_match(contentType, match,
                                 std::regex("multipart/form-data; boundary=(QuilFeedback-[0-9A-F]{8}-[0-9A-F]{4}-4[0-9A-F]{3}-[89AB][0-9A-F]{3}-[0-9A-F]{12})")))
        << contentType;

    std::string expected = readBinary(fs::path(TEST_FIXTURES_DIR) / "feedback" / "upload-body.golden");
    replaceAll(expected, "@BOUNDARY@", match[1].str());
    replaceAll(expected, "@OS@", platform::osDescription());
    EXPECT_EQ(request.body, expected);
}

TEST_F(FeedbackTest, ValidationFailsInStepOrderBeforeAnyTraffic) {
    const std::string fiveMiB = kPNG + std::string(QuilFeedbackService::maxScreenshotBytes - kPNG.size(), 'x');
    struct Case {
        const char* name;
        std::string email, message;
        std::vector<QuilFeedbackScreenshot> screenshots;
        std::optional<QuilFeedbackError> expected;
    };
    const Case cases[] = {
        {"four characters, short message too", "a@b.", "too short", {}, QuilFeedbackError::invalidEmail()},
        {"no at sign", "ab.cd", "long enough text", {}, QuilFeedbackError::invalidEmail()},
        {"no dot", "ab@cd", "long enough text", {}, QuilFeedbackError::invalidEmail()},
        {"five characters after trimming", "  a@b.c\n", "123456789", {}, QuilFeedbackError::messageTooShort()},
        {"nine characters after trimming", "a@b.c", " \n123456789 \t", {}, QuilFeedbackError::messageTooShort()},
        {"nine user-perceived characters", "a@b.c", "çççççğğğ🇹🇷", {}, QuilFeedbackError::messageTooShort()},
        {"six screenshots", "a@b.c", "0123456789", std::vector<QuilFeedbackScreenshot>(6, shot(kPNG)),
         QuilFeedbackError::tooManyScreenshots(5)},
        {"one byte over", "a@b.c", "0123456789", {shot(kPNG), shot(fiveMiB + "x")},
         QuilFeedbackError::screenshotTooLarge(5)},
        {"all at their limits", "a@b.c", "0123456789",
         {shot(fiveMiB), shot(kPNG), shot(kPNG), shot(kPNG), shot(kPNG)}, std::nullopt},
    };
    server.setFallback(FakeHttpServer::Reply::json(200, "{}"));
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        auto before = server.requests().size();
        Form form;
        form.email = c.email;
        form.message = c.message;
        form.screenshots = c.screenshots;
        EXPECT_EQ(errorOf([&] { submit(form); }), c.expected);
        EXPECT_EQ(server.requests().size(), before + (c.expected ? 0 : 1));
    }
}

TEST_F(FeedbackTest, RepliesBecomeReceiptsOrErrors) {
    FakeHttpServer::Reply notJSON = FakeHttpServer::Reply::json(500, "<html>oops</html>");
    FakeHttpServer::Reply oddStatus;
    oddStatus.raw = "HTTP/1.1 999 Odd\r\nContent-Length: 0\r\nConnection: close\r\n\r\n";
    struct Case {
        const char* name;
        FakeHttpServer::Reply reply;
        QuilLanguage language;
        std::optional<QuilFeedbackReceipt> receipt;
        std::optional<QuilFeedbackError> error;
    };
    const Case cases[] = {
        {"success without a body", FakeHttpServer::Reply::json(200, ""), QuilLanguage::tr,
         QuilFeedbackReceipt{"QUIL-FB-OK", 2, "Teşekkürler! Geri bildiriminiz bize ulaştı."}, std::nullopt},
        {"success with a JSON list", FakeHttpServer::Reply::json(204, "[1,2]"), QuilLanguage::en,
         QuilFeedbackReceipt{"QUIL-FB-OK", 2, "Thank you! Your feedback has been received."}, std::nullopt},
        {"success with mistyped keys", FakeHttpServer::Reply::json(200, R"({"reference_code":7,"attachments_count":"2"})"),
         QuilLanguage::en, QuilFeedbackReceipt{"QUIL-FB-OK", 2, "Thank you! Your feedback has been received."},
         std::nullopt},
        {"rejected with a message", FakeHttpServer::Reply::json(422, R"({"message":"E-posta alan adı engelli."})"),
         QuilLanguage::en, std::nullopt, QuilFeedbackError::serverRejected("E-posta alan adı engelli.")},
        {"rejected without JSON", notJSON, QuilLanguage::en, std::nullopt, QuilFeedbackError::serverRejected("HTTP 500")},
        {"rejected with an empty message", FakeHttpServer::Reply::json(400, R"({"message":""})"), QuilLanguage::en,
         std::nullopt, QuilFeedbackError::serverRejected("HTTP 400")},
        {"redirected", FakeHttpServer::Reply::redirect(302, "/somewhere"), QuilLanguage::en, std::nullopt,
         QuilFeedbackError::serverRejected("HTTP 302")},
        {"not an HTTP status", oddStatus, QuilLanguage::en, std::nullopt,
         QuilFeedbackError::networkFailure("Invalid HTTP response", "Geçersiz HTTP yanıtı")},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        auto before = server.requests().size();
        server.enqueue(c.reply);
        Form form;
        form.language = c.language;
        form.screenshots = {shot(kPNG), shot(kPNG)};
        std::optional<QuilFeedbackReceipt> receipt;
        EXPECT_EQ(errorOf([&] { receipt = submit(form); }), c.error);
        EXPECT_EQ(receipt, c.receipt);
        EXPECT_EQ(server.requests().size(), before + 1);  // one request: nothing retried, no redirect followed
    }
}

TEST_F(FeedbackTest, NetworkFailuresNameTheWebsiteAndWhatWentWrong) {
    FakeHttpServer::Reply silent;
    silent.silent = true;
    server.enqueue(silent);
    ShortTimeoutClient client;
    auto timedOut = errorOf([&] { submit(Form{}, client); });
    EXPECT_EQ(client.requestedTimeout, 25s);
    ASSERT_TRUE(timedOut);
    EXPECT_EQ(*timedOut, QuilFeedbackError::networkFailure("The request timed out.", "İstek zaman aşımına uğradı."));
    EXPECT_EQ(timedOut->localizedDescription(QuilLanguage::en),
              "Could not reach nivaro.app (The request timed out.). You can open the feedback page in your browser "
              "instead.");
    EXPECT_EQ(timedOut->localizedDescription(QuilLanguage::tr),
              "nivaro.app adresine ulaşılamadı (İstek zaman aşımına uğradı.). Dilerseniz tarayıcıdan göndermeyi "
              "deneyebilirsiniz.");

    std::string closed;
    {
        FakeHttpServer gone;
        closed = gone.baseURL();
    }
    auto refused = errorOf([&] {
        QuilFeedbackService::submit("Hivelo", {"1.0", "1"}, QuilFeedbackKind::bug, "a@b.c", "", "", "0123456789", {},
                                    QuilLanguage::en, closed);
    });
    EXPECT_EQ(refused, QuilFeedbackError::networkFailure("Could not connect to the server.", "Sunucuya bağlanılamadı."));
}

TEST_F(FeedbackTest, TheUploadCarriesTheKindsOwnSlugAndATitledSubject) {
    server.setFallback(FakeHttpServer::Reply::json(200, "{}"));
    Form idea;
    idea.kind = QuilFeedbackKind::newApp;
    idea.subject = "ab";
    idea.language = QuilLanguage::tr;
    submit(idea);
    const std::string body = server.requests().back().body;
    EXPECT_NE(body.find("name=\"type\"\r\n\r\nnew_app\r\n"), std::string::npos);
    EXPECT_NE(body.find("name=\"program_slug\"\r\n\r\nnew_app\r\n"), std::string::npos);
    EXPECT_NE(body.find("name=\"subject\"\r\n\r\nHivelo — Yeni Program Fikri\r\n"), std::string::npos);
    EXPECT_NE(body.find("name=\"locale\"\r\n\r\ntr\r\n"), std::string::npos);
}

TEST_F(FeedbackTest, BaseURLCandidatesAreTrimmedCheckedAndTakenInOrder) {
    auto& defaults = platform::UserDefaults::standard();
    struct Case {
        const char* name;
        std::optional<std::string> override, environment, userDefault;
        std::string expected;
    };
    const Case cases[] = {
        {"override trimmed of blanks and slashes", "  https://staging.nivaro.app/ \n", "https://env.example",
         std::nullopt, "https://staging.nivaro.app"},
        {"blank override: the environment", " \t", "https://env.example//", "https://defaults.example",
         "https://env.example"},
        {"then the user default", std::nullopt, "  ", "https://defaults.example/base/", "https://defaults.example/base"},
        {"then the built-in URL", std::nullopt, std::nullopt, std::nullopt, "https://nivaro.app"},
        {"plain http for loopback only", "http://127.0.0.1:8080", std::nullopt, std::nullopt, "http://127.0.0.1:8080"},
        {"any 127.x.x.x is loopback", "http://127.0.0.2:8080", std::nullopt, std::nullopt, "http://127.0.0.2:8080"},
        {"localhost and IPv6 loopback", "http://[::1]:9", "http://localhost:1", std::nullopt, "http://[::1]:9"},
        {"plain http elsewhere is skipped", "http://nivaro.app", "http://localhost:1", std::nullopt, "http://localhost:1"},
        {"user info is skipped", "https://user:secret@evil.example", std::nullopt, "https://ok.example",
         "https://ok.example"},
        {"other schemes are skipped", "javascript:alert(1)//", "file:///etc", "ftp://x.example", "https://nivaro.app"},
        {"query, fragment, blanks are skipped", "https://a.example/?x=1", "https://b.example/#top",
         "https://c .example", "https://nivaro.app"},
        {"a lookalike loopback is skipped", "http://127.0.0.1.evil.example", std::nullopt, std::nullopt,
         "https://nivaro.app"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        ScopedEnv environment("NIVARO_FEEDBACK_BASE_URL", c.environment);
        if (c.userDefault) defaults.set(QuilFeedbackService::baseURLDefaultsKey, *c.userDefault);
        else defaults.remove(QuilFeedbackService::baseURLDefaultsKey);
        EXPECT_EQ(QuilFeedbackService::resolvedBaseURL(c.override), c.expected);
    }
}

TEST_F(FeedbackTest, ASkippedBaseURLIsLoggedOnceWithoutItsSecret) {
    auto& logger = QuilAppLogger::shared(QuilFeedbackService::resolvedCurrentAppName("Hivelo"));
    auto countSkips = [&] {
        int n = 0;
        for (const auto& e : logger.recentEntries(1000, QuilLogLevel::warn)) n += e.category == "feedback";
        return n;
    };
    const int before = countSkips();
    for (int i = 0; i < 3; ++i)
        EXPECT_EQ(QuilFeedbackService::resolvedBaseURL("https://user:hunter2@evil.example"), "https://nivaro.app");
    EXPECT_EQ(countSkips(), before + 1);
    std::ifstream file(logger.currentLogFileURL());
    std::string all((std::istreambuf_iterator<char>(file)), std::istreambuf_iterator<char>());
    EXPECT_NE(all.find("user information"), std::string::npos);
    EXPECT_EQ(all.find("hunter2"), std::string::npos);
}

TEST_F(FeedbackTest, FeedbackPageURLs) {
    struct Case {
        const char* name;
        std::string app;
        QuilAppVersion version;
        QuilFeedbackKind kind;
        QuilLanguage language;
        std::string prefix;
        std::vector<std::string> keys;
        std::string slug, versionValue;
    };
    const Case cases[] = {
        {"Turkish page", "Hivelo", {"1.4.2", "100"}, QuilFeedbackKind::bug, QuilLanguage::tr,
         "https://nivaro.app/tr/geri-bildirim?type=bug&source=desktop_app&os=", {"type", "source", "os", "app", "version"},
         "hivelo", "1.4.2"},
        {"Brazilian page, new-app idea", "Çay Saati", {"2.0.0", "7"}, QuilFeedbackKind::newApp, QuilLanguage::ptBR,
         "https://nivaro.app/pt-BR/feedback?type=new_app&source=desktop_app&os=", {"type", "source", "os", "app", "version"},
         "çaysaati", "2.0.0"},
        {"empty slug and version left out", "--", {"", ""}, QuilFeedbackKind::general, QuilLanguage::en,
         "https://nivaro.app/en/feedback?type=general&source=desktop_app&os=", {"type", "source", "os"}, "", ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        RecordingOpener opener;
        QuilFeedbackService::openInBrowser(c.app, c.version, c.kind, c.language, std::nullopt, opener);
        ASSERT_EQ(opener.urls.size(), 1u);
        EXPECT_EQ(QuilFeedbackService::webFeedbackURL(c.app, c.version, c.kind, c.language), opener.urls[0]);
        const std::string* url = &opener.urls[0];
        EXPECT_EQ(url->substr(0, c.prefix.size()), c.prefix);
        std::vector<std::string> keys;
        std::map<std::string, std::string> values;
        std::string query = url->substr(url->find('?') + 1);
        for (std::size_t start = 0; start <= query.size();) {
            auto end = query.find('&', start);
            if (end == std::string::npos) end = query.size();
            std::string item = query.substr(start, end - start);
            keys.push_back(item.substr(0, item.find('=')));
            std::string raw = item.substr(item.find('=') + 1);
            EXPECT_TRUE(std::regex_match(raw, std::regex("([A-Za-z0-9._~-]|%[0-9A-F]{2})*"))) << raw;
            values[keys.back()] = percentDecoded(raw);
            start = end + 1;
        }
        EXPECT_EQ(keys, c.keys);
        EXPECT_EQ(values["os"], platform::osDescription());
        if (!c.slug.empty()) {
            EXPECT_EQ(values["app"], c.slug);
        }
        if (!c.versionValue.empty()) {
            EXPECT_EQ(values["version"], c.versionValue);
        }
    }
}

TEST_F(FeedbackTest, TheBrowserRoadOpensOnlyWebURLs) {
    RecordingOpener opener;
    QuilFeedbackService::openInBrowser("Hivelo", {"1.4.2", "100"}, QuilFeedbackKind::feature, QuilLanguage::en,
                                       std::string("javascript:alert(1)//"), opener);
    QuilFeedbackService::openInBrowser("Hivelo", {"1.4.2", "100"}, QuilFeedbackKind::feature, QuilLanguage::de,
                                       server.baseURL() + "/", opener);
    ASSERT_EQ(opener.urls.size(), 2u);
    EXPECT_EQ(opener.urls[0].rfind("https://nivaro.app/en/feedback?type=feature&", 0), 0u) << opener.urls[0];
    EXPECT_EQ(opener.urls[1].rfind(server.baseURL() + "/de/feedback?type=feature&", 0), 0u) << opener.urls[1];
}

TEST(URLOpener, XdgOpenGetsTheURLAsItsOnlyArgument) {
    TempDir dir;
    const fs::path tools = dir / "tools";
    const fs::path opened = dir / "opened";
    platform::testing::writeTextFile(tools / "xdg-open", "#!/bin/sh\nprintf '%s\\n' \"$#\" \"$@\" > '" + opened.string() +
                                                             ".tmp'\n/bin/mv '" + opened.string() + ".tmp' '" +
                                                             opened.string() + "'\n");
    fs::permissions(tools / "xdg-open", fs::perms::owner_all);
    ScopedEnv path("PATH", tools.string());

    for (const char* refused : {"file:///etc/passwd", "javascript:alert(1)", "https://", "-https://x", "https://a b"})
        EXPECT_FALSE(QuilURLOpener::system().open(refused)) << refused;
    const std::string url = "https://nivaro.app/en/feedback?type=bug&os=$(touch%20x)";
    EXPECT_TRUE(QuilURLOpener::system().open(url));
    for (int i = 0; i < 500 && !fs::exists(opened); ++i) std::this_thread::sleep_for(10ms);
    EXPECT_EQ(platform::testing::readTextFile(opened), "1\n" + url + "\n");
}

TEST_F(FeedbackTest, ScreenshotsFromTheClipboardAndFromFiles) {
    FakeClipboard clipboard;
    EXPECT_FALSE(QuilFeedbackService::readScreenshotFromPasteboard(clipboard));
    clipboard.png = "GIF89a not png";
    EXPECT_FALSE(QuilFeedbackService::readScreenshotFromPasteboard(clipboard));
    clipboard.png = kPNG + "pixels";
    auto fromClipboard = QuilFeedbackService::readScreenshotFromPasteboard(clipboard);
    ASSERT_TRUE(fromClipboard);
    EXPECT_TRUE(std::regex_match(fromClipboard->filename, std::regex("clipboard-[0-9]{10,}\\.png")));
    EXPECT_EQ(fromClipboard->mimeType, "image/png");
    EXPECT_EQ(fromClipboard->data, kPNG + "pixels");
    EXPECT_TRUE(platform::isUUIDString(fromClipboard->id));

    TempDir dir;
    struct Case {
        const char* name;
        std::string content;
        std::optional<std::string> mimeType;
    };
    const std::string limit(QuilFeedbackService::maxScreenshotBytes - kPNG.size(), '\0');
    const Case cases[] = {
        {"a.png", kPNG + limit, "image/png"},
        {"b.jpg", "\xFF\xD8\xFF\xE0 jfif", "image/jpeg"},
        {"c.gif", "GIF87a....", "image/gif"},
        {"d.webp", std::string("RIFF\x10\0\0\0WEBPVP8 ", 16), "image/webp"},
        {"e.tiff", std::string("II*\0\x08\0\0\0", 8), "image/tiff"},
        {"f.png", "<svg>not a bitmap</svg>", std::nullopt},
        {"g.png", "", std::nullopt},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        platform::testing::writeTextFile(dir / c.name, c.content);
        auto screenshot = QuilFeedbackService::screenshotFromFile(dir / c.name);
        EXPECT_EQ(screenshot ? std::optional(screenshot->mimeType) : std::nullopt, c.mimeType);
        if (screenshot) {
            EXPECT_EQ(screenshot->filename, c.name);
            EXPECT_EQ(screenshot->data, c.content);
        }
    }
    platform::testing::writeTextFile(dir / "big.png", kPNG + limit + "x");
    EXPECT_EQ(errorOf([&] { QuilFeedbackService::screenshotFromFile(dir / "big.png"); }),
              QuilFeedbackError::screenshotTooLarge(5));
    EXPECT_FALSE(QuilFeedbackService::screenshotFromFile(dir / "missing.png"));
    EXPECT_FALSE(QuilFeedbackService::screenshotFromFile(dir.path()));
}

TEST(FeedbackTexts, KindsAndErrorsInBothLanguages) {
    struct KindRow {
        QuilFeedbackKind kind;
        const char* raw;
        const char* en;
        const char* tr;
    };
    for (const auto& r : {KindRow{QuilFeedbackKind::bug, "bug", "Bug Report", "Hata Bildirimi"},
                          KindRow{QuilFeedbackKind::feature, "feature", "Feature & Improvement", "Özellik & İyileştirme"},
                          KindRow{QuilFeedbackKind::newApp, "new_app", "New App Idea", "Yeni Program Fikri"},
                          KindRow{QuilFeedbackKind::general, "general", "General Feedback", "Genel Görüş"}}) {
        EXPECT_EQ(feedbackKindFromRawValue(r.raw), r.kind);
        EXPECT_EQ(title(r.kind, QuilLanguage::en), r.en);
        EXPECT_EQ(title(r.kind, QuilLanguage::tr), r.tr);
    }
    EXPECT_FALSE(feedbackKindFromRawValue("newApp"));
    EXPECT_FALSE(feedbackKindFromRawValue("Bug"));

    struct ErrorRow {
        QuilFeedbackError error;
        const char* en;
        const char* tr;
    };
    const ErrorRow rows[] = {
        {QuilFeedbackError::tooManyScreenshots(5), "You can attach up to 5 screenshots.",
         "En fazla 5 ekran görüntüsü ekleyebilirsiniz."},
        {QuilFeedbackError::screenshotTooLarge(5), "Each screenshot must be smaller than 5 MB.",
         "Her ekran görüntüsü en fazla 5 MB olabilir."},
        {QuilFeedbackError::serverRejected("Spam detected"), "Spam detected", "Spam detected"},
        {QuilFeedbackError::invalidEndpoint(), "Feedback server address could not be resolved.",
         "Geri bildirim sunucu adresi çözümlenemedi."},
        {QuilFeedbackError::invalidEmail(), "Please enter a valid email address.",
         "Lütfen geçerli bir e-posta adresi girin."},
        {QuilFeedbackError::messageTooShort(), "Please write a bit more detail (at least 10 characters).",
         "Lütfen en az 10 karakterlik kısa bir açıklama yazın."},
    };
    for (const auto& r : rows) {
        EXPECT_EQ(r.error.localizedDescription(QuilLanguage::en), r.en);
        EXPECT_EQ(r.error.localizedDescription(QuilLanguage::tr), r.tr);
        EXPECT_STREQ(r.error.what(), r.en);
    }
}

TEST(FeedbackNames, SlugsAndTheRunningApplicationsName) {
    EXPECT_EQ(QuilFeedbackService::normalizedAppSlug("Hivelo"), "hivelo");
    EXPECT_EQ(QuilFeedbackService::normalizedAppSlug("Çay Saati 2!"), "çaysaati2");
    EXPECT_EQ(QuilFeedbackService::normalizedAppSlug("\u0130ZM\u0130R"), "i\u0307zmi\u0307r");

    struct Case {
        QuilAppIdentitySources sources;
        std::string expected;
    };
    const Case cases[] = {
        {{std::nullopt, " Hivelo Studio\n", "Hivelo", "hivelo"}, "Hivelo Studio"},
        {{std::nullopt, "  ", "\tHivelo ", "hivelo"}, "Hivelo"},
        {{std::nullopt, std::nullopt, std::nullopt, " hivelo-cli "}, "hivelo-cli"},
        {{std::nullopt, "", std::nullopt, " "}, " Fallback "},
    };
    for (const auto& c : cases) EXPECT_EQ(QuilFeedbackService::resolvedCurrentAppName(c.sources, " Fallback "), c.expected);
}
