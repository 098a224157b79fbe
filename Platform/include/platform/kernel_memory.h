#pragma once
// System-wide memory figures of the kernel: page size, physical memory, VM page counts and
// event counters, swap usage and swap areas, compressed memory, the pressure level, the
// processor's name and this process's own footprint. Linux backend over procfs and sysfs.
#include <chrono>
#include <cstdint>
#include <filesystem>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace platform {

// The kernel's page counts and cumulative event counters, shaped like vm_statistics64.
// Page counts are in pages of pageSize() bytes.
struct VmStatistics {
    std::uint64_t wiredPages = 0;                     // Unevictable + SUnreclaim + KernelStack + PageTables
    std::uint64_t internalPages = 0;                  // Active(anon) + Inactive(anon)
    std::uint64_t externalPages = 0;                  // Active(file) + Inactive(file)
    std::uint64_t purgeablePages = 0;                 // Linux has no purgeable memory: always 0
    std::uint64_t compressorPages = 0;                // Zswap + zram compressed data
    std::uint64_t uncompressedInCompressorPages = 0;  // Zswapped + zram original data
    std::uint64_t pageins = 0;                        // pgpgin (KiB in /proc/vmstat, turned into pages)
    std::uint64_t pageouts = 0;                       // pgpgout, likewise
    std::uint64_t swapins = 0;                        // pswpin
    std::uint64_t swapouts = 0;                       // pswpout
    std::uint64_t compressions = 0;                   // zswpout, 0 without zswap
    std::uint64_t decompressions = 0;                 // zswpin, 0 without zswap

    bool operator==(const VmStatistics&) const = default;
};

// Swap usage, shaped like the "vm.swapusage" record.
struct SwapUsage {
    std::int64_t totalBytes = 0;      // SwapTotal
    std::int64_t availableBytes = 0;  // SwapFree
    std::int64_t usedBytes = 0;       // SwapTotal - SwapFree, as `free` reports it
    // True only when every active swap area is known to be encrypted (dm-crypt, or zram whose
    // pages never reach a disk); no areas, or any area that cannot be told, reads as false.
    bool encrypted = false;

    bool operator==(const SwapUsage&) const = default;
};

// One active swap area of /proc/swaps.
struct SwapArea {
    enum class Kind { file, partition, other };
    std::string path;  // as the kernel names it, escapes decoded
    Kind kind = Kind::other;
    std::int64_t sizeBytes = 0;
    std::int64_t usedBytes = 0;
    int priority = 0;
    // The file's modification time; none for partitions and for files that cannot be read.
    std::optional<std::chrono::system_clock::time_point> modifiedAt;

    bool operator==(const SwapArea&) const = default;
};

// One zram device's mm_stat figures, in bytes.
struct ZramDevice {
    std::string name;                // "zram0"
    std::int64_t originalBytes = 0;  // orig_data_size
    std::int64_t compressedBytes = 0;  // compr_data_size
    std::int64_t memoryUsedBytes = 0;  // mem_used_total, with the allocator's overhead

    bool operator==(const ZramDevice&) const = default;
};

// Memory held compressed by zswap and zram.
struct CompressedMemory {
    std::int64_t zswapBytes = 0;     // Zswap of /proc/meminfo: the pool's compressed size
    std::int64_t zswappedBytes = 0;  // Zswapped: what the pool holds, uncompressed
    std::vector<ZramDevice> zram;

    std::int64_t zramOriginalBytes() const;
    std::int64_t zramCompressedBytes() const;
    bool operator==(const CompressedMemory&) const = default;
};

// The levels of "kern.memorystatus_vm_pressure_level".
inline constexpr int kPressureLevelNormal = 1;
inline constexpr int kPressureLevelWarning = 2;
inline constexpr int kPressureLevelCritical = 4;

class KernelMemory {
public:
    virtual ~KernelMemory() = default;

    // host_page_size: sysconf(_SC_PAGESIZE); none when it cannot be read.
    virtual std::optional<std::int64_t> pageSize() = 0;
    // hw.memsize: MemTotal in bytes; 0 when it cannot be read.
    virtual std::int64_t physicalMemoryBytes() = 0;
    // host_statistics64(HOST_VM_INFO64): none when /proc/meminfo or /proc/vmstat cannot be read.
    virtual std::optional<VmStatistics> vmStatistics() = 0;
    // "vm.swapusage": none when /proc/meminfo has no SwapTotal and SwapFree.
    virtual std::optional<SwapUsage> swapUsage() = 0;
    // The swap areas in the kernel's order (in place of the swap files of /System/Volumes/VM);
    // empty when there are none or /proc/swaps cannot be read.
    virtual std::vector<SwapArea> swapAreas() = 0;
    virtual CompressedMemory compressedMemory() = 0;
    // "kern.memorystatus_vm_pressure_level": 1 normal, 2 warning, 4 critical (from PSI and
    // MemAvailable); 1 when nothing can be read.
    virtual int pressureLevel() = 0;
    // "machdep.cpu.brand_string": "model name" of /proc/cpuinfo, else the device-tree model;
    // none when neither names the processor.
    virtual std::optional<std::string> cpuName() = 0;
    // What to show when cpuName() gives none: the machine's architecture ("x86_64", "aarch64").
    virtual std::string fallbackCpuName() = 0;
    // proc_pid_rusage ri_phys_footprint: RssAnon + RssShmem + VmSwap of /proc/self/status;
    // 0 when it cannot be read.
    virtual std::int64_t selfFootprintBytes() = 0;
};

// The process-wide backend (procfs unless a test put a fake in place).
KernelMemory& kernel();

// Where the Linux backends read: the real roots except in tests that lay out a fixture tree.
struct KernelRoots {
    std::filesystem::path proc{"/proc"};
    std::filesystem::path sys{"/sys"};
    std::filesystem::path dev{"/dev"};
};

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
    std::optional<std::string> cpuName() override;
    std::string fallbackCpuName() override;
    std::int64_t selfFootprintBytes() override;

    // Whether a swap area's storage is encrypted: dm-crypt (also beneath LVM or RAID, every
    // lower device encrypted), zram, or a file on such a device. Unknown reads as false.
    bool swapAreaIsEncrypted(const SwapArea& area) const;

private:
    std::optional<std::string> read(const std::filesystem::path& file) const;
    std::vector<ZramDevice> zramDevices() const;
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
