#include "HiveloCore/Insights/SwapHeadroomCacheScanner.h"

#include "platform/disk_usage.h"
#include "platform/paths.h"
#include "platform/trash.h"

#include <algorithm>
#include <array>
#include <optional>
#include <system_error>

namespace hivelo {

namespace {

// Where a row's folder lies: under the home folder, or under the user's caches folder.
enum class Base { home, caches };

struct TargetSpec {
    const char* id;
    const char* titleEN;
    const char* titleTR;
    Base base;
    const char* relativePath;
    const char* descEN;
    const char* descTR;
};

// The Xcode and user-log rows have no Linux folder that holds only rebuildable files; they keep
// their macOS folders and so never show up on Linux.
constexpr std::array<TargetSpec, 9> kSafeTargets{{
    {"xcode-derived", "Xcode DerivedData", "Xcode Derleme Önbelleği (DerivedData)", Base::home,
     "Library/Developer/Xcode/DerivedData", "Rebuildable Xcode intermediates and indexes.",
     "Xcode tarafından yeniden üretilebilen derleme ara dosyaları."},
    {"xcode-archives-cache", "SwiftPM & Clang Module Caches", "SwiftPM & Paket Önbelleği", Base::caches,
     "org.swift.swiftpm", "Downloaded Swift package cache (re-fetched when needed).",
     "İndirilmiş Swift paket önbelleği (gerektiğinde yeniden indirilir)."},
    {"homebrew-cache", "Homebrew Downloads Cache", "Homebrew İndirme Önbelleği", Base::caches, "Homebrew",
     "Old bottle archives left after brew upgrades.", "brew güncellemelerinden kalan eski paket arşivleri."},
    {"npm-cache", "npm Package Cache", "npm Paket Önbelleği", Base::home, ".npm/_cacache",
     "Cached npm tarballs safe to clear.", "Güvenle temizlenebilen npm paket önbelleği."},
    {"pnpm-cache", "pnpm Store Cache", "pnpm Önbelleği", Base::caches, "pnpm", "pnpm HTTP metadata and cache files.",
     "pnpm önbellek ve meta verileri."},
    {"pip-cache", "Python pip Cache", "Python pip Önbelleği", Base::caches, "pip",
     "Cached Python wheels and HTTP downloads.", "İndirilmiş Python wheel ve pip önbelleği."},
    {"uv-cache", "uv Python Cache", "uv Python Önbelleği", Base::caches, "uv", "uv package wheel cache.",
     "uv paket önbelleği."},
    {"user-logs", "User App Logs", "Uygulama Günlükleri (Logs)", Base::home, "Library/Logs",
     "Historical diagnostic and crash logs.", "Eski uygulama ve tanı günlük dosyaları."},
    {"chrome-cache", "Google Chrome Disk Cache", "Google Chrome Disk Önbelleği", Base::caches, "google-chrome",
     "Browser HTTP cache (does NOT touch bookmarks, tabs or logins).",
     "Tarayıcı HTTP önbelleği (sekmelere, yer imlerine veya oturumlara DOKUNMAZ)."},
}};

// Compared as written, with "." and ".." resolved: an absolute path below the absolute home.
bool isStrictlyInside(const std::filesystem::path& path, const std::filesystem::path& home) {
    if (!path.is_absolute() || !home.is_absolute()) return false;
    const std::filesystem::path relative = path.lexically_normal().lexically_relative(home.lexically_normal());
    return !relative.empty() && relative != "." && *relative.begin() != "..";
}

// A row's folder and the folder it is opened below, where no link may lie between the two.
struct Place {
    std::filesystem::path root;
    std::filesystem::path folder;
};

// None for a caches row when there is no caches folder or it lies outside the home folder,
// which the rescue never touches.
std::optional<Place> placeOf(const TargetSpec& target, const std::filesystem::path& home,
                             const std::optional<std::filesystem::path>& caches) {
    if (target.base == Base::home) return Place{home, home / target.relativePath};
    if (!caches || !isStrictlyInside(*caches, home)) return std::nullopt;
    return Place{*caches, *caches / target.relativePath};
}

SwapHeadroomError errorFor(const platform::TrashOutcome& outcome) {
    if (outcome.foreign) return SwapHeadroomError::foreignFolder(platform::describe(*outcome.foreign));
    switch (outcome.status) {
        case platform::TrashStatus::outsideRoot: return SwapHeadroomError::outsideHome();
        case platform::TrashStatus::symbolicLink: return SwapHeadroomError::symbolicLink();
        default: return SwapHeadroomError::unreadableFolder(outcome.errnoCode);
    }
}

}  // namespace

std::vector<ReclaimableCacheCategory> SwapHeadroomCacheScanner::scan(const std::filesystem::path& homeURL) const {
    return scan(homeURL, platform::paths::cacheHome());
}

std::vector<ReclaimableCacheCategory> SwapHeadroomCacheScanner::scan(
    const std::filesystem::path& homeURL, const std::optional<std::filesystem::path>& cachesURL) const {
    std::vector<ReclaimableCacheCategory> categories;
    for (const auto& target : kSafeTargets) {
        auto place = placeOf(target, homeURL, cachesURL);
        if (!place) continue;
        // Only what the rescue can open is offered: a folder that is, or lies under, a link
        // below its root would be refused there.
        if (!platform::trash().openFolderBelow(place->root, place->folder).outcome.ok()) continue;
        const platform::FolderUsage usage = platform::diskUsage().measureFolder(place->folder, kMaxMeasuredFiles);
        if (usage.allocatedBytes < kMinimumListedBytes) continue;
        categories.push_back({target.id, target.titleEN, target.titleTR, place->folder.string(), usage.allocatedBytes,
                              usage.fileCount, target.descEN, target.descTR});
    }
    std::stable_sort(categories.begin(), categories.end(),
                     [](const ReclaimableCacheCategory& a, const ReclaimableCacheCategory& b) {
                         return a.sizeBytes > b.sizeBytes;
                     });
    return categories;
}

SwapHeadroomCacheScanner::TrashResult SwapHeadroomCacheScanner::moveContentsToTrash(
    std::string_view categoryID, const std::filesystem::path& allowedHomeRoot) const {
    return moveContentsToTrash(categoryID, allowedHomeRoot, platform::paths::cacheHome());
}

SwapHeadroomCacheScanner::TrashResult SwapHeadroomCacheScanner::moveContentsToTrash(
    std::string_view categoryID, const std::filesystem::path& allowedHomeRoot,
    const std::optional<std::filesystem::path>& cachesURL) const {
    auto target = std::find_if(kSafeTargets.begin(), kSafeTargets.end(),
                               [&](const TargetSpec& t) { return categoryID == t.id; });
    if (target == kSafeTargets.end()) throw SwapHeadroomError::unknownCategory(std::string(categoryID));
    auto place = placeOf(*target, allowedHomeRoot, cachesURL);
    if (!place) throw SwapHeadroomError::outsideHome();

    // The platform opens the folder below its root without following any link on the way and
    // moves each child relative to that open folder.
    auto opening = platform::trash().openFolderBelow(place->root, place->folder);
    if (!opening.outcome.ok()) throw errorFor(opening.outcome);
    auto listing = opening.folder->children();
    if (!listing.outcome.ok()) throw errorFor(listing.outcome);

    TrashResult result;
    for (const auto& name : listing.names) {
        const platform::TrashMove move = opening.folder->moveChildToTrash(name);
        // Run as root in another user's folder or Trash, every item would be refused alike,
        // before anything moved: one error that says whose folder it is.
        if (move.outcome.foreign) throw errorFor(move.outcome);
        if (move.outcome.ok())
            ++result.movedCount;
        else
            ++result.failedCount;
    }
    return result;
}

}  // namespace hivelo
