#pragma once
// A plain bitmap image (in place of CGImage): rows top to bottom, four bytes per pixel in the
// order red, green, blue, alpha, alpha not premultiplied, no padding between rows.
#include <cstddef>
#include <cstdint>
#include <vector>

namespace platform {

struct RGBABitmap {
    int width = 0;
    int height = 0;
    std::vector<std::uint8_t> pixels;  // width × height × 4 bytes

    RGBABitmap() = default;
    // A bitmap of that size filled with one colour.
    RGBABitmap(int width, int height, std::uint8_t r = 0, std::uint8_t g = 0, std::uint8_t b = 0, std::uint8_t a = 255);

    // Holds pixels and as many bytes as its size says.
    bool isValid() const {
        return width > 0 && height > 0 &&
               pixels.size() == static_cast<std::size_t>(width) * static_cast<std::size_t>(height) * 4;
    }
    std::uint8_t* pixel(int x, int y) { return pixels.data() + (static_cast<std::size_t>(y) * width + x) * 4; }
    const std::uint8_t* pixel(int x, int y) const {
        return pixels.data() + (static_cast<std::size_t>(y) * width + x) * 4;
    }

    bool operator==(const RGBABitmap&) const = default;
};

}  // namespace platform
