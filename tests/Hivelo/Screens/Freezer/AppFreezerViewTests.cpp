// The App Freezer tab and its rows on a scripted model: what the controls call, how the filters
// and the RSS column follow the state, that rows are kept by group id between updates, and the
// context menus as their builder makes them.
#include "AppFreezerGalleryScenes.h"
#include "Hivelo/Screens/Shared/FakeStudioScreenModel.h"
#include "Hivelo/Screens/Shared/TickHarness.h"
#include "Hivelo/Screens/Studio/StudioWindowGalleryScenes.h"

#include "Hivelo/Screens/Freezer/AppFreezerRow.h"
#include "Hivelo/Screens/Freezer/AppFreezerView.h"
#include "Hivelo/Screens/Shared/GlassSwitch.h"
#include "Hivelo/Screens/Shared/OverviewActionParts.h"
#include "Hivelo/Screens/Studio/MainRAMStudioView.h"
#include "QuilKit/UI/Look/QuilButton.h"
#include "QuilKit/UI/Look/QuilGlassCard.h"
#include "QuilKit/UI/Look/QuilUIPort.h"

#include <QScrollArea>
#include <QScrollBar>
#include <gtest/gtest.h>
#include <QAbstractButton>
#include <QApplication>
#include <QCheckBox>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QRawFont>
#include <QTest>
#include <QSpontaneKeyEvent>
#include <QWheelEvent>

#include <algorithm>
#include <functional>
#include <set>

#include <fmt/format.h>
#include <fmt/ranges.h>

namespace {

using namespace hivelo;
using screenstest::FakeStudioScreenModel;

std::vector<std::string> ids(const std::vector<AppMemoryGroup>& groups) {
    std::vector<std::string> out;
    for (const auto& g : groups) out.push_back(g.id);
    return out;
}

template <class W = QAbstractButton>
W* child(const QWidget& root, const char* name) {
    return root.findChild<W*>(name);
}

// An item's title as the menu draws it: "&&" shows as "&", a lone "&" marks a shortcut letter and
// is not drawn.
std::string shownText(const QAction& action) {
    const QString text = action.text();
    QString out;
    for (qsizetype i = 0; i < text.size(); ++i) {
        if (text[i] != QLatin1Char('&')) {
            out += text[i];
        } else if (i + 1 < text.size() && text[i + 1] == QLatin1Char('&')) {
            out += QLatin1Char('&');
            ++i;
        }
    }
    return out.toStdString();
}

// The titles of a menu's items as drawn, a separator as "-".
std::vector<std::string> menuTexts(const QMenu& menu) {
    std::vector<std::string> out;
    for (auto* action : menu.actions()) out.push_back(action->isSeparator() ? "-" : shownText(*action));
    return out;
}

// Whether `root` holds a widget of that name that shows whenever `root` does.
bool shows(const QWidget& root, const char* name) {
    for (auto* widget : root.findChildren<QWidget*>(name))
        if (widget->isVisibleTo(&root)) return true;
    return false;
}

// The shown widget of that name under `root`, or null.
template <class W = QAbstractButton>
W* shown(const QWidget& root, const char* name) {
    for (auto* widget : root.findChildren<W*>(name))
        if (widget->isVisibleTo(&root)) return widget;
    return nullptr;
}

QAction* menuAction(const QMenu& menu, const std::string& text) {
    for (auto* action : menu.actions())
        if (shownText(*action) == text) return action;
    return nullptr;
}

class AppFreezerTab : public testing::Test {
protected:
    void SetUp() override { screensgallery::fillFreezerFixture(model, quil::QuilLanguage::en); }
    static void settle() { QApplication::processEvents(); }
    // The view laid out at `width`.
    std::unique_ptr<AppFreezerView> show(int width) {
        auto view = std::make_unique<AppFreezerView>(model);
        view->setAttribute(Qt::WA_DontShowOnScreen);
        view->resize(width, 700);
        view->show();
        settle();
        return view;
    }

    FakeStudioScreenModel model;
};

TEST_F(AppFreezerTab, BannerButtonsCallTheirOperationsAndFollowTheCounts) {
    auto view = show(1000);
    for (const char* name : {"freezeIdleTabs", "freezeTop5", "freezeAllIdle", "thawAll", "refresh"}) {
        auto* button = child(*view, name);
        ASSERT_TRUE(button) << name;
        QTest::mouseClick(button, Qt::LeftButton);
    }
    EXPECT_EQ(model.calls, (std::vector<std::string>{"freezeIdleBrowserRenderers:150", "freezeTopIdleApps:5",
                                                     "freezeTopIdleApps:30", "thawAllFrozenApps", "refreshNow"}));
    auto* idleTabs = child<quil::QuilButton>(*view, "freezeIdleTabs");
    EXPECT_EQ(idleTabs->text().toStdString(), "Freeze Idle Tabs (2)");
    EXPECT_TRUE(isActiveGlassButton(idleTabs));
    EXPECT_EQ(child<QCheckBox>(*view, "leaksOnly")->text().toStdString(), "Leaks (1)");

    // No tabs to freeze: no count, not highlighted, still pressable; no frozen record: no Thaw All.
    model.rendererCountValue = 0;
    model.hasFrozenValue = false;
    model.leakCountValue = 0;
    model.publish();
    settle();
    idleTabs = child<quil::QuilButton>(*view, "freezeIdleTabs");
    EXPECT_EQ(idleTabs->text().toStdString(), "Freeze Idle Tabs");
    EXPECT_FALSE(isActiveGlassButton(idleTabs));
    EXPECT_TRUE(idleTabs->isEnabled());
    EXPECT_FALSE(shows(*view, "thawAll"));
    EXPECT_EQ(child<QCheckBox>(*view, "leaksOnly")->text().toStdString(), "Leaks");
}

TEST_F(AppFreezerTab, FiltersListMatchingRowsAndResetFiltersRestoresThem) {
    auto view = show(1000);
    EXPECT_EQ(ids(view->listedGroups()), (std::vector<std::string>{"org.mozilla.firefox", "code", "com.slack.Slack",
                                                                    "org.gnome.Terminal", "proc:tracker-miner",
                                                                    "proc:mpv"}));
    view->filter().toggleExpanded("org.mozilla.firefox");
    child<QLineEdit>(*view, "searchField")->setText("  SLACK \n");
    EXPECT_EQ(ids(view->listedGroups()), (std::vector<std::string>{"com.slack.Slack"}));
    QTest::mouseClick(child<QCheckBox>(*view, "frozenOnly"), Qt::LeftButton);
    EXPECT_TRUE(view->filter().showOnlyFrozen);
    ASSERT_TRUE(view->showsEmptyState());
    EXPECT_EQ(child<SymbolText>(*view, "emptyText")->text(), "No applications match the active filters.");

    model.configValue.freezerSortModeRaw = "name";
    model.configValue.freezerShowOnlyRegularApps = false;
    QTest::mouseClick(child(*view, "resetFilters"), Qt::LeftButton);
    settle();
    EXPECT_TRUE(view->filter().searchText.empty());
    EXPECT_FALSE(view->filter().showOnlyFrozen);
    EXPECT_TRUE(child<QLineEdit>(*view, "searchField")->text().isEmpty());
    EXPECT_EQ(view->filter().expandedGroupIDs, (std::set<std::string>{"org.mozilla.firefox"}));
    ASSERT_FALSE(model.configWrites.empty());
    EXPECT_TRUE(model.configWrites.back().freezerShowOnlyRegularApps);
    EXPECT_EQ(model.configWrites.back().freezerSortModeRaw, "name");
    EXPECT_TRUE(child<QCheckBox>(*view, "userAppsOnly")->isChecked());
    // Regular applications only, by name.
    EXPECT_FALSE(view->showsEmptyState());
    EXPECT_EQ(ids(view->listedGroups()), (std::vector<std::string>{"code", "org.mozilla.firefox", "com.slack.Slack",
                                                                    "org.gnome.Terminal"}));
}

TEST_F(AppFreezerTab, NoGroupsAtAllShowTheEmptyState) {
    model.groupsValue.clear();
    auto view = show(1000);
    EXPECT_TRUE(view->showsEmptyState());
    EXPECT_EQ(child<SymbolText>(*view, "emptyText")->text(), "No applications match the active filters.");
}

TEST_F(AppFreezerTab, SortPickerWritesTheRawValueAndAnUnknownOneShowsRAM) {
    model.configValue.freezerSortModeRaw = "bogus";
    auto view = show(1000);
    auto* picker = view->findChild<AppFreezerSortPicker*>();
    ASSERT_TRUE(picker);
    EXPECT_EQ(picker->selected(), AppFreezerSortMode::memory);
    QTest::mouseClick(picker, Qt::LeftButton, {}, picker->segmentRect(AppFreezerSortMode::name).center());
    ASSERT_EQ(model.configWrites.size(), 1u);
    EXPECT_EQ(model.configWrites.back().freezerSortModeRaw, "name");
    settle();
    EXPECT_EQ(picker->selected(), AppFreezerSortMode::name);
    EXPECT_EQ(view->listedGroups().front().id, "code");
}

TEST_F(AppFreezerTab, RSSColumnFromAListWidthOf760) {
    // The list card sits 16 points in from each side.
    for (const auto& [width, shown] : std::vector<std::pair<int, bool>>{{792, true}, {791, false}, {1000, true}, {700, false}}) {
        auto view = show(width);
        EXPECT_EQ(view->listCard()->width() >= AppFreezerView::kRSSMinimumListWidth, shown) << width;
        EXPECT_EQ(view->showsRSS(), shown) << width;
        auto* header = child<QWidget>(*view, "columnHeader");
        ASSERT_TRUE(header);
        bool headerHasRSS = false;
        for (auto* text : header->findChildren<SymbolText*>())
            headerHasRSS = headerHasRSS || (text->text() == "RSS" && text->isVisibleTo(header));
        EXPECT_EQ(headerHasRSS, shown) << width;
        EXPECT_EQ(shows(*view->rowFor("code"), "rssText"), shown) << width;
    }
}

// Scrolled to its end, the list shows its last row whole at the bottom and nothing below it, wide or
// narrow (where rows take a second line), with rows to scroll through or not.
TEST_F(AppFreezerTab, TheListScrollsNoFurtherThanItsLastRow) {
    for (const int height : {700, 330}) {
        for (const int width : {1000, 700}) {
            SCOPED_TRACE(std::to_string(width) + " x " + std::to_string(height));
            auto view = show(width);
            view->resize(width, height);
            for (int i = 0; i < 4; ++i) settle();
            QScrollArea* list = view->listScrollArea();
            QScrollBar* bar = list->verticalScrollBar();
            bar->setValue(bar->maximum());
            settle();
            int bottom = 0;
            for (QWidget* row : list->widget()->findChildren<QWidget*>(QString(), Qt::FindDirectChildrenOnly))
                if (row->isVisibleTo(list->widget()))
                    bottom = std::max(bottom, row->mapTo(list->viewport(), QPoint(0, row->height())).y());
            ASSERT_GT(bottom, 0);
            EXPECT_LE(bottom, list->viewport()->height()) << "the last row is cut";
            if (height == 330) {
                EXPECT_GT(bar->maximum(), 0) << "the rows outgrow the list";
                EXPECT_EQ(bottom, list->viewport()->height()) << "blank below the last row";
            } else {
                EXPECT_EQ(bar->maximum(), 0) << "every row fits: nothing to scroll";
            }
        }
    }
}

TEST_F(AppFreezerTab, RowsAreKeptByGroupIdAndFilteredOncePerUpdate) {
    auto view = show(1000);
    AppFreezerRow* code = view->rowFor("code");
    AppFreezerRow* firefox = view->rowFor("org.mozilla.firefox");
    ASSERT_TRUE(code && firefox);
    const auto firefoxWidgets = screenstest::widgetsUnder(firefox);
    const int listings = view->listingCount();

    // A tick: Code grows, mpv quits, the rest is unchanged; several changes arrive at once.
    model.groupsValue[1].totalFootprintBytes = 3'000'000'000;
    std::erase_if(model.groupsValue, [](const auto& g) { return g.id == "proc:mpv"; });
    model.publish();
    model.publish();
    settle();
    EXPECT_EQ(view->listingCount(), listings + 1);
    EXPECT_EQ(view->rowFor("code"), code);
    EXPECT_EQ(view->rowFor("org.mozilla.firefox"), firefox);
    EXPECT_EQ(screenstest::widgetsUnder(firefox), firefoxWidgets);
    EXPECT_EQ(code->findChild<SymbolText*>("memoryText")->text(), "3.00 GB");
    EXPECT_EQ(view->rowFor("proc:mpv"), nullptr);
    EXPECT_EQ(ids(view->listedGroups()).front(), "code");
}

TEST_F(AppFreezerTab, RowActionsAndProcessLines) {
    model.configValue.freezerShowOnlyRegularApps = false;
    auto view = show(1000);
    struct Case {
        const char* group;
        const char* button;  // the one action button shown, or none when the row shows a text
        const char* label;
        const char* call;
        const char* text;
    } cases[] = {
        {"org.mozilla.firefox", "thawButton", "Thaw", "thawGroup:org.mozilla.firefox", nullptr},
        {"com.slack.Slack", "freezeButton", "Freeze", "freezeGroup:com.slack.Slack", nullptr},
        {"org.gnome.Terminal", nullptr, nullptr, nullptr, "In Focus"},
        {"proc:tracker-miner", nullptr, nullptr, nullptr, "Protected"},
    };
    for (const auto& c : cases) {
        auto* row = view->rowFor(c.group);
        ASSERT_TRUE(row) << c.group;
        model.calls.clear();
        const bool thaw = shows(*row, "thawButton"), freeze = shows(*row, "freezeButton");
        if (c.button) {
            EXPECT_EQ(thaw + freeze, 1) << c.group;
            auto* button = shown<quil::QuilButton>(*row, c.button);
            ASSERT_TRUE(button) << c.group;
            EXPECT_EQ(button->text().toStdString(), c.label);
            QTest::mouseClick(button, Qt::LeftButton);
            EXPECT_EQ(model.calls, (std::vector<std::string>{c.call}));
            EXPECT_FALSE(shows(*row, "actionText"));
        } else {
            EXPECT_FALSE(thaw || freeze) << c.group;
            EXPECT_EQ(shown<SymbolText>(*row, "actionText")->text(), c.text);
        }
    }
    auto* slack = view->rowFor("com.slack.Slack");
    model.calls.clear();
    QTest::mouseClick(child(*slack, "inspectButton"), Qt::LeftButton);
    QTest::mouseClick(child(*slack, "protectButton"), Qt::LeftButton);
    EXPECT_EQ(model.calls, (std::vector<std::string>{"inspectGroup:com.slack.Slack", "toggleWhitelist:com.slack.Slack"}));
    // Without a bundle identifier there is nothing to protect; one process line cannot expand.
    auto* mpv = view->rowFor("proc:mpv");
    EXPECT_FALSE(shows(*mpv, "protectButton"));
    EXPECT_FALSE(shows(*mpv, "disclosure"));

    // Expanding lists the processes: the lead has no inline freeze, a stopped one thaws.
    auto* firefox = view->rowFor("org.mozilla.firefox");
    EXPECT_FALSE(shows(*firefox, "processList"));
    QTest::mouseClick(shown(*firefox, "disclosure"), Qt::LeftButton);
    EXPECT_TRUE(view->filter().expandedGroupIDs.contains("org.mozilla.firefox"));
    settle();
    ASSERT_TRUE(shows(*firefox, "processList"));
    auto buttonOf = [&](int pid) -> quil::QuilButton* {
        auto* line = firefox->processLine(pid);
        return line ? shown<quil::QuilButton>(*line, "processButton") : nullptr;
    };
    ASSERT_TRUE(firefox->processLine(4100));
    EXPECT_EQ(buttonOf(4100), nullptr);
    ASSERT_TRUE(buttonOf(4101) && buttonOf(4102));
    EXPECT_EQ(buttonOf(4101)->text().toStdString(), "Freeze PID");
    EXPECT_EQ(buttonOf(4102)->text().toStdString(), "Thaw");
    model.calls.clear();
    QTest::mouseClick(buttonOf(4101), Qt::LeftButton);
    QTest::mouseClick(buttonOf(4102), Qt::LeftButton);
    EXPECT_EQ(model.calls, (std::vector<std::string>{"freezeSingleProcess:4101:org.mozilla.firefox",
                                                     "thawSingleProcess:4102"}));
}

TEST_F(AppFreezerTab, ContextMenusWithAndWithoutVarnok) {
    model.configValue.freezerShowOnlyRegularApps = false;
    auto view = show(1000);
    auto* firefox = view->rowFor("org.mozilla.firefox");
    const auto lead = model.groupsValue[0].childProcesses[0];

    std::unique_ptr<QMenu> appMenu(firefox->buildGroupMenu());
    EXPECT_EQ(menuTexts(*appMenu),
              (std::vector<std::string>{"Deep Memory Forensics…", "Thaw App", "Protect from Freezing", "-",
                                        "Varnok: Kill Process Tree", "Inspect in Varnok (Ports / Files / Path)"}));
    std::unique_ptr<QMenu> processMenu(firefox->buildProcessMenu(lead));
    EXPECT_EQ(menuTexts(*processMenu), (std::vector<std::string>{"Freeze PID 4100", "-", "Varnok: Force Kill Process Tree",
                                                                 "Inspect in Varnok (Ports & Path)"}));
    model.calls.clear();
    menuAction(*appMenu, "Varnok: Kill Process Tree")->trigger();
    menuAction(*processMenu, "Varnok: Force Kill Process Tree")->trigger();
    menuAction(*processMenu, "Inspect in Varnok (Ports & Path)")->trigger();
    menuAction(*processMenu, "Freeze PID 4100")->trigger();
    menuAction(*appMenu, "Deep Memory Forensics…")->trigger();
    EXPECT_EQ(model.calls, (std::vector<std::string>{"killProcessTree:app:4100:Firefox",
                                                     "killProcessTree:process:4100:firefox",
                                                     "inspectInVarnok:4100:firefox",
                                                     "freezeSingleProcess:4100:org.mozilla.firefox",
                                                     "inspectGroup:org.mozilla.firefox"}));

    // Not installed, or a protected group: no divider and no Varnok items.
    model.installedApps.clear();
    appMenu.reset(firefox->buildGroupMenu());
    EXPECT_EQ(menuTexts(*appMenu), (std::vector<std::string>{"Deep Memory Forensics…", "Thaw App", "Protect from Freezing"}));
    model.installedApps.insert(quil::QuilSuiteApp::varnok);
    auto* terminal = view->rowFor("org.gnome.Terminal");
    appMenu.reset(terminal->buildGroupMenu());
    EXPECT_EQ(menuTexts(*appMenu), (std::vector<std::string>{"Deep Memory Forensics…"}));
    processMenu.reset(terminal->buildProcessMenu(model.groupsValue[2].childProcesses[0]));
    EXPECT_TRUE(menuTexts(*processMenu).empty());
}

// Every item of both menus shows its symbol from the icon font; the kill items, and only they,
// are drawn in the danger colour, so "Kill Process Tree" never looks like "Freeze App → Swap".
TEST_F(AppFreezerTab, MenuItemsShowTheirSymbolsAndTheKillItemsAreDrawnInDanger) {
    auto view = show(1000);
    auto* firefox = view->rowFor("org.mozilla.firefox");
    const QRawFont iconFont = QRawFont::fromFont(quil::ui::symbolFont(16));
    ASSERT_TRUE(iconFont.isValid());
    // Pixels of the danger colour's hue: strongly red, far less green and blue.
    const auto reddish = [](const QImage& image, const QRect& area) {
        int count = 0;
        for (int y = area.top(); y <= area.bottom(); ++y)
            for (int x = area.left(); x <= area.right(); ++x) {
                const QColor c = image.pixelColor(x, y);
                if (c.red() > 150 && c.red() - c.green() > 70 && c.red() - c.blue() > 50) ++count;
            }
        return count;
    };
    std::unique_ptr<QMenu> menus[] = {std::unique_ptr<QMenu>(firefox->buildGroupMenu()),
                                      std::unique_ptr<QMenu>(firefox->buildProcessMenu(model.groupsValue[0].childProcesses[1]))};
    for (auto& menu : menus) {
        menu->adjustSize();
        const QImage picture = menu->grab().toImage();
        int destructive = 0;
        for (QAction* action : menu->actions()) {
            if (action->isSeparator()) continue;
            const std::string title = shownText(*action);
            SCOPED_TRACE(title);
            const auto codepoint = quil::ui::symbolCodepoint(action->data().toString().toStdString());
            ASSERT_TRUE(codepoint.has_value()) << "a symbol the icon font has";
            EXPECT_TRUE(iconFont.supportsCharacter(QChar(*codepoint)));
            ASSERT_FALSE(action->icon().isNull());
            const QImage icon = action->icon().pixmap(16, 16).toImage();
            int inked = 0;
            for (int y = 0; y < icon.height(); ++y)
                for (int x = 0; x < icon.width(); ++x) inked += icon.pixelColor(x, y).alpha() > 128;
            EXPECT_GT(inked, 12) << "a glyph, not the dot of an unknown name";
            const bool kills = title.find("Kill") != std::string::npos;
            destructive += kills;
            const int red = reddish(picture, menu->actionGeometry(action));
            if (kills)
                EXPECT_GT(red, 40) << "title and symbol in the danger colour";
            else
                EXPECT_EQ(red, 0);
        }
        EXPECT_EQ(destructive, 1);
    }
}

// "Auto-Thaw on Focus" is a switch like the settings tab's, showing the stored value; a click asks
// for the other value and the switch follows what the model then holds.
TEST_F(AppFreezerTab, AutoThawIsASwitch) {
    auto view = show(1000);
    auto* control = view->findChild<QWidget*>("autoThaw");
    ASSERT_TRUE(control);
    auto* toggle = qobject_cast<GlassSwitch*>(control);
    ASSERT_TRUE(toggle) << control->metaObject()->className();
    EXPECT_EQ(view->findChild<SymbolText*>("autoThawTitle")->text(), "Auto-Thaw on Focus");
    for (const bool stored : {true, false}) {
        model.configValue.autoFreeze.autoThawOnFocus = stored;
        model.publish();
        settle();
        EXPECT_EQ(toggle->isOn(), stored);
        QTest::mouseClick(toggle, Qt::LeftButton);
        settle();
        EXPECT_EQ(model.configValue.autoFreeze.autoThawOnFocus, !stored);
        EXPECT_EQ(toggle->isOn(), !stored);
    }
}

// "Thaw All" coming and going moves nothing else: the list, the description and the other
// buttons keep their place, wide (one row) and narrow (the controls below the description), in
// both languages, so a click aimed at a row lands on it.
TEST_F(AppFreezerTab, ThawAllComingAndGoingMovesNothingElse) {
    for (const auto language : {quil::QuilLanguage::en, quil::QuilLanguage::tr}) {
        for (const int width : {1100, 1000, 860, 700, 620}) {
            SCOPED_TRACE(std::string(quil::rawValue(language)) + " at " + std::to_string(width));
            model.languageValue = language;
            model.hasFrozenValue = false;
            auto view = show(width);
            for (int i = 0; i < 3; ++i) settle();
            // Where each of them lies in the tab, as "name x,y w×h".
            const auto places = [&] {
                std::vector<std::string> out;
                for (const char* name : {"listCard", "bannerDescription", "freezeIdleTabs", "freezeTop5",
                                         "freezeAllIdle", "autoThaw"}) {
                    auto* widget = view->findChild<QWidget*>(name);
                    EXPECT_TRUE(widget) << name;
                    if (!widget) continue;
                    const QPoint at = widget->mapTo(view.get(), QPoint(0, 0));
                    out.push_back(fmt::format("{} {},{} {}x{}", name, at.x(), at.y(), widget->width(),
                                              widget->height()));
                }
                return out;
            };
            const auto without = places();
            ASSERT_FALSE(shows(*view, "thawAll"));
            model.hasFrozenValue = true;
            model.publish();
            for (int i = 0; i < 3; ++i) settle();
            ASSERT_TRUE(shows(*view, "thawAll"));
            EXPECT_EQ(places(), without);
            model.hasFrozenValue = false;
            model.publish();
            for (int i = 0; i < 3; ++i) settle();
            EXPECT_EQ(places(), without);
        }
    }
}

// The wheel over the sort picker, the filter boxes or a row's buttons changes no setting; over
// the list it scrolls the list.
TEST_F(AppFreezerTab, TheWheelChangesNoSetting) {
    auto view = show(1000);
    QWidget* picker = view->findChild<AppFreezerSortPicker*>();
    std::vector<QWidget*> controls{picker, child<QCheckBox>(*view, "userAppsOnly"), child<QCheckBox>(*view, "frozenOnly"),
                                   child<QCheckBox>(*view, "leaksOnly"), shown(*view->rowFor("code"), "thawButton")};
    for (QWidget* control : controls) {
        ASSERT_TRUE(control);
        const QPointF at = QRectF(control->rect()).center();
        QWheelEvent event(at, control->mapToGlobal(at), QPoint(), QPoint(0, -120), Qt::NoButton, Qt::NoModifier,
                          Qt::NoScrollPhase, false);
        // As the window system delivers it (sendEvent would drop the mark): unhandled, it goes up to
        // the parents.
        QSpontaneKeyEvent::setSpontaneous(&event);
        QApplication::instance()->notify(control, &event);
        settle();
    }
    EXPECT_TRUE(model.configWrites.empty());
    EXPECT_TRUE(model.calls.empty()) << testing::PrintToString(model.calls);
    EXPECT_EQ(view->filter(), AppFreezerFilterState{});
}

// A frozen row's tint and the dividers below the rows reach both edges of the list card, as wide
// as the header above them, the scroll bar lying over their right end while the rows scroll; what
// a row shows keeps clear of the bar.
TEST(AppFreezerList, TintAndDividersReachBothEdgesOfTheCard) {
    const struct {
        quil::QuilLanguage language;
        QSize window;
        bool scrolls;
    } cases[] = {
        {quil::QuilLanguage::en, {1220, 780}, false},
        {quil::QuilLanguage::en, {1220, 780}, true},
        {quil::QuilLanguage::tr, {860, 620}, false},
        {quil::QuilLanguage::tr, {860, 620}, true},
    };
    const auto settle = [] {
        for (int i = 0; i < 6; ++i) QApplication::processEvents();
    };
    const auto picture = [](QWidget& window) {
        QImage image(window.size(), QImage::Format_ARGB32_Premultiplied);
        image.fill(Qt::black);
        window.render(&image);
        return image;
    };
    // The first and last x in [from, to] where `hit` holds, or {-1, -1}.
    const auto span = [](int from, int to, const std::function<bool(int)>& hit) {
        std::pair<int, int> found{-1, -1};
        for (int x = from; x <= to; ++x) {
            if (!hit(x)) continue;
            if (found.first < 0) found.first = x;
            found.second = x;
        }
        return found;
    };
    const auto lightness = [](const QImage& image, int x, int y) { return qGray(image.pixel(x, y)); };
    for (const auto& c : cases) {
        SCOPED_TRACE(fmt::format("{} {}x{}{}", quil::rawValue(c.language), c.window.width(), c.window.height(),
                                 c.scrolls ? ", scrolling" : ""));
        FakeStudioScreenModel model;
        screensgallery::fillStudioFixture(model, c.language);
        model.selectedTabValue = RAMStudioTab::appFreezer;
        // Firefox, with a stopped tab, and the frozen Code lead the list.
        model.groupsValue.resize(2);
        if (c.scrolls) {
            for (int i = 0; i < 12; ++i) {
                AppMemoryGroup g = model.groupsValue[1];
                g.id = "org.example.tool" + std::to_string(i);
                g.displayName = "Example Tool " + std::to_string(i);
                g.isFrozenByHivelo = g.isAnyProcessStopped = false;
                g.totalFootprintBytes = g.totalResidentBytes = (90 - i) * 1'000'000;
                model.groupsValue.push_back(g);
            }
        }
        MainRAMStudioView window(model);
        window.setAttribute(Qt::WA_DontShowOnScreen);
        window.resize(c.window);
        window.show();
        settle();
        auto* tab = window.findChild<AppFreezerView*>();
        ASSERT_NE(tab, nullptr);
        QScrollArea* list = tab->listScrollArea();
        ASSERT_EQ(list->verticalScrollBar()->maximum() > 0, c.scrolls);
        const QWidget* card = tab->listCard();
        const int cardLeft = card->mapTo(&window, QPoint()).x(), cardRight = cardLeft + card->width() - 1;
        const AppFreezerRow* firefox = tab->rowFor("org.mozilla.firefox");
        ASSERT_NE(firefox, nullptr);
        const int rowTop = firefox->mapTo(&window, QPoint(0, 1)).y();
        const int dividerY = firefox->mapTo(&window, QPoint(0, firefox->height())).y();
        const QImage frozen = picture(window);

        // The same with no row frozen: on the row's top line, only the tint differs.
        for (auto& g : model.groupsValue) g.isFrozenByHivelo = g.isAnyProcessStopped = false;
        model.publish();
        settle();
        ASSERT_EQ(firefox->mapTo(&window, QPoint(0, 1)).y(), rowTop);
        const QImage plain = picture(window);
        EXPECT_EQ(span(cardLeft - 4, cardRight + 4, [&](int x) { return frozen.pixel(x, rowTop) != plain.pixel(x, rowTop); }),
                  std::pair(cardLeft, cardRight))
            << "the tint";
        // The divider is lighter than the rows' edges above and below it.
        EXPECT_EQ(span(cardLeft - 4, cardRight + 4,
                       [&](int x) {
                           const int line = lightness(plain, x, dividerY);
                           return line > lightness(plain, x, dividerY - 1) + 3 && line > lightness(plain, x, dividerY + 1) + 3;
                       }),
                  std::pair(cardLeft, cardRight))
            << "the divider";

        // The bar lies over the rows' right end, clear of what they show.
        if (!c.scrolls) continue;
        QScrollBar* shownBar = nullptr;
        for (auto* bar : list->findChildren<QScrollBar*>())
            if (bar->isVisibleTo(&window) && bar->width() > 0) shownBar = bar;
        ASSERT_NE(shownBar, nullptr);
        const int barLeft = shownBar->mapTo(&window, QPoint()).x();
        EXPECT_EQ(barLeft + shownBar->width() - 1, cardRight);
        // Every text and button the row shows; the name and the memory figure must be among them, so
        // that a row which lays out nothing cannot pass.
        std::set<std::string> checkedTexts;
        int checkedButtons = 0;
        for (auto* item : firefox->findChildren<QWidget*>()) {
            if (!item->isVisibleTo(&window)) continue;
            const auto* symbolText = qobject_cast<const SymbolText*>(item);
            const auto* label = qobject_cast<const QLabel*>(item);
            const auto* button = qobject_cast<const QAbstractButton*>(item);
            const std::string text = symbolText ? symbolText->text()
                                     : label    ? label->text().toStdString()
                                     : button   ? button->text().toStdString()
                                                : "";
            if (!button && text.empty()) continue;
            EXPECT_LE(item->mapTo(&window, QPoint(item->width(), 0)).x(), barLeft)
                << item->objectName().toStdString() << " \"" << text << "\"";
            if (button) ++checkedButtons;
            else checkedTexts.insert(item->objectName().toStdString());
        }
        EXPECT_GT(checkedButtons, 0);
        EXPECT_TRUE(checkedTexts.contains("nameText") && checkedTexts.contains("memoryText"))
            << fmt::format("{}", fmt::join(checkedTexts, ", "));
    }
}

TEST_F(AppFreezerTab, TurkishTexts) {
    screensgallery::fillFreezerFixture(model, quil::QuilLanguage::tr);
    model.languageValue = quil::QuilLanguage::tr;
    auto view = show(1000);
    EXPECT_EQ(child<quil::QuilButton>(*view, "freezeIdleTabs")->text().toStdString(), "Pasif Sekmeleri Dondur (2)");
    EXPECT_EQ(child<QCheckBox>(*view, "leaksOnly")->text().toStdString(), "Sızıntı (1)");
    EXPECT_EQ(shown<quil::QuilButton>(*view->rowFor("com.slack.Slack"), "freezeButton")->text().toStdString(), "Dondur");
    auto* firefox = view->rowFor("org.mozilla.firefox");
    std::unique_ptr<QMenu> processMenu(firefox->buildProcessMenu(model.groupsValue[0].childProcesses[3]));
    EXPECT_EQ(menuTexts(*processMenu), (std::vector<std::string>{"PID 4103 Dondur", "-", "Varnok: Alt Süreçlerle Öldür",
                                                                 "Varnok'de İncele (Port & Yol)"}));
}

}  // namespace
