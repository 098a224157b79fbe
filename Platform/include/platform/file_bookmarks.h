#pragma once
// Remembering a file or folder across launches (in place of security-scoped bookmarks). Linux
// has no sandbox, so a bookmark is what finds the item again: its path and the identity
// (device, inode) it had, which tells whether the path still names the same item.
#include <cstdint>
#include <filesystem>
#include <nlohmann/json.hpp>
#include <optional>
#include <string>

namespace platform {

struct FileBookmark {
    std::string path;  // absolute
    std::uint64_t device = 0;
    std::uint64_t inode = 0;

    nlohmann::json toJson() const;
    // Strict: "path" (a non-empty absolute path), "device" and "inode" (unsigned integers).
    // Throws platform::json::DecodeError.
    static FileBookmark fromJson(const nlohmann::json& json);

    bool operator==(const FileBookmark&) const = default;
};

// The bookmark of an existing item (symbolic links followed). `file` must be absolute.
// Throws std::system_error when it cannot be examined (missing, no permission).
FileBookmark createFileBookmark(const std::filesystem::path& file);

struct ResolvedFileBookmark {
    std::filesystem::path path;
    bool isStale = false;  // the path now names another item than the one bookmarked
};

// The bookmarked path while something exists there; none once it is gone or unreachable.
std::optional<ResolvedFileBookmark> resolveFileBookmark(const FileBookmark& bookmark);

}  // namespace platform
