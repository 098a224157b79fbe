/*
 * Builds the gallery images of the floating HUD and the tray popover, one set per language,
 * together with the fixture data the glance tests also read. Each scene sets the default locale,
 * fills a FakeStudioScreenModel from the shared fixture and lets an optional adjust function
 * change it. It then hands a newly built view to renderSurface, which lays it out offscreen,
 * paints it into an image and deletes it. The popover also needs a suite environment over a
 * command bus rooted in a temporary directory, which lives only as long as that render.
 * glanceSurfaceScenes puts the English locale back after its loop.
 */
#include "GlanceSurfacesGalleryScenes.h"

#include "Hivelo/Screens/Glance/FloatingRAMHUDView.h"
#include "Hivelo/Screens/Glance/MenuBarRAMPopoverView.h"
#include "QuilKit/UI/Suite/FakeSuiteEnvironment.h"

#include <QApplication>
#include <QLocale>
#include <QScrollArea>
#include <QScrollBar>
#include <QTemporaryDir>

#include <chrono>
#include <functional>

namespace screensgallery {
namespace {

using namespace hivelo;
using screenstest::FakeStudioScreenModel;
// Decimal megabyte, so 3'400 * MB is 3.4e9 bytes; the offload fixture spells out 1'048'576 where
// it wants binary units.
constexpr std::int64_t MB = 1'000'000;

// Gives the scene-name suffix; every language other than tr maps to "en".
const char* suffix(quil::QuilLanguage language) { return language == quil::QuilLanguage::tr ? "tr" : "en"; }

void useLocale(quil::QuilLanguage language) {
    // Changes the process-wide default QLocale, which stays set until the next call; this is why
    // glanceSurfaceScenes resets it to English when it finishes.
    QLocale::setDefault(language == quil::QuilLanguage::tr ? QLocale(QLocale::Turkish, QLocale::Turkey)
                                                           : QLocale(QLocale::English, QLocale::UnitedStates));
}

// A fixed-size surface drawn alone, as its panel shows it; `prepare` runs once it is laid out.
QImage renderSurface(QWidget* surface, const std::function<void(QWidget*)>& prepare = {}) {
    // With this attribute, show() still polishes and lays out the widget without mapping a window,
    // so rendering works without a display.
    surface->setAttribute(Qt::WA_DontShowOnScreen);
    surface->show();
    // Runs pending events so layout and queued updates are done before prepare or render reads
    // geometry.
    QApplication::processEvents();
    if (prepare) {
        prepare(surface);
        // A second pass lets whatever prepare changed, such as a scroll position, take effect
        // before painting.
        QApplication::processEvents();
    }
    // The image matches the widget's size and starts transparent, so parts the view does not paint
    // stay see-through.
    QImage image(surface->size(), QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::transparent);
    surface->render(&image);
    // renderSurface takes ownership: callers pass a view made with new and must not touch it after
    // this returns.
    delete surface;
    return image;
}

// adjust may be nullptr, which renders the plain fixture.
QImage hudScene(quil::QuilLanguage language, void (*adjust)(FakeStudioScreenModel&)) {
    useLocale(language);
    FakeStudioScreenModel model;
    fillFixture(model, language);
    // Pressure is pinned to normal before adjust runs, so only scenes whose adjust sets warning
    // show that level.
    model.snapshotValue.pressureLevel = MemoryPressureLevel::normal;
    if (adjust) adjust(model);
    // Both callbacks do nothing, because the scene only needs the image.
    return renderSurface(new FloatingRAMHUDView(model, [] {}, [] {}));
}

QImage popoverScene(quil::QuilLanguage language, void (*adjust)(FakeStudioScreenModel&), bool scrolledToEnd = false) {
    useLocale(language);
    FakeStudioScreenModel model;
    // Uses the glance fixture, which adds groups, frozen records and a renderer count that the HUD
    // scenes do not get.
    fillGlanceFixture(model, language);
    if (adjust) adjust(model);
    // Both siblings reachable, so the strip shows their chips.
    QTemporaryDir folder;
    // The folder, bus and suite are locals; renderSurface builds, paints and deletes the view
    // before any of them go out of scope.
    quil::QuilSuiteCommandBus bus(std::filesystem::path(folder.path().toStdString()));
    uitest::FakeSuiteEnvironment suite(bus);
    suite.cli = {quil::QuilSuiteApp::varnok, quil::QuilSuiteApp::telmar};
    return renderSurface(new MenuBarRAMPopoverView(model, [] {}, [] {}, nullptr, suite), [scrolledToEnd](QWidget* view) {
        if (!scrolledToEnd) return;
        QScrollBar* bar = static_cast<MenuBarRAMPopoverView*>(view)->scrollArea()->verticalScrollBar();
        // Several event passes happen before maximum() is read, so the scroll range reflects the
        // finished layout; the bar is then moved to its end.
        for (int i = 0; i < 4; ++i) QApplication::processEvents();
        bar->setValue(bar->maximum());
    });
}

}  // namespace

AppMemoryGroup fixtureGroup(const std::string& id, const std::string& name, std::int64_t footprint,
                            std::int64_t resident, int processes, std::int32_t firstPID, bool regularApp) {
    AppMemoryGroup group;
    group.id = id;
    group.displayName = name;
    group.leadPID = firstPID;
    // PIDs are consecutive from firstPID, so 14 processes from 2100 give 2100 through 2113, and
    // the lead PID is the first of them.
    for (int i = 0; i < processes; ++i) group.pids.push_back(firstPID + i);
    group.totalFootprintBytes = footprint;
    group.totalResidentBytes = resident;
    // Both GUI flags follow regularApp; passing false gives a background group that the popover
    // lists only when no regular application is present.
    group.isGUIApp = regularApp;
    group.isRegularGUIApp = regularApp;
    return group;
}

std::vector<AppMemoryGroup> fixtureGroups() {
    // Thunderbird has a footprint of 0 and a resident size of 640 MB, so the popover shows its
    // resident size for it.
    std::vector<AppMemoryGroup> groups{
        fixtureGroup("firefox.desktop", "Firefox", 3'400 * MB, 3'900 * MB, 14, 2100),
        fixtureGroup("slack.desktop", "Slack", 1'800 * MB, 2'000 * MB, 6, 3100),
        fixtureGroup("proc:tracker-miner", "tracker-miner", 1'500 * MB, 1'600 * MB, 1, 900, false),
        fixtureGroup("code.desktop", "Visual Studio Code", 1'200 * MB, 1'300 * MB, 9, 4100),
        fixtureGroup("thunderbird.desktop", "Thunderbird", 0, 640 * MB, 3, 5100),
        fixtureGroup("spotify.desktop", "Spotify", 420 * MB, 460 * MB, 4, 6100),
        fixtureGroup("gimp.desktop", "GIMP", 380 * MB, 400 * MB, 2, 7100),
    };
    // The tests depend on these positions: index 0 (Firefox) is frontmost, and index 1 (Slack) is
    // both frozen and protected.
    groups[0].isFrontmost = true;
    groups[1].isFrozenByHivelo = true;
    groups[1].isProtected = true;
    return groups;
}

std::vector<FrozenProcessRecord> fixtureFrozenRecords() {
    // Every record shares one fixed time point built from a calendar day, so neither the images
    // nor the tests depend on the clock.
    const platform::dates::TimePoint at(std::chrono::sys_days(std::chrono::year(2026) / 3 / 2).time_since_epoch());
    std::vector<FrozenProcessRecord> records;
    // There are three Slack records with PIDs 3100 to 3102, matching Slack's group, and two
    // Spotify records with PIDs 6100 and 6101. That makes five records across two applications,
    // which the HUD counts as 2 and the popover as 5.
    for (int i = 0; i < 3; ++i) records.emplace_back(3100 + i, "slack.desktop", "Slack", std::nullopt, at, 300 * MB);
    for (int i = 0; i < 2; ++i) records.emplace_back(6100 + i, "spotify.desktop", "Spotify", std::nullopt, at, 100 * MB);
    return records;
}

quil::HiveloOffloadLiveProgress fixtureOffloadProgress(bool done) {
    // Each form carries its English and Turkish texts side by side; the finished form reports its
    // total in binary units, 1'024 * 1'048'576 bytes.
    if (done)
        return quil::HiveloOffloadLiveProgress({}, false, true, 4, 4, 1.0, "Offload complete", "Aktarım tamamlandı",
                                               "Freed 1.02 GB", "1.02 GB boşaltıldı", 1'024 * 1'048'576,
                                               1'024 * 1'048'576, {"Slack"}, "normal");
    // The running form is at step 2 of 4 with fraction 0.42, which the HUD shows as "2/4" and
    // "42%".
    return quil::HiveloOffloadLiveProgress({}, true, false, 2, 4, 0.42, "Allocating pressure wave",
                                           "Basınç dalgası ayrılıyor", "Mapping 64 MiB chunks",
                                           "64 MiB parçalar eşleniyor", 450 * 1'048'576, 1'024 * 1'048'576, {"Slack"},
                                           "warning");
}

void fillGlanceFixture(FakeStudioScreenModel& model, quil::QuilLanguage language) {
    // fillFixture sets the base snapshot and settings first; the lines after it only add the
    // glance data on top.
    fillFixture(model, language);
    model.groupsValue = fixtureGroups();
    model.frozenValue = fixtureFrozenRecords();
    // The popover's browser-tabs button shows this count, which is "3".
    model.rendererCountValue = 3;
}

std::vector<Scene> glanceSurfaceScenes() {
    std::vector<Scene> scenes;
    // For each language, five HUD scenes come first and then three popover scenes, each name
    // ending in the language suffix.
    for (auto language : {quil::QuilLanguage::en, quil::QuilLanguage::tr}) {
        const std::string s = suffix(language);
        scenes.push_back({"screens-hud-normal-" + s, hudScene(language, nullptr)});
        scenes.push_back({"screens-hud-warning-" + s, hudScene(language, [](FakeStudioScreenModel& m) {
                              m.snapshotValue.pressureLevel = MemoryPressureLevel::warning;
                              // Frozen records are added so the thaw button appears beside Smart
                              // Offload.
                              m.frozenValue = fixtureFrozenRecords();
                          })});
        scenes.push_back({"screens-hud-siblings-" + s, hudScene(language, [](FakeStudioScreenModel& m) {
                              quil::TelmarLiveStatus telmar;
                              telmar.cpuTempCelsius = 49.5;
                              m.telmarValue = telmar;
                              quil::VarnokLiveStatus varnok;
                              varnok.problematicCount = 3;
                              m.varnokValue = varnok;
                              m.frozenValue = fixtureFrozenRecords();
                          })});
        scenes.push_back({"screens-hud-running-" + s, hudScene(language, [](FakeStudioScreenModel& m) {
                              m.snapshotValue.pressureLevel = MemoryPressureLevel::warning;
                              m.offloadingValue = true;
                              m.bannerValue = fixtureOffloadProgress(false);
                          })});
        scenes.push_back({"screens-hud-done-" + s, hudScene(language, [](FakeStudioScreenModel& m) {
                              m.bannerValue = fixtureOffloadProgress(true);
                          })});
        scenes.push_back({"screens-popover-" + s, popoverScene(language, nullptr)});
        // With no groups, no frozen records and no renderers, this renders the popover while an
        // offload runs before the first process scan.
        scenes.push_back({"screens-popover-offloading-" + s, popoverScene(language, [](FakeStudioScreenModel& m) {
                              m.offloadingValue = true;
                              m.bannerValue = fixtureOffloadProgress(false);
                              m.groupsValue.clear();
                              m.frozenValue.clear();
                              m.rendererCountValue = 0;
                              m.configValue.autoFreeze.autoThawOnFocus = false;
                          })});
        // Everything at once, scrolled to its end: the column ends at the suite strip.
        scenes.push_back({"screens-popover-end-" + s, popoverScene(
                                                          language,
                                                          [](FakeStudioScreenModel& m) {
                                                              // Unlike the previous scene, this one keeps the
                                                              // fixture's groups and frozen records, so every
                                                              // section is present when scrolled.
                                                              m.offloadingValue = true;
                                                              m.bannerValue = fixtureOffloadProgress(false);
                                                          },
                                                          true)});
    }
    // Each scene changed the global locale, so English is set back here before later galleries
    // render.
    useLocale(quil::QuilLanguage::en);
    return scenes;
}

}  // namespace screensgallery
