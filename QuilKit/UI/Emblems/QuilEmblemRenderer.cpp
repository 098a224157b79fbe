/*
 * Picks the artwork for an application identity and turns it into bitmaps. render maps the design
 * space onto a transparent square QImage and hands a painter-backed canvas to drawFlatEmblem,
 * which asks the productivity artwork first, sends identities indexed 27…42 to the local podcast
 * drawing or the media artwork, and leaves the rest to the system-and-network artwork. image
 * derives the pixel side with geometry, looks the result up under cacheKey in one shared LRU
 * cache, and renders only on a miss. pngData renders afresh and encodes the result.
 */
#include "QuilKit/UI/Emblems/QuilEmblemRenderer.h"

#include "QuilKit/UI/Emblems/QuilEmblemArtworkMedia.h"
#include "QuilKit/UI/Emblems/QuilEmblemArtworkProductivity.h"
#include "QuilKit/UI/Emblems/QuilEmblemArtworkSystemNet.h"
#include "QuilKit/UI/Look/QuilFlatDraw.h"
#include "QuilKit/UI/Look/QuilLRUCache.h"

#include <QBuffer>
#include <QPainter>

#include <algorithm>
#include <cmath>
#include <numbers>

namespace quil::QuilEmblemRenderer {
namespace {

using Cache = QuilLRUCache<std::string, QuilEmblemImage>;

// Built on first use, once for the whole process, and shared by image and cachedImage.
Cache& cache() {
    static Cache instance(kCacheCapacity);
    return instance;
}

// A podcast on a screen: a play sign with a sound wave beside it.
void drawPodcastPlayer(QuilEmblemCanvas& c, const QuilEmblemTone& t) {
    using namespace QuilFlatDraw;
    displayFrame(c, t);
    c.fillPath(polygon({{43, 36}, {43, 53}, {57, 44.5}}), t.accent());
    // ±35° become radians, so the arc of radius 14 runs from about (61.5, 36.5) down to (61.5,
    // 52.5), to the right of the triangle whose tip is at x 57.
    c.strokeArc({50, 44.5}, 14, -35 * std::numbers::pi / 180, 35 * std::numbers::pi / 180, t.mid(), 2.8);
}

// The emblem alone in a transparent image of side × side pixels, which is also the layer its
// cutouts erase. A QImage is y-down like the design space, so the map does not flip.
QImage render(QuilAppIdentity identity, int side) {
    QImage bitmap(side, side, QImage::Format_ARGB32_Premultiplied);
    if (bitmap.isNull()) return bitmap;
    bitmap.fill(Qt::transparent);
    QPainter painter(&bitmap);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setRenderHint(QPainter::SmoothPixmapTransform);
    // Translate, scale, translate compose so that a design point p lands at side/2 + k·(p − 50).
    // For side 100, k ≈ 1.467: x 20 maps to 6 and x 80 maps to 94, so design points outside
    // roughly 16…84 fall off the bitmap.
    const double k = side * 0.88 / 60;
    painter.translate(side * 0.5, side * 0.5);
    painter.scale(k, k);
    painter.translate(-50, -50);
    QuilPainterEmblemCanvas canvas(painter);
    drawFlatEmblem(identity, canvas, QuilEmblemTone::whiteGlass());
    return bitmap;
}

}  // namespace

Geometry geometry(double pointSize, double scale) {
    Geometry g;
    // Example: 22 points at scale 2 round to 44. 4 points at scale 1 become 10 points and 10
    // pixels, then the 16 minimum applies. An infinite point size leaves pixelSide empty.
    g.points = std::isnan(pointSize) ? 10 : std::max(pointSize, 10.0);
    g.scale = std::isnan(scale) ? 3 : std::clamp(scale, 1.0, 3.0);
    const double pixels = std::round(g.points * g.scale);
    if (std::isfinite(pixels) && pixels <= kMaxPixelSide) g.pixelSide = std::max(static_cast<int>(pixels), 16);
    return g;
}

std::string cacheKey(QuilAppIdentity identity, int pixelSide, bool asTemplate) {
    return std::string(rawValue(identity)) + "_" + std::to_string(pixelSide) + (asTemplate ? "_tpl" : "_glass");
}

bool drawFlatEmblem(QuilAppIdentity identity, QuilEmblemCanvas& canvas, const QuilEmblemTone& tone) {
    if (QuilEmblemArtworkProductivity::draw(identity, canvas, tone)) return true;
    const auto index = static_cast<int>(identity);
    if (index >= 27 && index <= 42) {
        if (identity == QuilAppIdentity::podcastPlayer)
            drawPodcastPlayer(canvas, tone);
        else if (auto drawing = QuilEmblemArtworkMedia::drawing(identity))
            drawing(canvas, tone);
        return true;
    }
    return QuilEmblemArtworkSystemNet::draw(identity, canvas, tone);
}

std::shared_ptr<const QuilEmblemImage> image(QuilAppIdentity identity, double pointSize, double scale,
                                             bool asTemplate) {
    const Geometry g = geometry(pointSize, scale);
    // With no pixel side the result is a null image with only the point size filled in, and it is
    // not cached.
    if (!g.pixelSide) {
        auto empty = std::make_shared<QuilEmblemImage>();
        empty->pointSize = QSizeF(g.points, g.points);
        empty->isTemplate = asTemplate;
        return empty;
    }
    const std::string key = cacheKey(identity, *g.pixelSide, asTemplate);
    if (auto hit = cache().find(key)) return hit;
    auto made = std::make_shared<QuilEmblemImage>();
    made->image = render(identity, *g.pixelSide);
    // The ratio makes the bitmap paint at the requested points; for example, 16 pixels over 10
    // points gives 1.6.
    made->image.setDevicePixelRatio(*g.pixelSide / g.points);
    made->pointSize = QSizeF(g.points, g.points);
    made->isTemplate = asTemplate;
    // Another thread may have stored the same key meanwhile; everyone gets the stored one.
    return cache().insert(key, std::move(made));
}

std::optional<QByteArray> pngData(QuilAppIdentity identity, int pixelSize) {
    if (pixelSize <= 0 || pixelSize > kMaxPixelSide) return std::nullopt;
    const QImage bitmap = render(identity, pixelSize);
    QByteArray data;
    QBuffer buffer(&data);
    if (bitmap.isNull() || !buffer.open(QIODevice::WriteOnly) || !bitmap.save(&buffer, "PNG") || data.isEmpty())
        return std::nullopt;
    return data;
}

std::shared_ptr<const QuilEmblemImage> cachedImage(const std::string& key) { return cache().peek(key); }

}  // namespace quil::QuilEmblemRenderer
