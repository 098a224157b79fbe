#pragma once
// What the studio window's header shows, worked out from the published state: the warning chips
// with their conditions, the five memory figures and the RAM percentage. The header bar draws
// these; tests check them without drawing.
#include "HiveloCore/Memory/VirtualMemorySnapshot.h"
#include "HiveloCore/Memory/VolumeSwapHeadroom.h"
#include "QuilKit/Foundation/QuilColor.h"
#include "QuilKit/Foundation/QuilLanguage.h"
#include "QuilKit/Suite/LiveStatus/TelmarLiveStatus.h"
#include "QuilKit/Suite/LiveStatus/VarnokLiveStatus.h"

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace hivelo {

// The cyan of the Telmar chip and the GPU figure.
inline constexpr quil::QuilColor kHeaderCyan = quil::QuilColor::fromHex(0x38E8FF);

enum class HeaderChipKind { lowDisk, alerts, varnok, telmar };

struct HeaderChip {
    HeaderChipKind kind;
    std::string text;
    std::string symbol;
    quil::QuilColor tint;
    double fillOpacity = 0.24;

    bool operator==(const HeaderChip&) const = default;
};

struct HeaderFigure {
    std::string label;
    std::string value;
    quil::QuilColor color;

    bool operator==(const HeaderFigure&) const = default;
};

struct StudioHeaderFigures {
    StudioHeaderFigures() = delete;

    // Used over total physical memory in whole percent, halves away from zero: 0 without a
    // total, held to 0...100.
    static int ramPercent(const VirtualMemorySnapshot& snapshot);
    // A sibling's figure rounded to a whole number, halves away from zero; none when it is not
    // finite or does not fit a 64-bit integer (a sibling's file can carry any number).
    static std::optional<std::int64_t> wholeFigure(double value);
    // "61°C", "61°C · 13W"; none without a usable temperature. A power figure that is not usable
    // is left out.
    static std::optional<std::string> telmarText(const quil::TelmarLiveStatus& status);
    // The chips that apply, in their order: low swap space, alerts, Varnok, Telmar.
    static std::vector<HeaderChip> chips(const VirtualMemorySnapshot& snapshot, std::size_t activeAlertCount,
                                         const std::optional<quil::VarnokLiveStatus>& varnok,
                                         const std::optional<quil::TelmarLiveStatus>& telmar,
                                         quil::QuilLanguage language);
    // RAM, COMP, SWAP, GPU (only with GPU memory in use) and FREE.
    static std::vector<HeaderFigure> figures(const VirtualMemorySnapshot& snapshot);
};

}  // namespace hivelo
