/*
 * Maps application paths to shared 24 by 24 icons and loads each one only once. icon() looks in
 * the map first. On a miss it calls the loader, falls back to the generic image, scales the
 * result, stores it and appends the path to insertionOrder_, whose front entry is the one evicted.
 * The map and the order vector hold the same paths, so eviction removes from both.
 */
#include "Hivelo/Screens/Shared/AppIconCache.h"

#include "QuilKit/Foundation/QuilGlassTokens.h"
#include "QuilKit/UI/Look/QuilUIPort.h"
#include "platform/running_apps.h"

#include <QIcon>
#include <QPainter>

namespace hivelo {
namespace {

// Ignores the aspect ratio so any source fills the square. An image already 24 by 24 is only
// converted, so every cached icon shares one pixel format.
QImage toIconSize(const QImage& image) {
    const int side = AppIconCache::iconSide;
    QImage out = image.size() == QSize(side, side)
                     ? image.convertToFormat(QImage::Format_ARGB32_Premultiplied)
                     : image.scaled(side, side, Qt::IgnoreAspectRatio, Qt::SmoothTransformation)
                           .convertToFormat(QImage::Format_ARGB32_Premultiplied);
    return out;
}

QImage fromIcon(const QIcon& icon) {
    if (icon.isNull()) return {};
    const QPixmap pixmap = icon.pixmap(QSize(AppIconCache::iconSide, AppIconCache::iconSide));
    return pixmap.isNull() ? QImage() : pixmap.toImage();
}

}  // namespace

AppIconCache::AppIconCache(Loader loader, Icon generic)
    : loader_(std::move(loader)),
      generic_(generic ? std::move(generic) : std::make_shared<const QImage>(genericExecutableIcon())) {}

AppIconCache& AppIconCache::shared() {
    static AppIconCache* instance = new AppIconCache();  // lives for the process, like the icons it holds
    return *instance;
}

AppIconCache::Icon AppIconCache::icon(const std::optional<std::string>& path) {
    if (!path || path->empty()) return generic_;
    if (auto it = cache_.find(*path); it != cache_.end()) return it->second;

    // A missing loader or a null result gives the generic image, and that image is still cached,
    // so a path whose lookup failed is not looked up again.
    QImage image = loader_ ? loader_(*path) : QImage();
    Icon icon = std::make_shared<const QImage>(toIconSize(image.isNull() ? *generic_ : image));
    cache_.emplace(*path, icon);
    insertionOrder_.push_back(*path);
    // Each call adds one entry, so one removal keeps the count at 128: the 129th distinct path
    // evicts the first one asked for.
    if (insertionOrder_.size() > maxEntries) {
        cache_.erase(insertionOrder_.front());
        insertionOrder_.erase(insertionOrder_.begin());
    }
    return icon;
}

QImage AppIconCache::desktopEntryIcon(const std::string& path) {
    const auto name = platform::desktopEntryIcon(path);
    if (!name) return {};
    const QString icon = QString::fromStdString(*name);
    // A value starting with a slash is read as an image file; anything else is looked up as a
    // theme icon name.
    if (icon.startsWith(QLatin1Char('/'))) return fromIcon(QIcon(icon));
    return fromIcon(QIcon::fromTheme(icon));
}

QImage AppIconCache::genericExecutableIcon() {
    QImage themed = fromIcon(QIcon::fromTheme(QStringLiteral("application-x-executable")));
    if (!themed.isNull()) return toIconSize(themed);
    // No theme: a terminal glyph on a rounded tile.
    QImage image(iconSide, iconSide, QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::transparent);
    QPainter painter(&image);
    painter.setRenderHint(QPainter::Antialiasing);
    const QRectF tile(1, 1, iconSide - 2, iconSide - 2);
    painter.fillPath(quil::ui::continuousRoundedRect(tile, 5), QColor(0x4A, 0x52, 0x66));
    quil::ui::strokeInnerBorder(painter, tile, 5, quil::ui::color(quil::QuilGlassTokens::borderStrong));
    quil::ui::drawSymbol(painter, tile.adjusted(4, 4, -4, -4), "terminal.fill", QColor(Qt::white));
    painter.end();
    return image;
}

}  // namespace hivelo
