/*
 * Keeps a map from standardized path to file bookmark as one JSON object under a single defaults
 * key. Each change reads the whole map, edits it and writes it back while holding the store's
 * mutex. Reads copy the map under the mutex and resolve bookmarks outside it.
 */
#include "QuilKit/Services/QuilSecurityBookmarkStore.h"

#include "platform/json.h"

#include <algorithm>
#include <cerrno>
#include <system_error>

namespace quil {

QuilSecurityBookmarkStore::QuilSecurityBookmarkStore(std::string storageKey, platform::UserDefaults& defaults)
    : defaults_(defaults), storageKey_(std::move(storageKey)) {}

std::string QuilSecurityBookmarkStore::standardizedPath(const std::filesystem::path& url) {
    std::string text = std::filesystem::absolute(url).lexically_normal().string();
    while (text.size() > 1 && text.back() == '/') text.pop_back();
    return text;
}

std::map<std::string, platform::FileBookmark> QuilSecurityBookmarkStore::readMap() const {
    std::map<std::string, platform::FileBookmark> map;
    auto stored = defaults_.value(storageKey_);
    if (!stored || !stored->is_object()) return map;
    try {
        // One undecodable entry makes the whole map read as empty, through the catch below.
        for (const auto& [path, bookmark] : stored->items()) map.emplace(path, platform::FileBookmark::fromJson(bookmark));
    } catch (const platform::json::DecodeError&) {
        return {};
    }
    return map;
}

bool QuilSecurityBookmarkStore::writeMap(const std::map<std::string, platform::FileBookmark>& map) {
    nlohmann::json object = nlohmann::json::object();
    for (const auto& [path, bookmark] : map) object[path] = bookmark.toJson();
    return defaults_.set(storageKey_, std::move(object));
}

void QuilSecurityBookmarkStore::saveBookmark(const std::filesystem::path& url) {
    const std::string key = standardizedPath(url);
    // The bookmark is made before the lock is taken, so filesystem work does not block other
    // callers; if it throws, the map is left untouched.
    platform::FileBookmark bookmark = platform::createFileBookmark(key);
    // The read-modify-write happens under the mutex so that two concurrent saves in this store
    // cannot drop each other's entry.
    std::lock_guard lock(lock_);
    auto map = readMap();
    map[key] = std::move(bookmark);
    if (!writeMap(map)) throw std::system_error(EIO, std::generic_category(), "cannot write the bookmarks");
}

std::vector<std::filesystem::path> QuilSecurityBookmarkStore::resolveAllBookmarks() const {
    std::map<std::string, platform::FileBookmark> map;
    {
        std::lock_guard lock(lock_);
        map = readMap();
    }
    std::vector<std::filesystem::path> urls;
    for (const auto& [key, bookmark] : map)
        if (auto resolved = platform::resolveFileBookmark(bookmark)) urls.push_back(resolved->path);
    std::sort(urls.begin(), urls.end(), [](const auto& a, const auto& b) { return a.native() < b.native(); });
    return urls;
}

// The key is used exactly as given, so a path that is not in standardized form matches nothing,
// and the map is still rewritten.
bool QuilSecurityBookmarkStore::removeBookmark(std::string_view path) {
    std::lock_guard lock(lock_);
    auto map = readMap();
    map.erase(std::string(path));
    return writeMap(map);
}

}  // namespace quil
