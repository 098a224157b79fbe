#pragma once
// A private Xvfb for tests, on a display number it picks itself (-displayfd); terminated and
// reaped when the object goes. When Xvfb is missing or does not start, running() is false and
// why() says so, so the test can skip.
#include <string>
#include <sys/types.h>

namespace platform::testing {

class XvfbServer {
public:
    // `screen` as Xvfb takes it: "<width>x<height>x<depth>".
    explicit XvfbServer(const std::string& screen = "1280x800x24");
    ~XvfbServer();
    XvfbServer(const XvfbServer&) = delete;
    XvfbServer& operator=(const XvfbServer&) = delete;

    bool running() const { return !display_.empty(); }
    const std::string& why() const { return why_; }
    // ":<number>", for DISPLAY.
    const std::string& display() const { return display_; }
    // Freezes and wakes the server this object started, to play an X server that stops answering.
    void stop();
    void resume();

private:
    pid_t pid_ = -1;
    std::string display_;
    std::string why_;
};

// The program's path in $PATH, or empty.
std::string findProgramInPath(const std::string& name);

}  // namespace platform::testing
