#pragma once
// Keeps a suite application's way back to files and folders the user picked, across launches:
// one bookmark per item in the application's user defaults, as one map from the item's
// standardized path to its bookmark. Linux has no sandbox, so there is no access scope to begin
// or end; a bookmark finds the item again by its path and tells whether it is still the same.
#include "platform/file_bookmarks.h"
#include "platform/user_defaults.h"

#include <filesystem>
#include <map>
#include <mutex>
#include <string>
#include <string_view>
#include <type_traits>
#include <utility>
#include <vector>

namespace quil {

class QuilSecurityBookmarkStore {
public:
    // Nothing is read or written here. `defaults` must outlive the store.
    QuilSecurityBookmarkStore(std::string storageKey, platform::UserDefaults& defaults);

    // Bookmarks the item (replacing an older bookmark of the same standardized path). Throws
    // std::system_error when the item cannot be bookmarked (nothing is stored then) or when the
    // map cannot be written.
    void saveBookmark(const std::filesystem::path& url);

    // The items of all bookmarks that still find something, sorted by path (byte order, which
    // is the order of Unicode scalars for UTF-8). Stale ones are returned like the others; the
    // stored map is not changed.
    std::vector<std::filesystem::path> resolveAllBookmarks() const;

    // Removes the entry whose key is exactly `path` (not standardized) and writes the map back,
    // also when nothing was removed. False when the map could not be written.
    bool removeBookmark(std::string_view path);

    // Runs `body` and passes its result or its exception on. Starting a security scope always
    // reports false here, so no scope is ended afterwards.
    template <class Body>
    static std::invoke_result_t<Body&> withScopedAccess(const std::filesystem::path& url, Body&& body) {
        (void)url;
        return body();
    }

    // The absolute path with "." and ".." resolved lexically (symbolic links kept) and without a
    // trailing "/": "/Users/a/Docs/../Docs/report.txt" gives "/Users/a/Docs/report.txt".
    static std::string standardizedPath(const std::filesystem::path& url);

private:
    // A stored value that is not an object of bookmarks reads as an empty map.
    std::map<std::string, platform::FileBookmark> readMap() const;
    bool writeMap(const std::map<std::string, platform::FileBookmark>& map);

    platform::UserDefaults& defaults_;
    std::string storageKey_;
    mutable std::mutex lock_;  // every read-modify-write of the map
};

}  // namespace quil
