#pragma once
// A tray host on the test's X server: trayer (an XEmbed system tray) along the top edge, with a
// dark panel. Started by the test and ended by it; without trayer, running() is false and why()
// says so.
#include <QProcess>

#include <string>

namespace traytest {

class TrayHost {
public:
    // Call with the QApplication running on the X server.
    TrayHost();
    ~TrayHost();
    TrayHost(const TrayHost&) = delete;
    TrayHost& operator=(const TrayHost&) = delete;

    bool running() const { return running_; }
    const std::string& why() const { return why_; }

    static constexpr int kPanelHeight = 24;

private:
    QProcess process_;
    bool running_ = false;
    std::string why_;
};

}  // namespace traytest
