// The studio window's root view on a scripted model: the sidebar's width at the breakpoint, the
// dividers with and without the offload banner, a toast that lets clicks through, a hidden
// window that builds nothing, screens made afresh after a tab switch, and sheets that write their
// closing back.
#include "Hivelo/Screens/Freezer/AppFreezerGalleryScenes.h"
#include "Hivelo/Screens/Shared/FakeStudioScreenModel.h"
#include "Hivelo/Screens/ScreensGalleryScenes.h"

#include "Hivelo/Screens/Offload/ActiveOffloadView.h"
#include "Hivelo/Screens/Freezer/AppFreezerView.h"
#include "Hivelo/Screens/Freezer/AppMemoryInspectorSheet.h"
#include "Hivelo/Screens/Studio/MainRAMStudioView.h"
#include "Hivelo/Screens/Overview/OverviewMemoryView.h"
#include "Hivelo/Screens/Studio/StudioHeaderBar.h"
#include "Platform/testing/test_support.h"
#include "QuilKit/UI/Look/QuilGroundBackground.h"
#include "QuilKit/UI/Suite/QuilOffloadProgressBanner.h"
#include "QuilKit/UI/Suite/QuilSuiteQuickActionsStrip.h"
#include "QuilKit/UI/Look/QuilToastBanner.h"
#include "QuilKit/UI/Chrome/QuilVersionAndLogsView.h"

#include <gtest/gtest.h>
#include <QAbstractButton>
#include <QApplication>
#include <QLineEdit>
#include <QTest>
#include <QVBoxLayout>

namespace {

using namespace hivelo;
using screenstest::FakeStudioScreenModel;

quil::HiveloOffloadLiveProgress runningWave() {
    quil::HiveloOffloadLiveProgress p;
    p.isRunning = true;
    p.stepIndex = 2;
    p.totalSteps = 4;
    p.fractionCompleted = 0.4;
    p.phaseTitleEN = "Dirtying pages";
    p.phaseTitleTR = "Sayfalar kirletiliyor";
    p.allocatedBytes = 512'000'000;
    p.targetBytes = 1'024'000'000;
    return p;
}

class StudioRootView : public testing::Test {
protected:
    void SetUp() override { screensgallery::fillFreezerFixture(model, quil::QuilLanguage::en); }
    // A change is shown on the next pass and laid out on the one after.
    static void settle() {
        for (int i = 0; i < 3; ++i) QApplication::processEvents();
    }
    std::unique_ptr<MainRAMStudioView> show(int width, int height = 780) {
        auto view = std::make_unique<MainRAMStudioView>(model);
        view->setAttribute(Qt::WA_DontShowOnScreen);
        view->resize(width, height);
        view->show();
        settle();
        return view;
    }
    // The column's items shown from the header down to the body, dividers as "-".
    static std::vector<std::string> columnItems(const MainRAMStudioView& view) {
        std::vector<std::string> out;
        auto* layout = view.contentColumn()->layout();
        for (int i = 0; i < layout->count(); ++i) {
            QWidget* w = layout->itemAt(i)->widget();
            if (!w || w->isHidden()) continue;
            if (w->objectName() == "divider") out.push_back("-");
            else if (dynamic_cast<StudioHeaderBar*>(w)) out.push_back("header");
            else if (w == static_cast<QWidget*>(view.suiteStrip())) out.push_back("strip");
            else if (w->objectName() == "bannerRow") out.push_back("banner");
            else if (w->objectName() == "body") out.push_back("body");
            else out.push_back("?");
        }
        return out;
    }
    FakeStudioScreenModel model;
};

TEST_F(StudioRootView, SidebarWidthBreaksAt1060) {
    EXPECT_EQ(MainRAMStudioView::sidebarWidth(1060), 232);
    EXPECT_EQ(MainRAMStudioView::sidebarWidth(1059.5), 196);
    EXPECT_EQ(MainRAMStudioView::sidebarWidth(5000), 232);
    // The body spans the window: the container the sidebar fills follows the window's width.
    for (const auto& [width, expected] : {std::pair{1060, 232}, std::pair{1059, 196}, std::pair{1220, 232},
                                          std::pair{900, 196}}) {
        auto view = show(width);
        EXPECT_EQ(view->sidebarContainer()->width(), expected) << width;
        EXPECT_EQ(view->tabContent()->width(), width - expected - 1) << "the rest after a 1 pt divider, " << width;
    }
    // Resizing across the breakpoint follows at once.
    auto view = show(1220);
    view->resize(1000, 780);
    settle();
    EXPECT_EQ(view->sidebarContainer()->width(), 196);
}

TEST_F(StudioRootView, TwoDividersAboveTheBodyAndThreeWithTheBanner) {
    auto view = show(1220);
    EXPECT_EQ(columnItems(*view), (std::vector<std::string>{"header", "-", "strip", "-", "body"}));
    EXPECT_EQ(view->offloadBanner(), nullptr);

    model.bannerValue = runningWave();
    model.publish();
    settle();
    EXPECT_EQ(columnItems(*view), (std::vector<std::string>{"header", "-", "strip", "-", "banner", "-", "body"}));
    ASSERT_NE(view->offloadBanner(), nullptr);
    // Padded 14 left and right inside the window's width.
    EXPECT_EQ(view->offloadBanner()->width(), 1220 - 28);
    quil::QuilOffloadProgressBanner* banner = view->offloadBanner();
    model.bannerValue->fractionCompleted = 0.8;
    model.publish();
    settle();
    EXPECT_EQ(view->offloadBanner(), banner) << "a new record updates the banner in place";
    EXPECT_DOUBLE_EQ(banner->progress().fractionCompleted, 0.8);

    model.bannerValue.reset();
    model.publish();
    settle();
    EXPECT_EQ(columnItems(*view), (std::vector<std::string>{"header", "-", "strip", "-", "body"}));
}

TEST_F(StudioRootView, TheToastSitsAtTheBottomAndLetsClicksThrough) {
    auto view = show(1220);
    model.toastMessageValue = "Froze 3 apps";
    model.publish();
    settle();
    quil::QuilToastBanner* toast = view->toast();
    ASSERT_NE(toast, nullptr);
    EXPECT_EQ(toast->message(), "Froze 3 apps");
    // In once its fade has ended.
    ASSERT_TRUE(QTest::qWaitFor([&] { return toast->graphicsEffect() == nullptr; }, 5000));
    settle();
    // Centred, its capsule 18 points above the window's lower edge.
    const QRect capsule = toast->capsuleRect().toAlignedRect().translated(toast->mapTo(view.get(), QPoint(0, 0)));
    EXPECT_NEAR(capsule.center().x(), 610, 1);
    EXPECT_NEAR(capsule.bottom() + 1, 780 - 18, 1)
        << toast->geometry().y() << " " << toast->height() << " " << view->toastLayer()->geometry().height();

    EXPECT_TRUE(view->toastLayer()->testAttribute(Qt::WA_TransparentForMouseEvents));
    QWidget* under = view->childAt(capsule.center());
    ASSERT_NE(under, nullptr);
    EXPECT_TRUE(view->tabContent()->isAncestorOf(under)) << under->metaObject()->className();

    // A new message replaces the text in place; an error takes the error look.
    model.toastMessageValue = "Thawed everything";
    model.toastIsErrorValue = true;
    model.publish();
    settle();
    ASSERT_NE(view->toast(), nullptr);
    EXPECT_EQ(view->toast()->message(), "Thawed everything");
    EXPECT_TRUE(view->toast()->isError());
    EXPECT_EQ(view->findChildren<quil::QuilToastBanner*>().size(), 1u);

    model.toastMessageValue.reset();
    model.publish();
    settle();
    EXPECT_EQ(view->toast(), nullptr);
    EXPECT_TRUE(QTest::qWaitFor([&] { return view->findChildren<quil::QuilToastBanner*>().empty(); }, 5000));
}

// A message longer than the window is wide wraps rather than lose its end, where an error says
// what to do: at the smallest window every word shows, in a capsule inside the window.
TEST_F(StudioRootView, ALongToastWrapsAndShowsItsLastWords) {
    const std::string message =
        "Hivelo cannot save anything: /home/alexandra.papadopoulou/.local/share/Hivelo belongs to "
        "alexandra.papadopoulou (uid 1000), and this program runs as root: run it as alexandra.papadopoulou, or give "
        "root a home of its own (sudo -H)";
    auto view = show(860);
    model.toastMessageValue = message;
    model.toastIsErrorValue = true;
    model.publish();
    settle();
    quil::QuilToastBanner* toast = view->toast();
    ASSERT_NE(toast, nullptr);
    ASSERT_TRUE(QTest::qWaitFor([&] { return toast->graphicsEffect() == nullptr; }, 5000));
    settle();
    const QStringList lines = toast->shownLines();
    EXPECT_GT(lines.size(), 1);
    EXPECT_EQ(lines.join(' ').toStdString(), message);
    const QRect capsule = toast->capsuleRect().toAlignedRect().translated(toast->mapTo(view.get(), QPoint(0, 0)));
    EXPECT_GE(capsule.left(), 0);
    EXPECT_LE(capsule.right(), 860);
    EXPECT_NEAR(capsule.bottom() + 1, 780 - 18, 1);

    // A short one stays one line, in a lower capsule.
    model.toastMessageValue = "Froze 3 apps";
    model.publish();
    settle();
    EXPECT_EQ(view->toast()->shownLines(), QStringList{"Froze 3 apps"});
    EXPECT_GT(capsule.height(), view->toast()->capsuleRect().height() + 10) << "the lines do not fit the capsule";
}

TEST_F(StudioRootView, AHiddenWindowBuildsNothingAndComesBackFresh) {
    model.studioWindowVisibleValue = false;
    model.toastMessageValue = "raised while hidden";
    model.bannerValue = runningWave();
    auto view = show(1220);
    EXPECT_EQ(view->ground(), nullptr);
    EXPECT_TRUE(view->findChildren<StudioHeaderBar*>().empty());
    EXPECT_TRUE(view->findChildren<OverviewMemoryView*>().empty());
    EXPECT_TRUE(view->findChildren<quil::QuilToastBanner*>().empty());
    EXPECT_TRUE(view->findChildren<quil::QuilOffloadProgressBanner*>().empty());

    // The toast has gone by the time the window shows again: nothing of it comes back.
    model.toastMessageValue.reset();
    model.studioWindowVisibleValue = true;
    model.publish();
    settle();
    ASSERT_NE(view->ground(), nullptr);
    EXPECT_EQ(view->toast(), nullptr);
    EXPECT_NE(view->offloadBanner(), nullptr);
    EXPECT_EQ(view->findChildren<OverviewMemoryView*>().size(), 1u);

    // Hidden again, everything goes; a toast still set when it shows is shown.
    model.studioWindowVisibleValue = false;
    model.publish();
    settle();
    EXPECT_EQ(view->tabContent(), nullptr);
    EXPECT_TRUE(view->findChildren<StudioHeaderBar*>().empty());
    model.toastMessageValue = "still here";
    model.studioWindowVisibleValue = true;
    model.publish();
    settle();
    ASSERT_NE(view->toast(), nullptr);
    EXPECT_EQ(view->toast()->message(), "still here");
}

TEST_F(StudioRootView, APaletteChangeRepaintsTheWholeWindowAsIfItOpenedSo) {
    model.configValue.palette = quil::QuilProductPalette::deepViolet;
    auto view = show(1220);
    const QImage before = view->grab().toImage();
    model.configValue.palette = quil::QuilProductPalette::deepEmerald;
    model.publish();
    settle();
    const QImage changed = view->grab().toImage();
    EXPECT_NE(changed, before);
    // The ground behind everything too, not just the accents: the same as a window opened with it.
    // Under the sidebar's empty stretch only the ground shows.
    const QPoint groundOnly(5, view->height() - 10);
    EXPECT_NE(changed.pixel(groundOnly), before.pixel(groundOnly));
    auto fresh = show(1220);
    EXPECT_EQ(changed, fresh->grab().toImage());
}

TEST_F(StudioRootView, EachTabShowsItsScreenAndTheFreezerStartsCleanAfterASwitch) {
    auto view = show(1220);
    EXPECT_TRUE(dynamic_cast<OverviewMemoryView*>(view->tabContent()));
    model.setSelectedTab(RAMStudioTab::activeOffload);
    settle();
    EXPECT_TRUE(dynamic_cast<ActiveOffloadView*>(view->tabContent()));

    model.setSelectedTab(RAMStudioTab::appFreezer);
    settle();
    auto* freezer = dynamic_cast<AppFreezerView*>(view->tabContent());
    ASSERT_TRUE(freezer);
    freezer->filter().searchText = "slack";
    freezer->filter().showOnlyFrozen = true;
    freezer->filter().showOnlyLeaks = true;
    freezer->filter().expandedGroupIDs.insert("com.google.Chrome");
    // A tick keeps the tab and its filters.
    model.publish();
    settle();
    EXPECT_EQ(view->tabContent(), freezer);
    EXPECT_EQ(freezer->filter().searchText, "slack");

    model.setSelectedTab(RAMStudioTab::overview);
    settle();
    model.setSelectedTab(RAMStudioTab::appFreezer);
    settle();
    freezer = dynamic_cast<AppFreezerView*>(view->tabContent());
    ASSERT_TRUE(freezer);
    EXPECT_EQ(freezer->filter(), AppFreezerFilterState{});
    auto* search = freezer->findChild<QLineEdit*>();
    ASSERT_TRUE(search);
    EXPECT_TRUE(search->text().isEmpty());

    // Hiding and showing the window starts it anew too.
    freezer->filter().searchText = "term";
    model.studioWindowVisibleValue = false;
    model.publish();
    settle();
    model.studioWindowVisibleValue = true;
    model.publish();
    settle();
    freezer = dynamic_cast<AppFreezerView*>(view->tabContent());
    ASSERT_TRUE(freezer);
    EXPECT_TRUE(freezer->filter().searchText.empty());
}

TEST_F(StudioRootView, TheVersionSheetWritesItsClosingBack) {
    platform::testing::TempDir logs;
    quil::QuilAppLogger logger("Hivelo", logs.path(), 4096, 1, nullptr);
    logger.info("Hivelo launched", "lifecycle");
    model.loggerValue = &logger;
    auto view = show(1220);
    EXPECT_EQ(view->versionSheet(), nullptr);

    QTest::mouseClick(view->header()->versionButton(), Qt::LeftButton);
    settle();
    quil::QuilVersionAndLogsView* sheet = view->versionSheet();
    ASSERT_NE(sheet, nullptr);
    EXPECT_GE(sheet->width(), 680);
    EXPECT_GE(sheet->height(), 540);
    ASSERT_FALSE(sheet->entries().empty());
    EXPECT_EQ(sheet->entries().front().message, "Hivelo launched");

    model.calls.clear();
    QTest::mouseClick(sheet->closeButton(), Qt::LeftButton);
    settle();
    EXPECT_EQ(model.calls, std::vector<std::string>{"setIsVersionLogsSheetPresented:false"});
    EXPECT_FALSE(model.versionLogsSheetValue);
    EXPECT_EQ(view->versionSheet(), nullptr);

    // Escape closes it the same way.
    model.setIsVersionLogsSheetPresented(true);
    settle();
    ASSERT_NE(view->versionSheet(), nullptr);
    QTest::keyClick(view->versionSheet(), Qt::Key_Escape);
    settle();
    EXPECT_FALSE(model.versionLogsSheetValue);
    EXPECT_EQ(view->versionSheet(), nullptr);
}

TEST_F(StudioRootView, TheInspectorSheetClosesByAnyMeansAndLeavesNoGroup) {
    auto view = show(1220);
    model.inspectedIDValue = "com.slack.Slack";
    model.publish();
    settle();
    ASSERT_NE(view->inspectorSheet(), nullptr);
    EXPECT_FALSE(view->inspectorSheet()->showsEmptyState());

    QTest::keyClick(view->inspectorSheet(), Qt::Key_Escape);
    settle();
    EXPECT_FALSE(model.inspectedIDValue.has_value());
    EXPECT_EQ(view->inspectorSheet(), nullptr);

    model.inspectedIDValue = "com.slack.Slack";
    model.publish();
    settle();
    ASSERT_NE(view->inspectorSheet(), nullptr);
    auto* close = view->inspectorSheet()->findChild<QAbstractButton*>("closeButton");
    ASSERT_TRUE(close);
    QTest::mouseClick(close, Qt::LeftButton);
    settle();
    EXPECT_FALSE(model.inspectedIDValue.has_value());
    EXPECT_EQ(view->inspectorSheet(), nullptr);

    // While a sheet is up, a click meant for the window underneath lands on its backdrop.
    model.inspectedIDValue = "com.slack.Slack";
    model.publish();
    settle();
    QWidget* under = view->childAt(view->header()->offloadButton()->mapTo(view.get(), QPoint(5, 5)));
    ASSERT_NE(under, nullptr);
    EXPECT_EQ(under->objectName(), "inspectorSheetLayer");
}

}  // namespace
