#pragma once
// Whether this process may read other applications' windows and the screen. There is no
// per-application grant on Linux: an X11 session lets every client do both, a Wayland session
// none. Stateless; never throws.
#include "QuilKit/Foundation/QuilSystemPermissionKind.h"

namespace quil {

struct QuilPermissionCenter {
    QuilPermissionCenter() = delete;

    // True in an X11 session. There is no system dialog to show, so `prompt` changes nothing.
    static bool isAccessibilityGranted(bool prompt);
    // True in an X11 session.
    static bool isScreenRecordingGranted();
    // Linux has no settings pane for these permissions: nothing happens.
    static void openSystemSettings(QuilSystemPermissionKind kind);
};

}  // namespace quil
