// The floating HUD and the tray popover on a scripted model: what they show for the states that
// matter, that they follow the model, and that every control calls exactly the operation (and
// arguments) it stands for.
#include "Hivelo/Screens/Shared/FakeStudioScreenModel.h"
#include "GlanceSurfacesGalleryScenes.h"

#include "Hivelo/Screens/Glance/FloatingRAMHUDView.h"
#include "Hivelo/Screens/Glance/GlanceSurfaceFigures.h"
#include "Hivelo/Screens/Glance/MenuBarRAMPopoverView.h"
#include "Hivelo/Screens/Shared/OverviewActionParts.h"
#include "Hivelo/Screens/Shared/OverviewCardParts.h"
#include "Hivelo/Screens/Charts/RAMChartsAndGauges.h"
#include "Hivelo/Screens/Shared/RAMColorSemantics.h"
#include "QuilKit/Foundation/QuilByteFormatter.h"
#include "QuilKit/Foundation/QuilGlassTokens.h"
#include "QuilKit/UI/Suite/FakeSuiteEnvironment.h"
#include "QuilKit/UI/Look/QuilButton.h"
#include "QuilKit/UI/Suite/QuilOffloadProgressBanner.h"
#include "QuilKit/UI/Suite/QuilSuiteQuickActionsStrip.h"
#include "QuilKit/UI/Look/QuilUIPort.h"

#include <gtest/gtest.h>
#include <QAbstractButton>
#include <QApplication>
#include <QScrollArea>
#include <QScrollBar>
#include <QElapsedTimer>
#include <QTemporaryDir>
#include <QTest>

#include <cmath>
#include <limits>

namespace {

using namespace hivelo;
using screenstest::FakeStudioScreenModel;
using T = quil::QuilGlassTokens;
using Send = FakeStudioScreenModel::SuiteSend;
// Decimal megabyte, the same as in the gallery fixtures, so the expected byte texts match the
// fixture sizes.
constexpr std::int64_t MB = 1'000'000;

std::string tip(const QWidget* widget) { return widget->toolTip().toStdString(); }

std::string label(const QAbstractButton* button) {
    // PlainButton keeps its own label string; dynamic_cast gives null for any other button, which
    // then falls back to QAbstractButton::text().
    if (auto* plain = dynamic_cast<const PlainButton*>(button)) return plain->label();
    return button->text().toStdString();
}

// Lets the views take the model's last change and lay out what they rebuilt.
void settle() {
    // The first pass handles what publish queued; sendPostedEvents then delivers events posted
    // during that pass; the last pass handles anything those produced.
    QApplication::processEvents();
    QApplication::sendPostedEvents();
    QApplication::processEvents();
}

// MARK: HUD

class HUD : public testing::Test {
protected:
    // Every HUD test starts from the base English fixture without groups, and each test then
    // changes only the fields it checks.
    void SetUp() override { screensgallery::fillFixture(model, quil::QuilLanguage::en); }

    FakeStudioScreenModel model;
    // These count calls to the HUD's open and hide callbacks, which never reach the model.
    int opened = 0;
    int closed = 0;
};

TEST_F(HUD, PressureCapsuleAndRAMFigureShareTheColour) {
    FloatingRAMHUDView hud(model, [] {}, [] {});
    // The HUD has a fixed size, and the button-width checks below depend on it.
    EXPECT_EQ(hud.size(), QSize(316, 142));
    struct Case {
        MemoryPressureLevel level;
        quil::QuilLanguage language;
        const char* word;
        quil::QuilColor color;
    } cases[] = {
        {MemoryPressureLevel::normal, quil::QuilLanguage::en, "Normal", T::success},
        {MemoryPressureLevel::warning, quil::QuilLanguage::en, "Warning", T::warning},
        {MemoryPressureLevel::warning, quil::QuilLanguage::tr, "Yüksek Basınç", T::warning},
        {MemoryPressureLevel::critical, quil::QuilLanguage::tr, "Kritik Basınç", T::danger},
    };
    for (const auto& c : cases) {
        model.snapshotValue.pressureLevel = c.level;
        model.languageValue = c.language;
        // publish tells the views to rebuild, and settle lets them lay out before the texts are
        // read.
        model.publish();
        settle();
        EXPECT_EQ(hud.pressureBadge()->text(), c.word);
        EXPECT_EQ(hud.pressureBadge()->foreground(), quil::ui::color(c.color));
        // The RAM figure stays at 62% in every case, because pressure level and language change
        // only the capsule's word and colour.
        ASSERT_EQ(hud.metricValues().size(), 4u);
        EXPECT_EQ(hud.metricValues()[0]->text(), "62%");  // 21.47 GB of 34.36 GB
    }
}

TEST_F(HUD, SiblingBadgesOnlyForFiguresThatCanBeShown) {
    // Non-finite temperatures must produce no badge at all, rather than a badge with odd text.
    const double nan = std::numeric_limits<double>::quiet_NaN();
    const double inf = std::numeric_limits<double>::infinity();
    struct Case {
        const char* name;
        std::optional<double> cpu, soc;
        bool withStatus;
        std::optional<std::string> badge;
    } cases[] = {
        {"no status", 49.5, std::nullopt, false, std::nullopt},
        {"no temperature", std::nullopt, std::nullopt, true, std::nullopt},
        {"half rounds up", 49.5, std::nullopt, true, "50°C"},
        {"half below zero rounds away", -0.5, std::nullopt, true, "-1°C"},
        {"SoC when no CPU", std::nullopt, 61.2, true, "61°C"},
        {"not a number", nan, std::nullopt, true, std::nullopt},
        {"infinite", -inf, std::nullopt, true, std::nullopt},
        {"beyond 64 bits", 1e19, std::nullopt, true, std::nullopt},
    };
    // Each case resets the telmar status so the previous case cannot leak into it, and builds a
    // new HUD from the current model.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        model.telmarValue.reset();
        if (c.withStatus) {
            quil::TelmarLiveStatus status;
            status.cpuTempCelsius = c.cpu;
            status.socTempCelsius = c.soc;
            model.telmarValue = status;
        }
        FloatingRAMHUDView hud(model, [] {}, [] {});
        // The expected rules are: halves round away from zero (49.5 gives 50 and -0.5 gives -1),
        // SoC is used when CPU is absent, and 1e19 gives nothing because it exceeds the int64
        // range of about 9.22e18.
        if (!c.badge) {
            EXPECT_EQ(hud.telmarBadge(), nullptr);
            continue;
        }
        ASSERT_TRUE(hud.telmarBadge());
        EXPECT_EQ(label(hud.telmarBadge()), *c.badge);
        EXPECT_EQ(tip(hud.telmarBadge()), "Live from Telmar — click for Thermals");
    }

    struct VarnokCase {
        std::int64_t count;
        quil::QuilLanguage language;
        std::optional<std::string> badge, help;
    } varnokCases[] = {
        {0, quil::QuilLanguage::en, std::nullopt, std::nullopt},
        {-2, quil::QuilLanguage::en, std::nullopt, std::nullopt},
        {3, quil::QuilLanguage::en, "\u26A0\uFE0E 3", "Kill 3 frozen app(s) via Varnok"},
        {3, quil::QuilLanguage::tr, "\u26A0\uFE0E 3", "Varnok ile 3 donmuş uygulamayı öldür"},
    };
    // A count of zero or below gives no badge; a positive count shows the warning sign and the
    // number, and only the tooltip is translated.
    for (const auto& c : varnokCases) {
        quil::VarnokLiveStatus status;
        status.problematicCount = c.count;
        model.varnokValue = status;
        model.languageValue = c.language;
        FloatingRAMHUDView hud(model, [] {}, [] {});
        if (!c.badge) {
            EXPECT_EQ(hud.varnokBadge(), nullptr) << c.count;
            continue;
        }
        ASSERT_TRUE(hud.varnokBadge());
        EXPECT_EQ(label(hud.varnokBadge()), *c.badge);
        EXPECT_EQ(tip(hud.varnokBadge()), *c.help);
    }
}

// The HUD is shown offscreen so its buttons get real widths.
TEST_F(HUD, ThawButtonCountsFrozenApplicationsNotProcesses) {
    FloatingRAMHUDView hud(model, [] {}, [] {});
    hud.setAttribute(Qt::WA_DontShowOnScreen);
    hud.show();
    settle();
    // Nothing frozen: Smart Offload alone takes the whole row.
    ASSERT_TRUE(hud.offloadButton());
    EXPECT_EQ(hud.thawButton(), nullptr);
    // 12 is the side margin, so Smart Offload spans the HUD's width less 24 when it is the only
    // button.
    EXPECT_EQ(hud.offloadButton()->width(), hud.width() - 2 * 12);

    model.frozenValue = screensgallery::fixtureFrozenRecords();  // five processes of two applications
    model.publish();
    settle();
    ASSERT_TRUE(hud.thawButton());
    // The label is 2 because the five records belong to two applications, Slack and Spotify.
    EXPECT_EQ(label(hud.thawButton()), "2");
    EXPECT_TRUE(isActiveGlassButton(hud.thawButton()));
    EXPECT_EQ(tip(hud.thawButton()), "Thaw all frozen apps");
    // The offload button must be narrower than the width left beside the thaw button, so the two
    // cannot touch.
    EXPECT_LT(hud.offloadButton()->width(), hud.width() - 2 * 12 - hud.thawButton()->width());
}

TEST_F(HUD, FigureDetailsWithAndWithoutCompressorAndSwap) {
    {
        FloatingRAMHUDView hud(model, [] {}, [] {});
        std::vector<std::string> details;
        for (auto* d : hud.metricDetails()) details.push_back(d->text());
        EXPECT_EQ(details, (std::vector<std::string>{"21.47 GB", "2.32×", "3 files", "Headroom"}));
    }
    // With no compressed bytes and no swap files, the ratio falls back to 1.00× and the swap
    // detail reads "0 files".
    model.snapshotValue.compressedBytes = 0;
    model.snapshotValue.swapFiles.clear();
    model.languageValue = quil::QuilLanguage::tr;
    // A new HUD is built after the model changes; no publish is needed because the view reads the
    // model when it is constructed.
    FloatingRAMHUDView hud(model, [] {}, [] {});
    std::vector<std::string> details;
    for (auto* d : hud.metricDetails()) details.push_back(d->text());
    EXPECT_EQ(details, (std::vector<std::string>{"21.47 GB", "1.00×", "0 files", "Boşluk"}));
    EXPECT_EQ(hud.metricValues()[1]->text(), "0 B");
}

TEST_F(HUD, OffloadProgressReplacesTheActionsUntilTheBannerGoes) {
    // The palette is set so the running colour is deepCobalt's accent; the finished state uses
    // success whatever the palette is.
    model.configValue.palette = quil::QuilProductPalette::deepCobalt;
    model.frozenValue = screensgallery::fixtureFrozenRecords();
    FloatingRAMHUDView hud(model, [] {}, [] {});
    ASSERT_EQ(hud.progress(), nullptr);

    struct Case {
        bool done;
        const char* step;
        const char* percent;
        quil::QuilColor color;
    } cases[] = {
        {false, "2/4", "42%", quil::accentColor(quil::QuilProductPalette::deepCobalt)},
        {true, "✓", "100%", T::success},
    };
    for (const auto& c : cases) {
        model.bannerValue = screensgallery::fixtureOffloadProgress(c.done);
        model.publish();
        settle();
        ASSERT_TRUE(hud.progress());
        EXPECT_EQ(hud.offloadButton(), nullptr);
        EXPECT_EQ(hud.thawButton(), nullptr);
        // The step and percent labels are found by object name inside the progress widget.
        auto* step = hud.progress()->findChild<SymbolText*>("hudStep");
        auto* percent = hud.progress()->findChild<SymbolText*>("hudPercent");
        ASSERT_TRUE(step && percent);
        EXPECT_EQ(step->text(), c.step);
        EXPECT_EQ(percent->text(), c.percent);
        // Step text and percent take the progress colour.
        QImage image(step->size(), QImage::Format_ARGB32_Premultiplied);
        image.fill(Qt::transparent);
        step->render(&image);
        const QColor expected = quil::ui::color(c.color);
        bool found = false;
        for (int y = 0; y < image.height() && !found; ++y)
            for (int x = 0; x < image.width() && !found; ++x) {
                const QColor px = image.pixelColor(x, y).toRgb();
                found = px.alpha() >= 160 && std::abs(px.red() - expected.red()) <= 10 &&
                        std::abs(px.green() - expected.green()) <= 10 && std::abs(px.blue() - expected.blue()) <= 10;
            }
        EXPECT_TRUE(found) << c.step;
    }
    // Removing the banner brings back both buttons; the thaw button returns because the frozen
    // records set above are still there.
    model.bannerValue.reset();
    model.publish();
    settle();
    EXPECT_EQ(hud.progress(), nullptr);
    EXPECT_TRUE(hud.offloadButton());
    EXPECT_TRUE(hud.thawButton());
}

TEST(HUDFigures, ProgressFillKeepsFourPointsAndTheTrack) {
    struct Case {
        double fraction, track, fill;
    } cases[] = {
        {0, 200, 4}, {0.5, 200, 100}, {1, 200, 200}, {1.7, 200, 200},
        {std::nan(""), 200, 4}, {0.5, 3, 3}, {0.5, 0, 0},
    };
    // The expected rules are: the fraction is clamped to [0, 1], NaN counts as 0, and the fill is
    // at least 4 unless the track is narrower. So 0 of 200 gives 4, 0.5 of 3 gives 3 and 0.5 of 0
    // gives 0.
    for (const auto& c : cases)
        EXPECT_DOUBLE_EQ(hudProgressFillWidth(c.fraction, c.track), c.fill) << c.fraction << " of " << c.track;
}

TEST_F(HUD, EveryControlCallsItsActionWithItsArguments) {
    quil::TelmarLiveStatus telmar;
    telmar.cpuTempCelsius = 70;
    model.telmarValue = telmar;
    quil::VarnokLiveStatus varnok;
    varnok.problematicCount = 1;
    model.varnokValue = varnok;
    model.frozenValue = screensgallery::fixtureFrozenRecords();
    // Each callback only bumps a counter, so the test can check that open and hide run once each.
    FloatingRAMHUDView hud(model, [this] { ++opened; }, [this] { ++closed; });

    hud.telmarBadge()->click();
    hud.varnokBadge()->click();
    hud.offloadButton()->click();
    hud.thawButton()->click();
    hud.openStudioButton()->click();
    hud.hideButton()->click();

    using K = quil::QuilSuiteCommandKind;
    using A = quil::QuilSuiteApp;
    // Only the two badges send suite commands: the Telmar one goes to telmar and the Varnok one to
    // varnok, both from hivelo, and they differ in their last flag.
    EXPECT_EQ(model.suiteSends,
              (std::vector<Send>{{K::telmarOpenThermalsPower, A::hivelo, A::telmar, std::nullopt, std::nullopt,
                                  std::nullopt, true, true},
                                 {K::varnokAllFrozen, A::hivelo, A::varnok, std::nullopt, std::nullopt, std::nullopt,
                                  true, false}}));
    // The model also logs suite commands by kind, in click order, and offload carries the
    // gentleFreeze mode and 1024; the studio and hide buttons add nothing here.
    EXPECT_EQ(model.calls, (std::vector<std::string>{"sendSuiteCommand:telmarOpenThermalsPower",
                                                     "sendSuiteCommand:varnokAllFrozen", "runOffload:gentleFreeze:1024",
                                                     "thawAllFrozenApps"}));
    EXPECT_EQ(opened, 1);
    EXPECT_EQ(closed, 1);
    EXPECT_EQ(tip(hud.openStudioButton()), "Open Studio");
    EXPECT_EQ(tip(hud.hideButton()), "Hide HUD (Ctrl+Alt+H)");
}

// MARK: Popover

class Popover : public testing::Test {
protected:
    void SetUp() override {
        // Every popover test starts from the glance fixture, and the suite reports only Varnok as
        // available.
        screensgallery::fillGlanceFixture(model, quil::QuilLanguage::en);
        suite.cli = {quil::QuilSuiteApp::varnok};
    }

    // Each call builds a new view shown offscreen and settled; the unique_ptr is destroyed inside
    // the test, before the fixture's members.
    std::unique_ptr<MenuBarRAMPopoverView> make() {
        auto view = std::make_unique<MenuBarRAMPopoverView>(
            model, [this] { ++opened; }, [this] { ++quits; }, nullptr, suite);
        view->setAttribute(Qt::WA_DontShowOnScreen);
        view->show();
        settle();
        return view;
    }

    static std::vector<std::string> rowNames(const MenuBarRAMPopoverView& view) {
        std::vector<std::string> names;
        for (const auto& row : view.consumerRows()) names.push_back(row.name->text());
        return names;
    }

    FakeStudioScreenModel model;
    QTemporaryDir folder;
    // Members are initialized in declaration order, so the temporary folder exists before the bus
    // takes its path and the bus exists before the suite.
    quil::QuilSuiteCommandBus bus{std::filesystem::path(folder.path().toStdString())};
    uitest::FakeSuiteEnvironment suite{bus};
    int opened = 0;
    int quits = 0;
};

TEST_F(Popover, ListsRegularApplicationsFirstAndFallsBackToAllGroups) {
    auto background = [](int i) {
        // Footprints fall as i rises (899 MB, then 898 MB, and so on) and none of these groups are
        // regular applications.
        return screensgallery::fixtureGroup("proc:d" + std::to_string(i), "daemon" + std::to_string(i),
                                            (900 - i) * MB, 0, 1, 100 + i, false);
    };
    struct Case {
        const char* name;
        std::vector<AppMemoryGroup> groups;
        std::vector<std::string> listed;
    } cases[] = {
        // The larger background process never displaces a regular application.
        {"seven groups", screensgallery::fixtureGroups(),
         {"Firefox", "Slack", "Visual Studio Code", "Thunderbird", "Spotify"}},
        {"only background", {background(1), background(2), background(3), background(4), background(5), background(6)},
         {"daemon1", "daemon2", "daemon3", "daemon4", "daemon5"}},
        {"one regular among background", {background(1), screensgallery::fixtureGroup("a", "Alone", MB, MB, 1, 9), background(2)},
         {"Alone"}},
        {"none", {}, {}},
    };
    auto view = make();
    // The expected rules are: regular applications are listed first, capped at five; with none,
    // the background groups are listed in the order given, so six daemons list five of them.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        model.groupsValue = c.groups;
        model.publish();
        settle();
        EXPECT_EQ(rowNames(*view), c.listed);
        // The placeholder exists exactly when the list is empty.
        EXPECT_EQ(view->emptyConsumersText() != nullptr, c.listed.empty());
        if (view->emptyConsumersText()) {
            EXPECT_EQ(view->emptyConsumersText()->text(), "Scanning processes…");
        }
    }
}

TEST_F(Popover, ConsumerRowsShowMemoryFrozenStateAndTheOneButtonThatApplies) {
    model.languageValue = quil::QuilLanguage::tr;
    auto view = make();
    const auto& rows = view->consumerRows();
    // The five rows are the regular applications in fixture order; tracker-miner is skipped, so
    // each row after Slack is one index below its group.
    ASSERT_EQ(rows.size(), 5u);
    // Firefox is frontmost: no button. Slack is frozen and protected: DONUK and resume all the same.
    EXPECT_EQ(rows[0].action, nullptr);
    EXPECT_EQ(rows[0].frozenBadge, nullptr);
    ASSERT_TRUE(rows[1].frozenBadge && rows[1].action);
    EXPECT_EQ(rows[1].frozenBadge->text(), "DONUK");
    EXPECT_TRUE(isActiveGlassButton(rows[1].action));
    EXPECT_EQ(tip(rows[1].action), "Uygulamayı uyandır");
    // Slack's group was built with six PIDs.
    EXPECT_EQ(rows[1].processCount->text(), "6 proc");
    // Visual Studio Code can be frozen.
    ASSERT_TRUE(rows[2].action);
    EXPECT_FALSE(isActiveGlassButton(rows[2].action));
    EXPECT_EQ(tip(rows[2].action), "Arka plan uygulamasını dondur (RAM rahatlat)");
    // Thunderbird has no footprint: its resident size shows.
    EXPECT_EQ(rows[3].memory->text(), quil::QuilByteFormatter::format(640 * MB));
    EXPECT_EQ(rows[0].memory->text(), quil::QuilByteFormatter::format(3'400 * MB));
    // An application stopped by someone else counts as frozen too.
    model.groupsValue[4].isAnyProcessStopped = true;  // Thunderbird
    model.publish();
    settle();
    ASSERT_TRUE(view->consumerRows()[3].frozenBadge);
    EXPECT_TRUE(isActiveGlassButton(view->consumerRows()[3].action));
}

TEST_F(Popover, CompressionRatioNeverBelowOne) {
    struct Case {
        std::int64_t compressed, uncompressed;
        const char* text;
    } cases[] = {
        {0, 5'100 * MB, "0 B (1.0×)"},
        {2'200 * MB, 1'000 * MB, "2.20 GB (1.0×)"},
        {2'200 * MB, 0, "2.20 GB (1.0×)"},
        {2'200 * MB, -5, "2.20 GB (1.0×)"},
        {2'200 * MB, 5'100 * MB, "2.20 GB (2.3×)"},
        {-1, 5'100 * MB, "0 B (1.0×)"},
    };
    auto view = make();
    for (const auto& c : cases) {
        model.snapshotValue.compressedBytes = c.compressed;
        model.snapshotValue.uncompressedInCompressorBytes = c.uncompressed;
        // The ratio function is checked directly for every case, separately from the text the view
        // shows.
        EXPECT_GE(popoverCompressionRatio(model.snapshotValue), 1.0);
        model.publish();
        settle();
        ASSERT_EQ(view->statRows().size(), 4u);
        // The expected ratio is uncompressed over compressed with a floor of 1.0, so 5'100 / 2'200
        // = 2.318 shows as 2.3×. A smaller, zero or negative uncompressed size gives 1.0×, and a
        // negative compressed size shows as 0 B.
        EXPECT_EQ(view->statRows()[1].second->text(), c.text) << c.compressed << " / " << c.uncompressed;
    }
}

TEST_F(Popover, MemoryCardRowsRingAndTheFourthRow) {
    auto view = make();
    auto rows = [&] {
        std::vector<std::string> out;
        for (const auto& [label, value] : view->statRows()) out.push_back(label->text() + "=" + value->text());
        return out;
    };
    EXPECT_EQ(rows(), (std::vector<std::string>{"Physical Free=4.00 GB", "Compressed=2.20 GB (2.3×)",
                                                "SSD Swap Used=1.60 GB / 4.00 GB", "SSD Headroom=120.00 GB"}));
    EXPECT_EQ(view->ringGauge()->title(), "RAM");
    EXPECT_EQ(view->ringGauge()->subtitle(), "21.47 GB");
    // The fixture's pressure is warning, so the ring and the capsule both take the warning colour.
    EXPECT_EQ(view->ringGauge()->color(), T::warning);
    EXPECT_EQ(view->pressureBadge()->text(), "Warning");

    // A GPU sample with nothing in use keeps the headroom row; one in use takes its place.
    UnifiedGPUMemorySnapshot gpu;
    // A GPU sample with zero bytes in use leaves the fourth row as SSD headroom.
    model.snapshotValue.unifiedGPU = gpu;
    model.publish();
    settle();
    EXPECT_EQ(rows().back(), "SSD Headroom=120.00 GB");
    gpu.inUseSystemBytes = 1'500 * MB;
    model.snapshotValue.unifiedGPU = gpu;
    // A total of zero must give a ring at 0 percent, which checks the division-by-zero path
    // together with the GPU row.
    model.snapshotValue.totalPhysicalBytes = 0;
    model.languageValue = quil::QuilLanguage::tr;
    model.publish();
    settle();
    EXPECT_EQ(rows().back(), "GPU Belleği=1.50 GB");
    // The GPU row takes kGlanceCyan rather than a pressure or palette colour.
    EXPECT_EQ(popoverStatRows(model.snapshotValue, model.configValue.palette, model.languageValue).back().color,
              kGlanceCyan);
    EXPECT_EQ(view->ringGauge()->percent(), 0);
    EXPECT_EQ(view->ringGauge()->title(), "RAM");
    EXPECT_EQ(view->pressureBadge()->text(), "Yüksek Basınç");
}

TEST_F(Popover, QuickButtonsComeAndGoWithWhatTheyAct) {
    auto view = make();
    ASSERT_TRUE(view->browserTabsButton() && view->thawAllButton());
    EXPECT_EQ(label(view->browserTabsButton()), "3");
    // The popover counts frozen records (5), while the HUD counts applications (2) for the same
    // data.
    EXPECT_EQ(label(view->thawAllButton()), "5");  // records, not applications
    EXPECT_TRUE(isActiveGlassButton(view->thawAllButton()));
    EXPECT_FALSE(isActiveGlassButton(view->browserTabsButton()));
    EXPECT_EQ(tip(view->browserTabsButton()), "Freeze idle heavy browser tabs");

    // With nothing frozen, no renderers and an offload running, both quick buttons are removed.
    model.frozenValue.clear();
    model.rendererCountValue = 0;
    model.offloadingValue = true;
    model.publish();
    settle();
    EXPECT_EQ(view->browserTabsButton(), nullptr);
    EXPECT_EQ(view->thawAllButton(), nullptr);
    auto* offload = dynamic_cast<quil::QuilButton*>(view->offloadButton());
    ASSERT_TRUE(offload);
    EXPECT_FALSE(offload->isEnabled());
    EXPECT_TRUE(offload->showsActivity());
    EXPECT_EQ(label(offload), "Offloading…");
    // Alone, it takes the whole row of the scrolled column.
    EXPECT_EQ(offload->width(), view->findChild<QWidget*>("popoverMemoryCard")->width());
}

// Scrolled to its end, the popover's column ends at the suite strip: the scroll range is the
// column's height less the viewport, in both languages, with and without the offload banner and
// with five applications or none.
TEST_F(Popover, TheColumnScrollsNoFurtherThanTheSuiteStrip) {
    // The margin kept below the strip at the end of the scrolled column.
    constexpr int kMargin = 12;
    struct Case {
        const char* name;
        quil::QuilLanguage language;
        bool banner;
        bool groups;
    } cases[] = {
        {"English", quil::QuilLanguage::en, false, true},
        {"Turkish with the banner", quil::QuilLanguage::tr, true, true},
        {"no applications", quil::QuilLanguage::en, false, false},
    };
    // The cases change one shared model one after another, so the third case still carries the
    // banner set by the second.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        model.languageValue = c.language;
        if (c.banner) model.bannerValue = screensgallery::fixtureOffloadProgress(false);
        if (!c.groups) model.groupsValue.clear();
        auto view = make();
        // Several settle rounds let nested layouts finish before the scroll range is read.
        for (int i = 0; i < 5; ++i) settle();
        QScrollArea* scroll = view->scrollArea();
        QWidget* viewport = scroll->viewport();
        QScrollBar* bar = scroll->verticalScrollBar();
        // The sections pack from the top, so the strip ends where the content does.
        QWidget* strip = view->strip();
        // needed is the strip's bottom in content coordinates plus the margin. For example, a
        // bottom of 900 with a 600-pixel viewport gives an expected maximum of 912 - 600 = 312.
        const int needed = strip->mapTo(scroll->widget(), QPoint(0, strip->height())).y() + kMargin;
        EXPECT_EQ(bar->maximum(), std::max(0, needed - viewport->height())) << "blank below the strip";
        bar->setValue(bar->maximum());
        settle();
        // After scrolling to the end, the strip's bottom plus the margin in viewport coordinates
        // must equal needed less the scroll offset, and it must fit inside the viewport.
        const int bottom = strip->mapTo(viewport, QPoint(0, strip->height())).y();
        EXPECT_EQ(bottom + kMargin, needed - bar->maximum());
        EXPECT_LE(bottom + kMargin, viewport->height());
    }
}

TEST_F(Popover, BannerFollowsTheReportedOffload) {
    auto view = make();
    // Before any offload, the banner may not exist yet or may exist hidden; both are accepted.
    EXPECT_TRUE(!view->banner() || !view->banner()->isVisible());
    model.bannerValue = screensgallery::fixtureOffloadProgress(false);
    model.publish();
    settle();
    ASSERT_TRUE(view->banner());
    EXPECT_TRUE(view->banner()->isVisible());
    EXPECT_TRUE(view->banner()->compact());
    // The banner's buttons are found by object name, and each click must become exactly one model
    // call: cancelOffload, then dismissOffloadBanner.
    view->banner()->findChild<QAbstractButton*>("cancel")->click();

    model.bannerValue = screensgallery::fixtureOffloadProgress(true);
    model.publish();
    settle();
    EXPECT_TRUE(view->banner()->progress().isCompletedSummary);
    view->banner()->findChild<QAbstractButton*>("dismiss")->click();
    EXPECT_EQ(model.calls, (std::vector<std::string>{"cancelOffload", "dismissOffloadBanner"}));

    model.bannerValue.reset();
    model.publish();
    settle();
    // Once the banner value is reset, the banner widget is hidden, not destroyed, so banner() is
    // still non-null here.
    EXPECT_FALSE(view->banner()->isVisible());
}

TEST_F(Popover, FooterReadsTheAutoThawSetting) {
    struct Case {
        bool on;
        quil::QuilLanguage language;
        const char* text;
        const char* quit;
    } cases[] = {
        {true, quil::QuilLanguage::en, "Auto-Thaw on focus: ON", "Quit"},
        {false, quil::QuilLanguage::en, "Auto-Thaw on focus: OFF", "Quit"},
        {false, quil::QuilLanguage::tr, "Odaklanınca oto-uyandırma: KAPALI", "Çıkış"},
    };
    auto view = make();
    // Each case publishes over the same view, so the footer and the quit label must follow both
    // the setting and the language without a rebuild.
    for (const auto& c : cases) {
        model.configValue.autoFreeze.autoThawOnFocus = c.on;
        model.languageValue = c.language;
        model.publish();
        settle();
        EXPECT_EQ(view->autoThawText()->text(), c.text);
        EXPECT_EQ(label(view->quitButton()), c.quit);
    }
}

TEST_F(Popover, QuitCallsTheShellsHookAndNothingElse) {
    auto view = make();
    // Quit reaches only the shell hook; it neither opens the studio nor records a model call.
    view->quitButton()->click();
    EXPECT_EQ(quits, 1);
    EXPECT_EQ(opened, 0);
    EXPECT_TRUE(model.calls.empty());
    view->studioButton()->click();
    EXPECT_EQ(opened, 1);
    EXPECT_EQ(quits, 1);
    EXPECT_EQ(label(view->studioButton()), "Studio");
}

TEST_F(Popover, EveryControlCallsItsActionWithItsArguments) {
    auto view = make();
    view->offloadButton()->click();
    view->browserTabsButton()->click();
    view->thawAllButton()->click();
    view->consumerRows()[1].action->click();  // Slack, frozen
    view->consumerRows()[2].action->click();  // Visual Studio Code
    // Calls appear in click order. Slack's row action thaws because Slack is frozen, VS Code's row
    // freezes it, and the browser-tabs button passes 150.
    EXPECT_EQ(model.calls,
              (std::vector<std::string>{"runOffload:gentleFreeze:1024", "freezeIdleBrowserRenderers:150",
                                        "thawAllFrozenApps", "thawGroup:slack.desktop", "freezeGroup:code.desktop"}));
}

TEST_F(Popover, StripFeedbackArrivesAsAToastAcrossARebuild) {
    auto view = make();
    ASSERT_TRUE(view->strip()->groups().varnok);
    QAbstractButton* killFrozen = nullptr;
    const auto buttons = view->strip()->chipButtons();
    const auto& chips = view->strip()->chips();
    // The chip is found by command kind, not by position, because chips and buttons are parallel
    // lists of the same order.
    for (std::size_t i = 0; i < chips.size(); ++i)
        if (chips[i].kind == quil::QuilSuiteCommandKind::varnokAllFrozen) killFrozen = buttons[i];
    ASSERT_TRUE(killFrozen);
    killFrozen->click();
    // The popover rebuilds while the command is out; the answer still reaches the studio.
    model.publish();
    settle();
    QElapsedTimer timer;
    timer.start();
    // The reply arrives asynchronously, so the test polls in 10 ms steps for at most 5 seconds
    // until the model logs a call.
    while (model.calls.empty() && timer.elapsed() < 5000) {
        QApplication::processEvents();
        QTest::qWait(10);
    }
    EXPECT_EQ(model.calls, (std::vector<std::string>{"showToast:Sent Kill All Frozen command to Varnok:info"}));
}

}  // namespace
