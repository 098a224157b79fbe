/*
 * Derives totals, percentages and short texts from a memory summary's fields, reading nothing
 * beyond them. Byte totals are built with saturatingAdd, so they cannot wrap past the 64-bit
 * range. Percentages all go through percentOf, which keeps them between 0 and 100. The text
 * methods feed those totals to QuilByteFormatter or to fixed-precision fmt strings.
 */
#include "QuilKit/Suite/QuilVirtualMemorySummary.h"

#include "QuilKit/Foundation/QuilByteFormatter.h"
#include "QuilKit/Foundation/QuilUnicodeText.h"
#include "QuilKit/Foundation/QuilStateFile.h"
#include "QuilKit/Suite/QuilLiveRecordSupport.h"

#include <algorithm>
#include <fmt/format.h>
#include <limits>
#include <set>

namespace quil {

using live::saturatingAdd;

namespace {
// A whole below 1 gives 0 instead of dividing by it. Otherwise 3 of 4 gives 75, and a part above
// the whole, such as 5 of 4, is clamped from 125 to 100.
double percentOf(std::int64_t part, std::int64_t whole) {
    if (whole < 1) return 0;
    return live::clamp(static_cast<double>(part) / static_cast<double>(whole) * 100.0, 0.0, 100.0);
}
}  // namespace

bool QuilVirtualMemorySummary::isHiveloVirtualExpansionActive() const {
    return activeDiskPoolCount >= 1 || mountedSparseDiskCount >= 1 || mountedRAMDiskCount >= 1;
}

bool QuilVirtualMemorySummary::isAnyVirtualMemoryActive() const {
    return isHiveloVirtualExpansionActive() || swapUsedBytes >= 1;
}

// Unlike isAnyVirtualMemoryActive, a configured swap counts here even when none of it is used.
bool QuilVirtualMemorySummary::isSwapActive() const { return swapUsedBytes >= 1 || swapTotalBytes >= 1; }

double QuilVirtualMemorySummary::physicalUsedPercent() const {
    return percentOf(physicalUsedBytes, physicalTotalBytes);
}

double QuilVirtualMemorySummary::swapUsedPercent() const { return percentOf(swapUsedBytes, swapTotalBytes); }

std::int64_t QuilVirtualMemorySummary::totalHiveloVirtualCapacityBytes() const {
    return saturatingAdd(saturatingAdd(diskPoolVirtualBytes, sparseDiskVirtualBytes), ramDiskTotalBytes);
}

std::int64_t QuilVirtualMemorySummary::totalVirtualAllocatedBytes() const {
    // Taking the larger keeps the allocation from falling below use: a 1 GB swap total with 1.5 GB
    // used counts as 1.5 GB.
    return saturatingAdd(totalHiveloVirtualCapacityBytes(), std::max(swapTotalBytes, swapUsedBytes));
}

std::int64_t QuilVirtualMemorySummary::totalVirtualUsedBytes() const {
    // RAM disks count in full, so with only a 2 GB RAM disk, used equals allocated and
    // virtualUsedPercent is 100.
    return saturatingAdd(saturatingAdd(saturatingAdd(swapUsedBytes, diskPoolActualDiskBytes), sparseDiskActualBytes),
                         ramDiskTotalBytes);
}

double QuilVirtualMemorySummary::virtualUsedPercent() const {
    return percentOf(totalVirtualUsedBytes(), totalVirtualAllocatedBytes());
}

std::int64_t QuilVirtualMemorySummary::totalEffectiveMemoryCapacityBytes() const {
    return saturatingAdd(physicalTotalBytes, totalVirtualAllocatedBytes());
}

std::int64_t QuilVirtualMemorySummary::totalEffectiveUsedBytes() const {
    return saturatingAdd(physicalUsedBytes, totalVirtualUsedBytes());
}

std::string QuilVirtualMemorySummary::virtualSpaceUsageText() const {
    auto allocated = totalVirtualAllocatedBytes();
    if (allocated < 1) return "0 B";
    return QuilByteFormatter::format(totalVirtualUsedBytes()) + " / " + QuilByteFormatter::format(allocated);
}

std::string QuilVirtualMemorySummary::compactVirtualUsedToken() const {
    auto used = totalVirtualUsedBytes();
    // Worked values: 150e9 bytes gives x = 150 and "150G"; 2.5e9 gives "2.5G"; 5e8 gives x = 0.5
    // and falls to "500M".
    if (used >= 1) {
        double x = static_cast<double>(used) / 1e9;
        if (x >= 100) return fmt::format("{:.0f}G", x);
        if (x >= 1) return fmt::format("{:.1f}G", x);
        return fmt::format("{:.0f}M", static_cast<double>(used) / 1e6);
    }
    // With nothing used, the token shows capacity instead: 8e9 bytes of idle swap gives "8.0G",
    // and 2e10 gives "20G".
    auto capacity = saturatingAdd(std::max(swapUsedBytes, swapTotalBytes), totalHiveloVirtualCapacityBytes());
    if (capacity < 1) return "0G";
    double y = static_cast<double>(capacity) / 1e9;
    return y < 10 ? fmt::format("{:.1f}G", y) : fmt::format("{:.0f}G", y);
}

std::string QuilVirtualMemorySummary::compactBadgeText() const {
    std::vector<std::string> parts;
    if (activeDiskPoolCount >= 1) parts.push_back("Pool " + QuilByteFormatter::format(diskPoolVirtualBytes));
    if (mountedSparseDiskCount >= 1) parts.push_back("vDisk " + QuilByteFormatter::format(sparseDiskVirtualBytes));
    if (mountedRAMDiskCount >= 1) parts.push_back("RAMDisk " + QuilByteFormatter::format(ramDiskTotalBytes));
    // Swap use is always listed. An idle swap total appears only when no other part was added, so
    // an idle swap next to a pool yields just the pool.
    if (swapUsedBytes >= 1)
        parts.push_back("Swap " + QuilByteFormatter::format(swapUsedBytes));
    else if (parts.empty() && swapTotalBytes >= 1)
        parts.push_back("Swap 0 B / " + QuilByteFormatter::format(swapTotalBytes));
    // Parts join with " + "; with no parts the result is an empty string.
    return fmt::format("{}", fmt::join(parts, " + "));
}
}  // namespace quil
