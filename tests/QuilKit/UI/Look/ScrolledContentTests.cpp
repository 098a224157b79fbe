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

}  // namespace
