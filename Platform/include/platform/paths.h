#pragma once
// Where things live on Linux: XDG folders in place of Application Support, Caches and
// user defaults, the executable's own folder in place of the application bundle.
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

namespace platform::paths {

using std::filesystem::path;

// $HOME, else the password database; empty when neither says.
path home();
// $XDG_DATA_HOME when absolute, else ~/.local/share. Stands in for Application Support.
// None when no home folder can be found.
std::optional<path> dataHome();
std::optional<path> configHome();   // $XDG_CONFIG_HOME, else ~/.config
std::optional<path> cacheHome();    // $XDG_CACHE_HOME, else ~/.cache
// $XDG_RUNTIME_DIR when absolute, a folder, and owned by this user.
std::optional<path> runtimeDirectory();

// Application Support (the data home). Callers fall back to privateTemporaryDirectory().
std::optional<path> applicationSupportDirectory();

// Where applications are installed (in place of /Applications): the desktop-entry folders,
// $XDG_DATA_HOME/applications, then each absolute $XDG_DATA_DIRS entry's applications folder
// (default /usr/local/share, /usr/share), highest precedence first.
std::vector<path> applicationDirectories();

// A private per-user folder (0700, owned by us) standing in for "the temporary directory"
// when state has nowhere else to go: $XDG_RUNTIME_DIR/hivelo, else one mkdtemp folder
// under $TMPDIR or /tmp made once per process (/tmp when $TMPDIR is a foreign folder, see
// files.h). Never a shared, predictable /tmp path.
path privateTemporaryDirectory();

// Hivelo's own folder in `base`: "<base>/Hivelo", so Application Support/Hivelo for its state and
// Caches/Hivelo for the old pool folder; in privateTemporaryDirectory() when `base` is none.
path hiveloFolder(const std::optional<path>& base);

path executablePath();
path executableDirectory();

// True when the running executable sits inside the build tree it was built in.
bool runningFromBuildTree();
// The source tree, only for programs run from its build tree.
std::optional<path> sourceTreeDirectory();
// <prefix>/share/hivelo when installed, the source tree's resources/ from the build tree.
std::optional<path> resourcesDirectory();

// Where removable drives are mounted (in place of /Volumes): udisks2 mounts them in
// /media/<user> on Debian and Ubuntu and in /run/media/<user> by its own default (Fedora, Arch...),
// so both are known; only NIVARO_VOLUMES_ROOT when that is set. Every rule that recognises a
// volume by its folder looks in each.
std::vector<path> volumesRoots();
// The same roots below another root folder than "/" (tests): <root>/media/<user>,
// <root>/run/media/<user>.
std::vector<path> volumesRootsBelow(const path& systemRoot);
// The first of volumesRoots(): /media/<user>, or NIVARO_VOLUMES_ROOT. Where the disk-image
// stand-in mounts the volumes it mounts itself.
path volumesRoot();

// The login name of the real user.
std::string userName();

}  // namespace platform::paths
