#include "HiveloCore/Insights/SwapHeadroomCacheScanner.h"

#include "platform/disk_usage.h"
#include "platform/trash.h"

#include <algorithm>
#include <array>
#include <system_error>

namespace hivelo {

namespace {

struct TargetSpec {
    const char* id;
    const char* titleEN;
    const char* titleTR;
    const char* relativeToHome;
    const char* descEN;
    const char* descTR;
};

// The Xcode and user-log rows have no Linux folder that holds only rebuildable files; they keep
// their macOS folders and so never show up on Linux.
constexpr std::array<TargetSpec, 9> kSafeTargets{{
    {"xcode-derived", "Xcode DerivedData", "Xcode Derleme Önbelleği (DerivedData)",
     "Library/Developer/Xcode/DerivedData", "Rebuildable Xcode intermediates and indexes.",
     "Xcode tarafından yeniden üretilebilen derleme ara dosyaları."},
    {"xcode-archives-cache", "SwiftPM & Clang Module Caches", "SwiftPM & Paket Önbelleği", ".cache/org.swift.swiftpm",
     "Downloaded Swift package cache (re-fetched when needed).",
     "İndirilmiş Swift paket önbelleği (gerektiğinde yeniden indirilir)."},
    {"homebrew-cache", "Homebrew Downloads Cache", "Homebrew İndirme Önbelleği", ".cache/Homebrew",
     "Old bottle archives left after brew upgrades.", "brew güncellemelerinden kalan eski paket arşivleri."},
    {"npm-cache", "npm Package Cache", "npm Paket Önbelleği", ".npm/_cacache", "Cached npm tarballs safe to clear.",
     "Güvenle temizlenebilen npm paket önbelleği."},
    {"pnpm-cache", "pnpm Store Cache", "pnpm Önbelleği", ".cache/pnpm", "pnpm HTTP metadata and cache files.",
     "pnpm önbellek ve meta verileri."},
    {"pip-cache", "Python pip Cache", "Python pip Önbelleği", ".cache/pip", "Cached Python wheels and HTTP downloads.",
     "İndirilmiş Python wheel ve pip önbelleği."},
    {"uv-cache", "uv Python Cache", "uv Python Önbelleği", ".cache/uv", "uv package wheel cache.",
     "uv paket önbelleği."},
    {"user-logs", "User App Logs", "Uygulama Günlükleri (Logs)", "Library/Logs", "Historical diagnostic and crash logs.",
     "Eski uygulama ve tanı günlük dosyaları."},
    {"chrome-cache", "Google Chrome Disk Cache", "Google Chrome Disk Önbelleği", ".cache/google-chrome",
     "Browser HTTP cache (does NOT touch bookmarks, tabs or logins).",
     "Tarayıcı HTTP önbelleği (sekmelere, yer imlerine veya oturumlara DOKUNMAZ)."},
}};

SwapHeadroomError errorFor(const platform::TrashOutcome& outcome) {
    switch (outcome.status) {
        case platform::TrashStatus::outsideRoot: return SwapHeadroomError::outsideHome();
        case platform::TrashStatus::symbolicLink: return SwapHeadroomError::symbolicLink();
        default: return SwapHeadroomError::unreadableFolder(outcome.errnoCode);
    }
}

}  // namespace

std::vector<ReclaimableCacheCategory> SwapHeadroomCacheScanner::scan(const std::filesystem::path& homeURL) const {
    std::vector<ReclaimableCacheCategory> categories;
    for (const auto& target : kSafeTargets) {
        const std::filesystem::path folder = homeURL / target.relativeToHome;
        std::error_code ec;
        if (!std::filesystem::is_directory(folder, ec)) continue;
        const platform::FolderUsage usage = platform::diskUsage().measureFolder(folder, kMaxMeasuredFiles);
        if (usage.allocatedBytes < kMinimumListedBytes) continue;
        categories.push_back({target.id, target.titleEN, target.titleTR, folder.string(), usage.allocatedBytes,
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
    auto target = std::find_if(kSafeTargets.begin(), kSafeTargets.end(),
                               [&](const TargetSpec& t) { return categoryID == t.id; });
    if (target == kSafeTargets.end()) throw SwapHeadroomError::unknownCategory(std::string(categoryID));

    // The platform opens the folder below the home folder without following any link on the way
    // and moves each child relative to that open folder.
    auto opening = platform::trash().openFolderBelow(allowedHomeRoot, allowedHomeRoot / target->relativeToHome);
    if (!opening.outcome.ok()) throw errorFor(opening.outcome);
    auto listing = opening.folder->children();
    if (!listing.outcome.ok()) throw errorFor(listing.outcome);

    TrashResult result;
    for (const auto& name : listing.names) {
        if (opening.folder->moveChildToTrash(name).outcome.ok())
            ++result.movedCount;
        else
            ++result.failedCount;
    }
    return result;
}

}  // namespace hivelo
