#pragma once
// Where the tools the engine names by their macOS paths live on Linux, and search-path lookup.
#include <filesystem>
#include <optional>
#include <string_view>
#include <vector>

namespace platform::tools {

using std::filesystem::path;

// The program to start for `executable`. "/usr/bin/hdiutil", "/usr/sbin/diskutil" and
// "/bin/launchctl" become our stand-ins of the same name (see standInDirectories),
// "/usr/bin/open" becomes xdg-open from the search path; every other path, and a tool whose
// stand-in is nowhere to be found, stays as it is (so starting it fails with its own name).
path resolve(const path& executable);

// The folders holding the stand-ins, in search order: NIVARO_TOOLS_DIR alone when it is set to an
// absolute folder (tests point it at their own tools and must never reach the real ones);
// otherwise <executable folder>/../libexec/hivelo, then, only when running from the build tree,
// <build folder>/libexec/hivelo.
std::vector<path> standInDirectories();

// The absolute entries of PATH, in order; empty and relative entries are dropped so that the
// current folder never supplies a tool.
std::vector<path> searchPathDirectories();

// The first `name` in searchPathDirectories() that is an executable regular file. A name that
// is empty or holds "/" is refused.
std::optional<path> findOnSearchPath(std::string_view name);

// A regular file (after following symbolic links) that this process may execute.
bool isExecutableFile(const path& file);

}  // namespace platform::tools
