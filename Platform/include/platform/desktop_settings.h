#pragma once
// Settings of the user's desktop that the interface follows.
#include <optional>
#include <string>

namespace platform {

// What GNOME does on a double click on a title bar (org.gnome.desktop.wm.preferences
// action-double-click-titlebar: "toggle-maximize", "minimize", "none", "lower", "menu", ...).
// None when the session is not GNOME ($XDG_CURRENT_DESKTOP) or the setting is not installed.
std::optional<std::string> gnomeTitlebarDoubleClickAction();

}  // namespace platform
