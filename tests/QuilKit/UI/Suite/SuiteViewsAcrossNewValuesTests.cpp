// The suite strip and the virtual-memory card given new values again and again, as a host does on
// every sampling tick: the same values change no widget and ask for no relayout or repaint; new
// counts and figures are set on the widgets already there; a press whose release comes after new
// values still runs its command once.
#include "FakeSuiteEnvironment.h"
#include "QuilKit/UI/GalleryMemoryFeedbackScenes.h"
#include "Platform/testing/fake_notifications.h"
#include "Platform/testing/test_support.h"
#include "QuilKit/Foundation/QuilGlassTokens.h"
#include "QuilKit/UI/Suite/QuilSuiteQuickActionsStrip.h"
#include "QuilKit/UI/Suite/QuilVirtualMemoryGaugeCard.h"
#include "platform/provider.h"
#include "support/WidgetChurn.h"

#include <QAbstractButton>
#include <QApplication>
#include <QElapsedTimer>
#include <QPointer>
#include <QTest>
#include <gtest/gtest.h>

#include <set>

using namespace quil;
using A = QuilSuiteApp;
using K = QuilSuiteCommandKind;
using uitest::FakeSuiteEnvironment;

namespace {

using widgettest::WidgetChurn;
using widgettest::widgetsUnder;

// Four passes, so events posted while handling earlier ones, such as deferred layouts and paints,
// are also drained.
void settle() {
    for (int i = 0; i < 4; ++i) QApplication::processEvents();
}

// Pumps events in 5 ms slices until done() holds or limitMs passes, then re-checks once. Returns
// false on timeout.
template <typename Done>
bool waitFor(Done done, int limitMs = 5000) {
    QElapsedTimer timer;
    timer.start();
    while (!done() && timer.elapsed() < limitMs) QApplication::processEvents(QEventLoop::AllEvents, 5);
    return done();
}

// A status carrying only a problematic count, the one field the strip's kill chip reads here.
VarnokLiveStatus varnok(std::int64_t problematic) {
    VarnokLiveStatus status;
    status.problematicCount = problematic;
    return status;
}

// Every sibling answers both as a tool and as installed, so every group is available to the
// widgets under test.
class SuiteViews : public ::testing::Test {
protected:
    SuiteViews() : bus(folder.path()), env(bus), override_(notifications) {
        env.cli = {A::hivelo, A::varnok, A::telmar};
        env.installed = {A::hivelo, A::varnok, A::telmar};
    }
    // WA_DontShowOnScreen lets the widget be shown, laid out and painted without a visible window.
    // Height comes from its size hint, and three settle rounds let layout finish.
    template <class W>
    void show(W& widget, int width) {
        widget.setAttribute(Qt::WA_DontShowOnScreen);
        widget.resize(width, widget.sizeHint().height());
        widget.show();
        for (int i = 0; i < 3; ++i) settle();
    }

    platform::testing::TempDir folder;
    QuilSuiteCommandBus bus;
    FakeSuiteEnvironment env;
    platform::testing::FakeNotifications notifications;
    platform::ScopedOverride<platform::Notifications> override_;
    std::vector<std::pair<std::string, bool>> feedback;
};

}  // namespace

// Setting equal values three times inside the churn scope must add or remove no widget, request no
// layout and paint nothing.
TEST_F(SuiteViews, TheStripKeepsItsChipsAcrossNewValues) {
    QuilSuiteQuickActionsStrip strip(A::hivelo, std::nullopt, varnok(2), QuilLanguage::en, false,
                                     [this](const std::string& text, bool ok) { feedback.emplace_back(text, ok); }, env);
    show(strip, 1100);
    const auto chips = strip.chipButtons();
    ASSERT_FALSE(chips.empty());
    const auto before = widgetsUnder(&strip);
    {
        WidgetChurn churn;
        for (int i = 0; i < 3; ++i) {
            strip.setVarnokStatus(varnok(2));
            strip.setLanguage(QuilLanguage::en);
            strip.setVMSummary(std::nullopt);
            settle();
        }
        EXPECT_EQ(churn.added + churn.removed + churn.layoutRequests + churn.paints, 0)
            << churn.added << " " << churn.removed << " " << churn.layoutRequests << " " << churn.paints;
    }
    // A new count renames its chip in place.
    strip.setVarnokStatus(varnok(5));
    settle();
    EXPECT_EQ(strip.chipButtons(), chips);
    EXPECT_EQ(widgetsUnder(&strip), before);
    EXPECT_EQ(strip.chipButtons()[0]->text().toStdString(), "Kill Frozen (5)");

    // Pressed while the count changes twice, released: one run, with the chip as it reads then.
    QAbstractButton* kill = strip.chipButtons()[0];
    // The press starts before two count changes and is released after them. The same button must
    // still be there, or the release would not complete a click. Exactly one varnokAllFrozen run
    // follows.
    QTest::mousePress(kill, Qt::LeftButton);
    strip.setVarnokStatus(varnok(6));
    settle();
    strip.setVarnokStatus(varnok(7));
    settle();
    ASSERT_EQ(strip.chipButtons()[0], kill);
    QTest::mouseRelease(kill, Qt::LeftButton);
    ASSERT_TRUE(waitFor([&] { return env.finishedRuns() == 1; }));
    const auto runs = env.runs();
    ASSERT_EQ(runs.size(), 1u);
    EXPECT_EQ(runs[0].run.kind, K::varnokAllFrozen);
}

TEST_F(SuiteViews, TheCardKeepsItsWidgetsAcrossNewSummaries) {
    QuilVirtualMemoryGaugeCard card(gallery::busySummary(), QuilLanguage::en, QuilGlassTokens::accentCyan, A::varnok,
                                    [this](const std::string& text, bool ok) { feedback.emplace_back(text, ok); }, env);
    show(card, gallery::kWideCardWidth);
    // Resized to its height for this width, so later checks start from a settled layout.
    card.resize(gallery::kWideCardWidth, card.heightForWidth(gallery::kWideCardWidth));
    settle();
    const auto buttons = card.actionButtons();
    ASSERT_EQ(buttons.size(), 3u);
    const auto before = widgetsUnder(&card);
    {
        WidgetChurn churn;
        for (int i = 0; i < 3; ++i) {
            card.setSummary(gallery::busySummary());
            settle();
        }
        EXPECT_EQ(churn.added + churn.removed + churn.layoutRequests + churn.paints, 0)
            << churn.added << " " << churn.removed << " " << churn.layoutRequests << " " << churn.paints;
    }
    // New figures and a new frozen count: the same widgets, the Thaw button renamed.
    auto next = gallery::busySummary();
    next.swapUsedBytes += 300'000'000;
    next.physicalUsedBytes += 500'000'000;
    next.frozenAppCount += 1;
    card.setSummary(next);
    settle();
    EXPECT_EQ(widgetsUnder(&card), before);
    EXPECT_EQ(card.actionButtons(), buttons);
    EXPECT_EQ(card.actionButton(K::hiveloThawAll)->text().toStdString(),
              "Thaw (" + std::to_string(next.frozenAppCount) + ")");

    // Pressed across two new summaries and released: one command.
    QAbstractButton* offload = card.actionButton(K::hiveloSmartOffload);
    // Two summaries arrive while the offload button is held. The button must survive them, so the
    // release yields exactly one hiveloSmartOffload run.
    QTest::mousePress(offload, Qt::LeftButton);
    for (int i = 0; i < 2; ++i) {
        next.swapUsedBytes += 100'000'000;
        card.setSummary(next);
        settle();
    }
    ASSERT_EQ(card.actionButton(K::hiveloSmartOffload), offload);
    QTest::mouseRelease(offload, Qt::LeftButton);
    ASSERT_TRUE(waitFor([&] { return env.finishedRuns() == 1; }));
    ASSERT_EQ(env.runs().size(), 1u);
    EXPECT_EQ(env.runs()[0].run.kind, K::hiveloSmartOffload);
}
