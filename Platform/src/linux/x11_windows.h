#pragma once
// Window owners on an X11 display: the _NET_WM_PID of each window in the root window's
// _NET_CLIENT_LIST with the window's _GTK_APPLICATION_ID, _KDE_NET_WM_DESKTOP_FILE and WM_CLASS,
// and the owner of its _NET_ACTIVE_WINDOW. Every round trip has a deadline, so a stopped or
// wedged server costs at most that long; it then reads as having no windows.
#include "Platform/src/linux/running_apps.h"

#include <chrono>
#include <memory>
#include <string>

namespace platform {

class X11WindowOwners : public WindowOwners {
public:
    struct Options {
        std::string display;  // as in $DISPLAY, e.g. ":0"
        std::chrono::milliseconds timeout{500};
    };

    explicit X11WindowOwners(Options options);
    ~X11WindowOwners() override;
    X11WindowOwners(const X11WindowOwners&) = delete;
    X11WindowOwners& operator=(const X11WindowOwners&) = delete;

    std::vector<ClientWindow> clientWindows() override;
    std::optional<std::int32_t> activeWindowPid() override;

private:
    struct State;
    std::unique_ptr<State> state_;
};

// The window source of $DISPLAY; none when DISPLAY is unset or empty. It connects on first use.
std::shared_ptr<WindowOwners> x11WindowOwnersFromEnvironment();

}  // namespace platform
