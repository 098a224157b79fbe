/*
 * Checks the floating panel controller: its placement helpers, how show() reuses one panel window
 * and swaps in freshly built content, each path that dismisses the panel, and a rendered gallery
 * scene with the panel centred. Each test owns its controller, and the dismissal callback and a
 * Counted builder record what the controller did, so assertions compare counts. Checks driven by
 * events call settle() before reading state.
 */
#include "QuilKit/UI/GalleryScenes.h"
#include "QuilKit/UI/PixelProbes.h"
#include "QuilKit/UI/Chrome/QuilFloatingPanelController.h"

#include <QApplication>
#include <QGuiApplication>
#include <QKeyEvent>
#include <QPointer>
#include <QScreen>
#include <gtest/gtest.h>

using namespace quil;
using C = QuilFloatingPanelController;

namespace {

// Runs a few event-loop passes, then delivers deferred deletions explicitly, because widgets
// released with deleteLater stay children until that event is handled.
void settle() {
    for (int i = 0; i < 5; ++i) QApplication::processEvents();
    QApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
}

// Counts builds and dismissals for one controller. The builder lambda captures this, so a Counted
// must outlive every controller it feeds. last is a QPointer, so it reads null once the newest
// content widget has been deleted.
struct Counted {
    int dismissals = 0;
    int builds = 0;
    QPointer<QWidget> last;
    C::ContentBuilder builder() {
        return [this] {
            ++builds;
            auto* w = new QWidget;
            last = w;
            return w;
        };
    }
};

}  // namespace

// Centring halves the free width and lifts the panel 40 above the vertical middle. On the offset
// screen: x 1440 + (1920 − 316) / 2 = 2242, y (1050 − 142) / 2 − 40 = 414.
TEST(FloatingPanel, PlacementRules) {
    struct Row {
        const char* what;
        QRectF area;
        QPointF expected;
    } rows[] = {
        // 875 − 406.5 − 142: the Part's bottom-left origin 406.5 in top-left coordinates.
        {"40 above the middle", {0, 0, 1440, 875}, {562, 326.5}},
        // Bottom-left 124 in a 100-high area at 100: 24 above the bottom.
        {"never closer than 24 to the bottom", {0, 100, 800, 100}, {242, 34}},
        {"a second screen to the right", {1440, 0, 1920, 1050}, {2242, 414}},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.what);
        EXPECT_EQ(C::centredTopLeft(row.area, QSizeF(316, 142)), row.expected);
    }
    // The anchor's bottom-left corner becomes the panel's, whatever its size.
    EXPECT_EQ(C::anchoredTopLeft(QRect(100, 200, 50, 30), QSize(316, 142)), QPoint(100, 88));
    // The panel's bottom edge lands on the anchor's: 200 + 30 − 142 = 88 above, and 200 + 0 − 142
    // = 58 for a zero-size anchor.
    EXPECT_EQ(C::anchoredTopLeft(QRect(100, 200, 0, 0), QSize(316, 142)), QPoint(100, 58));
}

TEST(FloatingPanel, ShowPlacesTheOneReusedPanel) {
    Counted counted;
    // The size is fixed for the controller. false keeps the panel shown when it loses focus, as
    // the last case of the next test shows, and the lambda is the dismissal callback.
    C controller(QSize(316, 142), false, [&] { ++counted.dismissals; });
    EXPECT_EQ(controller.panel(), nullptr);
    EXPECT_FALSE(controller.isVisible());

    // The first show creates the panel as a frameless, always-on-top tool window.
    controller.show(false, std::nullopt, counted.builder());
    QuilFloatingPanel* panel = controller.panel();
    ASSERT_NE(panel, nullptr);
    EXPECT_TRUE(controller.isVisible());
    EXPECT_EQ(panel->size(), QSize(316, 142));
    const Qt::WindowFlags flags = panel->windowFlags();
    EXPECT_EQ(flags & Qt::WindowType_Mask, Qt::Tool);
    EXPECT_TRUE(flags & Qt::FramelessWindowHint);
    EXPECT_TRUE(flags & Qt::WindowStaysOnTopHint);
    const QRect screen = QGuiApplication::primaryScreen()->geometry();
    // QRect::bottom() is the last row inside the screen, so bottom() + 1 − 142 puts the panel
    // flush with the screen's lower edge.
    EXPECT_EQ(panel->pos(), QPoint(screen.left(), screen.bottom() + 1 - 142)) << "never placed: the bottom-left corner";

    const QRect anchor(100, 200, 40, 20);
    controller.show(true, anchor, counted.builder());
    EXPECT_EQ(controller.panel(), panel) << "a second show builds no second panel";
    EXPECT_EQ(panel->pos(), C::anchoredTopLeft(anchor, QSize(316, 142))) << "the anchor wins over centring";

    controller.show(false, std::nullopt, counted.builder());
    EXPECT_EQ(panel->pos(), C::anchoredTopLeft(anchor, QSize(316, 142))) << "neither: it stays where it was";

    // With no anchor and true, the panel centres on the available geometry of the screen under the
    // cursor, not on the primary screen.
    controller.show(true, std::nullopt, counted.builder());
    QScreen* under = C::screenAt(QCursor::pos());
    ASSERT_NE(under, nullptr);
    const QPointF centred = C::centredTopLeft(QRectF(under->availableGeometry()), QSizeF(316, 142));
    EXPECT_EQ(panel->pos(), centred.toPoint());

    // Every show built its content once and replaced the last one.
    EXPECT_EQ(counted.builds, 4);
    EXPECT_EQ(panel->content(), counted.last.data());
    // Replaced content is deleted later, so settle() must run before the direct children are
    // counted.
    settle();
    EXPECT_EQ(panel->findChildren<QWidget*>(QString(), Qt::FindDirectChildrenOnly).size(), 2)
        << "the drag area and the newest content only";
    EXPECT_EQ(counted.dismissals, 0);
}

TEST(FloatingPanel, EveryDismissalOrdersOutAndTells) {
    {
        SCOPED_TRACE("hide() before any show tells and builds nothing");
        int dismissals = 0;
        C controller(QSize(316, 142), false, [&] { ++dismissals; });
        controller.hide();
        EXPECT_EQ(dismissals, 1);
        EXPECT_EQ(controller.panel(), nullptr);
        EXPECT_FALSE(controller.isVisible());
    }
    {
        SCOPED_TRACE("Escape");
        Counted counted;
        C controller(QSize(316, 142), false, [&] { ++counted.dismissals; });
        controller.show(false, std::nullopt, counted.builder());
        // Escape is sent straight to the panel. It hides the panel and fires the callback, but the
        // window is kept.
        QKeyEvent escape(QEvent::KeyPress, Qt::Key_Escape, Qt::NoModifier);
        QApplication::sendEvent(controller.panel(), &escape);
        EXPECT_FALSE(controller.isVisible());
        EXPECT_EQ(counted.dismissals, 1);
        EXPECT_NE(controller.panel(), nullptr) << "kept for the next show";
    }
    {
        SCOPED_TRACE("toggle: shows when hidden, dismisses when shown");
        Counted counted;
        C controller(QSize(316, 142), false, [&] { ++counted.dismissals; });
        controller.toggle(false, std::nullopt, counted.builder());
        EXPECT_TRUE(controller.isVisible());
        EXPECT_EQ(counted.dismissals, 0);
        controller.toggle(false, std::nullopt, counted.builder());
        EXPECT_FALSE(controller.isVisible());
        EXPECT_EQ(counted.dismissals, 1);
        EXPECT_EQ(counted.builds, 1) << "a toggle that hides ignores its content";
    }
    // Each pass builds its own controller. The panel must first hold focus, and then activating
    // another window dismisses it or leaves it, depending on the second constructor argument.
    for (bool dismissOnResignKey : {false, true}) {
        SCOPED_TRACE(dismissOnResignKey ? "losing focus dismisses" : "losing focus leaves it shown");
        Counted counted;
        C controller(QSize(316, 142), dismissOnResignKey, [&] { ++counted.dismissals; });
        controller.show(false, std::nullopt, counted.builder());
        settle();
        ASSERT_TRUE(controller.panel()->isActiveWindow()) << "the panel takes the focus";
        QWidget other;
        other.show();
        other.activateWindow();
        settle();
        EXPECT_EQ(controller.isVisible(), !dismissOnResignKey);
        EXPECT_EQ(counted.dismissals, dismissOnResignKey ? 1 : 0);
    }
}

// Compares the render with the bare ground at three probes: one inside the panel at origin (202,
// 114), one 12 left of its left edge, and one 6 below its bottom at 256.
TEST(FloatingPanelScene, PanelCentredOnTheScreen) {
    const QImage image = gallery::floatingPanelScene();
    const QImage bare = gallery::ground(gallery::kPanelScreen.size());
    const QPointF origin = C::centredTopLeft(QRectF(gallery::kPanelScreen), QSizeF(gallery::kPanelSize));
    ASSERT_EQ(origin, QPointF(202, 114));
    // Inside the panel its glass lifts the ground; just outside it, the ground (or a guide) shows.
    const QPoint inside(230, 230), outside(190, 230);
    // The glass must be more than 4 lightness steps brighter than the ground. The outside probes
    // must match the ground within 2.
    EXPECT_GT(image.pixelColor(inside).lightness(), bare.pixelColor(inside).lightness() + 4);
    EXPECT_TRUE(uitest::near(image.pixelColor(outside), bare.pixelColor(outside), 2));
    const QPoint below(230, 262);
    EXPECT_TRUE(uitest::near(image.pixelColor(below), bare.pixelColor(below), 2)) << "142 high, ending at 256";
}
