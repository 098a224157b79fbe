// The studio window's sidebar on a scripted model: the badges count what they stand for, the
// Frozen Guard card's lines and threshold, one selected row that follows the model, the sibling
// buttons' states, every line whole at the narrow width, a row's title breaking the same way
// selected or not; in the smallest window with the offload banner, a column that scrolls rather
// than squeezing its cards, and keeps its width when its bar comes; and, bound to the view model,
// a row and a sibling button reaching it.
#include "Hivelo/Screens/Shared/FakeStudioScreenModel.h"
#include "Hivelo/Screens/Shared/TickHarness.h"
#include "Hivelo/Screens/Glance/GlanceSurfacesGalleryScenes.h"
#include "StudioSidebarGalleryScenes.h"
#include "StudioWindowGalleryScenes.h"

#include "Hivelo/Screens/Shared/OverviewActionParts.h"
#include "Hivelo/Screens/Shared/OverviewCardParts.h"
#include "Hivelo/Screens/Studio/MainRAMStudioView.h"
#include "Hivelo/Screens/Studio/StudioSidebarParts.h"
#include "Hivelo/Screens/Studio/StudioSidebarView.h"
#include "Hivelo/Screens/Shared/ViewModelScreenModel.h"
#include "Hivelo/ViewModel/ViewModelEnvironment.h"
#include "QuilKit/Foundation/QuilByteFormatter.h"
#include "QuilKit/Foundation/QuilGlassTokens.h"
#include "QuilKit/Foundation/QuilProductPalette.h"
#include "QuilKit/UI/Look/QuilButton.h"
#include "QuilKit/UI/Look/QuilGlassCard.h"
#include "QuilKit/UI/Look/QuilUIPort.h"
#include "QuilKit/UI/Suite/QuilOffloadProgressBanner.h"

#include <gtest/gtest.h>
#include <QApplication>
#include <QFontMetricsF>
#include <QFontMetrics>
#include <QLabel>
#include <QLayout>
#include <QScrollArea>
#include <QScrollBar>
#include <QTest>
#include <QWheelEvent>

#include <functional>

namespace {

using namespace hivelo;
using screenstest::FakeStudioScreenModel;
using T = quil::QuilGlassTokens;
constexpr std::int64_t MB = 1'000'000;

QColor color(const quil::QuilColor& c) { return quil::ui::color(c); }

// Lets the sidebar take the model's last change.
void settle() {
    QApplication::processEvents();
    QApplication::sendPostedEvents();
    QApplication::processEvents();
}

std::string text(const QLabel* label) { return label->text().toStdString(); }

FrozenProcessRecord frozen(std::int32_t pid, const std::string& group) {
    return FrozenProcessRecord(pid, group, group, std::nullopt, {}, 100 * MB);
}

VirtualSparseDisk sparse(bool mounted) {
    VirtualSparseDisk disk;
    disk.isMounted = mounted;
    return disk;
}

// The sidebar laid out as the root view places it: its parent's width, the window's height.
std::unique_ptr<StudioSidebarView> showSidebar(StudioScreenModel& model, int width = StudioSidebarView::kWideWidth) {
    auto view = std::make_unique<StudioSidebarView>(model);
    view->setAttribute(Qt::WA_DontShowOnScreen);
    view->setGeometry(0, 0, width, 720);
    view->show();
    settle();
    return view;
}

class Sidebar : public testing::Test {
protected:
    void SetUp() override { screensgallery::fillSidebarFixture(model, quil::QuilLanguage::en, false, false); }

    StudioSidebarView& show() {
        view = showSidebar(model);
        return *view;
    }

    SidebarNavButton* row(RAMStudioTab tab) const {
        for (auto* button : view->navButtons())
            if (button->tab() == tab) return button;
        return nullptr;
    }

    FakeStudioScreenModel model;
    std::unique_ptr<StudioSidebarView> view;
};

// MARK: Badges

TEST_F(Sidebar, BadgesCountApplicationsAndMountedDisks) {
    struct Case {
        const char* name;
        std::vector<FrozenProcessRecord> frozen;
        std::size_t pools;
        std::vector<VirtualSparseDisk> sparse;
        std::size_t ramDisks;
        int freezerBadge;
        int diskBadge;
    } cases[] = {
        {"nothing", {}, 0, {}, 0, 0, 0},
        {"three processes of one app", {frozen(10, "a"), frozen(11, "a"), frozen(12, "a")}, 0, {}, 0, 1, 0},
        {"two apps", {frozen(10, "a"), frozen(20, "b"), frozen(11, "a")}, 0, {}, 0, 2, 0},
        {"pools, one mounted sparse disk, a RAM disk", {}, 2, {sparse(true), sparse(false)}, 1, 0, 4},
        {"a recorded sparse disk alone", {}, 0, {sparse(false)}, 0, 0, 0},
    };
    auto& sidebar = show();
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        model.frozenValue = c.frozen;
        model.poolsValue.assign(c.pools, DiskPoolAllocation{});
        model.sparseDisksValue = c.sparse;
        model.ramDisksValue.assign(c.ramDisks, MountedRAMDisk{});
        model.publish();
        settle();
        for (auto* button : sidebar.navButtons()) {
            const int expected = button->tab() == RAMStudioTab::appFreezer ? c.freezerBadge
                                 : button->tab() == RAMStudioTab::diskLab  ? c.diskBadge
                                                                           : 0;
            EXPECT_EQ(button->badge(), expected) << rawValue(button->tab());
            // A 0 count draws no capsule.
            EXPECT_EQ(button->badgeRect().isEmpty(), expected == 0) << rawValue(button->tab());
        }
    }
}

TEST_F(Sidebar, RowsInTabOrderWithTheirSymbolsAndTitles) {
    struct Case {
        quil::QuilLanguage language;
        std::vector<std::string> titles;
    } cases[] = {
        {quil::QuilLanguage::en,
         {"Memory & Swap Live", "App Freezer", "Active Swap Offload", "Disk Pool & mmap Lab", "Rules & Settings"}},
        {quil::QuilLanguage::tr,
         {"Canlı RAM & Swap", "Uygulama Dondurucu", "Aktif Swap Aktarımı", "Disk Havuzu & mmap Lab",
          "Kurallar & Ayarlar"}},
    };
    const std::vector<std::string> symbols{"memorychip", "snowflake", "bolt.shield.fill",
                                           "externaldrive.badge.timemachine", "slider.horizontal.3"};
    auto& sidebar = show();
    for (const auto& c : cases) {
        model.languageValue = c.language;
        model.publish();
        settle();
        for (std::size_t i = 0; i < 5; ++i) {
            EXPECT_EQ(sidebar.navButtons()[i]->tab(), kAllRAMStudioTabs[i]);
            EXPECT_EQ(sidebar.navButtons()[i]->title(), c.titles[i]);
            EXPECT_EQ(sidebar.navButtons()[i]->symbol(), symbols[i]);
            EXPECT_TRUE(quil::ui::symbolCodepoint(symbols[i])) << symbols[i];
        }
    }
}

// MARK: Frozen Guard

TEST_F(Sidebar, FreedMemoryLineOnlyAboveTenMillionBytes) {
    struct Case {
        std::int64_t bytes;
        bool shown;
    } cases[] = {{0, false}, {-5'000'000'000, false}, {10'000'000, false}, {10'000'001, true}, {1'500 * MB, true}};
    auto& sidebar = show();
    for (const auto& c : cases) {
        SCOPED_TRACE(c.bytes);
        model.reclaimedFromFrozenValue = c.bytes;
        model.publish();
        settle();
        EXPECT_EQ(sidebar.reclaimedText()->isVisible(), c.shown);
        if (c.shown) {
            EXPECT_EQ(text(sidebar.reclaimedText()),
                      "Offloaded from RAM: " + quil::QuilByteFormatter::format(c.bytes));
        }
    }
    model.languageValue = quil::QuilLanguage::tr;
    model.publish();
    settle();
    EXPECT_EQ(text(sidebar.reclaimedText()), "RAM'den indirilen: " + quil::QuilByteFormatter::format(1'500 * MB));
}

TEST_F(Sidebar, FrozenGuardFollowsFrozenApplicationsAndThawsAll) {
    auto& sidebar = show();
    EXPECT_EQ(text(sidebar.frozenGuardTitle()), "Frozen Guard");
    EXPECT_EQ(text(sidebar.frozenCountText()), "No frozen apps");
    EXPECT_FALSE(sidebar.thawAllButton()->isVisible());
    EXPECT_EQ(sidebar.frozenGuardDot()->color(), color(T::textMuted));

    // Three processes of one application count once.
    model.frozenValue = {frozen(10, "slack.desktop"), frozen(11, "slack.desktop"), frozen(12, "slack.desktop")};
    model.configValue.palette = quil::QuilProductPalette::deepViolet;
    model.publish();
    settle();
    EXPECT_EQ(text(sidebar.frozenCountText()), "1 app(s) frozen");
    EXPECT_EQ(sidebar.frozenGuardDot()->color(), color(quil::accentColor(quil::QuilProductPalette::deepViolet)));
    ASSERT_TRUE(sidebar.thawAllButton()->isVisible());
    EXPECT_EQ(sidebar.thawAllButton()->text(), "Thaw All Now");
    EXPECT_EQ(sidebar.thawAllButton()->symbolName(), "sun.max.fill");
    EXPECT_TRUE(isActiveGlassButton(sidebar.thawAllButton()));
    // It fills the card's width.
    EXPECT_EQ(sidebar.thawAllButton()->width(), sidebar.frozenGuardCard()->content()->width());

    QTest::mouseClick(sidebar.thawAllButton(), Qt::LeftButton);
    EXPECT_EQ(model.calls, std::vector<std::string>{"thawAllFrozenApps"});
    model.frozenValue.clear();
    model.publish();
    settle();
    EXPECT_FALSE(sidebar.thawAllButton()->isVisible());
    EXPECT_EQ(text(sidebar.frozenCountText()), "No frozen apps");

    model.languageValue = quil::QuilLanguage::tr;
    model.frozenValue = {frozen(10, "a"), frozen(20, "b")};
    model.publish();
    settle();
    EXPECT_EQ(text(sidebar.frozenGuardTitle()), "Donmuş Koruması");
    EXPECT_EQ(text(sidebar.frozenCountText()), "2 uygulama donuk");
    EXPECT_EQ(sidebar.thawAllButton()->text(), "Tümünü Uyandır");
}

TEST_F(Sidebar, FocusHintFollowsAutoThaw) {
    struct Case {
        bool on;
        quil::QuilLanguage language;
        const char* hint;
    } cases[] = {
        {true, quil::QuilLanguage::en, "Clicking any frozen app auto-resumes it instantly."},
        {false, quil::QuilLanguage::en, "Auto-thaw on focus is OFF."},
        {true, quil::QuilLanguage::tr, "Donmuş uygulamaya geçince anında uyanır."},
        {false, quil::QuilLanguage::tr, "Odaklanınca oto-uyandırma KAPALI."},
    };
    auto& sidebar = show();
    for (const auto& c : cases) {
        model.configValue.autoFreeze.autoThawOnFocus = c.on;
        model.languageValue = c.language;
        model.publish();
        settle();
        EXPECT_EQ(text(sidebar.focusHintText()), c.hint);
    }
}

// MARK: Selection

TEST_F(Sidebar, ExactlyTheSelectedRowIsHighlighted) {
    model.configValue.palette = quil::QuilProductPalette::deepCyan;
    const QColor accent = color(quil::accentColor(quil::QuilProductPalette::deepCyan));
    auto& sidebar = show();
    auto expectSelected = [&](RAMStudioTab selected) {
        for (auto* button : sidebar.navButtons()) {
            const bool on = button->tab() == selected;
            EXPECT_EQ(button->isSelected(), on) << rawValue(button->tab());
            EXPECT_EQ(button->background(), on ? std::optional<QColor>(color(T::surface3)) : std::nullopt);
            EXPECT_EQ(button->symbolColor(), on ? accent : color(T::textSecondary));
        }
    };
    expectSelected(RAMStudioTab::overview);

    for (auto tab : kAllRAMStudioTabs) {
        model.calls.clear();
        QTest::mouseClick(row(tab), Qt::LeftButton);
        EXPECT_EQ(model.calls, std::vector<std::string>{"setSelectedTab:" + rawValue(tab)});
        settle();
        expectSelected(tab);
    }

    // A suite command or an advisor action changes the tab from outside the sidebar.
    model.selectedTabValue = RAMStudioTab::appFreezer;
    model.publish();
    settle();
    expectSelected(RAMStudioTab::appFreezer);
}

TEST_F(Sidebar, TheWholeRowTakesTheClick) {
    show();
    SidebarNavButton* settings = row(RAMStudioTab::settings);
    const QRect r = settings->rect();
    // The gap between title and trailing edge, the padding left of the symbol, the bottom padding.
    for (QPoint at : {QPoint(r.right() - 12, r.center().y()), QPoint(3, r.center().y()), QPoint(r.center().x(), r.bottom() - 1)}) {
        model.calls.clear();
        QTest::mouseClick(settings, Qt::LeftButton, {}, at);
        EXPECT_EQ(model.calls, std::vector<std::string>{"setSelectedTab:settings"}) << at.x() << "," << at.y();
    }
    // Outside the rounded corner nothing happens (QTest reads (0, 0) as the centre).
    model.calls.clear();
    QTest::mouseClick(settings, Qt::LeftButton, {}, QPoint(1, 1));
    EXPECT_TRUE(model.calls.empty());
}

// A sampling tick between press and release must not swallow the click.
TEST_F(Sidebar, ClickSpanningATickStillSelects) {
    auto& sidebar = show();
    SidebarNavButton* freezer = row(RAMStudioTab::appFreezer);
    const SiblingButton* telmar = sidebar.telmarButton();
    QTest::mousePress(freezer, Qt::LeftButton);
    model.snapshotValue.swapFiles.pop_back();
    model.publish();
    settle();
    ASSERT_EQ(row(RAMStudioTab::appFreezer), freezer);
    QTest::mouseRelease(freezer, Qt::LeftButton);
    EXPECT_EQ(model.calls, std::vector<std::string>{"setSelectedTab:appFreezer"});
    EXPECT_EQ(sidebar.telmarButton(), telmar);
}

// MARK: Machine card

TEST_F(Sidebar, MachineCardLines) {
    model.configValue.palette = quil::QuilProductPalette::deepViolet;
    model.selfFootprintValue = 0;
    model.leakCountValue = 0;
    auto& sidebar = show();
    EXPECT_EQ(sidebar.chipText()->text(), "AMD Ryzen 7 7840U w/ Radeon 780M Graphics");
    EXPECT_EQ(text(sidebar.pageText()), "VM\u00a0Page:\u00a04\u00a0KB ·\u00a03\u00a0swapfiles");
    EXPECT_EQ(text(sidebar.healthText()),
              "Health Score: " + std::to_string(model.snapshotValue.healthScore()) + "/100");
    EXPECT_EQ(sidebar.healthText()->palette().color(QPalette::WindowText),
              color(quil::accentColor(quil::QuilProductPalette::deepViolet)));
    // No footprint and no leaks: chip, page line, health line, divider and the sibling row only.
    EXPECT_FALSE(sidebar.selfFootprintText()->isVisible());
    EXPECT_FALSE(sidebar.leakText()->isVisible());
    std::vector<std::string> shown;
    QLayout* lines = sidebar.machineCard()->content()->layout();
    for (int i = 0; i < lines->count(); ++i) {
        if (QWidget* w = lines->itemAt(i)->widget(); w && w->isVisible()) shown.push_back(w->objectName().toStdString());
        if (lines->itemAt(i)->layout()) shown.push_back("siblings");
    }
    EXPECT_EQ(shown, (std::vector<std::string>{"machineChip", "machinePage", "machineHealth", "machineDivider",
                                               "siblings"}));

    model.selfFootprintValue = 1;
    model.leakCountValue = 2;
    model.hardwareValue.pageSizeBytes = 16'384;
    model.snapshotValue.swapFiles.clear();
    model.languageValue = quil::QuilLanguage::tr;
    model.publish();
    settle();
    EXPECT_EQ(text(sidebar.pageText()), "VM\u00a0Page:\u00a016\u00a0KB ·\u00a00\u00a0swapfiles");
    ASSERT_TRUE(sidebar.selfFootprintText()->isVisible());
    EXPECT_EQ(text(sidebar.selfFootprintText()), "Hivelo Self: " + quil::QuilByteFormatter::format(1));
    ASSERT_TRUE(sidebar.leakText()->isVisible());
    EXPECT_EQ(text(sidebar.leakText()), "⚠ 2 sızıntı şüphesi");
    model.languageValue = quil::QuilLanguage::en;
    model.publish();
    settle();
    EXPECT_EQ(text(sidebar.leakText()), "⚠ 2 suspected leak(s)");
}

TEST_F(Sidebar, SiblingButtonsShowLiveStatusAndInstallation) {
    struct Case {
        const char* name;
        bool installed;
        bool live;
        quil::QuilLanguage language;
        const char* varnokTip;
        const char* telmarTip;
    } cases[] = {
        {"installed, live", true, true, quil::QuilLanguage::en, "Open Varnok", "Open Telmar"},
        {"installed, silent", true, false, quil::QuilLanguage::tr, "Varnok'i Aç", "Telmar'ı Aç"},
        {"missing, silent", false, false, quil::QuilLanguage::en, "Varnok is not installed",
         "Telmar is not installed"},
        {"missing, stale status still held", false, true, quil::QuilLanguage::tr, "Varnok kurulu değil",
         "Telmar kurulu değil"},
    };
    auto& sidebar = show();
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        model.installedApps.clear();
        if (c.installed) model.installedApps = {quil::QuilSuiteApp::varnok, quil::QuilSuiteApp::telmar};
        model.varnokValue.reset();
        model.telmarValue.reset();
        if (c.live) {
            model.varnokValue = quil::VarnokLiveStatus{};
            model.telmarValue = quil::TelmarLiveStatus{};
        }
        model.languageValue = c.language;
        model.publish();
        settle();
        for (SiblingButton* button : {sidebar.varnokButton(), sidebar.telmarButton()}) {
            EXPECT_EQ(button->dotColor(), color(c.live ? T::success : T::textMuted)) << button->name();
            EXPECT_DOUBLE_EQ(button->drawnOpacity(), c.installed ? 1.0 : 0.65);
            EXPECT_TRUE(button->isEnabled());
        }
        EXPECT_EQ(sidebar.varnokButton()->toolTip().toStdString(), c.varnokTip);
        EXPECT_EQ(sidebar.telmarButton()->toolTip().toStdString(), c.telmarTip);

        // Either way a click goes to the model, which launches or reports the missing sibling.
        model.calls.clear();
        QTest::mouseClick(sidebar.varnokButton(), Qt::LeftButton);
        QTest::mouseClick(sidebar.telmarButton(), Qt::LeftButton);
        EXPECT_EQ(model.calls, (std::vector<std::string>{"openCompanionApp:Varnok", "openCompanionApp:Telmar"}));
    }
    // Varnok first, each taking half of the row.
    EXPECT_LT(sidebar.varnokButton()->x(), sidebar.telmarButton()->x());
    EXPECT_NEAR(sidebar.varnokButton()->width(), sidebar.telmarButton()->width(), 1);
}

// MARK: Width

// At both widths (the default window's and the smallest window's) and in both languages, with every
// optional line shown: nothing leaves the sidebar, no line is squeezed below the height its wrapped
// text needs, no text is wider than its label (a wrapping line breaks only between pieces that each
// fit), every tab's title shows whole, no button is below its smallest size, badges stay whole, and
// the cards sit at the bottom.
TEST(SidebarWidth, EveryLineWholeAtBothWidths) {
    for (auto language : {quil::QuilLanguage::en, quil::QuilLanguage::tr}) {
        for (int width : {StudioSidebarView::kWideWidth, StudioSidebarView::kNarrowWidth}) {
            SCOPED_TRACE(std::to_string(width) + (language == quil::QuilLanguage::tr ? " tr" : " en"));
            FakeStudioScreenModel busy;
            screensgallery::fillSidebarFixture(busy, language, true, true);
            busy.reclaimedFromFrozenValue = 987'654'321'098;
            busy.leakCountValue = 12;
            auto shown = showSidebar(busy, width);
            auto& sidebar = *shown;
            const QRect bounds = sidebar.rect();
            for (auto* child : sidebar.findChildren<QWidget*>()) {
                if (!child->isVisible()) continue;
                const QRect inSidebar(child->mapTo(&sidebar, QPoint(0, 0)), child->size());
                EXPECT_TRUE(bounds.contains(inSidebar)) << child->metaObject()->className() << " "
                                                        << child->objectName().toStdString();
                EXPECT_GE(child->width(), child->minimumSizeHint().width())
                    << child->metaObject()->className() << " " << child->objectName().toStdString();
                if (auto* label = qobject_cast<QLabel*>(child); label && label->wordWrap()) {
                    EXPECT_GE(label->height(), label->heightForWidth(label->width())) << text(label);
                    for (const QString& piece : label->text().split(QLatin1Char(' ')))
                        EXPECT_LE(QFontMetrics(label->font()).horizontalAdvance(piece), label->contentsRect().width())
                            << text(label);
                } else if (label) {
                    EXPECT_LE(QFontMetrics(label->font()).horizontalAdvance(label->text()), label->contentsRect().width())
                        << text(label);
                }
            }
            // A title that is cut anyway shows whole as its tooltip.
            for (auto* button : sidebar.navButtons()) {
                if (button->badge() > 0) {
                    EXPECT_TRUE(QRectF(button->rect()).contains(button->badgeRect()));
                }
                const bool cut = button->shownTitle().toStdString() != button->title();
                EXPECT_EQ(button->toolTip().toStdString(), cut ? button->title() : "") << button->title();
            }
            // Every title shows whole, on a second line where one is too short, in a row tall enough.
            for (auto* button : sidebar.navButtons()) {
                EXPECT_EQ(button->shownTitle().toStdString(), button->title());
                EXPECT_GE(button->height(), button->heightForWidth(button->width())) << button->title();
            }
            // The flexible gap pushes the cards to the bottom padding.
            const QRect machine(sidebar.machineCard()->mapTo(&sidebar, QPoint(0, 0)), sidebar.machineCard()->size());
            EXPECT_EQ(machine.bottom(), bounds.bottom() - 12);
            const QRect last(sidebar.navButtons().back()->mapTo(&sidebar, QPoint(0, 0)),
                             sidebar.navButtons().back()->size());
            EXPECT_LT(last.bottom() + 6, sidebar.frozenGuardCard()->mapTo(&sidebar, QPoint(0, 0)).y());
        }
    }
}

// A badge that appears (an application frozen, a pool made) changes its own row only: every other
// row keeps its place, size and look, titles keep their one size, and the badged row's title still
// shows whole, on a second line where it needs one.
TEST(SidebarWidth, ABadgeChangesNoOtherRow) {
    enum class Badge { frozenApp, pool };
    for (auto language : {quil::QuilLanguage::en, quil::QuilLanguage::tr}) {
        for (int width : {StudioSidebarView::kWideWidth, StudioSidebarView::kNarrowWidth}) {
            for (Badge badge : {Badge::frozenApp, Badge::pool}) {
                const RAMStudioTab badged = badge == Badge::frozenApp ? RAMStudioTab::appFreezer : RAMStudioTab::diskLab;
                SCOPED_TRACE(std::to_string(width) + (language == quil::QuilLanguage::tr ? " tr " : " en ") +
                             rawValue(badged));
                FakeStudioScreenModel model;
                screensgallery::fillSidebarFixture(model, language, false, true);
                auto sidebar = showSidebar(model, width);
                struct Seen {
                    QRect geometry;
                    QImage look;
                };
                const auto seen = [&] {
                    std::vector<Seen> rows;
                    for (auto* button : sidebar->navButtons())
                        rows.push_back({button->geometry(), button->grab().toImage()});
                    return rows;
                };
                const std::vector<Seen> before = seen();

                if (badge == Badge::frozenApp) model.frozenValue = {frozen(10, "a")};
                else model.poolsValue = {DiskPoolAllocation{}};
                model.publish();
                settle();
                const std::vector<Seen> after = seen();

                bool aboveTheBadge = true;
                bool badgedRowGrew = false;
                for (std::size_t i = 0; i < before.size(); ++i) {
                    SidebarNavButton* button = sidebar->navButtons()[i];
                    SCOPED_TRACE(button->title());
                    if (button->tab() == badged) {
                        EXPECT_EQ(button->badge(), 1);
                        EXPECT_EQ(button->shownTitle().toStdString(), button->title());
                        EXPECT_GE(button->height(), button->heightForWidth(button->width()));
                        badgedRowGrew = after[i].geometry.height() != before[i].geometry.height();
                        aboveTheBadge = false;
                        continue;
                    }
                    EXPECT_EQ(after[i].geometry.size(), before[i].geometry.size());
                    if (aboveTheBadge || !badgedRowGrew) {
                        EXPECT_EQ(after[i].geometry, before[i].geometry);
                    }
                    EXPECT_TRUE(after[i].look == before[i].look) << "the row is drawn as before";
                }
            }
        }
    }
}

// A title measured in one weight and drawn in the other shows only at a width between the two: there
// it fits one line in medium but not in semibold. Selecting the row must not rewrap it, and every
// line must fit in the weight it is drawn in.
TEST(SidebarNavRow, ATitleBetweenItsTwoWeightsBreaksTheSameWhenSelected) {
    const QColor accent = color(T::accentCyan);
    int tried = 0;
    for (auto language : {quil::QuilLanguage::en, quil::QuilLanguage::tr}) {
        FakeStudioScreenModel model;
        screensgallery::fillSidebarFixture(model, language, false, false);
        auto sidebar = showSidebar(model);
        for (const SidebarNavButton* shown : sidebar->navButtons()) {
            const std::string& title = shown->title();
            SCOPED_TRACE(title);
            const QString text = QString::fromStdString(title);
            const double medium =
                QFontMetricsF(quil::ui::font(SidebarNavButton::kTitleSize, quil::QuilFontWeight::medium)).horizontalAdvance(text);
            const double semibold =
                QFontMetricsF(quil::ui::font(SidebarNavButton::kTitleSize, quil::QuilFontWeight::semibold)).horizontalAdvance(text);
            // A title area of whole points between the two widths, where there is one.
            const double area = std::round((medium + semibold) / 2);
            if (!(medium < area && area < semibold)) continue;

            SidebarNavButton row(shown->tab(), shown->symbol());
            row.setState(title, false, 0, accent);
            const double fixed = 2 * SidebarNavButton::kHPad + SidebarNavButton::kSymbolFrame + SidebarNavButton::kSpacing;
            const int width = static_cast<int>(area - 1 + fixed);
            row.resize(width, row.heightForWidth(width));
            ASSERT_EQ(row.titleArea().width(), area);
            ++tried;

            const auto linesFit = [&](const char* state) {
                const QFontMetricsF drawn(row.titleFont());
                for (const QString& line : row.shownTitleLines())
                    EXPECT_LE(drawn.horizontalAdvance(line), row.titleArea().width())
                        << state << ": \"" << line.toStdString() << "\"";
                EXPECT_EQ(row.shownTitle().toStdString(), title) << state;
            };
            const QStringList unselected = row.shownTitleLines();
            const int unselectedHeight = row.heightForWidth(width);
            linesFit("unselected");

            row.setState(title, true, 0, accent);
            EXPECT_EQ(row.shownTitleLines(), unselected);
            EXPECT_EQ(row.heightForWidth(width), unselectedHeight);
            linesFit("selected");
        }
    }
    EXPECT_GE(tried, 5) << "titles with a whole point between their two widths";
}

// MARK: In the smallest window

// A line that comes or goes asks its card, the card the column and the column the scroll area for
// a new layout, one pass each.
void settleLayout() {
    for (int pass = 0; pass < 4; ++pass) settle();
}

// The window's content at `size`, with the suite strip, the offload banner and a full sidebar.
struct CrowdedWindow {
    CrowdedWindow(quil::QuilLanguage language, QSize size,
                  const std::function<void(FakeStudioScreenModel&)>& change = {}) {
        screensgallery::fillCrowdedSidebarFixture(model, language);
        if (change) change(model);
        view = std::make_unique<MainRAMStudioView>(model);
        view->setAttribute(Qt::WA_DontShowOnScreen);
        view->resize(size);
        view->show();
        settleLayout();
        sidebar = view->findChild<StudioSidebarView*>();
    }
    FakeStudioScreenModel model;
    std::unique_ptr<MainRAMStudioView> view;
    StudioSidebarView* sidebar = nullptr;
};

QRect inColumn(const StudioSidebarView& sidebar, const QWidget* widget) {
    return {widget->mapTo(sidebar.column(), QPoint(0, 0)), widget->size()};
}

// The height a widget needs at its width.
int neededHeight(const QWidget* widget) {
    int needed = widget->minimumSizeHint().height();
    if (widget->hasHeightForWidth()) needed = std::max(needed, widget->heightForWidth(widget->width()));
    if (widget->sizePolicy().verticalPolicy() == QSizePolicy::Fixed) needed = std::max(needed, widget->sizeHint().height());
    return needed;
}

// Every card and every text of the sidebar at least as tall as it needs, and no two texts on each
// other.
void expectNothingSqueezed(const StudioSidebarView& sidebar) {
    for (const QWidget* card : {static_cast<const QWidget*>(sidebar.frozenGuardCard()), static_cast<const QWidget*>(sidebar.machineCard())}) {
        EXPECT_GE(card->height(), card->minimumSizeHint().height()) << card->objectName().toStdString();
        EXPECT_GE(card->height(), card->heightForWidth(card->width())) << card->objectName().toStdString();
    }
    std::vector<const QWidget*> texts(sidebar.navButtons().begin(), sidebar.navButtons().end());
    for (const QWidget* text : std::initializer_list<const QWidget*>{
             sidebar.frozenGuardTitle(), sidebar.frozenCountText(), sidebar.reclaimedText(), sidebar.focusHintText(),
             sidebar.thawAllButton(), sidebar.chipText(), sidebar.pageText(), sidebar.healthText(),
             sidebar.selfFootprintText(), sidebar.leakText(), sidebar.varnokButton(), sidebar.telmarButton()})
        if (text->isVisible()) texts.push_back(text);
    // Where a text's lines are drawn: a label squeezed below them draws them round its middle,
    // beyond its own rectangle.
    const auto drawn = [&](const QWidget* text) {
        QRect r = inColumn(sidebar, text);
        const int grow = std::max(0, neededHeight(text) - r.height());
        return r.adjusted(0, -grow / 2, 0, grow - grow / 2);
    };
    for (std::size_t i = 0; i < texts.size(); ++i) {
        const QWidget* a = texts[i];
        const std::string name = a->objectName().toStdString();
        EXPECT_GE(a->height(), neededHeight(a)) << name;
        for (std::size_t j = i + 1; j < texts.size(); ++j)
            EXPECT_FALSE(drawn(a).intersects(drawn(texts[j]))) << name << " overlaps " << texts[j]->objectName().toStdString();
    }
}

// Turns the wheel over the middle of the sidebar (a row or a card), as a user would, until the column
// stops moving.
void wheelToTheEnd(StudioSidebarView& sidebar) {
    for (int turn = 0; turn < 50; ++turn) {
        const int before = sidebar.scrollBar()->value();
        const QPoint middle(sidebar.width() / 2, sidebar.height() / 2);
        QWidget* under = sidebar.childAt(middle);
        ASSERT_NE(under, nullptr);
        const QPointF at = under->mapFrom(&sidebar, middle);
        QWheelEvent wheel(at, under->mapToGlobal(at), QPoint(), QPoint(0, -120), Qt::NoButton, Qt::NoModifier,
                          Qt::NoScrollPhase, false);
        // As the window system delivers it: left by the widget under the pointer, it goes up to the
        // parents (sendEvent would drop the mark).
        QSpontaneKeyEvent::setSpontaneous(&wheel);
        QApplication::instance()->notify(under, &wheel);
        settleLayout();
        if (sidebar.scrollBar()->value() == before) return;
    }
}

// At the smallest window (content 860 × 620) with the strip and the banner, in both languages and
// after a change of language while shown (Turkish titles take second lines): every card and text
// keeps the height it needs and the column scrolls instead; the wheel takes it to its end, where
// the last card ends a padding above the bottom and the last button is whole and takes the click.
TEST(SidebarInWindow, ScrollsRatherThanSqueezingAtTheSmallestWindow) {
    struct Case {
        const char* name;
        quil::QuilLanguage language;
        std::optional<quil::QuilLanguage> switchTo;
    } cases[] = {
        {"en", quil::QuilLanguage::en, std::nullopt},
        {"tr", quil::QuilLanguage::tr, std::nullopt},
        {"en without leaks, then tr and a leak while shown", quil::QuilLanguage::en, quil::QuilLanguage::tr},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        CrowdedWindow window(c.language, QSize(860, 620), [&](FakeStudioScreenModel& m) {
            if (c.switchTo) m.leakCountValue = 0;
        });
        ASSERT_NE(window.sidebar, nullptr);
        StudioSidebarView& sidebar = *window.sidebar;
        if (c.switchTo) {
            // The column grows while shown: its height follows.
            EXPECT_FALSE(sidebar.leakText()->isVisible());
            window.model.leakCountValue = 2;
            window.model.languageValue = *c.switchTo;
            window.model.publish();
            settleLayout();
            ASSERT_EQ(sidebar.navButtons()[1]->title(), "Uygulama Dondurucu");
        }
        ASSERT_TRUE(window.view->offloadBanner() && window.view->offloadBanner()->isVisible());
        ASSERT_TRUE(sidebar.thawAllButton()->isVisible());
        ASSERT_TRUE(sidebar.leakText()->isVisible());
        EXPECT_EQ(sidebar.width(), StudioSidebarView::kNarrowWidth);
        expectNothingSqueezed(sidebar);
        // The column is as tall as its content needs, which the window's body is not.
        EXPECT_EQ(sidebar.column()->height(), sidebar.column()->heightForWidth(sidebar.column()->width()));
        EXPECT_GT(sidebar.column()->height(), sidebar.height());
        EXPECT_TRUE(sidebar.scrollBar()->isVisible());
        EXPECT_EQ(sidebar.scrollBar()->value(), 0);

        wheelToTheEnd(sidebar);
        EXPECT_EQ(sidebar.scrollBar()->value(), sidebar.scrollBar()->maximum());
        EXPECT_EQ(sidebar.scrollArea()->verticalScrollBar()->value(), sidebar.scrollBar()->maximum());
        const QRect visible = sidebar.scrollArea()->viewport()->geometry();
        const QRect machine(sidebar.machineCard()->mapTo(&sidebar, QPoint(0, 0)), sidebar.machineCard()->size());
        EXPECT_EQ(machine.bottom(), visible.bottom() - StudioSidebarView::kPadding);
        SiblingButton* telmar = sidebar.telmarButton();
        const QRect last(telmar->mapTo(&sidebar, QPoint(0, 0)), telmar->size());
        EXPECT_TRUE(visible.contains(last));
        // A click where the button shows reaches it.
        EXPECT_EQ(sidebar.childAt(last.center()), telmar);
        window.model.calls.clear();
        QTest::mouseClick(telmar, Qt::LeftButton);
        EXPECT_EQ(window.model.calls, std::vector<std::string>{"openCompanionApp:Telmar"});
        expectNothingSqueezed(sidebar);
    }
}

// Where the column fits, it is drawn as it always was: rows at the top, cards at the bottom, no bar,
// and the wheel moves nothing. Whether the bar shows or not, the rows and cards keep their place
// across the sidebar and their width, at both widths.
TEST(SidebarInWindow, FitsWithCardsAtTheBottomAndKeepsItsWidthWhenTheBarComes) {
    struct Case {
        const char* name;
        QSize scrolls;
        QSize fits;
        int sidebarWidth;
    } cases[] = {
        {"narrow", QSize(860, 620), QSize(1000, 1400), StudioSidebarView::kNarrowWidth},
        {"wide", QSize(1220, 620), QSize(1220, 1400), StudioSidebarView::kWideWidth},
    };
    for (auto language : {quil::QuilLanguage::en, quil::QuilLanguage::tr}) {
        for (const auto& c : cases) {
            SCOPED_TRACE(std::string(c.name) + (language == quil::QuilLanguage::tr ? " tr" : " en"));
            const auto across = [](const StudioSidebarView& sidebar) {
                std::vector<std::pair<int, int>> spans;
                for (const QWidget* w : sidebar.navButtons()) spans.emplace_back(w->mapTo(&sidebar, QPoint(0, 0)).x(), w->width());
                for (const QWidget* w : {static_cast<const QWidget*>(sidebar.frozenGuardCard()),
                                         static_cast<const QWidget*>(sidebar.machineCard())})
                    spans.emplace_back(w->mapTo(&sidebar, QPoint(0, 0)).x(), w->width());
                return spans;
            };

            CrowdedWindow tall(language, c.fits);
            StudioSidebarView& sidebar = *tall.sidebar;
            ASSERT_EQ(sidebar.width(), c.sidebarWidth);
            EXPECT_FALSE(sidebar.scrollBar()->isVisible());
            EXPECT_EQ(sidebar.column()->height(), sidebar.scrollArea()->viewport()->height());
            expectNothingSqueezed(sidebar);
            const QRect bounds = sidebar.rect();
            const QRect machine(sidebar.machineCard()->mapTo(&sidebar, QPoint(0, 0)), sidebar.machineCard()->size());
            EXPECT_EQ(machine.bottom(), bounds.bottom() - StudioSidebarView::kPadding);
            const QRect lastRow(sidebar.navButtons().back()->mapTo(&sidebar, QPoint(0, 0)),
                                sidebar.navButtons().back()->size());
            EXPECT_GT(sidebar.frozenGuardCard()->mapTo(&sidebar, QPoint(0, 0)).y() - lastRow.bottom(), 100);
            EXPECT_EQ(sidebar.navButtons().front()->mapTo(&sidebar, QPoint(0, 0)).y(), StudioSidebarView::kPadding);
            wheelToTheEnd(sidebar);
            EXPECT_EQ(sidebar.scrollArea()->verticalScrollBar()->value(), 0);

            CrowdedWindow small(language, c.scrolls);
            ASSERT_EQ(small.sidebar->width(), c.sidebarWidth);
            EXPECT_TRUE(small.sidebar->scrollBar()->isVisible());
            EXPECT_EQ(across(*small.sidebar), across(sidebar));
            // The bar floats in the right padding, over no row or card.
            const QRect bar = small.sidebar->scrollBar()->geometry();
            EXPECT_GE(bar.left(), small.sidebar->width() - StudioSidebarView::kPadding);
            EXPECT_LE(bar.right(), small.sidebar->width() - 1);

            // The same window grown until the column fits: the bar goes, nothing moves across.
            small.view->resize(c.fits);
            settleLayout();
            EXPECT_FALSE(small.sidebar->scrollBar()->isVisible());
            EXPECT_EQ(across(*small.sidebar), across(sidebar));
        }
    }
}

// Scrolled part way, the column stays where the user left it across ticks: the same state touches
// nothing, new figures keep every widget and the scroll position, and a click on a button scrolled
// into view acts once although ticks fall between press and release.
TEST(SidebarInWindow, AScrolledColumnHoldsItsPlaceAcrossTicks) {
    FakeStudioScreenModel model;
    screensgallery::fillCrowdedSidebarFixture(model, quil::QuilLanguage::tr);
    auto sidebar = showSidebar(model, StudioSidebarView::kNarrowWidth);
    sidebar->resize(StudioSidebarView::kNarrowWidth, 420);
    settleLayout();
    ASSERT_TRUE(sidebar->scrollBar()->isVisible());
    sidebar->scrollBar()->setValue(sidebar->scrollBar()->maximum() / 2);
    settleLayout();
    const int position = sidebar->scrollBar()->value();
    ASSERT_GT(position, 0);

    screenstest::expectTicksTouchNothing(sidebar.get(), [&] {
        for (int i = 0; i < 3; ++i) {
            model.publish();
            settle();
        }
    });
    screenstest::expectTicksKeepEveryWidget(sidebar.get(), [&] {
        for (int i = 0; i < 3; ++i) {
            screenstest::nudgeFigures(model);
            model.publish();
            settle();
        }
    });
    EXPECT_EQ(sidebar->scrollBar()->value(), position);
    EXPECT_EQ(sidebar->scrollArea()->verticalScrollBar()->value(), position);

    QAbstractButton* thawAll = sidebar->thawAllButton();
    const QRect shown(thawAll->mapTo(sidebar.get(), QPoint(0, 0)), thawAll->size());
    ASSERT_TRUE(sidebar->scrollArea()->viewport()->geometry().contains(shown));
    model.calls.clear();
    EXPECT_TRUE(screenstest::clickAcrossTicks(thawAll, model));
    EXPECT_EQ(model.calls, std::vector<std::string>{"thawAllFrozenApps"});
    EXPECT_EQ(sidebar->scrollBar()->value(), position);
}

// MARK: Bound to the view model

TEST(SidebarOnViewModel, RowsSetTheTabAndAMissingSiblingReportsItself) {
    viewmodeltest::ViewModelEnvironment env;
    auto& vm = env.start();
    ViewModelScreenModel model(vm);
    StudioSidebarView sidebar(model);
    sidebar.setAttribute(Qt::WA_DontShowOnScreen);
    sidebar.setGeometry(0, 0, StudioSidebarView::kWideWidth, 720);
    sidebar.show();
    settle();

    QTest::mouseClick(sidebar.navButtons()[3], Qt::LeftButton);
    EXPECT_EQ(vm.selectedTab(), RAMStudioTab::diskLab);
    vm.setSelectedTab(RAMStudioTab::settings);
    settle();
    EXPECT_TRUE(sidebar.navButtons()[4]->isSelected());
    EXPECT_FALSE(sidebar.navButtons()[3]->isSelected());

    if (quil::suiteApp::isInstalled(quil::QuilSuiteApp::telmar)) GTEST_SKIP() << "Telmar is installed here";
    EXPECT_DOUBLE_EQ(sidebar.telmarButton()->drawnOpacity(), 0.65);
    QTest::mouseClick(sidebar.telmarButton(), Qt::LeftButton);
    ASSERT_TRUE(vm.toastMessage());
    EXPECT_NE(vm.toastMessage()->find("Telmar is not installed"), std::string::npos);
    EXPECT_TRUE(vm.toastIsError());
}

}  // namespace
