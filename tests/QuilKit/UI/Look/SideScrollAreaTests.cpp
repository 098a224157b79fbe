// A row wider than its room: markers stand at the edges that hide part of it, in either reading
// direction, pressing one pages without skipping anything, and the wheel turns the row sideways
// unless the row lies in a page that scrolls up and down.
#include "QuilKit/UI/Look/QuilSideScrollArea.h"

#include <QAbstractButton>
#include <QApplication>
#include <QHBoxLayout>
#include <QLabel>
#include <QScrollArea>
#include <QScrollBar>
#include <QSpontaneKeyEvent>
#include <QVBoxLayout>
#include <QWheelEvent>
#include <gtest/gtest.h>

#include <memory>
#include <vector>

using quil::QuilSideScrollArea;

namespace {

void settle() {
    for (int i = 0; i < 3; ++i) QApplication::processEvents();
}

// One notch, delivered as the window system does: unhandled, it goes up to the parents.
void wheel(QWidget* target, QPoint angle) {
    const QPointF at = QRectF(target->rect()).center();
    QWheelEvent event(at, target->mapToGlobal(at), QPoint(), angle, Qt::NoButton, Qt::NoModifier, Qt::NoScrollPhase,
                      false);
    QSpontaneKeyEvent::setSpontaneous(&event);
    QApplication::instance()->notify(target, &event);
    settle();
}

constexpr QPoint kDown(0, -120), kUp(0, 120), kPushLeft(120, 0), kPushRight(-120, 0);

// Ten numbered cells of 60 px in a room of 200.
struct Row {
    explicit Row(Qt::LayoutDirection direction, int width = 200) {
        window.setAttribute(Qt::WA_DontShowOnScreen);
        window.setLayoutDirection(direction);
        auto* layout = new QVBoxLayout(&window);
        layout->setContentsMargins(0, 0, 0, 0);
        area = new QuilSideScrollArea;
        auto* content = new QWidget;
        auto* cellsLayout = new QHBoxLayout(content);
        cellsLayout->setContentsMargins(0, 0, 0, 0);
        cellsLayout->setSpacing(0);
        cellsLayout->setSizeConstraint(QLayout::SetMinimumSize);
        for (int i = 0; i < 10; ++i) {
            auto* cell = new QLabel(QString::number(i));
            cell->setFixedSize(60, 30);
            cells.push_back(cell);
            cellsLayout->addWidget(cell);
        }
        area->setWidget(content);
        area->setFixedHeight(30);
        layout->addWidget(area);
        window.resize(width, 30);
        window.show();
        settle();
    }
    // Where the viewport shows, in the content's own coordinates: [first, last) columns.
    std::pair<int, int> shown() const {
        const int left = area->widget()->mapFrom(area->viewport(), QPoint(0, 0)).x();
        return {left, left + area->viewport()->width()};
    }
    // The part of the view that no marker covers, in the content's coordinates.
    std::pair<int, int> clear() const {
        auto [left, right] = shown();
        for (QAbstractButton* marker : {area->leadingMarker(), area->trailingMarker()}) {
            if (!marker->isVisible()) continue;
            if (marker->x() == 0) left += marker->width();
            else right -= marker->width();
        }
        return {left, right};
    }
    bool wholeAndClear(QWidget* cell) const {
        const auto [left, right] = clear();
        return cell->x() >= left && cell->x() + cell->width() <= right;
    }
    QWidget window;
    QuilSideScrollArea* area = nullptr;
    std::vector<QLabel*> cells;
};

}  // namespace

TEST(SideScrollArea, MarkersFollowTheReadingDirectionAndPageWithoutSkipping) {
    for (Qt::LayoutDirection direction : {Qt::LeftToRight, Qt::RightToLeft}) {
        const bool rtl = direction == Qt::RightToLeft;
        SCOPED_TRACE(rtl ? "right to left" : "left to right");
        Row row(direction);
        QAbstractButton* leading = row.area->leadingMarker();
        QAbstractButton* trailing = row.area->trailingMarker();
        QWidget* first = row.cells.front();
        QWidget* last = row.cells.back();

        // At the start the first cell stands at the leading edge and only the trailing side hides.
        EXPECT_TRUE(row.wholeAndClear(first));
        EXPECT_FALSE(row.wholeAndClear(last));
        EXPECT_FALSE(leading->isVisible());
        ASSERT_TRUE(trailing->isVisible());
        const int rightEdge = row.area->width() - trailing->width();
        EXPECT_EQ(trailing->x(), rtl ? 0 : rightEdge) << "the marker stands on the side that hides";
        EXPECT_TRUE(row.area->rect().contains(trailing->geometry()));

        // Page by page to the end: each page starts where the last one's clear part ended.
        auto seen = row.clear();
        int pages = 0;
        for (; trailing->isVisible() && pages < 20; ++pages) {
            trailing->click();
            settle();
            const auto now = row.clear();
            if (rtl) {
                EXPECT_GE(now.second, seen.first) << "a gap scrolled past unseen";
                seen.first = now.first;
            } else {
                EXPECT_LE(now.first, seen.second) << "a gap scrolled past unseen";
                seen.second = now.second;
            }
        }
        EXPECT_GT(pages, 1);
        EXPECT_FALSE(trailing->isVisible());
        EXPECT_TRUE(row.wholeAndClear(last)) << "the last cell came whole into view";
        ASSERT_TRUE(leading->isVisible());
        EXPECT_EQ(leading->x(), rtl ? rightEdge : 0);

        for (int i = 0; leading->isVisible() && i < 20; ++i) {
            leading->click();
            settle();
        }
        EXPECT_TRUE(row.wholeAndClear(first));
        EXPECT_TRUE(trailing->isVisible());
    }
}

// Outside a scrolling page the vertical wheel turns the row towards its end and back; a sideways
// push moves it the way it points, whichever the reading direction.
TEST(SideScrollArea, TheWheelTurnsTheRowSideways) {
    for (Qt::LayoutDirection direction : {Qt::LeftToRight, Qt::RightToLeft}) {
        const bool rtl = direction == Qt::RightToLeft;
        SCOPED_TRACE(rtl ? "right to left" : "left to right");
        Row row(direction);
        QScrollBar* bar = row.area->horizontalScrollBar();
        QWidget* cell = row.cells[1];

        wheel(cell, kDown);
        const int afterOne = bar->value();
        EXPECT_GT(afterOne, 0) << "a turn down goes towards the end";
        EXPECT_TRUE(row.area->leadingMarker()->isVisible());
        wheel(cell, kUp);
        EXPECT_EQ(bar->value(), 0);

        // Pushed towards the end of the row (right, or left right to left), the view follows.
        const int left = row.shown().first;
        wheel(cell, rtl ? kPushLeft : kPushRight);
        EXPECT_EQ(bar->value(), afterOne);
        if (rtl) EXPECT_LT(row.shown().first, left) << "the view moved left";
        else EXPECT_GT(row.shown().first, left) << "the view moved right";

        for (int i = 0; i < 40; ++i) wheel(cell, kDown);
        EXPECT_EQ(bar->value(), bar->maximum());
        EXPECT_TRUE(row.wholeAndClear(row.cells.back()));
    }
}

// In a page that scrolls up and down, the vertical wheel over the row is the page's: it scrolls the
// page and leaves the row where it is; a sideways push still turns the row. In a page with
// nothing to scroll, and for a row that fits, nothing is taken from the page.
TEST(SideScrollArea, APageThatScrollsKeepsItsVerticalWheel) {
    struct Case {
        const char* what;
        int pageHeight;
        int rowWidth;
        bool pageScrolls, rowScrolls;
    } cases[] = {
        {"a tall page and a long row", 120, 200, true, true},
        {"a page that fits and a long row", 400, 200, false, true},
        {"a tall page and a row that fits", 120, 700, true, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // The row goes before the page that holds it.
        QScrollArea page;
        page.setAttribute(Qt::WA_DontShowOnScreen);
        page.setWidgetResizable(true);
        auto* column = new QWidget;
        auto* layout = new QVBoxLayout(column);
        Row row(Qt::LeftToRight, c.rowWidth);
        row.window.setFixedSize(c.rowWidth, 30);
        layout->addWidget(&row.window);
        auto* filler = new QWidget;
        filler->setFixedHeight(240);
        layout->addWidget(filler);
        page.setWidget(column);
        page.resize(c.rowWidth + 40, c.pageHeight);
        page.show();
        settle();
        ASSERT_EQ(page.verticalScrollBar()->maximum() > 0, c.pageScrolls);
        QScrollBar* rowBar = row.area->horizontalScrollBar();
        ASSERT_EQ(rowBar->maximum() > 0, c.rowScrolls);

        wheel(row.cells[1], kDown);
        EXPECT_EQ(page.verticalScrollBar()->value() > 0, c.pageScrolls);
        EXPECT_EQ(rowBar->value() > 0, c.rowScrolls && !c.pageScrolls);

        page.verticalScrollBar()->setValue(0);
        rowBar->setValue(0);
        wheel(row.cells[1], kPushRight);
        EXPECT_EQ(rowBar->value() > 0, c.rowScrolls);
        EXPECT_EQ(page.verticalScrollBar()->value(), 0);
    }
}
