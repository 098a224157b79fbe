/*
 * Wraps the xdotool program and two event-pumping loops for the X11 tests. xdotool runs as a child
 * process with a ten-second limit, waitUntil polls a condition while Qt handles events, and settle
 * pumps events for a fixed time.
 */
#include "X11TestSupport.h"

#include "Platform/testing/xvfb_server.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QProcess>

namespace x11test {

bool haveXdotool() { return !platform::testing::findProgramInPath("xdotool").empty(); }

bool xdotool(const QStringList& arguments) {
    if (!haveXdotool()) return false;
    QProcess process;
    process.start(QStringLiteral("xdotool"), arguments);
    // A hung xdotool is killed and reaped so it never outlives the call, and that counts as
    // failure.
    if (!process.waitForFinished(10000)) {
        process.kill();
        process.waitForFinished();
        return false;
    }
    return process.exitStatus() == QProcess::NormalExit && process.exitCode() == 0;
}

bool waitUntil(const std::function<bool()>& done, int milliseconds) {
    QElapsedTimer timer;
    timer.start();
    while (!done() && timer.elapsed() < milliseconds) QApplication::processEvents(QEventLoop::AllEvents, 20);
    return done();
}

void settle(int milliseconds) {
    QElapsedTimer timer;
    timer.start();
    while (timer.elapsed() < milliseconds) QApplication::processEvents(QEventLoop::AllEvents, 10);
}

}  // namespace x11test
