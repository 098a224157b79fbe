#include "SettingsGalleryScenes.h"

#include "Hivelo/Screens/Offload/OffloadBudgetGalleryScenes.h"
#include "Hivelo/Screens/Studio/MainRAMStudioView.h"

#include "Hivelo/Screens/Settings/SettingsAndRulesView.h"

#include <QLocale>

namespace screensgallery {
namespace {

using namespace hivelo;
using screenstest::FakeStudioScreenModel;

const char* suffix(quil::QuilLanguage language) { return language == quil::QuilLanguage::tr ? "tr" : "en"; }

// A 32 GiB machine on a 994 GB system volume, the developer profile applied, one identifier
// protected twice and the budget fixture's rules.
void fillSettingsFixture(FakeStudioScreenModel& model, quil::QuilLanguage language) {
    fillBudgetFixture(model, language);
    model.limitsValue.maxSwapReserveGB = 375;
    model.limitsValue.maxMinAppMemoryMB = 16384;
    model.limitsValue.maxConcurrentFrozenApps = 32;
    auto& c = model.configValue;
    c.activeWorkloadProfile = QuilWorkloadProfile::developerIDE;
    apply(QuilWorkloadProfile::developerIDE, c);
    c.palette = quil::QuilProductPalette::deepEmerald;
    c.protectedBundleIDs.push_back("org.mozilla.firefox.nightly.with.a.rather.long.identifier");
    model.launchAtLoginValue = true;
}

QImage tabScene(quil::QuilLanguage language, int width, bool noRunningApps = false) {
    QLocale::setDefault(language == quil::QuilLanguage::tr ? QLocale(QLocale::Turkish, QLocale::Turkey)
                                                           : QLocale(QLocale::English, QLocale::UnitedStates));
    FakeStudioScreenModel model;
    fillSettingsFixture(model, language);
    // The budget card then offers its name field.
    if (noRunningApps) model.groupsValue.clear();
    return renderWholeTab(width, [&model](QWidget* ground) -> std::pair<QScrollArea*, QWidget*> {
        auto* view = new SettingsAndRulesView(model, ground);
        return {view, view->column()};
    });
}

}  // namespace

std::vector<Scene> settingsScenes() {
    std::vector<Scene> scenes;
    for (auto language : {quil::QuilLanguage::en, quil::QuilLanguage::tr}) {
        const std::string s = suffix(language);
        scenes.push_back({"settings-tab-wide-" + s, tabScene(language, 960)});
        scenes.push_back({"settings-tab-narrow-" + s, tabScene(language, 560)});
        if (language == quil::QuilLanguage::tr) {
            // The whole page at the width it has in the smallest window.
            const int width = 860 - static_cast<int>(MainRAMStudioView::kNarrowSidebarWidth) - 1;  // and its divider
            scenes.push_back({"settings-tab-minimum-" + s, tabScene(language, width, true)});
        }
    }
    return scenes;
}

}  // namespace screensgallery
