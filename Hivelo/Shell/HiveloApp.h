#pragma once
// The application: its delegate, the one studio window and the command menu. The studio window
// is built once and kept for the life of the process (closing it only hides it); its content
// comes from a factory. The reopen notification (a second launch, the tray, the HUD, a hot key)
// shows it again and brings it forward.
#include "Hivelo/Shell/HiveloAppDelegate.h"
#include "QuilKit/Foundation/QuilNotificationCenter.h"
#include "QuilKit/UI/Chrome/QuilAppMenuController.h"

#include <QMainWindow>
#include <QPointer>

#include <functional>
#include <memory>

namespace hivelo {

class HiveloApp : public QObject {
    Q_OBJECT
public:
    static constexpr const char* kStudioWindowTitle = "Hivelo \u2014 by Nivaro";
    static constexpr QSize kDefaultSize{1220, 780};
    static constexpr QSize kMinimumContentSize{860, 620};

    // The studio window's content on the view model.
    using StudioContentFactory = std::function<QWidget*(RAMStudioViewModel&)>;

    // Builds the studio window (not shown: the delegate's launch decides) with its menu bar,
    // installs the reopen handler and the delegate's quit handling. Needs a QApplication.
    HiveloApp(HiveloAppDelegate& delegate, StudioContentFactory content, QObject* parent = nullptr);
    ~HiveloApp() override;

    QMainWindow* studioWindow() const { return window_; }
    quil::QuilAppMenuController& menuController() { return *menu_; }

    // The command menu "Hivelo": five items, a divider after the third.
    std::vector<quil::QuilMenuElement> commandMenuItems();

    // Shows the studio window again (building its content anew when it was closed) and brings
    // it forward; the view model learns it is visible.
    void reopenStudioWindow();

private:
    void exportHistoryCSV();

    HiveloAppDelegate& delegate_;
    StudioContentFactory content_;
    QPointer<QMainWindow> window_;
    std::unique_ptr<quil::QuilAppMenuController> menu_;
    quil::QuilNotificationCenter::Token reopenToken_ = 0;
};

}  // namespace hivelo
