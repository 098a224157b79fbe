// The shell's tests on a real X server: a private Xvfb (no window manager, no compositor) with Qt
// on it at fixed metrics, and its display handed to the programs the tests start. Without Xvfb
// every test skips.
#include "QuilKit/UI/x11/X11TestRunner.h"

int main(int argc, char** argv) { return x11test::runX11Tests(argc, argv); }
