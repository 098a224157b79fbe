// The widget suites run headless with the kit's fixed metrics, whatever the calling environment
// says, so layouts, text widths and pixel probes are the same on every machine; the wheel is
// guarded as in the application. (The offscreen platform has one 800×600 screen and no global hot
// keys.)
#include "QuilKit/UI/Look/QuilUIPort.h"
#include "QuilKit/UI/Look/QuilWheelGuard.h"

#include <QApplication>
#include <gtest/gtest.h>

int main(int argc, char** argv) {
    quil::ui::pinOffscreenEnvironment();
    testing::InitGoogleTest(&argc, argv);
    QApplication app(argc, argv);
    quil::ui::installWheelGuard(app);
    return RUN_ALL_TESTS();
}
