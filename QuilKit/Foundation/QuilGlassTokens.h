#pragma once
// The fixed colours of the translucent glass look shared by every view.
#include "QuilKit/Foundation/QuilColor.h"

namespace quil {

struct QuilGlassTokens {
    QuilGlassTokens() = delete;

    static constexpr QuilColor surface1 = QuilColor::white(0.06);
    static constexpr QuilColor surface2 = QuilColor::white(0.10);
    static constexpr QuilColor surface3 = QuilColor::white(0.16);
    static constexpr QuilColor borderSubtle = QuilColor::white(0.14);
    static constexpr QuilColor borderStrong = QuilColor::white(0.28);
    static constexpr QuilColor textPrimary = QuilColor::white(0.96);
    static constexpr QuilColor textSecondary = QuilColor::white(0.72);
    static constexpr QuilColor textMuted = QuilColor::white(0.50);
    static constexpr QuilColor success = QuilColor::fromHex(0x3EE6A8);
    static constexpr QuilColor warning = QuilColor::fromHex(0xFFB84D);
    static constexpr QuilColor danger = QuilColor::fromHex(0xFF647C);
    // The accents of the deepViolet and deepCyan palettes.
    static constexpr QuilColor accentViolet = QuilColor::fromHex(0xA98BFF);
    static constexpr QuilColor accentCyan = QuilColor::fromHex(0x38E8FF);
};

}  // namespace quil
