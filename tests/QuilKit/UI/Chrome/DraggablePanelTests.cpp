// The draggable panel and the tear-off region, driven through their windows as the window system
// delivers pointer events, with a scripted pointer position.
#include "QuilKit/UI/Chrome/QuilDraggableFloatingPanel.h"
#include "QuilKit/UI/Chrome/QuilTearOffDragRegion.h"

#include <QApplication>
#include <QGuiApplication>
#include <QLineEdit>
#include <QPushButton>
#include <QSlider>
#include <QSpinBox>
#include <QTest>
#include <QTextEdit>
#include <QWindow>
#include <gtest/gtest.h>

#include <string>
#include <vector>

using namespace quil;

namespace {

// Five event-loop passes, so events posted while handling others also arrive before the next
// check.
void settle() {
    for (int i = 0; i < 5; ++i) QApplication::processEvents();
}

// Sends a pointer event to a window as the window system hands it over; positions outside the
// window are fine, as they are for a pointer held down.
void send(QWindow* window, QEvent::Type type, QPoint local) {
    // Press and release name the left button as the one that changed and moves name none; the held
    // set is the left button except on release, matching a real press, drag and release.
    const Qt::MouseButton button = type == QEvent::MouseMove ? Qt::NoButton : Qt::LeftButton;
    const Qt::MouseButtons buttons = type == QEvent::MouseButtonRelease ? Qt::NoButton : Qt::LeftButton;
    // The local point doubles as the window point because the event goes to the window itself;
    // mapToGlobal turns it into a screen point even when it lies outside the window.
    QMouseEvent event(type, QPointF(local), QPointF(local), QPointF(window->mapToGlobal(local)), button, buttons, {});
    // sendEvent delivers synchronously, so the event is handled before send returns.
    QCoreApplication::sendEvent(window, &event);
}

// Clears cursors a failed test left behind, so one failure does not spill into the next.
void clearOverrideCursors() {
    while (QGuiApplication::overrideCursor()) QGuiApplication::restoreOverrideCursor();
}

// Deriving from QuilCustomDragTrackingView is all this type adds; the controls test expects it and
// its children to keep their presses.
class TrackingWidget : public QWidget, public QuilCustomDragTrackingView {
public:
    using QWidget::QWidget;
};

// A panel at (200, 150) with an ordinary button, a line edit, a slider, a spin box, a text edit
// and a widget that tracks drags itself; the rest is background. Every callback is logged.
class DragPanelTest : public ::testing::Test {
protected:
    DragPanelTest() {
        // Starts with no override cursor, so closedHandShown reflects only this test.
        clearOverrideCursors();
        // In panel coordinates the button covers 10..90 × 10..40, the line edit 100..220 × 10..40,
        // the slider 10..210 × 60..90, the spin box 230..310 × 10..40, the text edit 230..390 ×
        // 60..140 and the tracking widget 10..70 × 150..190; (300, 170) hits none of them and
        // serves as background.
        panel.resize(400, 200);
        panel.move(200, 150);
        button = new QPushButton(QStringLiteral("Go"), &panel);
        button->setGeometry(10, 10, 80, 30);
        edit = new QLineEdit(QStringLiteral("some text"), &panel);
        edit->setGeometry(100, 10, 120, 30);
        slider = new QSlider(Qt::Horizontal, &panel);
        slider->setRange(0, 100);
        slider->setGeometry(10, 60, 200, 30);
        spin = new QSpinBox(&panel);
        spin->setGeometry(230, 10, 80, 30);
        text = new QTextEdit(&panel);
        text->setGeometry(230, 60, 160, 80);
        tracking = new TrackingWidget(&panel);
        tracking->setGeometry(10, 150, 60, 40);
        inTracking = new QWidget(tracking);
        inTracking->setGeometry(5, 5, 20, 20);
        QObject::connect(button, &QPushButton::clicked, [this] { log.push_back("clicked"); });
        // The panel is given the scripted pointer as its screen mouse location, so drag() moves it
        // in step with each event.
        panel.screenMouseLocationProvider = [this] { return pointer; };
        // Begin and move log the top-left of the panel's rect, the end logs its point, each as
        // "x,y".
        panel.onDragBegan = [this](QRect r) { log.push_back("began " + str(r.topLeft())); };
        panel.onDragMoved = [this](QRect r) { log.push_back("moved " + str(r.topLeft())); };
        panel.onDragEnded = [this](QPoint p) { log.push_back("ended " + str(p)); };
        panel.onDragCancelled = [this] { log.push_back("cancelled"); };
        panel.onEscapePressed = [this] { log.push_back("escape"); };
        panel.show();
        panel.activateWindow();
        settle();
    }
    // Clears cursors again, so a drag left unfinished does not reach the next test.
    ~DragPanelTest() override { clearOverrideCursors(); }

    static std::string str(QPoint p) { return std::to_string(p.x()) + "," + std::to_string(p.y()); }

    QWindow* window() { return panel.windowHandle(); }
    // A press at a point of the panel; the scripted pointer sits there in screen coordinates.
    void press(QPoint local) {
        // The local press point is kept so later moves are sent relative to it and the release
        // lands on it.
        at_ = local;
        pressed_ = QPointF(panel.mapToGlobal(local));
        pointer = pressed_;
        send(window(), QEvent::MouseButtonPress, local);
    }
    // Moves the pointer by `travel` from the press, as the panel's window reports it.
    void drag(QPointF travel) {
        // The scripted pointer moves by the exact travel while the event point is rounded: a
        // travel of (2.8, 2.8) puts the pointer 3.96 pt away but the event at (+3, +3).
        pointer = pressed_ + travel;
        send(window(), QEvent::MouseMove, at_ + travel.toPoint());
    }
    // The release is sent at the press point whatever the travel; end positions in these tests
    // follow the scripted pointer instead.
    void release() { send(window(), QEvent::MouseButtonRelease, at_); }
    // A closed hand as the override cursor is how these tests tell that a drag is running.
    bool closedHandShown() const {
        const QCursor* c = QGuiApplication::overrideCursor();
        return c && c->shape() == Qt::ClosedHandCursor;
    }

    QuilDraggableFloatingPanel panel;
    QPushButton* button;
    QLineEdit* edit;
    QSlider* slider;
    QSpinBox* spin;
    QTextEdit* text;
    TrackingWidget* tracking;
    QWidget* inTracking;
    QPointF pointer;
    std::vector<std::string> log;

private:
    QPoint at_;
    QPointF pressed_;
};

using Log = std::vector<std::string>;

}  // namespace

TEST_F(DragPanelTest, ThresholdDecidesBetweenTheControlAndTheDrag) {
    // The threshold is 4 pt of straight-line distance: 3 and √(2.8² + 2.8²) ≈ 3.96 stay short,
    // while 4 and √18 ≈ 4.24 reach it.
    struct Row {
        const char* what;
        QPointF travel;
        bool drags;
    } rows[] = {
        {"3 pt", {3, 0}, false},
        {"3.96 pt diagonally", {2.8, 2.8}, false},
        {"4 pt", {0, 4}, true},
        {"4.24 pt diagonally", {3, 3}, true},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.what);
        log.clear();
        panel.move(200, 150);
        settle();
        // (40, 25) lies inside the button, so the button sees the press.
        press({40, 25});
        EXPECT_TRUE(button->isDown()) << "the button sees the press";
        drag(row.travel);
        EXPECT_EQ(panel.isDragging(), row.drags);
        EXPECT_EQ(closedHandShown(), row.drags);
        if (!row.drags) {
            EXPECT_EQ(panel.pos(), QPoint(200, 150));
            release();
            EXPECT_EQ(log, Log{"clicked"}) << "short of the threshold the click is the button's";
            continue;
        }
        // Past the threshold the panel moves by the rounded travel, so (3, 3) gives 203,153,
        // logged as the start and as the first move.
        const QPoint moved = QPoint(200, 150) + row.travel.toPoint();
        EXPECT_EQ(panel.pos(), moved);
        EXPECT_EQ(log, (Log{"began " + str(moved), "moved " + str(moved)}));
        release();
        EXPECT_FALSE(button->isDown()) << "the substitute release ended the button's tracking";
        EXPECT_EQ(log.back(), "ended " + str(moved)) << "and the button did not fire";
        EXPECT_EQ(log.size(), 3u);
        EXPECT_EQ(QGuiApplication::overrideCursor(), nullptr) << "the closed hand is popped once";
    }
}

TEST_F(DragPanelTest, PanelFollowsThePointerFromItsStartOrigin) {
    press({300, 170});  // background
    // (2, 1) is short of the threshold; (10, 5) starts the drag; 40.4 rounds to 40; (0.4, 0.4)
    // rounds to no travel, and once dragging the threshold no longer applies.
    const std::vector<QPointF> path = {{2, 1}, {10, 5}, {-30, 40.4}, {123, -77}, {0.4, 0.4}};
    std::vector<QPoint> positions;
    for (QPointF travel : path) {
        drag(travel);
        positions.push_back(panel.pos());
        if (panel.isDragging()) {
            EXPECT_TRUE(closedHandShown());
        }
    }
    EXPECT_EQ(positions, (std::vector<QPoint>{{200, 150}, {210, 155}, {170, 190}, {323, 73}, {200, 150}}))
        << "each position is the start origin plus the pointer's travel; back at the start, the panel is too";
    release();
    // The start appears once, at the first crossing, together with its move; the end reports the
    // last position.
    EXPECT_EQ(log, (Log{"began 210,155", "moved 210,155", "moved 170,190", "moved 323,73", "moved 200,150", "ended 200,150"}));
    EXPECT_FALSE(panel.isTrackingPotentialDrag());
    EXPECT_EQ(QGuiApplication::overrideCursor(), nullptr);

    // A click on the background afterwards is no drag.
    log.clear();
    // A fresh press and release on the background starts no drag.
    press({300, 170});
    release();
    EXPECT_TRUE(log.empty());
}

TEST_F(DragPanelTest, ControlsThatTrackDragsKeepTheirPresses) {
    const std::vector<std::pair<const char*, QWidget*>> controls = {
        {"line edit", edit}, {"slider", slider}, {"spin box's field", spin->findChild<QLineEdit*>()},
        {"text edit's viewport", text->viewport()}, {"widget tracking drags", tracking},
        {"child of a widget tracking drags", inTracking}};
    // For each control, a press at its centre and a 60 pt drag leave the panel in place and log
    // nothing.
    for (const auto& [what, control] : controls) {
        SCOPED_TRACE(what);
        ASSERT_NE(control, nullptr);
        EXPECT_TRUE(QuilDraggableFloatingPanel::isInteractiveControlThatTracksDrag(control));
        const QPoint local = control->mapTo(&panel, control->rect().center());
        // Confirms the point hits this control and not another child, which would test the wrong
        // widget.
        ASSERT_EQ(panel.childAt(local), control);
        press(local);
        drag({60, 0});
        release();
        EXPECT_EQ(panel.pos(), QPoint(200, 150));
        EXPECT_TRUE(log.empty());
    }
    // Ordinary buttons and the panel itself do not count, which is why a press on the button can
    // still start a drag.
    EXPECT_FALSE(QuilDraggableFloatingPanel::isInteractiveControlThatTracksDrag(button));
    EXPECT_FALSE(QuilDraggableFloatingPanel::isInteractiveControlThatTracksDrag(&panel));
}

TEST_F(DragPanelTest, TheSliderAndTheFieldStillWorkByThemselves) {
    // The knob goes where the pointer drags it.
    slider->setValue(0);
    // (4, 15) is near the slider's left end, on the knob at value 0.
    const QPoint knob = slider->mapTo(&panel, QPoint(4, 15));
    press(knob);
    drag({150, 0});
    release();
    // 150 of the slider's 200 pt push the 0..100 value past the middle.
    EXPECT_GT(slider->value(), 50);
    EXPECT_EQ(panel.pos(), QPoint(200, 150));

    // A drag in the field selects text.
    edit->deselect();
    const QPoint start = edit->mapTo(&panel, QPoint(3, 15));
    press(start);
    drag({100, 0});
    release();
    EXPECT_FALSE(edit->selectedText().isEmpty());
    EXPECT_EQ(panel.pos(), QPoint(200, 150));
}

TEST_F(DragPanelTest, EscapeCancelsADragThenReports) {
    press({300, 170});
    drag({20, 10});
    ASSERT_TRUE(closedHandShown());
    QTest::keyClick(window(), Qt::Key_Escape);
    // The cancel callback runs before the escape callback.
    EXPECT_EQ(log, (Log{"began 220,160", "moved 220,160", "cancelled", "escape"}));
    EXPECT_EQ(QGuiApplication::overrideCursor(), nullptr);
    EXPECT_EQ(panel.pos(), QPoint(220, 160)) << "the panel stays where the drag left it";
    // The rest of the gesture moves nothing and ends nothing.
    drag({50, 50});
    release();
    EXPECT_EQ(panel.pos(), QPoint(220, 160));
    EXPECT_EQ(log.size(), 4u);

    log.clear();
    QTest::keyClick(window(), Qt::Key_Escape);
    EXPECT_EQ(log, Log{"escape"}) << "without a drag only the escape callback";
}

TEST_F(DragPanelTest, HidingOrLosingActivationCancelsOnce) {
    struct Row {
        const char* what;
        std::function<void(QuilDraggableFloatingPanel&)> interrupt;
    } rows[] = {
        {"hidden", [](QuilDraggableFloatingPanel& panel) { panel.hide(); }},
        {"deactivated, then hidden", [](QuilDraggableFloatingPanel& panel) {
             // The other window lives only in this lambda and is destroyed when the row's
             // interrupt returns.
             QWidget other;
             other.show();
             other.activateWindow();
             EXPECT_TRUE(QTest::qWaitForWindowActive(&other));
             EXPECT_FALSE(panel.isActiveWindow());
             panel.hide();
         }},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.what);
        log.clear();
        panel.show();
        panel.activateWindow();
        ASSERT_TRUE(QTest::qWaitForWindowActive(&panel));
        press({300, 170});
        // 30 pt down starts the drag with the panel at 200,180.
        drag({0, 30});
        row.interrupt(panel);
        settle();
        // The release after the interruption reports no end, since the drag was already cancelled.
        release();
        EXPECT_EQ(log, (Log{"began 200,180", "moved 200,180", "cancelled"})) << "one cancel, no end";
        EXPECT_EQ(QGuiApplication::overrideCursor(), nullptr);
        // Puts the panel back for the next row.
        panel.move(200, 150);
    }
}

TEST_F(DragPanelTest, ArmedPressesEndQuietly) {
    // Released or interrupted before the threshold: nothing to cancel, nothing ended.
    press({300, 170});
    // (1, 1) is about 1.41 pt, short of the threshold, so the press is only armed when the panel
    // hides.
    drag({1, 1});
    panel.hide();
    release();
    panel.show();
    settle();
    press({300, 170});
    // A second press and release still log nothing and leave nothing tracked.
    release();
    EXPECT_TRUE(log.empty());
    EXPECT_FALSE(panel.isTrackingPotentialDrag());
}

namespace {

// A frameless host at (100, 100), 300 × 200, with the region in its top-left corner.
class TearOffTest : public ::testing::Test {
protected:
    // Frameless, so frame and client area coincide at (100, 100): a host point maps to the screen
    // by adding 100 to each coordinate.
    TearOffTest() : host(nullptr, Qt::FramelessWindowHint) {
        clearOverrideCursors();
        host.setGeometry(100, 100, 300, 200);
        // The first callback reports each crossing, true meaning outside; the second reports the
        // drop point.
        region = new QuilTearOffDragRegion([this](bool out) { log.push_back(out ? "outside" : "inside"); },
                                           [this](QPoint p) { log.push_back("dropped " + std::to_string(p.x()) + "," + std::to_string(p.y())); },
                                           &host);
        // The press point (50, 20) used below lies inside this 100 × 40 region.
        region->setGeometry(0, 0, 100, 40);
        host.show();
        settle();
    }
    ~TearOffTest() override { clearOverrideCursors(); }

    // Points in the host window's coordinates.
    void press(QPoint p) { send(host.windowHandle(), QEvent::MouseButtonPress, p); }
    void move(QPoint p) { send(host.windowHandle(), QEvent::MouseMove, p); }
    void release(QPoint p) { send(host.windowHandle(), QEvent::MouseButtonRelease, p); }

    QWidget host;
    QuilTearOffDragRegion* region;
    std::vector<std::string> log;
};

}  // namespace

TEST_F(TearOffTest, CrossingsAndTheDrop) {
    ASSERT_EQ(host.frameGeometry(), QRect(100, 100, 300, 200));
    EXPECT_EQ(region->cursor().shape(), Qt::OpenHandCursor);
    press({50, 20});
    EXPECT_TRUE(region->isTracking());
    // √(5² + 6²) ≈ 7.8, below the 8 pt the region waits for, so no closed hand yet.
    move({55, 26});  // 7.8 pt from the press
    EXPECT_EQ(QGuiApplication::overrideCursor(), nullptr);
    // 23 pt from the press starts the drag; y = -3 is within 4 pt of the host's edge, which still
    // counts as inside.
    move({50, -3});  // within the 4 pt margin: still inside
    EXPECT_TRUE(QGuiApplication::overrideCursor() && QGuiApplication::overrideCursor()->shape() == Qt::ClosedHandCursor);
    EXPECT_TRUE(log.empty());
    // -5 lies beyond the margin: one "outside", not repeated by the next two moves.
    move({50, -5});
    move({50, -60});
    move({-40, -60});
    EXPECT_EQ(log, Log{"outside"}) << "reported once while outside";
    // Back over the host reports inside; y = -10 goes out again.
    move({150, 100});
    move({50, -10});
    // The release reports inside, then drops at the screen point (60 + 100, -50 + 100) = (160,
    // 50).
    release({60, -50});
    EXPECT_EQ(log, (Log{"outside", "inside", "outside", "inside", "dropped 160,50"}));
    EXPECT_FALSE(region->isTracking());
    EXPECT_EQ(QGuiApplication::overrideCursor(), nullptr) << "the closed hand is popped once";
}

TEST_F(TearOffTest, ReleasesThatReportNoDrop) {
    // The first row wanders 52 pt away but only to x = -2, within the margin, and is released 7.8
    // pt from the press, so nothing is reported; the second ends over the host; the third ends at
    // x = 303, within 4 pt of the 300-wide host.
    struct Row {
        const char* what;
        std::vector<QPoint> moves;
        QPoint release;
        Log expected;
    } rows[] = {
        {"within 8 pt of the press", {{55, 26}, {-2, 27}}, {55, 26}, {}},
        {"back inside", {{50, -60}, {150, 100}}, {150, 100}, {"outside", "inside"}},
        {"outside, released within the margin", {{350, 100}, {303, 100}}, {303, 100}, {"outside", "inside"}},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.what);
        log.clear();
        press({50, 20});
        for (QPoint p : row.moves) move(p);
        release(row.release);
        EXPECT_EQ(log, row.expected);
        EXPECT_EQ(QGuiApplication::overrideCursor(), nullptr);
    }
    // Moves and releases without a press are ignored.
    log.clear();
    // Without a press the move is not tracked.
    move({50, -60});
    EXPECT_TRUE(log.empty());
}

TEST_F(TearOffTest, NewCallbacksReplaceTheOld) {
    int oldCalls = 0;
    std::vector<std::string> fresh;
    // Each call replaces the previous pair, the constructor's logging pair included, so only the
    // latest pair hears the gesture.
    region->setCallbacks([&](bool) { ++oldCalls; }, [&](QPoint) { ++oldCalls; });
    region->setCallbacks([&](bool out) { fresh.push_back(out ? "outside" : "inside"); }, [&](QPoint) { fresh.push_back("dropped"); });
    press({50, 20});
    move({50, -60});
    release({50, -60});
    EXPECT_EQ(oldCalls, 0);
    // As in the drop test, the release reports inside before the drop.
    EXPECT_EQ(fresh, (std::vector<std::string>{"outside", "inside", "dropped"}));
    EXPECT_TRUE(log.empty());
}
