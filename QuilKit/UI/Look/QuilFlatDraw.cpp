/*
 * Builds QPainterPaths in emblem design coordinates and paints a few shared emblem shapes on a
 * QuilEmblemCanvas in a tone's colours. The halo helpers paint only for white-glass tones, filling
 * exactly the geometry they are given with a full-strength cutout paint; any enlargement comes
 * from the caller's coordinates, and the real shape is painted over it afterwards.
 */
#include "QuilKit/UI/Look/QuilFlatDraw.h"

#include <algorithm>

namespace quil::QuilFlatDraw {

QPainterPath roundedRect(double x, double y, double width, double height, double radius) {
    QPainterPath path;
    // The radius is capped at half the shorter side, so a 10 × 4 rectangle with radius 5 gets r =
    // 2 and fully round ends; a result of 0 or less falls back to addRect.
    const double r = std::min({radius, width / 2, height / 2});
    if (r > 0)
        path.addRoundedRect(QRectF(x, y, width, height), r, r);
    else
        path.addRect(QRectF(x, y, width, height));
    return path;
}

QPainterPath rect(double x, double y, double width, double height) {
    QPainterPath path;
    path.addRect(QRectF(x, y, width, height));
    return path;
}

// The first point starts the subpath and each later point draws a straight segment to it; an empty
// list gives an empty path, and a single point gives only a move.
QPainterPath polyline(std::initializer_list<QPointF> points) {
    QPainterPath path;
    bool first = true;
    for (const auto& p : points) {
        if (first)
            path.moveTo(p);
        else
            path.lineTo(p);
        first = false;
    }
    return path;
}

// Closing the subpath adds the edge from the last point back to the first, so callers need not
// repeat the first point.
QPainterPath polygon(std::initializer_list<QPointF> points) {
    QPainterPath path = polyline(points);
    path.closeSubpath();
    return path;
}

QPainterPath line(QPointF from, QPointF to) { return polyline({from, to}); }

void haloRoundedRect(QuilEmblemCanvas& canvas, const QuilEmblemTone& tone, double x, double y, double width,
                     double height, double radius) {
    if (tone.isWhiteGlass) canvas.fillPath(roundedRect(x, y, width, height, radius), QuilFlatPaint::cutout(1));
}

void haloEllipse(QuilEmblemCanvas& canvas, const QuilEmblemTone& tone, double x, double y, double width,
                 double height) {
    if (tone.isWhiteGlass) canvas.fillEllipse(QRectF(x, y, width, height), QuilFlatPaint::cutout(1));
}

void haloPath(QuilEmblemCanvas& canvas, const QuilEmblemTone& tone, const QPainterPath& path) {
    if (tone.isWhiteGlass) canvas.fillPath(path, QuilFlatPaint::cutout(1));
}

// The screen body is filled soft and then stroked 3 units wide along the same path. A stand bar
// sits below it at 82 % alpha; its radius of 2.3 is half its 4.6 height, so its ends are fully
// round.
void displayFrame(QuilEmblemCanvas& canvas, const QuilEmblemTone& tone) {
    canvas.fillPath(roundedRect(21, 25, 58, 39, 8.5), tone.soft());
    canvas.strokePath(roundedRect(21, 25, 58, 39, 8.5), tone.primary(), 3);
    canvas.fillPath(roundedRect(38, 70, 24, 4.6, 2.3), tone.primaryAlpha(0.82));
}

// The page outline cuts its top-right corner diagonally from (56, 22) to (73, 39), and its other
// three corners are rounded with radius 6 drawn as cubics; the fold then covers the cut corner.
void foldedSheet(QuilEmblemCanvas& canvas, const QuilEmblemTone& tone) {
    QPainterPath page;
    page.moveTo(33, 22);
    page.lineTo(56, 22);
    page.lineTo(73, 39);
    page.lineTo(73, 72);
    page.cubicTo(73, 75.3, 70.3, 78, 67, 78);
    page.lineTo(33, 78);
    page.cubicTo(29.7, 78, 27, 75.3, 27, 72);
    page.lineTo(27, 28);
    page.cubicTo(27, 24.7, 29.7, 22, 33, 22);
    page.closeSubpath();
    canvas.fillPath(page, tone.primary());

    QPainterPath fold;
    fold.moveTo(56, 22);
    fold.lineTo(56, 34);
    fold.cubicTo(56, 36.8, 58.2, 39, 61, 39);
    fold.lineTo(73, 39);
    fold.closeSubpath();
    // A fixed half-strength cut, not the tone's cutout rule.
    canvas.fillPath(fold, tone.isWhiteGlass ? QuilFlatPaint::cutout(0.55) : tone.accent());
}

// The two halves mirror each other around x = 50. The left half ends at 48.7 and the right one
// starts at 51.3, leaving the 2.6-unit gap, and they are filled in primary and mid.
void splitShield(QuilEmblemCanvas& canvas, const QuilEmblemTone& tone) {
    QPainterPath left;
    left.moveTo(48.7, 23);
    left.lineTo(27, 31.4);
    left.cubicTo(27, 49.4, 33.8, 65.4, 48.7, 76);
    left.closeSubpath();
    canvas.fillPath(left, tone.primary());

    QPainterPath right;
    right.moveTo(51.3, 23);
    right.lineTo(73, 31.4);
    right.cubicTo(73, 49.4, 66.2, 65.4, 51.3, 76);
    right.closeSubpath();
    canvas.fillPath(right, tone.mid());
}

}  // namespace quil::QuilFlatDraw
