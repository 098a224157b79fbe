#pragma once
// System-wide memory figures of the kernel: page size, physical memory, VM page counts and
// event counters, swap usage and swap areas, compressed memory, the pressure level, the
// processor's name and this process's own footprint. The Linux backend reads procfs and sysfs.
#include <chrono>
#include <cstdint>
#include <optional>
#include <string>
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

// Where the kernel lists its swap areas; texts that would name the swap folder of another system
// name this instead.
inline constexpr const char* kSwapAreasListPath = "/proc/swaps";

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

// The system-wide figures of one moment, as the calls of KernelMemory below give them one by one.
struct MemoryReading {
    std::int64_t physicalMemoryBytes = 0;            // physicalMemoryBytes()
    std::optional<std::int64_t> pageSize;            // pageSize()
    std::optional<VmStatistics> vmStatistics;        // vmStatistics()
    // The rest only when the page figures were read.
    std::optional<SwapUsage> swapUsage;              // swapUsage(); `encrypted` only when asked for
    int pressureLevel = kPressureLevelNormal;        // pressureLevel()

    bool operator==(const MemoryReading&) const = default;
};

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
    // The figures above in one go. The procfs backend reads each kernel file once, and the swap
    // areas only `withSwapEncryption` (else `encrypted` is false); the default asks each call.
    virtual MemoryReading reading(bool withSwapEncryption);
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

}  // namespace platform
