// The tray item's suite runs headless with the kit's fixed metrics, so widths and pixel probes
// are the same on every machine.
#include "QuilKit/UI/QuilUIPort.h"

#include <gtest/gtest.h>
#include <QApplication>

int main(int argc, char** argv) {
    quil::ui::pinOffscreenEnvironment();
    testing::InitGoogleTest(&argc, argv);
    QApplication app(argc, argv);
    return RUN_ALL_TESTS();
}
