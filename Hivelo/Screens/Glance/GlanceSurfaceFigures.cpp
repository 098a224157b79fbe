/*
 * Turns model values into the strings, colours, counts and widths that the HUD and the popover
 * display, with no widget code involved. Each function is pure and stands on its own. The shared
 * helper roundedInteger lets the badge and percent formatters refuse a value that is not finite or
 * too large, or show it as zero, instead of casting it. Progress fractions and compression ratios
 * are clamped or floored here, so the views can lay them out without checks of their own.
 */
#include "Hivelo/Screens/Glance/GlanceSurfaceFigures.h"

#include "Hivelo/Screens/Shared/OverviewCardFigures.h"
#include "Hivelo/Screens/Shared/RAMColorSemantics.h"
#include "QuilKit/Foundation/QuilByteFormatter.h"
#include "QuilKit/Foundation/QuilGlassTokens.h"

#include <fmt/format.h>

#include <algorithm>
#include <cmath>
#include <set>

namespace hivelo {
namespace {

using T = quil::QuilGlassTokens;

// Rounded half away from zero, when the result fits a 64-bit integer.
std::optional<std::int64_t> roundedInteger(double value) {
    // NaN and the infinities have no integer to round to, so they give none before std::round
    // runs.
    if (!std::isfinite(value)) return std::nullopt;
    const double rounded = std::round(value);
    // 2^63 is exact as a double; -2^63 is the smallest value that fits.
    if (rounded >= 9223372036854775808.0 || rounded < -9223372036854775808.0) return std::nullopt;
    // The range check above keeps this cast defined: 1e19 is refused, while 9.2e18 converts.
    return static_cast<std::int64_t>(rounded);
}

}  // namespace

std::optional<std::string> telmarBadgeText(const std::optional<quil::TelmarLiveStatus>& status) {
    if (!status) return std::nullopt;
    // Each missing step gives no badge text: no status, no headline temperature, or a rounding
    // that fails. A temperature of 49.5 gives "50°C".
    const auto temperature = status->headlineTempCelsius();
    if (!temperature) return std::nullopt;
    const auto rounded = roundedInteger(*temperature);
    if (!rounded) return std::nullopt;
    return fmt::format("{}°C", *rounded);
}

std::optional<std::int64_t> varnokBadgeCount(const std::optional<quil::VarnokLiveStatus>& status) {
    // A count of zero or below hides the badge, just as a missing status does.
    if (!status || status->problematicCount <= 0) return std::nullopt;
    return status->problematicCount;
}

std::string varnokBadgeText(std::int64_t count) { return fmt::format("\u26A0\uFE0E {}", count); }

std::string varnokBadgeHelp(std::int64_t count, quil::QuilLanguage language) {
    return screenText(fmt::format("Kill {} frozen app(s) via Varnok", count),
                      fmt::format("Varnok ile {} donmuş uygulamayı öldür", count), language);
}

// Records are counted by group id. Three frozen processes of one application plus one of another
// give 2, and an empty list gives 0.
std::size_t frozenApplicationCount(const std::vector<FrozenProcessRecord>& records) {
    std::set<std::string> groups;
    for (const auto& record : records) groups.insert(record.groupID);
    return groups.size();
}

std::string compressorDetailText(const VirtualMemorySnapshot& snapshot) {
    return fmt::format("{:.2f}×", snapshot.compressionRatio());
}

std::string swapFilesDetailText(std::size_t count) { return fmt::format("{} files", count); }

std::string usedPercentText(const VirtualMemorySnapshot& snapshot) {
    // A used percent that cannot be rounded, such as NaN, reads as 0%.
    return fmt::format("{}%", roundedInteger(snapshot.usedPercent()).value_or(0));
}

std::string offloadStepText(const quil::HiveloOffloadLiveProgress& progress) {
    if (progress.isCompletedSummary) return "✓";
    return fmt::format("{}/{}", progress.stepIndex, progress.totalSteps);
}

quil::QuilColor offloadProgressColor(const quil::HiveloOffloadLiveProgress& progress,
                                     quil::QuilProductPalette palette) {
    return progress.isCompletedSummary ? T::success : quil::accentColor(palette);
}

std::string offloadPercentText(const quil::HiveloOffloadLiveProgress& progress) {
    // NaN is replaced first because std::clamp passes NaN through unchanged. Then 0.456 becomes
    // 45.6 and shows as 46%, and 1.3 is held to 100%.
    const double fraction = std::isnan(progress.fractionCompleted) ? 0 : progress.fractionCompleted;
    return fmt::format("{}%", roundedInteger(std::clamp(fraction, 0.0, 1.0) * 100).value_or(0));
}

double hudProgressFillWidth(double fractionCompleted, double trackWidth) {
    // The test is written as a negated comparison so that a NaN track width gives no fill, like a
    // zero or negative one.
    if (!(trackWidth > 0)) return 0;
    const double fraction = std::isnan(fractionCompleted) ? 0 : std::clamp(fractionCompleted, 0.0, 1.0);
    // The 4-point floor keeps a just-started bar visible. On a 100-point track, 0.01 gives 4 and
    // 0.5 gives 50. On a 3-point track the floor is cut back to 3.
    return std::min(trackWidth, std::max(trackWidth * fraction, 4.0));
}

double popoverCompressionRatio(const VirtualMemorySnapshot& snapshot) {
    // The fallback to 1 also keeps the division below from running on a zero compressed size.
    if (snapshot.compressedBytes < 1 || snapshot.uncompressedInCompressorBytes <= 0) return 1.0;
    // For example, 3 GB of uncompressed data held in 1 GB of compressed pages gives 3.0, while 1
    // GB held in 2 GB gives 0.5 before the floor below.
    const double ratio = static_cast<double>(static_cast<std::uint64_t>(snapshot.uncompressedInCompressorBytes)) /
                         static_cast<double>(static_cast<std::uint64_t>(snapshot.compressedBytes));
    return std::max(1.0, ratio);
}

std::string compressedStatText(const VirtualMemorySnapshot& snapshot) {
    return fmt::format("{} ({:.1f}×)", quil::QuilByteFormatter::format(snapshot.compressedBytes),
                       popoverCompressionRatio(snapshot));
}

std::string swapStatText(const VirtualMemorySnapshot& snapshot) {
    return quil::QuilByteFormatter::format(snapshot.swapUsedBytes) + " / " +
           quil::QuilByteFormatter::format(snapshot.swapTotalBytes);
}

std::vector<GlanceStatRow> popoverStatRows(const VirtualMemorySnapshot& snapshot, quil::QuilProductPalette palette,
                                           quil::QuilLanguage language) {
    auto text = [language](std::string_view en, std::string_view tr) { return screenText(en, tr, language); };
    std::vector<GlanceStatRow> rows{
        {text("Physical Free", "Fiziksel Boş"), quil::QuilByteFormatter::format(snapshot.freeBytes), T::success},
        {text("Compressed", "Sıkıştırılmış"), compressedStatText(snapshot), RAMColorSemantics::compressedColor},
        {text("SSD Swap Used", "SSD Swap"), swapStatText(snapshot), RAMColorSemantics::swapColor},
    };
    // The fourth row is chosen per snapshot, so the list always has four rows. A unified GPU using
    // 1 byte or more is reported in cyan; otherwise the volume's available bytes appear in the
    // palette's accent colour.
    if (snapshot.unifiedGPU && snapshot.unifiedGPU->inUseSystemBytes >= 1) {
        rows.push_back({text("GPU Memory", "GPU Belleği"),
                        quil::QuilByteFormatter::format(snapshot.unifiedGPU->inUseSystemBytes), kGlanceCyan});
    } else {
        rows.push_back({text("SSD Headroom", "SSD Boş Alan"),
                        quil::QuilByteFormatter::format(snapshot.volumeHeadroom.availableBytes),
                        quil::accentColor(palette)});
    }
    return rows;
}

std::vector<AppMemoryGroup> topMemoryConsumers(const std::vector<AppMemoryGroup>& groups) {
    constexpr std::size_t kLimit = 5;
    std::vector<AppMemoryGroup> chosen;
    for (const auto& group : groups) {
        // The check runs before each group, so the scan stops as soon as five regular applications
        // are taken.
        if (chosen.size() == kLimit) break;
        if (group.isRegularGUIApp) chosen.push_back(group);
    }
    // The list falls back to the first five groups of any kind only when no group is a regular
    // application. An empty input stays empty.
    if (chosen.empty()) chosen.assign(groups.begin(), groups.begin() + std::min(groups.size(), kLimit));
    return chosen;
}

bool isShownFrozen(const AppMemoryGroup& group) { return group.isFrozenByHivelo || group.isAnyProcessStopped; }

std::string consumerMemoryText(const AppMemoryGroup& group) {
    return quil::QuilByteFormatter::format(group.totalFootprintBytes >= 1 ? group.totalFootprintBytes
                                                                          : group.totalResidentBytes);
}

ConsumerAction consumerAction(const AppMemoryGroup& group) {
    // A group shown as frozen always offers resume, even when canFreeze also holds. Only otherwise
    // does canFreeze choose between freeze and no button.
    if (isShownFrozen(group)) return ConsumerAction::resume;
    return group.canFreeze() ? ConsumerAction::freeze : ConsumerAction::none;
}

}  // namespace hivelo
