#pragma once
// A colour as plain sRGB data (components 0...1). The interface kit turns it into its own
// colour type; the kit's foundation stays free of any toolkit.
#include <cstdint>

namespace quil {

struct QuilColor {
    double red = 0;
    double green = 0;
    double blue = 0;
    double opacity = 1;

    // From 0xRRGGBB, each byte divided by 255. The top byte is ignored and the opacity is
    // taken as given, without clamping.
    static constexpr QuilColor fromHex(std::uint32_t hex, double opacity = 1.0) {
        return {static_cast<double>((hex >> 16) & 0xFF) / 255.0, static_cast<double>((hex >> 8) & 0xFF) / 255.0,
                static_cast<double>(hex & 0xFF) / 255.0, opacity};
    }
    static constexpr QuilColor white(double opacity) { return {1, 1, 1, opacity}; }

    bool operator==(const QuilColor&) const = default;
};

}  // namespace quil
