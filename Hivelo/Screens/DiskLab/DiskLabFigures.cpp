/*
 * Works out the disk lab's figures as free functions that keep no state between calls. They cover
 * the sub-tab's stored name in both directions, the clamped pool and RAM disk sizes, pool slider
 * snapping and preset targets, the stress write size a row offers, and the pool totals. They also
 * format the language-dependent result lines. Sums and the GiB-to-MiB preset product use
 * saturating arithmetic, so very large inputs cap at the limit instead of wrapping.
 */
#include "Hivelo/Screens/DiskLab/DiskLabFigures.h"

#include "Hivelo/Screens/Offload/OffloadTabFigures.h"
#include "Hivelo/Screens/Shared/OverviewCardFigures.h"
#include "HiveloCore/Support/SaturatingArithmetic.h"
#include "QuilKit/Foundation/QuilByteFormatter.h"
#include "QuilKit/Foundation/QuilGlassTokens.h"

#include <fmt/format.h>

#include <algorithm>
#include <cmath>

namespace hivelo {

// The return after the switch covers an enum value outside the three named cases, so the function
// never ends without a value.
std::string rawValue(DiskLabSubTab tab) {
    switch (tab) {
        case DiskLabSubTab::virtualDisks:
            return "virtualDisks";
        case DiskLabSubTab::benchmark:
            return "benchmark";
        case DiskLabSubTab::swapRescue:
            return "swapRescue";
    }
    return "virtualDisks";
}

// Compares the text with each case name in turn, so matching is exact and case-sensitive:
// "Benchmark" or an empty string both give virtualDisks.
DiskLabSubTab diskLabSubTab(std::string_view raw) {
    for (DiskLabSubTab tab : kAllDiskLabSubTabs)
        if (rawValue(tab) == raw) return tab;
    return DiskLabSubTab::virtualDisks;
}

namespace {

// Raises the limit to its floor, then clamps the stored size into [minimum, maximum]. For example,
// limit 512, floor 1024, minimum 256 and stored 4000 give maximum 1024 and shown 1024.0, while
// stored 100 shows 256.0.
ClampedSizeMB clampedSize(std::int64_t limitMB, std::int64_t floorMB, std::int64_t minimumMB, std::int64_t storedMB) {
    const std::int64_t maximum = std::max(limitMB, floorMB);
    return {maximum, static_cast<double>(std::min(maximum, std::max(storedMB, minimumMB)))};
}

}  // namespace

ClampedSizeMB poolCreatorSize(const DynamicLimitsProfile& limits, std::int64_t storedMB) {
    return clampedSize(limits.maxDiskPoolMB, 1024, kPoolMinimumMB, storedMB);
}

// Built from the same two helpers the card uses later, so its first clamp and the card's later
// clamps of stored sizes agree.
ClampedSizeMB ramDiskCardSize(const DynamicLimitsProfile& limits, std::int64_t storedMB) {
    const std::int64_t maxMB = ramDiskMaxMB(limits);
    return {maxMB, ramDiskClampedMB(maxMB, storedMB)};
}

std::int64_t ramDiskMaxMB(const DynamicLimitsProfile& limits) { return std::max<std::int64_t>(limits.maxRAMDiskMB, 512); }

// Works in double. With maximum 512, stored 64 shows 128.0 and stored 9000 shows 512.0.
double ramDiskClampedMB(std::int64_t maxMB, std::int64_t storedMB) {
    return std::min(static_cast<double>(maxMB), std::max(static_cast<double>(storedMB), 128.0));
}

// Maximum 8191 gives 256, 8192 gives 1024, and 65536 gives 4096.
std::int64_t poolSliderStepMB(std::int64_t maxPoolMB) {
    if (maxPoolMB < 8192) return 256;
    if (maxPoolMB < 65536) return 1024;
    return 4096;
}

// The saturating multiply keeps a huge preset from overflowing before the cap. Preset 64 with
// maximum 32768 gives 32768.
std::int64_t poolPresetTargetMB(std::int64_t presetGB, std::int64_t maxPoolMB) {
    return std::min(maxPoolMB, saturatingMultiply(presetGB, std::int64_t{1024}));
}

// Compares in whole MiB. With maximum 20000, presets 32 and 64 both target 20000, so both light
// when the shown size is 20000.
bool isPoolPresetActive(std::int64_t presetGB, const ClampedSizeMB& size) {
    return poolPresetTargetMB(presetGB, size.maxMB) == roundedMB(size.clampedMB);
}

// Example with maximum 10000 (step 1024): value 9500 snaps to 256 + 9·1024 = 9472. At 9900 the
// grid gives 9472 too, but the top is 100 away against 428, so it stores 10000.
std::int64_t poolSliderStoredMB(double value, std::int64_t maxPoolMB) {
    const double step = static_cast<double>(poolSliderStepMB(maxPoolMB));
    const double top = static_cast<double>(maxPoolMB);
    const double within = std::clamp(value, static_cast<double>(kPoolMinimumMB), top);
    // The grid starts at the minimum, not at zero, so stored sizes are 256 + k·step.
    double snapped = static_cast<double>(kPoolMinimumMB) + std::round((within - kPoolMinimumMB) / step) * step;
    // The last step may stop short of the maximum; the maximum itself stays reachable.
    if (snapped > top || top - within < std::abs(within - snapped)) snapped = top;
    // roundedMB turns the snapped double into whole MiB, and the outer max keeps the result at
    // least kPoolMinimumMB.
    return std::max(kPoolMinimumMB, roundedMB(snapped));
}

// Stored 700 with presets {512, 2048} gives 512. An empty preset list gives 1024 whatever is
// stored.
std::int64_t shownStressWriteMB(std::int64_t storedMB, const std::vector<std::int64_t>& presetsMB) {
    if (std::find(presetsMB.begin(), presetsMB.end(), storedMB) != presetsMB.end()) return storedMB;
    if (!presetsMB.empty()) return presetsMB.front();
    return 1024;
}

// Saturating adds keep a total that passes the int64 range at the limit rather than wrapping
// negative.
DiskPoolTotals diskPoolTotals(const std::vector<DiskPoolAllocation>& pools) {
    DiskPoolTotals totals;
    for (const auto& pool : pools) {
        totals.virtualBytes = saturatingAdd(totals.virtualBytes, pool.sizeBytes);
        totals.onDiskBytes = saturatingAdd(totals.onDiskBytes, pool.actualDiskBytes);
    }
    return totals;
}

// Formats each byte count once and builds the English and Turkish strings from the same parts.
// screenText receives both with the language.
std::string diskPoolTotalsText(const DiskPoolTotals& totals, quil::QuilLanguage language) {
    const std::string virtualTotal = quil::QuilByteFormatter::format(totals.virtualBytes);
    const std::string onDisk = quil::QuilByteFormatter::format(totals.onDiskBytes);
    return screenText("Virtual: " + virtualTotal + " · On Disk: " + onDisk,
                      "Sanal: " + virtualTotal + " · Diskte: " + onDisk, language);
}

std::string poolTitleLine(const DiskPoolAllocation& pool) {
    return pool.name + "  \u2022  " + quil::QuilByteFormatter::format(pool.sizeBytes);
}

// pool.detail is appended unchanged in both languages. The final empty string covers a reason
// outside the three cases.
std::string unmappedPoolReason(const UnmappedDiskPool& pool, quil::QuilLanguage language) {
    switch (pool.reason) {
        case UnmappedDiskPool::Reason::volumeNotMounted:
            return screenText("Its volume is not mounted: the pool file stays on that drive and can be released once "
                              "the drive is back",
                              "Bulunduğu birim bağlı değil: havuz dosyası o sürücüde duruyor, sürücü geri takılınca "
                              "bırakılabilir",
                              language);
        case UnmappedDiskPool::Reason::mapFailed:
            return screenText("Could not be mapped: " + pool.detail, "Eşlenemedi: " + pool.detail, language);
        case UnmappedDiskPool::Reason::presenceUnknown:
            return screenText("Its file cannot be checked: " + pool.detail, "Dosyası denetlenemiyor: " + pool.detail,
                              language);
    }
    return {};
}

// "{:.0f}" rounds each throughput to whole MB/s, so 812.6 is shown as 813.
std::string poolStressLine(const PoolStressReport& report, quil::QuilLanguage language) {
    const std::string onDisk = quil::QuilByteFormatter::format(report.actualDiskBytesAfter);
    return screenText(fmt::format("Stress Write: {:.0f} MB/s · Readback: {:.0f} MB/s · Disk backing now {}",
                                  report.writeThroughputMBps, report.readThroughputMBps, onDisk),
                      fmt::format("Stres Yazma: {:.0f} MB/s · Geri Okuma: {:.0f} MB/s · Disk kullanımı: {}",
                                  report.writeThroughputMBps, report.readThroughputMBps, onDisk),
                      language);
}

// The checksum text is printed exactly as the report holds it.
std::string poolVerificationLine(const PoolVerificationReport& report) {
    return fmt::format("Verify: {:.0f} MB/s · {} sample pages · SHA {} ({})", report.readThroughputMBps,
                       report.verifiedPages, report.checksumHex, report.matchedOriginalChecksum ? "OK" : "CHANGED");
}

quil::QuilColor poolVerificationColor(const PoolVerificationReport& report) {
    return report.matchedOriginalChecksum ? quil::QuilGlassTokens::success : quil::QuilGlassTokens::warning;
}

// A plain string comparison: the same folder spelled differently, such as with a trailing slash,
// does not count as selected.
bool isSelectedStorageVolume(const MountedStorageVolume& volume, const std::string& effectivePoolDirectory) {
    return effectivePoolDirectory == volume.poolDirectoryPath;
}

}  // namespace hivelo
