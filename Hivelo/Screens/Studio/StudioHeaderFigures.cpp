/*
 * Works out the header's chips and figures from a memory snapshot and the siblings' live status,
 * as plain values the header bar draws and tests compare. ramPercent feeds the RAM figure, and
 * wholeFigure feeds telmarText, which feeds the Telmar chip. Each function is static and reads
 * only its arguments. The order of pushes in chips and figures is the order shown.
 */
#include "Hivelo/Screens/Studio/StudioHeaderFigures.h"

#include "Hivelo/Screens/Shared/OverviewCardFigures.h"
#include "Hivelo/Screens/Shared/RAMColorSemantics.h"
#include "QuilKit/Foundation/QuilByteFormatter.h"
#include "QuilKit/Foundation/QuilGlassTokens.h"

#include <fmt/format.h>

#include <algorithm>
#include <cmath>

namespace hivelo {

using T = quil::QuilGlassTokens;

int StudioHeaderFigures::ramPercent(const VirtualMemorySnapshot& snapshot) {
    // A total below 1 byte gives 0 and avoids dividing by zero.
    if (snapshot.totalPhysicalBytes < 1) return 0;
    const double percent =
        static_cast<double>(snapshot.usedBytes) / static_cast<double>(snapshot.totalPhysicalBytes) * 100.0;
    // Clamping before rounding keeps a used figure above the total at 100. For example, 6 GiB used
    // of 16 GiB is 37.5 %, which rounds to 38.
    return static_cast<int>(std::round(std::clamp(percent, 0.0, 100.0)));
}

std::optional<std::int64_t> StudioHeaderFigures::wholeFigure(double value) {
    if (!std::isfinite(value)) return std::nullopt;
    const double rounded = std::round(value);
    // 2^63 itself does not fit; every double below it does.
    if (rounded < -9223372036854775808.0 || rounded >= 9223372036854775808.0) return std::nullopt;
    // The check above makes this cast defined, since the value is now a whole number inside the
    // int64 range.
    return static_cast<std::int64_t>(rounded);
}

std::optional<std::string> StudioHeaderFigures::telmarText(const quil::TelmarLiveStatus& status) {
    const auto headline = status.headlineTempCelsius();
    if (!headline) return std::nullopt;
    const auto temperature = wholeFigure(*headline);
    if (!temperature) return std::nullopt;
    // Watts that are missing, infinite or out of range all end up as nullopt, so only the
    // temperature is shown.
    const auto watts = status.systemWatts ? wholeFigure(*status.systemWatts) : std::nullopt;
    if (!watts) return fmt::format("{}\u00b0C", *temperature);
    return fmt::format("{}\u00b0C \u00b7 {}W", *temperature, *watts);
}

std::vector<HeaderChip> StudioHeaderFigures::chips(const VirtualMemorySnapshot& snapshot, std::size_t activeAlertCount,
                                                   const std::optional<quil::VarnokLiveStatus>& varnok,
                                                   const std::optional<quil::TelmarLiveStatus>& telmar,
                                                   quil::QuilLanguage language) {
    std::vector<HeaderChip> chips;
    // The same rule as the advisor and the alerts: a free figure of 0 is one that could not be read.
    if (snapshot.volumeHeadroom.isHeadroomLow())
        chips.push_back({HeaderChipKind::lowDisk, screenText("Low SSD Swap Space", "SSD Swap Alanı Az", language),
                         "exclamationmark.triangle.fill", T::warning});
    // The chip's text is the bare count, for example "3".
    if (activeAlertCount > 0)
        chips.push_back({HeaderChipKind::alerts, fmt::format("{}", activeAlertCount), "bell.badge.fill", T::danger});
    if (varnok && varnok->problematicCount >= 1) {
        const std::string n = fmt::format("{}", varnok->problematicCount);
        chips.push_back({HeaderChipKind::varnok,
                         screenText("Varnok: " + n + " Frozen", "Varnok: " + n + " Donmuş", language),
                         "xmark.octagon.fill", T::danger});
    }
    if (telmar) {
        // The Telmar chip takes a fill opacity of 0.18 in place of the default 0.24. It is left
        // out when the temperature is unusable.
        if (auto text = telmarText(*telmar))
            chips.push_back({HeaderChipKind::telmar, *text, "waveform.path.ecg", kHeaderCyan, 0.18});
    }
    return chips;
}

std::vector<HeaderFigure> StudioHeaderFigures::figures(const VirtualMemorySnapshot& snapshot) {
    // Pressure levels other than warning and critical keep the RAM figure green.
    quil::QuilColor ramColor = T::success;
    if (snapshot.pressureLevel == MemoryPressureLevel::warning) ramColor = T::warning;
    if (snapshot.pressureLevel == MemoryPressureLevel::critical) ramColor = T::danger;
    std::vector<HeaderFigure> figures{
        {"RAM", fmt::format("{}%", ramPercent(snapshot)), ramColor},
        {"COMP", quil::QuilByteFormatter::format(snapshot.compressedBytes), RAMColorSemantics::compressedColor},
        {"SWAP", quil::QuilByteFormatter::format(snapshot.swapUsedBytes), RAMColorSemantics::swapColor},
    };
    // Both conditions are needed: a snapshot without unified GPU data, or with 0 bytes in use,
    // shows four figures instead of five.
    if (snapshot.unifiedGPU && snapshot.unifiedGPU->inUseSystemBytes > 0)
        figures.push_back({"GPU", quil::QuilByteFormatter::format(snapshot.unifiedGPU->inUseSystemBytes), kHeaderCyan});
    figures.push_back({"FREE", quil::QuilByteFormatter::format(snapshot.freeBytes), T::success});
    return figures;
}

}  // namespace hivelo
