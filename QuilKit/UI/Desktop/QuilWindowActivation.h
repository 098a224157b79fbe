#pragma once
// Bringing a suite program's studio window forward. The studio window is the top-level widget
// named kStudioObjectName ("studio") that is an ordinary window, not a panel (tool windows such as
// the HUD, pop-ups and the like are passed over).
//
// QuilAppActivationDelegate gives every program the same launch and reopen behaviour: a launch
// line in the log and the studio window brought forward shortly after start; a reopen (a second
// launch, see QuilAppInstance) brings it forward when the program shows windows, and otherwise
// posts kReopenStudioWindowNotification on QuilNotificationCenter::shared() so the program can
// build its studio window anew.
#include "QuilKit/Foundation/QuilAppVersion.h"
#include "QuilKit/Suite/QuilSuiteApp.h"

#include <QObject>
#include <QString>

#include <string>
#include <vector>

namespace quil {

// A top-level window as activation sees it.
class QuilActivationWindow {
public:
    virtual ~QuilActivationWindow() = default;
    virtual QString objectName() const = 0;
    // Tool windows, pop-ups, tooltips, splash screens: kinds that never become the main window.
    virtual bool isPanel() const = 0;
    virtual bool isMiniaturized() const = 0;
    virtual void deminiaturize() = 0;
    // Shows it, raises it and gives it the keyboard focus.
    virtual void makeKeyAndOrderFront() = 0;
};

// The program's top-level windows, in the order the toolkit lists them.
class QuilWindowList {
public:
    virtual ~QuilWindowList() = default;
    virtual std::vector<QuilActivationWindow*> windows() = 0;
    // Whether any top-level window is shown and not minimised.
    virtual bool hasVisibleWindows() = 0;

    // The QApplication's top-level widgets.
    static QuilWindowList& application();
};

struct QuilWindowActivation {
    QuilWindowActivation() = delete;

    static constexpr const char* kStudioObjectName = "studio";
    // The suite's own name for it, so sibling and window always agree.
    static constexpr const char* kReopenStudioWindowNotification = suiteApp::kActivationRequestNotification.data();

    // The first window named "studio" that is not a panel; none when there is no such window.
    static QuilActivationWindow* studioWindow(QuilWindowList& windows);
    // Restores the studio window when minimised, then raises and focuses it. False when there is none.
    static bool bringStudioWindowToFront(QuilWindowList& windows);
    static bool bringStudioWindowToFront();
};

class QuilAppActivationDelegate : public QObject {
    Q_OBJECT
public:
    static constexpr int kLaunchActivationDelayMilliseconds = 100;

    explicit QuilAppActivationDelegate(QuilWindowList& windows = QuilWindowList::application(), QObject* parent = nullptr);

    // Logs "<name> v<version> (<build>) launched (<system>)" at info in "lifecycle" and brings the
    // studio window forward 0.1 s later, once.
    void applicationDidFinishLaunching();
    // A reopen request. Always true.
    bool applicationShouldHandleReopen(bool hasVisibleWindows);
    bool applicationShouldHandleReopen();

    // The program's display name (Qt's application display name, which falls back to the
    // executable's name).
    static std::string applicationName();
    static std::string launchMessage(const std::string& name, const QuilAppVersion& version, const std::string& system);

private:
    QuilWindowList& windows_;
};

}  // namespace quil
