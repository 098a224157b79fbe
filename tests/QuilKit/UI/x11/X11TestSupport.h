#pragma once
// What the X11 tests share: whether their Xvfb runs, and xdotool to type and click on it.
#include <QStringList>

#include <functional>
#include <string>

namespace x11test {

bool haveServer();
std::string whyNoServer();

// Runs xdotool with the arguments; false when it is missing or fails.
bool xdotool(const QStringList& arguments);
bool haveXdotool();

// Processes events until `done` holds or `milliseconds` pass; returns `done()`.
bool waitUntil(const std::function<bool()>& done, int milliseconds = 3000);
// Lets the server and Qt catch up for a while.
void settle(int milliseconds = 150);

}  // namespace x11test

#define REQUIRE_X11()                                                               \
    do {                                                                            \
        if (!x11test::haveServer()) GTEST_SKIP() << x11test::whyNoServer();         \
    } while (0)
