/*
 * Builds a width-by-height RGBA buffer of four bytes per pixel, each set to the given colour; zero
 * or negative sizes give an empty buffer.
 */
#include "platform/rgba_bitmap.h"

namespace platform {

RGBABitmap::RGBABitmap(int w, int h, std::uint8_t r, std::uint8_t g, std::uint8_t b, std::uint8_t a)
    : width(w > 0 ? w : 0), height(h > 0 ? h : 0) {
    pixels.resize(static_cast<std::size_t>(width) * static_cast<std::size_t>(height) * 4);
    for (std::size_t i = 0; i < pixels.size(); i += 4) {
        pixels[i] = r;
        pixels[i + 1] = g;
        pixels[i + 2] = b;
        pixels[i + 3] = a;
    }
}

}  // namespace platform
