// The tray item in a real XEmbed tray: where the item lands, what can be read in its square slot
// and its tooltip, the popover beside it, closing on an outside click, the quick menu on a right
// click and the panel's darkness read from its pixels.
#include "TrayHost.h"
#include "TrayStatusNotifierHost.h"
#include "QuilKit/UI/x11/X11TestSupport.h"

#include "../../ViewModel/ViewModelEnvironment.h"
#include "../TrayFixtures.h"
#include "../TrayInk.h"

#include "Hivelo/Shell/Tray/MenuBarRAMController.h"
#include "Hivelo/Shell/Tray/TrayPanelAppearance.h"
#include "Platform/testing/test_support.h"
#include "Platform/testing/xvfb_server.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QDir>
#include <QMenu>
#include <QPainter>
#include <QProcess>
#include <QScreen>
#include <QSystemTrayIcon>
#include <QToolTip>

namespace traytest {
// Set by this program's main around RUN_ALL_TESTS and null outside that call or when no X server
// was found, so every test must check it before use.
extern const TrayHost* trayHost;
}

namespace {

using hivelo::MenuBarRAMController;

// Skips rather than fails when X11 is missing, when there is no host object or it did not start
// (reporting the host's own reason), or when xdotool is absent, since every click and pointer move
// goes through it; GTEST_SKIP returns from the test, and the do/while lets the macro stand as one
// statement before a semicolon.
#define REQUIRE_TRAY_HOST()                                                                          \
    do {                                                                                             \
        REQUIRE_X11();                                                                               \
        if (!traytest::trayHost || !traytest::trayHost->running())                                   \
            GTEST_SKIP() << (traytest::trayHost ? traytest::trayHost->why() : std::string("no host")); \
        if (!x11test::haveXdotool()) GTEST_SKIP() << "xdotool is not installed";                     \
    } while (0)

// Members are built in declaration order: env first, then vm from env.start(), then controller
// from vm, so moving a member above the one it uses would hand it an unbuilt object.
struct TrayOnX11 {
    viewmodeltest::ViewModelEnvironment env;
    hivelo::RAMStudioViewModel& vm = env.start();
    MenuBarRAMController controller{vm, hooks()};

    // The popover's content is an empty child widget and the callback argument is ignored, so the
    // tests only see the popover window's own size and placement.
    static MenuBarRAMController::Hooks hooks() {
        MenuBarRAMController::Hooks h;
        h.makePopoverContent = [](std::function<void()>, QWidget* parent) { return new QWidget(parent); };
        return h;
    }

    // The configuration is changed first and the controller synced after it, so the item starts
    // shown and in the iconOnly style.
    TrayOnX11() {
        vm.modifyConfig([](hivelo::HiveloConfiguration& c) {
            c.showMenuBarItem = true;
            c.trayStyle = hivelo::RAMTrayDisplayStyle::iconOnly;
        });
        controller.syncWithConfiguration();
    }
    // Closes a popover or menu left open by a failed assertion, then waits 100 ms so the next test
    // does not start with a popup grabbing the pointer.
    ~TrayOnX11() {
        if (auto* popup = QApplication::activePopupWidget()) popup->close();
        x11test::settle(100);
    }

    // An empty QRect while the controller has no status item, which waitForItem reads as not yet
    // embedded.
    QRect itemGeometry() const {
        return controller.statusItem() ? controller.statusItem()->geometry() : QRect();
    }
    // The host first embeds the item, then lays its icons out: wait until the place holds still.
    bool waitForItem() {
        // First stage: up to 8 s for a valid, non-empty place.
        if (!x11test::waitUntil([this] { return itemGeometry().isValid() && !itemGeometry().isEmpty(); }, 8000))
            return false;
        // Starts invalid, so the first poll can never count as still.
        QRect last;
        return x11test::waitUntil(
            [&] {
                const QRect now = itemGeometry();
                // Each poll reads, waits 150 ms and reads again; it passes only when both reads
                // match each other and the previous poll's, so the place held for two polls in a
                // row; gives up after 5 s.
                x11test::settle(150);
                const bool still = now == itemGeometry() && now == last;
                last = now;
                return still;
            },
            5000);
    }
    // Moves the pointer to p in screen coordinates, then clicks the X button number (1 left, 3
    // right); the && skips the click when the move fails, and any xdotool failure returns false.
    static bool clickAt(QPoint p, int button = 1) {
        return x11test::xdotool({QStringLiteral("mousemove"), QString::number(p.x()), QString::number(p.y())}) &&
               x11test::xdotool({QStringLiteral("click"), QString::number(button)});
    }
};

TEST(TrayOnX11, TheItemSitsInThePanelAndALeftClickOpensThePopoverBelowIt) {
    REQUIRE_TRAY_HOST();
    TrayOnX11 t;
    ASSERT_TRUE(t.waitForItem()) << "the tray never embedded the item";
    const QRect item = t.itemGeometry();
    // trayer runs along the top edge, so the item's bottom lies within the panel height, with 2
    // pixels of leeway.
    EXPECT_LE(item.bottom(), traytest::TrayHost::kPanelHeight + 2) << "trayer sits along the top edge";

    ASSERT_TRUE(TrayOnX11::clickAt(item.center()));
    ASSERT_TRUE(x11test::waitUntil([&] { return t.controller.isPopoverShown(); }));
    EXPECT_TRUE(t.vm.isPopoverVisible());
    // The popover must have exactly the controller's size, start strictly below the item with a
    // gap of no more than 8 pixels, and span the item's centre horizontally.
    const QRect popover = t.controller.popoverWindow()->frameGeometry();
    EXPECT_EQ(popover.size(), MenuBarRAMController::kPopoverSize);
    EXPECT_GT(popover.top(), item.bottom()) << "below the panel";
    EXPECT_LE(popover.top() - item.bottom(), 8);
    EXPECT_GE(item.center().x(), popover.left());
    EXPECT_LE(item.center().x(), popover.right());

    // A click elsewhere on the screen closes it, and the flag follows.
    ASSERT_TRUE(TrayOnX11::clickAt(QPoint(200, 700)));
    ASSERT_TRUE(x11test::waitUntil([&] { return !t.controller.isPopoverShown(); }));
    EXPECT_FALSE(t.vm.isPopoverVisible());
}

TEST(TrayOnX11, AClickOnTheItemWhileThePopoverIsOpenClosesIt) {
    REQUIRE_TRAY_HOST();
    TrayOnX11 t;
    ASSERT_TRUE(t.waitForItem());
    const QPoint centre = t.itemGeometry().center();
    ASSERT_TRUE(TrayOnX11::clickAt(centre));
    ASSERT_TRUE(x11test::waitUntil([&] { return t.controller.isPopoverShown(); }));
    // Gives the opened popover 200 ms to settle before the second click on the same spot.
    x11test::settle(200);
    ASSERT_TRUE(TrayOnX11::clickAt(centre));
    ASSERT_TRUE(x11test::waitUntil([&] { return !t.controller.isPopoverShown(); }));
    // The extra 500 ms lets a reopening by the same click show up before the check.
    x11test::settle(500);
    EXPECT_FALSE(t.controller.isPopoverShown()) << "the click that closed it opened it again";
    EXPECT_FALSE(t.vm.isPopoverVisible());
}

TEST(TrayOnX11, ARightClickOpensTheQuickMenuAtTheItem) {
    REQUIRE_TRAY_HOST();
    TrayOnX11 t;
    ASSERT_TRUE(t.waitForItem());
    const QRect item = t.itemGeometry();
    // Button 3 is the right button; the menu must open instead of the popover, its top within 4
    // pixels of the item's bottom.
    ASSERT_TRUE(TrayOnX11::clickAt(item.center(), 3));
    ASSERT_TRUE(x11test::waitUntil([] { return qobject_cast<QMenu*>(QApplication::activePopupWidget()) != nullptr; }));
    EXPECT_FALSE(t.controller.isPopoverShown());
    auto* menu = qobject_cast<QMenu*>(QApplication::activePopupWidget());
    EXPECT_LE(std::abs(menu->geometry().top() - item.bottom()), 4) << "under the item";
    // Closed here so the fixture's destructor finds no popup left.
    menu->close();
}

// trayer gives every item a square slot (22 pixels in its 24-pixel panel): each style draws there
// a form a user can read, not its wide picture shrunk to specks.
TEST(TrayOnX11, EveryStyleCanBeReadInTheHostsSquareSlot) {
    // The host runs for all four styles in turn with one sample, re-rendering the item each time.
    REQUIRE_TRAY_HOST();
    TrayOnX11 t;
    ASSERT_TRUE(t.waitForItem());
    const auto sample = traytest::sample(63, 1'200'000'000, hivelo::MemoryPressureLevel::warning);
    // textRows is the least number of readable lines the style must show; tallestAtLeast is the
    // least height in pixels of its tallest ink.
    struct Case {
        hivelo::RAMTrayDisplayStyle style;
        int textRows;
        int tallestAtLeast;
    };
    const Case cases[] = {
        {hivelo::RAMTrayDisplayStyle::stackedDual, 2, 8},
        {hivelo::RAMTrayDisplayStyle::compactInline, 2, 8},
        {hivelo::RAMTrayDisplayStyle::gaugeAndPercent, 1, 8},
        {hivelo::RAMTrayDisplayStyle::iconOnly, 0, 12},
    };
    for (const auto& c : cases) {
        t.vm.modifyConfig([&](hivelo::HiveloConfiguration& config) {
            config.trayStyle = c.style;
            config.useSemanticTrayColors = true;
        });
        // Renders directly with the sample instead of waiting for a tick, then waits again because
        // a new picture can make the host move the slot, and 300 ms more for the repaint.
        t.controller.renderStatusItem(sample, t.vm.history(), t.vm.config());
        ASSERT_TRUE(t.waitForItem());
        x11test::settle(300);
        const QRect item = t.itemGeometry();
        // Square means width and height differ by at most 2 pixels.
        EXPECT_LE(std::abs(item.width() - item.height()), 2) << "a square slot: " << item.width() << "x" << item.height();
        // Grabs that rectangle of the root window, so the reading is what the host actually shows,
        // not the picture the item handed over.
        const QImage pixels = QGuiApplication::primaryScreen()->grabWindow(0, item.x(), item.y(), item.width(),
                                                                           item.height()).toImage();
        const traytest::InkReading ink = traytest::readInk(pixels);
        SCOPED_TRACE(::testing::Message() << "style " << int(c.style) << " in " << item.width() << "x" << item.height()
                                          << ": " << ink);
        EXPECT_GE(ink.tallest(), c.tallestAtLeast);
        EXPECT_GE(ink.readableLines(), c.textRows);
        // Ink on the left or right edge would mean the picture was cut off by the slot.
        EXPECT_FALSE(ink.touchesLeftOrRightEdge);
    }
}

// What the square slot leaves out, the tooltip says in full.
TEST(TrayOnX11, HoveringTheItemShowsTheFullFiguresInItsTooltip) {
    REQUIRE_TRAY_HOST();
    TrayOnX11 t;
    // The style is changed without a sync; the render below draws with it.
    t.vm.modifyConfig([](hivelo::HiveloConfiguration& c) { c.trayStyle = hivelo::RAMTrayDisplayStyle::stackedDual; });
    const auto sample = traytest::sample(63, 9'960'000'000);
    t.controller.renderStatusItem(sample, t.vm.history(), t.vm.config());
    ASSERT_TRUE(t.waitForItem());
    const QPoint centre = t.itemGeometry().center();
    // Onto the item from outside it, a move at a time, as a hand would: Qt starts the tooltip's
    // timer on a move inside the item after it entered.
    for (const QPoint p : {QPoint(200, 700), centre - QPoint(3, 0), centre, centre + QPoint(1, 0)}) {
        ASSERT_TRUE(x11test::xdotool({QStringLiteral("mousemove"), QString::number(p.x()), QString::number(p.y())}));
        x11test::settle(100);
    }
    ASSERT_TRUE(x11test::waitUntil([] { return QToolTip::isVisible(); }, 5000)) << "no tooltip over the item";
    const std::string shown = QToolTip::text().toStdString();
    // The whole text must equal buildTooltip's; the two finds name figures the square leaves out:
    // 63% of 16.00 GB gives the 10.08 GB used.
    EXPECT_EQ(shown, MenuBarRAMController::buildTooltip(sample));
    EXPECT_NE(shown.find("RAM 63% (10.08 GB / 16.00 GB)"), std::string::npos) << shown;
    EXPECT_NE(shown.find("Swap 9.96 GB"), std::string::npos) << shown;
    // Hides the tooltip and moves the pointer off the item so the next test does not start
    // hovering; the click's result is ignored.
    QToolTip::hideText();
    TrayOnX11::clickAt(QPoint(200, 700));
}

// A host that speaks StatusNotifierItem takes the icons the item publishes on D-Bus and shows one
// in its own square: each style is published as squares only, and the 22-pixel one can be read.
TEST(TrayOnStatusNotifierHost, EveryStyleIsPublishedAsSquareIconsThatCanBeRead) {
    // Needs only an X server, not trayer, since the child publishes instead of embedding.
    REQUIRE_X11();
    // dbus-run-session gives the child a private session bus for the publishing.
    const std::string runner = platform::testing::findProgramInPath("dbus-run-session");
    if (runner.empty()) GTEST_SKIP() << "dbus-run-session is not installed";
    platform::testing::TempDir out;
    QProcess child;
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    // The variable switches the child into main's publishing branch, which writes its icons into
    // out's folder.
    environment.insert(QString::fromLatin1(traytest::kStatusNotifierProbeVariable), QString::fromStdString(out.path()));
    child.setProcessEnvironment(environment);
    child.setProcessChannelMode(QProcess::MergedChannels);
    // After "--" the runner starts this same test program.
    child.start(QString::fromStdString(runner), {QStringLiteral("--"), QCoreApplication::applicationFilePath()});
    // Two minutes at most; its merged output is printed when it fails, crashes or exits non-zero.
    ASSERT_TRUE(child.waitForFinished(120'000));
    const std::string said = child.readAll().toStdString();
    ASSERT_EQ(child.exitStatus(), QProcess::NormalExit) << said;
    ASSERT_EQ(child.exitCode(), 0) << said;

    // The same thresholds as the X11 test, keyed by the style name that prefixes each icon file,
    // "style-*.png".
    const struct {
        const char* style;
        int textLines;
        int tallestAtLeast;
    } cases[] = {
        {"stackedDual", 2, 8},
        {"compactInline", 2, 8},
        {"gaugeAndPercent", 1, 8},
        {"iconOnly", 0, 12},
    };
    const QDir folder(QString::fromStdString(out.path()));
    for (const auto& c : cases) {
        SCOPED_TRACE(c.style);
        const QStringList files = folder.entryList({QString::fromLatin1(c.style) + QStringLiteral("-*.png")});
        ASSERT_FALSE(files.isEmpty()) << "no icon published";
        bool sawTwentyTwo = false;
        for (const QString& file : files) {
            const QImage icon(folder.filePath(file));
            ASSERT_FALSE(icon.isNull()) << file.toStdString();
            EXPECT_EQ(icon.width(), icon.height()) << file.toStdString();
            // Every published size must be square, but only the 22-pixel one is read.
            if (icon.size() != QSize(22, 22)) continue;
            sawTwentyTwo = true;
            // Drawn over an opaque dark fill, so transparent pixels read as a dark panel would
            // show them; the temporary QPainter ends its painting at the end of the statement.
            QImage shown(icon.size(), QImage::Format_RGB32);
            shown.fill(QColor(32, 33, 36));
            QPainter(&shown).drawImage(0, 0, icon);
            const traytest::InkReading ink = traytest::readInk(shown);
            SCOPED_TRACE(::testing::Message() << ink);
            EXPECT_GE(ink.tallest(), c.tallestAtLeast);
            EXPECT_GE(ink.readableLines(), c.textLines);
            EXPECT_FALSE(ink.touchesLeftOrRightEdge);
        }
        // Fails when no 22-pixel icon was published for the style.
        EXPECT_TRUE(sawTwentyTwo) << "no 22-pixel icon among " << files.join(QStringLiteral(", ")).toStdString();
    }
}

TEST(TrayOnX11, TheDarkPanelIsReadFromItsPixels) {
    REQUIRE_TRAY_HOST();
    TrayOnX11 t;
    ASSERT_TRUE(t.waitForItem());
    // Samples the pixels around the item; trayer's panel must read as dark, with lightness under
    // 0.3, and current() must agree.
    const auto background = hivelo::TrayPanelAppearance::samplePanelBackground(t.itemGeometry());
    ASSERT_TRUE(background);
    EXPECT_LT(background->lightnessF(), 0.3) << background->name().toStdString();
    EXPECT_TRUE(hivelo::TrayPanelAppearance::current(t.itemGeometry()).isDark);
}

}  // namespace
