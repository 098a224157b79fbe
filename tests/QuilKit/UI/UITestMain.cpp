// The widget suite runs headless with fixed metrics, whatever the calling environment says, so
// pixel probes and text widths are the same on every machine.
#include "QuilKit/UI/QuilUIPort.h"

#include <QApplication>
#include <gtest/gtest.h>

int main(int argc, char** argv) {
    quil::ui::pinOffscreenEnvironment();
    testing::InitGoogleTest(&argc, argv);
    QApplication app(argc, argv);
    return RUN_ALL_TESTS();
}
