#pragma once
// What a view holds and what a tick does to it, for the tests that a published change only sets
// values on the widgets that are there.
#include "Hivelo/Screens/Shared/FakeStudioScreenModel.h"
#include "support/WidgetChurn.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QPointer>
#include <QTest>
#include <QWidget>

#include <functional>
#include <set>

namespace screenstest {

using widgettest::WidgetChurn;
using widgettest::widgetsUnder;

// A tick as the sampler makes one: every figure of the fixture moves a little, the lists keep
// their rows and ids.
inline void nudgeFigures(FakeStudioScreenModel& model) {
    auto& s = model.snapshotValue;
    constexpr std::int64_t MB = 1'000'000;
    s.usedBytes += 3 * MB;
    s.appMemoryBytes += 2 * MB;
    s.compressedBytes += MB;
    s.cachedFilesBytes -= MB;
    s.swapUsedBytes += 4 * MB;
    s.pageInsPerSec += 7;
    s.pageOutsPerSec += 3;
    s.swapInBytesPerSec += 1.5 * MB;
    s.swapOutBytesPerSec += 0.5 * MB;
    s.pressurePercent += 1;
    if (!model.historyValue.empty()) {
        auto point = model.historyValue.back();
        point.usedPercent += 1;
        point.timestamp += std::chrono::seconds(2);
        point.id = point.timestamp;
        model.historyValue.erase(model.historyValue.begin());
        model.historyValue.push_back(point);
    }
    for (auto& group : model.groupsValue) {
        group.totalFootprintBytes += MB;
        group.cpuPercent += 0.5;
        group.idleSeconds += 2;
    }
    for (auto& pool : model.poolsValue) pool.actualDiskBytes += MB;
    model.selfFootprintValue += MB;
}

// A change is shown on the next pass and laid out on the one after.
inline void settle() {
    for (int i = 0; i < 4; ++i) QApplication::processEvents();
}

// Waits until a few turns pass with no relayout and no repaint anywhere: a view just shown, or an
// animation running out, asks for both for a while, and later on a busy machine.
inline void settleQuiet() {
    for (int quiet = 0, turn = 0; quiet < 3 && turn < 400; ++turn) {
        WidgetChurn churn;
        QTest::qWait(10);
        quiet = churn.layoutRequests == 0 && churn.paints == 0 ? quiet + 1 : 0;
    }
}

struct ChurnCounts {
    int added = 0;
    int removed = 0;
    int layoutRequests = 0;
    int paints = 0;
};

// Runs `ticks` under a fresh counter (scoped to `root` and `skipped`, when given) after the views
// settled, up to three times until a try touches nothing, and returns the last try's counts. On a
// loaded machine a paint the window system asks late can fall into one try; a view that relayouts
// or repaints on a tick does it on every try.
inline ChurnCounts quietestTry(const std::function<void()>& ticks, const QWidget* root = nullptr,
                               const QWidget* skipped = nullptr) {
    ChurnCounts counts;
    for (int attempt = 0; attempt < 3; ++attempt) {
        settleQuiet();
        WidgetChurn churn(root, skipped);
        ticks();
        counts = {churn.added, churn.removed, churn.layoutRequests, churn.paints};
        if (counts.added == 0 && counts.removed == 0 && counts.layoutRequests == 0 && counts.paints == 0) break;
    }
    return counts;
}

// Every widget under `view` but outside `skipped`.
inline std::set<const QWidget*> widgetsOutside(const QWidget* view, const QWidget* skipped) {
    auto widgets = widgetsUnder(view);
    if (skipped)
        for (const QWidget* widget : widgetsUnder(skipped)) widgets.erase(widget);
    return widgets;
}

// Ticks that bring the same state again: no widget comes or goes and nothing asks for a relayout or
// a repaint, anywhere or, given `skipped` (a part that belongs to another area), under `view` outside it.
inline ChurnCounts expectTicksTouchNothing(const QWidget* view, const std::function<void()>& ticks,
                                           const QWidget* skipped = nullptr) {
    const auto before = widgetsOutside(view, skipped);
    const auto churn = quietestTry(ticks, skipped ? view : nullptr, skipped);
    EXPECT_EQ(churn.added, 0);
    EXPECT_EQ(churn.removed, 0);
    EXPECT_EQ(churn.layoutRequests, 0);
    EXPECT_EQ(churn.paints, 0);
    EXPECT_EQ(widgetsOutside(view, skipped), before);
    return churn;
}

// Ticks with new figures: every widget of `view` (outside `skipped`) stays, none comes or goes.
inline ChurnCounts expectTicksKeepEveryWidget(const QWidget* view, const std::function<void()>& ticks,
                                              const QWidget* skipped = nullptr) {
    const auto before = widgetsOutside(view, skipped);
    WidgetChurn churn(skipped ? view : nullptr, skipped);
    ticks();
    EXPECT_EQ(churn.added, 0);
    EXPECT_EQ(churn.removed, 0);
    EXPECT_EQ(widgetsOutside(view, skipped), before);
    return {churn.added, churn.removed, churn.layoutRequests, churn.paints};
}

// Presses `control` at `at` (its centre by default), lets `ticks` ticks with new figures reach the
// screens, then releases it there. False when a tick took the control away from under the pointer.
inline bool clickAcrossTicks(QWidget* control, FakeStudioScreenModel& model, int ticks = 3,
                             QPoint at = QPoint()) {
    QPointer<QWidget> pressed(control);
    QTest::mousePress(control, Qt::LeftButton, Qt::NoModifier, at);
    for (int i = 0; i < ticks; ++i) {
        nudgeFigures(model);
        model.publish();
        settle();
    }
    if (!pressed) return false;
    QTest::mouseRelease(pressed, Qt::LeftButton, Qt::NoModifier, at);
    settle();
    return true;
}

}  // namespace screenstest
