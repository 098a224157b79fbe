/*
 * Starts trayer as a child process docked along the top of the X server's screen. It then waits
 * until Qt reports a system tray. If any step fails it records why in why_ and leaves running_
 * false. The destructor stops the child, if it is still running.
 */
#include "TrayHost.h"

#include "QuilKit/UI/x11/X11TestSupport.h"

#include "Platform/testing/xvfb_server.h"

#include <QSystemTrayIcon>

namespace traytest {

TrayHost::TrayHost() {
    // Looking on PATH first gives a clear reason instead of a start timeout.
    if (platform::testing::findProgramInPath("trayer").empty()) {
        why_ = "trayer is not installed (scripts/install-deps installs it)";
        return;
    }
    process_.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    // trayer's standard output is discarded; its error output is forwarded to the test's own
    // stderr.
    process_.setStandardOutputFile(QProcess::nullDevice());
    process_.start(QStringLiteral("trayer"),
                   {QStringLiteral("--edge"), QStringLiteral("top"), QStringLiteral("--align"), QStringLiteral("right"),
                    QStringLiteral("--widthtype"), QStringLiteral("request"), QStringLiteral("--height"),
                    QString::number(kPanelHeight), QStringLiteral("--transparent"), QStringLiteral("true"),
                    QStringLiteral("--alpha"), QStringLiteral("0"), QStringLiteral("--tint"),
                    QStringLiteral("0x202124"), QStringLiteral("--SetDockType"), QStringLiteral("true")});
    if (!process_.waitForStarted(5000)) {
        why_ = "trayer did not start";
        return;
    }
    // Only a tray that Qt can see within 8 seconds counts as running.
    running_ = x11test::waitUntil([] { return QSystemTrayIcon::isSystemTrayAvailable(); }, 8000);
    if (!running_) why_ = "trayer started but no system tray appeared";
}

TrayHost::~TrayHost() {
    if (process_.state() == QProcess::NotRunning) return;
    process_.terminate();
    // First asks trayer to exit; if it has not exited after 3 seconds, it is killed and given
    // another 3 seconds.
    if (!process_.waitForFinished(3000)) {
        process_.kill();
        process_.waitForFinished(3000);
    }
}

}  // namespace traytest
