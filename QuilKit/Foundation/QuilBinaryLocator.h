#pragma once
// Finds a command-line tool by name: in the application's resources, in folders the caller
// names, in the usual tool folders and on the search path.
#include <filesystem>
#include <optional>
#include <string_view>
#include <vector>

namespace quil {

class QuilBinaryLocator {
public:
    // With this program's own resource folder (platform::paths::resourcesDirectory()).
    static std::optional<std::filesystem::path> locate(
        std::string_view name, const std::vector<std::filesystem::path>& extraSearchDirectories = {});

    // The first executable regular file among, in order: <resources>/bin/<name>,
    // <resources>/<name> (when there is a resource folder), each extra folder + name,
    // /opt/homebrew/bin, /usr/local/bin, /usr/bin, /bin + name, then each absolute PATH entry +
    // name. A name that is empty or holds "/" is never found.
    static std::optional<std::filesystem::path> locate(
        std::string_view name, const std::optional<std::filesystem::path>& bundleResourceDirectory,
        const std::vector<std::filesystem::path>& extraSearchDirectories);
};

}  // namespace quil
