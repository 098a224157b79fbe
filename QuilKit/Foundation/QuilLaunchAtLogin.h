#pragma once
// Registers the running application as a login item of the desktop session (its XDG autostart
// entry, named after the running program, so no member of the suite replaces another's).
// Stateless; never throws.
#include "QuilKit/Foundation/QuilAppIdentity.h"
#include "platform/login_items.h"

#include <optional>

namespace quil {

struct QuilLaunchAtLogin {
    QuilLaunchAtLogin() = delete;

    // True exactly when the login item is in place and the session will start it.
    static bool isEnabled();
    // True registers the running program, false removes its login item; the result tells
    // whether that worked. The error itself is dropped.
    static bool setEnabled(bool enabled);

    // The login item of a program: "com.nivaro." + its identity's raw value, or else + its name
    // lower-cased with spaces as hyphens and only letters, digits, "-" and "_" kept; the name
    // the program goes by as the entry's name. None for a program with no usable name.
    static std::optional<platform::LoginItem> loginItem(const QuilAppIdentitySources& sources);
};

}  // namespace quil
