#pragma once
// One fixed colour per memory category, so application, wired, compressor, cached-file and swap
// memory look the same on every chart and screen.
#include "QuilKit/Foundation/QuilColor.h"

namespace hivelo {

struct RAMColorSemantics {
    RAMColorSemantics() = delete;

    static constexpr quil::QuilColor appColor = quil::QuilColor::fromHex(0x5CC4FF);
    static constexpr quil::QuilColor wiredColor = quil::QuilColor::fromHex(0xA98BFF);
    static constexpr quil::QuilColor compressedColor = quil::QuilColor::fromHex(0xFFB84D);
    static constexpr quil::QuilColor cachedColor = quil::QuilColor::fromHex(0x3EE6A8);
    static constexpr quil::QuilColor swapColor = quil::QuilColor::fromHex(0xFF6B9D);
};

}  // namespace hivelo
