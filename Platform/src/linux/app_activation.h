#pragma once
// The X11 backend of ApplicationActivations: a connection of its own to the display, the root
// window's PropertyChangeMask, and a thread that wakes only on its events.
#include "platform/app_activation.h"

#include <optional>
#include <string>

namespace platform {

class X11ApplicationActivations : public ApplicationActivations {
public:
    struct Options {
        // As in $DISPLAY; none reads the environment at each watch (none there, or a Wayland
        // session: no watch).
        std::optional<std::string> display;
    };

    X11ApplicationActivations() = default;
    explicit X11ApplicationActivations(Options options) : options_(std::move(options)) {}

    std::unique_ptr<ActivationWatch> watch(std::function<void(const ApplicationActivation&)> onActivated,
                                           std::string* whyNot = nullptr) override;

private:
    Options options_;
};

// The running application that `pid` belongs to, as the activation reports it: its desktop id
// and name, else the process's own name and no id.
ApplicationActivation describeActivatedProcess(std::int32_t pid);

}  // namespace platform
