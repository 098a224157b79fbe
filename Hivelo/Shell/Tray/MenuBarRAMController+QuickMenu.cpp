// The tray item's quick menu: one-click versions of the main operations, shortcuts into two
// installed siblings of the suite, and quitting. Built afresh at every opening, so its titles
// say what holds at that moment.
#include "Hivelo/Shell/Tray/MenuBarRAMController.h"

#include "QuilKit/Suite/QuilSuiteApp.h"

#include <QAction>
#include <QCoreApplication>
#include <QCursor>
#include <QKeySequence>
#include <QMenu>

#include <string>

namespace hivelo {

// Each call builds a new menu and wires every row to one of the menu* members on this controller;
// the rows, and the suite rows' presence, reflect the state at that moment, and the caller owns
// the result.
std::unique_ptr<QMenu> MenuBarRAMController::buildQuickContextMenu() {
    auto menu = std::make_unique<QMenu>();
    RAMStudioViewModel& vm = viewModel_;
    // The helper adds a row, connects its triggered signal to the given member function, and
    // returns the action so that a row can be adjusted further, as the quit row's shortcut is.
    auto add = [&](const std::string& title, void (MenuBarRAMController::*action)()) {
        QAction* row = menu->addAction(QString::fromStdString(title));
        connect(row, &QAction::triggered, this, action);
        return row;
    };

    add(vm.t("Smart RAM Offload (Ctrl+Alt+M)", "Akıllı RAM Aç (Ctrl+Alt+M)"), &MenuBarRAMController::menuQuickOffload);
    const std::size_t freezable = vm.freezableBrowserRendererProcesses().size();
    // The count is shown only when there is something to freeze: 3 freezable renderers give " (3)"
    // after both titles, 0 gives no suffix at all.
    const std::string count = freezable >= 1 ? " (" + std::to_string(freezable) + ")" : std::string();
    add(vm.t("Freeze Idle Browser Tabs" + count, "Pasif Tarayıcı Sekmelerini Dondur" + count),
        &MenuBarRAMController::menuFreezeIdleTabs);
    add(vm.t("Prepare System for AI / Heavy Session", "Sistemi AI / Ağır Oturuma Hazırla"),
        &MenuBarRAMController::menuPrepareHeavyWork);
    add(vm.t("Thaw All Frozen Apps (Ctrl+Alt+F)", "Tüm Donmuşları Uyandır (Ctrl+Alt+F)"),
        &MenuBarRAMController::menuThawAll);
    menu->addSeparator();
    // The title tells which way the toggle will go, judged from the HUD's visibility when the menu
    // is built.
    add(vm.isFloatingHUDVisible() ? vm.t("Hide Floating RAM HUD (Ctrl+Alt+H)", "Yüzen RAM HUD'ı Gizle (Ctrl+Alt+H)")
                                  : vm.t("Show Floating RAM HUD (Ctrl+Alt+H)", "Yüzen RAM HUD'ı Göster (Ctrl+Alt+H)"),
        &MenuBarRAMController::menuToggleHUD);
    add(vm.t("Open Hivelo Studio (Ctrl+Alt+R)", "Hivelo Stüdyo'yu Aç (Ctrl+Alt+R)"),
        &MenuBarRAMController::menuOpenStudio);

    // One separator opens the suite section only when at least one sibling is installed; with
    // neither installed the section and its separator are left out.
    const bool varnok = quil::suiteApp::isInstalled(quil::QuilSuiteApp::varnok);
    const bool telmar = quil::suiteApp::isInstalled(quil::QuilSuiteApp::telmar);
    if (varnok || telmar) menu->addSeparator();
    if (varnok) {
        const auto& status = vm.suiteVarnokStatus();
        // With no status, or zero problematic apps, the generic title is shown; with 2 the row
        // reads "Varnok: Kill 2 Frozen App(s)"; both titles trigger the same command.
        if (status && status->problematicCount >= 1) {
            const std::string c = std::to_string(status->problematicCount);
            add(vm.t("Varnok: Kill " + c + " Frozen App(s)", "Varnok: " + c + " Donmuş Uygulamayı Öldür"),
                &MenuBarRAMController::menuSuiteVarnokFrozen);
        } else {
            add(vm.t("Varnok: Kill All Frozen Apps", "Varnok: Donmuş Uygulamaları Öldür"),
                &MenuBarRAMController::menuSuiteVarnokFrozen);
        }
        add(vm.t("Varnok: Target Window (Ctrl+Alt+X)", "Varnok: Pencere Hedefle (Ctrl+Alt+X)"),
            &MenuBarRAMController::menuSuiteCrosshair);
    }
    if (telmar) {
        add(vm.t("Telmar: Toggle Desktop HUD", "Telmar: Masaüstü HUD Aç/Kapat"),
            &MenuBarRAMController::menuSuiteTelmarHUD);
    }

    menu->addSeparator();
    QAction* quit = add(vm.t("Quit Hivelo (Resumes Frozen Apps)", "Hivelo'den Çık (Donmuşları Uyandırır)"),
                        &MenuBarRAMController::menuQuit);
    // The shortcut is set on the action after creation, so the quit row shows Ctrl+Q beside its
    // title.
    quit->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_Q));
    return menu;
}

void MenuBarRAMController::showQuickContextMenu() {
    // Ownership leaves the unique_ptr here; with WA_DeleteOnClose set next, Qt deletes the menu
    // once it closes, so no reference needs to be kept.
    QMenu* menu = buildQuickContextMenu().release();
    menu->setAttribute(Qt::WA_DeleteOnClose, true);
    const QRect item = statusItem_ ? statusItem_->geometry() : QRect();
    // When the item reports a valid geometry the menu opens one pixel below its bottom-left
    // corner; otherwise it opens at the pointer.
    const QPoint at = item.isValid() ? item.bottomLeft() + QPoint(0, 1) : QCursor::pos();
    menu->popup(at);
}

// MARK: Rows

void MenuBarRAMController::menuQuickOffload() { viewModel_.runOffload(OffloadMode::gentleFreeze, kQuickOffloadTargetMB); }

// The renderer threshold passed here is kFreezeTabsMinimumMB, 150 MB.
void MenuBarRAMController::menuFreezeIdleTabs() { viewModel_.freezeIdleBrowserRenderers(kFreezeTabsMinimumMB); }

void MenuBarRAMController::menuPrepareHeavyWork() { viewModel_.prepareForHeavyWorkload(); }

void MenuBarRAMController::menuThawAll() { viewModel_.thawAllFrozenApps(); }

void MenuBarRAMController::menuToggleHUD() {
    // A row whose hook is unset does nothing when chosen.
    if (hooks_.toggleHUD) hooks_.toggleHUD();
}

void MenuBarRAMController::menuOpenStudio() {
    if (hooks_.openStudio) hooks_.openStudio();
}

void MenuBarRAMController::menuSuiteVarnokFrozen() {
    sendSuiteCommand(quil::QuilSuiteCommandKind::varnokAllFrozen, quil::QuilSuiteApp::varnok);
}

void MenuBarRAMController::menuSuiteCrosshair() {
    sendSuiteCommand(quil::QuilSuiteCommandKind::varnokOpenCrosshair, quil::QuilSuiteApp::varnok);
}

void MenuBarRAMController::menuSuiteTelmarHUD() {
    sendSuiteCommand(quil::QuilSuiteCommandKind::telmarToggleHUD, quil::QuilSuiteApp::telmar);
}

// Without a quit hook the event loop alone is asked to quit.
void MenuBarRAMController::menuQuit() {
    if (hooks_.quit) {
        hooks_.quit();
    } else {
        QCoreApplication::quit();
    }
}

// Every suite row is sent with Hivelo as sender and the row's app as receiver, with the same flags
// for all rows.
void MenuBarRAMController::sendSuiteCommand(quil::QuilSuiteCommandKind kind, quil::QuilSuiteApp to) {
    // Delivery failures are the bus's to log; the menu gives no feedback of its own.
    viewModel_.services().commandBus->send(kind, quil::QuilSuiteApp::hivelo, to, std::nullopt, std::nullopt,
                                           std::nullopt, /*launchIfNeeded=*/true, /*bringToFront=*/false);
}

}  // namespace hivelo
