// The disk lab on a real X server: a private Xvfb with Qt on it at fixed metrics. Without Xvfb
// every test skips.
#include "X11TestRunner.h"

int main(int argc, char** argv) { return x11test::runX11Tests(argc, argv); }
