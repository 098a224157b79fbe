// The shared labels and self-arranging rows measure once and keep what they measured: a figure of
// the same width must only repaint, and a kept height must follow a child that changed.
#include "Hivelo/Screens/Shared/OverviewCardParts.h"
#include "Hivelo/Screens/Shared/TickHarness.h"

#include "QuilKit/UI/Look/QuilUIPort.h"

#include <gtest/gtest.h>

#include <memory>

namespace {

using namespace hivelo;

QFont figureFont() { return quil::ui::font(11.5, quil::QuilFontWeight::semibold, quil::QuilFontDesign::monospaced); }

TEST(SymbolTextFigures, RelayoutOnlyWhenTheWidthChanges) {
    struct Case {
        const char* name;
        const char* next;
        bool relayout;
    };
    const Case cases[] = {
        {"same digits count", "45.6 GB", false},
        {"longer figure", "145.6 GB", true},
        {"shorter figure", "5.6 GB", true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        QWidget host;
        host.setAttribute(Qt::WA_DontShowOnScreen);
        auto* text = new SymbolText({}, "12.3 GB", figureFont(), Qt::black, &host);
        host.resize(300, 40);
        host.show();
        screenstest::settle();
        screenstest::WidgetChurn churn;
        text->setText(c.next);
        screenstest::settle();
        EXPECT_EQ(churn.layoutRequests > 0, c.relayout);
        EXPECT_GT(churn.paints, 0);
        EXPECT_EQ(text->sizeHint().width() != SymbolText({}, "12.3 GB", figureFont(), Qt::black).sizeHint().width(),
                  c.relayout);
    }
}

// A grid of one row that stacks when its texts no longer fit side by side: the grid's height for
// a width must change with the text, and with the row hidden or shown again.
TEST(SelfArrangingHeights, FollowAChildThatChanged) {
    QWidget window;
    window.setAttribute(Qt::WA_DontShowOnScreen);
    auto* leading = new SymbolText({}, "Swap", figureFont(), Qt::black);
    auto* trailing = new SymbolText({}, "1 GB", figureFont(), Qt::black);
    auto* row = new RowOrColumn(leading, trailing, 8, 4);
    auto* grid = AdaptiveGrid::fixed(1, 0, 0, Qt::AlignTop);
    grid->addCell(row);
    grid->setParent(&window);
    grid->setGeometry(0, 0, 200, 100);
    window.resize(200, 100);
    window.show();
    screenstest::settle();
    const int side = grid->heightForWidth(200);
    ASSERT_FALSE(row->isStacked());

    leading->setText("Swap used by every process of this machine");
    screenstest::settle();
    EXPECT_TRUE(row->isStacked());
    const int stacked = grid->heightForWidth(200);
    EXPECT_GT(stacked, side);

    leading->setText("Swap");
    screenstest::settle();
    EXPECT_EQ(grid->heightForWidth(200), side);

    row->hide();
    screenstest::settle();
    EXPECT_EQ(grid->heightForWidth(200), 0);
    row->show();
    screenstest::settle();
    EXPECT_EQ(grid->heightForWidth(200), side);

    // Changed while the grid is not visible: the height is right once it is shown again.
    window.hide();
    trailing->setText("a trailing text far too wide to sit beside the leading one");
    window.show();
    screenstest::settle();
    EXPECT_GT(grid->heightForWidth(200), side);
}

}  // namespace
