#pragma once
// The bytes process_probe writes for "fill": position-dependent, so a tail can be checked exactly.
#include <cstddef>
#include <string>

inline char processProbePatternByte(std::size_t i) { return static_cast<char>('a' + (i * 7 + i / 26) % 26); }

inline std::string processProbePattern(std::size_t count) {
    std::string s(count, '\0');
    for (std::size_t i = 0; i < count; ++i) s[i] = processProbePatternByte(i);
    return s;
}
