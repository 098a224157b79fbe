/*
 * RecordingCanvas answers every QuilEmblemCanvas call by appending a Step to steps. The private
 * add sets the kind, the paint and the width, and then the override fills in its geometry. Fields
 * that a kind does not use keep their defaults, so whole steps can be compared with operator==.
 * paintingSteps filters the record down to the painting calls. The two stream operators give gtest
 * readable failure text.
 */
#pragma once
// An emblem canvas that writes down every step instead of painting, so a drawing's sequence of
// steps can be compared with what it should paint.
#include "QuilKit/UI/Emblems/QuilEmblemCanvas.h"

#include <QPainterPath>
#include <ostream>
#include <vector>

namespace uitest {

// A flat record of one call. Fields unused by its kind stay at their defaults (zero, empty path,
// null rect), which lets equality compare every field without looking at the kind.
struct Step {
    // The five painting kinds come first, so isPainting can test kind <= strokeArc. Any kind
    // placed before strokeArc would be counted as painting.
    enum class Kind { fillPath, fillEllipse, strokePath, strokeEllipse, strokeArc, save, restore, translate, rotate };
    Kind kind = Kind::save;
    quil::QuilFlatPaint paint;
    double width = 0;
    QPainterPath path;
    QRectF rect;
    QPointF centre;
    double radius = 0, startAngle = 0, endAngle = 0;
    double dx = 0, dy = 0, angle = 0;

    bool isPainting() const { return kind <= Kind::strokeArc; }
    // Doubles and paths are compared exactly, so steps whose numbers differ only by rounding are
    // unequal.
    bool operator==(const Step& o) const {
        return kind == o.kind && paint == o.paint && width == o.width && path == o.path && rect == o.rect &&
               centre == o.centre && radius == o.radius && startAngle == o.startAngle && endAngle == o.endAngle &&
               dx == o.dx && dy == o.dy && angle == o.angle;
    }
};

class RecordingCanvas final : public quil::QuilEmblemCanvas {
public:
    std::vector<Step> steps;

    void fillPath(const QPainterPath& path, const quil::QuilFlatPaint& paint) override {
        add(Step::Kind::fillPath, paint).path = path;
    }
    void fillEllipse(const QRectF& rect, const quil::QuilFlatPaint& paint) override {
        add(Step::Kind::fillEllipse, paint).rect = rect;
    }
    void strokePath(const QPainterPath& path, const quil::QuilFlatPaint& paint, double width) override {
        Step& s = add(Step::Kind::strokePath, paint, width);
        s.path = path;
    }
    void strokeEllipse(const QRectF& rect, const quil::QuilFlatPaint& paint, double width) override {
        add(Step::Kind::strokeEllipse, paint, width).rect = rect;
    }
    void strokeArc(const QPointF& centre, double radius, double startAngle, double endAngle,
                   const quil::QuilFlatPaint& paint, double width) override {
        Step& s = add(Step::Kind::strokeArc, paint, width);
        s.centre = centre;
        s.radius = radius;
        s.startAngle = startAngle;
        s.endAngle = endAngle;
    }
    void saveState() override { add(Step::Kind::save); }
    void restoreState() override { add(Step::Kind::restore); }
    void translate(double dx, double dy) override {
        Step& s = add(Step::Kind::translate);
        s.dx = dx;
        s.dy = dy;
    }
    void rotate(double radians) override { add(Step::Kind::rotate).angle = radians; }

    // Keeps the fill and stroke steps in their recorded order and drops save, restore, translate
    // and rotate.
    std::vector<Step> paintingSteps() const {
        std::vector<Step> out;
        for (const auto& s : steps)
            if (s.isPainting()) out.push_back(s);
        return out;
    }

private:
    // The returned reference points into steps. It is used only before the next emplace_back,
    // which could reallocate. Save, restore and transform steps get a default paint and a width of
    // 0.
    Step& add(Step::Kind kind, const quil::QuilFlatPaint& paint = {}, double width = 0) {
        Step& s = steps.emplace_back();
        s.kind = kind;
        s.paint = paint;
        s.width = width;
        return s;
    }
};

inline std::ostream& operator<<(std::ostream& os, const quil::QuilFlatPaint& p) {
    // A cutout paint prints its strength. Any other paint prints its colour channels and its alpha
    // as a fraction.
    if (p.kind == quil::QuilFlatPaint::Kind::cutout) return os << "cutout(" << p.strength << ")";
    return os << "color(" << p.paintColor.red() << "," << p.paintColor.green() << "," << p.paintColor.blue() << ","
              << p.paintColor.alphaF() << ")";
}

inline std::ostream& operator<<(std::ostream& os, const Step& s) {
    // The kind prints as its enum integer (0 for fillPath up to 8 for rotate), followed by the
    // paint and width. Geometry is not printed.
    return os << "step " << static_cast<int>(s.kind) << " " << s.paint << " w" << s.width;
}

}  // namespace uitest
