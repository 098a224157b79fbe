/*
 * Wires the RAM view model to the desktop. The constructor only builds members;
 * applicationDidFinishLaunching installs callbacks, observers, hot keys and the tray, and a
 * delayed follow-up settles the HUD and the studio window. Every deferred job or callback checks a
 * weak copy of life_, which the destructor resets first, so none of them reach into a destroyed
 * delegate. A Quit passes through an application-wide event filter into
 * applicationShouldTerminate, which can start a cancel-and-poll wait that ends in quitNow.
 * aboutToQuit then runs applicationWillTerminate once, and it sets isTerminating_ so that late
 * jobs return early.
 */
#include "Hivelo/Shell/HiveloAppDelegate.h"

#include "HiveloCore/Configuration/HiveloVersion.h"
#include "QuilKit/Foundation/QuilByteFormatter.h"
#include "QuilKit/Foundation/QuilLanguage.h"
#include "QuilKit/Foundation/QuilText.h"
#include "QuilKit/Foundation/QuilNotificationCenter.h"
#include "QuilKit/Suite/QuilSuiteApp.h"
#include "QuilKit/Suite/QuilSuiteCommandKind.h"
#include "QuilKit/UI/Desktop/QuilHotkeyDescriptor.h"
#include "QuilKit/UI/Desktop/QuilWindowActivation.h"
#include "QuilKit/UI/Desktop/QuilX11.h"
#include "platform/volumes.h"

#include <QApplication>
#include <QEvent>
#include <QGuiApplication>
#include <QMessageBox>
#include <QPushButton>
#include <QScreen>
#include <QTimer>
#include <QWidget>
#include <QWindow>

#include <cmath>

namespace hivelo {
namespace {

// Both the default and the escape button are "keep", so Enter, Escape or closing the box never
// quits; the result is true only when the destructive button was clicked.
bool showQuitAlertBox(const HiveloQuitAlert& alert) {
    QMessageBox box(QMessageBox::Warning, QString::fromStdString(alert.message),
                    QString::fromStdString(alert.message));
    box.setInformativeText(QString::fromStdString(alert.informativeText));
    QPushButton* keep = box.addButton(QString::fromStdString(alert.keepRunningButton), QMessageBox::RejectRole);
    QPushButton* quit = box.addButton(QString::fromStdString(alert.cancelAndQuitButton), QMessageBox::DestructiveRole);
    box.setDefaultButton(keep);
    box.setEscapeButton(keep);
    box.exec();
    return box.clickedButton() == quit;
}

// Matches by the object name HiveloApp gives its window, and only for a top-level of plain window
// or dialog type, so a popup or tool window with the same name does not count.
bool isStudioWindowWidget(const QWidget* w) {
    if (!w || !w->isWindow() || w->objectName() != QLatin1String(quil::QuilWindowActivation::kStudioObjectName))
        return false;
    const Qt::WindowType type = w->windowType();
    return type == Qt::Window || type == Qt::Dialog;
}

}  // namespace

// Members initialise in declaration order, and scheduler_ is declared before viewModel_, so the
// view model receives the scheduler after it has been moved in. A missing hot-key backend or quit
// presenter falls back to the platform backend or to showQuitAlertBox.
HiveloAppDelegate::HiveloAppDelegate(Options options, QObject* parent)
    : QObject(parent),
      scheduler_(std::move(options.scheduler)),
      viewModel_(std::make_unique<RAMStudioViewModel>(scheduler_, std::move(options.services))),
      hotkeyManager_(std::make_unique<quil::QuilGlobalHotkeyManager>(
          options.hotkeyBackend ? std::move(options.hotkeyBackend) : quil::QuilHotkeyBackend::forCurrentPlatform())),
      hudContent_(std::move(options.hudContent)),
      trayPopoverContent_(std::move(options.trayPopoverContent)),
      presentQuitAlert_(options.presentQuitAlert ? std::move(options.presentQuitAlert) : showQuitAlertBox) {}

HiveloAppDelegate::~HiveloAppDelegate() {
    // Resetting life_ first expires every weak copy held by posted jobs and callbacks, so any of
    // them that runs later returns without touching this object.
    life_.reset();
    if (windowObserversInstalled_ && qApp) qApp->removeEventFilter(this);
    volumeObserver_.reset();
    dataChangedObserver_.reset();
    // The view model's callbacks point here.
    viewModel_->setOnOpenStudioRequested({});
    viewModel_->setOnToggleFloatingHUDRequested({});
}

template <class F>
void HiveloAppDelegate::postGuarded(F job) {
    // The weak copy travels with the job, and the job runs only if this delegate still exists when
    // the scheduler reaches it.
    std::weak_ptr<int> alive = life_;
    scheduler_->post([alive, job = std::move(job)]() mutable {
        if (alive.lock()) job();
    });
}

template <class F>
void HiveloAppDelegate::postGuardedAfter(std::chrono::nanoseconds delay, F job) {
    std::weak_ptr<int> alive = life_;
    scheduler_->postAfter(delay, [alive, job = std::move(job)]() mutable {
        if (alive.lock()) job();
    });
}

// MARK: Launch

void HiveloAppDelegate::applicationDidFinishLaunching() {
    RAMStudioViewModel& vm = *viewModel_;
    const HardwareMemoryProfile& hardware = vm.hardwareProfile();
    vm.services().logger->info("Hivelo " + HiveloVersion::displayString() + " launched on " + hardware.chipName + " (" +
                                   quil::QuilByteFormatter::format(hardware.physicalBytes) + ")",
                               "lifecycle");

    // Applied before any window decision, and again on every Show of the studio window through
    // eventFilter.
    applyTaskbarVisibility(vm.config());
    installTrayController();
    // openStudioWindow is static and touches no member, so it runs unguarded; only the view-model
    // update waits for the alive check.
    vm.setOnOpenStudioRequested([this, alive = std::weak_ptr<int>(life_)] {
        openStudioWindow();
        if (alive.lock()) viewModel_->setStudioWindowVisible(true);
    });
    vm.setOnToggleFloatingHUDRequested([this, alive = std::weak_ptr<int>(life_)] {
        if (alive.lock()) toggleFloatingHUD();
    });

    registerVolumeObserver();
    registerWindowVisibilityObservers();
    registerGlobalHotkeys();
    registerDataChangedObserver();

    // Finds a command for this app that is within kPendingCommandMaxAgeSeconds (25 s) of now. It
    // only affects whether the launch keeps windows hidden.
    const auto pending = vm.services().commandBus->peekPendingCommand(
        quil::QuilSuiteApp::hivelo, scheduler_->now(), kPendingCommandMaxAgeSeconds);
    const bool hide = launchKeepsWindowsHidden(vm.config().startMinimized, pending);
    // The window decision waits kLaunchFollowUpDelay (120 ms) and is dropped if the delegate is
    // destroyed first.
    postGuardedAfter(kLaunchFollowUpDelay, [this, hide] { launchFollowUp(hide); });
}

void HiveloAppDelegate::installTrayController() {
    // A second call keeps the first controller and its callbacks unchanged.
    if (trayController_) return;
    MenuBarRAMController::Hooks hooks;
    hooks.openStudio = [this, alive = std::weak_ptr<int>(life_)] {
        if (!alive.lock()) return;
        openStudioWindow();
        viewModel_->setStudioWindowVisible(true);
    };
    hooks.toggleHUD = [this, alive = std::weak_ptr<int>(life_)] {
        if (alive.lock()) toggleFloatingHUD();
    };
    hooks.makePopoverContent = trayPopoverContent_;
    trayController_ = std::make_unique<MenuBarRAMController>(*viewModel_, std::move(hooks));
    // trayController_ is declared after viewModel_ and so is destroyed first; the QPointer turns
    // the view model's telemetry callback into a no-op once the tray is gone.
    QPointer<MenuBarRAMController> tray(trayController_.get());
    viewModel_->setOnTelemetryUpdated([tray](const VirtualMemorySnapshot& snapshot,
                                             const std::vector<MemoryHistoryPoint>& history,
                                             const HiveloConfiguration& config) {
        if (tray) tray->renderStatusItem(snapshot, history, config);
    });
    // Each half is guarded separately: the task-bar update needs this delegate alive, while the
    // tray sync needs only the tray.
    viewModel_->setOnConfigUpdated([this, alive = std::weak_ptr<int>(life_), tray](const HiveloConfiguration& config) {
        if (alive.lock()) applyTaskbarVisibility(config);
        if (tray) tray->syncWithConfiguration();
    });
    trayController_->syncWithConfiguration();
}

bool HiveloAppDelegate::launchKeepsWindowsHidden(bool startMinimized,
                                                 const std::optional<quil::QuilSuiteCommandEnvelope>& pendingCommand) {
    // For example, a pending command whose kind runs as an overlay returns true even when
    // startMinimized is false; any other kind, or no command, falls back to startMinimized.
    if (pendingCommand &&
        quil::suiteCommandKind::executionStyle(pendingCommand->kind) == quil::QuilSuiteCommandExecutionStyle::overlayOrMiniUI)
        return true;
    return startMinimized;
}

void HiveloAppDelegate::launchFollowUp(bool hideWindows) {
    RAMStudioViewModel& vm = *viewModel_;
    // The HUD first, so a launch that keeps the window hidden still shows it.
    if (vm.config().showFloatingHUD) showFloatingHUD(false);
    // startMinimized is read again from the current configuration, so either the launch-time
    // decision or the setting as it is now keeps windows hidden.
    if (vm.config().startMinimized || hideWindows) {
        // The window was never shown; should anything have shown it, it goes.
        if (QWidget* studio = studioWindow(); studio && studio->isVisible()) studio->hide();
        if (vm.isStudioWindowVisible()) vm.setIsStudioWindowVisible(false);
        return;
    }
    // Otherwise the window is raised, and the view model is marked visible.
    quil::QuilWindowActivation::bringStudioWindowToFront();
    vm.setStudioWindowVisible(true);
}

// The window is either raised or rebuilt through the reopen notification, and the view model is
// marked visible at once.
bool HiveloAppDelegate::applicationShouldHandleReopen() {
    openStudioWindow();
    viewModel_->setStudioWindowVisible(true);
    return true;
}

// MARK: Quit

HiveloQuitAlert HiveloAppDelegate::quitAlert(quil::QuilLanguage language) {
    // Each field is picked from its two strings for the given language.
    auto t = [language](std::string_view en, std::string_view tr) {
        return quil::quilText(en, tr, std::nullopt, language);
    };
    return {
        t("Active Hivelo Operation in Progress", "Devam Eden Hivelo \u0130\u015flemi Var"),
        t("A RAM offload wave, disk pool operation, or storage benchmark is currently running. Quitting now will "
          "safely cancel the task and wake all frozen apps.",
          "\u015eu anda bir RAM aktar\u0131m dalgas\u0131, disk havuzu i\u015flemi veya h\u0131z testi "
          "\u00e7al\u0131\u015f\u0131yor. \u015eimdi \u00e7\u0131karsan\u0131z i\u015flem g\u00fcvenle iptal "
          "edilir ve t\u00fcm donmu\u015f uygulamalar uyand\u0131r\u0131l\u0131r."),
        t("Keep Running", "Devam Etsin"),
        t("Cancel Task & Quit", "\u0130ptal Et ve \u00c7\u0131k"),
    };
}

// Trace: with no blocking work it returns true at once. If the user keeps running, it returns
// false and nothing is cancelled. If the user quits and the work ended meanwhile, it returns true.
// If the work is still running, cancellation starts and it returns false; quitNow later sets
// quitApproved_, so the first check passes.
bool HiveloAppDelegate::applicationShouldTerminate() {
    if (quitApproved_) return true;
    if (quitWaitTimer_) return false;  // already cancelling and waiting
    RAMStudioViewModel& vm = *viewModel_;
    if (!vm.hasActiveBlockingWork()) return true;
    if (!presentQuitAlert_(quitAlert(vm.language()))) return false;
    // The work may have ended while the alert was up.
    if (!vm.hasActiveBlockingWork()) return true;
    cancelBlockingWorkThenQuit();
    return false;
}

void HiveloAppDelegate::cancelBlockingWorkThenQuit() {
    // The event loop keeps running while the work stops, so each operation's outcome (its
    // record, or the undoing of what it made) is applied before the clean-up.
    viewModel_->cancelAllBlockingWork();
    // The deadline is now plus 10 s and the timer polls every 50 ms, so the wait makes about 200
    // checks at most before it gives up.
    quitWaitDeadline_ = std::chrono::steady_clock::now() + kBlockingWorkQuitWait;
    // Parented to this delegate, so it is destroyed with it. While quitWaitTimer_ is non-null,
    // applicationShouldTerminate and terminateForSystemRequest return early instead of starting a
    // second wait.
    auto* timer = new QTimer(this);
    timer->setInterval(50);
    connect(timer, &QTimer::timeout, this, [this] { finishQuitWhenBlockingWorkEnded(); });
    quitWaitTimer_ = timer;
    timer->start();
}

void HiveloAppDelegate::finishQuitWhenBlockingWorkEnded() {
    const bool ended = !viewModel_->hasActiveBlockingWork();
    // Keeps polling while work runs and the deadline is still ahead; once either condition ends,
    // the quit proceeds, with a warning if time ran out.
    if (!ended && std::chrono::steady_clock::now() < quitWaitDeadline_) return;
    if (!ended)
        viewModel_->services().logger->warn("Blocking work did not end in time; quitting anyway", "lifecycle");
    // deleteLater rather than delete, because this runs inside the timer's own timeout signal.
    if (quitWaitTimer_) quitWaitTimer_->deleteLater();
    quitNow();
}

void HiveloAppDelegate::quitNow() {
    // Set first so any later pass through applicationShouldTerminate returns true at once.
    quitApproved_ = true;
    // The clean-up runs from aboutToQuit, on the way out of the event loop.
    if (QCoreApplication::instance()) QCoreApplication::exit(0);
}

void HiveloAppDelegate::terminateForSystemRequest() {
    // Ignored once clean-up has run, or while a cancel-and-wait is already under way, so repeated
    // signals do not stack timers.
    if (cleanedUp_ || quitWaitTimer_) return;
    viewModel_->services().logger->info("Termination requested by the system", "lifecycle");
    // An already approved quit skips cancellation. Otherwise running work is cancelled and waited
    // for as the dialog's quit choice does, but without asking.
    if (!quitApproved_ && viewModel_->hasActiveBlockingWork()) {
        cancelBlockingWorkThenQuit();
        return;
    }
    quitNow();
}

void HiveloAppDelegate::installQuitHandling() {
    QCoreApplication* app = QCoreApplication::instance();
    if (!app) return;
    // Only a GUI application gets these two settings; a plain QCoreApplication gets only
    // aboutToQuit and the event filter.
    if (auto* gui = qobject_cast<QGuiApplication*>(app)) {
        // The studio window closes without ending the application: the tray and the HUD stay.
        gui->setQuitOnLastWindowClosed(false);
        connect(gui, &QGuiApplication::commitDataRequest, this, [this](QSessionManager&) { terminateForSystemRequest(); });
    }
    connect(app, &QCoreApplication::aboutToQuit, this, [this] { applicationWillTerminate(); });
    // This flag is shared with registerWindowVisibilityObservers, so whichever runs first installs
    // the single filter and the other skips.
    if (!windowObserversInstalled_) {
        app->installEventFilter(this);
        windowObserversInstalled_ = true;
    }
}

void HiveloAppDelegate::applicationWillTerminate() {
    // cleanedUp_ makes this run once. isTerminating_ makes the volume refresh, visibility sync,
    // data reload and HUD-move jobs return early from here on.
    if (cleanedUp_) return;
    cleanedUp_ = true;
    isTerminating_ = true;
    // Hot keys go first, so none of them can start new work during clean-up.
    hotkeyManager_->unregisterAll();
    // The dismiss callback records the HUD as hidden without persisting it, so the next launch
    // shows it again.
    if (floatingHUDController_) floatingHUDController_->hide();
    dataChangedObserver_.reset();
    volumeObserver_.reset();
    if (windowObserversInstalled_ && qApp) {
        qApp->removeEventFilter(this);
        windowObserversInstalled_ = false;
    }
    // Stopping a still-running quit wait keeps finishQuitWhenBlockingWorkEnded from calling
    // quitNow again.
    if (quitWaitTimer_) quitWaitTimer_->stop();
    // Runs last, after every source of new work above has been detached.
    viewModel_->performSafeShutdownCleanup();
}

// MARK: Observers

void HiveloAppDelegate::registerVolumeObserver() {
    // The watch calls from its own thread; the refresh runs on the main actor.
    std::weak_ptr<MainActorScheduler> weakScheduler = scheduler_;
    // The watch fires on its own thread, so the callback holds the scheduler only weakly and
    // checks life_ and isTerminating_ again once it is on the GUI thread.
    std::weak_ptr<int> alive = life_;
    volumeObserver_ = platform::volumes().watchMountChanges([weakScheduler, alive, this] {
        auto scheduler = weakScheduler.lock();
        if (!scheduler) return;
        scheduler->post([alive, this] {
            if (!alive.lock() || isTerminating_) return;
            viewModel_->scheduleStorageAndVirtualDisksRefresh();
        });
    });
    // A null watch only means mount changes go untracked; the launch continues.
    if (!volumeObserver_)
        viewModel_->services().logger->warn("Mounts and unmounts are not watched: the mount table cannot be watched",
                                            "lifecycle");
}

void HiveloAppDelegate::registerWindowVisibilityObservers() {
    // Returns early when installQuitHandling has already installed the filter.
    if (windowObserversInstalled_ || !qApp) return;
    qApp->installEventFilter(this);
    windowObserversInstalled_ = true;
}

bool HiveloAppDelegate::eventFilter(QObject* watched, QEvent* event) {
    switch (event->type()) {
    // Returning true with the event ignored swallows the Quit, so the event loop keeps running.
    case QEvent::Quit:
        // The guard may hold the quit back (QCoreApplication::quit sends this first).
        if (!applicationShouldTerminate()) {
            event->ignore();
            return true;
        }
        break;
    case QEvent::Show:
        // Sent before the window is mapped: the task-bar state goes with the mapping. A window
        // manager drops the state of a window it withdraws, so every showing needs it again.
        if (watched->isWidgetType() && isStudioWindowWidget(static_cast<QWidget*>(watched)))
            applyTaskbarVisibility(viewModel_->config());
        // Falls through so that a Show also schedules the visibility sync.
        [[fallthrough]];
    case QEvent::Hide:
    case QEvent::Close:
    case QEvent::WindowStateChange:
    case QEvent::WindowActivate:
    case QEvent::Expose:
        // Any top-level window (the HUD included) runs the whole test again, once per burst.
        if ((watched->isWidgetType() && static_cast<QWidget*>(watched)->isWindow()) || watched->isWindowType()) {
            if (!visibilitySyncPending_) {
                visibilitySyncPending_ = true;
                postGuarded([this] {
                    visibilitySyncPending_ = false;
                    syncStudioWindowVisibility();
                });
            }
        }
        break;
    case QEvent::Move:
        // Reacts only to the HUD panel's own moves; the position is read later, in the posted job.
        if (floatingHUDController_ && watched == floatingHUDController_->panel()) {
            postGuarded([this] {
                if (isTerminating_ || !viewModel_->isFloatingHUDVisible() || !floatingHUDController_) return;
                quil::QuilFloatingPanel* panel = floatingHUDController_->panel();
                if (!panel || !panel->isVisible()) return;
                // Placing the panel is no move of the user's: only a new place is stored.
                const QPoint origin = panel->pos();
                // placedHUDAt_ holds where showFloatingHUD put the panel. Example: placed at
                // (1588, 46), a Move reporting (1588, 46) returns here, while one at (600, 300) is
                // saved and becomes the new reference.
                if (placedHUDAt_ == origin) return;
                placedHUDAt_ = origin;
                viewModel_->saveFloatingHUDOrigin({double(origin.x()), double(origin.y())});
            });
        }
        break;
    default:
        break;
    }
    // Every event except a swallowed Quit is passed on.
    return QObject::eventFilter(watched, event);
}

QWidget* HiveloAppDelegate::studioWindow() {
    if (!qApp) return nullptr;
    // Scans every top-level widget on each call; the first match wins.
    for (QWidget* w : QApplication::topLevelWidgets())
        if (isStudioWindowWidget(w)) return w;
    return nullptr;
}

bool HiveloAppDelegate::isStudioWindowShown() {
    QWidget* w = studioWindow();
    // A missing, hidden or minimized window counts as not shown, without asking the window system.
    if (!w || !w->isVisible() || w->isMinimized()) return false;
    // A window the window system has unmapped or does not draw (covered, on another desktop) is
    // not exposed.
    QWindow* handle = w->windowHandle();
    return handle && handle->isExposed();
}

void HiveloAppDelegate::syncStudioWindowVisibility() {
    if (isTerminating_) return;
    viewModel_->setStudioWindowVisible(isStudioWindowShown());
}

void HiveloAppDelegate::registerGlobalHotkeys() {
    using quil::QuilHotkeyDescriptor;
    constexpr std::uint32_t mods = QuilHotkeyDescriptor::cmdOptionFlag;
    std::weak_ptr<int> alive = life_;
    // A combination another program holds is refused; the others still work.
    hotkeyManager_->registerHotkey({15, mods}, [] { openStudioWindow(); });
    hotkeyManager_->registerHotkey({46, mods}, [this, alive] {
        if (alive.lock()) viewModel_->runOffload(OffloadMode::gentleFreeze, RAMStudioViewModel::kSuiteGentleOffloadMB);
    });
    hotkeyManager_->registerHotkey({3, mods}, [this, alive] {
        if (alive.lock()) viewModel_->thawAllFrozenApps();
    });
    hotkeyManager_->registerHotkey({4, mods}, [this, alive] {
        if (alive.lock()) toggleFloatingHUD();
    });
}

void HiveloAppDelegate::registerDataChangedObserver() {
    std::weak_ptr<int> alive = life_;
    dataChangedObserver_ = viewModel_->services().commandBus->observeDataChanged(quil::QuilSuiteApp::hivelo,
                                                                                [this, alive] {
                                                                                    if (alive.lock()) handleDataChanged();
                                                                                });
}

// Trace: a notice at t=0 reloads at once and starts a 500 ms cool-down. Notices at 100 ms and 300
// ms only set dataChangedPending_. At 500 ms one more reload runs and starts a new cool-down, and
// with no further notices that one simply ends.
void HiveloAppDelegate::handleDataChanged() {
    if (isTerminating_) return;
    if (dataChangedCoolingDown_) {
        dataChangedPending_ = true;
        return;
    }
    runDataChangedReload();
}

void HiveloAppDelegate::runDataChangedReload() {
    dataChangedCoolingDown_ = true;
    RAMStudioViewModel& vm = *viewModel_;
    ProcessFreezeService& freezer = *vm.services().freezeService;
    // Disk state is reloaded before the records are read; a ProcessFreezeError from reading them
    // is logged, and the scan still refreshes.
    freezer.reloadFromDisk();
    try {
        vm.setFrozenRecords(freezer.frozenRecords());
    } catch (const ProcessFreezeError& error) {
        vm.services().logger->warn(error.description(), "freezer");
    }
    vm.refreshNow();
    postGuardedAfter(kDataChangedInterval, [this] {
        dataChangedCoolingDown_ = false;
        if (dataChangedPending_ && !isTerminating_) {
            dataChangedPending_ = false;
            runDataChangedReload();
        }
    });
}

// MARK: The floating HUD

std::optional<QRect> HiveloAppDelegate::resolvedHUDAnchorFrame(QSize size, std::optional<double> savedX,
                                                               std::optional<double> savedY,
                                                               const std::vector<QRect>& availableAreas,
                                                               std::optional<QRect> mainAvailableArea) {
    // The saved origin is used only when both coordinates are finite and under 1e7 in magnitude,
    // which keeps lround and the int cast in range, and only when the rectangle overlaps at least
    // one screen area.
    if (savedX && savedY && std::isfinite(*savedX) && std::isfinite(*savedY) && std::abs(*savedX) < 1e7 &&
        std::abs(*savedY) < 1e7) {
        const QRect saved(QPoint(int(std::lround(*savedX)), int(std::lround(*savedY))), size);
        for (const QRect& area : availableAreas)
            if (saved.intersects(area)) return saved;
    }
    // Falls back to the primary screen's area, then to the first listed one, and gives nullopt
    // when there are no screens at all.
    std::optional<QRect> area = mainAvailableArea;
    if (!area && !availableAreas.empty()) area = availableAreas.front();
    if (!area) return std::nullopt;
    // Qt's right() is the last pixel column; the panel's right edge sits 16 points in from the edge.
    const int x = area->x() + area->width() - size.width() - kHUDRightInset;
    // Example: an available area at (0, 32), 1920×1048, with the 316-wide HUD gives x = 1920 − 316
    // − 16 = 1588 and y = 32 + 14 = 46.
    const int y = area->y() + kHUDTopInset;
    return QRect(QPoint(x, y), size);
}

std::optional<QRect> HiveloAppDelegate::resolvedHUDAnchorFrame(QSize size) const {
    std::vector<QRect> areas;
    // Available geometry leaves out space the desktop reserves, such as panels, on each screen.
    for (QScreen* screen : QGuiApplication::screens()) areas.push_back(screen->availableGeometry());
    std::optional<QRect> main;
    if (QScreen* primary = QGuiApplication::primaryScreen()) main = primary->availableGeometry();
    const HiveloConfiguration& config = viewModel_->config();
    return resolvedHUDAnchorFrame(size, config.floatingHUDOriginX, config.floatingHUDOriginY, areas, main);
}

void HiveloAppDelegate::recordHUDHidden() {
    viewModel_->updateFloatingHUDState(false, std::nullopt, !isTerminating_);
}

void HiveloAppDelegate::showFloatingHUD(bool persist) {
    std::weak_ptr<int> alive = life_;
    // Created on the first show and reused afterwards; its dismiss callback records the HUD as
    // hidden.
    if (!floatingHUDController_) {
        floatingHUDController_ = std::make_unique<quil::QuilFloatingPanelController>(kHUDSize, false, [this, alive] {
            if (alive.lock()) recordHUDHidden();
        });
    }
    const std::optional<QRect> anchor = resolvedHUDAnchorFrame(kHUDSize);
    // The content comes through a callback; with no hudContent_ factory the callback returns null.
    floatingHUDController_->show(false, anchor, [this, alive]() -> QWidget* {
        auto onOpenStudio = [this, alive] {
            openStudioWindow();
            if (alive.lock()) viewModel_->setStudioWindowVisible(true);
        };
        auto onClose = [this, alive] {
            if (!alive.lock()) return;
            if (floatingHUDController_) floatingHUDController_->hide();
            recordHUDHidden();
        };
        if (hudContent_) return hudContent_(*viewModel_, onOpenStudio, onClose);
        return nullptr;
    });
    // Remembers where the panel actually landed, so the Move events from this placement are not
    // stored as the user's move.
    placedHUDAt_ = floatingHUDController_->panel() ? std::optional(floatingHUDController_->panel()->pos()) : std::nullopt;
    std::optional<ScreenPoint> origin;
    // The stored origin is the anchor computed here, which is either the saved place or the
    // default corner, and it stays empty when there is no screen.
    if (anchor) origin = ScreenPoint{double(anchor->x()), double(anchor->y())};
    // persist is false for the launch-time show in launchFollowUp and true for a toggle.
    viewModel_->updateFloatingHUDState(true, origin, persist);
    viewModel_->refreshNow();
}

void HiveloAppDelegate::toggleFloatingHUD() {
    // A visible HUD is hidden and recorded as such; in every other case it is shown and persisted.
    if (floatingHUDController_ && floatingHUDController_->isVisible()) {
        floatingHUDController_->hide();
        recordHUDHidden();
        return;
    }
    showFloatingHUD(true);
}

// MARK: The studio window

void HiveloAppDelegate::applyTaskbarVisibility(const HiveloConfiguration& config) {
    // X11 only: Wayland gives an application no say over the task bar.
    if (QWidget* studio = studioWindow()) quil::x11::setSkipTaskbar(*studio, config.hideDockIcon);
}

void HiveloAppDelegate::openStudioWindow() {
    // A window that is visible but not exposed, for instance covered, is only raised. The
    // notification that has HiveloApp show the window is posted only when no visible studio window
    // exists.
    if (isStudioWindowShown() || (studioWindow() && studioWindow()->isVisible())) {
        quil::QuilWindowActivation::bringStudioWindowToFront();
        return;
    }
    quil::QuilNotificationCenter::shared().post(quil::QuilWindowActivation::kReopenStudioWindowNotification);
    // A second raise 80 ms later, because HiveloApp shows the window from a queued call that runs
    // only after this post returns.
    QTimer::singleShot(kReopenRetryDelay, qApp, [] { quil::QuilWindowActivation::bringStudioWindowToFront(); });
}

}  // namespace hivelo
