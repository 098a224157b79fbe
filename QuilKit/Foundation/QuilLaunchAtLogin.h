#pragma once
// Registers the running application as a login item of the desktop session (its XDG autostart
// entry). Stateless; never throws.
namespace quil {

struct QuilLaunchAtLogin {
    QuilLaunchAtLogin() = delete;

    // True exactly when the login item is in place.
    static bool isEnabled();
    // True registers the running program, false removes the login item; the result tells
    // whether that worked. The error itself is dropped.
    static bool setEnabled(bool enabled);
};

}  // namespace quil
