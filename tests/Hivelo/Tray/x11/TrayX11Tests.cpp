// The tray item in a real XEmbed tray: where the item lands, the popover beside it, closing on an
// outside click, the quick menu on a right click and the panel's darkness read from its pixels.
#include "TrayHost.h"
#include "QuilKit/UI/x11/X11TestSupport.h"

#include "../../ViewModel/ViewModelEnvironment.h"
#include "../TrayFixtures.h"

#include "Hivelo/Shell/Tray/MenuBarRAMController.h"
#include "Hivelo/Shell/Tray/TrayPanelAppearance.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QMenu>
#include <QSystemTrayIcon>

namespace traytest {
extern const TrayHost* trayHost;
}

namespace {

using hivelo::MenuBarRAMController;

#define REQUIRE_TRAY_HOST()                                                                          \
    do {                                                                                             \
        REQUIRE_X11();                                                                               \
        if (!traytest::trayHost || !traytest::trayHost->running())                                   \
            GTEST_SKIP() << (traytest::trayHost ? traytest::trayHost->why() : std::string("no host")); \
        if (!x11test::haveXdotool()) GTEST_SKIP() << "xdotool is not installed";                     \
    } while (0)

struct TrayOnX11 {
    viewmodeltest::ViewModelEnvironment env;
    hivelo::RAMStudioViewModel& vm = env.start();
    MenuBarRAMController controller{vm, hooks()};

    static MenuBarRAMController::Hooks hooks() {
        MenuBarRAMController::Hooks h;
        h.makePopoverContent = [](std::function<void()>, QWidget* parent) { return new QWidget(parent); };
        return h;
    }

    TrayOnX11() {
        vm.modifyConfig([](hivelo::HiveloConfiguration& c) {
            c.showMenuBarItem = true;
            c.trayStyle = hivelo::RAMTrayDisplayStyle::iconOnly;
        });
        controller.syncWithConfiguration();
    }
    ~TrayOnX11() {
        if (auto* popup = QApplication::activePopupWidget()) popup->close();
        x11test::settle(100);
    }

    QRect itemGeometry() const {
        return controller.statusItem() ? controller.statusItem()->geometry() : QRect();
    }
    // The host first embeds the item, then lays its icons out: wait until the place holds still.
    bool waitForItem() {
        if (!x11test::waitUntil([this] { return itemGeometry().isValid() && !itemGeometry().isEmpty(); }, 8000))
            return false;
        QRect last;
        return x11test::waitUntil(
            [&] {
                const QRect now = itemGeometry();
                x11test::settle(150);
                const bool still = now == itemGeometry() && now == last;
                last = now;
                return still;
            },
            5000);
    }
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
    EXPECT_LE(item.bottom(), traytest::TrayHost::kPanelHeight + 2) << "trayer sits along the top edge";

    ASSERT_TRUE(TrayOnX11::clickAt(item.center()));
    ASSERT_TRUE(x11test::waitUntil([&] { return t.controller.isPopoverShown(); }));
    EXPECT_TRUE(t.vm.isPopoverVisible());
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
    x11test::settle(200);
    ASSERT_TRUE(TrayOnX11::clickAt(centre));
    ASSERT_TRUE(x11test::waitUntil([&] { return !t.controller.isPopoverShown(); }));
    x11test::settle(500);
    EXPECT_FALSE(t.controller.isPopoverShown()) << "the click that closed it opened it again";
    EXPECT_FALSE(t.vm.isPopoverVisible());
}

TEST(TrayOnX11, ARightClickOpensTheQuickMenuAtTheItem) {
    REQUIRE_TRAY_HOST();
    TrayOnX11 t;
    ASSERT_TRUE(t.waitForItem());
    const QRect item = t.itemGeometry();
    ASSERT_TRUE(TrayOnX11::clickAt(item.center(), 3));
    ASSERT_TRUE(x11test::waitUntil([] { return qobject_cast<QMenu*>(QApplication::activePopupWidget()) != nullptr; }));
    EXPECT_FALSE(t.controller.isPopoverShown());
    auto* menu = qobject_cast<QMenu*>(QApplication::activePopupWidget());
    EXPECT_LE(std::abs(menu->geometry().top() - item.bottom()), 4) << "under the item";
    menu->close();
}

TEST(TrayOnX11, TheDarkPanelIsReadFromItsPixels) {
    REQUIRE_TRAY_HOST();
    TrayOnX11 t;
    ASSERT_TRUE(t.waitForItem());
    const auto background = hivelo::TrayPanelAppearance::samplePanelBackground(t.itemGeometry());
    ASSERT_TRUE(background);
    EXPECT_LT(background->lightnessF(), 0.3) << background->name().toStdString();
    EXPECT_TRUE(hivelo::TrayPanelAppearance::current(t.itemGeometry()).isDark);
}

}  // namespace
