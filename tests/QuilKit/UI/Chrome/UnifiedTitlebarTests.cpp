/*
 * Checks the unified titlebar: the arithmetic that turns raw window-button geometry into clearance
 * metrics, how configured windows measure, and how configure() adds, keeps or removes toolbars. It
 * also checks how metrics reach the widgets that use them. A QuilTitlebarObserver attached to a
 * top-level window calls back only when a measurement differs from the one before. A frame owns
 * such an observer and emits metricsChanged. Header bars and sidebar clearances take their padding
 * from the published metrics, or from the default ones outside a frame. Pixel probes on a rendered
 * studio scene check the result.
 */
#include "QuilKit/UI/GalleryScenes.h"
#include "QuilKit/UI/PixelProbes.h"
#include "Platform/testing/test_support.h"
#include "QuilKit/UI/Chrome/QuilUnifiedHeaderBar.h"
#include "QuilKit/UI/Chrome/QuilUnifiedTitlebar.h"
#include "QuilKit/UI/Chrome/QuilUnifiedTitlebarFrame.h"
#include "QuilKit/UI/Chrome/QuilWindowButtons.h"
#include "QuilKit/UI/Chrome/QuilWindowDragArea.h"
#include "platform/user_defaults.h"

#include <QApplication>
#include <QMouseEvent>
#include <QVBoxLayout>
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

using namespace quil;
using M = QuilUnifiedTitlebarMetrics;

namespace {

// Prints all five fields, so a failing EXPECT_EQ shows the whole metrics value.
std::string show(const M& m) {
    return "(" + std::to_string(m.leadingClearance) + ", " + std::to_string(m.trafficLightCenterY) + ", " +
           std::to_string(m.trafficLightBottomY) + ", " + std::to_string(m.sidebarTopClearance) + ", " +
           (m.isFullScreen ? "full" : "windowed") + ")";
}

// A top-level window holding one titlebar frame over an empty content widget.
struct FramedWindow {
    std::unique_ptr<QWidget> window = std::make_unique<QWidget>();
    QuilUnifiedTitlebarFrame* frame;
    std::vector<M> published;

    // The frame gets the same 16 and 14 that measure() takes below, plus an empty content widget.
    // Zero layout margins let the frame fill the window. Each metricsChanged emission is appended
    // to published in order.
    explicit FramedWindow(QuilUnifiedTitlebarMode mode = QuilUnifiedTitlebarMode::unifiedHeader) {
        window->resize(600, 400);
        auto* layout = new QVBoxLayout(window.get());
        layout->setContentsMargins(0, 0, 0, 0);
        frame = new QuilUnifiedTitlebarFrame(mode, 16, 14, new QWidget);
        QObject::connect(frame, &QuilUnifiedTitlebarFrame::metricsChanged, [this](const M& m) { published.push_back(m); });
        layout->addWidget(frame);
    }
    void showAndSettle() {
        // WA_DontShowOnScreen lets show() run layout and state changes without mapping a visible
        // window. One processEvents pass delivers them.
        window->setAttribute(Qt::WA_DontShowOnScreen);
        window->show();
        QApplication::processEvents();
    }
};

}  // namespace

// With 16, 14, 14, the windowed leading clearance is the right edge rounded up plus 14 (69.5 → 70
// → 84, and 64 → 78). The sidebar clearance is the bottom plus 14 (30 → 44). Zero or negative
// inputs fall back to 93, 26 and 23. Full screen ignores the buttons and gives 16 for both
// clearances and 0 for the bottom.
TEST(UnifiedTitlebarMetrics, CalculateFromRawButtonGeometry) {
    struct Row {
        const char* what;
        double maxX, centre, bottom;
        bool fullScreen;
        M expected;
    } rows[] = {
        {"full screen ignores the buttons", 69.5, 22, 30, true, {16, 26, 0, 16, true}},
        {"full screen without buttons", 0, 0, 0, true, {16, 26, 0, 16, true}},
        {"no buttons: fallbacks, bottom 23 not 33", 0, 0, 0, false, {93, 26, 23, 37, false}},
        {"negative values count as missing", -4, -1, -2, false, {93, 26, 23, 37, false}},
        {"a fractional right edge is rounded up", 69.5, 26, 33, false, {84, 26, 33, 47, false}},
        {"an integral sum stays", 64, 26, 32, false, {78, 26, 32, 46, false}},
        // A 600-high frame with buttons at y 570..586 from the bottom: 14..30 from the top.
        {"the worked example of a 600-high window", 69.5, 22, 30, false, {84, 22, 30, 44, false}},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.what);
        const M m = M::calculate(row.maxX, row.centre, row.bottom, row.fullScreen, 16, 14, 14);
        EXPECT_EQ(m, row.expected) << show(m);
    }
    // The default differs from the buttonless fallback only in its bottom, 33 against 23.
    EXPECT_EQ(M::defaultValue(), (M{93, 26, 33, 37, false}));
}

// Buttons run from x 12 to 64, so the leading clearance is 64 + 14 = 78 in both modes. The centre
// is 26 in the 52-point strip and 14 in the 28-point one. The bottom lies 6 below the centre,
// giving sidebar clearances of 32 + 14 = 46 and 20 + 14 = 34.
TEST(UnifiedTitlebar, MeasuresTheKitButtonsOfAConfiguredWindow) {
    struct Row {
        const char* what;
        QuilUnifiedTitlebarMode mode;
        bool hideButtons;
        bool fullScreen;
        M expected;
    } rows[] = {
        // 12-point buttons from x 12 to 64, centred in the 52-point strip of the kit's toolbar.
        {"unified header", QuilUnifiedTitlebarMode::unifiedHeader, false, false, {78, 26, 32, 46, false}},
        {"full-height sidebar: the plain 28-point strip", QuilUnifiedTitlebarMode::fullHeightSidebar, false, false,
         {78, 14, 20, 34, false}},
        {"hidden buttons", QuilUnifiedTitlebarMode::unifiedHeader, true, false, {93, 26, 23, 37, false}},
        {"full screen", QuilUnifiedTitlebarMode::unifiedHeader, false, true, {16, 26, 0, 16, true}},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.what);
        QWidget window;
        window.resize(500, 300);
        QuilUnifiedTitlebar::configure(window, row.mode, false);
        EXPECT_TRUE(window.windowFlags() & Qt::FramelessWindowHint);
        // Hiding all three buttons makes the window measure like one with no buttons, matching the
        // fallback row of the previous test.
        if (row.hideButtons) {
            auto* buttons = QuilWindowButtons::of(window);
            ASSERT_NE(buttons, nullptr);
            for (auto k : {QuilWindowButtons::Kind::close, QuilWindowButtons::Kind::miniaturize, QuilWindowButtons::Kind::zoom})
                buttons->button(k)->hide();
        }
        if (row.fullScreen) window.setWindowState(Qt::WindowFullScreen);
        const M m = QuilUnifiedTitlebar::measure(window, 16, 14);
        EXPECT_EQ(m, row.expected) << show(m);
    }
}

TEST(UnifiedTitlebar, NativeDecorationsKeepTheFrameAndMeasureAsButtonless) {
    platform::testing::ScopedHome home;
    QWidget window;
    EXPECT_FALSE(QuilUnifiedTitlebar::usesNativeDecorations());
    // The native-decorations flag is read from user defaults and stays off until it is set here.
    ASSERT_TRUE(platform::UserDefaults::standard().set(QuilUnifiedTitlebar::kNativeDecorationsKey, true));
    EXPECT_TRUE(QuilUnifiedTitlebar::usesNativeDecorations());
    // With the flag on, configure leaves the window framed and adds no buttons, so measuring falls
    // back to the buttonless values.
    QuilUnifiedTitlebar::configure(window, QuilUnifiedTitlebarMode::unifiedHeader);
    EXPECT_FALSE(window.windowFlags() & Qt::FramelessWindowHint);
    EXPECT_EQ(QuilWindowButtons::of(window), nullptr);
    EXPECT_EQ(QuilUnifiedTitlebar::measure(window, 16, 14), (M{93, 26, 23, 37, false}));
}

// configure() goes by toolbar identifier. The kit's own toolbar is found and reused on a second
// call. A toolbar with another identifier is replaced in unified-header mode and left alone in
// full-height-sidebar mode. Full-height-sidebar mode removes the kit's toolbar and leaves the
// plain strip height.
TEST(UnifiedTitlebar, ConfiguringTwiceAndTheToolbarByIdentifier) {
    const QString kit = QString::fromLatin1(QuilWindowToolbar::kKitIdentifier);
    {
        SCOPED_TRACE("a second configuration finds the kit's own toolbar and buttons");
        QWidget window;
        QuilUnifiedTitlebar::configure(window, QuilUnifiedTitlebarMode::unifiedHeader, false);
        QuilWindowToolbar* first = QuilWindowToolbar::of(window);
        ASSERT_NE(first, nullptr);
        QuilUnifiedTitlebar::configure(window, QuilUnifiedTitlebarMode::unifiedHeader, false);
        EXPECT_EQ(QuilWindowToolbar::of(window), first);
        EXPECT_EQ(window.findChildren<QuilWindowToolbar*>().size(), 1);
        EXPECT_EQ(window.findChildren<QuilWindowButtons*>().size(), 1);
        EXPECT_EQ(first->identifier(), kit);
        EXPECT_TRUE(first->isUnifiedStyle());
    }
    {
        SCOPED_TRACE("unified header replaces a foreign toolbar");
        QWidget window;
        new QuilWindowToolbar(QStringLiteral("com.example.other"), &window);
        QuilUnifiedTitlebar::configure(window, QuilUnifiedTitlebarMode::unifiedHeader, false);
        EXPECT_EQ(window.findChildren<QuilWindowToolbar*>().size(), 1);
        EXPECT_EQ(QuilWindowToolbar::of(window)->identifier(), kit);
    }
    {
        SCOPED_TRACE("full-height sidebar keeps a foreign toolbar untouched");
        QWidget window;
        auto* other = new QuilWindowToolbar(QStringLiteral("com.example.other"), &window);
        QuilUnifiedTitlebar::configure(window, QuilUnifiedTitlebarMode::fullHeightSidebar, false);
        EXPECT_EQ(QuilWindowToolbar::of(window), other);
        EXPECT_FALSE(other->isUnifiedStyle());
    }
    {
        SCOPED_TRACE("full-height sidebar removes the kit's toolbar");
        QWidget window;
        QuilUnifiedTitlebar::configure(window, QuilUnifiedTitlebarMode::unifiedHeader, false);
        QuilUnifiedTitlebar::configure(window, QuilUnifiedTitlebarMode::fullHeightSidebar, false);
        EXPECT_EQ(QuilWindowToolbar::of(window), nullptr);
        EXPECT_EQ(QuilUnifiedTitlebar::stripHeight(window), QuilUnifiedTitlebar::kPlainStripHeight);
    }
}

TEST(UnifiedTitlebar, PublishesOnlyChangedMetrics) {
    FramedWindow w;
    w.showAndSettle();
    // The default's bottom is 33 while these buttons measure 32, so the first layout publishes
    // once.
    ASSERT_EQ(w.published.size(), 1u) << "the first measurement differs from the default";
    EXPECT_EQ(w.frame->metrics(), (M{78, 26, 32, 46, false}));

    // Resizes that leave the buttons where they are, and repeated measurements, publish nothing.
    w.window->resize(700, 500);
    QApplication::processEvents();
    // Direct reports go through the same comparison as layout-driven ones, so two reports with
    // unmoved buttons add nothing.
    w.frame->observer()->reportCurrentMetrics();
    w.frame->observer()->reportCurrentMetrics();
    EXPECT_EQ(w.published.size(), 1u);

    // Entering full screen publishes the full-screen values, and leaving it publishes the windowed
    // ones again, because each differs from the value before it.
    w.window->setWindowState(Qt::WindowFullScreen);
    QApplication::processEvents();
    ASSERT_EQ(w.published.size(), 2u);
    EXPECT_EQ(w.published.back(), (M{16, 26, 0, 16, true}));
    w.window->setWindowState(Qt::WindowNoState);
    QApplication::processEvents();
    ASSERT_EQ(w.published.size(), 3u);
    EXPECT_EQ(w.published.back(), (M{78, 26, 32, 46, false}));
}

TEST(UnifiedTitlebar, ObserverCallsBackOnceForEqualMeasurements) {
    QWidget window;
    window.resize(400, 300);
    auto* observer = new QuilTitlebarObserver;
    int calls = 0;
    observer->onMetricsChange = [&](const M&) { ++calls; };
    observer->setParent(&window);
    // attach() reports once by itself. The explicit report and the second attach measure equal
    // values and are suppressed, which leaves one call.
    observer->attach(&window);
    EXPECT_EQ(observer->observedWindow(), &window);
    observer->reportCurrentMetrics();
    observer->attach(&window);  // the same window: a report, and an equal one
    EXPECT_EQ(calls, 1);
}

TEST(UnifiedTitlebar, AViewMovedToAnotherWindowConfiguresItAndLeavesTheFirst) {
    QWidget first, second;
    first.resize(400, 300);
    second.resize(400, 300);
    auto* host = new QWidget(&first);
    auto* observer = new QuilTitlebarObserver;
    observer->mode = QuilUnifiedTitlebarMode::fullHeightSidebar;
    std::vector<M> reports;
    observer->onMetricsChange = [&](const M& m) { reports.push_back(m); };
    observer->setParent(host);
    // Attaching to the view's current top-level window configures that window as well as observing
    // it, so the first window becomes frameless.
    observer->attach(observer->window());
    ASSERT_EQ(observer->observedWindow(), &first);
    EXPECT_TRUE(first.windowFlags() & Qt::FramelessWindowHint);
    EXPECT_FALSE(second.windowFlags() & Qt::FramelessWindowHint);

    host->setParent(&second);
    // After the host moves, attaching to its new top-level window configures the second window,
    // gives it buttons and moves observation there.
    observer->attach(observer->window());
    EXPECT_EQ(observer->observedWindow(), &second);
    EXPECT_TRUE(second.windowFlags() & Qt::FramelessWindowHint);
    EXPECT_NE(QuilWindowButtons::of(second), nullptr);

    // The first window no longer reports: going full screen there changes nothing.
    const std::size_t before = reports.size();
    first.setWindowState(Qt::WindowFullScreen);
    QApplication::processEvents();
    EXPECT_EQ(reports.size(), before);

    // attach(nullptr) leaves no window observed, so later state changes in the second window
    // report nothing.
    observer->attach(nullptr);
    EXPECT_EQ(observer->observedWindow(), nullptr);
    second.setWindowState(Qt::WindowFullScreen);
    QApplication::processEvents();
    EXPECT_EQ(reports.size(), before) << "a detached view reports nothing";
}

TEST(UnifiedHeaderBar, StartsRightOfTheButtonsAndFollowsTheMetrics) {
    {
        SCOPED_TRACE("in the studio window: 78 from the left, at least 52 high");
        std::unique_ptr<QWidget> window(gallery::buildStudioWindow());
        window->setAttribute(Qt::WA_DontShowOnScreen);
        window->show();
        QApplication::processEvents();
        auto* header = window->findChild<QuilUnifiedHeaderBar*>();
        ASSERT_NE(header, nullptr);
        EXPECT_EQ(header->metrics().leadingClearance, 78);
        // In window coordinates the header row starts exactly at the leading clearance, and it
        // sits 8 below the header's top.
        EXPECT_EQ(header->row()->mapTo(window.get(), QPoint(0, 0)).x(), 78);
        EXPECT_GE(header->height(), 52);
        EXPECT_EQ(header->row()->geometry().top(), 8);
    }
    {
        SCOPED_TRACE("outside a frame: the default metrics");
        // 16 becomes the right margin and 8 the top and bottom margins. The left margin is the
        // leading clearance, which is 93 from the default metrics because no frame publishes any.
        QuilUnifiedHeaderBar header(new QWidget, 52, 16, 8, Qt::transparent);
        header.resize(400, 52);
        EXPECT_EQ(header.metrics(), M::defaultValue());
        EXPECT_EQ(header.layout()->contentsMargins(), QMargins(93, 8, 16, 8));
    }
}

TEST(UnifiedHeaderBar, SidebarClearanceFollowsTheMetrics) {
    FramedWindow w(QuilUnifiedTitlebarMode::fullHeightSidebar);
    auto* clearance = new QuilSidebarTitlebarClearance(new QWidget, 8);
    w.frame->content()->setLayout(new QVBoxLayout);
    w.frame->content()->layout()->addWidget(clearance);
    w.showAndSettle();
    // The top padding is the 8 passed in plus sidebarTopClearance: 34 for a windowed full-height
    // sidebar, 16 in full screen, and 37 from the default metrics outside any frame.
    EXPECT_EQ(clearance->topPadding(), 8 + 34);
    w.window->setWindowState(Qt::WindowFullScreen);
    QApplication::processEvents();
    EXPECT_EQ(clearance->topPadding(), 8 + 16);
    QuilSidebarTitlebarClearance outside(new QWidget, 8);
    EXPECT_EQ(outside.topPadding(), 8 + 37);
}

TEST(StudioChromeScene, ButtonsAndHeaderAtTheirOffsets) {
    const QImage image = gallery::studioChromeScene();
    // The close, minimise and zoom dots, centred 26 from the top.
    EXPECT_TRUE(uitest::near(image.pixelColor(18, 26), QColor(0xFF, 0x5F, 0x57), 12));
    EXPECT_TRUE(uitest::near(image.pixelColor(38, 26), QColor(0xFE, 0xBC, 0x2E), 12));
    EXPECT_TRUE(uitest::near(image.pixelColor(58, 26), QColor(0x28, 0xC8, 0x40), 12));
    // Nothing of the header row left of 78: the ground shows between the zoom dot and the brand mark.
    const QImage bare = gallery::ground(gallery::kStudioSize);
    EXPECT_TRUE(uitest::near(image.pixelColor(72, 26), bare.pixelColor(72, 26), 2));
    // Counts pixels in the 22 by 22 square from (78, 15) that differ from the ground by more than
    // 20. More than 100 of its 484 pixels must differ.
    int marked = 0;
    for (int y = 15; y < 37; ++y)
        for (int x = 78; x < 100; ++x) marked += !uitest::near(image.pixelColor(x, y), bare.pixelColor(x, y), 20);
    EXPECT_GT(marked, 100) << "the brand mark fills 78..100";
}
