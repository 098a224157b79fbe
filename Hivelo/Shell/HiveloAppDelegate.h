#pragma once
// The application's delegate: it owns the one view model and wires it to the desktop. At launch
// it installs the view model's callbacks, watches the mount table, the studio window and the
// HUD panel, registers the four global hot keys and listens for the suite's data-changed notice;
// 0.12 s later it brings back the HUD and shows the studio window, or keeps it hidden. A quit
// asks first while blocking work runs; the clean-up at exit makes sure nothing stays frozen.
//
// Everything here runs on the GUI thread, which is the view model's main actor.
#include "Hivelo/Shell/Tray/MenuBarRAMController.h"
#include "Hivelo/ViewModel/MainActorScheduler.h"
#include "Hivelo/ViewModel/RAMStudioViewModel.h"
#include "QuilKit/Suite/QuilSuiteCommandBus.h"
#include "QuilKit/Suite/QuilSuiteCommandEnvelope.h"
#include "QuilKit/UI/Chrome/QuilFloatingPanelController.h"
#include "QuilKit/UI/Desktop/QuilGlobalHotkeyManager.h"

#include <QObject>
#include <QPointer>
#include <QRect>

#include <chrono>
#include <functional>
#include <memory>
#include <optional>
#include <vector>

class QTimer;
class QWidget;

namespace platform {
class MountChangeWatch;
}

namespace hivelo {

// What the quit guard asks the user; the answer is true for "Cancel Task & Quit".
struct HiveloQuitAlert {
    std::string message;
    std::string informativeText;
    std::string keepRunningButton;
    std::string cancelAndQuitButton;

    bool operator==(const HiveloQuitAlert&) const = default;
};

class HiveloAppDelegate : public QObject {
    Q_OBJECT
public:
    static constexpr QSize kHUDSize{316, 142};
    // The HUD's default place: this far in from the right edge and down from the top of the
    // screen's available area.
    static constexpr int kHUDRightInset = 16;
    static constexpr int kHUDTopInset = 14;
    static constexpr std::chrono::milliseconds kLaunchFollowUpDelay{120};
    static constexpr std::chrono::milliseconds kReopenRetryDelay{80};
    // At most one reload of the frozen list and forced scan per this span, however many notices.
    static constexpr std::chrono::milliseconds kDataChangedInterval{500};
    // How long "Cancel Task & Quit" waits for the cancelled work to end before it quits anyway.
    static constexpr std::chrono::milliseconds kBlockingWorkQuitWait{10'000};
    // A pending command this close to now (either way) decides the launch.
    static constexpr double kPendingCommandMaxAgeSeconds = 25;

    // The HUD's content on the view model, with its open-studio and close actions.
    using HUDContentFactory =
        std::function<QWidget*(RAMStudioViewModel&, std::function<void()> onOpenStudio, std::function<void()> onClose)>;
    // Shows the quit alert modally; true when the user chose to cancel the work and quit.
    using QuitAlertPresenter = std::function<bool(const HiveloQuitAlert&)>;

    struct Options {
        // The view model's main actor (the Qt event loop in the application).
        std::shared_ptr<MainActorScheduler> scheduler;
        // The engine services (RAMStudioServices::make() in the application).
        std::shared_ptr<RAMStudioServices> services;
        // None: the hot keys of the current platform.
        std::unique_ptr<quil::QuilHotkeyBackend> hotkeyBackend;
        HUDContentFactory hudContent;
        // The tray popover's content; none: the popover opens empty.
        MenuBarRAMController::PopoverContentFactory trayPopoverContent;
        // None: a warning message box.
        QuitAlertPresenter presentQuitAlert;
    };

    // Creates the view model, which starts the engine. Nothing of the desktop is touched yet.
    explicit HiveloAppDelegate(Options options, QObject* parent = nullptr);
    ~HiveloAppDelegate() override;

    RAMStudioViewModel& viewModel() { return *viewModel_; }
    quil::QuilFloatingPanelController* floatingHUDController() const { return floatingHUDController_.get(); }
    quil::QuilGlobalHotkeyManager& hotkeyManager() { return *hotkeyManager_; }
    bool isTerminating() const { return isTerminating_; }

    // MARK: Launch and quit

    // The launch sequence; the window decision follows 0.12 s later.
    void applicationDidFinishLaunching();
    // A reopen request (a second launch): the studio window comes back. Always true.
    bool applicationShouldHandleReopen();
    // Whether the window decision of the launch keeps the studio window hidden: a fresh pending
    // command whose kind runs as an overlay, or else startMinimized.
    static bool launchKeepsWindowsHidden(bool startMinimized,
                                         const std::optional<quil::QuilSuiteCommandEnvelope>& pendingCommand);
    // The quit guard: true when the quit may go ahead now. With blocking work running it asks;
    // "Cancel Task & Quit" cancels all of it (the offload wave and the disk operations) and
    // quits once each has finished or undone what it made (or the wait ran out).
    bool applicationShouldTerminate();
    // The clean-up at exit; runs once, later calls do nothing.
    void applicationWillTerminate();
    // A termination request from the system (SIGTERM, SIGINT, SIGHUP, the session's logout): the
    // same clean-up as Quit, without asking; blocking work is cancelled and waited for as
    // "Cancel Task & Quit" does.
    void terminateForSystemRequest();
    static HiveloQuitAlert quitAlert(quil::QuilLanguage language);

    // Installs the guard on the application's Quit (the Quit item, Ctrl+Q) and the clean-up on
    // its end; the application calls it once its QApplication exists.
    void installQuitHandling();

    // MARK: Observers, hot keys and the HUD

    void registerVolumeObserver();
    void registerWindowVisibilityObservers();
    void registerGlobalHotkeys();
    void registerDataChangedObserver();
    void syncStudioWindowVisibility();
    void showFloatingHUD(bool persist);
    void toggleFloatingHUD();
    std::optional<QRect> resolvedHUDAnchorFrame(QSize size) const;
    // The anchor from the saved origin (the panel's top-left corner in desktop coordinates), the
    // screens' available areas and the main screen's: the saved place when it touches a screen,
    // else the top-right corner of the main screen (else the first); none without screens.
    static std::optional<QRect> resolvedHUDAnchorFrame(QSize size, std::optional<double> savedX,
                                                       std::optional<double> savedY,
                                                       const std::vector<QRect>& availableAreas,
                                                       std::optional<QRect> mainAvailableArea);
    // The data-changed handler: coalesced to one run per kDataChangedInterval.
    void handleDataChanged();

    // Brings the studio window forward, or has the application build it again (the reopen
    // notification) and brings it forward 80 ms later.
    static void openStudioWindow();
    // The top-level window that is the studio window; none when there is none.
    static QWidget* studioWindow();
    static bool isStudioWindowShown();

    // The "Dock icon" setting on Linux: with hideDockIcon the studio window stays out of the
    // task bar (X11; nothing on Wayland). At launch, on every configuration change and every
    // time the studio window is shown.
    void applyTaskbarVisibility(const HiveloConfiguration& config);

    // The tray's part of the launch: creating the tray controller and handing it the telemetry
    // and configuration updates.
    void installTrayController();

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    template <class F>
    void postGuarded(F job);
    template <class F>
    void postGuardedAfter(std::chrono::nanoseconds delay, F job);
    void launchFollowUp(bool hideWindows);
    void recordHUDHidden();
    void runDataChangedReload();
    void cancelBlockingWorkThenQuit();
    void finishQuitWhenBlockingWorkEnded();
    void quitNow();

    std::shared_ptr<MainActorScheduler> scheduler_;
    std::unique_ptr<RAMStudioViewModel> viewModel_;
    std::unique_ptr<quil::QuilFloatingPanelController> floatingHUDController_;
    std::unique_ptr<quil::QuilGlobalHotkeyManager> hotkeyManager_;
    std::unique_ptr<platform::MountChangeWatch> volumeObserver_;
    quil::QuilSuiteObservationToken dataChangedObserver_;
    bool windowObserversInstalled_ = false;
    bool isTerminating_ = false;
    bool cleanedUp_ = false;

    HUDContentFactory hudContent_;
    MenuBarRAMController::PopoverContentFactory trayPopoverContent_;
    QuitAlertPresenter presentQuitAlert_;
    // Ends before the view model it draws from.
    std::unique_ptr<MenuBarRAMController> trayController_;

    bool visibilitySyncPending_ = false;
    // Where the HUD was last placed or stored; a move elsewhere is the user's.
    std::optional<QPoint> placedHUDAt_;
    bool dataChangedCoolingDown_ = false;
    bool dataChangedPending_ = false;
    bool quitApproved_ = false;
    QPointer<QTimer> quitWaitTimer_;
    std::chrono::steady_clock::time_point quitWaitDeadline_;

    // Jobs posted to the scheduler run only while this lives.
    std::shared_ptr<int> life_ = std::make_shared<int>(0);
};

}  // namespace hivelo
