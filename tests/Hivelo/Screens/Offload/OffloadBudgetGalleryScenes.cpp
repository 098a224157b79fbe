/*
 * Builds the gallery's offload-tab and budget-card scenes. Each scene sets the default locale,
 * fills a fake screen model from a shared fixture, lets an optional adjust function change a few
 * fields, and renders the view to an image. The fixture builders are public so the tests can probe
 * the same data. fillOffloadFixture and fillBudgetFixture both start from fillFixture, then add
 * limits and hardware, or groups, rules and a violation. offloadBudgetScenes renders every scene
 * in English and then in Turkish, and puts the English locale back at the end, because useLocale
 * changes a process-wide default.
 */
#include "OffloadBudgetGalleryScenes.h"

#include "Hivelo/Screens/Offload/ActiveOffloadView.h"
#include "Hivelo/Screens/Freezer/AppBudgetRulesCard.h"
#include "QuilKit/UI/Look/QuilGroundBackground.h"

#include <QApplication>
#include <QLocale>

#include <chrono>

namespace screensgallery {
namespace {

using namespace hivelo;
using screenstest::FakeStudioScreenModel;
// Decimal units (10^9 and 10^6 bytes). Budget limits elsewhere are multiples of 1'048'576, so
// mixing the two needs care, as the violation below shows.
constexpr std::int64_t GB = 1'000'000'000;
constexpr std::int64_t MB = 1'000'000;

// Scene names end in this suffix; every language other than tr maps to "en".
const char* suffix(quil::QuilLanguage language) { return language == quil::QuilLanguage::tr ? "tr" : "en"; }

// QLocale::setDefault is process-wide, so every QLocale() built later follows the last call until
// it is reset.
void useLocale(quil::QuilLanguage language) {
    QLocale::setDefault(language == quil::QuilLanguage::tr ? QLocale(QLocale::Turkish, QLocale::Turkey)
                                                           : QLocale(QLocale::English, QLocale::UnitedStates));
}

// Fixed clock times on one day, so rendered timestamps never depend on when the gallery runs;
// at(10, 2) is 10:02 on that day.
platform::dates::TimePoint at(int hour, int minute) {
    using namespace std::chrono;
    // 2026-03-02 in UTC.
    return platform::dates::TimePoint(sys_days(year(2026) / 3 / 2).time_since_epoch() + hours(hour) + minutes(minute));
}

// Only these five fields are set; everything else keeps AppMemoryGroup's defaults.
AppMemoryGroup group(const std::string& id, const std::string& name, std::int64_t footprint, std::int64_t resident,
                     bool regular) {
    AppMemoryGroup g;
    g.id = id;
    g.displayName = name;
    g.totalFootprintBytes = footprint;
    g.totalResidentBytes = resident;
    g.isRegularGUIApp = regular;
    return g;
}

// The whole tab at `width`, as tall as its column.
QImage tabScene(quil::QuilLanguage language, int width, void (*adjust)(FakeStudioScreenModel&)) {
    // The locale is set before the model is filled and the view is built, so both happen under
    // that language.
    useLocale(language);
    FakeStudioScreenModel model;
    fillOffloadFixture(model, language);
    // adjust runs after the base fixture, so it only overrides fields; nullptr gives the plain
    // fixture.
    if (adjust) adjust(model);
    // The lambda builds the view on the ground widget and hands back the view as the scroll area,
    // together with its column as the content to measure.
    return renderWholeTab(width, [&model](QWidget* ground) -> std::pair<QScrollArea*, QWidget*> {
        auto* view = new ActiveOffloadView(model, ground);
        return {view, view->column()};
    });
}

QImage budgetScene(quil::QuilLanguage language, int width, void (*adjust)(FakeStudioScreenModel&)) {
    useLocale(language);
    FakeStudioScreenModel model;
    fillBudgetFixture(model, language);
    if (adjust) adjust(model);
    // Unlike the tab, the card is rendered alone on the ground at the requested width, not as a
    // scrolling page.
    return renderOnGround(new AppBudgetRulesCard(model), width);
}

void running(FakeStudioScreenModel& m) {
    m.offloadingValue = true;
    // Both English and Turkish texts are supplied, so the same adjust serves both language scenes.
    m.bannerValue = quil::HiveloOffloadLiveProgress(
        at(10, 2), true, false, 2, 4, 0.46, "Pressure-guarded wave", "Basınç korumalı dalga",
        "Allocating 64 MB chunks, pressure normal", "64 MB bloklar ayrılıyor, basınç normal", 3'770 * MB, 8'192 * MB,
        {"Slack", "Spotify"}, "normal");
    // Three past runs sit under the live banner.
    m.offloadHistoryValue = fixtureOffloadHistory(3);
}

// Thirteen runs: more than the twelve rows the tick tests expect the history card to keep.
void withHistory(FakeStudioScreenModel& m) { m.offloadHistoryValue = fixtureOffloadHistory(13); }

// A budget above a shrunken ceiling: shown as the ceiling, which the 3 GB chip stands for.
void clamped(FakeStudioScreenModel& m) {
    // 3072 is 3 × 1024, the same size as the largest of the three preset chips, and well under the
    // 8192 target set below.
    m.limitsValue.maxOffloadWaveMB = 3072;
    m.limitsValue.offloadPresetsGB = {1, 2, 3};
    m.offloadModeValue = OffloadMode::deepSwapOffload;
    m.offloadTargetValue = 8192;
    m.offloadHistoryValue = fixtureOffloadHistory(1);
    // The only run is made neutral: it was not stopped by the guard, froze no apps, and left free
    // memory unchanged.
    m.offloadHistoryValue.front().stoppedEarlyByPressureGuard = false;
    m.offloadHistoryValue.front().frozenAppNames.clear();
    m.offloadHistoryValue.front().afterFreeBytes = m.offloadHistoryValue.front().beforeFreeBytes;
}

void nameField(FakeStudioScreenModel& m) {
    // Every group becomes non-regular and the violation is dropped; the scene is named for the
    // name field the card shows in this state.
    for (auto& g : m.groupsValue) g.isRegularGUIApp = false;
    m.violationsValue.clear();
}

// No rules and no violation: the card's empty state.
void noRules(FakeStudioScreenModel& m) {
    m.configValue.appBudgetRules.clear();
    m.violationsValue.clear();
}

}  // namespace

DynamicLimitsProfile fixtureOffloadLimits() {
    DynamicLimitsProfile limits;
    // Every value is a multiple of 1024; for example, 24'576 = 24 × 1024.
    limits.maxOffloadWaveMB = 24'576;
    limits.offloadPresetsGB = {1, 2, 4, 8, 16};
    limits.gentleOffloadDefaultMB = 1'024;
    limits.balancedOffloadDefaultMB = 4'096;
    limits.deepOffloadDefaultMB = 8'192;
    return limits;
}

std::vector<OffloadResult> fixtureOffloadHistory(std::size_t count) {
    std::vector<OffloadResult> history;
    for (std::size_t i = 0; i < count; ++i) {
        const auto n = static_cast<std::int64_t>(i);
        OffloadResult r;
        r.id = "run-" + std::to_string(i + 1);
        // Each run steps back one hour and one minute: run-1 is at 10:45 and run-2 at 9:44. After
        // ten runs the hour wraps back to 10, so run-11 is at 10:35.
        r.timestamp = at(10 - static_cast<int>(i % 10), 45 - static_cast<int>(i));
        // Modes cycle by i % 3 through the start of kAllOffloadModes.
        r.mode = kAllOffloadModes[i % 3];
        r.durationSeconds = 6.25 + static_cast<double>(i) * 1.5;
        r.stoppedEarlyByPressureGuard = i == 0;
        if (i == 0) r.frozenAppNames = {"Slack", "Spotify"};
        r.beforeFreeBytes = 2'400 * MB;
        // Runs with i = 2, 5, 8 … end with 2'250 MB free, below the 2'400 MB they found. The
        // others gain 1'800 − 90·i MB; for example, run-2 (i = 1) ends at 4'110 MB.
        r.afterFreeBytes = i % 3 == 2 ? 2'250 * MB : 2'400 * MB + (1'800 - 90 * n) * MB;
        r.beforeCompressedBytes = 2'200 * MB;
        // The compressed and swap growth also shrink with each run: run-1 adds 650 MB and 900 MB,
        // run-2 adds 630 MB and 860 MB.
        r.afterCompressedBytes = 2'200 * MB + (650 - 20 * n) * MB;
        r.beforeSwapUsedBytes = 1'600 * MB;
        r.afterSwapUsedBytes = 1'600 * MB + (900 - 40 * n) * MB;
        history.push_back(r);
    }
    return history;
}

std::vector<AppMemoryGroup> fixtureBudgetGroups() {
    // Visual Studio Code has a zero footprint but 1'250 MB resident, and tracker-miner-fs-3 is the
    // one group that is not a regular GUI app.
    return {
        group("org.mozilla.firefox", "Firefox", 3'400 * MB, 3'900 * MB, true),
        group("com.visualstudio.code", "Visual Studio Code", 0, 1'250 * MB, true),
        group("com.slack.Slack", "Slack", 820 * MB, 900 * MB, true),
        group("tracker-miner-fs-3", "tracker-miner-fs-3", 310 * MB, 340 * MB, false),
    };
}

void fillOffloadFixture(FakeStudioScreenModel& model, quil::QuilLanguage language) {
    fillFixture(model, language);
    model.limitsValue = fixtureOffloadLimits();
    // 34'359'738'368 bytes is exactly 32 × 2^30.
    model.hardwareValue.physicalBytes = 34'359'738'368;
    model.offloadModeValue = OffloadMode::balancedPulse;
    model.offloadTargetValue = 8'192;
}

void fillBudgetFixture(FakeStudioScreenModel& model, quil::QuilLanguage language) {
    fillFixture(model, language);
    model.groupsValue = fixtureBudgetGroups();
    // rule-3 is disabled and names an app that has no group in fixtureBudgetGroups.
    model.configValue.appBudgetRules = {
        AppMemoryBudgetRule("rule-1", "org.mozilla.firefox", "Firefox", 3'072, AppMemoryBudgetAction::freezeIdleTabs, true),
        AppMemoryBudgetRule("rule-2", "com.slack.slack", "Slack", 1'024, AppMemoryBudgetAction::autoFreezeApp, true),
        AppMemoryBudgetRule("rule-3", "google chrome", "Google Chrome", 6'144, AppMemoryBudgetAction::alertOnly, false),
    };
    // Indexes [0] tie the violation to rule-1 and the Firefox group, so both lists must keep that
    // order. The excess is 3'400'000'000 − 3'072 × 1'048'576 = 3'400'000'000 − 3'221'225'472 =
    // 178'774'528 bytes, and the LL suffix keeps the product in 64 bits.
    model.violationsValue = {AppMemoryBudgetViolation(model.configValue.appBudgetRules[0], model.groupsValue[0],
                                                      3'400 * MB - 3'072LL * 1'048'576, true)};
}

std::vector<Scene> offloadBudgetScenes() {
    std::vector<Scene> scenes;
    // English scenes come first, then Turkish, with the same nine scenes for each.
    for (auto language : {quil::QuilLanguage::en, quil::QuilLanguage::tr}) {
        const std::string s = suffix(language);
        scenes.push_back({"offload-tab-idle-" + s, tabScene(language, 1000, nullptr)});
        scenes.push_back({"offload-tab-running-" + s, tabScene(language, 1000, running)});
        scenes.push_back({"offload-tab-history-" + s, tabScene(language, 1000, withHistory)});
        scenes.push_back({"offload-tab-history-narrow-" + s, tabScene(language, 560, withHistory)});
        scenes.push_back({"offload-tab-clamped-" + s, tabScene(language, 760, clamped)});
        scenes.push_back({"budget-card-picker-exceeded-" + s, budgetScene(language, 820, nullptr)});
        scenes.push_back({"budget-card-picker-narrow-" + s, budgetScene(language, 440, nullptr)});
        scenes.push_back({"budget-card-name-field-" + s, budgetScene(language, 820, nameField)});
        scenes.push_back({"budget-card-empty-" + s, budgetScene(language, 820, noRules)});
    }
    // Puts back the English default so that later renders and tests do not inherit Turkish.
    useLocale(quil::QuilLanguage::en);
    return scenes;
}

}  // namespace screensgallery
