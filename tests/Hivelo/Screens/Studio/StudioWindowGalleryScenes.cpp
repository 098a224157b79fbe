/*
 * Builds the gallery's studio-window scenes: each scene fills a fake screen model from shared
 * fixtures, renders a full MainRAMStudioView offscreen into an image, and names it by case, width
 * and language suffix. renderWindow owns the whole life of one window: it sets up a throwaway
 * command bus and fake suite environment, shows the view without putting it on a display, waits
 * out animations, lets an optional callback scroll or page it, then paints it into a transparent
 * image and deletes it. studioWindowScenes runs every case once for English and once for Turkish,
 * so each scene name appears with both suffixes. fillStudioFixture and fillCrowdedSidebarFixture
 * add model values on top of the freezer and overview fixtures, and the tick tests reuse them.
 */
#include "StudioWindowGalleryScenes.h"

#include "Hivelo/Screens/Freezer/AppFreezerGalleryScenes.h"
#include "Hivelo/Screens/Glance/GlanceSurfacesGalleryScenes.h"
#include "Hivelo/Screens/Offload/OffloadBudgetGalleryScenes.h"
#include "Hivelo/Screens/Overview/OverviewTabGalleryScenes.h"
#include "QuilKit/UI/Suite/FakeSuiteEnvironment.h"

#include "Hivelo/Screens/Offload/ActiveOffloadView.h"
#include "Hivelo/Screens/Studio/MainRAMStudioView.h"
#include "Hivelo/Screens/Studio/StudioSidebarView.h"
#include "QuilKit/Foundation/QuilText.h"
#include "QuilKit/Suite/QuilSuiteCommandBus.h"
#include "QuilKit/UI/Look/QuilSideScrollArea.h"
#include "QuilKit/UI/Look/QuilToastBanner.h"
#include "QuilKit/UI/Suite/QuilSuiteQuickActionsStrip.h"

#include <QAbstractButton>
#include <QApplication>
#include <QElapsedTimer>
#include <QImage>
#include <QScrollBar>
#include <QTemporaryDir>

#include <functional>

namespace screensgallery {
namespace {

using namespace hivelo;
using screenstest::FakeStudioScreenModel;

// Decimal gigabyte in bytes, so 9 * GB below is 9,000,000,000 bytes of volume headroom.
constexpr std::int64_t GB = 1'000'000'000;

// Any language other than tr gets en, so scene names end in -en or -tr.
std::string suffix(quil::QuilLanguage language) { return language == quil::QuilLanguage::tr ? "tr" : "en"; }

// Lets animations (the toast's entry) run to their end.
void settleFor(int milliseconds) {
    // Spins the event loop for at least the given wall time, taking events in slices of up to 20
    // ms so timers and animations get their ticks however few events arrive.
    QElapsedTimer timer;
    timer.start();
    while (timer.elapsed() < milliseconds) QApplication::processEvents(QEventLoop::AllEvents, 20);
}

// `before` acts on the shown window before it is drawn (a scroll, a press).
QImage renderWindow(FakeStudioScreenModel& model, QSize size, const std::function<void(MainRAMStudioView&)>& before = {}) {
    // The bus needs a folder on disk; the folder is declared first, so it is destroyed last, after
    // the view is deleted and the bus and suite are gone.
    QTemporaryDir folder;
    quil::QuilSuiteCommandBus bus(std::filesystem::path(folder.path().toStdString()));
    uitest::FakeSuiteEnvironment suite(bus);
    // With both suite apps marked installed, the window's quick-actions strip has chips to show,
    // which the strip-end scene pages through.
    suite.installed = {quil::QuilSuiteApp::varnok, quil::QuilSuiteApp::telmar};
    // The view has no parent and is deleted by hand once drawn, so nothing of one scene's window
    // survives into the next.
    auto* view = new MainRAMStudioView(model, nullptr, &suite);
    // The window is shown and laid out for real without being mapped on a display, so the gallery
    // can run headless.
    view->setAttribute(Qt::WA_DontShowOnScreen);
    view->resize(size);
    view->show();
    // A fixed 400 ms gives the first layout and the toast's entry animation time to finish in the
    // usual case.
    settleFor(400);
    // The toast's entry runs on the clock: on a loaded machine it may still be under way. It has
    // ended once the toast drops its fading effect.
    QElapsedTimer limit;
    limit.start();
    // Loops until there is no toast or the toast has no graphics effect, capped at 5 seconds: a
    // stuck animation delays the scene but cannot hang the gallery, and past the cap the image is
    // taken anyway.
    while (view->toast() && view->toast()->graphicsEffect() && limit.elapsed() < 5000)
        QApplication::processEvents(QEventLoop::AllEvents, 20);
    // The callback runs only after the toast has settled, and the extra 100 ms lets the scroll or
    // page it starts finish before the grab.
    if (before) {
        before(*view);
        settleFor(100);
    }
    // The image takes the view's final size and starts fully transparent, so any area the view
    // leaves unpainted stays clear instead of holding uninitialised pixels.
    QImage image(view->size(), QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::transparent);
    view->render(&image);
    delete view;
    return image;
}

}  // namespace

// Both shared fills run first and the assignments below come after them, so for any field those
// fills also set, the value here is the one that remains.
void fillStudioFixture(FakeStudioScreenModel& model, quil::QuilLanguage language) {
    fillFreezerFixture(model, language);
    fillOverviewFixture(model, language);
    model.limitsValue = fixtureOffloadLimits();
    model.offloadHistoryValue = fixtureOffloadHistory(5);
    model.hardwareValue.physicalBytes = 34'359'738'368;
    model.hardwareValue.chipName = "AMD Ryzen 7 7840U";
    model.frozenValue = fixtureFrozenRecords();
    // emplace() constructs a fresh default status and returns it, so only the problem count
    // differs from a default status; the line below does the same for the temperature.
    model.varnokValue.emplace().problematicCount = 2;
    model.telmarValue.emplace().cpuTempCelsius = 61.4;
    model.telmarValue->systemWatts = 12.5;
    model.snapshotValue.volumeHeadroom.availableBytes = 9 * GB;
}

// Starts from the full studio fixture, then lengthens the chip name and adds reclaimed memory, a
// footprint, a leak count, both suite apps and a running offload with its banner, giving the
// sidebar as much as the gallery puts in it.
void fillCrowdedSidebarFixture(FakeStudioScreenModel& model, quil::QuilLanguage language) {
    fillStudioFixture(model, language);
    model.hardwareValue.chipName = "AMD Ryzen 7 7840U w/ Radeon 780M Graphics";
    model.frozenValue = fixtureFrozenRecords();
    model.reclaimedFromFrozenValue = 1'500'000'000;
    model.selfFootprintValue = 182'000'000;
    model.leakCountValue = 2;
    model.installedApps = {quil::QuilSuiteApp::varnok, quil::QuilSuiteApp::telmar};
    model.bannerValue = fixtureOffloadProgress(false);
    model.offloadingValue = true;
}

// Per language the scenes come in this order: every tab at 1220 and 900 wide, banner with toast,
// two long error toasts at two sizes, the version sheet, the inspector sheet, the smallest window
// and its paged strip, the crowded sidebar in three framings, and the offload tab empty and with
// twelve runs.
std::vector<Scene> studioWindowScenes() {
    std::vector<Scene> scenes;
    for (auto language : {quil::QuilLanguage::en, quil::QuilLanguage::tr}) {
        const std::string s = suffix(language);
        for (RAMStudioTab tab : kAllRAMStudioTabs) {
            for (int width : {1220, 900}) {
                // A fresh model for each tab and width keeps an earlier selection from carrying
                // over into the next scene.
                FakeStudioScreenModel model;
                fillStudioFixture(model, language);
                model.selectedTabValue = tab;
                // For example, a tab drawn 900 wide in Turkish is named studio-window-, then the
                // tab's raw value, then -900-tr.
                scenes.push_back({"studio-window-" + rawValue(tab) + "-" + std::to_string(width) + "-" + s,
                                  renderWindow(model, QSize(width, 780))});
            }
        }
        {
            FakeStudioScreenModel model;
            fillStudioFixture(model, language);
            model.bannerValue = fixtureOffloadProgress(false);
            // quilText picks the English or Turkish string by the language passed last.
            model.toastMessageValue = quil::quilText("Froze 3 idle apps · 2.40 GB freed",
                                                     "3 pasif uygulama donduruldu · 2.40 GB boşaldı", std::nullopt,
                                                     language);
            scenes.push_back({"studio-window-banner-toast-" + s, renderWindow(model, QSize(1220, 780))});
        }
        // A thaw that kept records whose resume was refused, as an error: the auto-thaw of an
        // application with a long name, the longest toast a thaw shows (in Turkish by far); and
        // the longest toast of all, a run as root with another user's home.
        const std::pair<const char*, std::string> longToasts[] = {
            {"thaw-kept",
             quil::quilText("Auto-resumed Visual Studio Code - Insiders on focus · PIDs 184467, 184502 could not be "
                            "resumed (Operation not permitted) and are still recorded",
                            "Visual Studio Code - Insiders odaklanınca otomatik uyandırıldı · PID 184467, 184502 "
                            "uyandırılamadı (Operation not permitted), kayıtları korunuyor",
                            std::nullopt, language)},
            {"foreign-home",
             quil::quilText("Hivelo cannot save anything: /home/alexandra.papadopoulou/.local/share/Hivelo belongs to "
                            "alexandra.papadopoulou (uid 1000), and this program runs as root: run it as "
                            "alexandra.papadopoulou, or give root a home of its own (sudo -H)",
                            "Hivelo hiçbir şeyi kaydedemiyor: /home/alexandra.papadopoulou/.local/share/Hivelo belongs "
                            "to alexandra.papadopoulou (uid 1000), and this program runs as root: run it as "
                            "alexandra.papadopoulou, or give root a home of its own (sudo -H)",
                            std::nullopt, language)},
        };
        // Each long toast is drawn as an error on the freezer tab at the default and the smallest
        // size, so its wrapping is seen where the window is widest and where it is narrowest.
        for (const auto& [name, text] : longToasts) {
            for (const QSize size : {QSize(1220, 780), QSize(860, 620)}) {
                FakeStudioScreenModel model;
                fillStudioFixture(model, language);
                model.selectedTabValue = RAMStudioTab::appFreezer;
                model.toastMessageValue = text;
                model.toastIsErrorValue = true;
                scenes.push_back({"studio-window-" + std::string(name) + "-toast-" + std::to_string(size.width()) +
                                      "-" + s,
                                  renderWindow(model, size)});
            }
        }
        {
            FakeStudioScreenModel model;
            fillStudioFixture(model, language);
            model.versionLogsSheetValue = true;
            // The log folder and logger exist only inside this block, and the scene is rendered
            // inside it too, so the window reads the logger while it is still alive.
            QTemporaryDir logs;
            quil::QuilAppLogger logger("Hivelo", std::filesystem::path(logs.path().toStdString()), 1 << 20, 1, [] { return quil::QuilAppVersion{"1.5.1", "114"}; });
            // Entries at info and warn levels under four categories give the version sheet's log
            // list mixed rows to show.
            logger.info("Hivelo v1.5.1 (114) launched on AMD Ryzen 7 7840U (34.36 GB)", "lifecycle");
            logger.info("Froze Slack (3 processes, 1.21 GB)", "freezer");
            logger.warn("Mounts and unmounts are not watched: the mount table cannot be watched", "storage");
            logger.info("Offload finished: 1.02 GB moved, 3 apps frozen", "offload");
            model.loggerValue = &logger;
            scenes.push_back({"studio-window-version-sheet-" + s, renderWindow(model, QSize(1220, 780))});
        }
        {
            FakeStudioScreenModel model;
            fillStudioFixture(model, language);
            model.selectedTabValue = RAMStudioTab::appFreezer;
            // Setting an inspected ID on the freezer tab opens the inspector sheet; the scene
            // shows it at 900 wide.
            model.inspectedIDValue = "com.slack.Slack";
            scenes.push_back({"studio-window-inspector-sheet-900-" + s, renderWindow(model, QSize(900, 780))});
        }
        {
            // The smallest window, with the long names a real machine has and every chip up.
            FakeStudioScreenModel model;
            fillStudioFixture(model, language);
            model.hardwareValue.chipName = "AMD Ryzen 7 7840U w/ Radeon 780M Graphics";
            // Twelve default-constructed alerts and one byte of free volume headroom give the
            // header its fullest state, on the disk lab tab.
            model.alertsValue.resize(12);
            model.snapshotValue.volumeHeadroom.availableBytes = 1;
            model.selectedTabValue = RAMStudioTab::diskLab;
            scenes.push_back({"studio-window-minimum-860-" + s, renderWindow(model, QSize(860, 620))});
            // The suite strip paged to its end: the last chip whole, the marker on the left.
            scenes.push_back({"studio-window-minimum-860-strip-end-" + s,
                              renderWindow(model, QSize(860, 620), [](MainRAMStudioView& view) {
                                  // The chip row is looked up as a child of the strip; when none
                                  // is found the loop does nothing. Paging stops once the trailing
                                  // marker hides or after ten pages, so a marker that never hides
                                  // cannot loop forever.
                                  auto* chips = view.suiteStrip()->findChild<quil::QuilSideScrollArea*>();
                                  for (int i = 0; chips && chips->trailingMarker()->isVisible() && i < 10; ++i)
                                      chips->pageForward();
                              })});
        }
        {
            // The smallest window while an offload runs, with a full sidebar: the sidebar scrolls
            // rather than squeezing its cards; at its top and at its end.
            FakeStudioScreenModel model;
            // One crowded model serves three renders; each renderWindow builds a new view from it,
            // so the sidebar scroll in the second scene does not carry into the third.
            fillCrowdedSidebarFixture(model, language);
            model.selectedTabValue = RAMStudioTab::appFreezer;
            scenes.push_back({"studio-window-minimum-860-banner-" + s, renderWindow(model, QSize(860, 620))});
            scenes.push_back({"studio-window-minimum-860-banner-sidebar-end-" + s,
                              renderWindow(model, QSize(860, 620), [](MainRAMStudioView& view) {
                                  auto* sidebar = view.findChild<StudioSidebarView*>();
                                  // Moves the sidebar's bar to its maximum, its end; if no sidebar
                                  // child is found, the scene is drawn at the top.
                                  if (sidebar) sidebar->scrollBar()->setValue(sidebar->scrollBar()->maximum());
                              })});
            // The wide sidebar at the smallest height.
            scenes.push_back({"studio-window-banner-1220x620-" + s, renderWindow(model, QSize(1220, 620))});
        }
        // The offload tab before its first run, at the default and the smallest window: the mode
        // cards share the whole row as they will after it.
        for (QSize size : {QSize(1220, 780), QSize(860, 620)}) {
            FakeStudioScreenModel model;
            fillStudioFixture(model, language);
            // Clearing the history that the fixture filled with five runs gives the tab its empty,
            // never-run state.
            model.offloadHistoryValue.clear();
            model.selectedTabValue = RAMStudioTab::activeOffload;
            scenes.push_back({"studio-window-activeOffload-no-runs-" + std::to_string(size.width()) + "-" + s,
                              renderWindow(model, size)});
        }
        // Twelve runs of every mode, the tab scrolled to the end of its history: the figures stand
        // in columns, at the default and the smallest window.
        for (QSize size : {QSize(1220, 780), QSize(860, 620)}) {
            FakeStudioScreenModel model;
            fillStudioFixture(model, language);
            // Replaces the fixture's five runs with twelve, so the history is longer than in the
            // other offload scenes.
            model.offloadHistoryValue = fixtureOffloadHistory(12);
            model.selectedTabValue = RAMStudioTab::activeOffload;
            scenes.push_back({"studio-window-activeOffload-history-end-" + std::to_string(size.width()) + "-" + s,
                              renderWindow(model, size, [](MainRAMStudioView& view) {
                                  // The scroll happens only if the tab's view is found; its
                                  // vertical bar goes to the maximum so the last runs are drawn.
                                  if (auto* tab = view.findChild<ActiveOffloadView*>())
                                      tab->verticalScrollBar()->setValue(tab->verticalScrollBar()->maximum());
                              })});
        }
    }
    return scenes;
}

}  // namespace screensgallery
