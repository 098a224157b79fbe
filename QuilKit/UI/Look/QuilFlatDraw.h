#pragma once
// Shapes several emblems share, and the path builders every drawing uses. All in the 100 × 100
// emblem design space.
#include "QuilKit/UI/Emblems/QuilEmblemCanvas.h"
#include "QuilKit/UI/Emblems/QuilEmblemTone.h"

#include <QPainterPath>
#include <QPointF>
#include <initializer_list>

namespace quil::QuilFlatDraw {

// A screen on a stand.
void displayFrame(QuilEmblemCanvas& canvas, const QuilEmblemTone& tone);
// A page with a folded top-right corner.
void foldedSheet(QuilEmblemCanvas& canvas, const QuilEmblemTone& tone);
// A shield in two halves 2.6 units apart.
void splitShield(QuilEmblemCanvas& canvas, const QuilEmblemTone& tone);

// Path builders. A rounded rectangle's radius is limited to half its shorter side; a radius of 0 or
// less gives a plain rectangle. Corners are circular.
QPainterPath roundedRect(double x, double y, double width, double height, double radius);
QPainterPath rect(double x, double y, double width, double height);
QPainterPath polygon(std::initializer_list<QPointF> points);
QPainterPath polyline(std::initializer_list<QPointF> points);
QPainterPath line(QPointF from, QPointF to);

// White-glass-only halo: cuts a fully transparent, slightly larger copy of the shape painted
// next, so overlapping white shapes stay apart. Nothing for other tones.
void haloRoundedRect(QuilEmblemCanvas& canvas, const QuilEmblemTone& tone, double x, double y, double width,
                     double height, double radius);
void haloEllipse(QuilEmblemCanvas& canvas, const QuilEmblemTone& tone, double x, double y, double width, double height);
void haloPath(QuilEmblemCanvas& canvas, const QuilEmblemTone& tone, const QPainterPath& path);

}  // namespace quil::QuilFlatDraw
