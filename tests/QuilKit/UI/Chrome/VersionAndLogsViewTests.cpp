/*
 * Exercises the version-and-logs sheet through the Sheet fixture, which builds one
 * QuilVersionAndLogsView over a logger in a temporary folder, a recording pasteboard and counting
 * close and reveal hooks. Tests log entries before or after open(), click the view's buttons, then
 * read back what it shows in three ways: the texts of its visible labels, its own accessors, and
 * the texts drawn into a DrawnTexts device. Later tests cover the version badge and the sheet it
 * presents, and the revealing of a file or folder through a fake file manager exported on the
 * D-Bus session bus. Geometry is only read after several rounds of processEvents following each
 * resize, so that layout has settled.
 */
#include "QuilKit/UI/GalleryScenes.h"
#include "QuilKit/UI/PixelProbes.h"
#include "Platform/testing/test_support.h"
#include "QuilKit/UI/Desktop/QuilFileManagerReveal.h"
#include "QuilKit/UI/Desktop/QuilPasteboard.h"
#include "QuilKit/UI/Chrome/QuilVersionAndLogsView.h"
#include "QuilKit/UI/Chrome/QuilVersionBadge.h"
#include "QuilKit/UI/Chrome/QuilVersionBadgeButton.h"
#include "QuilKit/UI/Look/QuilGlassCard.h"

#include <QAbstractButton>
#include <QApplication>
#include <QDBusConnection>
#include <QDBusConnectionInterface>
#include <QElapsedTimer>
#include <QKeyEvent>
#include <QLabel>
#include <QPaintEngine>
#include <QPainter>
#include <QScrollArea>
#include <QScrollBar>
#include <gtest/gtest.h>

#include <QUrl>

#include <algorithm>
#include <filesystem>
#include <functional>
#include <memory>
#include <string>
#include <vector>

using namespace quil;
namespace fs = std::filesystem;
using platform::testing::TempDir;

namespace {

// Keeps every call in order, "clear" or "set " followed by the text, so a test can check both the
// order and the content; the copy test strips the 4-character "set " prefix to get the text back.
class RecordingPasteboard final : public QuilPasteboard {
public:
    std::vector<std::string> calls;
    void clearContents() override { calls.push_back("clear"); }
    void setString(const std::string& text) override { calls.push_back("set " + text); }
};

// One sheet per instance; the members are declared in this order so that the log folder exists
// before the logger is built from its path, and the view, declared last, is destroyed first.
struct Sheet {
    TempDir logs;
    // The version callback gives the same version the view is opened with, so texts built from
    // either source agree.
    QuilAppLogger logger{"Hivelo", logs.path(), 2 * 1024 * 1024, 5, [] { return QuilAppVersion{"1.4.2", "142"}; }};
    RecordingPasteboard pasteboard;
    int closes = 0;
    std::vector<std::string> reveals;
    std::unique_ptr<QuilVersionAndLogsView> view;

    // Each call replaces any earlier view; the fallback records are shown only when the resources
    // hold none for this program, and closable=false passes an empty close handler, which the
    // tests show leaves out the header, the close button and the Escape response.
    void open(fs::path resources, std::vector<QuilReleaseLogRecord> fallback = {}, bool closable = true,
              QuilLanguage language = QuilLanguage::en) {
        QuilVersionAndLogsServices services;
        services.pasteboard = &pasteboard;
        services.resourcesDirectory = std::move(resources);
        // Records the logger's app name instead of opening a file manager, so a test sees which
        // log was asked to be shown.
        services.revealLog = [this](QuilAppLogger& l) { reveals.push_back(l.appName()); };
        QuilVersionAndLogsView::CloseHandler onClose;
        if (closable) onClose = [this] { ++closes; };
        view = std::make_unique<QuilVersionAndLogsView>("Hivelo", QuilAppVersion{"1.4.2", "142"}, logger,
                                                        QuilProductPalette::deepViolet, language, std::move(fallback),
                                                        onClose, services);
        // Keeps the widget off screen while show() still lays it out, and processEvents lets that
        // pending layout finish before a test reads anything.
        view->setAttribute(Qt::WA_DontShowOnScreen);
        view->resize(720, 600);
        view->show();
        QApplication::processEvents();
    }
    // The texts of every label now on the page.
    std::vector<std::string> labels() const {
        // Pending events run first, so labels rebuilt by a click just made are counted;
        // isVisibleTo drops labels hidden inside the view even though they still exist as
        // children.
        QApplication::processEvents();
        std::vector<std::string> texts;
        for (auto* label : view->findChildren<QLabel*>())
            if (label->isVisibleTo(view.get())) texts.push_back(label->text().toStdString());
        return texts;
    }
    // Matches a whole label text exactly; a label that only contains the text does not count.
    bool shows(const std::string& text) const {
        for (const auto& t : labels())
            if (t == text) return true;
        return false;
    }
};

// A paint device that keeps the texts drawn on it, where they can be seen, instead of painting them.
class DrawnTexts final : public QPaintDevice {
public:
    // The size is reported through metric(), so a widget rendered here is laid out and clipped to
    // that area.
    explicit DrawnTexts(QSize size) : size_(size) {}
    const std::vector<std::string>& texts() const { return engine_.texts; }
    QPaintEngine* paintEngine() const override { return &engine_; }

protected:
    // Fixed 96 DPI and a device pixel ratio of 1 keep font metrics, and so any eliding, the same
    // whatever screen the test runs on.
    int metric(PaintDeviceMetric metric) const override {
        switch (metric) {
            case PdmWidth: return size_.width();
            case PdmHeight: return size_.height();
            case PdmDepth: return 32;
            case PdmDpiX:
            case PdmDpiY:
            case PdmPhysicalDpiX:
            case PdmPhysicalDpiY: return 96;
            case PdmDevicePixelRatio: return 1;
            case PdmDevicePixelRatioScaled: return static_cast<int>(devicePixelRatioFScale());
            default: return QPaintDevice::metric(metric);
        }
    }

private:
    // Discards every drawing operation except text, which it records; declaring all features lets
    // the painter hand calls straight to this engine.
    struct Engine final : QPaintEngine {
        Engine() : QPaintEngine(QPaintEngine::AllFeatures) {}
        std::vector<std::string> texts;
        bool begin(QPaintDevice*) override { return true; }
        bool end() override { return true; }
        void updateState(const QPaintEngineState&) override {}
        void drawPixmap(const QRectF&, const QPixmap&, const QRectF&) override {}
        void drawImage(const QRectF&, const QImage&, const QRectF&, Qt::ImageConversionFlags) override {}
        void drawPath(const QPainterPath&) override {}
        void drawPolygon(const QPointF*, int, PolygonDrawMode) override {}
        // Only a text whose line lies in the widget being drawn counts: a line outside is cut off.
        void drawTextItem(const QPointF& at, const QTextItem& item) override {
            // Tests the vertical middle of the glyphs rather than the baseline: a baseline at y
            // 100 with an ascent of 12 is checked at y 94, after mapping into device coordinates;
            // an empty system clip means nothing was clipped, so every text is kept.
            const QPointF middle = painter()->deviceTransform().map(at - QPointF(0, item.ascent() / 2));
            if (systemClip().isEmpty() || systemClip().contains(middle.toPoint())) texts.push_back(item.text().toStdString());
        }
        Type type() const override { return QPaintEngine::User; }
    };
    QSize size_;
    // Mutable because paintEngine() is const yet must hand out a pointer the painter writes
    // through.
    mutable Engine engine_;
};

// TEST_FIXTURES_DIR comes from the build; this folder's release log gives this program the three
// records 1.0.0, 1.1.0 and 1.1.1.
fs::path fixtureReleases() { return fs::path(TEST_FIXTURES_DIR) / "version-sheet"; }

// Keeps the order of the records, so a comparison checks the newest-first order as well as the
// versions.
std::vector<std::string> versions(const std::vector<QuilReleaseLogRecord>& records) {
    std::vector<std::string> v;
    for (const auto& r : records) v.push_back(r.toVersion);
    return v;
}

}  // namespace

// Covers the three sources of the release list in turn: this program's own records, the fallback
// when the log has only other programs' records, and the empty text when there is neither; then
// the Turkish texts.
TEST(VersionAndLogsView, ReleasesFromTheResourcesElseTheFallback) {
    QuilReleaseLogRecord fallback;
    fallback.timestamp = "2025-12-01T00:00:00Z";
    fallback.app = "Hivelo";
    fallback.toVersion = "0.9.0";
    fallback.toBuild = 90;
    // Compared against whole label texts, so any change to the wording must be made here as well.
    const std::string empty = "No release log records found for this build.";
    {
        SCOPED_TRACE("this program's records, newest first; the fallback is not used");
        Sheet sheet;
        sheet.open(fixtureReleases(), {fallback});
        EXPECT_EQ(versions(sheet.view->releases()), (std::vector<std::string>{"1.1.1", "1.1.0", "1.0.0"}));
        EXPECT_TRUE(sheet.shows("Build 110 \u00B7 minor/Changed"));
        EXPECT_TRUE(sheet.shows("2026-03-09")) << "a timestamp of 10 characters is its own date";
        EXPECT_TRUE(sheet.shows("\u2022 Smart RAM Offload moves cold pages to swap"));
        EXPECT_FALSE(sheet.shows("")) << "an empty summary shows no line";
    }
    TempDir foreign;
    // One JSONL line naming a different app: the reader finds a release log but no record of this
    // program, which is the case where the fallback applies.
    platform::testing::writeTextFile(foreign / "release-log.jsonl",
                                     R"({"timestamp":"2026-03-04T10:00:00Z","app":"Telmar","toVersion":"2.0.0"})" "\n");
    {
        SCOPED_TRACE("records of other programs only: the fallback");
        Sheet sheet;
        sheet.open(foreign.path(), {fallback});
        EXPECT_EQ(versions(sheet.view->releases()), (std::vector<std::string>{"0.9.0"}));
        // The fallback record is shown, so the empty text must not be.
        EXPECT_FALSE(sheet.shows(empty));
    }
    {
        SCOPED_TRACE("no release log and no fallback: the empty text");
        TempDir none;
        Sheet sheet;
        // An empty folder has no release log at all, and the fallback defaults to empty.
        sheet.open(none.path());
        EXPECT_TRUE(sheet.view->releases().empty());
        EXPECT_TRUE(sheet.shows(empty));
    }
    {
        SCOPED_TRACE("Turkish texts and details");
        Sheet sheet;
        // closable=true is passed only to reach the language argument.
        sheet.open(fixtureReleases(), {}, true, QuilLanguage::tr);
        EXPECT_TRUE(sheet.shows("Bellek stüdyosunun ilk sürümü"));
        EXPECT_TRUE(sheet.shows("\u2022 Akıllı RAM Boşaltma soğuk sayfaları takasa taşır"));
        EXPECT_TRUE(sheet.shows("Hivelo \u00B7 Sürüm & Loglar"));
        EXPECT_TRUE(sheet.shows("Filtreye uyan çalışma logu henüz yok."));
    }
}

// 131 entries are logged before the sheet opens; the view keeps the newest 120, and the filter and
// Refresh change which of them are listed.
TEST(VersionAndLogsView, FilterRefreshAndTheShownBound) {
    Sheet sheet;
    for (int i = 0; i < 130; ++i) sheet.logger.info("entry " + std::to_string(i), "test");
    sheet.logger.warn("low on swap", "pressure");
    sheet.open(fixtureReleases());
    // 130 info entries and one warning make 131, so only the newest 120 are listed, and the
    // warning, logged last, comes first.
    ASSERT_EQ(sheet.view->entries().size(), 120u) << "the newest 120";
    EXPECT_EQ(sheet.view->entries().front().message, "low on swap");

    sheet.view->filterSegment(QuilLogLevel::warn)->click();
    EXPECT_EQ(sheet.view->selectedMinLevel(), QuilLogLevel::warn);
    ASSERT_EQ(sheet.view->entries().size(), 1u);
    EXPECT_TRUE(sheet.shows("low on swap"));
    // Info entries fall below the warn minimum, so even the newest of them is hidden.
    EXPECT_FALSE(sheet.shows("entry 129"));

    // No error entries: the empty text at once, without Refresh.
    sheet.view->filterSegment(QuilLogLevel::error)->click();
    EXPECT_TRUE(sheet.view->entries().empty());
    EXPECT_TRUE(sheet.shows("No runtime log entries match the filter yet."));

    // Entries logged while the sheet is open appear on Refresh, not before.
    sheet.logger.error("pool lost", "pools");
    // Logging alone does not change the listed entries; the view only re-reads the log when
    // Refresh is clicked.
    EXPECT_TRUE(sheet.view->entries().empty());
    sheet.view->refreshButton()->click();
    ASSERT_EQ(sheet.view->entries().size(), 1u);
    EXPECT_EQ(sheet.view->entries().front().category, "pools");
    EXPECT_TRUE(sheet.shows("pool lost"));
    // Refresh re-reads the runtime log but keeps the release records read when the sheet opened.
    EXPECT_EQ(versions(sheet.view->releases()).size(), 3u) << "the release history is not re-read";
}

// Refresh reads the log again; an entry still shown keeps its row, and the text selected in it.
TEST(VersionAndLogsView, RefreshKeepsTheRowsOfEntriesThatStay) {
    Sheet sheet;
    sheet.logger.warn("low on swap", "pressure");
    sheet.open(fixtureReleases());
    sheet.view->filterSegment(QuilLogLevel::warn)->click();
    // Returns the visible label whose text matches exactly, so the test can compare widget
    // pointers before and after Refresh.
    auto message = [&](const std::string& text) -> QLabel* {
        for (auto* label : sheet.view->findChildren<QLabel*>())
            if (label->text().toStdString() == text && label->isVisibleTo(sheet.view.get())) return label;
        return nullptr;
    };
    QLabel* kept = message("low on swap");
    ASSERT_NE(kept, nullptr);
    // Selects the first three characters; the selection survives only if Refresh leaves this label
    // in place instead of rebuilding it.
    kept->setSelection(0, 3);
    ASSERT_TRUE(kept->hasSelectedText());

    sheet.logger.error("pool lost", "pools");
    sheet.view->refreshButton()->click();
    QApplication::processEvents();
    ASSERT_EQ(sheet.view->entries().size(), 2u);
    // The same pointer proves the row was kept, not rebuilt with equal text.
    EXPECT_EQ(message("low on swap"), kept);
    EXPECT_TRUE(kept->hasSelectedText());
    EXPECT_NE(message("pool lost"), nullptr);
}

// 300 lines are logged; Copy puts the newest 250 at the debug minimum on the pasteboard,
// independent of the 120 rows shown, and the button text changes to the copied text.
TEST(VersionAndLogsView, CopyPutsTheNewest250OnThePasteboard) {
    Sheet sheet;
    for (int i = 0; i < 300; ++i) sheet.logger.info("line " + std::to_string(i), "copy");
    sheet.open(fixtureReleases());
    EXPECT_EQ(sheet.view->copyButton()->text(), QStringLiteral("Copy"));
    sheet.view->copyButton()->click();
    ASSERT_EQ(sheet.pasteboard.calls.size(), 2u);
    EXPECT_EQ(sheet.pasteboard.calls[0], "clear");
    // Strips the 4-character "set " prefix that RecordingPasteboard adds.
    const std::string copied = sheet.pasteboard.calls[1].substr(4);
    EXPECT_EQ(copied, sheet.logger.exportPlainText(250, QuilLogLevel::debug));
    EXPECT_EQ(std::count(copied.begin(), copied.end(), '\n'), 249) << "250 lines, more than the 120 shown";
    EXPECT_NE(copied.find("line 50\n"), std::string::npos);
    EXPECT_EQ(copied.find("line 49\n"), std::string::npos);
    EXPECT_TRUE(sheet.view->copiedToast());
    EXPECT_EQ(sheet.view->copyButton()->text(), QStringLiteral("Copied"));
    sheet.view->refreshButton()->click();
    // Refresh does not reset the copied state; only a new sheet does.
    EXPECT_EQ(sheet.view->copyButton()->text(), QStringLiteral("Copied")) << "until the sheet goes";

    // With nothing logged, Copy still clears the pasteboard and sets an empty string, and the
    // Turkish sheet shows its own copied text.
    Sheet empty;
    empty.open(fixtureReleases(), {}, true, QuilLanguage::tr);
    empty.view->copyButton()->click();
    EXPECT_EQ(empty.pasteboard.calls, (std::vector<std::string>{"clear", "set "}));
    EXPECT_EQ(empty.view->copyButton()->text(), QStringLiteral("Kopyalandı"));
}

// Clear empties the list and deletes the current log file while the release history stays; Folder
// goes through the reveal hook, and Escape and the close button each call the close handler once.
TEST(VersionAndLogsView, ClearFolderAndClose) {
    Sheet sheet;
    sheet.logger.error("about to go", "test");
    sheet.open(fixtureReleases());
    ASSERT_EQ(sheet.view->entries().size(), 1u);
    sheet.view->clearButton()->click();
    EXPECT_TRUE(sheet.view->entries().empty());
    // The current log file itself is gone from disk, not only emptied from the view.
    EXPECT_FALSE(fs::exists(sheet.logger.currentLogFileURL()));
    EXPECT_TRUE(sheet.shows("No runtime log entries match the filter yet."));
    EXPECT_EQ(sheet.view->releases().size(), 3u);

    sheet.view->folderButton()->click();
    // The folder button calls the reveal hook once with this sheet's logger.
    EXPECT_EQ(sheet.reveals, (std::vector<std::string>{"Hivelo"}));

    QKeyEvent escape(QEvent::KeyPress, Qt::Key_Escape, Qt::NoModifier);
    // The key press goes to a child button; the close count shows it still reaches the sheet's
    // close handling.
    QApplication::sendEvent(sheet.view->refreshButton(), &escape);  // from inside the sheet
    EXPECT_EQ(sheet.closes, 1);
    sheet.view->closeButton()->click();
    EXPECT_EQ(sheet.closes, 2);

    Sheet bare;
    bare.open(fixtureReleases(), {}, false);
    // Without a close handler the sheet builds no header, so its title label is absent as well.
    EXPECT_EQ(bare.view->closeButton(), nullptr) << "no header without onClose";
    EXPECT_FALSE(bare.shows("Hivelo \u00B7 Version & Logs"));
    // With no close handler, Escape sent straight to the sheet closes nothing.
    QApplication::sendEvent(bare.view.get(), &escape);
    EXPECT_EQ(bare.closes, 0);
}

// Each row pairs a timestamp with the time text the log rows show: an ISO time keeps hours,
// minutes and seconds, a shorter one keeps what it has, and inputs without the 'T' time part come
// back shortened or unchanged, with empty staying empty.
TEST(VersionAndLogsView, TimeOfDayColumn) {
    struct Row {
        const char* timestamp;
        const char* expected;
    } rows[] = {
        {"2026-03-01T09:15:42.123Z", "09:15:42"},
        {"2026-03-01T09:15", "09:15"},
        {"20260301 091542", "20260301"},
        {"short", "short"},
        {"", ""},
    };
    // Streams the input so that a failing row names itself.
    for (const auto& row : rows) EXPECT_EQ(QuilVersionAndLogsView::timeOfDay(row.timestamp), row.expected) << row.timestamp;
}

// Renders the gallery's version-sheet scene and checks it by pixels: bare ground at the left edge,
// each log level's colour inside the level column, and no error colour in the header.
TEST(VersionSheetScene, LogLevelsInTheirColours) {
    const QImage image = gallery::versionSheetScene();
    ASSERT_FALSE(image.isNull());
    // The ground behind the sheet and the glass of a card.
    const QImage bare = gallery::ground(image.size());
    // The pixel 8 from the left at mid-height must match the bare ground within a tolerance of 2,
    // so nothing is drawn at that edge.
    EXPECT_TRUE(uitest::near(image.pixelColor(8, image.height() / 2), bare.pixelColor(8, image.height() / 2), 2));
    // Each level's word carries its colour: look for it in the level column of its row.
    auto has = [&](QColor colour, QRect area) {
        for (int y = area.top(); y <= area.bottom(); ++y)
            for (int x = area.left(); x <= area.right(); ++x)
                if (uitest::near(image.pixelColor(x, y), colour, 24)) return true;
        return false;
    };
    // The level column starts 6 + 66 + 8 = 80 right of the row, which sits 18 + 16 in: x 114..156.
    const int levelLeft = 114, levelRight = 156;
    const QColor danger = QuilVersionAndLogsView::levelColor(QuilLogLevel::error);
    const QColor warning = QuilVersionAndLogsView::levelColor(QuilLogLevel::warn);
    const QColor success = QuilVersionAndLogsView::levelColor(QuilLogLevel::info);
    // The column spans 190 rows, from 200 to 10 above the image's bottom edge, where the log rows
    // are drawn.
    const QRect column(levelLeft, image.height() - 200, levelRight - levelLeft, 190);
    EXPECT_TRUE(has(danger, column));
    EXPECT_TRUE(has(warning, column));
    EXPECT_TRUE(has(success, column));
    // The 80-square area near the top-left holds the header, where no error colour may appear.
    EXPECT_FALSE(has(danger, QRect(20, 20, 80, 80))) << "no error colour in the header";
}

// The badge text names the build only when asked, while the tooltip always names it; a feedback
// button exists only on the badge built with both trailing flags true.
TEST(VersionBadge, TextsAndTooltip) {
    const QuilAppVersion version{"1.4.2", "142"};
    EXPECT_EQ(QuilVersionBadge::text(version, true), QStringLiteral("v1.4.2 (142)"));
    EXPECT_EQ(QuilVersionBadge::text(version, false), QStringLiteral("v1.4.2"));
    QuilVersionBadgeButton button("Hivelo", version, nullptr, QuilProductPalette::deepViolet, QuilLanguage::en, false,
                                  false);
    EXPECT_EQ(button.badgeButton()->toolTip(),
              QStringLiteral("Version v1.4.2 (142) \u2014 Click to view Release History & Logs"))
        << "the build is named even when the badge leaves it out";
    EXPECT_EQ(QuilVersionBadgeButton::tooltip(version, QuilLanguage::tr),
              "Sürüm v1.4.2 (142) \u2014 Sürüm Geçmişi ve Logları görmek için tıklayın");
    EXPECT_EQ(button.feedbackButton(), nullptr);
    QuilVersionBadgeButton withFeedback("Hivelo", version, nullptr, QuilProductPalette::deepViolet, QuilLanguage::en,
                                        true, true);
    EXPECT_NE(withFeedback.feedbackButton(), nullptr);
}

// Clicking the badge presents the sheet at least 720 by 560; its close button dismisses it, and a
// second presentation starts with the default debug filter even though error was picked before.
TEST(VersionBadge, PressingPresentsTheSheetAndItsCloseDismisses) {
    // A scoped home keeps anything the badge or sheet stores out of the real home folder.
    platform::testing::ScopedHome home;
    TempDir logs;
    QuilAppLogger logger("Hivelo", logs.path(), 4096, 1, nullptr);
    RecordingPasteboard pasteboard;
    QuilVersionAndLogsServices services;
    services.pasteboard = &pasteboard;
    QWidget host;
    host.setAttribute(Qt::WA_DontShowOnScreen);
    // Parented to host, which owns and deletes it at the end of the test.
    auto* button = new QuilVersionBadgeButton("Hivelo", {"1.4.2", "142"}, &logger, QuilProductPalette::deepViolet,
                                              QuilLanguage::en, true, false, &host, services);
    host.show();
    EXPECT_FALSE(button->isPresented());
    button->badgeButton()->click();
    ASSERT_TRUE(button->isPresented());
    QuilVersionAndLogsView* view = button->sheetView();
    ASSERT_NE(view, nullptr);
    // The sheet window, not the view inside it, carries the minimum size.
    EXPECT_GE(button->sheet()->minimumWidth(), 720);
    EXPECT_GE(button->sheet()->minimumHeight(), 560);
    view->filterSegment(QuilLogLevel::error)->click();
    view->closeButton()->click();
    // Dismissal may finish in queued events, so they run before the presented state is checked.
    QApplication::processEvents();
    EXPECT_FALSE(button->isPresented());

    button->badgeButton()->click();
    ASSERT_TRUE(button->isPresented());
    EXPECT_EQ(button->sheetView()->selectedMinLevel(), QuilLogLevel::debug) << "a new presentation starts afresh";
    // Dismissed directly this time, and events run so that the sheet is gone before host is
    // destroyed.
    button->dismiss();
    QApplication::processEvents();
}

namespace {

// A file manager on the session bus that records what it was asked to show.
class FakeFileManager : public QObject {
    Q_OBJECT
    Q_CLASSINFO("D-Bus Interface", "org.freedesktop.FileManager1")
public:
    // Each D-Bus call appends its URIs, so a test can check both what was asked and how often;
    // Q_CLASSINFO names the interface under which the exported slots are reached.
    QStringList shown;
    QStringList folders;
public slots:
    // The second argument is ignored; only the URIs are recorded.
    void ShowItems(const QStringList& uris, const QString&) { shown += uris; }
    void ShowFolders(const QStringList& uris, const QString&) { folders += uris; }
};

// D-Bus replies arrive asynchronously, so this pumps events in 20 ms slices for up to 5 seconds
// and returns the final check, letting a success that comes in the last slice still count.
bool waitFor(const std::function<bool()>& done) {
    QElapsedTimer timer;
    timer.start();
    while (!done() && timer.elapsed() < 5000) QApplication::processEvents(QEventLoop::AllEvents, 20);
    return done();
}

}  // namespace

// Without the fake manager on the bus showItem runs its fallback; with it, the file and the folder
// each reach the manager as URLs and no fallback runs. The test is skipped when no session bus is
// reachable.
TEST(FileManagerReveal, ShowsTheFileThroughTheFileManagerElseFallsBack) {
    QDBusConnection bus = QDBusConnection::sessionBus();
    if (!bus.isConnected()) GTEST_SKIP() << "no session bus";
    TempDir dir;
    // The space in the name checks that the file's URL is percent-encoded.
    const fs::path file = dir / "hivelo log.log";
    platform::testing::writeTextFile(file, "x\n");

    bool fellBack = false;
    {
        SCOPED_TRACE("no file manager on the bus");
        // The fallback runs later, so waitFor polls for it.
        QuilFileManagerReveal::showItem(file, [&] { fellBack = true; });
        EXPECT_TRUE(waitFor([&] { return fellBack; }));
    }
    FakeFileManager manager;
    // The object is registered at the path before the service name is claimed, so a call made
    // after the name is claimed finds the object.
    ASSERT_TRUE(bus.registerObject(QuilFileManagerReveal::kPath, &manager, QDBusConnection::ExportAllSlots));
    ASSERT_TRUE(bus.registerService(QuilFileManagerReveal::kService));
    fellBack = false;
    QuilFileManagerReveal::showItem(file, [&] { fellBack = true; });
    EXPECT_TRUE(waitFor([&] { return !manager.shown.isEmpty(); }));
    ASSERT_EQ(manager.shown.size(), 1);
    // Compared as QUrl, so the file's URL must equal the one Qt builds from the local path.
    EXPECT_EQ(QUrl(manager.shown.front()), QUrl::fromLocalFile(QString::fromStdString(file.string())));
    EXPECT_TRUE(manager.shown.front().contains(QStringLiteral("hivelo%20log.log")));
    QApplication::processEvents();
    // One more round of events lets a late fallback run before it is checked.
    EXPECT_FALSE(fellBack);

    // A folder is opened itself, not selected in its parent.
    QuilFileManagerReveal::showFolder(dir.path(), [&] { fellBack = true; });
    EXPECT_TRUE(waitFor([&] { return !manager.folders.isEmpty(); }));
    ASSERT_EQ(manager.folders.size(), 1);
    EXPECT_EQ(QUrl(manager.folders.front()), QUrl::fromLocalFile(QString::fromStdString(dir.path().string())));
    // Showing a folder sends nothing to ShowItems: the count stays at the one file.
    EXPECT_EQ(manager.shown.size(), 1);
    QApplication::processEvents();
    EXPECT_FALSE(fellBack);
    // The name and object are released so later tests do not find this manager on the bus.
    bus.unregisterService(QuilFileManagerReveal::kService);
    bus.unregisterObject(QuilFileManagerReveal::kPath);
}

#include "VersionAndLogsViewTests.moc"

// Scrolled to its end, the sheet shows the last card and its margin, and no blank below them.
TEST(VersionAndLogsView, ThePageScrollsNoFurtherThanItsLastCard) {
    // Runs for both languages at three widths; the height of 420 makes the page taller than the
    // sheet so that a scroll bar exists.
    for (QuilLanguage language : {QuilLanguage::en, QuilLanguage::tr}) {
        for (int width : {720, 680, 960}) {
            SCOPED_TRACE(std::string(rawValue(language)) + " " + std::to_string(width));
            Sheet sheet;
            sheet.logger.info("Hivelo v1.4.2 (142) launched", "lifecycle");
            sheet.logger.error("Pool file could not be grown: no space left on device (the volume keeps 5 GB free for "
                               "swap, so the pool stops here)",
                               "pools");
            sheet.open(fixtureReleases(), {}, true, language);
            sheet.view->resize(width, 420);
            // Several rounds of events let the resize and the word-wrapped labels settle before
            // geometry is read.
            for (int i = 0; i < 10; ++i) QApplication::processEvents();
            auto* scroll = sheet.view->findChild<QScrollArea*>();
            ASSERT_NE(scroll, nullptr);
            // The last card is found by walking up from the Clear button to its QuilGlassCard
            // ancestor.
            QWidget* lastCard = sheet.view->clearButton();
            while (lastCard && !dynamic_cast<QuilGlassCard*>(lastCard)) lastCard = lastCard->parentWidget();
            ASSERT_NE(lastCard, nullptr);
            ASSERT_GT(scroll->verticalScrollBar()->maximum(), 0) << "the page is taller than the sheet";
            // The card's bottom in the scrolled page's coordinates plus an 18-point margin is
            // where the page must end.
            const int end = lastCard->mapTo(scroll->widget(), QPoint(0, lastCard->height())).y() + 18;
            // The scroll maximum plus the visible height equals the page height, so this checks
            // the page ends exactly at the last card's margin.
            EXPECT_EQ(scroll->verticalScrollBar()->maximum() + scroll->viewport()->height(), end);
        }
    }
}

// Entries that come with Refresh make the page outgrow the sheet: the scroll bar comes, and the
// cards and buttons keep their places, in the sheet's right inset.
TEST(VersionAndLogsView, EntriesThatOutgrowTheSheetMoveNothing) {
    // Sizes the sheet so the page just fits, then lets Refresh add 30 entries and checks that the
    // scroll bar's arrival moves no card's sides and no button.
    Sheet sheet;
    sheet.logger.info("Hivelo v1.4.2 (142) launched", "lifecycle");
    sheet.open(fixtureReleases());
    auto* scroll = sheet.view->findChild<QScrollArea*>();
    ASSERT_NE(scroll, nullptr);
    QScrollBar* bar = scroll->verticalScrollBar();
    // Just tall enough for the page.
    sheet.view->resize(720, 300);
    for (int i = 0; i < 5; ++i) QApplication::processEvents();
    // Grows the sheet by what it could scroll plus 2: with a maximum of 150 at height 300 the new
    // height is 452, which removes the scroll bar.
    sheet.view->resize(720, sheet.view->height() + bar->maximum() + 2);
    for (int i = 0; i < 5; ++i) QApplication::processEvents();
    ASSERT_EQ(bar->maximum(), 0);
    std::vector<QWidget*> shown;
    for (auto* card : sheet.view->findChildren<QuilGlassCard*>()) shown.push_back(card);
    for (auto* button : sheet.view->findChildren<QAbstractButton*>())
        if (button->isVisibleTo(sheet.view.get())) shown.push_back(button);
    ASSERT_GT(shown.size(), 3u);
    // The cards' sides, and the whole of each button (none stands below the entries).
    const auto places = [&] {
        std::vector<QRect> out;
        for (QWidget* w : shown) {
            const QRect r(w->mapTo(sheet.view.get(), QPoint()), w->size());
            // Cards are compared by their x and width only, since they grow taller with the
            // entries; buttons must keep their whole rectangle.
            out.push_back(dynamic_cast<QuilGlassCard*>(w) ? QRect(r.x(), 0, r.width(), 0) : r);
        }
        return out;
    };
    const std::vector<QRect> before = places();
    for (int i = 0; i < 30; ++i) sheet.logger.info("entry " + std::to_string(i), "test");
    sheet.view->refreshButton()->click();
    for (int i = 0; i < 5; ++i) QApplication::processEvents();
    ASSERT_GT(bar->maximum(), 0) << "the entries outgrew the sheet";
    // Equal places with the scroll bar shown mean it takes no width from the cards or buttons.
    EXPECT_EQ(places(), before);
}

// At the sheet's 720 points the log card's title was cut to "Rotating Runtime …" ("Uygulama Çal…"):
// the level filter and the four buttons beside it leave it too little room for one line.
TEST(VersionAndLogsView, EveryTextShowsWholeAtTheSheetsWidth) {
    // Each language lists the words of the log card's title; every one must be drawn, whole, at
    // both widths.
    struct Row {
        QuilLanguage language;
        std::vector<std::string> titleWords;
    } rows[] = {
        {QuilLanguage::en, {"Rotating", "Runtime", "Logs"}},
        {QuilLanguage::tr, {"Uygulama", "Çalışma", "Logları"}},
    };
    for (const auto& row : rows) {
        for (int width : {720, 680}) {
            SCOPED_TRACE(std::string(rawValue(row.language)) + " " + std::to_string(width));
            Sheet sheet;
            sheet.logger.warn("low on swap", "pressure");
            sheet.open(fixtureReleases(), {}, true, row.language);
            // The height of 900 gives every text room, so only the width can force eliding.
            sheet.view->resize(width, 900);
            for (int i = 0; i < 10; ++i) QApplication::processEvents();
            DrawnTexts drawn(sheet.view->size());
            // render() draws the view and its children into the recording device, which keeps each
            // text drawn inside the view.
            sheet.view->render(&drawn);
            std::string all;
            for (const auto& text : drawn.texts()) {
                // An ellipsis in any drawn text means it was elided to fit.
                EXPECT_TRUE(text.find("\u2026") == std::string::npos) << "cut: " << text;
                all += text + " ";
            }
            for (const auto& word : row.titleWords)
                EXPECT_TRUE(all.find(word) != std::string::npos) << word << " is not shown; shown: " << all;
            // The title's room is not taken from the controls beside it: the row still ends inside the card.
            const QWidget* clear = sheet.view->clearButton();
            // The Clear button's right edge must stay at least 18 + 16 points from the sheet's
            // right side, at most 686 at a width of 720.
            EXPECT_LE(clear->mapTo(sheet.view.get(), QPoint(clear->width(), 0)).x(), width - 18 - 16);
        }
    }
}
