// Every page that scrolls, on a scripted model: when its content grows past the page's height while
// it is shown (a run's result, a scan's rows, new processes) and the scroll bar comes, what was
// already on the page keeps its place, so nothing moves under the pointer. The offload tab's mode
// cards are also followed in the studio window, before, during and after a run.
#include "Hivelo/Screens/DiskLab/DiskLabCardsGalleryScenes.h"
#include "Hivelo/Screens/DiskLab/DiskLabGalleryScenes.h"
#include "Hivelo/Screens/Freezer/AppFreezerGalleryScenes.h"
#include "Hivelo/Screens/Glance/GlanceSurfacesGalleryScenes.h"
#include "Hivelo/Screens/Offload/OffloadBudgetGalleryScenes.h"
#include "Hivelo/Screens/Overview/OverviewTabGalleryScenes.h"
#include "Hivelo/Screens/ScreensGalleryScenes.h"
#include "Hivelo/Screens/Shared/FakeStudioScreenModel.h"
#include "Hivelo/Screens/Studio/StudioWindowGalleryScenes.h"

#include "Hivelo/Screens/DiskLab/DiskMemoryLabView.h"
#include "Hivelo/Screens/Freezer/AppBudgetRulesCard.h"
#include "Hivelo/Screens/DiskLab/SwapHeadroomRescueCard.h"
#include "Hivelo/Screens/Freezer/AppFreezerRow.h"
#include "Hivelo/Screens/Freezer/AppFreezerView.h"
#include "Hivelo/Screens/Freezer/AppMemoryInspectorSheet.h"
#include "Hivelo/Screens/Glance/MenuBarRAMPopoverView.h"
#include "Hivelo/Screens/Offload/ActiveOffloadView.h"
#include "Hivelo/Screens/Overview/AdviceAlertWorkloadCards.h"
#include "Hivelo/Screens/Overview/OverviewMemoryView.h"
#include "Hivelo/Screens/Settings/SettingsAndRulesView.h"
#include "Hivelo/Screens/Studio/MainRAMStudioView.h"
#include "QuilKit/Suite/QuilSuiteCommandBus.h"
#include "QuilKit/UI/Look/QuilButton.h"
#include "QuilKit/UI/Suite/FakeSuiteEnvironment.h"

#include <gtest/gtest.h>
#include <QAbstractButton>
#include <QApplication>
#include <QLocale>
#include <QPointer>
#include <QScrollArea>
#include <QScrollBar>
#include <QTemporaryDir>

#include <functional>
#include <string>
#include <vector>

namespace {

using namespace hivelo;
using screenstest::FakeStudioScreenModel;

// A decimal megabyte, used for the byte sizes of the fixture groups and processes.
constexpr std::int64_t MB = 1'000'000;

// The default locale shapes number and date texts, so it follows the language under test. Each
// test sets English again at its end so later tests do not inherit Turkish.
void useLocale(quil::QuilLanguage language) {
    QLocale::setDefault(language == quil::QuilLanguage::tr ? QLocale(QLocale::Turkish, QLocale::Turkey)
                                                           : QLocale(QLocale::English, QLocale::UnitedStates));
}

// Six rounds, because a resize or publish can trigger relayouts that queue further layout work.
void settle() {
    for (int i = 0; i < 6; ++i) QApplication::processEvents();
}

// Where each widget stands on the page.
std::vector<QRect> placesOn(const QWidget* page, const std::vector<QPointer<QWidget>>& widgets) {
    std::vector<QRect> places;
    // mapTo with the origin gives each widget's top-left corner in page coordinates. A widget
    // deleted by the growth leaves a null QPointer and an empty rect, so it shows up as a changed
    // place rather than a crash.
    for (const QWidget* w : widgets) places.push_back(w ? QRect(w->mapTo(page, QPoint()), w->size()) : QRect());
    return places;
}

// Makes `page` just tall enough that `scroll` has nothing to scroll at the page's width.
void fitHeight(QWidget* page, QAbstractScrollArea* scroll) {
    // Shrinking to 200 first makes the bar's maximum equal how far the content overflows. Adding
    // that overflow, plus two pixels, leaves maximum 0. For example, an overflow of 340 at height
    // 200 gives a height of 542.
    page->resize(page->width(), 200);
    settle();
    page->resize(page->width(), page->height() + scroll->verticalScrollBar()->maximum() + 2);
    settle();
}

// One scrolling page under test: how to fill its model, build it, pick the widgets that must stay
// put, and make its content grow.
struct PageCase {
    const char* name;
    // Fills the model for the given language before the page is built.
    void (*fixture)(FakeStudioScreenModel&, quil::QuilLanguage);
    // Makes the page; `scroll` is the area whose content grows.
    std::function<QWidget*(FakeStudioScreenModel&, QAbstractScrollArea*& scroll)> make;
    // What stands above the growth and must stay where it is.
    std::function<std::vector<QWidget*>(QWidget* page)> above;
    // Changes only the model; the test publishes and settles afterwards.
    void (*grow)(FakeStudioScreenModel&);
};

// The column's items shown before the growth, above the first that is hidden then.
std::vector<QWidget*> shownItemsOf(QWidget* column) {
    // Only direct children are taken, and only those visible within the column at the time of the
    // call, which is before the growth.
    std::vector<QWidget*> items;
    for (QWidget* item : column->findChildren<QWidget*>(QString(), Qt::FindDirectChildrenOnly))
        if (item->isVisibleTo(column)) items.push_back(item);
    return items;
}

// Each group has its own id and name and is a megabyte smaller than the one before. With 14 groups
// the sizes run from 20 MB down to 7 MB.
std::vector<AppMemoryGroup> smallGroups(int count) {
    std::vector<AppMemoryGroup> groups;
    for (int i = 0; i < count; ++i) {
        AppMemoryGroup g;
        g.id = "org.example.tool" + std::to_string(i);
        g.displayName = "Example Tool " + std::to_string(i);
        g.bundleIdentifier = g.id;
        g.leadPID = 9000 + i;
        g.pids = {g.leadPID};
        g.totalFootprintBytes = g.totalResidentBytes = (20 - i) * MB;
        g.isGUIApp = g.isRegularGUIApp = true;
        groups.push_back(g);
    }
    return groups;
}

const std::vector<PageCase>& pageCases() {
    // Built once and reused across languages and widths. None of the lambdas keeps state between
    // runs.
    static const std::vector<PageCase> cases{
        {"overview: heavy workloads appear",
         [](FakeStudioScreenModel& m, quil::QuilLanguage language) {
             screensgallery::fillOverviewFixture(m, language);
             // Workloads are cleared so the card starts short; the growth brings back the
             // fixture's workloads.
             m.workloadsValue.clear();
         },
         [](FakeStudioScreenModel& m, QAbstractScrollArea*& scroll) -> QWidget* {
             auto* view = new OverviewMemoryView(m);
             scroll = view;
             return view;
         },
         [](QWidget* page) {
             auto* view = static_cast<OverviewMemoryView*>(page);
             std::vector<QWidget*> above;
             // Items are taken in order up to the workloads card, the first that grows, and hidden
             // ones are skipped.
             for (QWidget* item : view->items()) {
                 if (item == static_cast<QWidget*>(view->workloadsCard())) break;
                 if (item->isVisibleTo(view)) above.push_back(item);
             }
             return above;
         },
         [](FakeStudioScreenModel& m) { m.workloadsValue = screensgallery::fixtureWorkloads(); }},
        {"app freezer: a scan lists more applications",
         [](FakeStudioScreenModel& m, quil::QuilLanguage language) {
             screensgallery::fillFreezerFixture(m, language);
             // Three groups fit the page; the growth adds fourteen more rows.
             m.groupsValue.resize(3);
         },
         [](FakeStudioScreenModel& m, QAbstractScrollArea*& scroll) -> QWidget* {
             auto* view = new AppFreezerView(m);
             // Only the list scrolls here, not the whole view, so the list's scroll area is the
             // one followed.
             scroll = view->listScrollArea();
             return view;
         },
         [](QWidget* page) {
             // The header, each listed row and every button visible in a row must keep their
             // places.
             std::vector<QWidget*> above{page->findChild<QWidget*>("columnHeader")};
             auto* view = static_cast<AppFreezerView*>(page);
             for (const auto& group : view->listedGroups()) {
                 AppFreezerRow* row = view->rowFor(group.id);
                 above.push_back(row);
                 for (auto* button : row->findChildren<QAbstractButton*>())
                     if (button->isVisibleTo(row)) above.push_back(button);
             }
             return above;
         },
         [](FakeStudioScreenModel& m) {
             for (auto& g : smallGroups(14)) m.groupsValue.push_back(g);
         }},
        {"active offload: the first run's result",
         [](FakeStudioScreenModel& m, quil::QuilLanguage language) { screensgallery::fillOffloadFixture(m, language); },
         [](FakeStudioScreenModel& m, QAbstractScrollArea*& scroll) -> QWidget* {
             auto* view = new ActiveOffloadView(m);
             scroll = view;
             return view;
         },
         [](QWidget* page) {
             auto* view = static_cast<ActiveOffloadView*>(page);
             // The engine card and its mode cards sit above where the run's result appears.
             std::vector<QWidget*> above{view->engineCard()};
             for (auto* card : view->engineCard()->modeCards()) above.push_back(card);
             return above;
         },
         [](FakeStudioScreenModel& m) { m.offloadHistoryValue = screensgallery::fixtureOffloadHistory(1); }},
        {"disk lab: the rescue scan lists caches",
         [](FakeStudioScreenModel& m, quil::QuilLanguage language) {
             screensgallery::fillDiskLabFixture(m, language);
             // Selecting the rescue sub-tab makes its card the one shown and grown.
             m.configValue.diskLab.selectedSubTabRaw = "swapRescue";
         },
         [](FakeStudioScreenModel& m, QAbstractScrollArea*& scroll) -> QWidget* {
             auto* view = new DiskMemoryLabView(m);
             scroll = view;
             return view;
         },
         [](QWidget* page) {
             auto* view = static_cast<DiskMemoryLabView*>(page);
             // The sub-tab bar and the card's header; the card grows.
             std::vector<QWidget*> above = shownItemsOf(view->column());
             // Column items that contain the rescue card are dropped, since that card grows. Its
             // scan button is followed on its own instead.
             std::erase_if(above, [&](QWidget* w) { return w->isAncestorOf(view->swapRescue()); });
             for (auto* button : view->subTabButtons()) above.push_back(button);
             above.push_back(view->swapRescue()->scanButton());
             return above;
         },
         [](FakeStudioScreenModel& m) { m.cachesValue = screensgallery::fixtureCaches(); }},
        {"rules & settings: protected applications added",
         [](FakeStudioScreenModel& m, quil::QuilLanguage language) {
             screensgallery::fillBudgetFixture(m, language);
             // One protected entry keeps the card short; the growth adds 24.
             m.configValue.protectedBundleIDs.resize(1);
         },
         [](FakeStudioScreenModel& m, QAbstractScrollArea*& scroll) -> QWidget* {
             auto* view = new SettingsAndRulesView(m);
             scroll = view;
             return view;
         },
         [](QWidget* page) {
             auto* view = static_cast<SettingsAndRulesView*>(page);
             // Every card above the protected applications list, plus that card's add button,
             // which sits above its rows.
             return std::vector<QWidget*>{view->profilesCard(), view->autoFreezeCard(), view->settingsGrid(),
                                          view->budgetCard(), view->protectedAppsCard()->addButton()};
         },
         [](FakeStudioScreenModel& m) {
             for (int i = 0; i < 24; ++i) m.configValue.protectedBundleIDs.push_back("org.example.daemon" + std::to_string(i));
         }},
        {"inspector sheet: the application starts more processes",
         [](FakeStudioScreenModel& m, quil::QuilLanguage language) {
             screensgallery::fillFreezerFixture(m, language);
             // The sheet inspects the fixture group with this id, which is the one the growth adds
             // processes to.
             m.inspectedIDValue = "proc:mpv";
         },
         [](FakeStudioScreenModel& m, QAbstractScrollArea*& scroll) -> QWidget* {
             auto* sheet = new AppMemoryInspectorSheet(m);
             scroll = sheet->scrollArea();
             return sheet;
         },
         [](QWidget* page) {
             // Everything above the process card, which grows.
             std::vector<QWidget*> above = shownItemsOf(static_cast<AppMemoryInspectorSheet*>(page)->content());
             // The process card is matched by its object name and removed, because it is the part
             // that grows.
             std::erase_if(above, [](QWidget* w) { return w->objectName() == "processCard"; });
             above.push_back(page->findChild<QWidget*>("closeButton"));
             return above;
         },
         [](FakeStudioScreenModel& m) {
             for (auto& g : m.groupsValue) {
                 if (g.id != "proc:mpv") continue;
                 for (int i = 0; i < 10; ++i) {
                     // Ten workers with process ids from 7301 up and sizes from 40 MB down to 31
                     // MB, each also added to the group's pids.
                     g.childProcesses.push_back(screensgallery::fixtureProcess(7301 + i, "mpv-worker", (40 - i) * MB));
                     g.pids.push_back(7301 + i);
                 }
             }
         }},
    };
    return cases;
}

// The page is just tall enough for its content; then the content grows past it and the scroll bar
// comes. A scroll area left to itself narrows its content by the bar's width then: cards shrink,
// and the second column and everything on the right move left under the pointer.
TEST(ScrollingPages, ContentThatGrowsPastThePageMovesNothingAlreadyShown) {
    // Six cases, two languages and two widths give 24 runs. Each run builds a fresh model and
    // page.
    for (const PageCase& c : pageCases()) {
        for (auto language : {quil::QuilLanguage::en, quil::QuilLanguage::tr}) {
            for (int width : {700, 1000}) {
                SCOPED_TRACE(std::string(c.name) + ", " + (language == quil::QuilLanguage::tr ? "tr" : "en") + ", " +
                             std::to_string(width));
                useLocale(language);
                FakeStudioScreenModel model;
                c.fixture(model, language);
                QAbstractScrollArea* scroll = nullptr;
                std::unique_ptr<QWidget> page(c.make(model, scroll));
                // The page is laid out and counts as shown without opening a window.
                page->setAttribute(Qt::WA_DontShowOnScreen);
                page->resize(width, 600);
                page->show();
                settle();
                // The page is fitted after its first layout, so its height matches the content at
                // this width.
                fitHeight(page.get(), scroll);
                QScrollBar* bar = scroll->verticalScrollBar();
                ASSERT_EQ(bar->maximum(), 0) << "the page holds its content";
                std::vector<QPointer<QWidget>> above;
                // A null here means the page lacks a widget the case names, for example one looked
                // up by object name.
                for (QWidget* w : c.above(page.get())) {
                    ASSERT_NE(w, nullptr);
                    above.emplace_back(w);
                }
                const std::vector<QRect> before = placesOn(page.get(), above);
                // The viewport's width before growth; it must be unchanged afterwards, so the bar
                // took no width from the content.
                const int viewportWidth = scroll->viewport()->width();

                c.grow(model);
                model.publish();
                settle();
                // Without this check a growth too small to bring the bar would pass while proving
                // nothing.
                ASSERT_GT(bar->maximum(), 0) << "the content outgrew the page";
                EXPECT_EQ(scroll->viewport()->width(), viewportWidth);
                EXPECT_EQ(placesOn(page.get(), above), before);
            }
        }
    }
    // Later tests start from English again.
    useLocale(quil::QuilLanguage::en);
}

// The column headers stand over their columns, with or without rows to scroll through.
TEST(ScrollingPages, TheFreezerHeadersStayOverTheirColumns) {
    // Three groups fit 560 pixels at this width, and seventeen overflow it, as the bar check below
    // requires.
    for (int groups : {3, 17}) {
        FakeStudioScreenModel model;
        screensgallery::fillFreezerFixture(model, quil::QuilLanguage::en);
        model.groupsValue.resize(3);
        for (auto& g : smallGroups(groups - 3)) model.groupsValue.push_back(g);
        AppFreezerView view(model);
        view.setAttribute(Qt::WA_DontShowOnScreen);
        view.resize(1000, 560);
        view.show();
        settle();
        EXPECT_EQ(view.listScrollArea()->verticalScrollBar()->maximum() > 0, groups > 3) << groups;
        // The x of a widget's right edge in the view's coordinates.
        const auto rightEdge = [&](const QWidget* w) { return w->mapTo(&view, QPoint(w->width(), 0)).x(); };
        QWidget* header = view.findChild<QWidget*>("columnHeader");
        ASSERT_NE(header, nullptr);
        // The row is looked up by group id in the fixture; a null fails the test here.
        const AppFreezerRow* row = view.rowFor("org.gnome.Terminal");
        ASSERT_NE(row, nullptr);
        // Figures end where their headers end.
        for (const auto& [title, figure] : {std::pair{"Footprint", "memoryText"}, std::pair{"Idle", "idleText"}}) {
            const SymbolText* headerText = nullptr;
            for (auto* text : header->findChildren<SymbolText*>())
                if (text->text() == title) headerText = text;
            ASSERT_NE(headerText, nullptr) << title;
            const QWidget* figureText = row->findChild<QWidget*>(figure);
            ASSERT_NE(figureText, nullptr) << figure;
            // With seventeen groups the bar is shown, so equal edges mean the header and the rows
            // end at the same place with or without it.
            EXPECT_EQ(rightEdge(figureText), rightEdge(headerText)) << title << " with " << groups << " groups";
        }
    }
}

// The tray popover keeps its size; an offload started while it is open brings its banner into
// the column, which then outgrows the popover.
TEST(ScrollingPages, TheTrayPopoverMovesNothingWhenTheOffloadBannerComes) {
    for (auto language : {quil::QuilLanguage::en, quil::QuilLanguage::tr}) {
        SCOPED_TRACE(language == quil::QuilLanguage::tr ? "tr" : "en");
        useLocale(language);
        FakeStudioScreenModel model;
        screensgallery::fillGlanceFixture(model, language);
        QTemporaryDir folder;
        // The command bus works in a temporary folder, which QTemporaryDir removes when it goes
        // out of scope.
        quil::QuilSuiteCommandBus bus(std::filesystem::path(folder.path().toStdString()));
        uitest::FakeSuiteEnvironment suite(bus);
        suite.cli = {quil::QuilSuiteApp::varnok, quil::QuilSuiteApp::telmar};
        MenuBarRAMPopoverView popover(model, [] {}, [] {}, nullptr, suite);
        popover.setAttribute(Qt::WA_DontShowOnScreen);
        popover.show();
        settle();
        QScrollBar* bar = popover.scrollArea()->verticalScrollBar();
        ASSERT_EQ(bar->maximum(), 0) << "the popover holds its column";
        std::vector<QPointer<QWidget>> shown;
        for (auto* button : popover.scrollArea()->widget()->findChildren<QAbstractButton*>())
            if (button->isVisibleTo(&popover) && button->mapTo(&popover, QPoint()).y() < 260) shown.emplace_back(button);
        ASSERT_FALSE(shown.empty());
        const std::vector<QRect> before = placesOn(&popover, shown);

        // Setting the offloading flag and a progress banner, then publishing, is what brings the
        // banner into the popover's column.
        model.offloadingValue = true;
        model.bannerValue = screensgallery::fixtureOffloadProgress(false);
        model.publish();
        settle();
        ASSERT_GT(bar->maximum(), 0) << "the banner made the column outgrow the popover";
        EXPECT_EQ(placesOn(&popover, shown), before);
    }
    useLocale(quil::QuilLanguage::en);
}

// In the studio window, at the smallest and the default size: the mode cards before the first
// run, while it runs (its banner over the content, the run area showing its progress) and after
// it (its result and history row below). The banner pushes the page down, so while it shows only
// the cards' sides count; before and after, the whole card.
TEST(ScrollingPages, TheModeCardsHoldStillBeforeDuringAndAfterARun) {
    // Counts runs where the scroll bar appeared only after the run. The final check needs at least
    // one, or no run would have tested the bar coming.
    int barCame = 0;
    for (auto language : {quil::QuilLanguage::en, quil::QuilLanguage::tr}) {
        for (QSize size : {QSize(860, 620), QSize(1220, 780)}) {
            SCOPED_TRACE(std::string(language == quil::QuilLanguage::tr ? "tr " : "en ") + std::to_string(size.width()));
            useLocale(language);
            FakeStudioScreenModel model;
            screensgallery::fillStudioFixture(model, language);
            // An empty history puts the tab in its state before the first run.
            model.offloadHistoryValue.clear();
            model.selectedTabValue = RAMStudioTab::activeOffload;
            MainRAMStudioView window(model);
            window.setAttribute(Qt::WA_DontShowOnScreen);
            window.resize(size);
            window.show();
            settle();
            auto* tab = window.findChild<ActiveOffloadView*>();
            ASSERT_NE(tab, nullptr);
            std::vector<QPointer<QWidget>> cards;
            for (auto* card : tab->engineCard()->modeCards()) cards.emplace_back(card);
            // Keeps only each card's x and width, and zeroes y and height, since the banner moves
            // the cards down.
            const auto sides = [](std::vector<QRect> places) {
                for (QRect& r : places) r = QRect(r.x(), 0, r.width(), 0);
                return places;
            };
            // Recorded so that a bar that was already there is not counted as having come.
            const bool scrolledBefore = tab->verticalScrollBar()->maximum() > 0;
            const std::vector<QRect> before = placesOn(&window, cards);

            // Order matters little here: both values are set before the single publish.
            model.bannerValue = screensgallery::fixtureOffloadProgress(false);
            model.offloadingValue = true;
            model.publish();
            settle();
            ASSERT_NE(tab->engineCard()->banner(), nullptr);
            EXPECT_EQ(sides(placesOn(&window, cards)), sides(before)) << "during the run";

            // Ending the run removes the banner, clears the flag and adds one run to the history,
            // which shows the result card.
            model.bannerValue.reset();
            model.offloadingValue = false;
            model.offloadHistoryValue = screensgallery::fixtureOffloadHistory(1);
            model.publish();
            settle();
            ASSERT_TRUE(tab->latestResultCard()->isVisible());
            EXPECT_EQ(placesOn(&window, cards), before) << "after the run";
            // The bar counts as having come only if the result pushed the content past the window.
            if (!scrolledBefore && tab->verticalScrollBar()->maximum() > 0) ++barCame;
        }
    }
    useLocale(quil::QuilLanguage::en);
    EXPECT_GT(barCame, 0) << "no case brought the scroll bar";
}

}  // namespace
