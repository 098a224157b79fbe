#pragma once
// The application's tray item: shown or removed as the settings say, its picture redrawn from a
// sample only when a drawn value changes, a one-line tooltip with the live figures on every tick,
// the popover on a left click and the quick menu on a right click (or a Ctrl-click).
//
// The application creates one controller after launch and keeps it for the life of the process,
// calls syncWithConfiguration() once then and on every saved settings change, and
// renderStatusItem() after every sample tick. Everything runs on the GUI thread.
//
// The popover is a frameless popup window of kPopoverSize placed beside the item when the tray
// host reports where the item is, else near the pointer; like every popup it closes on a click
// anywhere outside it. Its content is made afresh by the factory at each opening and dropped at
// each closing, so a closed popover keeps no view observing the view model.
//
// Without a tray host the application says so once (log and toast) and stays usable through the
// studio window, the HUD and the hot keys; the item appears when a host starts later.
#include "Hivelo/Shell/Tray/TrayPanelAppearance.h"

#include "Hivelo/ViewModel/RAMStudioViewModel.h"

#include <QElapsedTimer>
#include <QObject>
#include <QPointer>
#include <QSize>
#include <QSystemTrayIcon>

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

class QMenu;
class QWidget;

namespace hivelo {

class TrayPopoverWindow;

class MenuBarRAMController final : public QObject {
    Q_OBJECT

public:
    // Builds the popover's content inside `parent`; `onOpenStudio` closes the popover and asks for
    // the studio window.
    using PopoverContentFactory = std::function<QWidget*(std::function<void()> onOpenStudio, QWidget* parent)>;

    struct Hooks {
        // Brings the studio window to the front.
        std::function<void()> openStudio;
        // Shows or hides the floating HUD.
        std::function<void()> toggleHUD;
        // Asks the application to quit (its quit guard and exit cleanup run there). None: the
        // event loop is asked to quit.
        std::function<void()> quit;
        // None: the popover opens empty.
        PopoverContentFactory makePopoverContent;
        // The panel the item sits on, asked at every render. None: TrayPanelAppearance::current.
        std::function<TrayPanelAppearance(const QRect& itemGeometry)> panelAppearance;
    };

    static constexpr QSize kPopoverSize{412, 590};
    // A click on the item that closed the popover as an outside click reopens nothing.
    static constexpr int kReopenGuardMilliseconds = 350;
    // Row 2's renderer threshold and the quick offload's target.
    static constexpr std::int64_t kFreezeTabsMinimumMB = 150;
    static constexpr std::int64_t kQuickOffloadTargetMB = 1024;

    MenuBarRAMController(RAMStudioViewModel& viewModel, Hooks hooks, QObject* parent = nullptr);
    ~MenuBarRAMController() override;
    MenuBarRAMController(const MenuBarRAMController&) = delete;
    MenuBarRAMController& operator=(const MenuBarRAMController&) = delete;

    // Shows or removes the item as the settings say and draws it at once.
    void syncWithConfiguration();
    // After each sample tick. The history is accepted and not read.
    void renderStatusItem(const VirtualMemorySnapshot& snapshot, const std::vector<MemoryHistoryPoint>& history,
                          const HiveloConfiguration& config);

    // The item's clicks: a right click or a Ctrl-click closes the popover and opens the quick
    // menu; a left click opens or closes the popover.
    void handleStatusItemActivation(QSystemTrayIcon::ActivationReason reason);
    void togglePopover();
    void closePopover();
    // Builds the quick menu fresh and opens it at the item (or the pointer); it is deleted when
    // it closes.
    void showQuickContextMenu();
    // The quick menu as it would open now, owned by the caller.
    std::unique_ptr<QMenu> buildQuickContextMenu();

    // The quick menu's rows.
    void menuQuickOffload();
    void menuFreezeIdleTabs();
    void menuPrepareHeavyWork();
    void menuThawAll();
    void menuToggleHUD();
    void menuOpenStudio();
    void menuSuiteVarnokFrozen();
    void menuSuiteCrosshair();
    void menuSuiteTelmarHUD();
    void menuQuit();

    // "Hivelo • RAM 63% (10.82 GB / 17.18 GB) • Swap 1.20 GB • zswap/zram 2.41 GB (3.4×)", and
    // " • GPU 1.05 GB" with GPU memory in use. The same in every language.
    static std::string buildTooltip(const VirtualMemorySnapshot& snapshot);

    // The item while it is shown; none while hidden.
    QSystemTrayIcon* statusItem() const { return statusItem_.get(); }
    QWidget* popoverWindow() const;
    bool isPopoverShown() const;

private:
    struct TrayRenderKey {
        std::int64_t ramPctRounded = 0;
        std::int64_t swapTenthGB = 0;
        MemoryPressureLevel pressureLevel = MemoryPressureLevel::normal;
        RAMTrayDisplayStyle trayStyle = RAMTrayDisplayStyle::stackedDual;
        bool useSemanticColors = false;
        bool isDarkMenuBar = false;

        bool operator==(const TrayRenderKey&) const = default;
    };

    void createStatusItem();
    void removeStatusItem();
    void ensurePopoverContent();
    void popoverDidClose();
    TrayPanelAppearance panelAppearance() const;
    QPoint popoverPosition() const;
    void sendSuiteCommand(quil::QuilSuiteCommandKind kind, quil::QuilSuiteApp to);

    RAMStudioViewModel& viewModel_;
    Hooks hooks_;
    std::unique_ptr<QSystemTrayIcon> statusItem_;
    std::unique_ptr<TrayPopoverWindow> popover_;
    QPointer<QWidget> popoverContent_;
    std::optional<TrayRenderKey> lastRenderKey_;
    // When the popover last closed on its own (an outside click), to tell that click apart.
    QElapsedTimer popoverSelfClosedAt_;
    bool closingPopover_ = false;
    bool destroying_ = false;
    bool reportedNoTrayHost_ = false;
};

}  // namespace hivelo
