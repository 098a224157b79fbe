// The tray controller on a view model with fakes, under the offscreen platform (no tray host):
// the render key, the tooltip, the popover's life and the quick menu.
#include "Hivelo/Shell/Tray/MenuBarRAMController.h"
#include "Hivelo/Shell/Tray/TrayPanelAppearance.h"
#include "Hivelo/Shell/Tray/TrayPopoverPlacement.h"

#include "../ViewModel/ViewModelEnvironment.h"
#include "TrayFixtures.h"

#include "QuilKit/Suite/QuilSuiteApp.h"

#include <gtest/gtest.h>

#include <QAction>
#include <QApplication>
#include <QMenu>
#include <QPalette>
#include <QPointer>

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

namespace {

using hivelo::MemoryPressureLevel;
using hivelo::MenuBarRAMController;
using hivelo::RAMTrayDisplayStyle;
using hivelo::TrayPanelAppearance;
using traytest::sample;
using viewmodeltest::ViewModelEnvironment;

// A controller on a started view model with the tray item switched on, a panel whose darkness
// the test sets, hooks that count, and a popover content that reports its own life.
struct TrayFixture {
    // Members are initialised in declaration order: env first, then vm from env.start(), then the
    // flags and counters, and controller last, because hooks() hands it lambdas that read and
    // write the fields above it.
    ViewModelEnvironment env;
    hivelo::RAMStudioViewModel& vm = env.start();
    bool panelIsDark = true;
    // The hooks bump these counters, so a test checks that a click or menu row reached the right
    // hook, and how often, by comparing them with expected counts.
    int studioRequests = 0, hudToggles = 0, quits = 0, contentsMade = 0;
    // Holds the callback the controller passed to the most recent makePopoverContent call, so a
    // test can run it the way the popover content would.
    std::function<void()> lastOpenStudio;
    // This is built inside the fixture's own constructor, so the hooks capture a this whose fields
    // above are already initialised; the fixture must stay where it was built, or the captured
    // pointer would refer to the old object.
    MenuBarRAMController controller{vm, hooks()};

    MenuBarRAMController::Hooks hooks() {
        MenuBarRAMController::Hooks h;
        h.openStudio = [this] { ++studioRequests; };
        h.toggleHUD = [this] { ++hudToggles; };
        h.quit = [this] { ++quits; };
        // The content is a bare QWidget parented to the window the controller passes in, so Qt's
        // parent–child ownership deletes it with that window; the QPointer checks below depend on
        // this.
        h.makePopoverContent = [this](std::function<void()> onOpenStudio, QWidget* parent) {
            ++contentsMade;
            lastOpenStudio = std::move(onOpenStudio);
            return new QWidget(parent);
        };
        // The panel rectangle is ignored: darkness comes from panelIsDark alone, giving white ink
        // on a dark panel and black on a light one. Flipping the flag between ticks is how a test
        // changes the panel.
        h.panelAppearance = [this](const QRect&) {
            return panelIsDark ? TrayPanelAppearance{true, Qt::white} : TrayPanelAppearance{false, Qt::black};
        };
        return h;
    }

    // Turns the item on, picks stackedDual with pressure colours, then syncs, so every test starts
    // with an existing status item that has been drawn once.
    TrayFixture() {
        vm.modifyConfig([](hivelo::HiveloConfiguration& c) {
            c.showMenuBarItem = true;
            c.trayStyle = RAMTrayDisplayStyle::stackedDual;
            c.useSemanticTrayColors = true;
        });
        controller.syncWithConfiguration();
    }

    // QIcon::cacheKey changes when a different icon is set, so comparing keys before and after a
    // call shows whether the controller drew a new picture.
    qint64 iconKey() const { return controller.statusItem()->icon().cacheKey(); }
    QString tooltip() const { return controller.statusItem()->toolTip(); }
    // Renders one given snapshot directly, with the view model's current history and config,
    // instead of waiting for the view model's own sampling.
    void tick(const hivelo::VirtualMemorySnapshot& s) { controller.renderStatusItem(s, vm.history(), vm.config()); }
};

// Table-driven: each step may change the fixture, then ticks once and checks two things: that the
// icon is redrawn exactly when a drawn value changed, and that the tooltip is rebuilt every time.
TEST(MenuBarRAMController, RedrawsOnlyWhenADrawnValueChangesButRetitlesEveryTick) {
    TrayFixture f;
    ASSERT_NE(f.controller.statusItem(), nullptr);
    struct Step {
        const char* what;
        hivelo::VirtualMemorySnapshot snapshot;
        std::function<void(TrayFixture&)> change;
        bool redraws;
    };
    // 63.2 and 62.6 both round to 63 %, and 1.20 and 1.24 GB both show as 1.2G, so step two keeps
    // the icon; 63.6 rounds to 64 and 1.26 GB shows as 1.3G, so each of those steps forces a new
    // picture. Pressure level, panel darkness, tray style and the colour switch are part of the
    // same key.
    const std::vector<Step> steps = {
        {"first tick", sample(63.2, 1'200'000'000), {}, true},
        {"same rounded figures", sample(62.6, 1'240'000'000), {}, false},
        {"percent rounds to another integer", sample(63.6, 1'240'000'000), {}, true},
        {"swap crosses a tenth of a gigabyte", sample(63.6, 1'260'000'000), {}, true},
        {"pressure level", sample(63.6, 1'260'000'000, MemoryPressureLevel::warning), {}, true},
        {"panel turns light", sample(63.6, 1'260'000'000, MemoryPressureLevel::warning),
         [](TrayFixture& f) { f.panelIsDark = false; }, true},
        {"nothing changed", sample(63.6, 1'260'000'000, MemoryPressureLevel::warning), {}, false},
        {"tray style", sample(63.6, 1'260'000'000, MemoryPressureLevel::warning),
         [](TrayFixture& f) { f.vm.modifyConfig([](auto& c) { c.trayStyle = RAMTrayDisplayStyle::iconOnly; }); },
         true},
        {"colours off", sample(63.6, 1'260'000'000, MemoryPressureLevel::warning),
         [](TrayFixture& f) { f.vm.modifyConfig([](auto& c) { c.useSemanticTrayColors = false; }); }, true},
    };
    // The sync drew once already; the first tick differs from the view model's sample.
    for (const auto& step : steps) {
        // The change is applied before the key is read, so a config edit counts toward this step's
        // tick and not toward a separate redraw.
        if (step.change) step.change(f);
        const qint64 before = f.iconKey();
        f.tick(step.snapshot);
        // Comparing the inequality with the flag fails on a missed redraw and on a needless one
        // alike.
        EXPECT_EQ(f.iconKey() != before, step.redraws) << step.what;
        // The tooltip is compared on steps that keep the icon too, so a text-only change can never
        // hide behind the render key.
        EXPECT_EQ(f.tooltip().toStdString(), MenuBarRAMController::buildTooltip(step.snapshot)) << step.what;
    }
    // A sync always draws, even with nothing changed.
    const qint64 before = f.iconKey();
    // After the last step the key is unchanged, yet a sync still replaces the icon.
    f.controller.syncWithConfiguration();
    EXPECT_NE(f.iconKey(), before);
}

// Sizes are in decimal gigabytes with two decimals: 10'820'000'000 bytes reads "10.82 GB". The
// compressor ratio is uncompressed over compressed, 8.194 / 2.41 ≈ 3.4.
TEST(MenuBarRAMController, TooltipNamesGpuMemoryOnlyWhileSomeIsInUse) {
    auto s = sample(62.5, 1'200'000'000);
    s.totalPhysicalBytes = 17'180'000'000;
    s.usedBytes = 10'820'000'000;
    s.compressedBytes = 2'410'000'000;
    s.uncompressedInCompressorBytes = 8'194'000'000;  // 3.4 times what it takes compressed
    const std::string base =
        "Hivelo \u2022 RAM 63% (10.82 GB / 17.18 GB) \u2022 Swap 1.20 GB \u2022 zswap/zram 2.41 GB (3.4\u00D7)";
    EXPECT_EQ(MenuBarRAMController::buildTooltip(s), base);
    // A GPU snapshot that is present but reports zero in use leaves the text unchanged; the GPU
    // segment appears only once inUseSystemBytes is non-zero, here 1.05e9 bytes, shown as "GPU
    // 1.05 GB".
    s.unifiedGPU = hivelo::UnifiedGPUMemorySnapshot{};
    EXPECT_EQ(MenuBarRAMController::buildTooltip(s), base) << "a GPU sample with nothing in use";
    s.unifiedGPU->inUseSystemBytes = 1'050'000'000;
    EXPECT_EQ(MenuBarRAMController::buildTooltip(s), base + " \u2022 GPU 1.05 GB");
}

// A left click opens the popover, the view model's popover flag follows it, and the content hook
// runs once.
TEST(MenuBarRAMController, HidingTheItemClosesThePopoverAndShowingItDrawsAtOnce) {
    TrayFixture f;
    f.controller.handleStatusItemActivation(QSystemTrayIcon::Trigger);
    ASSERT_TRUE(f.controller.isPopoverShown());
    EXPECT_TRUE(f.vm.isPopoverVisible());
    EXPECT_EQ(f.contentsMade, 1);

    // Hiding through the config removes the status item entirely, leaving nullptr rather than a
    // hidden item, and closes any open popover along with the view model's flag.
    f.vm.modifyConfig([](auto& c) { c.showMenuBarItem = false; });
    f.controller.syncWithConfiguration();
    EXPECT_EQ(f.controller.statusItem(), nullptr);
    EXPECT_FALSE(f.controller.isPopoverShown());
    EXPECT_FALSE(f.vm.isPopoverVisible());
    // A tick while hidden brings nothing back.
    f.tick(sample(50, 0));
    EXPECT_EQ(f.controller.statusItem(), nullptr);

    f.vm.modifyConfig([](auto& c) { c.showMenuBarItem = true; });
    f.controller.syncWithConfiguration();
    ASSERT_NE(f.controller.statusItem(), nullptr);
    // Showing the item again draws it at once: it has an icon and a tooltip without waiting for
    // the next tick.
    EXPECT_FALSE(f.controller.statusItem()->icon().isNull());
    EXPECT_FALSE(f.tooltip().isEmpty());

    // Ticks alone hide and bring back the item; the new item is drawn even though nothing it
    // shows has changed since the last picture.
    auto off = f.vm.config();
    off.showMenuBarItem = false;
    f.controller.renderStatusItem(f.vm.snapshot(), f.vm.history(), off);
    EXPECT_EQ(f.controller.statusItem(), nullptr);
    f.controller.renderStatusItem(f.vm.snapshot(), f.vm.history(), f.vm.config());
    ASSERT_NE(f.controller.statusItem(), nullptr);
    EXPECT_FALSE(f.controller.statusItem()->icon().isNull());
    EXPECT_TRUE(f.controller.statusItem()->isVisible());
}

// Each opening calls makePopoverContent again, and each closing deletes the content, so no view
// outlives its popover.
TEST(MenuBarRAMController, EveryOpeningBuildsFreshContentAndEveryClosingDropsIt) {
    TrayFixture f;
    f.controller.togglePopover();
    // The content is parented to the popover window, so findChild reaches it; the QPointer becomes
    // null once the content is deleted.
    QPointer<QWidget> first = f.controller.popoverWindow()->findChild<QWidget*>();
    ASSERT_TRUE(first);
    EXPECT_EQ(f.controller.popoverWindow()->size(), MenuBarRAMController::kPopoverSize);

    f.controller.handleStatusItemActivation(QSystemTrayIcon::Trigger);  // a second left click closes
    EXPECT_FALSE(f.controller.isPopoverShown());
    EXPECT_FALSE(f.vm.isPopoverVisible());
    // Deletion happens through deferred-delete events, which are flushed here so the QPointer can
    // see the widget gone.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_FALSE(first) << "a closed popover keeps no view";

    f.controller.togglePopover();
    EXPECT_EQ(f.contentsMade, 2);
    // The content's open-studio action closes the popover, then asks for the studio window.
    f.lastOpenStudio();
    EXPECT_FALSE(f.controller.isPopoverShown());
    EXPECT_FALSE(f.vm.isPopoverVisible());
    EXPECT_EQ(f.studioRequests, 1);
}

// When the popover closes because of a press outside it, the item's own click that follows is
// swallowed instead of reopening it; only that single click is ignored.
TEST(MenuBarRAMController, AClickOnTheItemThatClosedThePopoverDoesNotReopenIt) {
    TrayFixture f;
    f.controller.togglePopover();
    // Qt closes a popup on a press outside it; the item's click arrives right after.
    f.controller.popoverWindow()->close();
    EXPECT_FALSE(f.vm.isPopoverVisible());
    f.controller.handleStatusItemActivation(QSystemTrayIcon::Trigger);
    EXPECT_FALSE(f.controller.isPopoverShown());
    // The next click opens it again.
    f.controller.handleStatusItemActivation(QSystemTrayIcon::Trigger);
    EXPECT_TRUE(f.controller.isPopoverShown());
    // Closing explicitly leaves no popup open when the fixture is torn down.
    f.controller.closePopover();
}

TEST(MenuBarRAMController, ARightClickClosesThePopoverAndOpensTheQuickMenu) {
    TrayFixture f;
    f.controller.togglePopover();
    // A right click closes the popover and pops up the quick menu. The test has no handle to that
    // menu, so it finds it as the active popup widget.
    f.controller.handleStatusItemActivation(QSystemTrayIcon::Context);
    EXPECT_FALSE(f.controller.isPopoverShown());
    EXPECT_FALSE(f.vm.isPopoverVisible());
    QPointer<QMenu> menu = qobject_cast<QMenu*>(QApplication::activePopupWidget());
    ASSERT_TRUE(menu);
    EXPECT_FALSE(menu->actions().isEmpty());
    // The menu deletes itself once it closes; the flush on the next line lets the QPointer observe
    // that.
    menu->close();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_FALSE(menu) << "the menu goes when it closes";
    // Double and middle clicks do nothing.
    f.controller.handleStatusItemActivation(QSystemTrayIcon::DoubleClick);
    f.controller.handleStatusItemActivation(QSystemTrayIcon::MiddleClick);
    EXPECT_FALSE(f.controller.isPopoverShown());
    EXPECT_EQ(QApplication::activePopupWidget(), nullptr);
}

// The quick menu's rows, "—" for a separator.
std::vector<std::string> rows(MenuBarRAMController& controller) {
    std::vector<std::string> out;
    const auto menu = controller.buildQuickContextMenu();
    for (QAction* action : menu->actions())
        out.push_back(action->isSeparator() ? "—" : action->text().toStdString());
    return out;
}

// Writes a minimal desktop entry, named after the app's bundle identifier, under the test home's
// data/applications folder. The assertion message at 267 confirms that the kit's installed-check
// looks there.
void install(const ViewModelEnvironment& env, quil::QuilSuiteApp app) {
    const auto folder = env.home.path() / "data" / "applications";
    std::filesystem::create_directories(folder);
    std::ofstream(folder / (quil::suiteApp::bundleIdentifier(app) + ".desktop")) << "[Desktop Entry]\nType=Application\n";
}

// Records the file name of each desktop entry it is asked to open and reports success, so the test
// can see launches without starting a process; the second argument is ignored.
class RecordingLauncher final : public quil::QuilSuiteAppLauncher {
public:
    bool open(const std::filesystem::path& desktopEntry, bool) override {
        opened.push_back(desktopEntry.filename().string());
        return true;
    }
    std::vector<std::string> opened;
};

// Only the pid differs between rows. Three of them give the browser group three child processes,
// which the freeze row counts as "(3)".
hivelo::ProcessMemoryRow renderer(std::int32_t pid) {
    return hivelo::ProcessMemoryRow(pid, 1, 1000, "Chromium Helper (Renderer)", "", 200'000'000, 200'000'000,
                                    200'000'000, 0, 0, 0, 0, 0.5, 0, false, true);
}

// With neither sibling installed, the menu has nine rows, with no sibling section and no separator
// for one.
TEST(MenuBarRAMController, QuickMenuRowsWithoutSiblings) {
    TrayFixture f;
    ASSERT_FALSE(quil::suiteApp::isInstalled(quil::QuilSuiteApp::varnok));
    ASSERT_FALSE(quil::suiteApp::isInstalled(quil::QuilSuiteApp::telmar));
    EXPECT_EQ(rows(f.controller), (std::vector<std::string>{
                                      "Smart RAM Offload (Ctrl+Alt+M)",
                                      "Freeze Idle Browser Tabs",
                                      "Prepare System for AI / Heavy Session",
                                      "Thaw All Frozen Apps (Ctrl+Alt+F)",
                                      "—",
                                      "Show Floating RAM HUD (Ctrl+Alt+H)",
                                      "Open Hivelo Studio (Ctrl+Alt+R)",
                                      "—",
                                      "Quit Hivelo (Resumes Frozen Apps)",
                                  }));
}

// Both siblings installed add their three rows and a separator before the quit row. A visible HUD
// turns "Show" into "Hide", and the three renderer children add the count to the freeze row.
TEST(MenuBarRAMController, QuickMenuRowsWithBothSiblingsAndCounts) {
    TrayFixture f;
    install(f.env, quil::QuilSuiteApp::varnok);
    install(f.env, quil::QuilSuiteApp::telmar);
    ASSERT_TRUE(quil::suiteApp::isInstalled(quil::QuilSuiteApp::varnok)) << "the desktop entry is not where the kit looks";

    hivelo::AppMemoryGroup browser;
    browser.id = "chromium";
    browser.displayName = "Chromium";
    browser.leadPID = 1;
    browser.childProcesses = {renderer(21), renderer(22), renderer(23)};
    f.vm.setAppGroups({browser});
    f.vm.setIsFloatingHUDVisible(true);
    EXPECT_EQ(rows(f.controller), (std::vector<std::string>{
                                      "Smart RAM Offload (Ctrl+Alt+M)",
                                      "Freeze Idle Browser Tabs (3)",
                                      "Prepare System for AI / Heavy Session",
                                      "Thaw All Frozen Apps (Ctrl+Alt+F)",
                                      "—",
                                      "Hide Floating RAM HUD (Ctrl+Alt+H)",
                                      "Open Hivelo Studio (Ctrl+Alt+R)",
                                      "—",
                                      "Varnok: Kill All Frozen Apps",
                                      "Varnok: Target Window (Ctrl+Alt+X)",
                                      "Telmar: Toggle Desktop HUD",
                                      "—",
                                      "Quit Hivelo (Resumes Frozen Apps)",
                                  }));

    // A live Varnok status with frozen apps counts them; in Turkish every row takes its Turkish title.
    quil::VarnokLiveStatus status;
    // A problematic count of 4 puts the number into the first sibling row in both languages;
    // setting it back to 0 restores the "All" wording.
    status.problematicCount = 4;
    f.vm.setSuiteVarnokStatus(status);
    f.vm.setLanguage(quil::QuilLanguage::tr);
    const auto turkish = rows(f.controller);
    // The Turkish menu keeps the same thirteen rows in the same order, so the English indices
    // apply; the size is checked before indexing.
    ASSERT_EQ(turkish.size(), 13u);
    EXPECT_EQ(turkish[1], "Pasif Tarayıcı Sekmelerini Dondur (3)");
    EXPECT_EQ(turkish[5], "Yüzen RAM HUD'ı Gizle (Ctrl+Alt+H)");
    EXPECT_EQ(turkish[8], "Varnok: 4 Donmuş Uygulamayı Öldür");
    EXPECT_EQ(turkish[12], "Hivelo'den Çık (Donmuşları Uyandırır)");
    f.vm.setLanguage(quil::QuilLanguage::en);
    EXPECT_EQ(rows(f.controller)[8], "Varnok: Kill 4 Frozen App(s)");
    status.problematicCount = 0;
    f.vm.setSuiteVarnokStatus(status);
    EXPECT_EQ(rows(f.controller)[8], "Varnok: Kill All Frozen Apps");
}

TEST(MenuBarRAMController, QuickMenuRowsReachTheirHooksAndTheSuite) {
    TrayFixture f;
    auto menu = f.controller.buildQuickContextMenu();
    // Rows are matched by text prefix, so labels that carry a shortcut or a count still match.
    auto row = [&](const QString& prefix) -> QAction* {
        for (QAction* a : menu->actions())
            if (a->text().startsWith(prefix)) return a;
        return nullptr;
    };
    row("Show Floating RAM HUD")->trigger();
    row("Open Hivelo Studio")->trigger();
    QAction* quit = row("Quit Hivelo");
    // The quit row carries Ctrl+Q as its own shortcut, apart from the shortcut text shown in the
    // label.
    EXPECT_EQ(quit->shortcut(), QKeySequence(Qt::CTRL | Qt::Key_Q));
    quit->trigger();
    EXPECT_EQ(f.hudToggles, 1);
    EXPECT_EQ(f.studioRequests, 1);
    EXPECT_EQ(f.quits, 1);

    // The sibling rows send their command from Hivelo through the shared bus, which starts a
    // sibling that is installed but not running.
    install(f.env, quil::QuilSuiteApp::telmar);
    install(f.env, quil::QuilSuiteApp::varnok);
    RecordingLauncher launcher;
    // With the override in place, the launch is recorded in launcher.opened, as the next assertion
    // shows, instead of starting the sibling.
    platform::ScopedOverride<quil::QuilSuiteAppLauncher> launcherOverride(launcher);
    f.controller.menuSuiteTelmarHUD();
    EXPECT_EQ(launcher.opened, (std::vector<std::string>{"com.nivaro.telmar.desktop"}));
    const auto pending = f.env.commandBus->peekPendingCommand(quil::QuilSuiteApp::telmar, f.env.scheduler->now(), 25);
    ASSERT_TRUE(pending);
    EXPECT_EQ(pending->kind, quil::QuilSuiteCommandKind::telmarToggleHUD);
    EXPECT_EQ(pending->sourceApp, quil::QuilSuiteApp::hivelo);
    // The second sibling's command is queued on the bus under its own app key; the launcher list
    // is not checked again.
    f.controller.menuSuiteCrosshair();
    const auto crosshair = f.env.commandBus->peekPendingCommand(quil::QuilSuiteApp::varnok, f.env.scheduler->now(), 25);
    ASSERT_TRUE(crosshair);
    EXPECT_EQ(crosshair->kind, quil::QuilSuiteCommandKind::varnokOpenCrosshair);
}

// The offscreen platform has no tray host, which the test asserts first. The controller then logs
// exactly one "tray" message and sets a toast.
TEST(MenuBarRAMController, WithoutATrayHostItSaysSoOnceAndStaysUsable) {
    ASSERT_FALSE(QSystemTrayIcon::isSystemTrayAvailable());
    TrayFixture f;
    const auto toasts = f.env.logMessages("tray");
    EXPECT_EQ(toasts.size(), 1u);
    EXPECT_TRUE(f.vm.toastMessage().has_value());
    // Hidden and shown again: no second word about it.
    f.vm.modifyConfig([](auto& c) { c.showMenuBarItem = false; });
    // Hiding and showing the item again must not log the missing tray host a second time.
    f.controller.syncWithConfiguration();
    f.vm.modifyConfig([](auto& c) { c.showMenuBarItem = true; });
    f.controller.syncWithConfiguration();
    EXPECT_EQ(f.env.logMessages("tray").size(), 1u);
    // The popover still opens from a click.
    f.controller.togglePopover();
    EXPECT_TRUE(f.controller.isPopoverShown());
    f.controller.closePopover();
}

// A dark palette decides first and supplies its own WindowText as the ink, whatever the panel
// colour. In a light theme the panel colour decides: a dark panel gets white ink, a light one
// black. With no panel colour known, the result is the light answer.
TEST(TrayPanelAppearance, ADarkThemeSpeaksFirstThenThePanelsBackground) {
    QPalette light;
    light.setColor(QPalette::Window, QColor(239, 239, 239));
    light.setColor(QPalette::WindowText, Qt::black);
    QPalette dark;
    dark.setColor(QPalette::Window, QColor(40, 40, 40));
    dark.setColor(QPalette::WindowText, QColor(230, 230, 230));
    struct Case {
        const char* what;
        QPalette palette;
        std::optional<QColor> panel;
        TrayPanelAppearance expected;
    };
    const Case cases[] = {
        {"dark theme", dark, QColor(250, 250, 250), {true, QColor(230, 230, 230)}},
        {"light theme, dark panel", light, QColor(20, 20, 20), {true, Qt::white}},
        {"light theme, light panel", light, QColor(220, 220, 220), {false, Qt::black}},
        {"light theme, panel unknown", light, std::nullopt, {false, Qt::black}},
    };
    for (const auto& c : cases) EXPECT_EQ(TrayPanelAppearance::resolve(c.palette, c.panel), c.expected) << c.what;
}

// The popover keeps a 4-pixel gap from the item: below an item at the top it starts at y 24 + 4 =
// 28, and above an item at the bottom it ends 4 pixels above y 776. Without item geometry it is
// placed above the pointer, and a left edge that would fall off screen is clamped to x 0.
TEST(TrayPopoverPlacement, BesideTheItemElseNearThePointerAlwaysOnScreen) {
    const QSize popover = MenuBarRAMController::kPopoverSize;
    const QRect screen(0, 0, 1280, 800);
    struct Case {
        const char* what;
        std::optional<QRect> item;
        QPoint pointer;
        QPoint expected;
    };
    const Case cases[] = {
        {"top panel: below the item, centred", QRect(600, 0, 24, 24), {}, {405, 28}},
        {"top-right corner: kept on screen", QRect(1250, 0, 24, 24), {}, {1280 - 412, 28}},
        {"bottom panel: above the item", QRect(600, 776, 24, 24), {}, {405, 776 - 4 - 590}},
        {"no geometry: near the pointer", std::nullopt, QPoint(100, 790), {0, 790 - 4 - 590}},
    };
    for (const auto& c : cases)
        EXPECT_EQ(hivelo::trayPopoverPosition(popover, c.item, c.pointer, screen), c.expected) << c.what;
}

}  // namespace
