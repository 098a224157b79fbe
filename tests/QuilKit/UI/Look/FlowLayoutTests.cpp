/*
 * Checks QuilFlowLayout's static measure and place functions against tables, then the layout on
 * real widgets in both directions. measure gives the size a flow needs for a width offer; place
 * gives each item's top-left corner within bounds. These tests use a spacing of 8 and a line
 * spacing of 6.
 */
#include "QuilKit/UI/Look/QuilFlowLayout.h"

#include <QWidget>
#include <gtest/gtest.h>
#include <limits>

using namespace quil;

namespace {

std::vector<QSizeF> three40x20() { return {{40, 20}, {40, 20}, {40, 20}}; }

}  // namespace

TEST(FlowLayout, MeasureTable) {
    const double inf = std::numeric_limits<double>::infinity();
    struct Row {
        const char* what;
        std::vector<QSizeF> sizes;
        std::optional<double> width;
        QSizeF expected;
    } rows[] = {
        {"two rows at 100", three40x20(), 100, {100, 46}},
        {"unspecified: one row without trailing spacing", three40x20(), std::nullopt, {136, 20}},
        {"infinite counts as unspecified", three40x20(), inf, {136, 20}},
        {"exactly fitting row stays one row", {{40, 20}, {40, 20}}, 88, {88, 20}},
        {"reported width is the offer, not the content", {{10, 12}}, 300, {300, 12}},
        {"wide item alone on its row", {{150, 30}, {40, 20}}, 100, {100, 56}},
        {"zero width puts every item on a row of its own", three40x20(), 0, {0, 72}},
        {"empty flow with a width", {}, 120, {120, 0}},
        {"empty flow without one", {}, std::nullopt, {0, 0}},
        {"rows as tall as their tallest item", {{40, 10}, {40, 30}, {40, 16}}, 90, {90, 52}},
        {"0.3 pt overshoot wraps when measured", {{50, 20}, {50.3, 20}}, 100, {100, 46}},
    };
    for (const auto& row : rows) {
        const QSizeF got = QuilFlowLayout::measure(row.sizes, row.width, 8, 6);
        EXPECT_DOUBLE_EQ(got.width(), row.expected.width()) << row.what;
        EXPECT_DOUBLE_EQ(got.height(), row.expected.height()) << row.what;
    }
    // The 0.3 pt case with no spacing at all: 50 + 50.3 against 100.
    EXPECT_DOUBLE_EQ(QuilFlowLayout::measure({{50, 20}, {50.3, 20}}, 100, 0, 6).height(), 46);
}

// The first row starts at the bounds' corner (10, 5), and the next item goes to 10 + 40 + 8 = 58.
// The third wraps to y 5 + 20 + 6 = 31. With zero-width bounds each item gets its own row, 20 + 6
// = 26 apart.
TEST(FlowLayout, PlaceTable) {
    struct Row {
        const char* what;
        QRectF bounds;
        std::vector<QSizeF> sizes;
        double spacing;
        std::vector<QPointF> expected;
    } rows[] = {
        {"rows from the bounds' corner", {10, 5, 100, 80}, three40x20(), 8, {{10, 5}, {58, 5}, {10, 31}}},
        {"0.3 pt overshoot stays on the row", {0, 0, 100, 50}, {{50, 20}, {50.3, 20}}, 0, {{0, 0}, {50, 0}}},
        {"0.6 pt overshoot wraps", {0, 0, 100, 50}, {{50, 20}, {50.6, 20}}, 0, {{0, 0}, {0, 26}}},
        {"wide item at the leading edge, next one below", {0, 0, 100, 50}, {{150, 30}, {40, 20}}, 8, {{0, 0}, {0, 36}}},
        {"zero-width bounds", {4, 4, 0, 0}, three40x20(), 8, {{4, 4}, {4, 30}, {4, 56}}},
        {"nothing to place", {0, 0, 100, 100}, {}, 8, {}},
    };
    for (const auto& row : rows)
        EXPECT_EQ(QuilFlowLayout::place(row.bounds, row.sizes, row.spacing, 6), row.expected) << row.what;
}

namespace {

// A widget whose size hint is fixed, so the layout's results depend only on the given sizes.
class FixedWidget : public QWidget {
public:
    explicit FixedWidget(QSize size) : size_(size) {}
    QSize sizeHint() const override { return size_; }

private:
    QSize size_;
};

}  // namespace

// Heights are 20, 21 and 22. At width 100 the third item wraps, so heightForWidth is 21 + 6 + 22 =
// 49, and without a width the hint is one row, 136 wide and 22 tall. Right to left mirrors x
// inside the 100-wide rect: 100 − 40 = 60 and 100 − 48 − 40 = 12. The second row starts at 21 + 6
// = 27.
TEST(FlowLayout, PlacesWidgetsAtTheirHintsAndMirrorsRightToLeft) {
    for (Qt::LayoutDirection direction : {Qt::LeftToRight, Qt::RightToLeft}) {
        QWidget host;
        host.setLayoutDirection(direction);
        auto* flow = new QuilFlowLayout(8, 6, &host);
        std::vector<QWidget*> items;
        for (int i = 0; i < 3; ++i) {
            items.push_back(new FixedWidget(QSize(40, 20 + i)));
            flow->addWidget(items.back());
        }
        EXPECT_TRUE(flow->hasHeightForWidth());
        EXPECT_EQ(flow->heightForWidth(100), 21 + 6 + 22);
        EXPECT_EQ(flow->sizeHint(), QSize(136, 22));
        flow->setGeometry(QRect(0, 0, 100, 60));
        const bool rtl = direction == Qt::RightToLeft;
        EXPECT_EQ(items[0]->geometry(), QRect(rtl ? 60 : 0, 0, 40, 20));
        EXPECT_EQ(items[1]->geometry(), QRect(rtl ? 12 : 48, 0, 40, 21));
        EXPECT_EQ(items[2]->geometry(), QRect(rtl ? 60 : 0, 27, 40, 22));
    }
}
