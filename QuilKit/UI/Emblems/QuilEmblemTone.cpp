/*
 * Turns a tone's two colours into paints. Primary and accent are used as they are, and the rest
 * are the primary colour at fixed alphas, a little stronger in white glass. Holes are cutouts in
 * white glass and a light colour otherwise.
 */
#include "QuilKit/UI/Emblems/QuilEmblemTone.h"

#include "QuilKit/UI/Look/QuilUIPort.h"

#include <algorithm>

namespace quil {

QuilFlatPaint QuilEmblemTone::primary() const { return QuilFlatPaint::color(primaryColor); }

QuilFlatPaint QuilEmblemTone::accent() const { return QuilFlatPaint::color(accentColor); }

QuilFlatPaint QuilEmblemTone::mid() const { return primaryAlpha(0.46); }

QuilFlatPaint QuilEmblemTone::soft() const { return primaryAlpha(isWhiteGlass ? 0.16 : 0.11); }

QuilFlatPaint QuilEmblemTone::stroke() const { return primaryAlpha(isWhiteGlass ? 0.42 : 0.28); }

QuilFlatPaint QuilEmblemTone::onPrimaryAccent() const {
    // In white glass, accent details on the primary are punched out of the mark at 0.86 instead of
    // being tinted.
    return isWhiteGlass ? QuilFlatPaint::cutout(0.86) : accent();
}

QuilFlatPaint QuilEmblemTone::cutout(double a) const {
    // Example: a = 0.3 gives 0.345, which is raised to 0.55; a = 0.9 gives 1.035, which is capped
    // at 1.
    if (isWhiteGlass) return QuilFlatPaint::cutout(std::min(std::max(a * 1.15, 0.55), 1.0));
    return QuilFlatPaint::color(ui::withAlpha(QColor::fromRgbF(238.f / 255, 241.f / 255, 247.f / 255), a));
}

QuilFlatPaint QuilEmblemTone::primaryAlpha(double a) const {
    return QuilFlatPaint::color(ui::withAlpha(primaryColor, a));
}

QuilFlatPaint QuilEmblemTone::accentAlpha(double a) const { return QuilFlatPaint::color(ui::withAlpha(accentColor, a)); }

const QuilEmblemTone& QuilEmblemTone::whiteGlass() {
    static const QuilEmblemTone tone{QColor::fromRgbF(1, 1, 1, 0.98f), QColor::fromRgbF(1, 1, 1, 0.72f), true};
    return tone;
}

QuilEmblemTone QuilEmblemTone::flatLight(const QColor& primary, const QColor& accent) {
    return {primary, accent, false};
}

}  // namespace quil
