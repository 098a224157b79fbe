/*
 * Tests AppIconCache through a loader that counts its lookups. They check that no path or an empty
 * path gives the generic icon without touching the cache, and that a repeated path is looked up
 * once. A path whose loader returns no image is kept with the generic picture, and at 128 entries
 * the oldest inserted entry is dropped first, even if it was just asked for. The last test reads
 * real desktop entry files in a temporary folder, both through the static desktopEntryIcon and
 * through a default-constructed cache.
 */
#include "Hivelo/Screens/Shared/AppIconCache.h"
#include "Platform/testing/test_support.h"

#include <gtest/gtest.h>
#include <QColor>

#include <fmt/format.h>
#include <map>

namespace {

using hivelo::AppIconCache;

// A loader that paints each path's icon in its own colour at 48 by 48 and counts its lookups;
// paths starting with "missing" have no icon.
struct CountingLoader {
    std::map<std::string, int> lookups;

    AppIconCache::Loader loader() {
        // The lambda captures this, so the CountingLoader must outlive the cache; each test
        // declares it before the cache, so the cache is destroyed first.
        return [this](const std::string& path) {
            ++lookups[path];
            // rfind at position 0 is a starts-with test; the null QImage it returns is how the
            // loader reports a path without an icon.
            if (path.rfind("missing", 0) == 0) return QImage();
            QImage image(48, 48, QImage::Format_ARGB32);
            // OR-ing in 0xFF000000 sets the alpha byte, so the fill is opaque whatever the hash
            // gives.
            image.fill(QColor::fromRgb(static_cast<QRgb>(std::hash<std::string>{}(path) | 0xFF000000u)));
            return image;
        };
    }
};

// Its 24 by 24 size matches the size cached icons are scaled to, and tests compare pointers with
// it.
AppIconCache::Icon genericIcon() {
    QImage image(24, 24, QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::gray);
    return std::make_shared<const QImage>(image);
}

std::string app(int i) { return fmt::format("/usr/share/applications/app{}.desktop", i); }

TEST(AppIconCache, NoPathGivesTheGenericIconAndLeavesTheCacheAlone) {
    CountingLoader counting;
    const auto generic = genericIcon();
    AppIconCache cache(counting.loader(), generic);
    cache.icon(app(1));
    // Covers both ways of having no path: an empty optional and an empty string.
    for (const std::optional<std::string>& path : {std::optional<std::string>(), std::optional<std::string>("")}) {
        EXPECT_EQ(cache.icon(path), generic);
        EXPECT_EQ(cache.insertionOrder(), std::vector<std::string>{app(1)});
        EXPECT_EQ(cache.count(), 1u);
    }
    // One entry in the map means the loader was called only for app(1), never for the missing
    // paths.
    EXPECT_EQ(counting.lookups.size(), 1u);
}

TEST(AppIconCache, AskingTwiceGivesTheSameIconWithoutALookup) {
    CountingLoader counting;
    AppIconCache cache(counting.loader(), genericIcon());
    const auto first = cache.icon(app(1));
    const auto second = cache.icon(app(1));
    EXPECT_EQ(first, second);
    EXPECT_EQ(counting.lookups[app(1)], 1);
    EXPECT_EQ(cache.insertionOrder(), std::vector<std::string>{app(1)});
    // The loader paints 48 by 48, so a size of 24 by 24 proves the cache scaled the image down.
    EXPECT_EQ(first->size(), QSize(24, 24));  // scaled from 48
}

TEST(AppIconCache, APathWithoutAnIconIsCachedWithTheGenericImage) {
    CountingLoader counting;
    const auto generic = genericIcon();
    AppIconCache cache(counting.loader(), generic);
    const auto icon = cache.icon(std::string("missing/nowhere.desktop"));
    EXPECT_EQ(icon->size(), QSize(24, 24));
    // Only size and centre colour are compared here, not the pointer, so the cached image need not
    // be the generic object itself.
    EXPECT_EQ(icon->pixelColor(12, 12), generic->pixelColor(12, 12));
    EXPECT_TRUE(cache.contains("missing/nowhere.desktop"));
    cache.icon(std::string("missing/nowhere.desktop"));
    EXPECT_EQ(counting.lookups["missing/nowhere.desktop"], 1);
}

// Traced: app0 to app127 fill the cache to 128; the hit on app0 leaves it first in line, so adding
// app128 evicts app0 and leaves app1 at the front.
TEST(AppIconCache, TheOldestEntryGoesFirstEvenWhenJustAskedFor) {
    CountingLoader counting;
    AppIconCache cache(counting.loader(), genericIcon());
    for (int i = 0; i < 128; ++i) cache.icon(app(i));
    EXPECT_EQ(cache.count(), 128u);
    cache.icon(app(0));  // a hit does not renew it
    cache.icon(app(128));
    EXPECT_EQ(cache.count(), 128u);
    EXPECT_EQ(cache.insertionOrder().size(), 128u);
    EXPECT_FALSE(cache.contains(app(0)));
    EXPECT_EQ(cache.insertionOrder().front(), app(1));
    EXPECT_EQ(cache.insertionOrder().back(), app(128));

    // Asked again, the evicted path is looked up anew and joins at the end, pushing out the next.
    cache.icon(app(0));
    // A second lookup shows that eviction really dropped app0's image rather than hiding it.
    EXPECT_EQ(counting.lookups[app(0)], 2);
    EXPECT_EQ(cache.insertionOrder().back(), app(0));
    EXPECT_FALSE(cache.contains(app(1)));
    EXPECT_EQ(cache.count(), 128u);
}

TEST(AppIconCache, DesktopEntriesNameTheirIconFiles) {
    platform::testing::TempDir dir;
    QImage red(48, 48, QImage::Format_ARGB32);
    red.fill(Qt::red);
    // The space in the file name checks that an Icon= value with a space still resolves.
    const auto png = dir / "tool icon.png";
    ASSERT_TRUE(red.save(QString::fromStdString(png.string()), "PNG"));
    platform::testing::writeTextFile(dir / "tool.desktop",
                                     "[Desktop Entry]\nType=Application\nName=Tool\nIcon=" + png.string() + "\n");
    // The bare entry has no Icon key, and absent.desktop is never written; both must give a null
    // image.
    platform::testing::writeTextFile(dir / "bare.desktop", "[Desktop Entry]\nType=Application\nName=Bare\n");

    const QImage icon = AppIconCache::desktopEntryIcon((dir / "tool.desktop").string());
    ASSERT_FALSE(icon.isNull());
    EXPECT_EQ(icon.pixelColor(icon.width() / 2, icon.height() / 2), QColor(Qt::red));
    EXPECT_TRUE(AppIconCache::desktopEntryIcon((dir / "bare.desktop").string()).isNull());
    EXPECT_TRUE(AppIconCache::desktopEntryIcon((dir / "absent.desktop").string()).isNull());

    // Through the cache: 24 by 24, and the generic icon for an entry without one.
    AppIconCache cache;
    EXPECT_EQ(cache.icon((dir / "tool.desktop").string())->size(), QSize(24, 24));
    const auto bare = cache.icon((dir / "bare.desktop").string());
    // Compares the images by value, because the cached entry for an entry without an icon is
    // checked only against the generic picture's pixels.
    EXPECT_EQ(*bare, *cache.genericIcon());
    EXPECT_EQ(cache.genericIcon()->size(), QSize(24, 24));
}

}  // namespace
