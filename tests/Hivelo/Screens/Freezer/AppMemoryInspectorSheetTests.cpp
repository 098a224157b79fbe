// The app memory inspector on a scripted model: budget presets write the shown rule and the
// highlight follows, Remove Limit, every way of closing, the chart's floor and the empty state.
#include "AppFreezerGalleryScenes.h"
#include "Hivelo/Screens/Shared/FakeStudioScreenModel.h"

#include "Hivelo/Screens/Freezer/AppMemoryInspectorSheet.h"
#include "Hivelo/Screens/Shared/OverviewActionParts.h"
#include "Hivelo/Screens/Charts/RAMChartsAndGauges.h"
#include "QuilKit/UI/Look/QuilButton.h"

#include <gtest/gtest.h>
#include <QApplication>
#include <QScrollArea>
#include <QScrollBar>
#include <QTest>
#include <QSpontaneKeyEvent>
#include <QWheelEvent>

#include <algorithm>
#include <chrono>

namespace {

using namespace hivelo;
using screenstest::FakeStudioScreenModel;

// The shown widget of that name under `root`, or null.
template <class W = QWidget>
W* shown(const QWidget& root, const QString& name) {
    for (auto* widget : root.findChildren<W*>(name))
        if (widget->isVisibleTo(&root)) return widget;
    return nullptr;
}

class AppMemoryInspector : public testing::Test {
protected:
    void SetUp() override {
        screensgallery::fillFreezerFixture(model, quil::QuilLanguage::en);
        model.inspectedIDValue = "com.slack.Slack";
    }
    static void settle() { QApplication::processEvents(); }
    quil::QuilButton* button(const AppMemoryInspectorSheet& sheet, const QString& name) {
        return sheet.findChild<quil::QuilButton*>(name);
    }
    // The presets drawn highlighted, in MiB.
    std::vector<int> activePresets(const AppMemoryInspectorSheet& sheet) {
        std::vector<int> out;
        for (int mb : {1024, 2048, 4096, 8192}) {
            auto* preset = button(sheet, "preset-" + QString::number(mb));
            EXPECT_TRUE(preset) << mb;
            if (preset && isActiveGlassButton(preset)) out.push_back(mb);
        }
        return out;
    }
    static std::vector<AppMemorySamplePoint> samples(std::vector<std::int64_t> mebibytes) {
        std::vector<AppMemorySamplePoint> out;
        for (std::size_t i = 0; i < mebibytes.size(); ++i) {
            AppMemorySamplePoint point;
            point.id = point.timestamp = std::chrono::system_clock::time_point(std::chrono::seconds(10 * i));
            point.bytes = mebibytes[i] * 1'048'576;
            out.push_back(point);
        }
        return out;
    }

    FakeStudioScreenModel model;
};

TEST_F(AppMemoryInspector, PresetsUpdateTheShownRuleAndTheHighlightFollows) {
    AppMemoryInspectorSheet sheet(model);
    EXPECT_EQ(activePresets(sheet), (std::vector<int>{4096}));
    EXPECT_EQ(button(sheet, "preset-4096")->text().toStdString(), "Cap 4 GB");
    EXPECT_EQ(sheet.findChild<SymbolText*>("activeRule")->text(), "Active: \u2264 4 GB (Alert Only)");

    QTest::mouseClick(button(sheet, "preset-2048"), Qt::LeftButton);
    settle();
    EXPECT_EQ(model.calls, (std::vector<std::string>{"upsertBudgetRule:com.slack.Slack:Slack:2048:alertOnly"}));
    ASSERT_EQ(model.configValue.appBudgetRules.size(), 1u);
    EXPECT_EQ(activePresets(sheet), (std::vector<int>{2048}));

    // A rule of a size no preset has highlights none.
    model.configValue.appBudgetRules[0].maxMemoryMB = 3000;
    model.publish();
    settle();
    EXPECT_TRUE(activePresets(sheet).empty());

    // Remove Limit takes the rule away, and with it the button, the highlight and the header text.
    model.calls.clear();
    QTest::mouseClick(button(sheet, "removeLimit"), Qt::LeftButton);
    settle();
    EXPECT_EQ(model.calls, (std::vector<std::string>{"removeBudgetRule:rule-slack"}));
    EXPECT_EQ(shown(sheet, "removeLimit"), nullptr);
    EXPECT_EQ(shown(sheet, "activeRule"), nullptr);
}

TEST_F(AppMemoryInspector, ARuleFoundByNameIsUpdatedNotDoubledAndBrowsersFreezeTabs) {
    // Stored under another id with the name in other letter case.
    model.configValue.appBudgetRules[0].groupID = "slack-old";
    model.configValue.appBudgetRules[0].displayName = "SLACK";
    AppMemoryInspectorSheet sheet(model);
    EXPECT_EQ(activePresets(sheet), (std::vector<int>{4096}));
    QTest::mouseClick(button(sheet, "preset-8192"), Qt::LeftButton);
    ASSERT_EQ(model.configValue.appBudgetRules.size(), 1u);
    EXPECT_EQ(model.configValue.appBudgetRules[0].groupID, "slack-old");
    EXPECT_EQ(model.configValue.appBudgetRules[0].maxMemoryMB, 8192);
    EXPECT_EQ(model.configValue.appBudgetRules[0].action, AppMemoryBudgetAction::alertOnly);

    model.inspectedIDValue = "org.mozilla.firefox";
    model.publish();
    settle();
    QTest::mouseClick(button(sheet, "preset-1024"), Qt::LeftButton);
    ASSERT_EQ(model.configValue.appBudgetRules.size(), 2u);
    EXPECT_EQ(model.configValue.appBudgetRules[1].groupID, "org.mozilla.firefox");
    EXPECT_EQ(model.configValue.appBudgetRules[1].action, AppMemoryBudgetAction::freezeIdleTabs);
}

TEST_F(AppMemoryInspector, CloseButtonEscapeAndTheEmptyStateCloseTheInspector) {
    AppMemoryInspectorSheet sheet(model);
    ASSERT_FALSE(sheet.showsEmptyState());
    QTest::mouseClick(sheet.findChild<QAbstractButton*>("closeButton"), Qt::LeftButton);
    EXPECT_EQ(model.calls, (std::vector<std::string>{"closeInspector"}));

    model.inspectedIDValue = "com.slack.Slack";
    model.publish();
    settle();
    QTest::keyClick(&sheet, Qt::Key_Escape);
    EXPECT_EQ(model.calls.back(), "closeInspector");
    settle();
    EXPECT_TRUE(sheet.showsEmptyState());

    // An application that quit leaves the empty state, from which "Close" closes.
    model.calls.clear();
    model.inspectedIDValue = "gone";
    model.publish();
    settle();
    ASSERT_TRUE(sheet.showsEmptyState());
    EXPECT_EQ(sheet.content(), nullptr);
    EXPECT_EQ(sheet.findChild<SymbolText*>("emptyText")->text(), "Process exited or is no longer active.");
    QTest::mouseClick(button(sheet, "emptyClose"), Qt::LeftButton);
    EXPECT_EQ(model.calls, (std::vector<std::string>{"closeInspector"}));
}

TEST_F(AppMemoryInspector, ChartNeedsTwoSamplesAndHasA128MiBFloor) {
    struct Case {
        std::vector<std::int64_t> mebibytes;
        double ceiling;  // 0: no chart, the collecting text
    } cases[] = {
        {{}, 0},
        {{90}, 0},
        {{50, 100}, 128},
        {{100, 111}, 128},
        {{100, 1000}, 1150},
    };
    for (const auto& c : cases) {
        model.samplesValue["com.slack.Slack"] = samples(c.mebibytes);
        AppMemoryInspectorSheet sheet(model);
        auto* chart = shown<RAMSparklineView>(sheet, "sparkline");
        EXPECT_EQ(chart != nullptr, c.ceiling > 0) << c.mebibytes.size();
        EXPECT_EQ(shown(sheet, "collectingText") != nullptr, c.ceiling == 0);
        if (chart) {
            EXPECT_DOUBLE_EQ(chart->maxValue(), c.ceiling);
        }
    }
}

TEST_F(AppMemoryInspector, HeaderAndProcessLinesActOnTheGroup) {
    model.inspectedIDValue = "org.mozilla.firefox";
    AppMemoryInspectorSheet sheet(model);
    auto* thaw = shown<quil::QuilButton>(sheet, "headerThaw");
    ASSERT_TRUE(thaw);
    EXPECT_EQ(thaw->text().toStdString(), "Thaw");
    EXPECT_EQ(shown(sheet, "headerFreeze"), nullptr);
    EXPECT_EQ(shown(sheet, "processButton-4100"), nullptr);  // the lead
    QTest::mouseClick(thaw, Qt::LeftButton);
    QTest::mouseClick(button(sheet, "processButton-4101"), Qt::LeftButton);
    QTest::mouseClick(button(sheet, "processButton-4102"), Qt::LeftButton);
    QTest::mouseClick(button(sheet, "copyMarkdown"), Qt::LeftButton);
    QTest::mouseClick(button(sheet, "openInVarnok"), Qt::LeftButton);
    EXPECT_EQ(model.calls, (std::vector<std::string>{"thawGroup:org.mozilla.firefox",
                                                     "freezeSingleProcess:4101:org.mozilla.firefox",
                                                     "thawSingleProcess:4102",
                                                     "copyAppForensicsMarkdown:org.mozilla.firefox",
                                                     "inspectInVarnok:4100:Firefox"}));
    // Without a trend the peak tile says so; without a bundle identifier the header shows the pid.
    model.inspectedIDValue = "proc:mpv";
    model.publish();
    settle();
    EXPECT_EQ(sheet.findChild<SymbolText*>("subtitleText")->text(), "PID 7300");
    auto* peak = sheet.findChild<QWidget*>("tile-2");
    ASSERT_TRUE(peak);
    EXPECT_EQ(peak->findChild<SymbolText*>("tileSub")->text(), "\u2014");
    // A protected group offers no Varnok hand-over and no freeze.
    model.inspectedIDValue = "org.gnome.Terminal";
    model.publish();
    settle();
    EXPECT_EQ(shown(sheet, "openInVarnok"), nullptr);
    EXPECT_EQ(shown(sheet, "headerThaw"), nullptr);
    EXPECT_EQ(shown(sheet, "headerFreeze"), nullptr);
}

// The neural figure has the name the freezer's row gives it, on the badge and on the wired tile,
// with and without a neural footprint.
TEST_F(AppMemoryInspector, TheNeuralFigureIsCalledNPULikeInTheRow) {
    AppMemoryInspectorSheet sheet(model);
    std::vector<std::string> badges;
    for (auto* badge : sheet.findChildren<SymbolText*>("badge"))
        if (badge->isVisibleTo(&sheet)) badges.push_back(badge->text());
    EXPECT_NE(std::find(badges.begin(), badges.end(), "NPU"), badges.end()) << testing::PrintToString(badges);
    auto* wired = sheet.findChild<QWidget*>("tile-3");
    ASSERT_TRUE(wired);
    EXPECT_EQ(wired->findChild<SymbolText*>("tileSub")->text(), "NPU 64.0 MB");
    model.inspectedIDValue = "org.mozilla.firefox";
    model.publish();
    settle();
    EXPECT_EQ(wired->findChild<SymbolText*>("tileSub")->text(), "NPU: 0 B");
}

// Scrolled to its end, the sheet ends at its last card: the scroll range is the content's height
// at the sheet's width less the viewport, so the process card ends its margin above the bottom
// edge; where the cards fit, nothing scrolls and the header with its close button stays in view.
// At the smallest, the ideal and the largest size, for groups with one, two and four processes.
TEST_F(AppMemoryInspector, TheSheetScrollsNoFurtherThanItsLastCard) {
    constexpr int kMargin = 18;
    const QSize sizes[] = {{AppMemoryInspectorSheet::kMinWidth, AppMemoryInspectorSheet::kMinHeight},
                           {AppMemoryInspectorSheet::kIdealWidth, AppMemoryInspectorSheet::kIdealHeight},
                           {AppMemoryInspectorSheet::kMaxWidth, AppMemoryInspectorSheet::kMaxHeight}};
    int fitting = 0, scrolling = 0;
    for (const char* group : {"proc:mpv", "com.slack.Slack", "org.mozilla.firefox"}) {
        for (const QSize size : sizes) {
            SCOPED_TRACE(std::string(group) + " at " + std::to_string(size.width()) + " x " +
                         std::to_string(size.height()));
            model.inspectedIDValue = group;
            AppMemoryInspectorSheet sheet(model);
            sheet.setAttribute(Qt::WA_DontShowOnScreen);
            sheet.resize(size);
            sheet.show();
            for (int i = 0; i < 5; ++i) settle();
            QScrollArea* scroll = sheet.scrollArea();
            QWidget* viewport = scroll->viewport();
            QScrollBar* bar = scroll->verticalScrollBar();
            const int needed = sheet.content()->heightForWidth(sheet.content()->width());
            EXPECT_EQ(bar->maximum(), std::max(0, needed - viewport->height())) << "blank below the last card";
            bar->setValue(bar->maximum());
            settle();
            auto* last = sheet.findChild<QWidget*>("processCard");
            ASSERT_TRUE(last);
            const int bottom = last->mapTo(viewport, QPoint(0, last->height())).y();
            auto* close = sheet.findChild<QWidget*>("closeButton");
            const int closeTop = close->mapTo(viewport, QPoint(0, 0)).y();
            if (needed > viewport->height()) {
                ++scrolling;
                EXPECT_EQ(bottom + kMargin, viewport->height());
            } else {
                ++fitting;
                EXPECT_LE(bottom + kMargin, viewport->height());
                EXPECT_GE(closeTop, 0) << "the header scrolled out of view";
            }
        }
    }
    // Both kinds were seen, so both checks ran.
    EXPECT_GT(fitting, 0);
    EXPECT_GT(scrolling, 0);
}

// Scrolling the sheet over a budget preset scrolls it and sets no budget.
TEST_F(AppMemoryInspector, TheWheelOverAPresetScrollsTheSheet) {
    AppMemoryInspectorSheet sheet(model);
    sheet.setAttribute(Qt::WA_DontShowOnScreen);
    sheet.resize(AppMemoryInspectorSheet::kMinWidth, AppMemoryInspectorSheet::kMinHeight);
    sheet.show();
    for (int i = 0; i < 30; ++i) settle();
    auto* preset = button(sheet, "preset-2048");
    sheet.scrollArea()->ensureWidgetVisible(preset);
    sheet.scrollArea()->verticalScrollBar()->setValue(sheet.scrollArea()->verticalScrollBar()->value() - 40);
    settle();
    const int scrolled = sheet.scrollArea()->verticalScrollBar()->value();
    const QPointF at = QRectF(preset->rect()).center();
    QWheelEvent event(at, preset->mapToGlobal(at), QPoint(), QPoint(0, -120), Qt::NoButton, Qt::NoModifier,
                      Qt::NoScrollPhase, false);
    // As the window system delivers it (sendEvent would drop the mark): unhandled, it goes up to
    // the parents.
    QSpontaneKeyEvent::setSpontaneous(&event);
    QApplication::instance()->notify(preset, &event);
    settle();
    EXPECT_GT(sheet.scrollArea()->verticalScrollBar()->value(), scrolled);
    EXPECT_TRUE(model.calls.empty()) << testing::PrintToString(model.calls);
}

}  // namespace
