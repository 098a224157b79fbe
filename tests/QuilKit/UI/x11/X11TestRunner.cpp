#include "X11TestRunner.h"

#include "X11TestSupport.h"

#include "Platform/testing/xvfb_server.h"

#include <QApplication>
#include <gtest/gtest.h>

#include <cstdlib>

namespace x11test {
namespace {
const platform::testing::XvfbServer* server = nullptr;
}

bool haveServer() { return server && server->running(); }
std::string whyNoServer() { return server ? server->why() : "not started"; }

int runX11Tests(int argc, char** argv, const std::function<int()>& runAll) {
    testing::InitGoogleTest(&argc, argv);
    if (GTEST_FLAG_GET(list_tests)) return RUN_ALL_TESTS();

    platform::testing::XvfbServer xvfb("1280x800x24");
    server = &xvfb;
    ::unsetenv("WAYLAND_DISPLAY");
    if (xvfb.running()) {
        ::setenv("DISPLAY", xvfb.display().c_str(), 1);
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
        rc = runAll ? runAll() : RUN_ALL_TESTS();
    }
    server = nullptr;
    return rc;
}

}  // namespace x11test

// Qt's xcb platform talks to the session bus through libdbus, which keeps a buffer for the life of
// the process; it is not ours to free.
extern "C" const char* __lsan_default_suppressions() { return "leak:libdbus-1.so\n"; }
