#pragma once
// Turns an application's emblem into a bitmap: routes the identity to its drawing, paints it with
// the white-glass tone through a fixed map of the design space (60 units span 88 % of the side,
// centred on (50, 50)), and keeps the results in a process-wide cache of 256 images. Callable from
// any thread: the images are QImage and the cache is locked.
#include "QuilKit/Foundation/QuilAppIdentity.h"
#include "QuilKit/UI/Emblems/QuilEmblemCanvas.h"
#include "QuilKit/UI/Emblems/QuilEmblemTone.h"

#include <QByteArray>
#include <QImage>
#include <QSizeF>

#include <cstddef>
#include <memory>
#include <optional>
#include <string>

namespace quil {

struct QuilEmblemImage {
    // pixelSide × pixelSide, premultiplied ARGB, its device pixel ratio set so that it paints at
    // pointSize. Null when the request was too large to render.
    QImage image;
    QSizeF pointSize;
    // The same white-glass pixels either way; a template is tinted by its view.
    bool isTemplate = false;
};

namespace QuilEmblemRenderer {

inline constexpr std::size_t kCacheCapacity = 256;
// Larger requests get an empty image instead of a bitmap of hundreds of megabytes.
inline constexpr int kMaxPixelSide = 4096;

struct Geometry {
    double points = 10;
    double scale = 1;
    // None when points × scale is not finite or beyond kMaxPixelSide.
    std::optional<int> pixelSide;
    bool operator==(const Geometry&) const = default;
};

// Points are at least 10 (NaN counts as 10); the scale is held within 1...3 (NaN counts as 3);
// the side is points × scale rounded half away from zero, at least 16.
Geometry geometry(double pointSize, double scale);

// "<raw value>_<pixel side>_<tpl|glass>", e.g. hivelo_44_glass.
std::string cacheKey(QuilAppIdentity identity, int pixelSide, bool asTemplate);

// Routes to the identity's drawing; true when one was painted. The canvas must already map the
// design space.
bool drawFlatEmblem(QuilAppIdentity identity, QuilEmblemCanvas& canvas, const QuilEmblemTone& tone);

// The cached image for the request, rendered on a miss. Never null; a hit returns the very object
// the first request stored, even when that request came from another point size with the same side.
std::shared_ptr<const QuilEmblemImage> image(QuilAppIdentity identity, double pointSize, double scale,
                                             bool asTemplate);

// PNG of a fresh rendering at exactly pixelSize (no minimum, no cache); none for a side of 0 or
// less, above kMaxPixelSide, or when encoding fails.
std::optional<QByteArray> pngData(QuilAppIdentity identity, int pixelSize);

// What the cache holds under a key, without touching its order of use.
std::shared_ptr<const QuilEmblemImage> cachedImage(const std::string& key);

}  // namespace QuilEmblemRenderer
}  // namespace quil
