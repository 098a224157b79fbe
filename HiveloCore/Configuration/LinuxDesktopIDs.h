#pragma once
// Desktop-file ids (without ".desktop") that the session reports as the bundle identifier of the
// applications the protected lists name by their macOS identifiers: what a distribution package,
// a Flatpak or the maker's own package installs. Windows of a program started outside any
// application unit carry no id at all, so no list can name them.
#include <string>
#include <vector>

namespace hivelo::linuxDesktopIDs {

// Terminal emulators, standing beside "com.apple.Terminal" and "com.googlecode.iterm2".
const std::vector<std::string>& terminals();
// Spotify's Linux client ("com.spotify.client" on macOS): its own package and the Flatpak.
const std::vector<std::string>& spotify();
// Editors the developer profile names: Visual Studio Code (package and Flatpak), Cursor and
// Antigravity (their makers' packages).
const std::vector<std::string>& developerEditors();

}  // namespace hivelo::linuxDesktopIDs
