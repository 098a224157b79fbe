#pragma once
// One key combination for a system-wide shortcut: the key's virtual key code in the suite's
// common (Mac ANSI) numbering (15 R, 46 M, 3 F, 4 H, ...) and the modifier mask Command 256,
// Shift 512, Option 2048, Control 4096, added together. On Linux Command is Ctrl, Option is Alt
// and Control is Super.
#include <cstdint>
#include <functional>
#include <nlohmann/json.hpp>

namespace quil {

struct QuilHotkeyDescriptor {
    std::uint32_t keyCode = 0;
    std::uint32_t carbonModifiers = 0;

    static constexpr std::uint32_t commandFlag = 256;
    static constexpr std::uint32_t shiftFlag = 512;
    static constexpr std::uint32_t optionFlag = 2048;
    static constexpr std::uint32_t controlFlag = 4096;
    static constexpr std::uint32_t cmdShiftFlag = commandFlag + shiftFlag;    // 768
    static constexpr std::uint32_t cmdOptionFlag = commandFlag + optionFlag;  // 2304

    // {"keyCode": ..., "carbonModifiers": ...}
    nlohmann::json toJson() const;
    // Strict: both keys must hold unsigned 32-bit integers. Throws platform::json::DecodeError.
    static QuilHotkeyDescriptor fromJson(const nlohmann::json& json);

    bool operator==(const QuilHotkeyDescriptor&) const = default;
};

}  // namespace quil

template <>
struct std::hash<quil::QuilHotkeyDescriptor> {
    std::size_t operator()(const quil::QuilHotkeyDescriptor& d) const noexcept {
        return std::hash<std::uint64_t>{}((std::uint64_t{d.keyCode} << 32) | d.carbonModifiers);
    }
};
