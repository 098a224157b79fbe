#pragma once
// What the disk lab tab shows and sends, worked out apart from its widgets: the sub-tab a stored
// value names, the clamped sizes handed to the pool creator and the RAM disk card, the pool
// slider's step and preset targets, the stress size a row offers, the pools' totals and the
// result lines of a pool.
#include "HiveloCore/Memory/DynamicLimitsProfile.h"
#include "HiveloCore/Memory/MountedStorageVolume.h"
#include "HiveloCore/Storage/DiskPoolAllocation.h"
#include "HiveloCore/Storage/PoolStressReport.h"
#include "HiveloCore/Storage/PoolVerificationReport.h"
#include "HiveloCore/Storage/UnmappedDiskPool.h"
#include "QuilKit/Foundation/QuilColor.h"
#include "QuilKit/Foundation/QuilLanguage.h"

#include <array>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace hivelo {

enum class DiskLabSubTab { virtualDisks, benchmark, swapRescue };

inline constexpr std::array<DiskLabSubTab, 3> kAllDiskLabSubTabs{DiskLabSubTab::virtualDisks, DiskLabSubTab::benchmark,
                                                                 DiskLabSubTab::swapRescue};

// The case name, which is what the configuration stores.
std::string rawValue(DiskLabSubTab tab);
// The stored value's sub-tab; any text that names none (letter case counts) is virtualDisks.
DiskLabSubTab diskLabSubTab(std::string_view raw);

// A size control's range and the stored size as shown and sent: the maximum never falls below
// its floor, and the stored size is clamped into [minimum, maximum] without being rewritten.
struct ClampedSizeMB {
    std::int64_t maxMB = 0;
    double clampedMB = 0;
    bool operator==(const ClampedSizeMB&) const = default;
};
// 256 MiB up to max(maxDiskPoolMB, 1024).
ClampedSizeMB poolCreatorSize(const DynamicLimitsProfile& limits, std::int64_t storedMB);
// 128 MiB up to max(maxRAMDiskMB, 512); the card, made with a maximum, clamps later stored
// sizes with ramDiskClampedMB.
ClampedSizeMB ramDiskCardSize(const DynamicLimitsProfile& limits, std::int64_t storedMB);
std::int64_t ramDiskMaxMB(const DynamicLimitsProfile& limits);
double ramDiskClampedMB(std::int64_t maxMB, std::int64_t storedMB);

inline constexpr std::int64_t kPoolMinimumMB = 256;
// 256 MiB below 8192, 1024 up to 65535, 4096 from 65536.
std::int64_t poolSliderStepMB(std::int64_t maxPoolMB);
// What a preset of `presetGB` GiB sets: its size, at most the maximum.
std::int64_t poolPresetTargetMB(std::int64_t presetGB, std::int64_t maxPoolMB);
// Lit when its target is the shown size in whole MiB (several capped presets light together).
bool isPoolPresetActive(std::int64_t presetGB, const ClampedSizeMB& size);
// What a slider position stores: the nearest step from 256 (or the maximum, when nearer), in
// whole MiB, never below 256.
std::int64_t poolSliderStoredMB(double value, std::int64_t maxPoolMB);

// The stress size a row shows and writes: the stored one when offered, else the first preset,
// else 1024.
std::int64_t shownStressWriteMB(std::int64_t storedMB, const std::vector<std::int64_t>& presetsMB);

struct DiskPoolTotals {
    std::int64_t virtualBytes = 0;
    std::int64_t onDiskBytes = 0;
    bool operator==(const DiskPoolTotals&) const = default;
};
// Saturating sums of the mapped sizes and of the bytes on disk.
DiskPoolTotals diskPoolTotals(const std::vector<DiskPoolAllocation>& pools);
// "Virtual: 3.22 GB · On Disk: 16.4 KB" in the language.
std::string diskPoolTotalsText(const DiskPoolTotals& totals, quil::QuilLanguage language);
// "QuilPool  •  34.4 GB": the same in every language.
std::string poolTitleLine(const DiskPoolAllocation& pool);
// Why a saved pool is not mapped; the engine's own failure text follows in English.
std::string unmappedPoolReason(const UnmappedDiskPool& pool, quil::QuilLanguage language);

// The latest stress write, in the language.
std::string poolStressLine(const PoolStressReport& report, quil::QuilLanguage language);
// "Verify: 812 MB/s · 64 sample pages · SHA ab12… (OK)": the same in every language; "CHANGED"
// when the checksum no longer matches.
std::string poolVerificationLine(const PoolVerificationReport& report);
// success when the checksum matched, else warning.
quil::QuilColor poolVerificationColor(const PoolVerificationReport& report);

// The storage picker's selection: the target folder is the volume's pool folder, as text.
bool isSelectedStorageVolume(const MountedStorageVolume& volume, const std::string& effectivePoolDirectory);

}  // namespace hivelo
