/*
 * Builds an ordered list of candidate paths for a named command-line tool and returns the first
 * one that is an executable file. The short form passes the program's own resource folder to the
 * long form. The long form builds the whole list first and only then tests each entry in order.
 */
#include "QuilKit/Foundation/QuilBinaryLocator.h"

#include "platform/paths.h"
#include "platform/tool_locator.h"

namespace quil {

using std::filesystem::path;

std::optional<path> QuilBinaryLocator::locate(std::string_view name, const std::vector<path>& extraSearchDirectories) {
    return locate(name, platform::paths::resourcesDirectory(), extraSearchDirectories);
}

std::optional<path> QuilBinaryLocator::locate(std::string_view name, const std::optional<path>& bundleResourceDirectory,
                                              const std::vector<path>& extraSearchDirectories) {
    // A name with a slash would make "folder + name" point anywhere.
    if (name.empty() || name.find('/') != std::string_view::npos) return std::nullopt;

    std::vector<path> candidates;
    if (bundleResourceDirectory) {
        candidates.push_back(*bundleResourceDirectory / "bin" / name);
        candidates.push_back(*bundleResourceDirectory / name);
    }
    for (const auto& folder : extraSearchDirectories) candidates.push_back(folder / name);
    // These fixed folders come after the caller's folders, so an extra directory takes precedence
    // over a copy installed here; a folder that is also on the search path is simply tested again.
    for (const char* folder : {"/opt/homebrew/bin", "/usr/local/bin", "/usr/bin", "/bin"})
        candidates.push_back(path(folder) / name);
    for (const auto& folder : platform::tools::searchPathDirectories()) candidates.push_back(folder / name);

    for (const auto& candidate : candidates)
        if (platform::tools::isExecutableFile(candidate)) return candidate;
    return std::nullopt;
}

}  // namespace quil
