// The tray item's tests on a private Xvfb with trayer as the tray host (no window manager). Without
// Xvfb or trayer every test skips and says why. Started with the variable of
// TrayStatusNotifierHost.h set, the program is the child that publishes the item over D-Bus instead.
#include "TrayHost.h"
#include "TrayStatusNotifierHost.h"
#include "QuilKit/UI/x11/X11TestRunner.h"
#include "QuilKit/UI/x11/X11TestSupport.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <memory>

namespace traytest {
const TrayHost* trayHost = nullptr;
}

int main(int argc, char** argv) {
    if (const char* folder = std::getenv(traytest::kStatusNotifierProbeVariable)) {
        const QString out = QString::fromLocal8Bit(folder);
        return x11test::runX11Tests(argc, argv, [out] {
            return x11test::haveServer() ? traytest::publishOnStatusNotifierHost(out) : 2;
        });
    }
    return x11test::runX11Tests(argc, argv, [] {
        std::unique_ptr<traytest::TrayHost> host;
        if (x11test::haveServer()) host = std::make_unique<traytest::TrayHost>();
        traytest::trayHost = host.get();
        const int rc = RUN_ALL_TESTS();
        traytest::trayHost = nullptr;
        return rc;
    });
}
