// A list's rows across new values: the widget of every id that stays is kept (and told its new
// item), new ids get a widget, gone ids lose theirs, and only a changed order moves rows.
#include "QuilKit/UI/Look/QuilKeyedRows.h"

#include <QApplication>
#include <QLabel>
#include <QPointer>
#include <QVBoxLayout>
#include <gtest/gtest.h>

#include <map>
#include <string>
#include <vector>

using namespace quil;

namespace {

struct Item {
    int id;
    std::string text;
};

class KeyedRows : public testing::Test {
protected:
    KeyedRows() : layout(new QVBoxLayout(&host)) {
        // A header that is not a row: the rows start after it.
        layout->addWidget(new QLabel(QStringLiteral("header")));
        host.setAttribute(Qt::WA_DontShowOnScreen);
        host.show();
    }

    bool sync(const std::vector<Item>& items) {
        return rows.sync(
            items, [](const Item& item) { return item.id; },
            [this](const Item& item) {
                ++made;
                return new QLabel(QString::fromStdString(item.text));
            },
            [](QLabel* row, const Item& item) { row->setText(QString::fromStdString(item.text)); });
    }

    // The texts of the rows in the layout's order, after the header.
    std::vector<std::string> shown() const {
        std::vector<std::string> texts;
        for (int i = 1; i < layout->count(); ++i)
            texts.push_back(static_cast<QLabel*>(layout->itemAt(i)->widget())->text().toStdString());
        return texts;
    }

    QWidget host;
    QVBoxLayout* layout;
    QuilKeyedRows<int, QLabel, QVBoxLayout> rows{layout, 1};
    int made = 0;
};

TEST_F(KeyedRows, KeptIdsKeepTheirWidgetAndTakeTheNewValues) {
    EXPECT_TRUE(sync({{1, "a"}, {2, "b"}, {3, "c"}}));
    QPointer<QLabel> first = rows.row(1), second = rows.row(2), third = rows.row(3);
    ASSERT_TRUE(first && second && third);

    // New values for the same ids: no row made, moved or removed.
    EXPECT_FALSE(sync({{1, "a2"}, {2, "b2"}, {3, "c2"}}));
    EXPECT_EQ(made, 3);
    EXPECT_EQ(rows.row(1), first);
    EXPECT_EQ(shown(), (std::vector<std::string>{"a2", "b2", "c2"}));

    // One id goes, one comes, two swap places.
    EXPECT_TRUE(sync({{3, "c3"}, {4, "d"}, {1, "a3"}}));
    QApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_EQ(made, 4);
    EXPECT_FALSE(second) << "the row of a gone id is deleted";
    EXPECT_EQ(rows.row(1), first);
    EXPECT_EQ(rows.row(3), third);
    EXPECT_EQ(rows.row(2), nullptr);
    EXPECT_EQ(shown(), (std::vector<std::string>{"c3", "d", "a3"}));
    EXPECT_TRUE(rows.row(4)->isVisible());

    // An id listed twice gets one row, at its first place.
    EXPECT_TRUE(sync({{1, "a4"}, {1, "again"}}));
    EXPECT_EQ(shown(), (std::vector<std::string>{"a4"}));
    EXPECT_EQ(rows.size(), 1U);

    EXPECT_TRUE(sync({}));
    EXPECT_TRUE(rows.empty());
    EXPECT_EQ(shown(), std::vector<std::string>{});
}

// A widget hidden before its parent was first shown stays hidden when the parent shows; one already
// in the state asked for is left alone.
TEST(SetShown, FollowsTheAskedStateWhateverTheParentDid) {
    QWidget parent;
    parent.setAttribute(Qt::WA_DontShowOnScreen);
    auto* hidden = new QLabel(&parent);
    auto* shownChild = new QLabel(&parent);
    ui::setShown(hidden, false);
    ui::setShown(shownChild, true);
    parent.show();
    EXPECT_FALSE(hidden->isVisible());
    EXPECT_TRUE(shownChild->isVisible());

    ui::setShown(hidden, true);
    ui::setShown(shownChild, false);
    EXPECT_TRUE(hidden->isVisible());
    EXPECT_FALSE(shownChild->isVisible());
}

}  // namespace
