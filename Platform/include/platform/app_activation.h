#pragma once
// Which application the user brings to the front (in place of the workspace's "application
// activated" notification). On X11 the backend watches the root window's _NET_ACTIVE_WINDOW
// through property-change events and names the owner of the new active window (_NET_WM_PID)
// with its running application. A Wayland session, or one without a display, has no such
// events: a watch cannot start there.
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>

namespace platform {

struct ApplicationActivation {
    std::int32_t pid = 0;
    std::optional<std::string> desktopId;  // stands for the bundle identifier
    std::optional<std::string> name;

    bool operator==(const ApplicationActivation&) const = default;
};

// A running watch; stops (and joins its thread) when destroyed.
class ActivationWatch {
public:
    virtual ~ActivationWatch() = default;
    // No activation is delivered after stop() returns (or, called from the callback, after it returns).
    virtual void stop() = 0;
};

class ApplicationActivations {
public:
    virtual ~ApplicationActivations() = default;
    // Delivers each activation of another application, one at a time, on a thread of the
    // watch's own; switching between windows of one process is not an activation. None when
    // the session has no X11 display (Wayland, or no display at all) or the watch cannot start.
    // `whyNot`, when given, receives the reason for none.
    virtual std::unique_ptr<ActivationWatch> watch(std::function<void(const ApplicationActivation&)> onActivated,
                                                   std::string* whyNot = nullptr) = 0;
};

// The process-wide source (the session's display unless a test put a fake in place).
ApplicationActivations& applicationActivations();

}  // namespace platform
