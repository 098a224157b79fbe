/*
 * Derives every limit of a DynamicLimitsProfile from one HardwareCapabilitySnapshot, then builds
 * each picker's presets from fixed candidate tables clipped to that limit. RAM is read as whole
 * GiB with a 4 GiB floor, and free RAM as whole MiB with a 512 MiB floor. Disk-backed limits start
 * from 90 % of the target volume's space above a reserve. Each limit is floored to a step and
 * raised to a minimum, so results stay round. Later blocks read earlier limits (stress write and
 * benchmark read the disk pool maximum), so the block order matters.
 */
#include "HiveloCore/Memory/HardwareAdaptiveLimits.h"

#include "HiveloCore/Support/SaturatingArithmetic.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <span>

namespace hivelo {

namespace {

// Must stay ascending: buildAdaptiveGBPresets keeps the filtered order and compares maxGB with
// ladder.back() as the largest entry.
constexpr std::array<std::int64_t, 23> kGBLadder{2,   4,   8,   12,   16,   24,   32,   48,   64,   96,   128, 192,
                                                 256, 384, 512, 768, 1024, 1536, 2048, 3072, 4096, 6144, 8192};
constexpr std::array<std::int64_t, 8> kStressWriteCandidatesMB{256, 512, 1024, 2048, 4096, 8192, 16384, 32768};
constexpr std::array<std::int64_t, 8> kBenchmarkCandidatesMB{64, 128, 256, 512, 1024, 2048, 4096, 8192};
constexpr std::array<std::int64_t, 10> kRAMDiskCandidatesMB{512,  1024,  2048,  4096,   8192,
                                                            16384, 32768, 65536, 131072, 262144};

// A multiple of step, toward zero.
constexpr std::int64_t floorTo(std::int64_t value, std::int64_t step) { return value / step * step; }

// Example: maxGB 100, count 6 gives 2…96 plus 100, eleven entries. Positions i/5·10 pick indices
// 0, 2, 4, 6, 8 and 10, so the presets are 2, 8, 16, 32, 64 and 100.
std::vector<std::int64_t> buildAdaptiveGBPresets(std::int64_t maxGB, std::int64_t count) {
    std::vector<std::int64_t> ladder;
    for (auto value : kGBLadder)
        if (value <= maxGB) ladder.push_back(value);
    // With maxGB below 2 nothing is appended; maxGB 1 leaves the ladder empty, and the result has
    // no presets.
    if (maxGB >= 2 && (ladder.empty() || ladder.back() != maxGB)) ladder.push_back(maxGB);
    const auto length = static_cast<std::int64_t>(ladder.size());
    if (count >= length) return ladder;

    // Spread evenly; the first and the last (maxGB) are always picked.
    std::vector<std::int64_t> picks;
    for (std::int64_t i = 0; i < count; ++i) {
        // The max with 1 avoids dividing by zero when count is 1, which then picks only the first
        // entry.
        double position = static_cast<double>(i) / static_cast<double>(std::max<std::int64_t>(count - 1, 1)) *
                          static_cast<double>(length - 1);
        auto index = std::clamp<std::int64_t>(static_cast<std::int64_t>(std::round(position)), 0, length - 1);
        auto value = ladder[static_cast<std::size_t>(index)];
        if (std::find(picks.begin(), picks.end(), value) == picks.end()) picks.push_back(value);
    }
    std::sort(picks.begin(), picks.end());
    return picks;
}

// Keeps the largest desiredCount candidates not above maxMB, so candidates must be ascending.
// Example: stress-write candidates with maxMB 8192 keep six values, and erasing the first two
// leaves 1024, 2048, 4096 and 8192.
std::vector<std::int64_t> buildAdaptiveMBPresets(std::span<const std::int64_t> candidates, std::int64_t maxMB,
                                                 std::int64_t desiredCount) {
    std::vector<std::int64_t> kept;
    for (auto value : candidates)
        if (value <= maxMB) kept.push_back(value);
    // When no candidate fits, the single preset is maxMB, raised to 128 if it is smaller.
    if (kept.empty()) return {std::max<std::int64_t>(maxMB, 128)};
    if (static_cast<std::int64_t>(kept.size()) > desiredCount)
        kept.erase(kept.begin(), kept.end() - desiredCount);
    return kept;
}

}  // namespace

DynamicLimitsProfile HardwareAdaptiveLimits::compute(const HardwareCapabilitySnapshot& hw) {
    DynamicLimitsProfile p;

    // Example: 17.9 GiB reads as 17; anything under 4 GiB reads as 4.
    const std::int64_t ramGB = hw.totalPhysicalRAMBytes < 4 * kBytesPerGiB ? 4 : hw.totalPhysicalRAMBytes / kBytesPerGiB;
    const std::int64_t ramMB = ramGB * 1024;
    const std::int64_t freeMB = hw.freeRAMBytes < 512 * kBytesPerMiB ? 512 : hw.freeRAMBytes / kBytesPerMiB;

    // For an internal volume the reserve is the swap reserve in decimal GB, at least 5. For an
    // external volume it is 2 % of the volume's size held to 2–16 decimal GB, so 500 GB gives 10
    // GB.
    const std::int64_t targetReserve =
        hw.targetVolumeIsInternal
            ? decimalGigabytesToBytes(std::max<std::int64_t>(hw.swapHeadroomReserveGB, 5))
            : std::clamp<std::int64_t>(saturatingTruncate(static_cast<double>(hw.targetVolumeTotalBytes) * 0.02),
                                       2'000'000'000, 16'000'000'000);
    // Space above the reserve, never below zero, with 10 % held back.
    const double usable =
        static_cast<double>(std::max<std::int64_t>(saturatingSubtract(hw.targetVolumeAvailableBytes, targetReserve), 0)) *
        0.9;

    {
        std::int64_t g = saturatingTruncate(usable / static_cast<double>(kBytesPerGiB));
        std::int64_t step = 4;
        // Example: 130.7 GiB usable truncates to 130; above 127 the step is 16, giving 128.
        if (g >= apfsMaxSparseDiskGB) {
            g = apfsMaxSparseDiskGB;
            step = 16;
        } else if (g < 8) {
            g = 8;
        } else {
            step = g > 127 ? 16 : 4;
        }
        p.maxSparseDiskGB = std::max<std::int64_t>(floorTo(g, step), 8);
    }
    p.sparseDiskPresetsGB = buildAdaptiveGBPresets(p.maxSparseDiskGB, 6);

    {
        std::int64_t m = saturatingTruncate(usable / static_cast<double>(kBytesPerMiB));
        std::int64_t step = 1024;
        // Same shape in MiB. From 16384 up the step is 4096, so 20000 becomes 16384.
        if (m >= posixMaxSingleMmapMB) {
            m = posixMaxSingleMmapMB;
            step = 4096;
        } else if (m < 1024) {
            m = 1024;
        } else {
            step = m >= 16384 ? 4096 : 1024;
        }
        p.maxDiskPoolMB = std::max<std::int64_t>(floorTo(m, step), 1024);
    }
    // A pool maximum of 1024 MiB is offered from a 2 GB ladder instead of a 1 GB one.
    p.diskPoolPresetsGB = buildAdaptiveGBPresets(p.maxDiskPoolMB > 1024 ? p.maxDiskPoolMB / 1024 : 2, 6);

    // Example: 18 GiB RAM gives a quarter of 4 GiB, so 4096 MiB, unless the pool maximum is
    // smaller.
    p.maxStressWriteMB = std::min({ramGB > 7 ? (ramGB / 4) * 1024 : std::int64_t{2048}, p.maxDiskPoolMB,
                                   std::int64_t{32768}});
    p.stressWritePresetsMB = buildAdaptiveMBPresets(kStressWriteCandidatesMB, p.maxStressWriteMB, 4);

    {
        // Example: 16 GiB RAM with 3000 MiB free is min(5461, 3000) = 3000, floored to 2816. It is
        // then held to half the pool.
        std::int64_t b = std::min(ramMB / 3, freeMB);
        b = b < 512 ? 512 : std::min<std::int64_t>(floorTo(b, 256), 8192);
        b = std::min(b, p.maxDiskPoolMB / 2);
        p.maxBenchmarkMB = std::max<std::int64_t>(b, 256);
    }
    p.benchmarkPresetsMB = buildAdaptiveMBPresets(kBenchmarkCandidatesMB, p.maxBenchmarkMB, 5);

    {
        // The disk side is 80 % of the system disk above the swap reserve; the RAM side is 75 % of
        // RAM floored to 512. Example: 16 GiB RAM gives 12288, and 8 GiB above the reserve gives
        // 6553, which wins.
        const auto aboveReserve = std::max<std::int64_t>(
            saturatingSubtract(hw.systemDiskAvailableBytes, decimalGigabytesToBytes(hw.swapHeadroomReserveGB)), 0);
        const std::int64_t d = std::max<std::int64_t>(
            saturatingTruncate(static_cast<double>(aboveReserve) * 0.8 / static_cast<double>(kBytesPerMiB)), 2048);
        const std::int64_t r = saturatingTruncate(static_cast<double>(ramMB) * 0.75);
        p.maxOffloadWaveMB = r < 2048 ? 2048 : std::min(d, floorTo(r, 512));
    }
    p.offloadPresetsGB = buildAdaptiveGBPresets(p.maxOffloadWaveMB > 2047 ? p.maxOffloadWaveMB / 1024 : 2, 6);

    {
        // Example on 16 GiB: 6 % is 983, raised to 1024; 15 % is 2457, floored to 2048; 32 % is
        // 5242, floored to 5120.
        auto scaled = [&](double share, std::int64_t minimum) {
            std::int64_t x = saturatingTruncate(static_cast<double>(ramMB) * share);
            return x < minimum ? minimum : floorTo(x, 512);
        };
        p.gentleOffloadDefaultMB = std::min(scaled(0.06, 1024), p.maxOffloadWaveMB);
        p.balancedOffloadDefaultMB = std::min(scaled(0.15, 2048), p.maxOffloadWaveMB);
        // The deep default stays at 4096 even where the wave maximum is smaller.
        p.deepOffloadDefaultMB = std::max<std::int64_t>(std::min(scaled(0.32, 4096), p.maxOffloadWaveMB), 4096);
    }

    {
        // Free RAM's 60 %, capped at half of RAM (ramGB·512 MiB). It is floored to 512 when that
        // 60 % exceeds 4095 MiB, otherwise to 128.
        const std::int64_t f = saturatingTruncate(static_cast<double>(freeMB) * 0.6);
        std::int64_t x = std::max<std::int64_t>(std::min(ramGB * 512, f), 512);
        x = f > 4095 ? floorTo(x, 512) : floorTo(x, 128);
        p.maxRAMDiskMB = std::max<std::int64_t>(x, 512);
    }
    p.ramDiskPresetsMB = buildAdaptiveMBPresets(kRAMDiskCandidatesMB, p.maxRAMDiskMB, 6);

    {
        // Disk size in decimal GB, counted as 128 when smaller. Example: a 512 GB disk gives 40 %
        // = 204, floored to 200; a 128 GB disk gives 50, raised to 100.
        const std::int64_t disk =
            hw.systemDiskTotalBytes > 127'999'999'999 ? hw.systemDiskTotalBytes / kBytesPerDecimalGB : 128;
        const std::int64_t v = floorTo(saturatingTruncate(static_cast<double>(disk) * 0.4), 25);
        p.maxSwapReserveGB = std::max<std::int64_t>(v, 100);
    }
    // Half of RAM above 7 GiB, else 4096 MiB. The frozen-app count follows RAM in GiB, held to
    // 30–100.
    p.maxMinAppMemoryMB = ramGB > 7 ? (ramGB / 2) * 1024 : 4096;
    p.maxConcurrentFrozenApps = std::clamp<std::int64_t>(ramGB, 30, 100);
    return p;
}

}  // namespace hivelo
