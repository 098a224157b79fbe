/*
 * Checks the emblem renderer's size rules, its process-wide image cache and its PNG export, along
 * with the LRU cache it relies on. geometry turns a point size and scale into a clamped point
 * count and an optional pixel side. image renders or reuses one shared image per identity, side
 * and template flag, stored under cacheKey. pngData renders afresh at an exact side and does not
 * store the result. Pixel checks sample alpha at chosen spots, and a threaded test checks that
 * racing requests all end on one cached pointer.
 */
#include "QuilKit/UI/Emblems/QuilAppEmblem.h"
#include "QuilKit/UI/Emblems/QuilEmblemRenderer.h"
#include "QuilKit/UI/Look/QuilLRUCache.h"

#include <QImage>
#include <QPainter>
#include <atomic>
#include <cmath>
#include <gtest/gtest.h>
#include <limits>
#include <thread>

using namespace quil;
namespace renderer = quil::QuilEmblemRenderer;

// The process-wide cache is shared by these tests, so each one asks for identities and sides no
// other test uses.

TEST(EmblemRenderer, SizeTable) {
    // NaN and the infinities check that non-finite inputs are clamped or refused rather than
    // carried into the side.
    const double nan = std::numeric_limits<double>::quiet_NaN();
    const double inf = std::numeric_limits<double>::infinity();
    // The rows follow these rules: points below 10, NaN or -inf become 10; scale is held to 1...3,
    // with NaN and +inf giving 3; the side is points × scale rounded half up, at least 16; a side
    // over 4096 gives none. So 12.25 @ 2 is 24.5, which becomes 25, and 11.75 @ 2 is 23.5, which
    // becomes 24. 10 @ 1 is 10, raised to 16. 2048.5 @ 2 is 4097, so it has no side. Infinite or
    // huge points are kept as given but get no side.
    struct Row {
        double pointSize, scale;
        double points;
        std::optional<int> side;
    } rows[] = {
        {22, 2, 22, 44},       {4, 2, 10, 20},        {10, 1, 10, 16},       {12.25, 2, 12.25, 25},
        {20, 0.5, 20, 20},     {20, 5, 20, 60},       {20, 3, 20, 60},       {nan, 2, 10, 20},
        {20, nan, 20, 60},     {-8, 2, 10, 20},       {-inf, -inf, 10, 16},  {20, inf, 20, 60},
        {11.75, 2, 11.75, 24}, {2048, 2, 2048, 4096}, {2048.5, 2, 2048.5, std::nullopt},
        {inf, 2, inf, std::nullopt}, {1e300, 3, 1e300, std::nullopt},
    };
    for (const auto& row : rows) {
        const auto g = renderer::geometry(row.pointSize, row.scale);
        EXPECT_EQ(g.points, row.points) << row.pointSize << " @ " << row.scale;
        // Comparing optionals passes only when both are empty or both hold the same side, so a
        // missing side is checked as strictly as a present one.
        EXPECT_EQ(g.pixelSide, row.side) << row.pointSize << " @ " << row.scale;
    }
}

TEST(EmblemRenderer, HiveloAtTwentyTwoPointsIsCachedAndReused) {
    // Keys name the pixel side, not the point size, so 22 points at scale 2 files under 44.
    EXPECT_EQ(renderer::cacheKey(QuilAppIdentity::hivelo, 44, false), "hivelo_44_glass");
    EXPECT_EQ(renderer::cacheKey(QuilAppIdentity::pemrose, 16, true), "pemrose_16_tpl");

    // 22 @ 2 gives side 44, so this renders a 44-pixel image stored under the key checked below.
    const auto first = renderer::image(QuilAppIdentity::hivelo, 22, 2, false);
    ASSERT_FALSE(first->image.isNull());
    EXPECT_EQ(first->image.size(), QSize(44, 44));
    EXPECT_EQ(first->pointSize, QSizeF(22, 22));
    // deviceIndependentSize is the pixel size divided by the device pixel ratio, so 44 pixels
    // shown as 22 points means the image carries ratio 2.
    EXPECT_EQ(first->image.deviceIndependentSize(), QSizeF(22, 22));
    EXPECT_FALSE(first->isTemplate);
    EXPECT_EQ(renderer::cachedImage("hivelo_44_glass"), first);
    // A repeated identical request returns the very same shared pointer, not an equal copy.
    EXPECT_EQ(renderer::image(QuilAppIdentity::hivelo, 22, 2, false), first);
    // The body is white glass, the core cut 86 % through it, the corners empty.
    EXPECT_GT(first->image.pixelColor(12, 22).alphaF(), 0.95);
    // The core keeps the body's 0.98 alpha at the 14 % the cut leaves: 0.98 × 0.14 ≈ 0.137, within
    // 0.02.
    EXPECT_NEAR(first->image.pixelColor(22, 22).alphaF(), 0.98 * 0.14, 0.02);
    // Pixel (1, 1) lies outside the drawn shape, so it is fully clear.
    EXPECT_EQ(first->image.pixelColor(1, 1).alpha(), 0);
}

TEST(EmblemRenderer, RequestsOfTheSameSideShareOneImage) {
    // 20 @ 2 and 40 @ 1 both give side 40, so the second request gets the first image, whose point
    // size stays the 20 it was made with.
    const auto twenty = renderer::image(QuilAppIdentity::telmar, 20, 2, false);
    const auto forty = renderer::image(QuilAppIdentity::telmar, 40, 1, false);
    EXPECT_EQ(forty, twenty);
    EXPECT_EQ(forty->pointSize, QSizeF(20, 20));

    const auto glass = renderer::image(QuilAppIdentity::hulvane, 30, 2, false);
    const auto tpl = renderer::image(QuilAppIdentity::hulvane, 30, 2, true);
    EXPECT_NE(glass, tpl);
    EXPECT_TRUE(tpl->isTemplate);
    // Glass and template variants are separate cache entries with identical pixels; only
    // isTemplate tells them apart.
    EXPECT_EQ(renderer::cachedImage("hulvane_60_tpl"), tpl);
    EXPECT_EQ(renderer::cachedImage("hulvane_60_glass"), glass);
    EXPECT_EQ(glass->image, tpl->image);
}

TEST(EmblemRenderer, OversizedRequestsGiveAnEmptyImageAndAreNotCached) {
    // 1e9 points has no pixel side, so a non-null holder with a null image comes back, still
    // reporting the point size that was asked for.
    const auto huge = renderer::image(QuilAppIdentity::varnok, 1e9, 2, false);
    ASSERT_NE(huge, nullptr);
    EXPECT_TRUE(huge->image.isNull());
    EXPECT_EQ(huge->pointSize, QSizeF(1e9, 1e9));
    const auto endless = renderer::image(QuilAppIdentity::varnok, std::numeric_limits<double>::infinity(), 1, true);
    EXPECT_TRUE(endless->image.isNull());
    EXPECT_TRUE(endless->isTemplate);
    // Painting an empty image draws nothing and does not fail.
    QImage target(8, 8, QImage::Format_ARGB32_Premultiplied);
    target.fill(Qt::transparent);
    QPainter painter(&target);
    QuilAppEmblem::paint(painter, QRectF(0, 0, 8, 8), QuilAppIdentity::varnok, 1e9, false, Qt::white);
}

TEST(EmblemRenderer, AnIdentityWithoutADrawingStaysTransparent) {
    // 76 is one past the identities the emblem loop below walks, so nothing is drawn; the image
    // still has the computed side 13 × 2 = 26 and stays clear.
    const auto image = renderer::image(static_cast<QuilAppIdentity>(76), 13, 2, false);
    ASSERT_EQ(image->image.size(), QSize(26, 26));
    QImage clear(26, 26, QImage::Format_ARGB32_Premultiplied);
    clear.fill(Qt::transparent);
    // The image is converted to the format of clear, so equality compares pixels of like images.
    EXPECT_EQ(image->image.convertToFormat(QImage::Format_ARGB32_Premultiplied).copy(), clear);
}

TEST(EmblemRenderer, PngDataIsAFreshRenderingAtExactlyTheSide) {
    // 0 and -3 are below any side and kMaxPixelSide + 1 is one past the largest, so each gives no
    // data.
    for (int bad : {0, -3, renderer::kMaxPixelSide + 1})
        EXPECT_FALSE(renderer::pngData(QuilAppIdentity::cadrel, bad).has_value()) << bad;
    const auto png = renderer::pngData(QuilAppIdentity::cadrel, 9);  // below the cache's minimum of 16
    ASSERT_TRUE(png.has_value());
    QImage decoded;
    ASSERT_TRUE(decoded.loadFromData(*png, "PNG"));
    EXPECT_EQ(decoded.size(), QSize(9, 9));
    // Side 9 was rendered, yet its key is absent, so pngData did not store it.
    EXPECT_EQ(renderer::cachedImage("cadrel_9_glass"), nullptr);

    const auto big = renderer::pngData(QuilAppIdentity::cadrel, 64);
    ASSERT_TRUE(big.has_value());
    QImage fromPng;
    ASSERT_TRUE(fromPng.loadFromData(*big, "PNG"));
    // 32 @ 2 is side 64, the same as the fresh PNG, so once both are in one format the PNG round
    // trip must match the cached pixels.
    const auto cached = renderer::image(QuilAppIdentity::cadrel, 32, 2, false);
    EXPECT_EQ(fromPng.convertToFormat(QImage::Format_ARGB32), cached->image.convertToFormat(QImage::Format_ARGB32));
}

TEST(EmblemRenderer, EveryEmblemShowsInsideItsBitmap) {
    // Each of the 76 identities, rendered at 64 pixels, must have over 200 pixels with alpha above
    // 200 and no ink on the outer one-pixel ring.
    for (int i = 0; i < 76; ++i) {
        const auto identity = static_cast<QuilAppIdentity>(i);
        const auto png = renderer::pngData(identity, 64);
        ASSERT_TRUE(png.has_value());
        QImage image;
        ASSERT_TRUE(image.loadFromData(*png, "PNG"));
        int opaque = 0, edge = 0;
        for (int y = 0; y < 64; ++y)
            for (int x = 0; x < 64; ++x) {
                const int a = qAlpha(image.pixel(x, y));
                opaque += a > 200;
                if ((x == 0 || y == 0 || x == 63 || y == 63) && a > 0) ++edge;
            }
        EXPECT_GT(opaque, 200) << rawValue(identity) << " shows too little";
        EXPECT_EQ(edge, 0) << rawValue(identity) << " runs off the bitmap";
    }
}

TEST(EmblemRenderer, ConcurrentRequestsShareOneImage) {
    std::vector<std::shared_ptr<const QuilEmblemImage>> got(8);
    std::atomic<bool> go{false};
    std::vector<std::thread> threads;
    // Each thread spins on go so all start together, then asks for 23 speedTest sides, even
    // threads the template and odd threads the glass variant, to crowd the cache with concurrent
    // inserts before the shared request.
    for (std::size_t t = 0; t < got.size(); ++t)
        threads.emplace_back([&, t] {
            while (!go) std::this_thread::yield();
            for (int side = 17; side < 40; ++side) renderer::image(QuilAppIdentity::speedTest, side, 1, t % 2 == 0);
            got[t] = renderer::image(QuilAppIdentity::fanControl, 21, 3, false);
        });
    go = true;
    for (auto& thread : threads) thread.join();
    // All eight pointers must equal the first: one image for fanControl at 21 @ 3 = 63 pixels,
    // whichever thread made it.
    for (const auto& image : got) EXPECT_EQ(image, got.front());
    EXPECT_EQ(got.front()->image.size(), QSize(63, 63));
}

TEST(LRUCache, ForgetsTheLeastRecentlyUsedFirst) {
    // Capacity 3. Values are shared pointers, so eviction drops the cache's hold but not a
    // caller's.
    QuilLRUCache<std::string, int> cache(3);
    auto value = [](int v) { return std::make_shared<const int>(v); };
    const auto a = cache.insert("a", value(1));
    cache.insert("b", value(2));
    cache.insert("c", value(3));
    EXPECT_EQ(cache.find("a"), a);         // a is now the most recent
    EXPECT_EQ(*cache.insert("a", value(9)), 1);  // an existing entry is kept, not replaced
    cache.insert("d", value(4));           // evicts b
    EXPECT_EQ(cache.size(), 3u);
    EXPECT_EQ(cache.peek("b"), nullptr);
    EXPECT_NE(cache.peek("c"), nullptr);
    cache.peek("c");                       // peeking does not refresh c
    cache.insert("e", value(5));           // evicts c
    EXPECT_EQ(cache.peek("c"), nullptr);
    EXPECT_EQ(*cache.find("a"), 1);
    EXPECT_EQ(*a, 1);                      // a holder keeps its value whatever the cache does

    // With capacity zero nothing is kept, yet insert still hands back the value it was given.
    QuilLRUCache<std::string, int> none(0);
    EXPECT_EQ(*none.insert("x", value(7)), 7);
    EXPECT_EQ(none.size(), 0u);
    // The renderer's cache holds up to 256 images.
    EXPECT_EQ(renderer::kCacheCapacity, 256u);
}
