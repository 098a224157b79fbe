#pragma once
// The colours an emblem drawing asks for. A drawing never names a colour: it asks its tone for
// paints, so the same drawing gives a one-colour white mark (details punched out as holes) or a
// flat two-colour emblem.
#include <QColor>

namespace quil {

// A colour painted normally, or a cutout that erases the fraction `strength` (0...1) of what the
// emblem's layer already holds under the shape.
struct QuilFlatPaint {
    enum class Kind { color, cutout };

    Kind kind = Kind::color;
    QColor paintColor;
    double strength = 0;

    static QuilFlatPaint color(const QColor& c) { return {Kind::color, c, 0}; }
    static QuilFlatPaint cutout(double strength) { return {Kind::cutout, QColor(), strength}; }

    bool operator==(const QuilFlatPaint& other) const {
        return kind == other.kind && (kind == Kind::color ? paintColor == other.paintColor : strength == other.strength);
    }
};

struct QuilEmblemTone {
    QColor primaryColor;
    QColor accentColor;
    bool isWhiteGlass = false;

    QuilFlatPaint primary() const;
    QuilFlatPaint accent() const;
    QuilFlatPaint mid() const;
    QuilFlatPaint soft() const;
    QuilFlatPaint stroke() const;
    QuilFlatPaint onPrimaryAccent() const;
    // A requested hole: in white glass a cutout of strength min(max(a × 1.15, 0.55), 1), so faint
    // requests still show and strong ones go right through; elsewhere a light blue-grey at alpha a.
    QuilFlatPaint cutout(double a) const;
    QuilFlatPaint primaryAlpha(double a) const;
    QuilFlatPaint accentAlpha(double a) const;

    // White at 0.98 with a white accent at 0.72; the tone every emblem is rendered with.
    static const QuilEmblemTone& whiteGlass();
    static QuilEmblemTone flatLight(const QColor& primary, const QColor& accent);

    bool operator==(const QuilEmblemTone&) const = default;
};

}  // namespace quil
