#pragma once
// The five painting steps every emblem drawing is made of, plus the saved, moved and turned
// states two drawings need. Coordinates are in the 100 × 100 emblem design space (origin top
// left, y down); the canvas's owner maps that space onto its target. Every step brackets its work
// so nothing it sets (blend mode, colours, line settings) reaches the next one.
#include "QuilKit/UI/Emblems/QuilEmblemTone.h"

#include <QPainterPath>
#include <QPointF>
#include <QRectF>

class QPainter;

namespace quil {

class QuilEmblemCanvas {
public:
    virtual ~QuilEmblemCanvas() = default;

    // Non-zero winding fills; strokes use round caps and joins.
    virtual void fillPath(const QPainterPath& path, const QuilFlatPaint& paint) = 0;
    virtual void fillEllipse(const QRectF& rect, const QuilFlatPaint& paint) = 0;
    virtual void strokePath(const QPainterPath& path, const QuilFlatPaint& paint, double width) = 0;
    virtual void strokeEllipse(const QRectF& rect, const QuilFlatPaint& paint, double width) = 0;
    // Angles in radians from +x towards +y (clockwise on screen), drawn with increasing angle.
    virtual void strokeArc(const QPointF& centre, double radius, double startAngle, double endAngle,
                           const QuilFlatPaint& paint, double width) = 0;

    virtual void saveState() = 0;
    virtual void restoreState() = 0;
    virtual void translate(double dx, double dy) = 0;
    // Radians, positive towards +y.
    virtual void rotate(double radians) = 0;
};

// Paints on a QPainter whose transform already maps the design space. A cutout erases with the
// destination-out mode, so the painter's target should be the emblem's own layer.
class QuilPainterEmblemCanvas final : public QuilEmblemCanvas {
public:
    explicit QuilPainterEmblemCanvas(QPainter& painter) : painter_(painter) {}

    void fillPath(const QPainterPath& path, const QuilFlatPaint& paint) override;
    void fillEllipse(const QRectF& rect, const QuilFlatPaint& paint) override;
    void strokePath(const QPainterPath& path, const QuilFlatPaint& paint, double width) override;
    void strokeEllipse(const QRectF& rect, const QuilFlatPaint& paint, double width) override;
    void strokeArc(const QPointF& centre, double radius, double startAngle, double endAngle,
                   const QuilFlatPaint& paint, double width) override;
    void saveState() override;
    void restoreState() override;
    void translate(double dx, double dy) override;
    void rotate(double radians) override;

    // The open path a stroked arc follows, shared with anything that records arcs.
    static QPainterPath arcPath(const QPointF& centre, double radius, double startAngle, double endAngle);

private:
    QPainter& painter_;
};

}  // namespace quil
