/*
 * Keeps a file as its absolute path plus the device and inode it had, codes it to and from JSON
 * with the required fields path, device and inode, and resolves it by stating the path again.
 * Resolving never searches for a moved file: it returns the same path, marked with whether the
 * file there is no longer the one bookmarked.
 */
#include "platform/file_bookmarks.h"

#include "platform/json_fields.h"

#include <cerrno>
#include <sys/stat.h>
#include <system_error>

namespace platform {

namespace {
constexpr auto kCoding = json::recordCoding<FileBookmark>(json::Rule::required, json::field("path", &FileBookmark::path),
                                                          json::field("device", &FileBookmark::device),
                                                          json::field("inode", &FileBookmark::inode));
}  // namespace

nlohmann::json FileBookmark::toJson() const { return kCoding.encode(*this); }

FileBookmark FileBookmark::fromJson(const nlohmann::json& json) {
    auto bookmark = kCoding.decode(json);
    // Rejecting an empty or relative path here means every decoded bookmark passes resolve's first
    // check.
    if (bookmark.path.empty() || bookmark.path.front() != '/') throw json::DecodeError("a bookmark's path is absolute");
    return bookmark;
}

FileBookmark createFileBookmark(const std::filesystem::path& file) {
    if (!file.is_absolute()) throw std::system_error(EINVAL, std::generic_category(), "bookmark of a relative path");
    struct stat st{};
    if (::stat(file.c_str(), &st) != 0)
        throw std::system_error(errno, std::generic_category(), "cannot bookmark " + file.string());
    // stat follows links, so the device and inode are those of the file a link leads to.
    return {file.string(), static_cast<std::uint64_t>(st.st_dev), static_cast<std::uint64_t>(st.st_ino)};
}

std::optional<ResolvedFileBookmark> resolveFileBookmark(const FileBookmark& bookmark) {
    if (bookmark.path.empty() || bookmark.path.front() != '/') return std::nullopt;
    struct stat st{};
    // A path that is gone or cannot be examined gives none.
    if (::stat(bookmark.path.c_str(), &st) != 0) return std::nullopt;
    bool same = static_cast<std::uint64_t>(st.st_dev) == bookmark.device &&
                static_cast<std::uint64_t>(st.st_ino) == bookmark.inode;
    // A file replaced by a rename carries a new inode, so the second field is true even though the
    // path still exists.
    return ResolvedFileBookmark{bookmark.path, !same};
}

}  // namespace platform
