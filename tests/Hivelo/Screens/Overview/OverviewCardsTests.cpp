// The cards on a scripted model: what each shows for the states that matter, and that they
// follow the model when it publishes.
#include "Hivelo/Screens/Shared/FakeStudioScreenModel.h"
#include "Hivelo/Screens/ScreensGalleryScenes.h"

#include "Hivelo/Screens/Overview/LiveTelemetryChartsSection.h"
#include "Hivelo/Screens/Overview/MemoryAndSwapCards.h"
#include "Hivelo/Screens/Charts/RAMChartsAndGauges.h"
#include "Hivelo/Screens/Shared/RAMColorSemantics.h"
#include "Hivelo/Screens/Overview/SwapFilesAndPagingCards.h"
#include "QuilKit/Foundation/QuilGlassTokens.h"
#include "QuilKit/UI/Look/QuilUIPort.h"

#include <gtest/gtest.h>
#include <QAbstractButton>
#include <QApplication>
#include <QLabel>
#include <QTest>

namespace {

using namespace hivelo;
using screenstest::FakeStudioScreenModel;
using T = quil::QuilGlassTokens;

// The texts of a widget tree's plain texts and labels that it has not hidden, in creation order.
std::vector<std::string> texts(const QWidget& root) {
    std::vector<std::string> out;
    // findChildren walks all descendants. isVisibleTo(&root) skips widgets that are hidden
    // themselves or sit under a hidden ancestor, even while root is not shown.
    for (auto* w : root.findChildren<QWidget*>()) {
        if (!w->isVisibleTo(&root)) continue;
        if (auto* s = dynamic_cast<SymbolText*>(w)) out.push_back(s->text());
        if (auto* l = dynamic_cast<QLabel*>(w)) out.push_back(l->text().toStdString());
    }
    return out;
}

bool showsText(const QWidget& root, const std::string& text) {
    const auto all = texts(root);
    return std::find(all.begin(), all.end(), text) != all.end();
}

// A null part counts as not shown.
bool shows(const QWidget& root, const QWidget* part) { return part && part->isVisibleTo(&root); }

class OverviewCards : public testing::Test {
protected:
    // Every test starts from the English overview fixture.
    void SetUp() override { screensgallery::fillFixture(model, quil::QuilLanguage::en); }
    // Lets the card take the model's last change.
    static void settle() { QApplication::processEvents(); }

    FakeStudioScreenModel model;
};

TEST_F(OverviewCards, PressureWordPillAndGaugeChangeTogether) {
    PhysicalMemoryCard card(model);
    struct Case {
        MemoryPressureLevel level;
        quil::QuilLanguage language;
        const char* word;
        quil::QuilColor color;
    } cases[] = {
        {MemoryPressureLevel::normal, quil::QuilLanguage::en, "Normal", T::success},
        {MemoryPressureLevel::warning, quil::QuilLanguage::en, "Warning", T::warning},
        {MemoryPressureLevel::warning, quil::QuilLanguage::tr, "Yüksek Basınç", T::warning},
        {MemoryPressureLevel::critical, quil::QuilLanguage::en, "Critical", T::danger},
    };
    // One card lives through every case, so each case also checks that it switches from the
    // previous state, including the language change between the two warning cases.
    for (const auto& c : cases) {
        model.snapshotValue.pressureLevel = c.level;
        model.languageValue = c.language;
        model.publish();
        settle();
        auto* pill = card.findChild<CapsuleBadge*>("pressurePill");
        auto* gauge = card.findChild<RAMRingGauge*>("physicalGauge");
        ASSERT_TRUE(pill && gauge);
        EXPECT_EQ(pill->text(), c.word);
        EXPECT_EQ(pill->foreground(), quil::ui::color(c.color));
        EXPECT_EQ(gauge->color(), c.color);
        // The gauge's words are translated, its score line is not.
        EXPECT_EQ(gauge->title(), c.language == quil::QuilLanguage::tr ? "Kullanılan" : "Used");
        // The score line is built from the snapshot's healthScore, so it follows whatever the
        // fixture sets.
        EXPECT_EQ(gauge->subtitle(), "Score " + std::to_string(model.snapshotValue.healthScore()));
    }
}

TEST_F(OverviewCards, PhysicalGaugeWithoutPhysicalMemoryReadsZero) {
    // With zero physical memory the gauge reads 0, while the used figure still shows against "0
    // B".
    model.snapshotValue.totalPhysicalBytes = 0;
    PhysicalMemoryCard card(model);
    EXPECT_EQ(card.findChild<RAMRingGauge*>("physicalGauge")->percent(), 0);
    EXPECT_TRUE(showsText(card, "21.47 GB / 0 B"));
}

TEST_F(OverviewCards, SwapBadgeSwitchesTextAndSymbolButNeverColour) {
    for (bool encrypted : {true, false}) {
        model.snapshotValue.swapEncrypted = encrypted;
        SwapEngineCard card(model);
        auto* badge = card.findChild<CapsuleBadge*>("encryptionBadge");
        ASSERT_TRUE(badge);
        EXPECT_EQ(badge->text(), encrypted ? "AES-XTS" : "Unencrypted");
        EXPECT_EQ(badge->symbol(), encrypted ? "lock.shield.fill" : "lock.open");
        // The colour stays success in both cases; only the text and the symbol change.
        EXPECT_EQ(badge->foreground(), quil::ui::color(T::success));
    }
}

TEST_F(OverviewCards, SwapCardWithoutSwap) {
    model.snapshotValue.swapTotalBytes = 0;
    model.snapshotValue.swapUsedBytes = 0;
    model.snapshotValue.swapFiles.clear();
    SwapEngineCard card(model);
    EXPECT_EQ(card.findChild<RAMRingGauge*>("swapGauge")->percent(), 0);
    auto* details = card.findChild<QWidget*>("swapDetails");
    ASSERT_TRUE(details);
    const auto rows = texts(*details);
    // The details read as label and value pairs in creation order; without swap, the safe growth
    // budget keeps the fixture's figure.
    EXPECT_EQ(rows, (std::vector<std::string>{"Allocated on SSD", "0 B", "Active Swap Used", "0 B", "Swap Files",
                                              "0 \u00d7 /proc/swaps", "Safe Growth Budget", "95.00 GB"}));
}

TEST_F(OverviewCards, SwapUseAboveTheAllocationFillsTheGaugeOnly) {
    model.snapshotValue.swapTotalBytes = 1'000'000'000;
    // 1.3 GB used of 1 GB would be 130 %. The gauge holds at 100 while its subtitle shows the real
    // use.
    model.snapshotValue.swapUsedBytes = 1'300'000'000;
    SwapEngineCard card(model);
    auto* gauge = card.findChild<RAMRingGauge*>("swapGauge");
    EXPECT_EQ(gauge->percent(), 100);
    EXPECT_EQ(gauge->subtitle(), "1.30 GB");
}

TEST_F(OverviewCards, LiveChartsToggleThroughTheConfiguration) {
    LiveTelemetryChartsSection section(model);
    ASSERT_TRUE(shows(section, section.tileGrid()));
    EXPECT_EQ(section.tileGrid()->cells().size(), 3u);

    // The click records one configuration write; the grid is only checked as hidden after settle
    // has run.
    QTest::mouseClick(section.toggleButton(), Qt::LeftButton);
    ASSERT_EQ(model.configWrites.size(), 1u);
    EXPECT_FALSE(model.configWrites[0].showLiveSparklines);
    // Everything else of the configuration is handed back as it was.
    HiveloConfiguration expected = model.configWrites[0];
    expected.showLiveSparklines = true;
    // The write equals a default configuration except for this flag, so the toggle changed nothing
    // else.
    EXPECT_EQ(expected, HiveloConfiguration());
    settle();
    EXPECT_FALSE(shows(section, section.tileGrid()));

    // Closed, a tick leaves the charts alone; they take the history when the section opens.
    model.historyValue.pop_back();
    model.publish();
    settle();
    const auto charts = section.findChildren<RAMSparklineView*>();
    ASSERT_EQ(charts.size(), 3u);
    EXPECT_EQ(charts[0]->values().size(), model.historyValue.size() + 1);

    QTest::mouseClick(section.toggleButton(), Qt::LeftButton);
    settle();
    ASSERT_EQ(model.configWrites.size(), 2u);
    EXPECT_TRUE(model.configWrites[1].showLiveSparklines);
    ASSERT_TRUE(shows(section, section.tileGrid()));
    // These are the chart widgets from before reopening, now holding the shorter history.
    EXPECT_EQ(charts[0]->values().size(), model.historyValue.size());
}

TEST_F(OverviewCards, CollapsedSectionIsItsHeaderAlone) {
    model.configValue.showLiveSparklines = false;
    LiveTelemetryChartsSection collapsed(model);
    model.configValue.showLiveSparklines = true;
    LiveTelemetryChartsSection expanded(model);
    const int width = 700;
    const int header = collapsed.toggleButton()->sizeHint().height();
    // Only the padding round the header: no gap below it.
    EXPECT_LE(collapsed.heightForWidth(width), header + 2 * 13 + 2);
    // The expanded section must be taller than the collapsed one by more than one chart.
    EXPECT_GT(expanded.heightForWidth(width),
              collapsed.heightForWidth(width) + LiveTelemetryChartsSection::kChartHeight);
}

TEST_F(OverviewCards, LiveChartsWithOnePointShowFiguresOverEmptyCharts) {
    // A single sample: each chart still receives that one value.
    model.historyValue.resize(1);
    LiveTelemetryChartsSection section(model);
    EXPECT_EQ(section.findChild<SymbolText*>("sampleCount")->text(), "1 samples");
    const auto charts = section.findChildren<RAMSparklineView*>();
    ASSERT_EQ(charts.size(), 3u);
    for (auto* chart : charts) EXPECT_EQ(chart->values().size(), 1u);
    EXPECT_TRUE(showsText(section, "62.5%"));  // the sample's figure, whatever the history
}

TEST_F(OverviewCards, SwapFilesAsTilesOrTheSentence) {
    {
        SwapFilesMapCard card(model);
        // The fixture has three swap files.
        EXPECT_EQ(card.findChild<SymbolText*>("swapFileCount")->text(), "3 files");
        ASSERT_TRUE(shows(card, card.tileGrid()));
        const auto& tiles = card.tileGrid()->cells();
        EXPECT_EQ(tiles.size(), 3u);
        // The third area has no modification time: name and size only.
        EXPECT_TRUE(shows(card, tiles[0]->findChild<SymbolText*>("swapFileTime")));
        EXPECT_FALSE(shows(card, tiles[2]->findChild<SymbolText*>("swapFileTime")));
        EXPECT_FALSE(shows(card, card.emptySentence()));
    }
    model.snapshotValue.swapFiles.clear();
    // The language switches to Turkish. The count keeps "0 files" in English, while the empty
    // sentence is in Turkish.
    model.languageValue = quil::QuilLanguage::tr;
    SwapFilesMapCard empty(model);
    EXPECT_EQ(empty.findChild<SymbolText*>("swapFileCount")->text(), "0 files");
    EXPECT_FALSE(shows(empty, empty.tileGrid()));
    auto* sentence = empty.emptySentence();
    ASSERT_TRUE(shows(empty, sentence));
    EXPECT_EQ(sentence->text().toStdString(),
              "Diskte aktif swap dosyası yok — şu an tüm iş yükü fiziksel RAM'e sığıyor.");
}

TEST_F(OverviewCards, ALongSwapFileNameIsCutNotWidened) {
    // An 80-character name in the first tile; the second tile gives the column width it has to
    // match.
    model.snapshotValue.swapFiles[0].name = std::string(80, 'x');
    SwapFilesMapCard card(model);
    // Sized to its own height at 480 wide and shown, so the grid lays out before widths are read.
    card.resize(480, card.heightForWidth(480));
    card.show();
    settle();
    auto* grid = card.tileGrid();
    const int columnWidth = grid->cells()[1]->width();
    EXPECT_EQ(grid->cells()[0]->width(), columnWidth);
    auto* name = grid->cells()[0]->findChild<SymbolText*>("swapFileName");
    EXPECT_LE(name->width(), columnWidth);
}

TEST_F(OverviewCards, HeadroomWarningAtItsBoundaries) {
    const std::int64_t minimum = model.snapshotValue.volumeHeadroom.recommendedMinimumFreeBytes;
    struct Case {
        std::int64_t available;
        bool warns;
    } cases[] = {
        {0, false},            // a volume that reads 0 free is not reported low
        {1, true},             // the least free space that counts
        {minimum - 1, true},   // one byte short of the recommended minimum
        {minimum, false},      // at the minimum
        {minimum * 4, false},  // plenty
    };
    // One card for all cases, so successive publishes must both show and hide the row.
    PagingHeadroomCard card(model);
    for (const auto& c : cases) {
        model.snapshotValue.volumeHeadroom.availableBytes = c.available;
        model.publish();
        settle();
        EXPECT_EQ(shows(card, card.warningRow()), c.warns) << c.available;
    }
}

TEST_F(OverviewCards, PagingFiguresAndTheConfiguredReserve) {
    model.snapshotValue.pageInsPerSec = 0;
    model.snapshotValue.pageOutsPerSec = 0;
    model.configValue.swapHeadroomReserveGB = 40;
    PagingHeadroomCard card(model);
    const auto all = texts(card);
    // Both zero rates print as "0.0 /s", so the text appears twice.
    EXPECT_EQ(std::count(all.begin(), all.end(), "0.0 /s"), 2);
    // The configured reserve of 40 appears as "40 GB"; the "2.4 MB/s" comes from the fixture.
    EXPECT_TRUE(showsText(card, "40 GB"));
    EXPECT_TRUE(showsText(card, "2.4 MB/s"));
}

TEST_F(OverviewCards, CardsRedrawOnceForABurstOfChanges) {
    SwapEngineCard card(model);
    // Kept to check that the burst does not rebuild the badge.
    auto* before = card.findChild<CapsuleBadge*>("encryptionBadge");
    model.snapshotValue.swapEncrypted = false;
    model.publish();
    model.publish();
    model.publish();
    // Nothing is rebuilt inside the burst, and the card shows the last state after it.
    EXPECT_EQ(card.findChild<CapsuleBadge*>("encryptionBadge"), before);
    settle();
    EXPECT_EQ(card.findChild<CapsuleBadge*>("encryptionBadge")->text(), "Unencrypted");
}

}  // namespace
