// The studio window's header on a scripted model: which chips show under which conditions and
// what they read, the memory figures with their rounding and clamps, and what every chip and
// button calls.
#include "Hivelo/Screens/Shared/FakeStudioScreenModel.h"
#include "Hivelo/Screens/ScreensGalleryScenes.h"

#include "Hivelo/Screens/Shared/OverviewActionParts.h"
#include "Hivelo/Screens/Shared/OverviewCardParts.h"
#include "Hivelo/Screens/Studio/StudioHeaderBar.h"
#include "Hivelo/Screens/Studio/StudioHeaderFigures.h"
#include "QuilKit/UI/Look/QuilButton.h"
#include "QuilKit/Foundation/QuilGlassTokens.h"
#include "QuilKit/UI/Language/QuilLanguageMenuButton.h"

#include <gtest/gtest.h>
#include <QApplication>
#include <QScrollArea>
#include <QScrollBar>
#include <QTest>

#include <cmath>
#include <limits>

namespace {

using namespace hivelo;
using screenstest::FakeStudioScreenModel;
using H = StudioHeaderFigures;

// Decimal gigabytes, the unit in which 17179869184 bytes read "17.18 GB" and 1500000000 bytes read
// "1.50 GB" in the tests below.
constexpr std::int64_t GB = 1'000'000'000;

// Only total and used are set; every other field keeps its default.
VirtualMemorySnapshot snapshotWith(std::int64_t total, std::int64_t used) {
    VirtualMemorySnapshot s;
    s.totalPhysicalBytes = total;
    s.usedBytes = used;
    return s;
}

// ramPercent is used over total as a percentage, rounded half away from zero and held to 0..100,
// and a total of zero or below gives 0. For example, 10 GB of 16 GB is 62.5 % and rounds to 63,
// 624 of 1000 is 62.4 % and gives 62, 995 of 1000 is 99.5 % and gives 100, and 20 GB of 16 GB
// would be 125 % and is held at 100.
TEST(StudioHeaderFigures, RAMPercentRoundsHalvesAwayAndHoldsToTheRange) {
    struct Case {
        std::int64_t total, used;
        int percent;
    } cases[] = {
        {0, 5 * GB, 0},       // no total
        {-1, 5 * GB, 0},      // a total that makes no sense
        {16 * GB, 20 * GB, 100},
        {16 * GB, -GB, 0},
        {16 * GB, 10 * GB, 63},  // 62.5 %
        {1000, 624, 62},         // 62.4 %
        {1000, 995, 100},        // 99.5 %
        {1000, 4, 0},            // 0.4 %
    };
    // Streaming total and used after the check names the case that failed.
    for (const Case& c : cases)
        EXPECT_EQ(H::ramPercent(snapshotWith(c.total, c.used)), c.percent) << c.total << " " << c.used;
}

// figures lists RAM, COMP, SWAP and FREE in that order; GPU goes in before FREE only when a
// unified GPU snapshot exists and its inUseSystemBytes is above zero. The RAM figure's colour
// follows the pressure level.
TEST(StudioHeaderFigures, FiguresShowGPUOnlyWhileItUsesMemoryAndColourRAMByPressure) {
    VirtualMemorySnapshot s = snapshotWith(16 * GB, 8 * GB);
    s.compressedBytes = 1'500'000'000;
    s.swapUsedBytes = 0;
    s.freeBytes = 2 * GB;
    auto labels = [](const std::vector<HeaderFigure>& figures) {
        std::vector<std::string> out;
        for (const auto& f : figures) out.push_back(f.label + "=" + f.value);
        return out;
    };
    // 8 GB of 16 GB gives 50%; byte figures print two decimals, but zero swap prints as "0 B".
    EXPECT_EQ(labels(H::figures(s)),
              (std::vector<std::string>{"RAM=50%", "COMP=1.50 GB", "SWAP=0 B", "FREE=2.00 GB"}));
    // A GPU snapshot that is present but left at its defaults is not enough for a figure.
    s.unifiedGPU = UnifiedGPUMemorySnapshot{};
    EXPECT_EQ(H::figures(s).size(), 4u) << "a GPU using nothing shows no figure";
    s.unifiedGPU->inUseSystemBytes = 3 * GB;
    EXPECT_EQ(labels(H::figures(s)),
              (std::vector<std::string>{"RAM=50%", "COMP=1.50 GB", "SWAP=0 B", "GPU=3.00 GB", "FREE=2.00 GB"}));

    const std::pair<MemoryPressureLevel, quil::QuilColor> colours[] = {
        {MemoryPressureLevel::normal, quil::QuilGlassTokens::success},
        {MemoryPressureLevel::warning, quil::QuilGlassTokens::warning},
        {MemoryPressureLevel::critical, quil::QuilGlassTokens::danger},
    };
    // Only the first figure's colour is checked, and the first figure is always RAM.
    for (const auto& [level, colour] : colours) {
        s.pressureLevel = level;
        EXPECT_EQ(H::figures(s).front().color, colour) << static_cast<int>(level);
    }
}

// One row per condition: what the snapshot, alerts and siblings hold, and the chips (kind:text)
// that follow.
TEST(StudioHeaderFigures, ChipConditions) {
    // Builds a root-volume headroom from total and available, with available passed twice and a
    // last field of 25 GB, which the cases below treat as the low-space threshold.
    auto headroom = [](std::int64_t total, std::int64_t available) {
        VolumeSwapHeadroom h{"/", total, available, available, 25 * GB};
        return h;
    };
    // The GPU temperature comes last and defaults to absent, so most cases feed only the CPU
    // sensor and the power reading.
    auto telmar = [](std::optional<double> cpu, std::optional<double> watts, std::optional<double> gpu = {}) {
        quil::TelmarLiveStatus t;
        t.cpuTempCelsius = cpu;
        t.gpuTempCelsius = gpu;
        t.systemWatts = watts;
        return t;
    };
    auto varnok = [](std::int64_t problematic) {
        quil::VarnokLiveStatus v;
        v.problematicCount = problematic;
        return v;
    };
    // NaN, infinity and very large values check that unprintable readings drop out: a bad
    // temperature removes the telmar chip, while a bad power reading drops only the watts part.
    const double nan = std::numeric_limits<double>::quiet_NaN();
    const double inf = std::numeric_limits<double>::infinity();
    // Each row gives the headroom, the alert count, the optional varnok and telmar statuses and
    // the chips expected as kind:text in order. Low disk shows when available is above 0 and below
    // 25 GB, and 0 or a negative figure counts as unread. Values round half away from zero, so
    // 61.4 °C gives 61, -0.5 °C gives -1 and -2.5 W gives -3, and the GPU sensor stands in when
    // the CPU one is absent.
    struct Case {
        const char* what;
        VolumeSwapHeadroom volume;
        std::size_t alerts;
        std::optional<quil::VarnokLiveStatus> varnok;
        std::optional<quil::TelmarLiveStatus> telmar;
        std::vector<std::string> chips;
    } cases[] = {
        {"plenty of space", headroom(500 * GB, 120 * GB), 0, {}, {}, {}},
        {"low space", headroom(500 * GB, 10 * GB), 0, {}, {}, {"lowDisk:Low SSD Swap Space"}},
        {"exactly the minimum", headroom(500 * GB, 25 * GB), 0, {}, {}, {}},
        {"one byte free warns", headroom(500 * GB, 1), 0, {}, {}, {"lowDisk:Low SSD Swap Space"}},
        {"0 free is a figure that could not be read", headroom(500 * GB, 0), 0, {}, {}, {}},
        {"an unreadable volume does not", VolumeSwapHeadroom::unavailableRoot(), 0, {}, {}, {}},
        {"a negative free figure does not", headroom(500 * GB, -1), 0, {}, {}, {}},
        {"twelve alerts", headroom(500 * GB, 120 * GB), 12, {}, {}, {"alerts:12"}},
        {"Varnok with nothing frozen", headroom(500 * GB, 120 * GB), 0, varnok(0), {}, {}},
        {"Varnok with three", headroom(500 * GB, 120 * GB), 0, varnok(3), {}, {"varnok:Varnok: 3 Frozen"}},
        {"Telmar without power", headroom(500 * GB, 120 * GB), 0, {}, telmar(61.4, {}), {"telmar:61°C"}},
        {"Telmar with power", headroom(500 * GB, 120 * GB), 0, {}, telmar(61.4, 12.5), {"telmar:61°C · 13W"}},
        {"Telmar halves below zero", headroom(500 * GB, 120 * GB), 0, {}, telmar(-0.5, -2.5), {"telmar:-1°C · -3W"}},
        {"Telmar from the GPU sensor", headroom(500 * GB, 120 * GB), 0, {}, telmar({}, {}, 70.2), {"telmar:70°C"}},
        {"Telmar without temperature", headroom(500 * GB, 120 * GB), 0, {}, telmar({}, 20), {}},
        {"Telmar temperature NaN", headroom(500 * GB, 120 * GB), 0, {}, telmar(nan, 20), {}},
        {"Telmar temperature too large", headroom(500 * GB, 120 * GB), 0, {}, telmar(1e300, 20), {}},
        {"Telmar power infinite", headroom(500 * GB, 120 * GB), 0, {}, telmar(61.4, inf), {"telmar:61°C"}},
        {"Telmar power too large", headroom(500 * GB, 120 * GB), 0, {}, telmar(61.4, -1e19), {"telmar:61°C"}},
        {"all four in order", headroom(500 * GB, 1), 2, varnok(1), telmar(40, {}),
         {"lowDisk:Low SSD Swap Space", "alerts:2", "varnok:Varnok: 1 Frozen", "telmar:40°C"}},
    };
    // Only volumeHeadroom is set on a default snapshot, so the chips depend on the row alone.
    for (const Case& c : cases) {
        VirtualMemorySnapshot s;
        s.volumeHeadroom = c.volume;
        std::vector<std::string> shown;
        for (const HeaderChip& chip : H::chips(s, c.alerts, c.varnok, c.telmar, quil::QuilLanguage::en)) {
            // The names are indexed by the chip kind's integer value, so their order lowDisk,
            // alerts, varnok, telmar must match the enum's order, and any kind added to the enum
            // needs a name here.
            static const char* kinds[] = {"lowDisk", "alerts", "varnok", "telmar"};
            shown.push_back(std::string(kinds[static_cast<int>(chip.kind)]) + ":" + chip.text);
        }
        EXPECT_EQ(shown, c.chips) << c.what;
    }

    // Language changes only the text: the same low-disk and varnok conditions in Turkish still
    // give two chips, with translated labels.
    VirtualMemorySnapshot low;
    low.volumeHeadroom = headroom(500 * GB, 1);
    const auto turkish = H::chips(low, 0, varnok(2), {}, quil::QuilLanguage::tr);
    ASSERT_EQ(turkish.size(), 2u);
    EXPECT_EQ(turkish[0].text, "SSD Swap Alanı Az");
    EXPECT_EQ(turkish[1].text, "Varnok: 2 Donmuş");
}

class StudioHeader : public testing::Test {
protected:
    // The shared fixture is filled in English, then installed memory is set to 17179869184 bytes
    // (2^34), which the bar shows as 17.18 decimal GB.
    void SetUp() override {
        screensgallery::fillFixture(model, quil::QuilLanguage::en);
        model.hardwareValue.physicalBytes = 17'179'869'184;
    }
    // One pass of events is enough for a publish to reach the bar.
    static void settle() { QApplication::processEvents(); }
    // The bar is sized to its own height hint at the given width, so the tests vary only the
    // width; WA_DontShowOnScreen keeps it off the display while it still lays out.
    std::unique_ptr<StudioHeaderBar> show(int width) {
        auto bar = std::make_unique<StudioHeaderBar>(model);
        bar->setAttribute(Qt::WA_DontShowOnScreen);
        bar->resize(width, bar->sizeHint().height());
        bar->show();
        settle();
        return bar;
    }
    FakeStudioScreenModel model;
};

TEST_F(StudioHeader, ShowsInstalledMemoryAndTheLiveFigures) {
    model.snapshotValue.totalPhysicalBytes = 16 * GB;
    model.snapshotValue.usedBytes = 10 * GB;
    auto bar = show(1220);
    // Installed memory comes from the hardware value, not from the snapshot's 16 GB total.
    EXPECT_EQ(bar->installedMemory()->text(), "17.18 GB");
    ASSERT_FALSE(bar->shownFigures().empty());
    // 10 GB of 16 GB is 62.5 %, rounded to 63.
    EXPECT_EQ(bar->shownFigures().front(), (std::pair<std::string, std::string>{"RAM", "63%"}));

    // The figures follow the next sample without a rebuild of the chips.
    model.snapshotValue.usedBytes = 20 * GB;
    // 20 GB of 16 GB would be 125 %, which is held at 100.
    model.publish();
    settle();
    EXPECT_EQ(bar->shownFigures().front().second, "100%");
    // The new pill is on screen, not only in the layout.
    QWidget* pill = bar->findChild<QWidget*>("figuresPill");
    ASSERT_TRUE(pill);
    EXPECT_TRUE(pill->isVisible());
    // A width above 100 shows the updated pill was really laid out, not left at zero size.
    EXPECT_GT(pill->width(), 100);
}

TEST_F(StudioHeader, ChipsGoWhereTheySay) {
    // One byte available is above zero and below the 25 GB threshold, so the low-disk chip shows.
    model.snapshotValue.volumeHeadroom.availableBytes = 1;  // as good as full
    model.alertsValue.resize(3);
    model.varnokValue.emplace().problematicCount = 2;
    model.telmarValue.emplace().cpuTempCelsius = 55;
    auto bar = show(1600);
    ASSERT_EQ(bar->chipButtons().size(), 4u);
    // Chips are clicked in display order, lowDisk, alerts, varnok, telmar: low disk opens the disk
    // tab, alerts open the overview, varnok launches its app, and telmar sends a suite command.
    for (PlainButton* chip : bar->chipButtons()) QTest::mouseClick(chip, Qt::LeftButton);
    EXPECT_EQ(model.calls, (std::vector<std::string>{"setSelectedTab:diskLab", "setSelectedTab:overview",
                                                     "launchSuiteApp:Varnok",
                                                     "sendSuiteCommand:telmarOpenThermalsPower"}));
    ASSERT_EQ(model.suiteSends.size(), 1u);
    // The one suite send goes from hivelo to telmar with the thermals-and-power command; the three
    // optional fields stay empty and both trailing flags are true.
    EXPECT_EQ(model.suiteSends[0],
              (FakeStudioScreenModel::SuiteSend{quil::QuilSuiteCommandKind::telmarOpenThermalsPower,
                                                quil::QuilSuiteApp::hivelo, quil::QuilSuiteApp::telmar, std::nullopt,
                                                std::nullopt, std::nullopt, true, true}));

    // A tick that changes nothing the chips show keeps the same buttons.
    const std::vector<PlainButton*> before = bar->chipButtons();
    // freeBytes feeds no chip, so the same chip buttons must still be there after the publish.
    model.snapshotValue.freeBytes += 1;
    model.publish();
    settle();
    // This compares pointers, so buttons rebuilt with the same text would still fail the check.
    EXPECT_EQ(bar->chipButtons(), before);
    // Alerts cleared: their chip goes.
    model.alertsValue.clear();
    model.publish();
    settle();
    // Only the alerts chip goes; the other three stay.
    EXPECT_EQ(bar->chipButtons().size(), 3u);
}

TEST_F(StudioHeader, ActionsAndTheirStates) {
    auto bar = show(1220);
    QTest::mouseClick(bar->versionButton(), Qt::LeftButton);
    QTest::mouseClick(bar->offloadButton(), Qt::LeftButton);
    QTest::mouseClick(bar->hudButton(), Qt::LeftButton);
    QTest::mouseClick(bar->pauseButton(), Qt::LeftButton);
    // The fake records each call as name:arguments; the offload button asks for gentleFreeze with
    // 1024.
    EXPECT_EQ(model.calls, (std::vector<std::string>{"setIsVersionLogsSheetPresented:true", "runOffload:gentleFreeze:1024",
                                                     "toggleFloatingHUD", "togglePause"}));
    // After a pass the bar reads the paused state back: a play symbol, the active glass look and a
    // Resume tooltip, while the HUD button still looks inactive.
    settle();
    // Paused now: the button offers to resume.
    EXPECT_EQ(bar->pauseButton()->symbolName(), "play.fill");
    EXPECT_TRUE(isActiveGlassButton(bar->pauseButton()));
    EXPECT_EQ(bar->pauseButton()->toolTip(), "Resume");
    EXPECT_EQ(bar->hudButton()->symbolName(), "rectangle.dashed");
    EXPECT_FALSE(isActiveGlassButton(bar->hudButton()));

    // Three values change together and one publish must apply all of them: the HUD button turns
    // active with a filled symbol, the offload button disables and shows activity, and every label
    // switches to Turkish.
    model.hudVisibleValue = true;
    model.offloadingValue = true;
    model.languageValue = quil::QuilLanguage::tr;
    model.publish();
    settle();
    EXPECT_EQ(bar->hudButton()->symbolName(), "rectangle.inset.topright.filled");
    EXPECT_TRUE(isActiveGlassButton(bar->hudButton()));
    EXPECT_FALSE(bar->offloadButton()->isEnabled());
    EXPECT_TRUE(bar->offloadButton()->showsActivity());
    EXPECT_EQ(bar->offloadButton()->text(), QString::fromUtf8("Akıllı RAM Aç"));
    EXPECT_EQ(bar->pauseButton()->toolTip(), "Devam Et");
    EXPECT_EQ(bar->versionButton()->toolTip(), QString::fromUtf8("Sürüm, Değişiklik Günlüğü & Loglar"));
    EXPECT_EQ(bar->languageButton()->language(), quil::QuilLanguage::tr);

}

TEST_F(StudioHeader, NarrowWindowScrollsTheFiguresAndKeepsBothGroupsWhole) {
    model.alertsValue.resize(4);
    model.varnokValue.emplace().problematicCount = 2;
    model.telmarValue.emplace().cpuTempCelsius = 55;
    model.telmarValue->systemWatts = 31;
    auto bar = show(860);
    // At 860 px the identity and action groups keep their hinted widths; only the figures area
    // gives way.
    EXPECT_EQ(bar->identityGroup()->width(), bar->identityGroup()->sizeHint().width());
    EXPECT_EQ(bar->actionGroup()->width(), bar->actionGroup()->sizeHint().width());
    QScrollArea* area = bar->figuresArea();
    // The viewport is narrower than its content, so the horizontal scroll bar gets a positive
    // maximum.
    EXPECT_LT(area->viewport()->width(), area->widget()->width());
    EXPECT_GT(area->horizontalScrollBar()->maximum(), 0);
    // Chips keep their hinted widths too, instead of being squeezed.
    for (PlainButton* chip : bar->chipButtons()) EXPECT_EQ(chip->width(), chip->sizeHint().width());
}


// Where the figures do not fit, a marker stands at each edge that hides something, and a click on it
// brings that side whole into view; with room for everything there is no marker.
TEST_F(StudioHeader, FiguresThatDoNotFitAreMarkedAndReachable) {
    struct Row {
        const char* what;
        int width;
        bool allChips;
        bool overflows;
    };
    // At 900 px the figures overflow even with no chip, at 1220 px they overflow with all four
    // chips, and at 1800 px everything fits.
    const Row rows[] = {
        {"900 px, no chip", 900, false, true},
        {"1220 px, all four chips", 1220, true, true},
        {"1800 px, all four chips", 1800, true, false},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.what);
        // The fixture's model is shared by every row, so each row first clears the chip sources
        // the previous row set.
        model.alertsValue.clear();
        model.varnokValue.reset();
        model.telmarValue.reset();
        if (row.allChips) {
            // These are the values that give each of the four chips in the ChipConditions cases.
            model.snapshotValue.volumeHeadroom.availableBytes = 1;
            model.alertsValue.resize(12);
            model.varnokValue.emplace().problematicCount = 2;
            model.telmarValue.emplace().cpuTempCelsius = 61.4;
            model.telmarValue->systemWatts = 12.5;
        }
        auto bar = show(row.width);
        QScrollArea* area = bar->figuresArea();
        QScrollBar* scroll = area->horizontalScrollBar();
        if (row.allChips) {
            ASSERT_EQ(bar->chipButtons().size(), 4u);
        }
        // Whole from side to side within the visible part of the row.
        const auto inView = [&](QWidget* w) {
            // The widget's left edge in viewport coordinates must be at or after 0, and its right
            // edge at or before the viewport's width.
            const int left = w->mapTo(area->viewport(), QPoint(0, 0)).x();
            return left >= 0 && left + w->width() <= area->viewport()->width();
        };
        QWidget* pill = area->widget()->findChild<QWidget*>("figuresPill");
        ASSERT_NE(pill, nullptr);
        // Overflow shows as a positive scroll maximum.
        EXPECT_EQ(scroll->maximum() > 0, row.overflows);
        if (!row.overflows) {
            EXPECT_FALSE(bar->figuresLeadingMarker()->isVisible());
            EXPECT_FALSE(bar->figuresTrailingMarker()->isVisible());
            EXPECT_TRUE(inView(pill));
            continue;
        }
        // A freshly shown row is scrolled to 0, so only the trailing marker shows.
        EXPECT_FALSE(inView(pill)) << "the pill's end lies beyond the trailing edge";
        EXPECT_FALSE(bar->figuresLeadingMarker()->isVisible());
        ASSERT_TRUE(bar->figuresTrailingMarker()->isVisible());
        // The marker's geometry must lie within the area's own rectangle.
        EXPECT_TRUE(area->rect().contains(bar->figuresTrailingMarker()->geometry()))
            << "the marker stands inside the figures' room";
        // The part of the row in view and clear of the markers.
        const int k = bar->figuresTrailingMarker()->width();
        // clear gives the span of content that is visible and not under a marker. It runs from the
        // scroll value, plus k when the leading marker shows, to the value plus the viewport
        // width, minus k when the trailing marker shows. For example, value 0, a 600 px viewport
        // and k 24 with only the trailing marker give 0 to 576.
        const auto clear = [&] {
            const int v = scroll->value();
            return std::pair<int, int>{v + (bar->figuresLeadingMarker()->isVisible() ? k : 0),
                                       v + area->viewport()->width() - (bar->figuresTrailingMarker()->isVisible() ? k : 0)};
        };
        // Page by page to the end and back: every part of the row comes clear of the markers on the way.
        for (QAbstractButton* marker : {bar->figuresTrailingMarker(), bar->figuresLeadingMarker()}) {
            // Pages forward with the trailing marker first, then back from the far end with the
            // leading one.
            const bool forward = marker == bar->figuresTrailingMarker();
            auto seen = clear();
            // Capped at 50 clicks, so a marker that never hides ends the loop and the check after
            // it fails.
            for (int click = 0; marker->isVisible() && click < 50; ++click) {
                QTest::mouseClick(marker, Qt::LeftButton);
                settle();
                const auto now = clear();
                if (forward) {
                    // Going forward, each new clear span must start at or before the end of what
                    // was already seen, so no content is skipped; what has been seen then grows to
                    // the right.
                    EXPECT_LE(now.first, seen.second) << "a gap scrolled past unseen";
                    seen.second = now.second;
                } else {
                    // The mirror rule going back: each span must end at or after the start of what
                    // was seen.
                    EXPECT_GE(now.second, seen.first) << "a gap scrolled past unseen";
                    seen.first = now.first;
                }
            }
            EXPECT_FALSE(marker->isVisible());
            if (forward) {
                EXPECT_EQ(scroll->value(), scroll->maximum());
                // At the end the trailing marker has hidden, so the clear span reaches the
                // content's full width.
                EXPECT_EQ(seen.second, area->widget()->width()) << "the row's end came into view";
                EXPECT_TRUE(bar->figuresLeadingMarker()->isVisible());
            } else {
                EXPECT_EQ(scroll->value(), scroll->minimum());
                // Back at the start the leading marker has hidden, so the clear span starts at 0.
                EXPECT_EQ(seen.first, 0);
            }
        }
    }
}

}  // namespace
