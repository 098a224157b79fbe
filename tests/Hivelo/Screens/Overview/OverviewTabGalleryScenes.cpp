/*
 * Renders the overview tab's gallery images in English and Turkish: single cards in their states,
 * the whole tab wide and narrow, and the studio window scrolled to the forensics card.
 * fillOverviewFixture adds advice, alerts, workloads, a GPU snapshot, page-in culprits, a local-AI
 * fit report and a diff report on top of fillFixture. Each scene fills a fresh model, and an
 * optional adjust step then overrides fixture values to reach a state. Every scene first sets the
 * process-wide default QLocale for its language, and overviewTabScenes sets it back to English
 * after the last scene.
 */
#include "OverviewTabGalleryScenes.h"

#include "Hivelo/Screens/Overview/AdviceAlertWorkloadCards.h"
#include "Hivelo/Screens/Overview/AppleSiliconForensicsCard.h"
#include "Hivelo/Screens/Overview/LocalAIFitCard.h"
#include "Hivelo/Screens/Overview/MemorySnapshotDiffCard.h"
#include "Hivelo/Screens/Overview/OverviewMemoryView.h"
#include "Hivelo/Screens/Studio/MainRAMStudioView.h"
#include "Hivelo/Screens/Studio/StudioWindowGalleryScenes.h"
#include "QuilKit/Suite/QuilSuiteCommandBus.h"
#include "QuilKit/UI/Look/QuilGroundBackground.h"
#include "QuilKit/UI/Suite/FakeSuiteEnvironment.h"

#include <QApplication>
#include <QLocale>
#include <QScrollBar>
#include <QTemporaryDir>

namespace screensgallery {
namespace {

using namespace hivelo;
using screenstest::FakeStudioScreenModel;
// Decimal units, not binary: 9'600 * MB is 9,600,000,000 bytes, which the workloads card shows as
// "9.60 GB".
constexpr std::int64_t GB = 1'000'000'000;
constexpr std::int64_t MB = 1'000'000;

// Any language other than Turkish gets the "en" suffix in scene names.
const char* suffix(quil::QuilLanguage language) { return language == quil::QuilLanguage::tr ? "tr" : "en"; }

// QLocale::setDefault is process-wide, so it also changes formatting for anything built after this
// call, including later scenes and tests.
void useLocale(quil::QuilLanguage language) {
    QLocale::setDefault(language == quil::QuilLanguage::tr ? QLocale(QLocale::Turkish, QLocale::Turkey)
                                                           : QLocale(QLocale::English, QLocale::UnitedStates));
}

// Both name fields of the row get `name`, and the optional argument is left empty. The fixture
// pairs isNew with a before of 0 and exited with an after of 0.
AppMemoryDiffRow diffRow(const std::string& name, std::int64_t before, std::int64_t after, bool isNew = false,
                         bool exited = false) {
    return AppMemoryDiffRow(name, name, std::nullopt, before, after, 1, 1, isNew, exited);
}

// adjust is a plain function pointer, so only captureless lambdas can be passed. It runs after the
// fixture so that its changes win over the fixture values.
template <class Card>
QImage cardScene(quil::QuilLanguage language, int width, void (*adjust)(FakeStudioScreenModel&) = nullptr) {
    useLocale(language);
    FakeStudioScreenModel model;
    fillOverviewFixture(model, language);
    if (adjust) adjust(model);
    return renderOnGround(new Card(model), width);
}

// The whole tab at `width`, as tall as its column: the scroll area shows all of it.
QImage tabScene(quil::QuilLanguage language, int width) {
    useLocale(language);
    FakeStudioScreenModel model;
    fillOverviewFixture(model, language);
    // The view is created with the ground as its parent. The lambda hands back both the scroll
    // area and its inner column.
    return renderWholeTab(width, [&model](QWidget* ground) -> std::pair<QScrollArea*, QWidget*> {
        auto* view = new OverviewMemoryView(model, ground);
        return {view, view->column()};
    });
}

}  // namespace

// The ids run "alert-1" to "alert-5" in table order. The tests dismiss by these ids, so renaming
// them breaks those tests.
std::vector<MemoryAlertEvent> fixtureAlerts() {
    std::vector<MemoryAlertEvent> alerts;
    const char* titles[][2] = {
        {"Critical memory pressure", "Kritik bellek basıncı"},
        {"Swap thrashing detected", "Swap çırpınması tespit edildi"},
        {"Possible memory leak: Electron", "Olası bellek sızıntısı: Electron"},
        {"Low SSD space for swap", "Swap için SSD alanı az"},
        {"Budget exceeded: Slack", "Bütçe aşıldı: Slack"},
    };
    // The bound of 5 matches the rows of `titles`. Adding a title without raising it leaves the
    // new title unused.
    for (int i = 0; i < 5; ++i) {
        MemoryAlertEvent alert;
        alert.id = "alert-" + std::to_string(i + 1);
        alert.titleEN = titles[i][0];
        alert.titleTR = titles[i][1];
        alert.detailEN = "Detail of alert " + std::to_string(i + 1) + ".";
        alert.detailTR = "Alarm " + std::to_string(i + 1) + " ayrıntısı.";
        alerts.push_back(alert);
    }
    return alerts;
}

// The order is relied on: the tests check the button titles and the clicked id by position. Only
// the first and third insights carry a shell command.
std::vector<HeavyWorkloadInsight> fixtureWorkloads() {
    using K = HeavyWorkloadActionKind;
    return {
        HeavyWorkloadInsight("llm-runners", "Local LLM runners", "Yerel LLM çalıştırıcıları", 9'600 * MB, 4,
                             "Unload idle models to free memory.", "Boştaki modelleri boşaltın.",
                             "ollama stop --all", K::copyCommand),
        HeavyWorkloadInsight("browsers", "Web browsers", "Web tarayıcıları", 3'200 * MB, 14,
                             "Freeze idle renderer tabs.", "Pasif sekmeleri dondurun.", std::nullopt,
                             K::freezeBrowserTabs),
        HeavyWorkloadInsight("containers", "Containers", "Konteynerler", 2'100 * MB, 6, "Stop unused containers.",
                             "Kullanılmayan konteynerleri durdurun.", "docker stop $(docker ps -q)", K::openHulvane),
        HeavyWorkloadInsight("swap", "Swap growth", "Swap büyümesi", 1'600 * MB, 1, "Check the disk headroom.",
                             "Disk boşluğunu denetleyin.", std::nullopt, K::openDiskLab),
        HeavyWorkloadInsight("electron", "Electron apps", "Electron uygulamaları", 1'100 * MB, 9,
                             "Freeze the idle ones.", "Pasif olanları dondurun.", std::nullopt, K::openAppFreezer),
    };
}

// In binary units, 34'359'738'368 is 32 GiB of RAM and 25'769'803'776 is 24 GiB, three quarters of
// it. The projected 17 GB is 11 GB available now plus 4 GB from idle apps plus 2 GB from browser
// tabs.
UnifiedMemoryFitReport fixtureFitReport() {
    UnifiedMemoryFitReport report;
    report.physicalRAMBytes = 34'359'738'368;
    report.hasGPU = true;  // the overview fixture's snapshot has one
    report.metalCeilingBytes = 25'769'803'776;
    report.availableNowBytes = 11 * GB;
    report.reclaimableIdleAppsBytes = 4 * GB;
    report.reclaimableBrowserTabsBytes = 2 * GB;
    report.projectedAvailableAfterPrepBytes = 17 * GB;
    // The statuses pair with the standard tiers by index. The tests read evaluations[2], the first
    // "after prep" tier, as the best-fit pill.
    const AIModelFitStatus statuses[] = {AIModelFitStatus::fitsNow, AIModelFitStatus::fitsNow,
                                         AIModelFitStatus::fitsAfterPrep, AIModelFitStatus::needsWiredLimitIncrease,
                                         AIModelFitStatus::exceedsPhysicalRAM};
    const auto& tiers = LocalAIModelTier::standardTiers();
    // Stopping at both limits keeps `statuses` from being read past its five entries, and gives
    // fewer evaluations if there are fewer tiers.
    for (std::size_t i = 0; i < tiers.size() && i < 5; ++i)
        report.evaluations.emplace_back(tiers[i], statuses[i], 0);
    // No command: Linux's GPU reader reports no wired limit, so the engine never recommends one.
    return report;
}

// 485 seconds is 8 minutes 5 seconds. The test sees the +1,840 MB physical delta as "+1.84 GB" and
// the -420 MB swap delta as "-420.0 MB".
MemoryDiffReport fixtureDiffReport() {
    MemoryDiffReport report;
    report.elapsedSeconds = 485;
    report.physicalUsedDeltaBytes = 1'840 * MB;
    report.compressedDeltaBytes = 25 * MB;
    report.swapUsedDeltaBytes = -420 * MB;
    report.gpuInUseDeltaBytes = 0;
    report.topGrowers = {diffRow("Firefox", 1'200 * MB, 2'100 * MB), diffRow("ollama", 0, 640 * MB, true),
                         diffRow("Code", 800 * MB, 950 * MB)};
    report.topShrinkers = {diffRow("Slack", 520 * MB, 0, false, true), diffRow("Thunderbird", 610 * MB, 480 * MB)};
    // These counts are set directly, not counted from the flagged rows above.
    report.newAppsCount = 2;
    report.exitedAppsCount = 1;
    return report;
}

// The rates are in descending order, and both id and displayName are set to the name.
std::vector<AppMemoryGroup> longNameCulprits() {
    const std::pair<const char*, double> culprits[] = {
        {"Visual Studio Code", 38.4}, {"Google Chrome", 21.2}, {"LibreOffice Writer", 9.6}};
    std::vector<AppMemoryGroup> groups;
    for (const auto& [name, rate] : culprits) {
        AppMemoryGroup group;
        group.id = name;
        group.displayName = name;
        group.pageInsPerSec = rate;
        groups.push_back(group);
    }
    return groups;
}

// Builds the real studio window around the fake model, with a suite command bus whose folder lives
// in a temporary directory. Locals are destroyed in reverse order: the view first, then the suite,
// then the bus, then the temporary folder.
QImage studioAtForensics(quil::QuilLanguage language, QSize size) {
    useLocale(language);
    FakeStudioScreenModel model;
    fillStudioFixture(model, language);
    model.culpritsValue = longNameCulprits();
    QTemporaryDir folder;
    quil::QuilSuiteCommandBus bus(std::filesystem::path(folder.path().toStdString()));
    uitest::FakeSuiteEnvironment suite(bus);
    // Two suite apps are marked as installed for this window only. This is separate from the
    // model's installedApps.
    suite.installed = {quil::QuilSuiteApp::varnok, quil::QuilSuiteApp::telmar};
    MainRAMStudioView view(model, nullptr, &suite);
    // With WA_DontShowOnScreen, show() runs layout and polish without putting a window on screen.
    view.setAttribute(Qt::WA_DontShowOnScreen);
    view.resize(size);
    view.show();
    // Several event passes let deferred layout settle before the forensics card's position is
    // read.
    for (int i = 0; i < 8; ++i) QApplication::processEvents();
    // Both findChild results are dereferenced unchecked, so the window must contain an overview
    // tab that holds a forensics card.
    auto* tab = view.findChild<OverviewMemoryView*>();
    auto* card = tab->findChild<AppleSiliconForensicsCard*>();
    // mapTo gives the card's top in the scrolled content's coordinates. Scrolling to that value
    // minus 12 leaves a 12-pixel margin above the card.
    tab->verticalScrollBar()->setValue(card->mapTo(tab->widget(), QPoint()).y() - 12);
    for (int i = 0; i < 4; ++i) QApplication::processEvents();
    // The image is premultiplied ARGB cleared to transparent, so areas the view does not paint
    // stay clear.
    QImage image(view.size(), QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::transparent);
    view.render(&image);
    return image;
}

// fillFixture runs first, and everything after it overrides or extends that base.
void fillOverviewFixture(FakeStudioScreenModel& model, quil::QuilLanguage language) {
    fillFixture(model, language);
    model.advisorValue.severity = MemoryAdvisorSeverity::warning;
    model.advisorValue.titleEN = "Memory is getting tight";
    model.advisorValue.titleTR = "Bellek daralıyor";
    // The "2.40 GB" in the detail text is literal. Changing reclaimableCandidateBytes below does
    // not change it.
    model.advisorValue.detailEN = "Three idle applications hold 2.40 GB; freezing them relieves the pressure.";
    model.advisorValue.detailTR = "Üç pasif uygulama 2.40 GB tutuyor; dondurmak basıncı azaltır.";
    model.advisorValue.action = MemoryAdvisorAction::freezeTopIdle;
    model.advisorValue.reclaimableCandidateBytes = 2'400 * MB;
    model.alertsValue = fixtureAlerts();
    model.workloadsValue = fixtureWorkloads();
    // With this sibling installed, the containers workload button reads "Hulvane"; the tests clear
    // this list to get "Copy Cmd".
    model.installedApps = {quil::QuilSuiteApp::hulvane};
    model.snapshotValue.unifiedGPU =
        UnifiedGPUMemorySnapshot("AMD Radeon 780M (radeonsi)", true, 12 * GB, 6'100 * MB, 4'300 * MB, 41.6, 0);
    model.snapshotValue.decompressionsTotal = 4'567'890;
    model.snapshotValue.sessionSwapWrittenBytes = 3'400 * MB;
    model.neuralFootprintValue = 180 * MB;
    AppMemoryGroup firefox;
    firefox.id = "org.mozilla.firefox";
    firefox.displayName = "Firefox";
    firefox.pageInsPerSec = 38.4;
    AppMemoryGroup code;
    code.id = "code";
    code.displayName = "Code";
    code.pageInsPerSec = 12.5;
    // Two culprits give the two chips the forensics test expects. Clicking the first one sends its
    // id, not its display name.
    model.culpritsValue = {firefox, code};
    model.aiFitValue = fixtureFitReport();
    model.diffValue = fixtureDiffReport();
}

// Builds sixteen scenes per language, thirty-two in all, each named with an "-en" or "-tr" suffix.
std::vector<Scene> overviewTabScenes() {
    std::vector<Scene> scenes;
    for (auto language : {quil::QuilLanguage::en, quil::QuilLanguage::tr}) {
        const std::string s = suffix(language);
        scenes.push_back({"overview-tab-wide-" + s, tabScene(language, 1100)});
        scenes.push_back({"overview-tab-narrow-" + s, tabScene(language, 640)});
        scenes.push_back({"overview-advisor-" + s, cardScene<AdvisorBanner>(language, 760)});
        scenes.push_back({"overview-alerts-" + s, cardScene<ActiveAlertsCard>(language, 760)});
        scenes.push_back({"overview-workloads-" + s, cardScene<HeavyWorkloadsCard>(language, 760)});
        // The expanded scene keeps the fixture's flag as it is; only the collapsed scene below
        // turns it off.
        scenes.push_back({"overview-forensics-expanded-" + s, cardScene<AppleSiliconForensicsCard>(language, 900)});
        scenes.push_back({"overview-forensics-collapsed-" + s,
                          cardScene<AppleSiliconForensicsCard>(language, 900, [](FakeStudioScreenModel& m) {
                              m.configValue.expandForensicsCard = false;
                          })});
        scenes.push_back({"overview-forensics-no-gpu-" + s,
                          cardScene<AppleSiliconForensicsCard>(language, 900, [](FakeStudioScreenModel& m) {
                              // This scene removes the GPU and empties the culprits, so the
                              // forensics card shows its no-GPU state without chips.
                              m.snapshotValue.unifiedGPU.reset();
                              m.culpritsValue.clear();
                          })});
        // The fit card starts collapsed unless expandAIFitCard is set, as the next scene does.
        scenes.push_back({"overview-ai-fit-collapsed-" + s, cardScene<LocalAIFitCard>(language, 900)});
        scenes.push_back({"overview-ai-fit-expanded-" + s,
                          cardScene<LocalAIFitCard>(language, 900, [](FakeStudioScreenModel& m) {
                              m.configValue.expandAIFitCard = true;
                          })});
        // Without a GPU the ceiling is three quarters of RAM and the figures are named for RAM.
        scenes.push_back({"overview-ai-fit-no-gpu-" + s,
                          cardScene<LocalAIFitCard>(language, 900, [](FakeStudioScreenModel& m) {
                              m.configValue.expandAIFitCard = true;
                              m.snapshotValue.unifiedGPU.reset();
                              // The snapshot's GPU and the report's flag are both cleared, so the
                              // forensics and fit cards agree that there is no GPU.
                              m.aiFitValue.hasGPU = false;
                          })});
        scenes.push_back({"overview-diff-empty-" + s, cardScene<MemorySnapshotDiffCard>(language, 900,
                                                                                        [](FakeStudioScreenModel& m) {
                                                                                            // With no diff report, the card shows its empty
                                                                                            // state with the take-baseline button.
                                                                                            m.diffValue.reset();
                                                                                        })});
        scenes.push_back({"overview-diff-active-" + s, cardScene<MemorySnapshotDiffCard>(language, 900)});
        scenes.push_back({"overview-diff-active-narrow-" + s, cardScene<MemorySnapshotDiffCard>(language, 420)});
        // Long application names in the page-in chips, in the default and the smallest window.
        scenes.push_back({"overview-culprits-default-window-" + s, studioAtForensics(language, QSize(1220, 780))});
        scenes.push_back({"overview-culprits-minimum-window-" + s, studioAtForensics(language, QSize(860, 620))});
    }
    // Puts the default locale back to English, so whatever runs after the Turkish scenes does not
    // inherit Turkish formatting.
    useLocale(quil::QuilLanguage::en);
    return scenes;
}

}  // namespace screensgallery
