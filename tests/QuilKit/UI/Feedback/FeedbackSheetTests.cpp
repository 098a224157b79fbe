/*
 * Exercises the feedback sheet end to end in a private home. Uploads go to a loopback HTTP server,
 * the clipboard and file chooser are scripted, and the browser opener only records URLs. Each test
 * builds a sheet from the fixture, then edits its shared state or its widgets: publish pushes
 * state into the widgets, and widget actions write back into the state. Uploads run
 * asynchronously, so waitFor pumps the event loop until the state says they ended, and delayed
 * server replies keep an upload in flight long enough to inspect it. Pixel helpers render widgets
 * over black to find ink for the camera and text-direction checks.
 */
#include "QuilKit/UI/GalleryMemoryFeedbackScenes.h"
#include "QuilKit/UI/GalleryScenes.h"
#include "Platform/testing/fake_http_server.h"
#include "Platform/testing/test_support.h"
#include "QuilKit/Foundation/QuilLanguage.h"
#include "QuilKit/UI/Emblems/QuilBrandMark.h"
#include "QuilKit/UI/Feedback/QuilFeedbackSheet.h"
#include "QuilKit/UI/Look/QuilUIPort.h"

#include <QAbstractButton>
#include <QApplication>
#include <QElapsedTimer>
#include <QFontMetrics>
#include <QImage>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QScrollArea>
#include <QScrollBar>
#include <gtest/gtest.h>

#include <fstream>
#include <functional>

using namespace quil;
using platform::testing::FakeHttpServer;
using platform::testing::ScopedEnv;
using platform::testing::ScopedHome;
using platform::testing::TempDir;
using Sheet = QuilFeedbackSheet;
namespace fs = std::filesystem;
using namespace std::chrono_literals;

namespace {

void pressEscape(QWidget* target) {
    QKeyEvent press(QEvent::KeyPress, Qt::Key_Escape, Qt::NoModifier);
    // sendEvent delivers at once, bypassing the queue, so the Escape is handled before the call
    // returns.
    QApplication::sendEvent(target, &press);
}

// Opening bytes of a PNG and a JPEG file, with explicit lengths so the non-text bytes are taken
// exactly as written.
const std::string kPNG("\x89PNG\r\n\x1A\n", 8);
const std::string kJPEG("\xFF\xD8\xFF\xE0", 4);
// The most bytes one screenshot may have: exactly this many is accepted, one more is refused.
constexpr std::size_t kLimit = QuilFeedbackService::maxScreenshotBytes;

template <typename Done>
bool waitFor(Done done, int limitMs = 10000) {
    // Pumps events in slices of at most 5 ms, so replies and queued updates arrive, until done
    // holds or limitMs passes.
    QElapsedTimer timer;
    timer.start();
    while (!done() && timer.elapsed() < limitMs) QApplication::processEvents(QEventLoop::AllEvents, 5);
    // Checks once more, so a condition met during the last slice still counts.
    return done();
}

struct FakeClipboard final : QuilClipboardImageSource {
    std::optional<std::string> png;
    int reads = 0;
    std::optional<std::string> pngData() override {
        // Counts each read, so a test can show the clipboard was not touched.
        ++reads;
        return png;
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

QuilFeedbackScreenshot shot(std::string name, std::string data = gallery::screenshotFixtures()[0]) {
    // One counter shared by every call gives each shot a distinct id; 100000000000 + n keeps the
    // last group at 12 digits, so ids keep a UUID's shape.
    static int next = 0;
    return {"00000000-0000-4000-8000-" + std::to_string(100000000000 + ++next), std::move(name), "image/png", std::move(data)};
}

std::vector<std::string> names(const std::vector<QuilFeedbackScreenshot>& shots) {
    std::vector<std::string> out;
    for (const auto& s : shots) out.push_back(s.filename);
    return out;
}

// The bounding box of the light ink a widget paints over black, and how much of the middle of that
// box (half its width and height) is inked. A missing-glyph box is a hollow frame taller than wide;
// the camera is wider than tall and inked across its middle.
struct Ink {
    QRect box;
    double middleCover = 0;
};

Ink inkOf(QWidget& widget) {
    QImage image(widget.size(), QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::black);
    // Children are drawn too, so ink from the widget's whole subtree counts.
    widget.render(&image, {}, {}, QWidget::DrawChildren);
    QRect box;
    // A pixel counts as ink when its gray exceeds 60 over the black fill.
    auto inked = [&](int x, int y) { return qGray(image.pixel(x, y)) > 60; };
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x)
            if (inked(x, y)) box |= QRect(x, y, 1, 1);
    Ink ink{box};
    if (box.isEmpty()) return ink;
    // The middle is half the box, offset by a quarter: a 12 × 8 box checks 6 × 4 pixels starting 3
    // right and 2 down; max(1, …) keeps a tiny box's middle non-empty.
    const QRect middle(box.x() + box.width() / 4, box.y() + box.height() / 4, std::max(1, box.width() / 2),
                       std::max(1, box.height() / 2));
    int count = 0;
    for (int y = middle.top(); y <= middle.bottom(); ++y)
        for (int x = middle.left(); x <= middle.right(); ++x) count += inked(x, y);
    ink.middleCover = double(count) / (middle.width() * middle.height());
    return ink;
}

bool looksLikeACamera(const Ink& ink, const QFont& font) {
    // With an ascent of 12, ink 9 wide and 6 tall qualifies if at least 3 of the 12 pixels in its
    // 4 × 3 middle are inked.
    return ink.box.height() >= QFontMetrics(font).ascent() / 2 && ink.box.width() > ink.box.height() &&
           ink.middleCover >= 0.25;
}

// A private home in English, a loopback feedback server, a scripted clipboard, file chooser and
// browser.
class FeedbackSheetTest : public ::testing::Test {
protected:
    // The global language is set before any sheet exists.
    FeedbackSheetTest() { language::setCurrent(QuilLanguage::en); }

    std::unique_ptr<Sheet> makeSheet(QuilLanguage language = QuilLanguage::en, bool closable = true) {
        Sheet::Services services;
        services.clipboard = &clipboard;
        // The chooser returns whatever chosen holds at the time of the call; nullopt acts as a
        // cancelled dialog.
        services.chooseImageFiles = [this](QWidget*) { return chosen; };
        services.opener = &opener;
        // With closable false the close handler is null, and the sheet then offers no close button
        // and ignores Escape, as a test below checks.
        auto sheet = std::make_unique<Sheet>("Hivelo", QuilAppVersion{"1.4.2", "142"}, gallery::kPalette, language,
                                             server.baseURL(), closable ? std::function<void()>([this] { ++closes; }) : nullptr,
                                             services);
        sheet->resize(gallery::kFeedbackSheetSize);
        return sheet;
    }
    void fill(Sheet& sheet, const std::string& email = "ada@example.com") {
        sheet.emailField()->setText(QString::fromStdString(email));
        sheet.nameField()->setText("Ada");
        sheet.subjectField()->setText("Graph stops");
        sheet.detailsEditor()->setPlainText("The graph stops after an hour.");
    }
    fs::path file(const std::string& name, const std::string& content) {
        // Writes into the temp dir and returns the file's path for chosen.
        platform::testing::writeTextFile(dir / name, content);
        return dir / name;
    }

    // Members are built top to bottom and destroyed in reverse; sheets are locals in each test, so
    // they go before any of these.
    ScopedHome home;
    ScopedEnv noEnvironmentURL{"NIVARO_FEEDBACK_BASE_URL", std::nullopt};
    // Receives uploads on loopback; requests() lists what it has received so far.
    FakeHttpServer server;
    FakeClipboard clipboard;
    RecordingOpener opener;
    TempDir dir;
    // Empty means the chooser was cancelled.
    std::optional<std::vector<fs::path>> chosen;
    // Counts calls to the close handler.
    int closes = 0;
};

}  // namespace

TEST_F(FeedbackSheetTest, AFreshPage) {
    auto sheet = makeSheet();
    gallery::render(*sheet);
    // Only the feature tile starts checked.
    for (QuilFeedbackKind kind : kAllQuilFeedbackKinds)
        EXPECT_EQ(sheet->kindTile(kind)->isChecked(), kind == QuilFeedbackKind::feature) << rawValue(kind);
    EXPECT_TRUE(sheet->emailField()->text().isEmpty() && sheet->subjectField()->text().isEmpty());
    EXPECT_TRUE(sheet->detailsEditor()->toPlainText().isEmpty());
    EXPECT_FALSE(sheet->hintLabel()->isVisible());
    EXPECT_FALSE(sheet->errorBanner()->isVisible());
    EXPECT_TRUE(sheet->sendButton()->isEnabled());
    EXPECT_EQ(sheet->sendButton()->text().toStdString(), "Send Feedback");
    EXPECT_TRUE(sheet->composerForm()->isVisible());
    EXPECT_EQ(sheet->receiptCard(), nullptr);
    // The sheet asks for at least 560 × 540.
    EXPECT_GE(sheet->minimumSize().width(), 560);
    EXPECT_GE(sheet->minimumSize().height(), 540);
    // rfind(prefix, 0) == 0 means the text starts with the prefix.
    EXPECT_EQ(Sheet::subtitle("Hivelo", QuilLanguage::tr).rfind("Hivelo içinde bir hata mı", 0), 0u);
    EXPECT_EQ(Sheet::subtitle("Hivelo", QuilLanguage::en).rfind("Spotted a bug in Hivelo,", 0), 0u);
}

TEST_F(FeedbackSheetTest, TheDetailsEditorIsAtLeast105TallAndTakesTheSpareRoom) {
    auto sheet = makeSheet();
    // WA_DontShowOnScreen lets the sheet lay out as if shown, without opening a window.
    sheet->setAttribute(Qt::WA_DontShowOnScreen);
    sheet->resize(sheet->minimumSize());
    sheet->show();
    // One event pass lets the layout settle before sizes are read.
    QApplication::processEvents();
    const int least = sheet->detailsEditor()->height();
    EXPECT_GE(least, 105);
    sheet->resize(sheet->width(), sheet->height() + 300);
    QApplication::processEvents();
    // Of 300 more pixels of height, the details editor must take more than 50.
    EXPECT_GT(sheet->detailsEditor()->height(), least + 50);
}

TEST_F(FeedbackSheetTest, CloseButtonAndEscapeOnlyWithAHandler) {
    auto sheet = makeSheet();
    gallery::render(*sheet);
    ASSERT_NE(sheet->closeButton(), nullptr);
    sheet->closeButton()->click();
    EXPECT_EQ(closes, 1);
    // Escape reaches the sheet from both a text editor and a line edit, so after the click the
    // count is 1 + 2 = 3.
    pressEscape(sheet->detailsEditor());
    pressEscape(sheet->emailField());
    EXPECT_EQ(closes, 3) << "Escape anywhere in the sheet";

    auto bare = makeSheet(QuilLanguage::en, false);
    gallery::render(*bare);
    EXPECT_EQ(bare->closeButton(), nullptr);
    pressEscape(bare->emailField());
    // Without a handler Escape does nothing, so the count stays at 3.
    EXPECT_EQ(closes, 3);
    // A receipt set and published shows the receipt card; a sheet that cannot close offers Send
    // Another but no Done.
    bare->state()->receipt = QuilFeedbackReceipt{"X", 0, "ok"};
    bare->state()->publish();
    EXPECT_NE(bare->sendAnotherButton(), nullptr);
    EXPECT_EQ(bare->doneButton(), nullptr);
}

TEST_F(FeedbackSheetTest, SubmittingAgainstALoopbackServer) {
    // A refused reply's banner is its message, or "HTTP" and the status when it has none; an
    // invalid address is caught before any request is made.
    struct Row {
        const char* what;
        std::string email;
        std::optional<FakeHttpServer::Reply> reply;
        std::optional<std::string> reference;
        std::optional<std::string> banner;
    } rows[] = {
        {"accepted", "ada@example.com",
         FakeHttpServer::Reply::json(201, R"({"reference_code":"FB-42","attachments_count":1,"message":"Got it"})"), "FB-42",
         std::nullopt},
        {"refused with a message", "ada@example.com",
         FakeHttpServer::Reply::json(422, R"({"message":"The e-mail domain is blocked."})"), std::nullopt,
         "The e-mail domain is blocked."},
        {"refused without one", "ada@example.com", FakeHttpServer::Reply::json(403, ""), std::nullopt, "HTTP 403"},
        {"an unusable address", "ada-at-example", std::nullopt, std::nullopt, "Please enter a valid email address."},
    };
    for (auto& row : rows) {
        SCOPED_TRACE(row.what);
        const std::size_t before = server.requests().size();
        // The 200 ms wait before the reply head keeps the upload in flight while the busy state is
        // checked.
        if (row.reply) {
            row.reply->delayBeforeHead = 200ms;
            server.enqueue(*row.reply);
        }
        auto sheet = makeSheet();
        gallery::render(*sheet);
        sheet->kindTile(QuilFeedbackKind::bug)->click();
        fill(*sheet, row.email);
        // Screenshots enter through the state; publish pushes them to the widgets.
        sheet->state()->screenshots.push_back(shot("graph.png"));
        sheet->state()->publish();
        sheet->sendButton()->click();

        // The click starts the upload and returns at once, with isSubmitting already true.
        EXPECT_TRUE(sheet->state()->isSubmitting);
        EXPECT_FALSE(sheet->sendButton()->isEnabled());
        EXPECT_EQ(sheet->sendButton()->text().toStdString(), "Sending…");
        EXPECT_TRUE(sheet->kindTile(QuilFeedbackKind::general)->isEnabled()) << "the rest stays usable";
        // Runs the event loop until the upload has ended, for at most 10 s.
        ASSERT_TRUE(waitFor([&] { return !sheet->state()->isSubmitting; }));
        EXPECT_TRUE(sheet->sendButton()->isEnabled());
        EXPECT_EQ(sheet->sendButton()->text().toStdString(), "Send Feedback");

        if (row.reference) {
            ASSERT_NE(sheet->receiptCard(), nullptr);
            EXPECT_FALSE(sheet->composerForm()->isVisible());
            EXPECT_EQ(sheet->referenceLabel()->text().toStdString(), "Reference: " + *row.reference);
            ASSERT_NE(sheet->attachmentsLabel(), nullptr);
            EXPECT_EQ(sheet->attachmentsLabel()->text().toStdString(), "1");
        } else {
            EXPECT_EQ(sheet->receiptCard(), nullptr);
            EXPECT_TRUE(sheet->errorBanner()->isVisible());
            EXPECT_EQ(sheet->errorLabel()->text().toStdString(), *row.banner);
            // A failure leaves the form as typed, details and attachment included.
            EXPECT_EQ(sheet->detailsEditor()->toPlainText().toStdString(), "The graph stops after an hour.");
            EXPECT_EQ(sheet->state()->screenshots.size(), 1u) << "a failed upload keeps what was entered";
        }
        const auto requests = server.requests();
        // before counts the requests of earlier rows, so this checks for exactly one new request
        // per served row.
        ASSERT_EQ(requests.size(), before + (row.reply ? 1 : 0)) << "an unusable address sends nothing";
        if (row.reply) {
            // The body is multipart form data; each checked part is a field's header end, blank
            // line, value and line end, or the attachment's filename.
            const auto& body = requests.back().body;
            EXPECT_EQ(requests.back().target, "/api/v1/feedback");
            for (const char* part : {"name=\"type\"\r\n\r\nbug\r\n", "name=\"email\"\r\n\r\nada@example.com\r\n",
                                     "name=\"sender_name\"\r\n\r\nAda\r\n", "name=\"subject\"\r\n\r\nGraph stops\r\n",
                                     "filename=\"graph.png\""})
                EXPECT_NE(body.find(part), std::string::npos) << part;
        }
    }
}

TEST_F(FeedbackSheetTest, WhatIsSentIsWhatTheFormHeldAtThePress) {
    FakeHttpServer::Reply slow = FakeHttpServer::Reply::json(200, "{}");
    slow.delayBeforeHead = 300ms;
    server.enqueue(slow);
    auto sheet = makeSheet();
    gallery::render(*sheet);
    fill(*sheet);
    // Edits made after the press, while the reply is held for 300 ms, must not reach the request.
    sheet->sendButton()->click();
    sheet->subjectField()->setText("Changed while sending");
    sheet->kindTile(QuilFeedbackKind::general)->click();
    // The receipt appears once the delayed reply lands.
    ASSERT_TRUE(waitFor([&] { return sheet->state()->receipt.has_value(); }));
    const std::string body = server.requests().back().body;
    EXPECT_NE(body.find("name=\"subject\"\r\n\r\nGraph stops\r\n"), std::string::npos);
    EXPECT_NE(body.find("name=\"type\"\r\n\r\nfeature\r\n"), std::string::npos);
    EXPECT_EQ(sheet->receiptCard()->isVisible(), true);
    // A reply of {} carries no reference or count: there is no attachments label, and the
    // reference becomes QUIL-FB-OK.
    EXPECT_EQ(sheet->attachmentsLabel(), nullptr) << "no attachments, no count";
    EXPECT_EQ(sheet->state()->receipt->referenceCode, "QUIL-FB-OK");
}

TEST_F(FeedbackSheetTest, TheReceiptsCameraIsDrawnNotAMissingGlyph) {
    auto sheet = makeSheet();
    // A receipt with two attachments makes the badge show the count 2 beside the camera.
    sheet->state()->receipt = QuilFeedbackReceipt{"FB-2026-0417", 2, "Thank you!"};
    sheet->state()->publish();
    gallery::render(*sheet);
    ASSERT_NE(sheet->attachmentsBadge(), nullptr);
    EXPECT_EQ(sheet->attachmentsLabel()->text().toStdString(), "2");
    const QFont caption = ui::font(QuilTextStyle::caption);
    // The camera is the badge's first child, before the count.
    auto* camera = sheet->attachmentsBadge()->findChildren<QWidget*>(Qt::FindDirectChildrenOnly).value(0);
    ASSERT_NE(camera, nullptr);
    // The camera ends left of the count, being the first child laid out on a left-to-right page.
    ASSERT_LT(camera->geometry().right(), sheet->attachmentsLabel()->geometry().left());
    const Ink drawn = inkOf(*camera);
    EXPECT_TRUE(looksLikeACamera(drawn, caption))
        << drawn.box.width() << "x" << drawn.box.height() << " inked " << drawn.middleCover;
    // Three quarters of the caption's ascent, a stricter floor than the half looksLikeACamera asks
    // for.
    EXPECT_GE(drawn.box.height(), QFontMetrics(caption).ascent() * 3 / 4) << "as tall as the count's digits";

    // The check itself tells the emoji from the camera wherever the text fonts lack the emoji.
    QLabel emoji(ui::text("\U0001F4F7"));
    emoji.setFont(caption);
    emoji.setStyleSheet("color: white; background: transparent");
    emoji.adjustSize();
    // The check runs only when the caption font itself lacks the emoji, so the label cannot draw
    // it from that font.
    if (!QFontMetrics(caption).inFontUcs4(0x1F4F7)) {
        EXPECT_FALSE(looksLikeACamera(inkOf(emoji), caption));
    }
}

TEST_F(FeedbackSheetTest, AnUploadOutlivesItsSheet) {
    FakeHttpServer::Reply slow = FakeHttpServer::Reply::json(200, R"({"reference_code":"FB-LATE"})");
    slow.delayBeforeHead = 300ms;
    server.enqueue(slow);
    auto sheet = makeSheet();
    fill(*sheet);
    sheet->sendButton()->click();
    // Holding the shared state keeps it alive after the sheet is destroyed.
    std::shared_ptr<QuilFeedbackSheetState> state = sheet->state();
    // Destroying the sheet mid-upload must not cancel the upload; its result lands in the held
    // state.
    sheet.reset();
    ASSERT_TRUE(waitFor([&] { return !state->isSubmitting; }));
    ASSERT_TRUE(state->receipt);
    EXPECT_EQ(state->receipt->referenceCode, "FB-LATE");
}

TEST_F(FeedbackSheetTest, SendAnotherNoteKeepsTheSenderAndTheHint) {
    auto sheet = makeSheet();
    gallery::render(*sheet);
    sheet->kindTile(QuilFeedbackKind::newApp)->click();
    fill(*sheet);
    // A paste sets the hint that must survive Send Another.
    clipboard.png = kPNG + "one";
    sheet->pasteFromClipboard();
    auto& s = *sheet->state();
    // Setting a receipt directly shows the receipt card without uploading.
    s.receipt = QuilFeedbackReceipt{"FB-1", 1, "Thanks"};
    s.publish();
    ASSERT_NE(sheet->sendAnotherButton(), nullptr);
    sheet->sendAnotherButton()->click();
    // Lets queued updates from the click reach the widgets.
    QApplication::processEvents();

    // Send Another clears the receipt, subject, details, screenshots and error, but keeps the
    // kind, e-mail, name and hint.
    EXPECT_FALSE(s.receipt);
    EXPECT_TRUE(sheet->composerForm()->isVisible());
    EXPECT_EQ(sheet->receiptCard(), nullptr);
    EXPECT_EQ(s.kind, QuilFeedbackKind::newApp);
    EXPECT_TRUE(sheet->kindTile(QuilFeedbackKind::newApp)->isChecked());
    EXPECT_EQ(sheet->emailField()->text().toStdString(), "ada@example.com");
    EXPECT_EQ(sheet->nameField()->text().toStdString(), "Ada");
    EXPECT_TRUE(sheet->subjectField()->text().isEmpty());
    EXPECT_TRUE(sheet->detailsEditor()->toPlainText().isEmpty());
    EXPECT_TRUE(s.subject.empty() && s.message.empty());
    EXPECT_TRUE(s.screenshots.empty());
    EXPECT_TRUE(sheet->screenshotTiles().empty());
    EXPECT_FALSE(s.errorMessage);
    EXPECT_EQ(s.statusHint, "Screenshot pasted from clipboard.");
    EXPECT_TRUE(sheet->hintLabel()->isVisible());
}

TEST_F(FeedbackSheetTest, TheBrowserOpensThePageForTheKindSelectedNow) {
    // A Turkish page, with the kind changed to bug before the press.
    auto sheet = makeSheet(QuilLanguage::tr);
    sheet->kindTile(QuilFeedbackKind::bug)->click();
    sheet->browserButton()->click();
    ASSERT_EQ(opener.urls.size(), 1u);
    // The page is built on the server's base address: type and source come first, app and version
    // later.
    EXPECT_EQ(opener.urls[0].rfind(server.baseURL() + "/tr/geri-bildirim?type=bug&source=desktop_app", 0), 0u)
        << opener.urls[0];
    EXPECT_NE(opener.urls[0].find("&app=hivelo&version=1.4.2"), std::string::npos);
}

TEST_F(FeedbackSheetTest, PastedScreenshots) {
    auto sheet = makeSheet();
    auto& s = *sheet->state();

    // An empty clipboard adds nothing and explains itself in the hint.
    sheet->pasteFromClipboard();
    EXPECT_EQ(s.statusHint, "No image found on the clipboard right now. Take a screenshot first, then click Paste.");
    EXPECT_TRUE(s.screenshots.empty());

    // 8 signature bytes plus kLimit − 8 filler bytes make exactly kLimit bytes.
    clipboard.png = kPNG + std::string(kLimit - kPNG.size(), 'x');
    sheet->pasteFromClipboard();
    ASSERT_EQ(s.screenshots.size(), 1u) << "exactly the limit is accepted";
    EXPECT_EQ(s.statusHint, "Screenshot pasted from clipboard.");
    sheet->pasteFromClipboard();
    ASSERT_EQ(s.screenshots.size(), 2u);
    EXPECT_NE(s.screenshots[0].id, s.screenshots[1].id) << "the same image twice is two attachments";

    // One byte past the limit.
    clipboard.png = *clipboard.png + "x";
    s.statusHint = "earlier hint";
    sheet->pasteFromClipboard();
    EXPECT_EQ(s.screenshots.size(), 2u) << "one byte more is refused";
    EXPECT_EQ(s.errorMessage, "Each screenshot must be smaller than 5 MB.");
    // A refusal sets the error and leaves the hint as it was.
    EXPECT_EQ(s.statusHint, "earlier hint");

    clipboard.png = kPNG + "small";
    // 2 + 3 = 5, the most a sheet holds.
    for (int i = 0; i < 3; ++i) sheet->pasteFromClipboard();
    ASSERT_EQ(s.screenshots.size(), 5u);
    EXPECT_FALSE(s.errorMessage) << "each paste clears the banner first";
    const int reads = clipboard.reads;
    s.statusHint = "kept";
    // At 5 the sheet refuses before reading the clipboard.
    sheet->pasteFromClipboard();
    EXPECT_EQ(clipboard.reads, reads) << "the clipboard is not read at the limit";
    EXPECT_EQ(s.errorMessage, "You can attach up to 5 screenshots.");
    EXPECT_EQ(s.statusHint, "kept");
    EXPECT_EQ(s.screenshots.size(), 5u);
}

TEST_F(FeedbackSheetTest, ChosenFilesAreCheckedBySizeAndByContent) {
    auto sheet = makeSheet();
    auto& s = *sheet->state();
    // The first bytes pick the type, whatever the name or extension. Text or an unknown format is
    // refused with a banner naming the file, a file over kLimit gets the size banner, and an empty
    // file is refused without a banner.
    struct Row {
        const char* what;
        std::string name;
        std::string content;
        std::optional<std::string> mimeType;  // none: refused
        std::optional<std::string> banner;
    } rows[] = {
        {"a JPEG in capitals keeps its name", "Shot.JPG", kJPEG + "jfif", "image/jpeg", std::nullopt},
        {"a PNG", "a.png", kPNG + "pixels", "image/png", std::nullopt},
        {"the content names the type", "photo.jpg", kPNG + "pixels", "image/png", std::nullopt},
        {"a WebP", "w.webp", std::string("RIFF\x10\0\0\0WEBPVP8 ", 16), "image/webp", std::nullopt},
        {"exactly the limit", "limit.gif", "GIF89a" + std::string(kLimit - 6, '\0'), "image/gif", std::nullopt},
        {"text named like an image", "notes.png", "<svg>not a bitmap</svg>", std::nullopt,
         "“notes.png” is not a PNG, JPEG, WebP or GIF image."},
        {"an image of another type", "scan.png", std::string("II*\0\x08\0\0\0", 8), std::nullopt,
         "“scan.png” is not a PNG, JPEG, WebP or GIF image."},
        {"a PNG with a foreign extension", "scan.tiff", kPNG + "pixels", "image/png", std::nullopt},
        {"a GIF without an extension", "capture", "GIF89a" + std::string(10, '\0'), "image/gif", std::nullopt},
        {"one byte over", "big.png", kPNG + std::string(kLimit - kPNG.size() + 1, 'x'), std::nullopt,
         "Each screenshot must be smaller than 5 MB."},
        {"an empty file", "empty.png", "", std::nullopt, std::nullopt},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.what);
        // Each row starts with no attachments, so the count reflects that row alone.
        s.screenshots.clear();
        chosen = std::vector<fs::path>{file(row.name, row.content)};
        sheet->pickScreenshotsFromDisk();
        EXPECT_EQ(s.errorMessage, row.banner);
        ASSERT_EQ(s.screenshots.size(), row.mimeType ? 1u : 0u);
        if (row.mimeType) {
            EXPECT_EQ(s.screenshots[0].mimeType, *row.mimeType);
            EXPECT_EQ(s.screenshots[0].filename, row.name);
            EXPECT_EQ(s.screenshots[0].data, row.content);
        }
    }

    // A file far larger than the limit is refused by its size, before anything is read.
    s.screenshots.clear();
    const fs::path huge = dir / "huge.png";
    { std::ofstream(huge) << kPNG; }
    // The stream is closed at the brace above before the file grows to 64 << 30 bytes, 64 GiB;
    // refusing it within 5 s shows it was judged by size rather than read.
    fs::resize_file(huge, std::uintmax_t{64} << 30);
    // The oversized file sets the error, the missing one is skipped, and the small one is still
    // added after both.
    chosen = std::vector<fs::path>{huge, dir / "missing.png", file("small.png", kPNG + "ok")};
    QElapsedTimer timer;
    timer.start();
    sheet->pickScreenshotsFromDisk();
    EXPECT_LT(timer.elapsed(), 5000);
    EXPECT_EQ(s.errorMessage, "Each screenshot must be smaller than 5 MB.") << "a later good file does not clear it";
    EXPECT_EQ(names(s.screenshots), std::vector<std::string>{"small.png"}) << "a missing file is passed over quietly";
    fs::remove(huge);

    // A cancelled chooser changes nothing but the cleared banner.
    chosen.reset();
    sheet->pickScreenshotsFromDisk();
    EXPECT_FALSE(s.errorMessage);
    EXPECT_EQ(s.screenshots.size(), 1u);
}

TEST_F(FeedbackSheetTest, ScreenshotCountAndOrder) {
    auto sheet = makeSheet();
    gallery::render(*sheet);
    auto& s = *sheet->state();
    // Four attachments go in through the state, one short of the limit.
    for (const char* name : {"1.png", "2.png", "3.png", "4.png"}) s.screenshots.push_back(shot(name));
    s.publish();
    chosen = std::vector<fs::path>{file("5.png", kPNG + "5"), file("6.png", kPNG + "6"), file("7.png", kPNG + "7")};
    // Of three chosen files only 5.png fits; 6.png and 7.png are dropped with the limit error.
    sheet->pickScreenshotsFromDisk();
    EXPECT_EQ(names(s.screenshots), (std::vector<std::string>{"1.png", "2.png", "3.png", "4.png", "5.png"}));
    EXPECT_EQ(s.errorMessage, "You can attach up to 5 screenshots.");
    EXPECT_TRUE(sheet->errorBanner()->isVisible());
    EXPECT_EQ(sheet->screenshotTiles().size(), 5u);

    // Removing the second tile keeps the others, the same widgets, in their order, and says nothing.
    const std::string second = s.screenshots[1].id;
    // The tile pointers are copied to show that removal reuses the same widgets.
    const auto tiles = sheet->screenshotTiles();
    ASSERT_NE(sheet->removeButton(1), nullptr);
    sheet->removeButton(1)->click();
    QApplication::processEvents();
    EXPECT_EQ(names(s.screenshots), (std::vector<std::string>{"1.png", "3.png", "4.png", "5.png"}));
    // Removing a tile leaves the earlier error in place.
    EXPECT_EQ(s.errorMessage, "You can attach up to 5 screenshots.");
    ASSERT_EQ(sheet->screenshotTiles().size(), 4u);
    EXPECT_EQ(sheet->screenshotTiles(), (std::vector<QWidget*>{tiles[0], tiles[2], tiles[3], tiles[4]}));
    // On this left-to-right English page, list order means increasing x.
    for (std::size_t i = 1; i < 4; ++i)
        EXPECT_LT(sheet->screenshotTiles()[i - 1]->x(), sheet->screenshotTiles()[i]->x()) << "tiles in list order";
}

TEST_F(FeedbackSheetTest, RightToLeftLanguagesMirrorThePage) {
    for (QuilLanguage language : {QuilLanguage::ar, QuilLanguage::fa, QuilLanguage::he, QuilLanguage::en}) {
        auto sheet = makeSheet(language);
        gallery::render(*sheet);
        // Arabic, Persian and Hebrew lay the page right to left; English is the control.
        const bool rtl = language != QuilLanguage::en;
        EXPECT_EQ(sheet->layoutDirection(), rtl ? Qt::RightToLeft : Qt::LeftToRight);
        auto* mark = sheet->findChild<QuilBrandMark*>();
        ASSERT_NE(mark, nullptr);
        const int markX = mark->mapTo(sheet.get(), QPoint(0, 0)).x();
        const int closeX = sheet->closeButton()->mapTo(sheet.get(), QPoint(0, 0)).x();
        // On a mirrored page the close button lies left of the brand mark; in English it lies to
        // the right.
        EXPECT_EQ(closeX < markX, rtl) << rawValue(language);
    }
}

// Where a text's ink starts and ends in a widget: the pixels that change when `show` puts the text
// in, against the widget without it.
QRect textInk(QWidget& widget, const std::function<void(bool)>& show) {
    // show toggles the text, and an event pass lets the widget repaint before the render.
    auto shot = [&](bool with) {
        show(with);
        QApplication::processEvents();
        QImage image(widget.size(), QImage::Format_ARGB32_Premultiplied);
        image.fill(Qt::black);
        widget.render(&image, {}, {}, QWidget::DrawChildren);
        return image;
    };
    // Two renders over black, without and with the text; a gray difference above 40 marks the
    // text's pixels.
    const QImage without = shot(false), with = shot(true);
    QRect box;
    for (int y = 0; y < with.height(); ++y)
        for (int x = 0; x < with.width(); ++x)
            if (std::abs(qGray(with.pixel(x, y)) - qGray(without.pixel(x, y))) > 40) box |= QRect(x, y, 1, 1);
    return box;
}

// Without a language pack an Arabic page shows the English texts. Each label started at the left,
// where the English text's own direction put it, however the page was mirrored: its captions, hint
// and banner belong at the page's leading edge, the right. The inputs followed their texts too:
// an e-mail address started at the left of an Arabic page, and Arabic details as well.
TEST_F(FeedbackSheetTest, TextsStartAtThePagesLeadingEdge) {
    const std::vector<std::string> labels = {"We continuously improve our programs by listening to you",
                                             "What is this about?",
                                             "Your Email *",
                                             "Name (optional)",
                                             "Short Title *",
                                             "Details *",
                                             "Screenshot pasted from clipboard.",
                                             "Please enter a valid email address."};
    for (QuilLanguage language : {QuilLanguage::ar, QuilLanguage::he, QuilLanguage::en}) {
        SCOPED_TRACE(rawValue(language));
        const bool rtl = language != QuilLanguage::en;
        auto sheet = makeSheet(language);
        // A hint and an error are published so their labels are visible for the search.
        sheet->state()->statusHint = "Screenshot pasted from clipboard.";
        sheet->state()->errorMessage = "Please enter a valid email address.";
        sheet->state()->publish();
        gallery::render(*sheet);
        auto startsAtTheLeadingEdge = [&](const std::string& what, QRect ink, int width) {
            ASSERT_FALSE(ink.isEmpty()) << what;
            const int leftGap = ink.left(), rightGap = width - 1 - ink.right();
            // A gap difference over 20 pixels means the text is short enough for the side it
            // starts on to be told apart.
            ASSERT_GT(std::abs(leftGap - rightGap), 20) << what << ": the text is about as wide as its box";
            // Less room on the right means the text starts at the right, which a mirrored page
            // requires.
            EXPECT_EQ(rightGap < leftGap, rtl) << what << ": " << leftGap << " px free on the left, " << rightGap
                                               << " on the right";
        };
        for (const std::string& text : labels) {
            // The last visible label with exactly this text is the one used.
            QLabel* label = nullptr;
            for (auto* l : sheet->findChildren<QLabel*>())
                if (l->isVisibleTo(sheet.get()) && l->text().toStdString() == text) label = l;
            ASSERT_NE(label, nullptr) << text;
            startsAtTheLeadingEdge(text, inkOf(*label).box, label->width());
        }
        QLineEdit* email = sheet->emailField();
        // With no placeholder, the difference between the renders is the typed text alone.
        email->setPlaceholderText({});
        startsAtTheLeadingEdge("the e-mail field", textInk(*email, [&](bool with) {
                                   email->setText(with ? "ada@example.com" : "");
                               }),
                               email->width());
        QPlainTextEdit* details = sheet->detailsEditor();
        // Both the English and the Arabic text must start at the page's leading edge, not wherever
        // their own direction puts them.
        for (const char* text : {"The graph stops after an hour.", "يتوقف الرسم البياني بعد ساعة."}) {
            startsAtTheLeadingEdge(text, textInk(*details, [&](bool with) { details->setPlainText(with ? text : ""); }),
                                   details->width());
        }
    }
}

// Scrolled to its end, the form shows its action row and the page's margin, and no blank below.
TEST_F(FeedbackSheetTest, ThePageScrollsNoFurtherThanItsContent) {
    for (QuilLanguage language : {QuilLanguage::en, QuilLanguage::tr}) {
        for (QSize size : {QSize(560, 540), QSize(640, 600), QSize(1600, 560)}) {
            SCOPED_TRACE(std::string(rawValue(language)) + " " + std::to_string(size.width()) + "x" +
                         std::to_string(size.height()));
            auto sheet = makeSheet(language);
            for (const auto& image : gallery::screenshotFixtures())
                sheet->state()->screenshots.push_back(shot("graph.png", image));
            // The screenshot fixtures, a hint and an error are added so every optional row of the
            // form is present.
            sheet->state()->statusHint = "Screenshot pasted from clipboard.";
            sheet->state()->errorMessage = "Please enter a valid email address.";
            sheet->state()->publish();
            sheet->setAttribute(Qt::WA_DontShowOnScreen);
            sheet->resize(size);
            sheet->show();
            // Several event passes let the nested layouts and the scroll range settle.
            for (int i = 0; i < 10; ++i) QApplication::processEvents();
            auto* scroll = sheet->findChild<QScrollArea*>();
            ASSERT_NE(scroll, nullptr);
            QWidget* page = scroll->widget();
            // The composer form's bottom in the page's coordinates, plus a 20-pixel margin.
            const int end = sheet->composerForm()->mapTo(page, QPoint(0, sheet->composerForm()->height())).y() + 20;
            // The scroll range plus the visible height must end exactly there: no shorter, and
            // with no blank beyond.
            EXPECT_EQ(scroll->verticalScrollBar()->maximum() + scroll->viewport()->height(), end);
        }
    }
}
