// The shell's suite runs headless with the kit's fixed metrics; the offscreen platform has one
// 800×600 screen and no global hot keys.
#include "QuilKit/UI/QuilUIPort.h"

#include <gtest/gtest.h>
#include <QApplication>

int main(int argc, char** argv) {
    quil::ui::pinOffscreenEnvironment();
    testing::InitGoogleTest(&argc, argv);
    QApplication app(argc, argv);
    return RUN_ALL_TESTS();
}
