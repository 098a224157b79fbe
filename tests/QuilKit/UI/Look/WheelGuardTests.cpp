// The wheel over a value control in a scrolling page scrolls the page unless the control has
// focus; it never gives the control focus; outside a scrolling page the control takes it.
#include "QuilKit/UI/Look/QuilWheelGuard.h"

#include <QApplication>
#include <QComboBox>
#include <QScrollArea>
#include <QScrollBar>
#include <QSlider>
#include <QSpinBox>
#include <QVBoxLayout>
#include <QWheelEvent>
#include <gtest/gtest.h>

#include <functional>
#include <memory>

namespace {

// Checks how a wheel notch is handled by three value controls: a slider, a spin box and a combo
// box. Each control comes from a table entry that builds it and reads its value as an int, so one
// test body serves all three. A Page puts the control between two tall spacers in a scroll area,
// scrolls half way and clears focus. The notch is then sent to the control's centre and pending
// events are run. The tests expect three things: an unfocused control leaves its value alone while
// the page moves, a control focused by Tab changes its value, and a control that is its own window
// changes its value.
void settle() {
    for (int i = 0; i < 3; ++i) QApplication::processEvents();
}

// One notch of the wheel.
void wheel(QWidget* target, int delta = -120) {
    // The event's position is the target's centre in its own coordinates, with the global point
    // mapped from it, so the notch lands inside the control. A delta of -120 is one standard notch
    // downward.
    const QPointF at = QRectF(target->rect()).center();
    QWheelEvent event(at, target->mapToGlobal(at), QPoint(), QPoint(0, delta), Qt::NoButton, Qt::NoModifier,
                      Qt::NoScrollPhase, false);
    // sendEvent delivers the event synchronously to the target. settle then runs any work the
    // event posted before the caller reads values.
    QApplication::sendEvent(target, &event);
    settle();
}

// The name labels failures through SCOPED_TRACE. make returns a new widget with no parent. value
// reads the control's current setting as an int.
struct Control {
    const char* name;
    std::function<QWidget*()> make;
    std::function<int(QWidget*)> value;
};

// Built once, on the first call. Each control starts mid-range (50 of 0–100, index 2 of 5 items),
// so a notch in either direction gives a different value that EXPECT_NE can see.
const std::vector<Control>& controls() {
    static const std::vector<Control> all = {
        {"slider",
         [] {
             auto* s = new QSlider(Qt::Horizontal);
             s->setRange(0, 100);
             s->setValue(50);
             return s;
         },
         [](QWidget* w) { return static_cast<QSlider*>(w)->value(); }},
        {"spin box",
         [] {
             auto* s = new QSpinBox;
             s->setRange(0, 100);
             s->setValue(50);
             return s;
         },
         [](QWidget* w) { return static_cast<QSpinBox*>(w)->value(); }},
        {"combo box",
         [] {
             auto* c = new QComboBox;
             c->addItems({"a", "b", "c", "d", "e"});
             c->setCurrentIndex(2);
             return c;
         },
         [](QWidget* w) { return static_cast<QComboBox*>(w)->currentIndex(); }},
    };
    return all;
}

// A page taller than its viewport with the control in its middle, scrolled half way.
struct Page {
    // The Page owns the scroll area. setWidget puts the content, and with it the control, under
    // the area, so destroying the Page deletes the control too.
    std::unique_ptr<QScrollArea> area = std::make_unique<QScrollArea>();
    QWidget* control = nullptr;

    explicit Page(QWidget* c) : control(c) {
        auto* content = new QWidget;
        auto* column = new QVBoxLayout(content);
        // 600 points above and 600 below, in a 400-high viewport, keep the content taller than the
        // view, so the vertical bar has room to move both ways.
        column->addSpacing(600);
        column->addWidget(control);
        column->addSpacing(600);
        area->setWidget(content);
        area->setWidgetResizable(true);
        area->resize(300, 400);
        area->setAttribute(Qt::WA_DontShowOnScreen);
        area->show();
        settle();
        // Starting from the middle, the page can scroll either way. ensureWidgetVisible may shift
        // it again, so the control's centre lies in the viewport when the notch arrives.
        area->verticalScrollBar()->setValue(area->verticalScrollBar()->maximum() / 2);
        area->ensureWidgetVisible(control);
        // A shown window hands focus to its first control; the user has not chosen it.
        control->clearFocus();
        settle();
    }
    int scroll() const { return area->verticalScrollBar()->value(); }
};

TEST(WheelGuard, AnUnfocusedControlInAPageLetsThePageScroll) {
    for (const auto& c : controls()) {
        SCOPED_TRACE(c.name);
        Page page(c.make());
        const int value = c.value(page.control);
        const int scroll = page.scroll();
        ASSERT_FALSE(page.control->hasFocus());
        wheel(page.control);
        EXPECT_EQ(c.value(page.control), value);
        EXPECT_NE(page.scroll(), scroll);
        EXPECT_FALSE(page.control->hasFocus());
    }
}

TEST(WheelGuard, AFocusedControlTakesTheWheel) {
    for (const auto& c : controls()) {
        SCOPED_TRACE(c.name);
        Page page(c.make());
        // The window is activated first, so setFocus gives the control real application focus and
        // hasFocus can report it.
        QApplication::setActiveWindow(page.area.get());
        page.control->setFocus(Qt::TabFocusReason);
        settle();
        ASSERT_TRUE(page.control->hasFocus());
        const int value = c.value(page.control);
        wheel(page.control);
        EXPECT_NE(c.value(page.control), value);
    }
}

TEST(WheelGuard, OutsideAPageTheControlTakesTheWheel) {
    for (const auto& c : controls()) {
        SCOPED_TRACE(c.name);
        // The control is its own top-level window, with no scroll area above it.
        std::unique_ptr<QWidget> window(c.make());
        window->setAttribute(Qt::WA_DontShowOnScreen);
        window->show();
        settle();
        const int value = c.value(window.get());
        wheel(window.get());
        EXPECT_NE(c.value(window.get()), value);
    }
}

}  // namespace
