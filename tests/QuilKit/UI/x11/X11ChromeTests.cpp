/*
 * Runs widgets on a real X server: global hot keys, the frameless studio window and its drag and
 * close, a floating panel painted without a compositor, and the version sheet opened from its
 * badge. Each test begins with REQUIRE_X11, and steps that drive input skip or are left out when
 * xdotool is missing. Because the server answers asynchronously, tests wait with
 * x11test::waitUntil or settle before probing. Screenshots are grabbed from the primary screen and
 * saved beside the gallery by keep. OtherClient opens its own xcb connection so a key grab belongs
 * to a different client.
 */
#include "../GalleryScenes.h"
#include "../PixelProbes.h"
#include "X11TestSupport.h"

#include "Platform/testing/test_support.h"
#include "QuilKit/Foundation/QuilAppLogger.h"
#include "QuilKit/Foundation/QuilProductPalette.h"
#include "QuilKit/UI/Chrome/QuilFloatingPanelController.h"
#include "QuilKit/UI/Desktop/QuilGlobalHotkeyManager.h"
#include "QuilKit/UI/Look/QuilGroundBackground.h"
#include "QuilKit/UI/Look/QuilUIPort.h"
#include "QuilKit/UI/Chrome/QuilVersionAndLogsView.h"
#include "QuilKit/UI/Chrome/QuilVersionBadgeButton.h"
#include "QuilKit/UI/Chrome/QuilWindowButtons.h"
#include "QuilKit/UI/Desktop/QuilX11.h"

#include <QApplication>
#include <QDir>
#include <QGuiApplication>
#include <QLineEdit>
#include <QScreen>
#include <gtest/gtest.h>

#include <xcb/xcb.h>

#include <cstdlib>
#include <filesystem>
#include <memory>

using namespace quil;

namespace {

// Screenshots go beside the offscreen gallery for review.
void keep(const QImage& image, const char* name) {
    // HIVELO_BINARY_DIR is a string literal joined at compile time with "/gallery". mkpath creates
    // the folder when missing.
    const QString folder = QStringLiteral(HIVELO_BINARY_DIR "/gallery");
    QDir().mkpath(folder);
    image.save(folder + QStringLiteral("/") + QString::fromLatin1(name) + QStringLiteral(".png"), "PNG");
}

// Window id 0 grabs the whole screen at that rectangle, so the image shows whatever the server
// displays there.
QImage screenshot(const QRect& area) {
    return QGuiApplication::primaryScreen()->grabWindow(0, area.x(), area.y(), area.width(), area.height()).toImage();
}

// A second client of the display, as another program would hold a key.
class OtherClient {
public:
    // Connects to the display named in DISPLAY as a separate client and grabs on the root window
    // of its first screen.
    OtherClient() : c_(xcb_connect(std::getenv("DISPLAY"), nullptr)) {
        root_ = xcb_setup_roots_iterator(xcb_get_setup(c_)).data->root;
    }
    ~OtherClient() { xcb_disconnect(c_); }
    // The checked request returns an error when another client already holds the combination. free
    // is a no-op on a null error, and success means no error came back.
    bool grab(std::uint8_t keycode, std::uint16_t modifiers) {
        auto cookie = xcb_grab_key_checked(c_, 1, root_, modifiers, keycode, XCB_GRAB_MODE_ASYNC, XCB_GRAB_MODE_ASYNC);
        xcb_generic_error_t* error = xcb_request_check(c_, cookie);
        std::free(error);
        return !error;
    }

private:
    xcb_connection_t* c_;
    xcb_window_t root_;
};

}  // namespace

TEST(X11HotKeys, ARealGrabRunsItsActionAndOthersPassOn) {
    REQUIRE_X11();
    if (!x11test::haveXdotool()) GTEST_SKIP() << "xdotool is not installed";
    QuilGlobalHotkeyManager manager;
    int presses = 0;
    // Ids start at 1.
    const auto id = manager.registerHotkey({15, QuilHotkeyDescriptor::cmdOptionFlag}, [&] { ++presses; });  // Ctrl+Alt+R
    ASSERT_EQ(id, 1u);
    // The duplicate is refused inside the program, yet still uses up id 2.
    EXPECT_EQ(manager.registerHotkey({15, QuilHotkeyDescriptor::cmdOptionFlag}, [] {}), std::nullopt)
        << "the program holds this combination already";

    // A combination another client holds is refused, and its id is spent.
    OtherClient other;
    const auto m = x11::keyCodesFor('m');
    ASSERT_FALSE(m.empty());
    // Control plus Mod1 is the Ctrl+Alt combination this other client now holds on the m key.
    ASSERT_TRUE(other.grab(m.front(), XCB_MOD_MASK_CONTROL | XCB_MOD_MASK_1));
    EXPECT_EQ(manager.registerHotkey({46, QuilHotkeyDescriptor::cmdOptionFlag}, [] {}), std::nullopt);
    // Ids 2 and 3 went to the two refused registrations, so the next success gets 4.
    EXPECT_EQ(manager.registerHotkey({3, QuilHotkeyDescriptor::cmdOptionFlag}, [] {}), 4u);

    // Typing into a field of our own: keys that are no hot key reach it.
    QLineEdit field;
    field.move(40, 40);
    field.show();
    field.activateWindow();
    // The field needs focus so typed keys go to it rather than elsewhere.
    ASSERT_TRUE(x11test::waitUntil([&] { return field.hasFocus(); }));

    ASSERT_TRUE(x11test::xdotool({"key", "ctrl+alt+r"}));
    EXPECT_TRUE(x11test::waitUntil([&] { return presses == 1; }));
    // Plain letters are not grabbed, so they reach the field and presses stays at 1.
    ASSERT_TRUE(x11test::xdotool({"type", "ab"}));
    EXPECT_TRUE(x11test::waitUntil([&] { return field.text() == QStringLiteral("ab"); })) << field.text().toStdString();
    EXPECT_EQ(presses, 1);

    // With NumLock on the grab still holds.
    ASSERT_TRUE(x11test::xdotool({"key", "Num_Lock"}));
    ASSERT_TRUE(x11test::xdotool({"key", "ctrl+alt+r"}));
    EXPECT_TRUE(x11test::waitUntil([&] { return presses == 2; }));
    // Turns NumLock back off so later keys arrive without that modifier.
    ASSERT_TRUE(x11test::xdotool({"key", "Num_Lock"}));

    // Unregistered, the combination is no longer ours: nothing runs.
    manager.unregister(*id);
    ASSERT_TRUE(x11test::xdotool({"key", "ctrl+alt+r"}));
    // Gives the server time to deliver anything before checking that nothing ran.
    x11test::settle(300);
    EXPECT_EQ(presses, 2);
}

TEST(X11Chrome, StudioWindowOnTheServer) {
    REQUIRE_X11();
    std::unique_ptr<QWidget> window(gallery::buildStudioWindow());
    window->move(40, 30);
    window->show();
    window->activateWindow();
    ASSERT_TRUE(x11test::waitUntil([&] { return window->isActiveWindow(); }));
    x11test::settle();
    EXPECT_TRUE(window->windowFlags() & Qt::FramelessWindowHint);
    // Without a window manager or frame, the widget sits exactly where it was moved.
    ASSERT_EQ(window->pos(), QPoint(40, 30)) << "frameless: the content starts at the window's corner";

    const QImage shot = screenshot(QRect(window->pos(), gallery::kStudioSize));
    keep(shot, "x11-studio-window");
    EXPECT_TRUE(uitest::near(shot.pixelColor(18, 26), QColor(0xFF, 0x5F, 0x57), 12));
    EXPECT_TRUE(uitest::near(shot.pixelColor(58, 26), QColor(0x28, 0xC8, 0x40), 12));
    // The on-screen header pixel must equal the same pixel of the offscreen studio chrome scene.
    EXPECT_EQ(shot.pixelColor(18, 26), gallery::studioChromeScene().pixelColor(18, 26));

    if (!x11test::haveXdotool()) GTEST_SKIP() << "xdotool is not installed";
    // No window manager answers here, so dragging the header's empty middle moves the window by hand.
    const QPoint grip = window->pos() + QPoint(400, 26);
    ASSERT_TRUE(x11test::xdotool({"mousemove", QString::number(grip.x()), QString::number(grip.y())}));
    x11test::settle(100);
    ASSERT_TRUE(x11test::xdotool({"mousedown", "1"}));
    x11test::settle(100);
    // Four steps of (25, 10) add up to (100, 40), so the window should land at (40, 30) + (100,
    // 40) = (140, 70).
    for (int step = 1; step <= 4; ++step) {
        ASSERT_TRUE(x11test::xdotool({"mousemove", QString::number(grip.x() + 25 * step), QString::number(grip.y() + 10 * step)}));
        x11test::settle(50);
    }
    ASSERT_TRUE(x11test::xdotool({"mouseup", "1"}));
    EXPECT_TRUE(x11test::waitUntil([&] { return window->pos() == QPoint(140, 70); }))
        << window->pos().x() << "," << window->pos().y();

    // The close button closes it.
    auto* close = QuilWindowButtons::of(*window)->button(QuilWindowButtons::Kind::close);
    const QPoint dot = close->mapToGlobal(close->rect().center());
    // Moves to the centre of the close button and clicks it in one xdotool call.
    ASSERT_TRUE(x11test::xdotool({"mousemove", QString::number(dot.x()), QString::number(dot.y()), "click", "1"}));
    EXPECT_TRUE(x11test::waitUntil([&] { return !window->isVisible(); }));
}

TEST(X11Chrome, FloatingPanelWithoutACompositor) {
    REQUIRE_X11();
    // The opaque-painting checks below only make sense when no compositor is running.
    ASSERT_FALSE(x11::compositorRunning());
    int dismissals = 0;
    QuilFloatingPanelController controller(gallery::kPanelSize, false, [&] { ++dismissals; });
    controller.show(true, std::nullopt, [] { return gallery::buildPanelContent(); });
    QuilFloatingPanel* panel = controller.panel();
    ASSERT_NE(panel, nullptr);
    EXPECT_FALSE(panel->isTranslucent()) << "no compositor: painted opaque";
    ASSERT_TRUE(x11test::waitUntil([&] { return panel->isActiveWindow(); }));
    x11test::settle();

    const QRect available = QGuiApplication::primaryScreen()->availableGeometry();
    const QPoint expected = QuilFloatingPanelController::centredTopLeft(QRectF(available), QSizeF(gallery::kPanelSize)).toPoint();
    EXPECT_EQ(panel->pos(), expected);
    // Pins the centred position that the test display's available geometry gives.
    EXPECT_EQ(expected, QPoint(482, 289));

    const QImage shot = screenshot(QRect(panel->pos(), gallery::kPanelSize));
    keep(shot, "x11-floating-panel");
    // Behind the glass card's rounded corner the panel's own ground shows, not the black root window.
    EXPECT_GT(shot.pixelColor(1, 1).lightness(), 10);
    // The corner pixel must match the middle stop of the deep-violet ground, within 3.
    EXPECT_TRUE(uitest::near(shot.pixelColor(1, 1), ui::color(groundStops(QuilProductPalette::deepViolet).middle), 3));

    // Escape through the server dismisses it.
    if (x11test::haveXdotool()) {
        ASSERT_TRUE(x11test::xdotool({"key", "Escape"}));
        EXPECT_TRUE(x11test::waitUntil([&] { return !controller.isVisible(); }));
        EXPECT_EQ(dismissals, 1);
    }
}

TEST(X11Chrome, VersionSheetFromTheBadge) {
    REQUIRE_X11();
    if (!x11test::haveXdotool()) GTEST_SKIP() << "xdotool is not installed";
    platform::testing::TempDir logs;
    // A 2 MiB, five-file logger receives one entry per level below. These three entries are what
    // the sheet lists.
    QuilAppLogger logger("Hivelo", logs.path(), 2 * 1024 * 1024, 5, [] { return QuilAppVersion{"1.4.2", "142"}; });
    logger.info("Offload wave 2 of 4 finished", "offload");
    logger.warn("Memory pressure rose to warning", "pressure");
    logger.error("Pool file could not be grown", "pools");
    QuilVersionAndLogsServices services;
    // Release notes come from the fixture folder, which is where the three releases checked below
    // come from.
    services.resourcesDirectory = std::filesystem::path(TEST_FIXTURES_DIR) / "version-sheet";

    QuilGroundBackground host(QuilProductPalette::deepViolet);
    host.resize(240, 60);
    host.move(20, 20);
    // Parented to host, which owns and deletes it.
    auto* badge = new QuilVersionBadgeButton("Hivelo", {"1.4.2", "142"}, &logger, QuilProductPalette::deepViolet,
                                             QuilLanguage::en, true, true, &host, services);
    badge->move(16, 16);
    host.show();
    host.activateWindow();
    ASSERT_TRUE(x11test::waitUntil([&] { return host.isActiveWindow(); }));

    const QPoint centre = badge->badgeButton()->mapToGlobal(badge->badgeButton()->rect().center());
    ASSERT_TRUE(x11test::xdotool({"mousemove", QString::number(centre.x()), QString::number(centre.y()), "click", "1"}));
    ASSERT_TRUE(x11test::waitUntil([&] { return badge->isPresented(); }));
    QDialog* sheet = badge->sheet();
    ASSERT_GE(sheet->width(), 720);
    ASSERT_GE(sheet->height(), 560);
    // Tall enough for the whole log card.
    sheet->setGeometry(300, 20, 720, 760);
    sheet->activateWindow();
    ASSERT_TRUE(x11test::waitUntil([&] { return sheet->isActiveWindow(); }));
    x11test::settle(300);

    const QImage shot = screenshot(sheet->geometry());
    keep(shot, "x11-version-sheet");
    auto* view = badge->sheetView();
    ASSERT_NE(view, nullptr);
    EXPECT_EQ(view->releases().size(), 3u);
    ASSERT_EQ(view->entries().size(), 3u);
    // The level words in their colours, in the level column of the log rows.
    auto has = [&](QColor colour) {
        for (int y = 0; y < shot.height(); ++y)
            for (int x = 110; x < 160; ++x)
                if (uitest::near(shot.pixelColor(x, y), colour, 24)) return true;
        return false;
    };
    EXPECT_TRUE(has(QuilVersionAndLogsView::levelColor(QuilLogLevel::error)));
    EXPECT_TRUE(has(QuilVersionAndLogsView::levelColor(QuilLogLevel::warn)));
    EXPECT_TRUE(has(QuilVersionAndLogsView::levelColor(QuilLogLevel::info)));

    // Escape anywhere in the sheet closes it.
    ASSERT_TRUE(x11test::xdotool({"key", "Escape"}));
    EXPECT_TRUE(x11test::waitUntil([&] { return !badge->isPresented(); }));
}
