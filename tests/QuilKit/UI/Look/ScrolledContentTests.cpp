// A page filled with setScrolledContent: as its content grows past the page and the scroll bar
// comes, the content keeps its width and its insets from the page's edges, and the bar's room,
// kept all along, shows nothing while there is nothing to scroll.
#include "QuilKit/UI/Look/QuilUIPort.h"

#include <QApplication>
#include <QImage>
#include <QLabel>
#include <QScrollArea>
#include <QScrollBar>
#include <QVBoxLayout>
#include <gtest/gtest.h>

#include <memory>
#include <vector>

namespace ui = quil::ui;

namespace {

void settle() {
    for (int i = 0; i < 3; ++i) QApplication::processEvents();
}

constexpr int kInset = 18, kRowHeight = 40;

struct Page {
    explicit Page(bool glass) {
        scroll.reset(glass ? ui::glassScrollArea(nullptr) : new QScrollArea);
        scroll->setFrameShape(QFrame::NoFrame);
        scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
        scroll->setAttribute(Qt::WA_DontShowOnScreen);
        scroll->viewport()->setAutoFillBackground(false);
        auto* content = new QWidget;
        layout = new QVBoxLayout(content);
        layout->setContentsMargins(kInset, kInset, kInset, kInset);
        layout->setSpacing(0);
        // A text that wraps, as every page has: the page is as tall as its content at its width.
        auto* text = new QLabel(QStringLiteral("Rows below"));
        text->setWordWrap(true);
        text->setFixedHeight(kRowHeight);
        layout->addWidget(text);
        // Spare height stays below the rows.
        layout->addStretch(1);
        first = addRow();
        ui::setScrolledContent(scroll.get(), content);
        content->setAutoFillBackground(false);
        scroll->resize(400, kInset * 2 + kRowHeight * 4);
        scroll->show();
        settle();
    }
    QWidget* addRow() {
        auto* row = new QWidget;
        row->setFixedHeight(kRowHeight);
        layout->insertWidget(layout->count() - 1, row);
        return row;
    }
    // The bar's room as drawn: whether any pixel there is not clear.
    bool barRoomDrawn() const {
        QImage image(scroll->size(), QImage::Format_ARGB32_Premultiplied);
        image.fill(Qt::transparent);
        scroll->render(&image, QPoint(), QRegion(), QWidget::DrawChildren);
        const int room = ui::scrollBarRoom(scroll.get());
        for (int y = 0; y < image.height(); ++y)
            for (int x = image.width() - room; x < image.width(); ++x)
                if (qAlpha(image.pixel(x, y)) != 0) return true;
        return false;
    }
    std::unique_ptr<QScrollArea> scroll;
    QVBoxLayout* layout = nullptr;
    QWidget* first = nullptr;
};

TEST(ScrolledContent, GrowingPastThePageKeepsTheContentsWidthAndInsets) {
    for (bool glass : {true, false}) {
        SCOPED_TRACE(glass ? "glass scroll area" : "plain scroll area");
        Page page(glass);
        QScrollBar* bar = page.scroll->verticalScrollBar();
        ASSERT_EQ(bar->maximum(), 0);
        const QRect before(page.first->mapTo(page.scroll.get(), QPoint()), page.first->size());
        EXPECT_EQ(before.left(), kInset);
        EXPECT_EQ(page.scroll->width() - before.right() - 1, kInset) << "the bar's room lies in the right inset";
        EXPECT_FALSE(page.barRoomDrawn()) << "nothing to scroll, nothing drawn";

        for (int i = 0; i < 4; ++i) page.addRow();
        settle();
        ASSERT_GT(bar->maximum(), 0);
        EXPECT_EQ(QRect(page.first->mapTo(page.scroll.get(), QPoint()), page.first->size()), before);
        EXPECT_TRUE(page.barRoomDrawn()) << "the bar shows once there is something to scroll";

        for (int i = 0; i < 4; ++i) delete page.layout->itemAt(page.layout->count() - 2)->widget();
        settle();
        EXPECT_EQ(bar->maximum(), 0);
        EXPECT_EQ(QRect(page.first->mapTo(page.scroll.get(), QPoint()), page.first->size()), before);
        EXPECT_FALSE(page.barRoomDrawn());
    }
}

// A list whose rows run from edge to edge (setScrolledContentUnderBar): it spans the whole area,
// scrolling or not; the bar is drawn over its right end only while there is something to scroll,
// and it moves with the list both ways.
TEST(ScrolledContent, UnderTheBarTheContentSpansTheWholeWidth) {
    std::unique_ptr<QScrollArea> scroll(ui::glassScrollArea(nullptr));
    scroll->setAttribute(Qt::WA_DontShowOnScreen);
    scroll->viewport()->setAutoFillBackground(false);
    auto* content = new QWidget;
    auto* layout = new QVBoxLayout(content);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    const auto addRow = [&] {
        auto* row = new QWidget;
        row->setFixedHeight(kRowHeight);
        layout->insertWidget(layout->count() - 1, row);
        return row;
    };
    // A text that wraps, as every list has: the list is as tall as its rows at its width.
    auto* first = new QLabel(QStringLiteral("Rows below"));
    first->setWordWrap(true);
    first->setFixedHeight(kRowHeight);
    layout->addWidget(first);
    // Spare height stays below the rows.
    layout->addStretch(1);
    ui::setScrolledContentUnderBar(scroll.get(), content);
    content->setAutoFillBackground(false);
    scroll->resize(400, kRowHeight * 3);
    scroll->show();
    settle();
    const int room = ui::scrollBarRoom(scroll.get());
    ASSERT_GT(room, 0);
    // The bar as drawn: a shown bar of the area's, at its right edge, or none.
    const auto drawnBar = [&]() -> QScrollBar* {
        for (auto* bar : scroll->findChildren<QScrollBar*>())
            if (bar->orientation() == Qt::Vertical && bar->isVisibleTo(scroll.get())) return bar;
        return nullptr;
    };
    const QRect whole(0, 0, 400, kRowHeight);
    EXPECT_EQ(QRect(first->mapTo(scroll.get(), QPoint()), first->size()), whole);
    EXPECT_EQ(drawnBar(), nullptr) << "nothing to scroll, no bar";

    for (int i = 0; i < 5; ++i) addRow();
    settle();
    QScrollBar* own = scroll->verticalScrollBar();
    ASSERT_EQ(own->maximum(), kRowHeight * 3);
    EXPECT_EQ(QRect(first->mapTo(scroll.get(), QPoint()), first->size()), whole);
    QScrollBar* bar = drawnBar();
    ASSERT_NE(bar, nullptr);
    EXPECT_EQ(bar->geometry(), QRect(400 - room, 0, room, kRowHeight * 3));
    EXPECT_EQ(bar->maximum(), own->maximum());
    EXPECT_EQ(bar->pageStep(), kRowHeight * 3);

    bar->setValue(kRowHeight);
    EXPECT_EQ(first->mapTo(scroll.get(), QPoint()).y(), -kRowHeight);
    own->setValue(kRowHeight * 2);
    EXPECT_EQ(bar->value(), kRowHeight * 2);

    while (layout->count() > 2) delete layout->itemAt(layout->count() - 2)->widget();
    settle();
    EXPECT_EQ(own->maximum(), 0);
    EXPECT_EQ(drawnBar(), nullptr);
    EXPECT_EQ(QRect(first->mapTo(scroll.get(), QPoint()), first->size()), whole);
}

}  // namespace
