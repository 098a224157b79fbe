#pragma once
// The procfs and sysfs backend of KernelMemory and the parsers of the kernel's text files.
#include "Platform/src/linux/kernel_roots.h"
#include "platform/kernel_memory.h"

#include <cstdint>
#include <filesystem>
#include <map>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace platform {

class LinuxKernelMemory : public KernelMemory {
public:
    explicit LinuxKernelMemory(KernelRoots roots = {});

    std::optional<std::int64_t> pageSize() override;
    std::int64_t physicalMemoryBytes() override;
    std::optional<VmStatistics> vmStatistics() override;
    std::optional<SwapUsage> swapUsage() override;
    std::vector<SwapArea> swapAreas() override;
    CompressedMemory compressedMemory() override;
    int pressureLevel() override;
    MemoryReading reading(bool withSwapEncryption) override;
    std::optional<std::string> cpuName() override;
    std::string fallbackCpuName() override;
    std::int64_t selfFootprintBytes() override;

    // Whether a swap area's storage is encrypted: dm-crypt (also beneath LVM or RAID, every
    // lower device encrypted), zram, or a file on such a device. Unknown reads as false.
    bool swapAreaIsEncrypted(const SwapArea& area) const;

private:
    std::optional<std::string> read(const std::filesystem::path& file) const;
    std::vector<ZramDevice> zramDevices() const;
    bool everySwapAreaIsEncrypted();
    bool blockDeviceIsEncrypted(const std::filesystem::path& sysDevice, int depth) const;

    KernelRoots roots_;
};

// Parsers of the kernel's text files, kept apart from the reading so they can be tested on
// fixture text. None of them throws; lines they do not understand are skipped.
namespace kmem {

// "Key: value" lines (a trailing "kB" is ignored; the value is returned as written).
using Fields = std::map<std::string, std::uint64_t, std::less<>>;
Fields parseMeminfo(std::string_view text);
// "key value" lines of /proc/vmstat.
Fields parseVmstat(std::string_view text);
// The same, kept to the keys given: a sample reads a handful of the hundreds of lines, and the
// others are passed over before anything is allocated for them. A file with none of the keys
// gives all of its fields, so that it still tells apart from a file that gave nothing at all.
Fields parseMeminfo(std::string_view text, std::span<const std::string_view> keys);
Fields parseVmstat(std::string_view text, std::span<const std::string_view> keys);

// The keys that vmStatisticsFrom, swapUsageFrom and pressureLevelFrom read (and MemTotal).
inline constexpr std::string_view kMeminfoKeys[] = {
    "MemTotal",     "MemAvailable",   "SwapTotal",    "SwapFree",       "Unevictable", "SUnreclaim", "KernelStack",
    "PageTables",   "Active(anon)",   "Inactive(anon)", "Active(file)", "Inactive(file)", "Zswap", "Zswapped"};
inline constexpr std::string_view kVmstatKeys[] = {"pgpgin", "pgpgout", "pswpin", "pswpout", "zswpout", "zswpin"};
// The field, or 0 when absent.
std::uint64_t field(const Fields& fields, std::string_view key);

// The avg10 figures of /proc/pressure/memory; none when neither line is there.
struct PsiFigures {
    std::optional<double> someAvg10;
    std::optional<double> fullAvg10;
};
std::optional<PsiFigures> parsePsi(std::string_view text);

// 4 when full avg10 >= 10 or MemAvailable < 5 % of MemTotal; 2 when some avg10 >= 10 or
// MemAvailable < 15 %; else 1. Figures that are missing take no part.
int pressureLevelFrom(const std::optional<PsiFigures>& psi, const Fields& meminfo);

struct SwapsLine {
    std::string path;
    std::string type;  // "partition", "file"
    std::uint64_t sizeKiB = 0;
    std::uint64_t usedKiB = 0;
    int priority = 0;
};
std::vector<SwapsLine> parseSwaps(std::string_view text);

// orig_data_size, compr_data_size, mem_used_total: the first three fields of mm_stat.
std::optional<ZramDevice> parseZramMmStat(std::string_view text);

// The first non-empty "model name" value.
std::optional<std::string> cpuNameFromCpuinfo(std::string_view text);
// A device-tree string property: up to the first NUL, trailing blanks trimmed; none when empty.
std::optional<std::string> deviceTreeString(std::string_view bytes);

// RssAnon + RssShmem + VmSwap in bytes; none when none of the three lines is there.
std::optional<std::int64_t> footprintFromStatus(std::string_view text);

// KiB to whole pages, saturating.
std::uint64_t kibToPages(std::uint64_t kib, std::int64_t pageSize);
// KiB to bytes as a signed count, saturating.
std::int64_t kibToBytes(std::uint64_t kib);

// The page counts and counters from the parsed files (zswap from meminfo, zram from
// `compressed`); none when either file gave nothing or the page size is not positive.
std::optional<VmStatistics> vmStatisticsFrom(const Fields& meminfo, const Fields& vmstat,
                                             const CompressedMemory& compressed, std::int64_t pageSize);
// SwapTotal and SwapFree; none when either is missing.
std::optional<SwapUsage> swapUsageFrom(const Fields& meminfo);

// Undoes the octal escapes ("\040") that the kernel writes for blanks in paths.
std::string unescapeOctal(std::string_view text);

}  // namespace kmem
}  // namespace platform
