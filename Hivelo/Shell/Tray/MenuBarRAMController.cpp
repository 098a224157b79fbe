/*
 * Keeps the tray item in step with the settings and the sampled memory figures, and routes its
 * clicks to the popover or the quick menu. syncWithConfiguration and renderStatusItem both create
 * or remove the item from config.showMenuBarItem, then draw it through RAMTrayBitmapRenderer,
 * redrawing only when a TrayRenderKey of the drawn values changes. Clicks arrive through
 * handleStatusItemActivation. The popover window is built once in the constructor, and at each
 * opening it gets content from the hooks' factory, which popoverDidClose drops again. Three flags
 * coordinate closing: closingPopover_ marks closes the controller makes, popoverSelfClosedAt_
 * times closes from outside clicks, and destroying_ silences the close callback during
 * destruction.
 */
#include "Hivelo/Shell/Tray/MenuBarRAMController.h"

#include "Hivelo/Shell/Tray/RAMTrayBitmapRenderer.h"
#include "Hivelo/Shell/Tray/TrayPopoverPlacement.h"
#include "Hivelo/Shell/Tray/TrayPopoverWindow.h"

#include "QuilKit/Foundation/QuilByteFormatter.h"

#include <fmt/format.h>

#include <QCoreApplication>
#include <QCursor>
#include <QGuiApplication>
#include <QScreen>
#include <QWidget>

#include <cmath>
#include <utility>

namespace hivelo {

// The popover window lives as long as the controller and only its content comes and goes; its
// close callback is wired to popoverDidClose here.
MenuBarRAMController::MenuBarRAMController(RAMStudioViewModel& viewModel, Hooks hooks, QObject* parent)
    : QObject(parent),
      viewModel_(viewModel),
      hooks_(std::move(hooks)),
      popover_(std::make_unique<TrayPopoverWindow>(kPopoverSize, [this] { popoverDidClose(); })) {}

// The flag is set before the reset because destroying the window may run the close callback, and
// during unique_ptr::reset popover_ already holds null, so popoverDidClose must return before
// touching popover_ or the view model.
MenuBarRAMController::~MenuBarRAMController() {
    // The view model may be going too: the window closes without touching it.
    destroying_ = true;
    popover_.reset();
}

QWidget* MenuBarRAMController::popoverWindow() const { return popover_.get(); }

bool MenuBarRAMController::isPopoverShown() const { return popover_->isVisible(); }

// MARK: The item

void MenuBarRAMController::createStatusItem() {
    // The warning and toast are given at most once per controller, since reportedNoTrayHost_ is
    // never cleared; the item is still created below either way.
    if (!QSystemTrayIcon::isSystemTrayAvailable() && !reportedNoTrayHost_) {
        reportedNoTrayHost_ = true;
        viewModel_.services().logger->warn(
            "No system tray host is running; the tray item stays hidden until one starts", "tray");
        viewModel_.showToast(viewModel_.t("No system tray found: use the studio window, the HUD and the hot keys.",
                                          "Sistem tepsisi bulunamadı: stüdyo penceresini, HUD'ı ve kısayol "
                                          "tuşlarını kullanın."),
                             false);
    }
    // Replacing the item drops any earlier one, and the activation signal is connected anew for
    // the new instance.
    statusItem_ = std::make_unique<QSystemTrayIcon>();
    connect(statusItem_.get(), &QSystemTrayIcon::activated, this,
            [this](QSystemTrayIcon::ActivationReason reason) { handleStatusItemActivation(reason); });
    // A new item has no picture yet: the next render draws, and shows it.
    lastRenderKey_.reset();
}

void MenuBarRAMController::removeStatusItem() {
    // The popover is closed first, so that none stays open and the view model's popover flag is
    // not left set once there is no item to anchor it.
    closePopover();
    if (statusItem_) {
        statusItem_->hide();
        statusItem_.reset();
    }
}

void MenuBarRAMController::syncWithConfiguration() {
    // Turning the setting off removes the item entirely rather than hiding it, so statusItem()
    // returns null afterwards.
    if (!viewModel_.config().showMenuBarItem) {
        removeStatusItem();
        return;
    }
    if (!statusItem_) createStatusItem();
    // Clearing the key forces a redraw even when the rounded figures are unchanged, so every saved
    // settings change repaints at once.
    lastRenderKey_.reset();
    renderStatusItem(viewModel_.snapshot(), viewModel_.history(), viewModel_.config());
}

TrayPanelAppearance MenuBarRAMController::panelAppearance() const {
    const QRect geometry = statusItem_ ? statusItem_->geometry() : QRect();
    // A host-supplied hook overrides the default; both receive an empty QRect when there is no
    // item.
    return hooks_.panelAppearance ? hooks_.panelAppearance(geometry) : TrayPanelAppearance::current(geometry);
}

void MenuBarRAMController::renderStatusItem(const VirtualMemorySnapshot& snapshot,
                                            const std::vector<MemoryHistoryPoint>& /*history*/,
                                            const HiveloConfiguration& config) {
    if (!config.showMenuBarItem) {
        removeStatusItem();
        return;
    }
    if (!statusItem_) createStatusItem();
    if (!statusItem_) return;

    const TrayPanelAppearance appearance = panelAppearance();
    // Swap is keyed in tenths of a gigabyte of 1e9 bytes, e.g. 1,230,000,000 bytes gives 12.3,
    // rounded to 12; it takes 1.25 GB or more (12.5 rounds to 13) to change the key.
    const auto swapTenthGB = static_cast<std::int64_t>(std::llround(static_cast<double>(snapshot.swapUsedBytes) / 1e8));
    // Whole percent, e.g. 62.6 gives 63, so sub-percent jitter causes no redraw.
    const auto ramPctRounded = static_cast<std::int64_t>(std::llround(snapshot.usedPercent()));

    // The tooltip is set on every tick, before the key check, so its exact figures stay live even
    // when the picture is reused.
    statusItem_->setToolTip(QString::fromStdString(buildTooltip(snapshot)));

    const TrayRenderKey key{ramPctRounded,        swapTenthGB,
                            snapshot.pressureLevel, config.trayStyle,
                            config.useSemanticTrayColors, appearance.isDark};
    // Identical key: the current icon already shows these rounded values, so drawing is skipped.
    if (lastRenderKey_ && *lastRenderKey_ == key) return;
    lastRenderKey_ = key;
    const RAMTrayImage image = RAMTrayBitmapRenderer::render(snapshot, config, appearance.isDark);
    // Only template (single-colour) images are tinted, with the panel's text colour;
    // semantic-colour images keep their own colours.
    statusItem_->setIcon(image.toIcon(image.isTemplate() ? std::optional<QColor>(appearance.textColor) : std::nullopt));
    // A freshly created item is hidden until this first picture is set.
    if (!statusItem_->isVisible()) statusItem_->show();
}

std::string MenuBarRAMController::buildTooltip(const VirtualMemorySnapshot& snapshot) {
    using quil::QuilByteFormatter;
    std::string tooltip = "Hivelo \u2022 " +
                          fmt::format("RAM {:.0f}% ({} / {})", snapshot.usedPercent(),
                                      QuilByteFormatter::format(snapshot.usedBytes),
                                      QuilByteFormatter::format(snapshot.totalPhysicalBytes)) +
                          " \u2022 Swap " + QuilByteFormatter::format(snapshot.swapUsedBytes) + " \u2022 " +
                          fmt::format("zswap/zram {} ({:.1f}\u00D7)", QuilByteFormatter::format(snapshot.compressedBytes),
                                      snapshot.compressionRatio());
    // The GPU part is appended only when the snapshot carries unified GPU data with a positive
    // in-use figure.
    if (snapshot.unifiedGPU && snapshot.unifiedGPU->inUseSystemBytes > 0) {
        tooltip += " \u2022 GPU " + QuilByteFormatter::format(snapshot.unifiedGPU->inUseSystemBytes);
    }
    return tooltip;
}

// MARK: Clicks and the popover

void MenuBarRAMController::handleStatusItemActivation(QSystemTrayIcon::ActivationReason reason) {
    // The keyboard state is queried at the moment of the activation, so a plain left click with
    // Ctrl held counts as a context request.
    const bool controlClick = reason == QSystemTrayIcon::Trigger &&
                              QGuiApplication::queryKeyboardModifiers().testFlag(Qt::ControlModifier);
    if (reason == QSystemTrayIcon::Context || controlClick) {
        closePopover();
        showQuickContextMenu();
        return;
    }
    // Any activation other than Trigger or Context, such as a double or middle click, is ignored.
    if (reason != QSystemTrayIcon::Trigger) return;
    // The press that closed the popover as an outside click was on the item: that click closes.
    if (popoverSelfClosedAt_.isValid() && popoverSelfClosedAt_.elapsed() < kReopenGuardMilliseconds) {
        popoverSelfClosedAt_.invalidate();
        return;
    }
    togglePopover();
}

void MenuBarRAMController::togglePopover() {
    if (popover_->isVisible()) {
        closePopover();
        return;
    }
    // Content is built and the view model told before the window is moved and shown, so it appears
    // already filled and in place.
    ensurePopoverContent();
    viewModel_.setPopoverVisible(true);
    popover_->move(popoverPosition());
    popover_->show();
    popover_->raise();
    popover_->activateWindow();
}

QPoint MenuBarRAMController::popoverPosition() const {
    std::optional<QRect> itemGeometry;
    // An invalid geometry, when the host does not report where the item is, is treated as no item,
    // and placement falls back to the pointer.
    if (statusItem_ && statusItem_->geometry().isValid()) itemGeometry = statusItem_->geometry();
    const QPoint pointer = QCursor::pos();
    QScreen* screen = QGuiApplication::screenAt(itemGeometry ? itemGeometry->center() : pointer);
    if (!screen) screen = QGuiApplication::primaryScreen();
    // Without any screen, a rectangle of the popover's own size at the origin is used as the
    // available area.
    const QRect available = screen ? screen->availableGeometry() : QRect(QPoint(0, 0), kPopoverSize);
    return trayPopoverPosition(kPopoverSize, itemGeometry, pointer, available);
}

void MenuBarRAMController::ensurePopoverContent() {
    // Content is made only when none exists and a factory is given; popoverDidClose clears it, so
    // each opening builds it anew.
    if (popover_->content() || !hooks_.makePopoverContent) return;
    // The callback lives in the content and may fire after the controller is gone; the QPointer
    // turns such a call into a no-op.
    QPointer<MenuBarRAMController> weak(this);
    auto onOpenStudio = [weak] {
        if (!weak) return;
        weak->closePopover();
        if (weak->hooks_.openStudio) weak->hooks_.openStudio();
    };
    popover_->setContent(hooks_.makePopoverContent(std::move(onOpenStudio), popover_.get()));
}

void MenuBarRAMController::closePopover() {
    // The flag brackets the hide so that a close callback running inside it is known to be the
    // controller's own and does not start the reopen guard.
    closingPopover_ = true;
    if (popover_->isVisible()) popover_->hide();
    closingPopover_ = false;
    // The view model is written only when its flag differs, so repeated closes cause no redundant
    // updates.
    if (viewModel_.isPopoverVisible()) viewModel_.setIsPopoverVisible(false);
}

void MenuBarRAMController::popoverDidClose() {
    if (destroying_) return;
    // Only closes the controller did not start, i.e. from outside clicks, start the reopen-guard
    // timer.
    if (!closingPopover_) popoverSelfClosedAt_.start();
    if (viewModel_.isPopoverVisible()) viewModel_.setIsPopoverVisible(false);
    // Dropping the content leaves a closed popover with no view observing the view model.
    popover_->clearContent();
}

}  // namespace hivelo
