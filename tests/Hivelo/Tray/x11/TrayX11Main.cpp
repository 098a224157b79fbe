// The tray item's tests on a private Xvfb with trayer as the tray host (no window manager). Without
// Xvfb or trayer every test skips and says why.
#include "TrayHost.h"
#include "X11TestSupport.h"

#include "Platform/testing/xvfb_server.h"

#include <QApplication>
#include <gtest/gtest.h>

#include <cstdlib>
#include <memory>

namespace x11test {
namespace {
const platform::testing::XvfbServer* server = nullptr;
}

bool haveServer() { return server && server->running(); }
std::string whyNoServer() { return server ? server->why() : "not started"; }

}  // namespace x11test

namespace traytest {
const TrayHost* trayHost = nullptr;
}

int main(int argc, char** argv) {
    testing::InitGoogleTest(&argc, argv);
    if (GTEST_FLAG_GET(list_tests)) return RUN_ALL_TESTS();

    platform::testing::XvfbServer server("1280x800x24");
    x11test::server = &server;
    ::unsetenv("WAYLAND_DISPLAY");
    if (server.running()) {
        ::setenv("DISPLAY", server.display().c_str(), 1);
        ::setenv("QT_QPA_PLATFORM", "xcb", 1);
    } else {
        ::setenv("QT_QPA_PLATFORM", "offscreen", 1);
    }
    ::setenv("QT_FONT_DPI", "96", 1);
    ::setenv("QT_SCALE_FACTOR", "1", 1);
    ::unsetenv("QT_SCREEN_SCALE_FACTORS");
    ::unsetenv("QT_AUTO_SCREEN_SCALE_FACTOR");
    int rc = 0;
    {
        QApplication app(argc, argv);
        std::unique_ptr<traytest::TrayHost> host;
        if (server.running()) host = std::make_unique<traytest::TrayHost>();
        traytest::trayHost = host.get();
        rc = RUN_ALL_TESTS();
        traytest::trayHost = nullptr;
    }
    x11test::server = nullptr;
    return rc;
}

// Qt's xcb platform talks to the session bus through libdbus, which keeps a buffer for the life of
// the process; it is not ours to free.
extern "C" const char* __lsan_default_suppressions() { return "leak:libdbus-1.so\n"; }
