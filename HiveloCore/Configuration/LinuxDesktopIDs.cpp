/*
 * Holds three fixed lists of desktop-file ids, each built once on its first call and returned by
 * reference for the rest of the run.
 */
#include "HiveloCore/Configuration/LinuxDesktopIDs.h"

namespace hivelo::linuxDesktopIDs {

const std::vector<std::string>& terminals() {
    // A function-local static, so the reference stays valid after return, and C++ makes its
    // one-time initialisation thread-safe.
    static const std::vector<std::string> ids{
        "org.gnome.Terminal",     "org.gnome.Console",   "org.gnome.Ptyxis", "org.kde.konsole",
        "xfce4-terminal",         "com.gexperts.Tilix",  "kitty",            "Alacritty",
        "org.wezfurlong.wezterm", "com.mitchellh.ghostty",
        // xterm as Debian names its entries, and as other distributions do.
        "debian-xterm", "debian-uxterm", "xterm", "uxterm",
        "terminator", "mate-terminal", "lxterminal", "qterminal", "foot", "footclient"};
    return ids;
}

const std::vector<std::string>& spotify() {
    static const std::vector<std::string> ids{"spotify", "com.spotify.Client"};
    return ids;
}

const std::vector<std::string>& developerEditors() {
    static const std::vector<std::string> ids{"code", "com.visualstudio.code", "cursor", "antigravity"};
    return ids;
}

}  // namespace hivelo::linuxDesktopIDs
