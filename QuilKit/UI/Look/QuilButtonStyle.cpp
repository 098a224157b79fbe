/*
 * Builds the look of each button style. The primary style moves its fill alpha and scale linearly
 * with press progress. The glass style picks colours from its active flag and switches opacity on
 * a boolean press.
 */
#include "QuilKit/UI/Look/QuilButtonStyle.h"

#include "QuilKit/Foundation/QuilGlassTokens.h"
#include "QuilKit/UI/Look/QuilUIPort.h"

#include <algorithm>
#include <cmath>

namespace quil {

QuilButtonLook QuilPrimaryButtonStyle::look(double pressed) const {
    // Non-finite progress counts as released and the rest is clamped to 0–1, which keeps alpha
    // between 0.82 and 0.96 and scale between 0.98 and 1.
    const double p = std::isfinite(pressed) ? std::clamp(pressed, 0.0, 1.0) : 0.0;
    QuilButtonLook look;
    look.font = ui::font(13, QuilFontWeight::semibold);
    look.foreground = QColor::fromRgbF(0, 0, 0, 0.9f);
    look.horizontalPadding = 14;
    look.verticalPadding = 7;
    look.cornerRadius = 9;
    // Alpha falls linearly from 0.96 at rest to 0.82 when held; at p = 0.5 the alpha is 0.89 and
    // the scale below is 0.99.
    look.fill = QColor::fromRgbF(1, 1, 1, static_cast<float>(0.96 + (0.82 - 0.96) * p));
    look.scale = 1 + (0.98 - 1) * p;
    return look;
}

QEasingCurve QuilPrimaryButtonStyle::pressCurve() { return ui::easeOut(); }

QuilButtonLook QuilGlassButtonStyle::look(bool pressed) const {
    QuilButtonLook look;
    look.font = ui::font(12.5, QuilFontWeight::medium);
    look.foreground = ui::color(QuilGlassTokens::textPrimary);
    look.horizontalPadding = 11;
    look.verticalPadding = 6;
    look.cornerRadius = 8;
    look.fill = ui::color(isActive ? QuilGlassTokens::surface3 : QuilGlassTokens::surface2);
    look.border = ui::color(isActive ? QuilGlassTokens::borderStrong : QuilGlassTokens::borderSubtle);
    look.opacity = pressed ? 0.78 : 1;
    return look;
}

}  // namespace quil
