/*
 * Builds the sidebar's gallery scenes: fillSidebarFixture layers sidebar data over fillFixture,
 * and renderSidebar draws a StudioSidebarView on a ground background into an image.
 * studioSidebarScenes sets the default locale for each language before filling and rendering, and
 * puts English back at the end.
 */
#include "StudioSidebarGalleryScenes.h"

#include "Hivelo/Screens/Glance/GlanceSurfacesGalleryScenes.h"
#include "Hivelo/Screens/Studio/StudioSidebarView.h"
#include "QuilKit/UI/Look/QuilGroundBackground.h"

#include <QApplication>
#include <QLocale>

namespace screensgallery {
namespace {

using namespace hivelo;
using screenstest::FakeStudioScreenModel;
// Decimal megabytes, so 1'500 * MB is 1'500'000'000 bytes.
constexpr std::int64_t MB = 1'000'000;
constexpr int kWindowHeight = 720;

// Only Turkish gets "tr"; every other language is named "en".
const char* suffix(quil::QuilLanguage language) { return language == quil::QuilLanguage::tr ? "tr" : "en"; }

// QLocale::setDefault is process-wide and affects QLocale objects made afterwards, so it must run
// before the model is filled and drawn.
void useLocale(quil::QuilLanguage language) {
    QLocale::setDefault(language == quil::QuilLanguage::tr ? QLocale(QLocale::Turkish, QLocale::Turkey)
                                                           : QLocale(QLocale::English, QLocale::UnitedStates));
}

}  // namespace

// fillFixture runs first, so the lines below override its values; `busy` and `siblings` act
// independently.
void fillSidebarFixture(FakeStudioScreenModel& model, quil::QuilLanguage language, bool busy, bool siblings) {
    fillFixture(model, language);
    model.hardwareValue.chipName = "AMD Ryzen 7 7840U w/ Radeon 780M Graphics";
    model.hardwareValue.physicalBytes = 34'359'738'368;
    model.hardwareValue.pageSizeBytes = 4'096;
    model.configValue.autoFreeze.autoThawOnFocus = true;
    if (busy) {
        model.frozenValue = fixtureFrozenRecords();
        model.reclaimedFromFrozenValue = 1'500 * MB;
        DiskPoolAllocation pool;
        pool.name = "Pool A";
        // The same pool is added twice, giving two entries.
        model.poolsValue = {pool, pool};
        VirtualSparseDisk mounted;
        mounted.name = "Scratch";
        mounted.isMounted = true;
        VirtualSparseDisk detached;
        detached.name = "Archive";
        model.sparseDisksValue = {mounted, detached};
        model.ramDisksValue = {MountedRAMDisk{}};
        model.selfFootprintValue = 182 * MB;
        model.leakCountValue = 2;
        model.selectedTabValue = RAMStudioTab::diskLab;
    }
    if (siblings) {
        model.installedApps = {quil::QuilSuiteApp::varnok, quil::QuilSuiteApp::telmar};
        model.varnokValue = quil::VarnokLiveStatus{};
        model.telmarValue = quil::TelmarLiveStatus{};
    }
}

// The sidebar is a child of root, so deleting root frees both.
QImage renderSidebar(FakeStudioScreenModel& model, int width) {
    auto* root = new quil::QuilGroundBackground(model.configValue.palette);
    auto* sidebar = new StudioSidebarView(model, root);
    root->setFixedSize(width, kWindowHeight);
    sidebar->setGeometry(0, 0, width, kWindowHeight);
    root->setAttribute(Qt::WA_DontShowOnScreen);
    root->show();
    // Lets the widgets lay out and polish before render, so the image shows their final geometry.
    QApplication::processEvents();
    QImage image(root->size(), QImage::Format_ARGB32_Premultiplied);
    // Areas nothing paints stay transparent.
    image.fill(Qt::transparent);
    root->render(&image);
    delete root;
    return image;
}

std::vector<Scene> studioSidebarScenes() {
    std::vector<Scene> scenes;
    // 2 languages × 2 widths × 2 states give 8 scenes, named like
    // "screens-sidebar-<width>-busy-en".
    for (auto language : {quil::QuilLanguage::en, quil::QuilLanguage::tr}) {
        useLocale(language);
        for (int width : {StudioSidebarView::kWideWidth, StudioSidebarView::kNarrowWidth}) {
            const std::string name = "screens-sidebar-" + std::to_string(width) + "-";
            for (const bool busy : {true, false}) {
                FakeStudioScreenModel model;
                // `busy` is passed for both flags, so busy scenes also show both siblings.
                fillSidebarFixture(model, language, busy, busy);
                scenes.push_back({name + (busy ? "busy-" : "quiet-") + suffix(language), renderSidebar(model, width)});
            }
        }
    }
    // Puts the English locale back so later users do not see Turkish formatting.
    useLocale(quil::QuilLanguage::en);
    return scenes;
}

}  // namespace screensgallery
