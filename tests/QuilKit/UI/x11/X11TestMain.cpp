// The kit's tests that need a real X server.
#include "X11TestRunner.h"

int main(int argc, char** argv) { return x11test::runX11Tests(argc, argv); }
