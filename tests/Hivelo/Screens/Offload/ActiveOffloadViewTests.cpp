// The offload tab on a scripted model: what each control writes or calls, with which figures,
// and what the cards show for the results that matter.
#include "Hivelo/Screens/Shared/FakeStudioScreenModel.h"
#include "OffloadBudgetGalleryScenes.h"

#include "Hivelo/Screens/Offload/ActiveOffloadView.h"
#include "Hivelo/Screens/Offload/OffloadTabFigures.h"
#include "Hivelo/Screens/Shared/OverviewActionParts.h"
#include "Hivelo/Screens/Shared/RAMColorSemantics.h"
#include "QuilKit/Foundation/QuilGlassTokens.h"
#include "QuilKit/UI/Look/QuilButton.h"
#include "QuilKit/UI/Suite/QuilOffloadProgressBanner.h"
#include "QuilKit/UI/Look/QuilUIPort.h"

#include <gtest/gtest.h>
#include <QApplication>
#include <QLabel>
#include <QScrollBar>
#include <QSlider>
#include <QSpontaneKeyEvent>
#include <QWheelEvent>

#include <set>

namespace {

using namespace hivelo;
using screenstest::FakeStudioScreenModel;
using T = quil::QuilGlassTokens;
using Calls = std::vector<std::string>;

class OffloadTab : public testing::Test {
protected:
    void SetUp() override { screensgallery::fillOffloadFixture(model, quil::QuilLanguage::en); }
    static void settle() { QApplication::processEvents(); }

    std::vector<bool> chipStates(const OffloadEngineCard& card) const {
        std::vector<bool> lit;
        for (auto* chip : card.presetChips()) lit.push_back(isActiveGlassButton(chip));
        return lit;
    }

    FakeStudioScreenModel model;
};

TEST_F(OffloadTab, ModeCardSelectsTheModeThenItsDefaultBudget) {
    OffloadEngineCard card(model);
    ASSERT_EQ(card.modeCards().size(), 3u);
    const struct {
        int index;
        const char* mode;
        const char* budget;
    } cases[] = {
        {0, "gentleFreeze", "1024"},
        {2, "deepSwapOffload", "8192"},
        // The selected mode again still resets the budget to its default.
        {2, "deepSwapOffload", "8192"},
        {1, "balancedPulse", "4096"},
    };
    for (const auto& c : cases) {
        model.offloadTargetValue = 12'288;
        model.calls.clear();
        card.modeCards()[static_cast<std::size_t>(c.index)]->click();
        EXPECT_EQ(model.calls, (Calls{std::string("setSelectedOffloadMode:") + c.mode,
                                      std::string("setCustomOffloadTargetMB:") + c.budget}));
        settle();
        for (int i = 0; i < 3; ++i) EXPECT_EQ(card.modeCards()[static_cast<std::size_t>(i)]->isChecked(), i == c.index);
    }
}

TEST_F(OffloadTab, ChipIsLitOnlyForTheShownBudgetInWholeMiB) {
    const struct {
        std::int64_t maxWaveMB;
        double storedMB;
        std::vector<bool> lit;  // chips 1, 2, 4, 8, 16 GiB
    } cases[] = {
        {24'576, 8'192, {false, false, false, true, false}},
        {24'576, 8'191.5, {false, false, false, true, false}},  // halves away from zero
        {24'576, 8'191.4, {false, false, false, false, false}},
        {24'576, 5'120, {false, false, false, false, false}},  // a slider budget no chip has
        // Chips above the adaptive maximum stand for the maximum, so 16 GiB lights at 12 GiB.
        {12'288, 20'000, {false, false, false, false, true}},
        // Below 2048 the ceiling stays 2048, which no clamped chip reaches.
        {1'536, 4'096, {false, false, false, false, false}},
        {1'536, 1'536, {false, true, true, true, true}},
    };
    for (const auto& c : cases) {
        model.limitsValue.maxOffloadWaveMB = c.maxWaveMB;
        model.offloadTargetValue = c.storedMB;
        OffloadEngineCard card(model);
        EXPECT_EQ(chipStates(card), c.lit) << c.maxWaveMB << " " << c.storedMB;
    }
}

TEST_F(OffloadTab, ChipSetsItsSizeClampedToTheCeiling) {
    model.limitsValue.maxOffloadWaveMB = 6'144;
    OffloadEngineCard card(model);
    card.presetChips()[2]->click();  // 4 GiB
    card.presetChips()[4]->click();  // 16 GiB, above the ceiling
    EXPECT_EQ(model.calls, (Calls{"setCustomOffloadTargetMB:4096", "setCustomOffloadTargetMB:6144"}));
    settle();
    // Both chips at or above the ceiling now stand for the budget shown.
    EXPECT_EQ(chipStates(card), (std::vector<bool>{false, false, false, true, true}));
    EXPECT_EQ(card.waveValue()->text(), "6 GB / 6 GB");
}

TEST_F(OffloadTab, BudgetAboveTheCeilingIsShownAndStartedAsTheCeiling) {
    const struct {
        std::int64_t maxWaveMB;
        double storedMB;
        const char* valueText;
        int sliderValue;
        const char* started;
    } cases[] = {
        {24'576, 8'192, "8 GB / 24 GB", 8'192, "runOffload:balancedPulse:8192"},
        {3'072, 8'192, "3 GB / 3 GB", 3'072, "runOffload:balancedPulse:3072"},
        // The ceiling is never below 2048, whatever the adaptive maximum.
        {1'000, 4'096, "2 GB / 1000 MB", 2'048, "runOffload:balancedPulse:2048"},
        {24'576, 4'096.5, "4 GB / 24 GB", 4'097, "runOffload:balancedPulse:4097"},
        {24'576, 1'536.49, "1.5 GB / 24 GB", 1'536, "runOffload:balancedPulse:1536"},
    };
    for (const auto& c : cases) {
        model.limitsValue.maxOffloadWaveMB = c.maxWaveMB;
        model.offloadTargetValue = c.storedMB;
        model.calls.clear();
        OffloadEngineCard card(model);
        EXPECT_EQ(card.waveValue()->text(), c.valueText);
        EXPECT_EQ(card.slider()->maximum(), std::max<int>(2'048, static_cast<int>(c.maxWaveMB)));
        EXPECT_EQ(card.slider()->value(), c.sliderValue);
        ASSERT_TRUE(card.startButton());
        card.startButton()->click();
        EXPECT_EQ(model.calls, Calls{c.started});
        // Showing and starting leave the stored budget alone.
        EXPECT_EQ(model.offloadTargetValue, c.storedMB);
    }
}

TEST_F(OffloadTab, SliderWritesWholeStepsWithinItsRange) {
    OffloadEngineCard card(model);
    EXPECT_EQ(card.slider()->minimum(), 512);
    card.slider()->setValue(5'000);
    card.slider()->setValue(24'576);
    card.slider()->setValue(600);
    EXPECT_EQ(model.calls, (Calls{"setCustomOffloadTargetMB:5120", "setCustomOffloadTargetMB:24576",
                                  "setCustomOffloadTargetMB:512"}));
    settle();
    EXPECT_EQ(card.waveValue()->text(), "512 MB / 24 GB");
}

TEST_F(OffloadTab, BannerReplacesTheRunControlsOnlyWhileAWaveRuns) {
    const quil::HiveloOffloadLiveProgress progress({}, true, false, 1, 4, 0.3, "Wave", "Dalga", "", "", 1, 2, {},
                                                   "normal");
    const struct {
        bool hasBanner;
        bool offloading;
        bool showsBanner;
    } cases[] = {{true, true, true}, {true, false, false}, {false, true, false}, {false, false, false}};
    for (const auto& c : cases) {
        model.bannerValue = c.hasBanner ? std::optional(progress) : std::nullopt;
        model.offloadingValue = c.offloading;
        OffloadEngineCard card(model);
        EXPECT_EQ(card.banner() != nullptr, c.showsBanner);
        EXPECT_EQ(card.startButton() != nullptr, !c.showsBanner);
    }

    model.bannerValue = progress;
    model.offloadingValue = true;
    OffloadEngineCard card(model);
    model.calls.clear();
    auto* cancel = card.banner()->findChild<quil::QuilButton*>();
    ASSERT_TRUE(cancel && cancel->isVisibleTo(card.banner()));
    cancel->click();
    EXPECT_EQ(model.calls, Calls{"cancelOffload"});

    // While it runs, a mode still changes the next run's settings; the wave ends, the controls return.
    card.modeCards()[0]->click();
    EXPECT_EQ(model.calls.back(), "setCustomOffloadTargetMB:1024");
    model.offloadingValue = false;
    model.publish();
    settle();
    ASSERT_TRUE(card.startButton());
    EXPECT_FALSE(card.banner());
    EXPECT_EQ(card.freeRAMLabel()->text(), "Current Free RAM: 4.00 GB");
}

TEST_F(OffloadTab, DeltaFiguresAndColours) {
    const QColor success = quil::ui::color(T::success), warning = quil::ui::color(T::warning);
    const struct {
        std::int64_t freeBefore, freeAfter;
        const char* figure;
        QColor color;
    } cases[] = {
        {2'400'000'000, 3'600'000'000, "+1.20 GB", success},
        {2'400'000'000, 2'400'000'000, "0 B", success},
        {2'400'000'000, 2'250'000'000, "-150.0 MB", warning},
    };
    for (const auto& c : cases) {
        OffloadResult r = screensgallery::fixtureOffloadHistory(1).front();
        r.beforeFreeBytes = c.freeBefore;
        r.afterFreeBytes = c.freeAfter;
        model.offloadHistoryValue = {r};
        LatestOffloadResultCard card(model);
        ASSERT_EQ(card.figures().size(), 4u);
        EXPECT_EQ(card.figures()[0]->text(), c.figure);
        EXPECT_EQ(card.figureColors()[0], c.color);
        // The other boxes keep their category colours whatever the sign.
        EXPECT_EQ(card.figureColors()[1], quil::ui::color(RAMColorSemantics::compressedColor));
        EXPECT_EQ(card.figureColors()[2], quil::ui::color(RAMColorSemantics::swapColor));
        OffloadHistoryRow historyRow(r, quil::QuilLanguage::en);
        EXPECT_EQ(historyRow.figures()[0]->text(), std::string("RAM ") + c.figure);
        EXPECT_EQ(historyRow.figureColors()[0], c.color);
    }
}

TEST_F(OffloadTab, LatestResultBoxesAndGuardBadge) {
    auto history = screensgallery::fixtureOffloadHistory(2);
    model.offloadHistoryValue = history;
    {
        LatestOffloadResultCard card(model);
        std::vector<std::string> figures, lines;
        for (auto* f : card.figures()) figures.push_back(f->text());
        for (auto* l : card.lines()) lines.push_back(l->text());
        EXPECT_EQ(figures, (std::vector<std::string>{"+1.80 GB", "+650.0 MB", "+900.0 MB", "2"}));
        EXPECT_EQ(lines, (std::vector<std::string>{"2.40 GB → 4.20 GB", "2.20 GB → 2.85 GB",
                                                   "1.60 GB → 2.50 GB", "Slack, Spotify"}));
        ASSERT_TRUE(card.pressureGuardBadge());
        EXPECT_EQ(card.pressureGuardBadge()->text(), "Pressure Guard Triggered (Safe)");
    }
    // A run without frozen apps and without the guard: 0 over a dash, no badge.
    model.offloadHistoryValue = {history[1]};
    LatestOffloadResultCard card(model);
    EXPECT_EQ(card.figures()[3]->text(), "0");
    EXPECT_EQ(card.lines()[3]->text(), "—");
    EXPECT_FALSE(card.pressureGuardBadge());
}

TEST_F(OffloadTab, HistoryListsTheTwelveNewestAndCountsAll) {
    ActiveOffloadView view(model);
    EXPECT_FALSE(view.latestResultCard()->isVisibleTo(&view));
    EXPECT_EQ(view.historyCard()->countText()->text(), "0 runs");
    ASSERT_TRUE(view.historyCard()->emptyText());
    EXPECT_TRUE(view.historyCard()->rows().empty());

    model.offloadHistoryValue = screensgallery::fixtureOffloadHistory(13);
    model.publish();
    settle();
    EXPECT_TRUE(view.latestResultCard()->isVisibleTo(&view));
    EXPECT_EQ(view.historyCard()->countText()->text(), "13 runs");
    EXPECT_FALSE(view.historyCard()->emptyText());
    ASSERT_EQ(view.historyCard()->rows().size(), 12u);
    EXPECT_EQ(view.historyCard()->rows().front()->objectName(), "historyRow-run-1");
    EXPECT_EQ(view.historyCard()->rows().back()->objectName(), "historyRow-run-12");
    EXPECT_EQ(view.historyCard()->rows().front()->duration()->text(), "6.2s");
}

TEST_F(OffloadTab, HistoryRowTakesTwoLinesWhenNarrow) {
    const OffloadResult r = screensgallery::fixtureOffloadHistory(1).front();
    const auto shown = [](QWidget& w, int width) {
        w.setAttribute(Qt::WA_DontShowOnScreen);
        w.show();
        w.resize(width, w.heightForWidth(width));
        settle();
    };
    OffloadHistoryRow wide(r, quil::QuilLanguage::en);
    shown(wide, 900);
    EXPECT_TRUE(wide.isWide());
    OffloadHistoryRow narrow(r, quil::QuilLanguage::en);
    shown(narrow, 380);
    EXPECT_FALSE(narrow.isWide());
    EXPECT_GT(narrow.height(), wide.height());
    // Every piece stays inside the row.
    for (auto* piece : narrow.findChildren<QWidget*>()) EXPECT_TRUE(narrow.rect().contains(piece->geometry())) << piece->objectName().toStdString();
}

// On one line, the mode title's slot takes the room the row offers within 130 to 180 points, the
// same in every row whatever the title's length, so the RAM, Swap and Comp figures of every mode
// stand in columns, in both languages; at 690 the room left is under 180 and the durations differ
// in width ("6.2s", "22.8s").
TEST_F(OffloadTab, HistoryFiguresStandInColumnsWhateverTheModeTitle) {
    const struct {
        quil::QuilLanguage language;
        int tabWidth;
        bool fullSlot;
    } cases[] = {
        {quil::QuilLanguage::en, 1000, true},
        {quil::QuilLanguage::tr, 1000, true},
        {quil::QuilLanguage::en, 690, false},
        {quil::QuilLanguage::tr, 690, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(quil::rawValue(c.language)) + " at " + std::to_string(c.tabWidth));
        screensgallery::fillOffloadFixture(model, c.language);
        model.offloadHistoryValue = screensgallery::fixtureOffloadHistory(12);
        ActiveOffloadView view(model);
        view.setAttribute(Qt::WA_DontShowOnScreen);
        view.resize(c.tabWidth, 900);
        view.show();
        for (int i = 0; i < 10; ++i) settle();
        const auto rows = view.historyCard()->rows();
        ASSERT_EQ(rows.size(), 12u);
        const auto xOf = [&](const QWidget* w) { return w->mapTo(view.historyCard(), QPoint()).x(); };
        std::set<std::string> titles;
        // Per row: where the title, RAM, Swap and Comp begin.
        std::vector<std::vector<int>> places;
        for (OffloadHistoryRow* row : rows) {
            ASSERT_TRUE(row->isWide());
            titles.insert(row->title()->text());
            places.push_back({xOf(row->title())});
            for (auto* figure : row->figures()) places.back().push_back(xOf(figure));
        }
        EXPECT_EQ(titles.size(), 3u) << "a row of every mode";
        EXPECT_EQ(places, std::vector(places.size(), places.front()));
        const double slot = places.front()[1] - places.front()[0] - OffloadHistoryRow::kSpacing;
        if (c.fullSlot) {
            EXPECT_EQ(slot, OffloadHistoryRow::kModeMaxWidth);
        } else {
            EXPECT_GT(slot, OffloadHistoryRow::kModeMinWidth);
            EXPECT_LT(slot, OffloadHistoryRow::kModeMaxWidth);
        }
    }
}

// Scrolling the tab over the wave slider, a chip or a mode card scrolls the tab and changes no
// setting; the slider takes the wheel once the user has given it focus.
TEST_F(OffloadTab, TheWheelOverAControlScrollsThePageAndChangesNoSetting) {
    model.offloadHistoryValue = screensgallery::fixtureOffloadHistory(13);
    ActiveOffloadView view(model);
    view.setAttribute(Qt::WA_DontShowOnScreen);
    view.resize(900, 400);
    view.show();
    for (int i = 0; i < 30; ++i) settle();
    auto* engine = view.engineCard();
    for (QWidget* control : {static_cast<QWidget*>(engine->slider()), static_cast<QWidget*>(engine->presetChips()[2]),
                             static_cast<QWidget*>(engine->modeCards()[0])}) {
        view.verticalScrollBar()->setValue(0);
        settle();
        const QPointF at = QRectF(control->rect()).center();
        QWheelEvent event(at, control->mapToGlobal(at), QPoint(), QPoint(0, -120), Qt::NoButton, Qt::NoModifier,
                          Qt::NoScrollPhase, false);
        // As the window system delivers it (sendEvent would drop the mark): unhandled, it goes up to
        // the parents.
        QSpontaneKeyEvent::setSpontaneous(&event);
        QApplication::instance()->notify(control, &event);
        settle();
        EXPECT_GT(view.verticalScrollBar()->value(), 0) << control->metaObject()->className();
    }
    EXPECT_TRUE(model.calls.empty()) << testing::PrintToString(model.calls);

    QApplication::setActiveWindow(&view);
    engine->slider()->setFocus(Qt::TabFocusReason);
    settle();
    ASSERT_TRUE(engine->slider()->hasFocus());
    const QPointF at = QRectF(engine->slider()->rect()).center();
    QWheelEvent event(at, engine->slider()->mapToGlobal(at), QPoint(), QPoint(0, 120), Qt::NoButton, Qt::NoModifier,
                      Qt::NoScrollPhase, false);
    // As the window system delivers it (sendEvent would drop the mark): unhandled, it goes up to
    // the parents.
    QSpontaneKeyEvent::setSpontaneous(&event);
    QApplication::instance()->notify(engine->slider(), &event);
    settle();
    ASSERT_EQ(model.calls.size(), 1u);
    EXPECT_EQ(model.calls.front().rfind("setCustomOffloadTargetMB:", 0), 0u);
}

TEST_F(OffloadTab, ThePageScrollsNoFurtherThanItsLastCard) {
    model.offloadHistoryValue = screensgallery::fixtureOffloadHistory(13);
    for (int width : {1000, 560}) {
        ActiveOffloadView view(model);
        view.setAttribute(Qt::WA_DontShowOnScreen);
        view.resize(width, 500);
        view.show();
        for (int i = 0; i < 30; ++i) settle();
        const int end = view.historyCard()->geometry().bottom() + 1 + static_cast<int>(ActiveOffloadView::kInset);
        EXPECT_EQ(view.verticalScrollBar()->maximum() + view.viewport()->height(), end) << width;
    }
}

// The three mode cards share the whole row from the start. The first run brings its result card,
// a history row and, on a short page, the page's scroll bar; the cards then stand where they stood.
TEST_F(OffloadTab, ModeCardsFillTheRowBeforeAndAfterTheFirstRun) {
    // A height of 0: just tall enough for the page before the run.
    struct Case {
        const char* what;
        int width, height;
    } cases[] = {
        {"the default window's width, the scroll bar coming with the run", 987, 0},
        {"a wide, tall window", 1500, 1400},
        {"the smallest window", 663, 530},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        model.offloadHistoryValue.clear();
        ActiveOffloadView view(model);
        view.setAttribute(Qt::WA_DontShowOnScreen);
        view.resize(c.width, c.height > 0 ? c.height : 300);
        view.show();
        for (int i = 0; i < 30; ++i) settle();
        if (c.height == 0) {
            view.resize(c.width, view.height() + view.verticalScrollBar()->maximum() + 2);
            for (int i = 0; i < 30; ++i) settle();
            ASSERT_EQ(view.verticalScrollBar()->maximum(), 0);
        }
        auto* grid = view.findChild<QWidget*>(QStringLiteral("modeGrid"));
        ASSERT_NE(grid, nullptr);
        const auto& cards = view.engineCard()->modeCards();
        struct Seen {
            int gridWidth;
            std::vector<QRect> cards;
        };
        const auto measure = [&] {
            Seen seen{grid->width(), {}};
            for (QAbstractButton* card : cards) seen.cards.push_back(card->geometry());
            return seen;
        };
        // The cards of the first row run from the grid's leading edge to its trailing one, all as
        // wide as each other.
        const auto expectFilled = [&](const Seen& seen, const char* when) {
            SCOPED_TRACE(when);
            int lastInRow = 0;
            for (std::size_t i = 1; i < seen.cards.size(); ++i)
                if (seen.cards[i].y() == seen.cards.front().y()) lastInRow = static_cast<int>(i);
            EXPECT_EQ(seen.cards.front().x(), 0);
            EXPECT_NEAR(seen.cards[static_cast<std::size_t>(lastInRow)].right() + 1, seen.gridWidth, 1);
            for (const QRect& card : seen.cards) EXPECT_NEAR(card.width(), seen.cards.front().width(), 1);
        };
        const Seen before = measure();
        expectFilled(before, "before the first run");

        model.offloadHistoryValue = screensgallery::fixtureOffloadHistory(1);
        model.publish();
        for (int i = 0; i < 30; ++i) settle();
        ASSERT_NE(view.latestResultCard(), nullptr);
        ASSERT_TRUE(view.latestResultCard()->isVisible());
        const Seen after = measure();
        expectFilled(after, "after the first run");
        if (c.height == 0) {
            EXPECT_GT(view.verticalScrollBar()->maximum(), 0) << "the run brought the scroll bar";
        }
        EXPECT_EQ(after.gridWidth, before.gridWidth);
        EXPECT_EQ(after.cards, before.cards);
    }
}

}  // namespace
