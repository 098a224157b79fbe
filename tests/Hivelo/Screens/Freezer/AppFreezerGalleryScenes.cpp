#include "AppFreezerGalleryScenes.h"

#include "Hivelo/Screens/Freezer/AppFreezerRow.h"
#include "Hivelo/Screens/Freezer/AppFreezerView.h"
#include "Hivelo/Screens/Freezer/AppMemoryInspectorSheet.h"
#include "Hivelo/Screens/Studio/MainRAMStudioView.h"
#include "Hivelo/Screens/Studio/StudioWindowGalleryScenes.h"
#include "QuilKit/Suite/QuilSuiteCommandBus.h"
#include "QuilKit/UI/Look/QuilGroundBackground.h"
#include "QuilKit/UI/Suite/FakeSuiteEnvironment.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QLocale>
#include <QMenu>
#include <QPainter>
#include <QScrollArea>
#include <QScrollBar>
#include <QTemporaryDir>

#include <chrono>

namespace screensgallery {
namespace {

using namespace hivelo;
using screenstest::FakeStudioScreenModel;
constexpr std::int64_t MB = 1'000'000;

const char* suffix(quil::QuilLanguage language) { return language == quil::QuilLanguage::tr ? "tr" : "en"; }

void useLocale(quil::QuilLanguage language) {
    QLocale::setDefault(language == quil::QuilLanguage::tr ? QLocale(QLocale::Turkish, QLocale::Turkey)
                                                           : QLocale(QLocale::English, QLocale::UnitedStates));
}

QImage grab(QWidget* root) {
    QImage image(root->size(), QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::transparent);
    root->render(&image);
    delete root;
    return image;
}

// The tab at `width` by `height`; `expand` names a group whose process list is open.
QImage tabScene(FakeStudioScreenModel& model, int width, int height, const std::string& expand = {}) {
    auto* root = new quil::QuilGroundBackground(quil::QuilProductPalette::deepCobalt);
    auto* view = new AppFreezerView(model, root);
    if (!expand.empty()) view->filter().toggleExpanded(expand);
    view->refresh();
    root->setAttribute(Qt::WA_DontShowOnScreen);
    root->resize(width, height);
    view->setGeometry(0, 0, width, height);
    root->show();
    QApplication::processEvents();
    return grab(root);
}

QImage sheetScene(FakeStudioScreenModel& model) {
    auto* sheet = new AppMemoryInspectorSheet(model);
    sheet->setAttribute(Qt::WA_DontShowOnScreen);
    sheet->resize(AppMemoryInspectorSheet::kIdealWidth, AppMemoryInspectorSheet::kMaxHeight);
    sheet->show();
    QApplication::processEvents();
    // As tall as its content, so the whole sheet shows on the page.
    if (auto* content = sheet->content()) {
        const int height = content->sizeHint().height();
        sheet->setMaximumHeight(QWIDGETSIZE_MAX);
        sheet->resize(sheet->width(), height + 4);
        QApplication::processEvents();
    }
    return grab(sheet);
}

// The sheet at `size`, scrolled to its end.
QImage sheetAtEndScene(FakeStudioScreenModel& model, QSize size) {
    auto* sheet = new AppMemoryInspectorSheet(model);
    sheet->setAttribute(Qt::WA_DontShowOnScreen);
    sheet->resize(size);
    sheet->show();
    for (int i = 0; i < 5; ++i) QApplication::processEvents();
    QScrollBar* bar = sheet->scrollArea()->verticalScrollBar();
    bar->setValue(bar->maximum());
    QApplication::processEvents();
    return grab(sheet);
}

// A row's application menu and the menu of one of its processes, side by side as they open, the
// pointer on the process menu's kill item.
QImage rowMenusScene(FakeStudioScreenModel& model) {
    auto* view = new AppFreezerView(model);
    view->setAttribute(Qt::WA_DontShowOnScreen);
    view->resize(1000, 700);
    view->show();
    QApplication::processEvents();
    AppFreezerRow* row = view->rowFor("org.mozilla.firefox");
    std::unique_ptr<QMenu> menus[] = {std::unique_ptr<QMenu>(row->buildGroupMenu()),
                                      std::unique_ptr<QMenu>(row->buildProcessMenu(row->group().childProcesses[1]))};
    std::vector<QImage> pictures;
    int width = 16, height = 0;
    for (QAction* action : menus[1]->actions())
        if (action->text().contains(QStringLiteral("Varnok:"))) menus[1]->setActiveAction(action);
    for (auto& menu : menus) {
        menu->adjustSize();
        pictures.push_back(menu->grab().toImage());
        width += pictures.back().width() + 16;
        height = std::max(height, pictures.back().height());
    }
    QImage image(width, height + 32, QImage::Format_ARGB32_Premultiplied);
    image.fill(QColor(0x1C, 0x22, 0x30));
    {
        QPainter painter(&image);
        int x = 16;
        for (const auto& picture : pictures) {
            painter.drawImage(x, 16, picture);
            x += picture.width() + 16;
        }
    }
    delete view;
    return image;
}

}  // namespace

ProcessMemoryRow fixtureProcess(std::int32_t pid, const std::string& name, std::int64_t footprint, bool stopped) {
    ProcessMemoryRow row;
    row.id = row.pid = pid;
    row.name = name;
    row.physicalFootprintBytes = footprint;
    row.residentBytes = footprint + footprint / 5;
    row.isStopped = stopped;
    row.isOwnUser = true;
    return row;
}

std::vector<AppMemoryGroup> fixtureFreezerGroups() {
    std::vector<AppMemoryGroup> groups;
    auto make = [&](std::string id, std::string name, std::optional<std::string> bundle, std::int32_t lead,
                    std::int64_t footprint, double idle) -> AppMemoryGroup& {
        AppMemoryGroup g;
        g.id = std::move(id);
        g.displayName = std::move(name);
        g.bundleIdentifier = std::move(bundle);
        g.leadPID = lead;
        g.pids = {lead};
        g.totalFootprintBytes = footprint;
        g.totalResidentBytes = footprint + footprint / 4;
        g.peakFootprintBytes = footprint;
        g.isGUIApp = g.isRegularGUIApp = true;
        g.idleSeconds = idle;
        g.childProcesses = {fixtureProcess(lead, g.displayName, footprint)};
        groups.push_back(std::move(g));
        return groups.back();
    };
    auto& browser = make("org.mozilla.firefox", "Firefox", "org.mozilla.firefox", 4100, 2'400 * MB, 610);
    browser.pids = {4100, 4101, 4102, 4103};
    browser.childProcesses = {fixtureProcess(4100, "firefox", 900 * MB), fixtureProcess(4101, "Web Content", 700 * MB),
                              fixtureProcess(4102, "Web Content", 500 * MB, true),
                              fixtureProcess(4103, "RDD Process", 300 * MB)};
    browser.childProcesses[1].cpuPercent = 3.4;
    browser.cpuPercent = 17.5;
    browser.peakFootprintBytes = 2'900 * MB;
    browser.isPlayingAudio = true;
    browser.isAnyProcessStopped = true;

    auto& editor = make("code", "Code", "com.visualstudio.code", 5200, 1'150 * MB, 3'900);
    editor.pids = {5200, 5201};
    editor.childProcesses = {fixtureProcess(5200, "code", 800 * MB, true), fixtureProcess(5201, "code-helper", 350 * MB, true)};
    editor.isFrozenByHivelo = true;
    editor.frozenBaselineBytes = 1'600 * MB;
    editor.isWhitelisted = false;

    auto& terminal = make("org.gnome.Terminal", "Terminal", "org.gnome.Terminal", 3000, 310 * MB, 0);
    terminal.isFrontmost = true;
    terminal.isProtected = true;
    terminal.isUsingMicrophone = true;
    terminal.cpuPercent = 2.2;

    auto& chat = make("com.slack.Slack", "Slack", "com.slack.Slack", 6100, 980 * MB, 1'250);
    chat.pids = {6100, 6101, 6102};
    chat.childProcesses = {fixtureProcess(6100, "slack", 600 * MB), fixtureProcess(6101, "slack-renderer", 380 * MB)};
    chat.pageInsPerSec = 14.2;
    chat.pageInsTotal = 182'400;
    chat.isActiveBackgroundWork = true;
    chat.isWhitelisted = true;
    chat.totalNeuralFootprintBytes = 64 * MB;
    chat.totalWiredBytes = 48 * MB;

    auto& daemon = make("proc:tracker-miner", "tracker-miner", std::nullopt, 2200, 140 * MB, 86'000);
    daemon.isGUIApp = daemon.isRegularGUIApp = false;
    daemon.isProtected = true;

    auto& player = make("proc:mpv", "mpv", std::nullopt, 7300, 95 * MB, 42);
    player.isRegularGUIApp = false;
    return groups;
}

void fillFreezerFixture(FakeStudioScreenModel& model, quil::QuilLanguage language) {
    fillFixture(model, language);
    model.groupsValue = fixtureFreezerGroups();
    model.configValue.freezerShowOnlyRegularApps = false;
    model.configValue.freezerSortModeRaw = "memory";
    model.trendsValue["com.slack.Slack"] = AppMemoryTrend("com.slack.Slack", 14.5 * 1'048'576, 1'000 * MB, 300 * MB, 12, true);
    model.trendsValue["org.mozilla.firefox"] = AppMemoryTrend("org.mozilla.firefox", 2.5 * 1'048'576, 2'500 * MB, 80 * MB, 12, false);
    model.leakCountValue = 1;
    model.rendererCountValue = 2;
    model.hasFrozenValue = true;
    model.overBudgetIDs = {"com.slack.Slack"};
    model.installedApps.insert(quil::QuilSuiteApp::varnok);
    // A rising curve for the chat app, sampled every ten seconds.
    std::vector<AppMemorySamplePoint> samples;
    const auto start = std::chrono::system_clock::time_point(std::chrono::seconds(1'800'000'000));
    for (int i = 0; i < 40; ++i) {
        AppMemorySamplePoint point;
        point.id = point.timestamp = start + std::chrono::seconds(10 * i);
        point.bytes = 700 * MB + i * 7 * MB + (i % 5) * 9 * MB;
        samples.push_back(point);
    }
    model.samplesValue["com.slack.Slack"] = samples;
    AppMemoryBudgetRule rule;
    rule.id = "rule-slack";
    rule.groupID = "com.slack.Slack";
    rule.displayName = "Slack";
    rule.maxMemoryMB = 4096;
    model.configValue.appBudgetRules = {rule};
}

void addLongNamedGroups(FakeStudioScreenModel& model) {
    auto add = [&](std::string id, std::string name, std::int32_t pid, std::int64_t footprint, double cpu) {
        AppMemoryGroup g;
        g.id = g.bundleIdentifier.emplace(id);
        g.displayName = std::move(name);
        g.leadPID = pid;
        g.pids = {pid, pid + 1};
        g.totalFootprintBytes = footprint;
        g.totalResidentBytes = footprint + footprint / 4;
        g.peakFootprintBytes = footprint * 5 + 888 * MB;
        g.isGUIApp = g.isRegularGUIApp = true;
        g.cpuPercent = cpu;
        g.idleSeconds = 86'399;
        g.childProcesses = {fixtureProcess(pid, g.displayName, footprint), fixtureProcess(pid + 1, "helper", 1 * MB)};
        model.groupsValue.push_back(std::move(g));
    };
    add("com.visualstudio.code.oss.insiders", "Visual Studio Code - Insiders", 8800, 2'456 * MB, 188.8);
    add("org.libreoffice.LibreOffice.impress", "LibreOffice Impress Presentation", 8900, 1'888 * MB, 17.5);
}

QImage studioWindowScene(FakeStudioScreenModel& model, QSize size) {
    QTemporaryDir folder;
    quil::QuilSuiteCommandBus bus(std::filesystem::path(folder.path().toStdString()));
    uitest::FakeSuiteEnvironment suite(bus);
    suite.installed = {quil::QuilSuiteApp::varnok, quil::QuilSuiteApp::telmar};
    auto* view = new MainRAMStudioView(model, nullptr, &suite);
    view->setAttribute(Qt::WA_DontShowOnScreen);
    view->resize(size);
    view->show();
    QElapsedTimer timer;
    timer.start();
    while (timer.elapsed() < 400) QApplication::processEvents(QEventLoop::AllEvents, 20);
    return grab(view);
}

std::vector<Scene> appFreezerScenes() {
    std::vector<Scene> scenes;
    for (auto language : {quil::QuilLanguage::en, quil::QuilLanguage::tr}) {
        const std::string s = suffix(language);
        useLocale(language);
        {
            FakeStudioScreenModel model;
            fillFreezerFixture(model, language);
            scenes.push_back({"screens-freezer-1000-" + s, tabScene(model, 1000, 760, "org.mozilla.firefox")});
        }
        {
            FakeStudioScreenModel model;
            fillFreezerFixture(model, language);
            scenes.push_back({"screens-freezer-700-" + s, tabScene(model, 700, 760)});
        }
        {
            // The default width at the smallest height, long names: the rows scroll under the bar,
            // a frozen row's tint and the dividers running to the card's edges.
            FakeStudioScreenModel model;
            fillStudioFixture(model, language);
            addLongNamedGroups(model);
            model.selectedTabValue = RAMStudioTab::appFreezer;
            scenes.push_back({"screens-freezer-long-names-1220x620-" + s, studioWindowScene(model, QSize(1220, 620))});
        }
        if (language == quil::QuilLanguage::tr) {
            // The smallest window, long names.
            FakeStudioScreenModel model;
            fillStudioFixture(model, language);
            addLongNamedGroups(model);
            model.selectedTabValue = RAMStudioTab::appFreezer;
            scenes.push_back({"screens-freezer-long-names-minimum-" + s, studioWindowScene(model, QSize(860, 620))});
        }
        {
            FakeStudioScreenModel model;
            fillFreezerFixture(model, language);
            model.groupsValue.clear();
            model.hasFrozenValue = false;
            model.rendererCountValue = 0;
            model.leakCountValue = 0;
            scenes.push_back({"screens-freezer-empty-" + s, tabScene(model, 1000, 520)});
        }
        {
            FakeStudioScreenModel model;
            fillFreezerFixture(model, language);
            model.inspectedIDValue = "com.slack.Slack";
            scenes.push_back({"screens-inspector-" + s, sheetScene(model)});
        }
        {
            FakeStudioScreenModel model;
            fillFreezerFixture(model, language);
            model.inspectedIDValue = "gone";
            scenes.push_back({"screens-inspector-empty-" + s, sheetScene(model)});
        }
        {
            // Scrolled to its end at its smallest: the last card ends the sheet.
            FakeStudioScreenModel model;
            fillFreezerFixture(model, language);
            model.inspectedIDValue = "org.mozilla.firefox";
            scenes.push_back({"screens-inspector-end-minimum-" + s,
                              sheetAtEndScene(model, {AppMemoryInspectorSheet::kMinWidth,
                                                      AppMemoryInspectorSheet::kMinHeight})});
        }
        for (const bool frozen : {false, true}) {
            // The smallest window without and with "Thaw All": the list stays where it was.
            FakeStudioScreenModel model;
            fillStudioFixture(model, language);
            addLongNamedGroups(model);
            model.hasFrozenValue = frozen;
            if (!frozen) model.frozenValue.clear();
            model.selectedTabValue = RAMStudioTab::appFreezer;
            scenes.push_back({std::string("screens-freezer-") + (frozen ? "thaw-all" : "no-thaw-all") + "-minimum-" + s,
                              studioWindowScene(model, QSize(860, 620))});
        }
        {
            FakeStudioScreenModel model;
            fillFreezerFixture(model, language);
            scenes.push_back({"screens-freezer-row-menus-" + s, rowMenusScene(model)});
        }
    }
    return scenes;
}

}  // namespace screensgallery
