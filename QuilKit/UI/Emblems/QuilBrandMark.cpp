/*
 * Draws either an application's emblem, through QuilAppEmblem's shared painter, or the suite mark
 * built from fixed polygon pieces, as a style chooses. paint decides between the two on each call
 * through emblemIdentity, asking the running program for its identity when the style follows the
 * current app.
 */
#include "QuilKit/UI/Emblems/QuilBrandMark.h"

#include "QuilKit/UI/Emblems/QuilAppEmblem.h"
#include "QuilKit/UI/Emblems/QuilBrandMarkGeometry.h"

#include <QLinearGradient>
#include <QPainter>

#include <cmath>

namespace quil {

QuilBrandMark::QuilBrandMark(double size, QuilBrandMarkStyle style, QWidget* parent)
    : QWidget(parent), size_(size), style_(style) {
    setAttribute(Qt::WA_TranslucentBackground);
    setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
}

QSize QuilBrandMark::sizeHint() const {
    const int side = std::isfinite(size_) && size_ > 0 ? static_cast<int>(std::ceil(size_)) : 0;
    return {side, side};
}

std::optional<QuilAppIdentity> QuilBrandMark::emblemIdentity(const QuilBrandMarkStyle& style,
                                                             const QuilAppIdentitySources& running) {
    // app returns the stored identity; currentApp defers to appIdentity::current, whose none falls
    // through to the suite mark.
    switch (style.kind) {
        case QuilBrandMarkStyle::Kind::app: return style.identity;
        case QuilBrandMarkStyle::Kind::currentApp: return appIdentity::current(running);
        case QuilBrandMarkStyle::Kind::nivaroSuite: return std::nullopt;
    }
    // Reached only for a kind value outside the enum.
    return std::nullopt;
}

std::vector<QPainterPath> QuilBrandMark::suiteMarkPaths(const QSizeF& size) {
    // Separate x and y scales: with a view box of 64, a 64 by 32 size maps point (32, 32) to (32,
    // 16).
    const double sx = size.width() / QuilBrandMarkGeometry::viewBoxSize;
    const double sy = size.height() / QuilBrandMarkGeometry::viewBoxSize;
    std::vector<QPainterPath> paths;
    for (const auto& piece : QuilBrandMarkGeometry::allPieces) {
        QPainterPath path;
        // Each piece becomes one closed path started at its first point, so every piece needs at
        // least one point.
        path.setFillRule(Qt::WindingFill);
        path.moveTo(piece[0].first * sx, piece[0].second * sy);
        for (std::size_t i = 1; i < piece.size(); ++i) path.lineTo(piece[i].first * sx, piece[i].second * sy);
        path.closeSubpath();
        paths.push_back(path);
    }
    return paths;
}

void QuilBrandMark::paintSuiteMark(QPainter& painter, const QRectF& rect) {
    if (rect.isEmpty()) return;
    const double w = rect.width(), h = rect.height();
    // The gradients span (0, 0) to (w, h) because drawing happens after the translate below; base
    // fades from white at the top left to grey-blue at the bottom right.
    QLinearGradient base(QPointF(0, 0), QPointF(w, h));
    base.setStops({{0, QColor(255, 255, 255)}, {0.55, QColor(238, 241, 246)}, {1, QColor(195, 202, 216)}});
    // The sheen runs along the other diagonal, clear except for a soft white band that peaks at
    // 0.55 alpha halfway along.
    QLinearGradient sheen(QPointF(0, h), QPointF(w, 0));
    sheen.setStops({{0, QColor(255, 255, 255, 0)},
                    {0.3, QColor(255, 255, 255, 0)},
                    {0.5, QColor::fromRgbF(1, 1, 1, 0.55f)},
                    {0.7, QColor(255, 255, 255, 0)},
                    {1, QColor(255, 255, 255, 0)}});
    painter.save();
    painter.setRenderHint(QPainter::Antialiasing);
    painter.translate(rect.topLeft());
    for (const QPainterPath& piece : suiteMarkPaths(rect.size())) {
        painter.fillPath(piece, base);
        painter.fillPath(piece, sheen);
    }
    painter.restore();
}

void QuilBrandMark::paint(QPainter& painter, const QRectF& rect, double size, const QuilBrandMarkStyle& style) {
    // The emblem is never tinted, so the colour argument goes unused.
    if (auto identity = emblemIdentity(style, appIdentity::runningProgramSources()))
        QuilAppEmblem::paint(painter, rect, *identity, size, false, QColor());
    else
        paintSuiteMark(painter, rect);
}

void QuilBrandMark::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    const double side = std::isfinite(size_) && size_ > 0 ? size_ : 0;
    const QRectF frame(QPointF(width() / 2.0 - side / 2, height() / 2.0 - side / 2), QSizeF(side, side));
    paint(painter, frame, size_, style_);
}

}  // namespace quil
