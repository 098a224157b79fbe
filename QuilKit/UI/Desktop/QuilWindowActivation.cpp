/*
 * Adapts Qt top-level widgets to the activation interfaces and implements launch and reopen over
 * them. ApplicationWindows wraps each QApplication top-level widget in a WidgetWindow.
 * QuilWindowActivation picks the studio window from that list and restores, raises and focuses it.
 * QuilAppActivationDelegate logs the launch and schedules that activation once. On reopen it
 * either activates the studio window or posts the reopen notification.
 */
#include "QuilKit/UI/Desktop/QuilWindowActivation.h"

#include "QuilKit/Foundation/QuilAppLogger.h"
#include "QuilKit/Foundation/QuilNotificationCenter.h"
#include "platform/os_info.h"

#include <QApplication>
#include <QTimer>
#include <QWidget>

#include <memory>

namespace quil {
namespace {

class WidgetWindow final : public QuilActivationWindow {
public:
    explicit WidgetWindow(QWidget* w) : w_(w) {}
    QString objectName() const override { return w_->objectName(); }
    bool isPanel() const override {
        const Qt::WindowType type = w_->windowType();
        // Only plain windows and dialogs count as main windows. Qt::Tool, Qt::Popup, Qt::ToolTip
        // and every other type are panels.
        return type != Qt::Window && type != Qt::Dialog;
    }
    bool isMiniaturized() const override { return w_->isMinimized(); }
    // Clears only the minimised bit, so a maximised window comes back maximised.
    void deminiaturize() override { w_->setWindowState(w_->windowState() & ~Qt::WindowMinimized); }
    void makeKeyAndOrderFront() override {
        w_->show();
        w_->raise();
        w_->activateWindow();
    }

private:
    QWidget* w_;
};

class ApplicationWindows final : public QuilWindowList {
public:
    std::vector<QuilActivationWindow*> windows() override {
        // The wrappers are rebuilt on each call, so pointers from an earlier call are no longer
        // valid. Callers must use the list before asking again.
        current_.clear();
        std::vector<QuilActivationWindow*> list;
        for (QWidget* w : QApplication::topLevelWidgets()) {
            current_.push_back(std::make_unique<WidgetWindow>(w));
            list.push_back(current_.back().get());
        }
        return list;
    }
    bool hasVisibleWindows() override {
        for (QWidget* w : QApplication::topLevelWidgets())
            if (w->isVisible() && !w->isMinimized()) return true;
        return false;
    }

private:
    std::vector<std::unique_ptr<WidgetWindow>> current_;
};

}  // namespace

QuilWindowList& QuilWindowList::application() {
    static ApplicationWindows windows;
    return windows;
}

QuilActivationWindow* QuilWindowActivation::studioWindow(QuilWindowList& windows) {
    for (QuilActivationWindow* w : windows.windows())
        if (w && !w->isPanel() && w->objectName() == QLatin1String(kStudioObjectName)) return w;
    return nullptr;
}

bool QuilWindowActivation::bringStudioWindowToFront(QuilWindowList& windows) {
    QuilActivationWindow* studio = studioWindow(windows);
    if (!studio) return false;
    if (studio->isMiniaturized()) studio->deminiaturize();
    studio->makeKeyAndOrderFront();
    return true;
}

bool QuilWindowActivation::bringStudioWindowToFront() { return bringStudioWindowToFront(QuilWindowList::application()); }

QuilAppActivationDelegate::QuilAppActivationDelegate(QuilWindowList& windows, QObject* parent)
    : QObject(parent), windows_(windows) {}

std::string QuilAppActivationDelegate::applicationName() {
    return QGuiApplication::applicationDisplayName().toStdString();
}

std::string QuilAppActivationDelegate::launchMessage(const std::string& name, const QuilAppVersion& version,
                                                     const std::string& system) {
    // E.g. "Hivelo", version 2.1, build 210 and "Linux" give "Hivelo v2.1 (210) launched (Linux)".
    return name + " v" + version.shortVersion + " (" + version.buildNumber + ") launched (" + system + ")";
}

void QuilAppActivationDelegate::applicationDidFinishLaunching() {
    const std::string name = applicationName();
    const auto version = QuilAppVersion::current(QuilBundleInfo::mainBundle(), "1.0.0", "100");
    QuilAppLogger::shared(name).info(launchMessage(name, version, platform::osDescription()), "lifecycle");
    // With the delegate as context, the timer does not fire once the delegate is destroyed.
    QTimer::singleShot(kLaunchActivationDelayMilliseconds, this,
                       [this] { QuilWindowActivation::bringStudioWindowToFront(windows_); });
}

// With no visible windows, the studio window is not looked for and the notification is posted
// straight away. Otherwise it is posted only when there is no studio window to bring forward.
bool QuilAppActivationDelegate::applicationShouldHandleReopen(bool hasVisibleWindows) {
    // Where the studio window is gone while another window (the HUD) shows, the program is asked
    // to build it anew rather than doing nothing.
    if (!hasVisibleWindows || !QuilWindowActivation::bringStudioWindowToFront(windows_))
        QuilNotificationCenter::shared().post(QuilWindowActivation::kReopenStudioWindowNotification);
    return true;
}

bool QuilAppActivationDelegate::applicationShouldHandleReopen() {
    return applicationShouldHandleReopen(windows_.hasVisibleWindows());
}

}  // namespace quil
