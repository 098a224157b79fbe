#pragma once
// The main of every test program that needs a real X server: a private Xvfb (no window manager,
// no compositor) with Qt on it at fixed metrics. Without Xvfb, Qt runs offscreen and every test
// skips.
#include <functional>

namespace x11test {

// Starts the server, then runs `runAll` (RUN_ALL_TESTS when none) inside the QApplication.
int runX11Tests(int argc, char** argv, const std::function<int()>& runAll = {});

}  // namespace x11test
