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

// setShown follows the state asked for, however the widget came to read as hidden or shown. A
// widget reads as hidden, though nobody hid it, while it has no parent yet and right after it joins
// a visible layout (which then shows it on its next pass): hiding it must still hold. One already
// in the asked state by hand is left alone.
TEST(SetShown, FollowsTheAskedStateWhateverTheParentDid) {
    enum class Joins { beforeItsParentShows, afterBeingHiddenAlone, rightBeforeBeingHidden };
    struct Case {
        const char* what;
        Joins joins;
        bool shown;
    } cases[] = {
        {"made in a parent not shown yet, hidden", Joins::beforeItsParentShows, false},
        {"made in a parent not shown yet, shown", Joins::beforeItsParentShows, true},
        {"hidden before it joins a layout", Joins::afterBeingHiddenAlone, false},
        {"shown before it joins a layout", Joins::afterBeingHiddenAlone, true},
        {"hidden right after it joins a visible layout", Joins::rightBeforeBeingHidden, false},
        {"shown right after it joins a visible layout", Joins::rightBeforeBeingHidden, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        QWidget parent;
        parent.setAttribute(Qt::WA_DontShowOnScreen);
        auto* layout = new QVBoxLayout(&parent);
        QWidget* child = nullptr;
        switch (c.joins) {
            case Joins::beforeItsParentShows:
                child = new QLabel(&parent);
                ui::setShown(child, c.shown);
                layout->addWidget(child);
                parent.show();
                break;
            case Joins::afterBeingHiddenAlone:
                child = new QLabel;
                ASSERT_TRUE(child->isHidden()) << "a widget without a parent reads as hidden";
                ui::setShown(child, c.shown);
                layout->addWidget(child);
                parent.show();
                break;
            case Joins::rightBeforeBeingHidden:
                parent.show();
                child = new QLabel;
                layout->addWidget(child);
                ASSERT_TRUE(child->isHidden()) << "a widget just added to a visible layout reads as hidden";
                ui::setShown(child, c.shown);
                break;
        }
        // The layout's pending pass, which shows a child nobody hid.
        QApplication::processEvents();
        QApplication::sendPostedEvents();
        EXPECT_EQ(child->isVisible(), c.shown);

        // And back, twice: the second call finds the widget as asked and leaves it alone.
        for (int round = 0; round < 2; ++round) {
            ui::setShown(child, !c.shown);
            QApplication::processEvents();
            EXPECT_EQ(child->isVisible(), !c.shown);
        }
        ui::setShown(child, c.shown);
        QApplication::processEvents();
        EXPECT_EQ(child->isVisible(), c.shown);
    }
}

}  // namespace
