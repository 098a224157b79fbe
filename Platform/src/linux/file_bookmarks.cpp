#include "platform/file_bookmarks.h"

#include "platform/json.h"

#include <cerrno>
#include <sys/stat.h>
#include <system_error>

namespace platform {

nlohmann::json FileBookmark::toJson() const { return {{"path", path}, {"device", device}, {"inode", inode}}; }

FileBookmark FileBookmark::fromJson(const nlohmann::json& json) {
    if (!json.is_object()) throw json::DecodeError("a bookmark is an object");
    FileBookmark b;
    b.path = json::require<std::string>(json, "path");
    if (b.path.empty() || b.path.front() != '/') throw json::DecodeError("a bookmark's path is absolute");
    b.device = json::require<std::uint64_t>(json, "device");
    b.inode = json::require<std::uint64_t>(json, "inode");
    return b;
}

FileBookmark createFileBookmark(const std::filesystem::path& file) {
    if (!file.is_absolute()) throw std::system_error(EINVAL, std::generic_category(), "bookmark of a relative path");
    struct stat st{};
    if (::stat(file.c_str(), &st) != 0)
        throw std::system_error(errno, std::generic_category(), "cannot bookmark " + file.string());
    return {file.string(), static_cast<std::uint64_t>(st.st_dev), static_cast<std::uint64_t>(st.st_ino)};
}

std::optional<ResolvedFileBookmark> resolveFileBookmark(const FileBookmark& bookmark) {
    if (bookmark.path.empty() || bookmark.path.front() != '/') return std::nullopt;
    struct stat st{};
    if (::stat(bookmark.path.c_str(), &st) != 0) return std::nullopt;
    bool same = static_cast<std::uint64_t>(st.st_dev) == bookmark.device &&
                static_cast<std::uint64_t>(st.st_ino) == bookmark.inode;
    return ResolvedFileBookmark{bookmark.path, !same};
}

}  // namespace platform
