/*
 * Implements QuilPainterEmblemCanvas on the QPainter it holds: each fill and stroke saves the
 * painter, sets pen and brush from a QuilFlatPaint, draws and restores, so a cutout's composition
 * mode or pen never carries into the next call. Arcs become paths and are stroked like any other
 * path. saveState, restoreState, translate and rotate act on the painter directly, so their
 * transforms last across later calls until a matching restoreState.
 */
#include "QuilKit/UI/Emblems/QuilEmblemCanvas.h"

#include <QPainter>
#include <QPen>

#include <algorithm>
#include <cmath>
#include <numbers>

namespace quil {
namespace {

// NaN or infinite strengths become 0, so such a cutout removes nothing.
double unit(double v) { return std::isfinite(v) ? std::clamp(v, 0.0, 1.0) : 0.0; }

// Sets what the paint asks for; a cutout switches to destination-out and uses black at the
// cutout's strength as alpha, which removes that fraction of the coverage below.
QBrush applyPaint(QPainter& painter, const QuilFlatPaint& paint) {
    // Changing the composition mode is a side effect, so this must run between save and restore,
    // as every caller here does.
    if (paint.kind == QuilFlatPaint::Kind::cutout) {
        painter.setCompositionMode(QPainter::CompositionMode_DestinationOut);
        return QBrush(QColor::fromRgbF(0, 0, 0, static_cast<float>(unit(paint.strength))));
    }
    return QBrush(paint.paintColor);
}

QPen roundPen(const QBrush& brush, double width) {
    // A negative or non-finite width becomes 0, which Qt draws as a one-pixel cosmetic pen.
    return QPen(brush, std::isfinite(width) ? std::max(width, 0.0) : 0.0, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin);
}

}  // namespace

void QuilPainterEmblemCanvas::fillPath(const QPainterPath& path, const QuilFlatPaint& paint) {
    painter_.save();
    QPainterPath p = path;
    // Winding fill keeps overlapping subpaths filled instead of cancelling them, and a copy is
    // needed to set it.
    p.setFillRule(Qt::WindingFill);
    painter_.setPen(Qt::NoPen);
    painter_.setBrush(applyPaint(painter_, paint));
    painter_.drawPath(p);
    painter_.restore();
}

void QuilPainterEmblemCanvas::fillEllipse(const QRectF& rect, const QuilFlatPaint& paint) {
    painter_.save();
    painter_.setPen(Qt::NoPen);
    painter_.setBrush(applyPaint(painter_, paint));
    painter_.drawEllipse(rect);
    painter_.restore();
}

void QuilPainterEmblemCanvas::strokePath(const QPainterPath& path, const QuilFlatPaint& paint, double width) {
    painter_.save();
    painter_.setBrush(Qt::NoBrush);
    painter_.setPen(roundPen(applyPaint(painter_, paint), width));
    painter_.drawPath(path);
    painter_.restore();
}

void QuilPainterEmblemCanvas::strokeEllipse(const QRectF& rect, const QuilFlatPaint& paint, double width) {
    painter_.save();
    painter_.setBrush(Qt::NoBrush);
    painter_.setPen(roundPen(applyPaint(painter_, paint), width));
    painter_.drawEllipse(rect);
    painter_.restore();
}

void QuilPainterEmblemCanvas::strokeArc(const QPointF& centre, double radius, double startAngle, double endAngle,
                                        const QuilFlatPaint& paint, double width) {
    strokePath(arcPath(centre, radius, startAngle, endAngle), paint, width);
}

QPainterPath QuilPainterEmblemCanvas::arcPath(const QPointF& centre, double radius, double startAngle,
                                              double endAngle) {
    QPainterPath path;
    // The result is an empty path, so strokeArc then draws nothing.
    if (!(radius > 0) || !std::isfinite(startAngle) || !std::isfinite(endAngle)) return path;
    constexpr double twoPi = 2 * std::numbers::pi;
    // With increasing angles an end below the start wraps round once.
    double sweep = std::fmod(endAngle - startAngle, twoPi);
    // Example: a start of 150 degrees and an end of 30 give -120, which becomes 240. Equal angles,
    // or a full turn, give 0 and no arc.
    if (sweep < 0) sweep += twoPi;
    const QRectF box(centre.x() - radius, centre.y() - radius, 2 * radius, 2 * radius);
    // Qt counts degrees counter-clockwise on screen, the design space clockwise.
    const double startDegrees = -startAngle * 180 / std::numbers::pi;
    // Moving to the arc's start first keeps the path from drawing a line from the origin.
    path.arcMoveTo(box, startDegrees);
    path.arcTo(box, startDegrees, -sweep * 180 / std::numbers::pi);
    return path;
}

void QuilPainterEmblemCanvas::saveState() { painter_.save(); }

void QuilPainterEmblemCanvas::restoreState() { painter_.restore(); }

void QuilPainterEmblemCanvas::translate(double dx, double dy) { painter_.translate(dx, dy); }

// Positive radians turn clockwise on screen, and the rotation composes with the current transform.
void QuilPainterEmblemCanvas::rotate(double radians) { painter_.rotate(radians * 180 / std::numbers::pi); }

}  // namespace quil
