#pragma once
// The process-wide cache of 24 by 24 application icons, keyed by an application's bundle path
// (its desktop entry). An icon comes from the entry's Icon= through the icon theme; a missing
// entry or icon gives the generic executable icon. At most 128 icons are kept; the oldest entry
// goes first (first in, first out: asking for a cached icon does not renew it). Used from the
// GUI thread only.
#include <QImage>

#include <cstddef>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace hivelo {

class AppIconCache {
public:
    static constexpr std::size_t maxEntries = 128;
    static constexpr int iconSide = 24;

    using Icon = std::shared_ptr<const QImage>;
    // The icon of the application at a path, at any size; a null image for none.
    using Loader = std::function<QImage(const std::string& path)>;

    // `loader` looks an icon up (the desktop entry's, through the icon theme, by default);
    // `generic` is the icon for no application.
    explicit AppIconCache(Loader loader = desktopEntryIcon, Icon generic = nullptr);

    static AppIconCache& shared();

    // An absent or empty path gives the generic icon and leaves the cache alone. Otherwise the
    // cached icon (the same object every time) or, the first time, the looked-up icon scaled to
    // 24 by 24 (the generic one when the lookup finds none), appended to the insertion order;
    // past 128 entries the oldest is dropped.
    Icon icon(const std::optional<std::string>& path);

    const std::vector<std::string>& insertionOrder() const { return insertionOrder_; }
    std::size_t count() const { return cache_.size(); }
    bool contains(const std::string& path) const { return cache_.count(path) > 0; }
    const Icon& genericIcon() const { return generic_; }

    // The icon the desktop entry at `path` names: a theme icon or an image file; null when
    // there is no such entry, icon or image.
    static QImage desktopEntryIcon(const std::string& path);
    // The theme's executable icon, else a drawn one, 24 by 24.
    static QImage genericExecutableIcon();

private:
    Loader loader_;
    Icon generic_;
    std::map<std::string, Icon> cache_;
    std::vector<std::string> insertionOrder_;
};

}  // namespace hivelo
