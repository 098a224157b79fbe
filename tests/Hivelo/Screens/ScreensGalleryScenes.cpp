/*
 * Builds the gallery's screen scenes by constructing each chart primitive or overview card over
 * one fixed fake model, laying it out at a chosen width on the deep cobalt ground, rendering it
 * offscreen to an image and naming it after its language. fillFixture loads the shared snapshot
 * and history into the model. An optional adjust hook then changes a field before the widget is
 * built. renderOnGround or renderWholeTab sizes, shows, paints and deletes the widget tree. Each
 * scene builder sets the process default locale first, and allScenes puts English back once every
 * scene is drawn.
 */
#include "ScreensGalleryScenes.h"

#include "Hivelo/Screens/Overview/OverviewTabGalleryScenes.h"

#include "Hivelo/Screens/Overview/LiveTelemetryChartsSection.h"
#include "Hivelo/Screens/Overview/MemoryAndSwapCards.h"
#include "Hivelo/Screens/Shared/OverviewCardParts.h"
#include "Hivelo/Screens/Charts/RAMChartsAndGauges.h"
#include "Hivelo/Screens/Shared/RAMColorSemantics.h"
#include "Hivelo/Screens/Overview/SwapFilesAndPagingCards.h"
#include "QuilKit/Foundation/QuilGlassTokens.h"
#include "QuilKit/Foundation/QuilText.h"
#include "QuilKit/UI/Look/QuilGroundBackground.h"

#include <QApplication>
#include <QLocale>
#include <QVBoxLayout>

#include <chrono>
#include <cmath>

namespace screensgallery {
namespace {

using namespace hivelo;
using screenstest::FakeStudioScreenModel;
using T = quil::QuilGlassTokens;
constexpr std::int64_t GB = 1'000'000'000;

// Scene-name suffix: "tr" for Turkish, "en" for any other language.
const char* suffix(quil::QuilLanguage language) { return language == quil::QuilLanguage::tr ? "tr" : "en"; }

// Sets Qt's process-wide default locale, so numbers formatted through a default QLocale follow the
// scene's language; it stays in force until the next call.
void useLocale(quil::QuilLanguage language) {
    QLocale::setDefault(language == quil::QuilLanguage::tr ? QLocale(QLocale::Turkish, QLocale::Turkey)
                                                           : QLocale(QLocale::English, QLocale::UnitedStates));
}

// A time of day on one fixed UTC day counted from the epoch, so fixture timestamps depend neither
// on the clock nor on the machine's time zone.
platform::dates::TimePoint at(int hour, int minute) {
    using namespace std::chrono;
    // 2026-03-02 in UTC.
    return platform::dates::TimePoint(sys_days(year(2026) / 3 / 2).time_since_epoch() + hours(hour) + minutes(minute));
}

// One card over the fixtures.
template <class Card>
QImage cardScene(quil::QuilLanguage language, int width, void (*adjust)(FakeStudioScreenModel&) = nullptr) {
    // The locale is set before the model and card exist, so text formatted while the card is built
    // already follows it.
    useLocale(language);
    FakeStudioScreenModel model;
    fillFixture(model, language);
    // The hook runs after the fixture and before the card is constructed, so the card sees the
    // changed values from its first layout.
    if (adjust) adjust(model);
    return renderOnGround(new Card(model), width);
}

// Stacks the chart primitives in one 620-point column: the segmented bar over the fixture
// snapshot, ring gauges, a sparkline, two benchmark bars and the legend pills.
QImage chartsScene(quil::QuilLanguage language) {
    auto text = [language](const char* en, const char* tr) { return quil::quilText(en, tr, std::nullopt, language); };
    // The host has no parent; renderOnGround reparents it to the ground, which deletes it with
    // every child after rendering.
    auto* host = new QWidget;
    auto* layout = new QVBoxLayout(host);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(16);

    VirtualMemorySnapshot bar = fixtureSnapshot();
    layout->addWidget(new SegmentedRAMBar(bar));

    std::vector<QWidget*> rings;
    // Each gauge's caption names its input, so the out-of-range ones (-3 and 130) can be told
    // apart from 0 and 49.5 in the image.
    const std::pair<double, const char*> values[] = {{0, "0"}, {49.5, "49.5"}, {-3, "-3"}, {130, "130"}};
    for (const auto& [percent, name] : values)
        rings.push_back(new RAMRingGauge(percent, text("Used", "Kullanılan"), std::string("percent ") + name,
                                         quil::QuilGlassTokens::success, 96, 9));
    rings.push_back(new RAMRingGauge(62, "SWAP", "", RAMColorSemantics::swapColor, 96, 9));
    rings.push_back(nullptr);
    layout->addWidget(row(14, rings));

    std::vector<double> series;
    // A rising wave: i = 0 gives 40, and i = 39 gives 40 + 25·sin(7.8) + 23.4, about 88.4, all
    // under the sparkline's maximum of 100.
    for (int i = 0; i < 40; ++i) series.push_back(40 + 25 * std::sin(i / 5.0) + i * 0.6);
    layout->addWidget(new RAMSparklineView(series, 100, RAMColorSemantics::appColor, 68));

    layout->addWidget(
        new BenchmarkComparisonBar(text("RAM (memcpy)", "RAM (memcpy)"), "0 MB/s", 0, RAMColorSemantics::appColor));
    layout->addWidget(new BenchmarkComparisonBar(text("Disk pool (mmap)", "Disk havuzu (mmap)"), "1.7×", 1.7,
                                                 RAMColorSemantics::swapColor));

    layout->addWidget(row(8, {new MetricLegendPill(RAMColorSemantics::appColor, "App", "12.00 GB"),
                              new MetricLegendPill(RAMColorSemantics::wiredColor, "Wired", "3.50 GB"),
                              new MetricLegendPill(RAMColorSemantics::compressedColor, "Comp", "2.20 GB"),
                              new MetricLegendPill(RAMColorSemantics::cachedColor, "Cache", "8.00 GB"),
                              new MetricLegendPill(RAMColorSemantics::swapColor, "Swap", "1.60 GB"), nullptr}));
    return renderOnGround(host, 620);
}

}  // namespace

// Swap is 1.6 of 4 GB used, spread over three areas; the third has no time, so the swap cards draw
// an entry without one.
VirtualMemorySnapshot fixtureSnapshot() {
    VirtualMemorySnapshot s;
    s.timestamp = at(9, 41);
    s.totalPhysicalBytes = 34'359'738'368;
    s.usedBytes = 21'470'000'000;
    s.appMemoryBytes = 12 * GB;
    s.wiredBytes = 3'500'000'000;
    s.compressedBytes = 2'200'000'000;
    s.cachedFilesBytes = 8 * GB;
    s.freeBytes = 4 * GB;
    s.uncompressedInCompressorBytes = 5'100'000'000;
    s.compressionsTotal = 12'345'678;
    s.pageInsPerSec = 148.25;
    s.pageOutsPerSec = 12.5;
    s.swapInBytesPerSec = 1'200'000;
    s.swapOutBytesPerSec = 2'400'000;
    s.swapTotalBytes = 4 * GB;
    s.swapUsedBytes = 1'600'000'000;
    s.swapEncrypted = true;
    s.swapFiles = {
        SwapFileEntry("swapfile", "/swapfile", 2 * GB, at(8, 5)),
        SwapFileEntry("zram0", "/dev/zram0", 1'500'000'000, at(9, 12)),
        SwapFileEntry("nvme0n1p3-swap-partition-long-name", "/dev/nvme0n1p3", 500'000'000, std::nullopt),
    };
    s.pressureLevel = MemoryPressureLevel::warning;
    s.volumeHeadroom.volumePath = "/";
    // The volume has 120 of 512 GB available, well above the 25 GB recommended minimum; the
    // low-headroom scene drops this to 9.4 GB, under it.
    s.volumeHeadroom.totalBytes = 512 * GB;
    s.volumeHeadroom.availableBytes = 120 * GB;
    s.volumeHeadroom.importantAvailableBytes = 120 * GB;
    s.volumeHeadroom.recommendedMinimumFreeBytes = 25 * GB;
    return s;
}

// Sixty samples: used percent starts at 52 and ends near 67.5 (52 + 10·sin(59/7) + 7.08), and swap
// grows linearly from 0.4 to 1.6 GB. The swap rates are clamped at zero, so the negative halves of
// their waves become flat idle stretches.
std::vector<MemoryHistoryPoint> fixtureHistory() {
    std::vector<MemoryHistoryPoint> history;
    for (int i = 0; i < 60; ++i) {
        MemoryHistoryPoint p;
        p.usedPercent = 52 + 10 * std::sin(i / 7.0) + i * 0.12;
        p.swapUsedGB = 0.4 + 1.2 * i / 59.0;
        p.swapInMBps = std::max(0.0, 1.5 * std::sin(i / 3.0));
        p.swapOutMBps = std::max(0.0, 2.5 * std::cos(i / 4.0));
        history.push_back(p);
    }
    return history;
}

// Only language, snapshot and history are set; configuration and limits keep the fake model's
// defaults.
void fillFixture(FakeStudioScreenModel& model, quil::QuilLanguage language) {
    model.languageValue = language;
    model.snapshotValue = fixtureSnapshot();
    model.historyValue = fixtureHistory();
}

// Lays out in two passes. It first shows the ground 400 tall so the view and its column get a real
// layout, then resizes both to the column's full height at that width before painting. The
// vertical scroll bar is turned off so it takes no width from the column.
QImage renderWholeTab(int width, const std::function<std::pair<QScrollArea*, QWidget*>(QWidget* ground)>& make) {
    auto* root = new quil::QuilGroundBackground(quil::QuilProductPalette::deepCobalt);
    const auto [view, column] = make(root);
    view->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    root->setAttribute(Qt::WA_DontShowOnScreen);
    root->resize(width, 400);
    view->setGeometry(0, 0, width, 400);
    root->show();
    QApplication::processEvents();
    // A non-positive heightForWidth means the column has no height-for-width layout, and the size
    // hint's height is used instead.
    const int height = column->heightForWidth(width) > 0 ? column->heightForWidth(width) : column->sizeHint().height();
    root->setFixedSize(width, height);
    view->setGeometry(0, 0, width, height);
    QApplication::processEvents();
    QImage image(root->size(), QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::transparent);
    root->render(&image);
    // Deleting the ground also deletes the view and column that make built on it.
    delete root;
    return image;
}

// The widget is placed before the ground is shown; a width of 480 gives a 520-wide image, with 20
// points of ground on each side.
QImage renderOnGround(QWidget* widget, int width) {
    constexpr int kMargin = 20;
    auto* root = new quil::QuilGroundBackground(quil::QuilProductPalette::deepCobalt);
    widget->setParent(root);
    const int height = widget->hasHeightForWidth() ? widget->heightForWidth(width) : widget->sizeHint().height();
    widget->setGeometry(kMargin, kMargin, width, height);
    root->setFixedSize(width + 2 * kMargin, height + 2 * kMargin);
    root->setAttribute(Qt::WA_DontShowOnScreen);
    root->show();
    QApplication::processEvents();
    QImage image(root->size(), QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::transparent);
    root->render(&image);
    delete root;
    return image;
}

// Ten scenes per language, English first, each ending "-en" or "-tr", followed by the overview
// tab's scenes; the adjust lambdas vary one part of the fixture for the edge-case variants.
std::vector<Scene> allScenes() {
    std::vector<Scene> scenes;
    for (auto language : {quil::QuilLanguage::en, quil::QuilLanguage::tr}) {
        const std::string s = suffix(language);
        scenes.push_back({"screens-charts-" + s, chartsScene(language)});
        scenes.push_back({"screens-physical-memory-" + s, cardScene<PhysicalMemoryCard>(language, 480)});
        scenes.push_back({"screens-swap-encrypted-" + s, cardScene<SwapEngineCard>(language, 480)});
        scenes.push_back(
            {"screens-swap-unencrypted-" + s, cardScene<SwapEngineCard>(language, 480, [](FakeStudioScreenModel& m) {
                 m.snapshotValue.swapEncrypted = false;
                 m.snapshotValue.swapTotalBytes = 0;
                 m.snapshotValue.swapUsedBytes = 0;
                 m.snapshotValue.swapFiles.clear();
             })});
        scenes.push_back({"screens-live-charts-expanded-" + s, cardScene<LiveTelemetryChartsSection>(language, 900)});
        scenes.push_back({"screens-live-charts-collapsed-" + s,
                          cardScene<LiveTelemetryChartsSection>(language, 900, [](FakeStudioScreenModel& m) {
                              m.configValue.showLiveSparklines = false;
                          })});
        scenes.push_back({"screens-swap-files-" + s, cardScene<SwapFilesMapCard>(language, 480)});
        scenes.push_back({"screens-swap-files-empty-" + s,
                          cardScene<SwapFilesMapCard>(
                              language, 480, [](FakeStudioScreenModel& m) { m.snapshotValue.swapFiles.clear(); })});
        scenes.push_back({"screens-paging-" + s, cardScene<PagingHeadroomCard>(language, 420)});
        scenes.push_back({"screens-paging-low-headroom-" + s,
                          cardScene<PagingHeadroomCard>(language, 420, [](FakeStudioScreenModel& m) {
                              // 9.4 GB available is under the fixture's 25 GB recommended minimum
                              // free space.
                              m.snapshotValue.volumeHeadroom.availableBytes = 9'400'000'000;
                          })});
    }
    for (auto& scene : overviewTabScenes()) scenes.push_back(std::move(scene));
    // The loop leaves the default locale Turkish; English is restored for whatever runs after.
    useLocale(quil::QuilLanguage::en);
    return scenes;
}

}  // namespace screensgallery
