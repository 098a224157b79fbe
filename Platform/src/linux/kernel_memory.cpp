/*
 * Reads Linux memory figures from /proc and /sys, under roots that can be redirected, and turns
 * them into memory readings, VM statistics, swap usage, zram figures and a pressure level. The
 * kmem functions are parsers without file access: they turn file text into Fields maps or small
 * records and derive figures from them, while LinuxKernelMemory reads the files, feeds the parsers
 * and combines the results. LinuxKernelMemory::reading takes every figure from a single meminfo
 * read, but only when the object is exactly LinuxKernelMemory; for subclasses it falls back to
 * KernelMemory::reading, which calls each virtual getter in turn. Swap encryption is found by
 * walking sysfs block devices through partitions and device-mapper lower devices.
 */
#include "Platform/src/linux/kernel_memory.h"

#include "Platform/src/text_scan.h"
#include "platform/files.h"
#include "platform/provider.h"
#include "platform/saturating_arithmetic.h"

#include <algorithm>
#include <cctype>
#include <charconv>
#include <limits>
#include <span>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <sys/utsname.h>
#include <system_error>
#include <typeinfo>
#include <unistd.h>

namespace platform {

namespace fs = std::filesystem;

namespace {

// Upper bound on each /proc or /sys read, passed to readFile.
constexpr std::size_t kMaxProcFileBytes = 4 * 1024 * 1024;
constexpr std::int64_t kInt64Max = std::numeric_limits<std::int64_t>::max();

using text::forEachLine;
using text::number;
using text::trim;
using text::words;


// Keeps the nanoseconds, so a file's modification time is not rounded to whole seconds.
std::chrono::system_clock::time_point fromTimespec(const struct timespec& ts) {
    using namespace std::chrono;
    return system_clock::time_point(duration_cast<system_clock::duration>(seconds(ts.tv_sec) + nanoseconds(ts.tv_nsec)));
}

// Numeric suffix of "zram12" for ordering; devices keep the kernel's numbering.
int zramIndex(const std::string& name) { return number<int>(std::string_view(name).substr(4)).value_or(INT32_MAX); }

}  // namespace

// Each virtual getter is called in turn; without VM statistics it returns after the page size,
// leaving swap and pressure unset.
MemoryReading KernelMemory::reading(bool withSwapEncryption) {
    MemoryReading out;
    out.physicalMemoryBytes = physicalMemoryBytes();
    out.vmStatistics = vmStatistics();
    out.pageSize = pageSize();
    if (!out.vmStatistics) return out;
    out.swapUsage = swapUsage();
    // swapUsage still works out encryption; when it was not asked for, the flag is forced to
    // false.
    if (out.swapUsage && !withSwapEncryption) out.swapUsage->encrypted = false;
    out.pressureLevel = pressureLevel();
    return out;
}

// Summed with saturatingAdd, so many large devices cannot wrap the total; likewise for the
// compressed sum below.
std::int64_t CompressedMemory::zramOriginalBytes() const {
    std::int64_t sum = 0;
    for (const auto& d : zram) sum = saturatingAdd(sum, d.originalBytes);
    return sum;
}

std::int64_t CompressedMemory::zramCompressedBytes() const {
    std::int64_t sum = 0;
    for (const auto& d : zram) sum = saturatingAdd(sum, d.compressedBytes);
    return sum;
}

// ---- parsers -------------------------------------------------------------------------------

namespace kmem {

namespace {

// Every key when `keys` is empty; else those keys only, so that the lines of the others are
// passed over before anything is split or allocated for them.
bool wanted(std::span<const std::string_view> keys, std::string_view key) {
    // An empty key list means no filter, so every key is wanted.
    return keys.empty() || std::find(keys.begin(), keys.end(), key) != keys.end();
}

// "MemTotal:  16384 kB" gives MemTotal = 16384; a bare number such as "HugePages_Total:  0" is
// taken too.
Fields meminfoFields(std::string_view text, std::span<const std::string_view> keys) {
    Fields out;
    forEachLine(text, [&](std::string_view line) {
        std::size_t colon = line.find(':');
        if (colon == std::string_view::npos) return;
        std::string_view key = trim(line.substr(0, colon));
        // The key is checked before the rest of the line is split into words.
        if (!wanted(keys, key)) return;
        auto parts = words(line.substr(colon + 1));
        if (key.empty() || parts.empty()) return;
        // More than two words, or a unit other than kB, drops the line.
        if (parts.size() > 2 || (parts.size() == 2 && parts[1] != "kB")) return;
        auto value = number<std::uint64_t>(parts[0]);
        if (!value) return;
        out.emplace(std::string(key), *value);  // the first line of a key wins
    });
    return out;
}

// "pgpgin 12345" gives pgpgin = 12345; lines of other than two words are dropped.
Fields vmstatFields(std::string_view text, std::span<const std::string_view> keys) {
    Fields out;
    forEachLine(text, [&](std::string_view line) {
        if (!keys.empty()) {
            std::string_view first = trim(line);
            auto blank = std::find_if(first.begin(), first.end(), text::isBlank);
            // With a filter, the first word of the trimmed line is compared before any split.
            if (!wanted(keys, first.substr(0, static_cast<std::size_t>(blank - first.begin())))) return;
        }
        auto parts = words(line);
        if (parts.size() != 2) return;
        auto value = number<std::uint64_t>(parts[1]);
        if (!value) return;
        out.emplace(std::string(parts[0]), *value);
    });
    return out;
}

}  // namespace

Fields parseMeminfo(std::string_view text) { return meminfoFields(text, {}); }
// When none of the keys is found, the whole text is parsed unfiltered, so a file using other names
// still yields all its fields.
Fields parseMeminfo(std::string_view text, std::span<const std::string_view> keys) {
    Fields out = keys.empty() ? Fields{} : meminfoFields(text, keys);
    return out.empty() ? meminfoFields(text, {}) : out;
}

Fields parseVmstat(std::string_view text) { return vmstatFields(text, {}); }
// Same fallback to an unfiltered parse as parseMeminfo.
Fields parseVmstat(std::string_view text, std::span<const std::string_view> keys) {
    Fields out = keys.empty() ? Fields{} : vmstatFields(text, keys);
    return out.empty() ? vmstatFields(text, {}) : out;
}

// A missing key reads as 0, so a caller cannot tell it from a real zero.
std::uint64_t field(const Fields& fields, std::string_view key) {
    auto it = fields.find(key);
    return it == fields.end() ? 0 : it->second;
}

// "some avg10=1.50 avg60=..." sets someAvg10 to 1.5; only avg10 is read, and nullopt means neither
// line had a usable one.
std::optional<PsiFigures> parsePsi(std::string_view text) {
    PsiFigures psi;
    bool any = false;
    forEachLine(text, [&](std::string_view line) {
        auto parts = words(line);
        if (parts.empty() || (parts[0] != "some" && parts[0] != "full")) return;
        for (std::size_t i = 1; i < parts.size(); ++i) {
            if (parts[i].substr(0, 6) != "avg10=") continue;
            auto value = number<double>(parts[i].substr(6));
            // !(v >= 0) also refuses NaN; the whole line is then ignored.
            if (!value || !(*value >= 0)) return;
            (parts[0] == "some" ? psi.someAvg10 : psi.fullAvg10) = *value;
            any = true;
            return;
        }
    });
    if (!any) return std::nullopt;
    return psi;
}

// Critical when full avg10 is at least 10 or available memory is under 5% of total; warning when
// some avg10 is at least 10 or under 15%. Total 1000, available 120: 12000 < 15000 but not < 5000,
// so warning.
int pressureLevelFrom(const std::optional<PsiFigures>& psi, const Fields& meminfo) {
    bool fullHigh = psi && psi->fullAvg10 && *psi->fullAvg10 >= 10.0;
    bool someHigh = psi && psi->someAvg10 && *psi->someAvg10 >= 10.0;
    bool below5 = false, below15 = false;
    auto total = meminfo.find("MemTotal");
    auto available = meminfo.find("MemAvailable");
    if (total != meminfo.end() && available != meminfo.end() && total->second > 0) {
        // Compared in 128 bits so that no figure can overflow.
        auto avail100 = static_cast<unsigned __int128>(available->second) * 100;
        auto totalWide = static_cast<unsigned __int128>(total->second);
        below5 = avail100 < totalWide * 5;
        below15 = avail100 < totalWide * 15;
    }
    if (fullHigh || below5) return kPressureLevelCritical;
    if (someHigh || below15) return kPressureLevelWarning;
    return kPressureLevelNormal;
}

// Lines of /proc/swaps: path, type, size and used in KiB, priority.
std::vector<SwapsLine> parseSwaps(std::string_view text) {
    std::vector<SwapsLine> out;
    forEachLine(text, [&](std::string_view line) {
        auto parts = words(line);
        if (parts.size() != 5) return;  // also skips the "Filename Type Size Used Priority" header
        auto size = number<std::uint64_t>(parts[2]);
        auto used = number<std::uint64_t>(parts[3]);
        auto priority = number<int>(parts[4]);
        // A line whose numbers do not parse is dropped.
        if (!size || !used || !priority) return;
        // The path field may hold backslash-octal escapes, which unescapeOctal turns back into
        // bytes.
        out.push_back({unescapeOctal(parts[0]), std::string(parts[1]), *size, *used, *priority});
    });
    return out;
}

// Only the first three figures of mm_stat are read; further columns are ignored, fewer give
// nullopt.
std::optional<ZramDevice> parseZramMmStat(std::string_view text) {
    auto parts = words(text);
    if (parts.size() < 3) return std::nullopt;
    auto original = number<std::uint64_t>(parts[0]);
    auto compressed = number<std::uint64_t>(parts[1]);
    auto used = number<std::uint64_t>(parts[2]);
    if (!original || !compressed || !used) return std::nullopt;
    ZramDevice d;
    // saturatingSigned turns each unsigned figure into the signed fields.
    d.originalBytes = saturatingSigned(*original);
    d.compressedBytes = saturatingSigned(*compressed);
    d.memoryUsedBytes = saturatingSigned(*used);
    return d;
}

// The first "model name" line with a non-empty value wins.
std::optional<std::string> cpuNameFromCpuinfo(std::string_view text) {
    std::optional<std::string> found;
    forEachLine(text, [&](std::string_view line) {
        if (found) return;
        std::size_t colon = line.find(':');
        if (colon == std::string_view::npos || trim(line.substr(0, colon)) != "model name") return;
        std::string_view value = trim(line.substr(colon + 1));
        if (!value.empty()) found = std::string(value);
    });
    return found;
}

// Device-tree strings end in a NUL; the text is cut there and trimmed, and nothing left gives
// nullopt.
std::optional<std::string> deviceTreeString(std::string_view bytes) {
    std::string_view value = trim(bytes.substr(0, bytes.find('\0')));
    if (value.empty()) return std::nullopt;
    return std::string(value);
}

// RssAnon + RssShmem + VmSwap, each KiB figure turned into bytes; nullopt when none of the three
// is present.
std::optional<std::int64_t> footprintFromStatus(std::string_view text) {
    Fields status = parseMeminfo(text);
    bool any = false;
    std::int64_t sum = 0;
    for (std::string_view key : {"RssAnon", "RssShmem", "VmSwap"}) {
        auto it = status.find(key);
        if (it == status.end()) continue;
        any = true;
        sum = saturatingAdd(sum, kibToBytes(it->second));
    }
    if (!any) return std::nullopt;
    return sum;
}

// 8 KiB with 4096-byte pages: 8 × 1024 / 4096 = 2 pages; rounds down, clamps at the uint64
// maximum, 0 for a non-positive page size.
std::uint64_t kibToPages(std::uint64_t kib, std::int64_t pageSize) {
    if (pageSize <= 0) return 0;
    auto pages = static_cast<unsigned __int128>(kib) * 1024 / static_cast<std::uint64_t>(pageSize);
    return pages > std::numeric_limits<std::uint64_t>::max() ? std::numeric_limits<std::uint64_t>::max()
                                                             : static_cast<std::uint64_t>(pages);
}

// Above INT64_MAX / 1024 KiB the result clamps at INT64_MAX instead of overflowing.
std::int64_t kibToBytes(std::uint64_t kib) {
    return kib > static_cast<std::uint64_t>(kInt64Max / 1024) ? kInt64Max : static_cast<std::int64_t>(kib * 1024);
}

std::optional<VmStatistics> vmStatisticsFrom(const Fields& meminfo, const Fields& vmstat,
                                             const CompressedMemory& compressed, std::int64_t pageSize) {
    // Missing meminfo or vmstat fields, or a non-positive page size, give no statistics.
    if (meminfo.empty() || vmstat.empty() || pageSize <= 0) return std::nullopt;
    auto pages = [&](std::initializer_list<std::string_view> keys) {
        std::uint64_t kib = 0;
        for (auto key : keys) kib = saturatingAdd(kib, field(meminfo, key));
        return kibToPages(kib, pageSize);
    };
    auto bytesToPages = [&](std::int64_t bytes) {
        // Rounds down; zero or negative bytes give 0 pages.
        return bytes <= 0 ? 0 : static_cast<std::uint64_t>(bytes) / static_cast<std::uint64_t>(pageSize);
    };
    VmStatistics s;
    s.wiredPages = pages({"Unevictable", "SUnreclaim", "KernelStack", "PageTables"});
    s.internalPages = pages({"Active(anon)", "Inactive(anon)"});
    s.externalPages = pages({"Active(file)", "Inactive(file)"});
    // Never set from any kernel figure here.
    s.purgeablePages = 0;
    // The zswap pool from meminfo plus the compressed size of every zram device.
    s.compressorPages = saturatingAdd(pages({"Zswap"}), bytesToPages(compressed.zramCompressedBytes()));
    s.uncompressedInCompressorPages = saturatingAdd(pages({"Zswapped"}), bytesToPages(compressed.zramOriginalBytes()));
    // pgpgin and pgpgout are taken as KiB and turned into pages; the swap and zswap counters below
    // are taken as they are.
    s.pageins = kibToPages(field(vmstat, "pgpgin"), pageSize);
    s.pageouts = kibToPages(field(vmstat, "pgpgout"), pageSize);
    s.swapins = field(vmstat, "pswpin");
    s.swapouts = field(vmstat, "pswpout");
    s.compressions = field(vmstat, "zswpout");
    s.decompressions = field(vmstat, "zswpin");
    return s;
}

// Needs both SwapTotal and SwapFree; encrypted is not touched here.
std::optional<SwapUsage> swapUsageFrom(const Fields& meminfo) {
    auto total = meminfo.find("SwapTotal");
    auto free = meminfo.find("SwapFree");
    if (total == meminfo.end() || free == meminfo.end()) return std::nullopt;
    SwapUsage u;
    u.totalBytes = kibToBytes(total->second);
    u.availableBytes = kibToBytes(free->second);
    // Clamped at 0 in case free exceeds total.
    u.usedBytes = std::max<std::int64_t>(u.totalBytes - u.availableBytes, 0);
    return u;
}

// A backslash followed by exactly three octal digits becomes one byte; anything else is copied as
// it stands.
std::string unescapeOctal(std::string_view text) {
    auto isOctal = [](char c) { return c >= '0' && c <= '7'; };
    std::string out;
    out.reserve(text.size());
    for (std::size_t i = 0; i < text.size(); ++i) {
        if (text[i] == '\\' && text.size() - i >= 4 && isOctal(text[i + 1]) && isOctal(text[i + 2]) &&
            isOctal(text[i + 3])) {
            int value = (text[i + 1] - '0') * 64 + (text[i + 2] - '0') * 8 + (text[i + 3] - '0');
            // Three octal digits can reach 511; values above 0xFF keep the escape literally.
            if (value <= 0xFF) {
                out.push_back(static_cast<char>(value));
                i += 3;
                continue;
            }
        }
        out.push_back(text[i]);
    }
    return out;
}

}  // namespace kmem

// ---- Linux backend -------------------------------------------------------------------------

LinuxKernelMemory::LinuxKernelMemory(KernelRoots roots) : roots_(std::move(roots)) {}

// Every file of this backend is read through here, with the same size cap.
std::optional<std::string> LinuxKernelMemory::read(const fs::path& file) const { return readFile(file, kMaxProcFileBytes); }

std::optional<std::int64_t> LinuxKernelMemory::pageSize() {
    long size = ::sysconf(_SC_PAGESIZE);
    if (size <= 0) return std::nullopt;
    return size;
}

// 0 when meminfo cannot be read or has no MemTotal.
std::int64_t LinuxKernelMemory::physicalMemoryBytes() {
    auto text = read(roots_.proc / "meminfo");
    if (!text) return 0;
    return kmem::kibToBytes(kmem::field(kmem::parseMeminfo(*text, kmem::kMeminfoKeys), "MemTotal"));
}

// A directory error ends the scan quietly, keeping the devices found so far.
std::vector<ZramDevice> LinuxKernelMemory::zramDevices() const {
    std::vector<ZramDevice> out;
    std::error_code ec;
    for (fs::directory_iterator it(roots_.sys / "block", ec), end; !ec && it != end; it.increment(ec)) {
        std::string name = it->path().filename().string();
        if (name.rfind("zram", 0) != 0) continue;
        auto text = read(it->path() / "mm_stat");
        // A zram device without a readable, parsable mm_stat is left out.
        if (!text) continue;
        if (auto device = kmem::parseZramMmStat(*text)) {
            device->name = name;
            out.push_back(*device);
        }
    }
    // Sorted by number, so zram10 follows zram2; a name without a number gets INT32_MAX and goes
    // last.
    std::sort(out.begin(), out.end(),
              [](const ZramDevice& a, const ZramDevice& b) { return zramIndex(a.name) < zramIndex(b.name); });
    return out;
}

CompressedMemory LinuxKernelMemory::compressedMemory() {
    CompressedMemory out;
    if (auto text = read(roots_.proc / "meminfo")) {
        auto meminfo = kmem::parseMeminfo(*text, kmem::kMeminfoKeys);
        out.zswapBytes = kmem::kibToBytes(kmem::field(meminfo, "Zswap"));
        out.zswappedBytes = kmem::kibToBytes(kmem::field(meminfo, "Zswapped"));
    }
    out.zram = zramDevices();
    return out;
}

// All three inputs must be present, or there are no statistics.
std::optional<VmStatistics> LinuxKernelMemory::vmStatistics() {
    auto meminfoText = read(roots_.proc / "meminfo");
    auto vmstatText = read(roots_.proc / "vmstat");
    auto size = pageSize();
    if (!meminfoText || !vmstatText || !size) return std::nullopt;
    // Zswap comes from the same meminfo reading; only zram needs sysfs.
    CompressedMemory zram;
    // The zswap figures are left empty here because vmStatisticsFrom reads them from meminfo.
    zram.zram = zramDevices();
    return kmem::vmStatisticsFrom(kmem::parseMeminfo(*meminfoText, kmem::kMeminfoKeys), kmem::parseVmstat(*vmstatText, kmem::kVmstatKeys), zram, *size);
}

std::optional<SwapUsage> LinuxKernelMemory::swapUsage() {
    auto text = read(roots_.proc / "meminfo");
    if (!text) return std::nullopt;
    auto usage = kmem::swapUsageFrom(kmem::parseMeminfo(*text, kmem::kMeminfoKeys));
    if (!usage) return std::nullopt;
    // This always walks the swap areas' block devices.
    usage->encrypted = everySwapAreaIsEncrypted();
    return usage;
}

// With no swap areas the answer is false.
bool LinuxKernelMemory::everySwapAreaIsEncrypted() {
    auto areas = swapAreas();
    return !areas.empty() &&
           std::all_of(areas.begin(), areas.end(), [&](const SwapArea& a) { return swapAreaIsEncrypted(a); });
}

MemoryReading LinuxKernelMemory::reading(bool withSwapEncryption) {
    // A subclass (a test's machine) may change any single figure: then each is asked for.
    if (typeid(*this) != typeid(LinuxKernelMemory)) return KernelMemory::reading(withSwapEncryption);
    MemoryReading out;
    // The page size is set even when everything else fails.
    out.pageSize = pageSize();
    auto meminfoText = read(roots_.proc / "meminfo");
    // Without meminfo only the page size is filled.
    if (!meminfoText) return out;
    const kmem::Fields meminfo = kmem::parseMeminfo(*meminfoText, kmem::kMeminfoKeys);
    out.physicalMemoryBytes = kmem::kibToBytes(kmem::field(meminfo, "MemTotal"));
    auto vmstatText = read(roots_.proc / "vmstat");
    if (!vmstatText || !out.pageSize) return out;
    CompressedMemory zram;
    zram.zram = zramDevices();
    out.vmStatistics = kmem::vmStatisticsFrom(meminfo, kmem::parseVmstat(*vmstatText, kmem::kVmstatKeys), zram, *out.pageSize);
    // Without VM statistics, swap and pressure stay unset, as in KernelMemory::reading.
    if (!out.vmStatistics) return out;
    out.swapUsage = kmem::swapUsageFrom(meminfo);
    // The device walk runs only when asked for; otherwise encrypted is left as swapUsageFrom set
    // it.
    if (out.swapUsage && withSwapEncryption) out.swapUsage->encrypted = everySwapAreaIsEncrypted();
    std::optional<kmem::PsiFigures> psi;
    // Without the PSI file, the level rests on MemAvailable against MemTotal alone.
    if (auto text = read(roots_.proc / "pressure" / "memory")) psi = kmem::parsePsi(*text);
    out.pressureLevel = kmem::pressureLevelFrom(psi, meminfo);
    return out;
}

std::vector<SwapArea> LinuxKernelMemory::swapAreas() {
    std::vector<SwapArea> out;
    auto text = read(roots_.proc / "swaps");
    if (!text) return out;
    for (const auto& line : kmem::parseSwaps(*text)) {
        SwapArea area;
        area.path = line.path;
        // Types other than "file" and "partition" become other.
        area.kind = line.type == "file"        ? SwapArea::Kind::file
                    : line.type == "partition" ? SwapArea::Kind::partition
                                               : SwapArea::Kind::other;
        area.sizeBytes = kmem::kibToBytes(line.sizeKiB);
        area.usedBytes = kmem::kibToBytes(line.usedKiB);
        area.priority = line.priority;
        struct stat st{};
        // The modification time is taken only for swap files, and only when stat succeeds.
        if (area.kind == SwapArea::Kind::file && ::stat(area.path.c_str(), &st) == 0)
            area.modifiedAt = fromTimespec(st.st_mtim);
        out.push_back(std::move(area));
    }
    return out;
}

// Follows a sysfs block-device entry down to what stores its data: a zram device or a dm mapping
// whose uuid starts with "CRYPT-" counts as encrypted, a partition defers to its parent disk, and
// any other mapping needs all its lower devices encrypted.
bool LinuxKernelMemory::blockDeviceIsEncrypted(const fs::path& sysDevice, int depth) const {
    // dm tables rarely stack more than three deep; the bound only guards against loops.
    if (depth > 8) return false;
    std::error_code ec;
    // canonical resolves the sysfs link to the real device directory, whose parent is the disk
    // when this is a partition.
    fs::path device = fs::canonical(sysDevice, ec);
    if (ec) return false;
    // zram pages live only in memory, compressed; they never reach a disk.
    if (device.filename().string().rfind("zram", 0) == 0) return true;
    if (auto uuid = read(device / "dm" / "uuid"); uuid && uuid->rfind("CRYPT-", 0) == 0) return true;
    if (fs::exists(device / "partition", ec)) return blockDeviceIsEncrypted(device.parent_path(), depth + 1);
    // A mapping (LVM, RAID) over lower devices is encrypted when every one of them is.
    bool anyLower = false;
    for (fs::directory_iterator it(device / "slaves", ec), end; !ec && it != end; it.increment(ec)) {
        anyLower = true;
        if (!blockDeviceIsEncrypted(roots_.sys / "class" / "block" / it->path().filename(), depth + 1)) return false;
    }
    // A plain disk with no lower devices is not encrypted.
    return anyLower;
}

// A swap file is judged by the block device holding it, found by major:minor under /sys/dev/block;
// a swap device by its kernel name under /sys/class/block.
bool LinuxKernelMemory::swapAreaIsEncrypted(const SwapArea& area) const {
    std::error_code ec;
    if (area.kind == SwapArea::Kind::file) {
        struct stat st{};
        if (::stat(area.path.c_str(), &st) != 0) return false;
        auto id = std::to_string(major(st.st_dev)) + ":" + std::to_string(minor(st.st_dev));
        return blockDeviceIsEncrypted(roots_.sys / "dev" / "block" / id, 0);
    }
    // A device path: resolve /dev/mapper/<name> and other links to the kernel's device name.
    fs::path node(area.path);
    // /dev paths are looked up under the configured device root.
    if (area.path.rfind("/dev/", 0) == 0) node = roots_.dev / area.path.substr(5);
    fs::path resolved = fs::canonical(node, ec);
    // If the link cannot be resolved, the name as given is tried.
    std::string name = (ec ? node : resolved).filename().string();
    // A path ending in a separator has no name and counts as not encrypted.
    if (name.empty()) return false;
    return blockDeviceIsEncrypted(roots_.sys / "class" / "block" / name, 0);
}

// Either input may be missing; with neither, pressureLevelFrom returns the normal level.
int LinuxKernelMemory::pressureLevel() {
    std::optional<kmem::PsiFigures> psi;
    if (auto text = read(roots_.proc / "pressure" / "memory")) psi = kmem::parsePsi(*text);
    kmem::Fields meminfo;
    if (auto text = read(roots_.proc / "meminfo")) meminfo = kmem::parseMeminfo(*text, kmem::kMeminfoKeys);
    return kmem::pressureLevelFrom(psi, meminfo);
}

std::optional<std::string> LinuxKernelMemory::cpuName() {
    // A cpuinfo without a usable model name falls through to the device tree.
    if (auto text = read(roots_.proc / "cpuinfo"))
        if (auto name = kmem::cpuNameFromCpuinfo(*text)) return name;
    // Arm boards name the machine in the device tree instead.
    if (auto model = read(roots_.sys / "firmware" / "devicetree" / "base" / "model")) return kmem::deviceTreeString(*model);
    return std::nullopt;
}

std::string LinuxKernelMemory::fallbackCpuName() {
    struct utsname u{};
    // An empty machine field falls back to the fixed text.
    if (::uname(&u) == 0 && u.machine[0] != '\0') return u.machine;
    return "Unknown processor";
}

std::int64_t LinuxKernelMemory::selfFootprintBytes() {
    auto text = read(roots_.proc / "self" / "status");
    if (!text) return 0;
    // 0 when status cannot be read or lacks all three fields.
    return kmem::footprintFromStatus(*text).value_or(0);
}

KernelMemory& kernel() {
    // A function-local static, constructed on the first call.
    static LinuxKernelMemory real;
    return provide<KernelMemory>(real);
}

}  // namespace platform
