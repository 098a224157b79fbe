// The screens' tests on a private Xvfb (no window manager) with Qt on it at fixed metrics.
// Without Xvfb every test skips.
#include "QuilKit/UI/x11/X11TestRunner.h"

int main(int argc, char** argv) { return x11test::runX11Tests(argc, argv); }
