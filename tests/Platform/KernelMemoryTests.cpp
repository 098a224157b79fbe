/*
 * Tests the Linux kernel memory backend in three layers: the kmem parsers and converters on fixed
 * text; LinuxKernelMemory reading a fixture tree of proc, sys and dev built under a temporary
 * directory and passed in as KernelRoots; and the same class on the live kernel, compared with
 * figures this file reads for itself. The parsers turn /proc text into Fields maps that
 * vmStatisticsFrom, swapUsageFrom and pressureLevelFrom turn into the reported figures, and the
 * fixture tests check that LinuxKernelMemory feeds its files to them, including encrypted-swap
 * detection through sysfs links. Last, the fakes are checked to replace the provider functions
 * only while a ScopedOverride guard lives.
 */
#include "Platform/src/linux/kernel_memory.h"
#include "Platform/testing/fake_gpu.h"
#include "Platform/testing/fake_kernel_memory.h"
#include "Platform/testing/fake_pressure_source.h"
#include "Platform/testing/fake_volumes.h"
#include "Platform/testing/test_support.h"
#include "platform/provider.h"

#include <gtest/gtest.h>

#include <cstring>
#include <fstream>
#include <sstream>
#include <sys/mman.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <unistd.h>

using namespace platform;
using platform::testing::TempDir;
using platform::testing::writeTextFile;

namespace {

constexpr std::int64_t KiB = 1024;
constexpr std::int64_t MiB = 1024 * KiB;

// Independent of the parsers under test: the first "<key>:" line's number.
std::optional<std::uint64_t> procNumber(const std::string& file, const std::string& key) {
    // Reference reader kept apart from the parsers under test: lines are matched on "key:" so that
    // a longer key sharing the prefix does not match, and a line whose number cannot be read is
    // skipped so a later one is tried.
    std::ifstream in(file);
    std::string line;
    while (std::getline(in, line)) {
        if (line.rfind(key + ":", 0) != 0) continue;
        std::istringstream values(line.substr(key.size() + 1));
        std::uint64_t v = 0;
        if (values >> v) return v;
    }
    return std::nullopt;
}

// The target is relative and resolves against the link's own directory; create_symlink throws on
// failure, which fails the test.
void symlinkOrFail(const std::string& target, const std::filesystem::path& link) {
    std::filesystem::create_directories(link.parent_path());
    std::filesystem::create_symlink(target, link);
}

}  // namespace

// ---- parsers on fixture text ----------------------------------------------------------------

TEST(KernelMemoryParsers, MeminfoKeepsWellFormedLinesOnly) {
    // A line is kept only as key, colon, a number that fits in 64 bits and an optional "kB": the
    // lines without a colon, with "abc", with the overflowing number or with "MB" are dropped. For
    // the repeated MemTotal the first value, 16318412, wins; spaces around a key are trimmed and
    // the last line is read without a final line break.
    auto fields = kmem::parseMeminfo(
        "MemTotal:       16318412 kB\n"
        "no colon here\n"
        "\n"
        "Bad:            abc kB\n"
        "Huge:           99999999999999999999999 kB\n"
        "HugePages_Total:       7\n"
        "Weird:          12 MB\n"
        "MemTotal:       1 kB\n"
        "Active(anon):   2048 kB\n"
        "  Spaced  :   5 kB   \n"
        "Zswapped:       300 kB");  // no final line break
    kmem::Fields expected{{"MemTotal", 16318412}, {"HugePages_Total", 7}, {"Active(anon)", 2048},
                          {"Spaced", 5},          {"Zswapped", 300}};
    EXPECT_EQ(fields, expected);
    // A key that is not there reads as 0.
    EXPECT_EQ(kmem::field(fields, "Missing"), 0u);

    // Lines are "key value": "pgpgout x" is dropped for its non-number and "pswpin 7 8" for its
    // extra column.
    auto vmstat = kmem::parseVmstat("pgpgin 4000\npgpgout x\npswpin 7 8\nzswpout 12\n");
    EXPECT_EQ(vmstat, (kmem::Fields{{"pgpgin", 4000}, {"zswpout", 12}}));
}

// A sample parses only the keys it uses: every figure must come out as from a parse of
// everything. Each key has a value of its own, so a key left off the lists shows.
TEST(KernelMemoryParsers, ParsingOnlyTheUsedKeysGivesTheSameFigures) {
    // Each key has a value no other key has, so a figure taken from the wrong key shows.
    const std::string meminfo =
        "MemTotal:       16000000 kB\nMemFree:         900000 kB\nMemAvailable:    2000000 kB\n"
        "Buffers:            100 kB\nActive(anon):     400000 kB\nInactive(anon):   100001 kB\n"
        "Active(file):      80002 kB\nInactive(file):    20003 kB\nUnevictable:        4004 kB\n"
        "SwapTotal:      2097148 kB\nSwapFree:       1048576 kB\nZswap:              8008 kB\n"
        "Zswapped:          32016 kB\nSUnreclaim:         3005 kB\nKernelStack:        2006 kB\n"
        "PageTables:         1007 kB\nHugePages_Total:       7\nHugepagesize:       2048 kB\n";
    const std::string vmstat =
        "nr_free_pages 225000\npgpgin 64000\npgpgout 16000\npswpin 11\npswpout 22\n"
        "pgfault 99\nzswpin 44\nzswpout 33\nthp_fault_alloc 5\n";
    CompressedMemory compressed;
    compressed.zram = {{"zram0", 40 * MiB, 8 * MiB, 9 * MiB}};

    struct Case {
        const char* name;
        std::string meminfo, vmstat;
    } cases[] = {
        {"every key there", meminfo, vmstat},
        {"keys in another order, tabs, a repeated key", "SwapFree:\t7 kB\nMemTotal:\t10 kB\nSwapTotal:\t9 kB\nMemTotal: 1 kB\n",
         "pswpout\t5\n  pgpgin 8\npgpgin 9\n"},
        // Neither file holds a key a sample uses: still not the same as a file that gave nothing.
        {"none of the keys", "Cached: 5 kB\n", "nr_dirty 3\n"},
        {"nothing", "", ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const auto allMeminfo = kmem::parseMeminfo(c.meminfo);
        const auto allVmstat = kmem::parseVmstat(c.vmstat);
        // Passing a key list keeps only those keys, which must give every derived figure the same
        // value as the full parse.
        const auto someMeminfo = kmem::parseMeminfo(c.meminfo, kmem::kMeminfoKeys);
        const auto someVmstat = kmem::parseVmstat(c.vmstat, kmem::kVmstatKeys);
        EXPECT_EQ(kmem::vmStatisticsFrom(someMeminfo, someVmstat, compressed, 4096),
                  kmem::vmStatisticsFrom(allMeminfo, allVmstat, compressed, 4096));
        EXPECT_EQ(kmem::swapUsageFrom(someMeminfo), kmem::swapUsageFrom(allMeminfo));
        EXPECT_EQ(kmem::pressureLevelFrom(std::nullopt, someMeminfo), kmem::pressureLevelFrom(std::nullopt, allMeminfo));
        EXPECT_EQ(kmem::field(someMeminfo, "MemTotal"), kmem::field(allMeminfo, "MemTotal"));
    }
    // The lists are what a sample is kept to.
    EXPECT_EQ(kmem::parseMeminfo(meminfo, kmem::kMeminfoKeys).size(), std::size(kmem::kMeminfoKeys));
    EXPECT_EQ(kmem::parseVmstat(vmstat, kmem::kVmstatKeys).size(), std::size(kmem::kVmstatKeys));
}

TEST(KernelMemoryParsers, VmStatisticsFollowTheMappingTable) {
    auto meminfo = kmem::parseMeminfo(
        "MemTotal: 16000000 kB\n"
        "Active(anon): 400000 kB\nInactive(anon): 100000 kB\n"
        "Active(file): 80000 kB\nInactive(file): 20000 kB\n"
        "Unevictable: 4000 kB\nSUnreclaim: 3000 kB\nKernelStack: 2000 kB\nPageTables: 1000 kB\n"
        "Zswap: 8000 kB\nZswapped: 32000 kB\n");
    // pgpgin and pgpgout count KiB; pswp* and zswp* count pages. zswpin is absent on purpose.
    auto vmstat = kmem::parseVmstat("pgpgin 64000\npgpgout 16000\npswpin 11\npswpout 22\nzswpout 33\n");
    CompressedMemory compressed;
    compressed.zram = {{"zram0", 40 * MiB, 8 * MiB, 9 * MiB}, {"zram1", 4 * MiB, 1 * MiB, 1 * MiB}};

    struct Case {
        std::int64_t pageSize;
        std::uint64_t wired, internal, external, compressor, uncompressed, pageins, pageouts;
    } cases[] = {
        // kB × 1024 ÷ page size; zram bytes ÷ page size.
        {4096, 2500, 125000, 25000, 2000 + 2304, 8000 + 11264, 16000, 4000},
        {16384, 625, 31250, 6250, 500 + 576, 2000 + 2816, 4000, 1000},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.pageSize);
        auto s = kmem::vmStatisticsFrom(meminfo, vmstat, compressed, c.pageSize);
        ASSERT_TRUE(s);
        EXPECT_EQ(s->wiredPages, c.wired);
        EXPECT_EQ(s->internalPages, c.internal);
        EXPECT_EQ(s->externalPages, c.external);
        EXPECT_EQ(s->purgeablePages, 0u);
        EXPECT_EQ(s->compressorPages, c.compressor);
        EXPECT_EQ(s->uncompressedInCompressorPages, c.uncompressed);
        EXPECT_EQ(s->pageins, c.pageins);
        EXPECT_EQ(s->pageouts, c.pageouts);
        EXPECT_EQ(s->swapins, 11u);
        EXPECT_EQ(s->swapouts, 22u);
        EXPECT_EQ(s->compressions, 33u);
        EXPECT_EQ(s->decompressions, 0u);
    }
    // Missing meminfo or vmstat gives no statistics, and so does a page size of 0, which would
    // otherwise be divided by.
    EXPECT_FALSE(kmem::vmStatisticsFrom(meminfo, {}, compressed, 4096));
    EXPECT_FALSE(kmem::vmStatisticsFrom({}, vmstat, compressed, 4096));
    EXPECT_FALSE(kmem::vmStatisticsFrom(meminfo, vmstat, compressed, 0));

    // The KiB-to-page conversion must not overflow on the way: UINT64_MAX KiB in 4 KiB pages is
    // UINT64_MAX / 4, and the byte conversion stops at INT64_MAX.
    EXPECT_EQ(kmem::kibToPages(UINT64_MAX, 4096), UINT64_MAX / 4);
    EXPECT_EQ(kmem::kibToPages(UINT64_MAX, 1), UINT64_MAX);
    EXPECT_EQ(kmem::kibToBytes(UINT64_MAX), INT64_MAX);
}

TEST(KernelMemoryParsers, SumsStopAtTheTopOfTheRange) {
    // 9007199254740991 kB is 9223372036854774784 bytes: 1 KiB below the top of the int64 range.
    struct Case {
        const char* status;
        std::int64_t footprint;
    } cases[] = {
        {"RssAnon:\t9007199254740990 kB\nVmSwap:\t1 kB\n", 9'223'372'036'854'774'784},
        {"RssAnon:\t9007199254740991 kB\nVmSwap:\t1 kB\n", INT64_MAX},
        {"RssAnon:\t9007199254740991 kB\nRssShmem:\t9007199254740991 kB\nVmSwap:\t9007199254740991 kB\n",
         INT64_MAX},
    };
    for (const auto& c : cases) EXPECT_EQ(kmem::footprintFromStatus(c.status), c.footprint) << c.status;

    platform::CompressedMemory compressed;
    // Zram sums clamp as well: (INT64_MAX − 1) + 2 stops at INT64_MAX, and so does (INT64_MAX − 2)
    // + 3.
    compressed.zram = {{"zram0", INT64_MAX - 1, INT64_MAX - 2, 0}, {"zram1", 2, 3, 0}};
    EXPECT_EQ(compressed.zramOriginalBytes(), INT64_MAX);
    EXPECT_EQ(compressed.zramCompressedBytes(), INT64_MAX);
}

TEST(KernelMemoryParsers, SwapUsageIsTotalMinusFree) {
    auto usage = kmem::swapUsageFrom(kmem::parseMeminfo("SwapTotal: 2097148 kB\nSwapFree: 1048576 kB\n"));
    ASSERT_TRUE(usage);
    EXPECT_EQ(usage->totalBytes, 2097148 * KiB);
    EXPECT_EQ(usage->availableBytes, 1048576 * KiB);
    EXPECT_EQ(usage->usedBytes, (2097148 - 1048576) * KiB);
    EXPECT_FALSE(usage->encrypted);

    // Free above total gives 0 used rather than a negative figure, and without SwapFree there is
    // no usage at all.
    auto odd = kmem::swapUsageFrom(kmem::parseMeminfo("SwapTotal: 10 kB\nSwapFree: 20 kB\n"));
    ASSERT_TRUE(odd);
    EXPECT_EQ(odd->usedBytes, 0);
    EXPECT_FALSE(kmem::swapUsageFrom(kmem::parseMeminfo("SwapTotal: 10 kB\n")));
}

TEST(KernelMemoryParsers, PressureLevelTable) {
    auto mem = [](std::uint64_t total, std::optional<std::uint64_t> available) {
        kmem::Fields f{{"MemTotal", total}};
        if (available) f["MemAvailable"] = *available;
        return f;
    };
    const char* calm = "some avg10=0.00 avg60=0.00 avg300=0.00 total=0\nfull avg10=0.00 avg60=0.00 avg300=0.00 total=0\n";
    struct Case {
        const char* name;
        std::optional<std::string> psi;
        kmem::Fields meminfo;
        int expected;
    } cases[] = {
        {"calm", calm, mem(1000, 900), 1},
        {"some just below", "some avg10=9.99 avg60=0 avg300=0 total=1\nfull avg10=0.00 avg60=0 avg300=0 total=0", mem(1000, 900), 1},
        {"some at 10", "some avg10=10.00 avg60=0 avg300=0 total=1\nfull avg10=0.00 avg60=0 avg300=0 total=0", mem(1000, 900), 2},
        {"full at 10", "some avg10=40.00 avg60=0 avg300=0 total=1\nfull avg10=10.00 avg60=0 avg300=0 total=0", mem(1000, 900), 4},
        {"old kernel, some only", "some avg10=12.50 avg60=0 avg300=0 total=1\n", mem(1000, 900), 2},
        {"available 15 % exactly", calm, mem(1000, 150), 1},
        {"available below 15 %", calm, mem(1000, 149), 2},
        {"available 5 % exactly", calm, mem(1000, 50), 2},
        {"available below 5 %", calm, mem(1000, 49), 4},
        {"no PSI file", std::nullopt, mem(1000, 100), 2},
        {"no MemAvailable", calm, mem(1000, std::nullopt), 1},
        {"MemTotal 0", calm, mem(0, 0), 1},
        {"nothing readable", std::nullopt, {}, 1},
        {"garbage PSI", "some avg10=abc\nfull avg10=-3\n", mem(1000, 900), 1},
        {"huge figures", calm, mem(UINT64_MAX, UINT64_MAX / 30), 4},
    };
    for (const auto& c : cases) {
        std::optional<kmem::PsiFigures> psi;
        if (c.psi) psi = kmem::parsePsi(*c.psi);
        EXPECT_EQ(kmem::pressureLevelFrom(psi, c.meminfo), c.expected) << c.name;
    }
    // Text with neither a some nor a full line gives no figures; a file with only a full line
    // leaves someAvg10 empty.
    EXPECT_FALSE(kmem::parsePsi("garbage\n"));
    auto full = kmem::parsePsi("full avg10=1.50 avg60=0 avg300=0 total=0\n");
    ASSERT_TRUE(full);
    EXPECT_FALSE(full->someAvg10);
    EXPECT_DOUBLE_EQ(*full->fullAvg10, 1.5);
}

TEST(KernelMemoryParsers, SwapsZramCpuinfoAndStatus) {
    // The header is skipped, and so are the lines with too few columns and with a non-number size;
    // \040 in a path is decoded to a space.
    auto swaps = kmem::parseSwaps(
        "Filename\t\t\t\tType\t\tSize\t\tUsed\t\tPriority\n"
        "/swap\\040file\t\t\t\tfile\t\t1048572\t\t1024\t\t-2\n"
        "/dev/dm-1                               partition\t8388604\t\t0\t\t10\n"
        "/old\\040(deleted)                        file\t\t4\t\t0\t\t-3\n"
        "/short file 4 0\n"
        "/bad file x 0 1\n");
    ASSERT_EQ(swaps.size(), 3u);
    EXPECT_EQ(swaps[0].path, "/swap file");
    EXPECT_EQ(swaps[0].type, "file");
    EXPECT_EQ(swaps[0].sizeKiB, 1048572u);
    EXPECT_EQ(swaps[0].usedKiB, 1024u);
    EXPECT_EQ(swaps[0].priority, -2);
    EXPECT_EQ(swaps[1].path, "/dev/dm-1");
    EXPECT_EQ(swaps[1].type, "partition");
    EXPECT_EQ(swaps[1].priority, 10);
    EXPECT_EQ(swaps[2].path, "/old (deleted)");

    // Only a backslash followed by three octal digits is decoded (\040 a space, \134 a backslash);
    // \04, \089 and the trailing backslash are kept as written.
    EXPECT_EQ(kmem::unescapeOctal(R"(a\040b\134c\04\089\)"), "a b\\c\\04\\089\\");

    // The first three columns are the original, compressed and memory-used bytes; fewer than three
    // columns or a non-number gives nothing.
    auto zram = kmem::parseZramMmStat("  41943040  8388608  9437184        0  9437184      120        0       3       0\n");
    ASSERT_TRUE(zram);
    EXPECT_EQ(zram->originalBytes, 40 * MiB);
    EXPECT_EQ(zram->compressedBytes, 8 * MiB);
    EXPECT_EQ(zram->memoryUsedBytes, 9 * MiB);
    EXPECT_FALSE(kmem::parseZramMmStat("1 2\n"));
    EXPECT_FALSE(kmem::parseZramMmStat("1 x 3\n"));

    // The first non-empty model name wins, with trailing spaces trimmed and inner double spaces
    // kept.
    EXPECT_EQ(kmem::cpuNameFromCpuinfo("processor\t: 0\nmodel name\t: \nprocessor\t: 1\n"
                                       "model name\t: AMD Ryzen 7 7840U w/ Radeon  780M Graphics  \n"
                                       "model name\t: Other\n"),
              "AMD Ryzen 7 7840U w/ Radeon  780M Graphics");
    EXPECT_FALSE(kmem::cpuNameFromCpuinfo("processor\t: 0\nBogoMIPS\t: 48.00\nCPU implementer\t: 0x41\n"));
    // The device tree string ends at its NUL; text that starts with a NUL gives no name.
    EXPECT_EQ(kmem::deviceTreeString(std::string("Raspberry Pi 5 Model B Rev 1.0\0", 31)), "Raspberry Pi 5 Model B Rev 1.0");
    EXPECT_FALSE(kmem::deviceTreeString(std::string("\0junk", 5)));

    // VmRSS and RssFile are left out: 1000 + 20 + 3 = 1023 kB. A kernel thread's status has none
    // of the three lines, so it gives no footprint.
    EXPECT_EQ(kmem::footprintFromStatus("Name:\tx\nVmRSS:\t 9000 kB\nRssAnon:\t 1000 kB\nRssFile:\t 500 kB\n"
                                        "RssShmem:\t 20 kB\nVmSwap:\t 3 kB\n"),
              1023 * KiB);
    EXPECT_FALSE(kmem::footprintFromStatus("Name:\tkthreadd\nState:\tS (sleeping)\n"));
}

// ---- the Linux backend on a fixture tree ------------------------------------------------------

class KernelFixtureTree : public ::testing::Test {
protected:
    // All three roots sit under the temporary directory, so nothing here reads the machine's own
    // files.
    KernelRoots roots() const { return {dir_ / "proc", dir_ / "sys", dir_ / "dev"}; }
    void write(const std::string& relative, const std::string& content) { writeTextFile(dir_ / relative, content); }
    TempDir dir_;
};

TEST_F(KernelFixtureTree, FiguresComeFromTheFiles) {
    write("proc/meminfo",
          "MemTotal:  8000000 kB\nMemAvailable: 1000000 kB\nSwapTotal: 4000 kB\nSwapFree: 1000 kB\n"
          "Active(anon): 4096 kB\nZswap: 40 kB\nZswapped: 400 kB\n");
    write("proc/vmstat", "pgpgin 8\npgpgout 4\npswpin 1\npswpout 2\nzswpin 3\nzswpout 4\n");
    write("proc/pressure/memory", "some avg10=0.00 avg60=0 avg300=0 total=0\nfull avg10=0.00 avg60=0 avg300=0 total=0\n");
    write("proc/self/status", "RssAnon:\t100 kB\nRssShmem:\t10 kB\nVmSwap:\t1 kB\n");
    // cpuinfo without a model name line, so the name must come from the device tree model below.
    write("proc/cpuinfo", "processor\t: 0\n");
    write("sys/firmware/devicetree/base/model", std::string("Pine64 RockPro64\0", 17));
    // zram1 is written before zram0, yet the devices come back ordered by name; vda has no mm_stat
    // and is not counted.
    write("sys/block/zram1/mm_stat", "8192 4096 8192 0 8192 0 0 0 0\n");
    write("sys/block/zram0/mm_stat", "16384 8192 12288 0 12288 0 0 0 0\n");
    write("sys/block/vda/size", "100\n");
    auto swapFile = dir_ / "swap file";
    write("swap file", "x");
    // proc/swaps lists the path with the space escaped as \040; once decoded it names the real
    // file, so stat can give the area its modification time.
    std::string escaped = (dir_ / "swap\\040file").string();
    write("proc/swaps", "Filename Type Size Used Priority\n" + escaped + " file 2000 500 -2\n/dev/vdb partition 2000 0 -3\n");

    LinuxKernelMemory k(roots());
    EXPECT_EQ(k.physicalMemoryBytes(), 8000000 * KiB);
    // 1,000,000 of 8,000,000 kB available is below 15 %.
    EXPECT_EQ(k.pressureLevel(), kPressureLevelWarning);
    EXPECT_EQ(k.cpuName(), "Pine64 RockPro64");
    // 100 + 10 + 1 = 111 kB.
    EXPECT_EQ(k.selfFootprintBytes(), 111 * KiB);

    auto compressed = k.compressedMemory();
    EXPECT_EQ(compressed.zswapBytes, 40 * KiB);
    EXPECT_EQ(compressed.zswappedBytes, 400 * KiB);
    ASSERT_EQ(compressed.zram.size(), 2u);
    EXPECT_EQ(compressed.zram[0], (ZramDevice{"zram0", 16384, 8192, 12288}));
    EXPECT_EQ(compressed.zramOriginalBytes(), 24576);
    EXPECT_EQ(compressed.zramCompressedBytes(), 12288);

    auto page = k.pageSize();
    ASSERT_TRUE(page);
    auto s = k.vmStatistics();
    ASSERT_TRUE(s);
    EXPECT_EQ(s->internalPages, static_cast<std::uint64_t>(4096 * KiB / *page));
    EXPECT_EQ(s->compressorPages, static_cast<std::uint64_t>((40 * KiB + 12288) / *page));
    EXPECT_EQ(s->pageins, static_cast<std::uint64_t>(8 * KiB / *page));
    EXPECT_EQ(s->decompressions, 3u);

    auto areas = k.swapAreas();
    ASSERT_EQ(areas.size(), 2u);
    EXPECT_EQ(areas[0].path, swapFile.string());
    EXPECT_EQ(areas[0].kind, SwapArea::Kind::file);
    EXPECT_EQ(areas[0].sizeBytes, 2000 * KiB);
    EXPECT_EQ(areas[0].usedBytes, 500 * KiB);
    struct stat st{};
    ASSERT_EQ(stat(swapFile.c_str(), &st), 0);
    ASSERT_TRUE(areas[0].modifiedAt);
    EXPECT_EQ(std::chrono::system_clock::to_time_t(*areas[0].modifiedAt), st.st_mtime);
    EXPECT_EQ(areas[1].kind, SwapArea::Kind::partition);
    EXPECT_FALSE(areas[1].modifiedAt);

    auto usage = k.swapUsage();
    ASSERT_TRUE(usage);
    // Used comes from meminfo, 4000 − 1000 kB, not from the 500 kB listed in proc/swaps.
    EXPECT_EQ(usage->usedBytes, 3000 * KiB);
    EXPECT_FALSE(usage->encrypted);  // neither area can be shown to be encrypted

    // All at once, from one read of each file: the same figures.
    const MemoryReading expected{8000000 * KiB, page, s, usage, kPressureLevelWarning};
    EXPECT_EQ(k.reading(true), expected);
    EXPECT_EQ(k.reading(false), expected);
}

// Built on an empty tree: every figure that needs a file falls back to 0, nothing, empty or
// normal.
TEST_F(KernelFixtureTree, NothingReadableGivesTheFallbacks) {
    LinuxKernelMemory k(roots());
    EXPECT_EQ(k.physicalMemoryBytes(), 0);
    EXPECT_FALSE(k.vmStatistics());
    EXPECT_FALSE(k.swapUsage());
    EXPECT_TRUE(k.swapAreas().empty());
    EXPECT_EQ(k.compressedMemory(), CompressedMemory{});
    EXPECT_EQ(k.pressureLevel(), kPressureLevelNormal);
    EXPECT_FALSE(k.cpuName());
    EXPECT_FALSE(k.fallbackCpuName().empty());
    EXPECT_EQ(k.selfFootprintBytes(), 0);
    // The page size is taken as-is from pageSize(), whose result is not read from the tree.
    EXPECT_EQ(k.reading(true), (MemoryReading{0, k.pageSize(), std::nullopt, std::nullopt, kPressureLevelNormal}));
    // Without vmstat the page figures are missing, and nothing after them is read.
    write("proc/meminfo", "MemTotal: 1000 kB\nMemAvailable: 10 kB\nSwapTotal: 4 kB\nSwapFree: 4 kB\n");
    // 10 of 1000 kB available is 1 %, which the pressure table rates 4, yet the reading stays
    // normal and shows no swap usage, though meminfo now gives both.
    EXPECT_EQ(k.reading(true), (MemoryReading{1000 * KiB, k.pageSize(), std::nullopt, std::nullopt, kPressureLevelNormal}));
}

TEST_F(KernelFixtureTree, SwapIsEncryptedOnlyWhenEveryAreaIs) {
    // Block devices laid out as sysfs shows them: class/block/<name> links into devices/.
    auto device = [&](const std::string& name, const std::string& devicePath) {
        std::filesystem::create_directories(dir_ / "sys/devices" / devicePath);
        symlinkOrFail("../../devices/" + devicePath, dir_ / "sys/class/block" / name);
    };
    device("dm-0", "virtual/block/dm-0");
    // dm-0's mapper uuid marks it as an encrypted device; dm-1 counts as encrypted only through
    // its single slave, dm-0.
    write("sys/devices/virtual/block/dm-0/dm/uuid", "CRYPT-LUKS2-0123456789abcdef-cryptswap\n");
    device("dm-1", "virtual/block/dm-1");  // LVM over the encrypted dm-0
    write("sys/devices/virtual/block/dm-1/dm/uuid", "LVM-abc\n");
    symlinkOrFail("../../dm-0", dir_ / "sys/devices/virtual/block/dm-1/slaves/dm-0");
    device("sda", "pci/sda");
    device("sda2", "pci/sda/sda2");
    write("sys/devices/pci/sda/sda2/partition", "2\n");
    device("dm-2", "virtual/block/dm-2");  // LVM over dm-0 and a plain partition
    write("sys/devices/virtual/block/dm-2/dm/uuid", "LVM-def\n");
    symlinkOrFail("../../dm-0", dir_ / "sys/devices/virtual/block/dm-2/slaves/dm-0");
    // dm-2 has an encrypted slave and a plain one, so it is not encrypted: every device underneath
    // must be.
    symlinkOrFail("../../../pci/sda/sda2", dir_ / "sys/devices/virtual/block/dm-2/slaves/sda2");
    device("zram0", "virtual/block/zram0");
    write("dev/dm-0", "");
    // /dev/mapper/cryptswap resolves through this link to dev/dm-0, which must exist as a file for
    // the link to resolve.
    symlinkOrFail("../dm-0", dir_ / "dev/mapper/cryptswap");

    // A swap file lives on the filesystem's device: make that device the encrypted one.
    write("swapfile", "");
    struct stat st{};
    ASSERT_EQ(stat((dir_ / "swapfile").c_str(), &st), 0);
    // The swap file is judged by its filesystem's device, found under sys/dev/block by the
    // major:minor of st_dev; this points it at dm-0.
    symlinkOrFail("../../devices/virtual/block/dm-0",
                  dir_ / "sys/dev/block" / (std::to_string(major(st.st_dev)) + ":" + std::to_string(minor(st.st_dev))));

    LinuxKernelMemory k(roots());
    using K = SwapArea::Kind;
    struct Case {
        std::string path;
        K kind;
        bool encrypted;
    } cases[] = {
        {"/dev/mapper/cryptswap", K::partition, true},
        {"/dev/dm-1", K::partition, true},
        {"/dev/dm-2", K::partition, false},
        {"/dev/sda2", K::partition, false},
        {"/dev/zram0", K::partition, true},
        {"/dev/nvme9n9", K::partition, false},
        {(dir_ / "swapfile").string(), K::file, true},
        {(dir_ / "missing").string(), K::file, false},
    };
    for (const auto& c : cases) {
        SwapArea area;
        area.path = c.path;
        area.kind = c.kind;
        EXPECT_EQ(k.swapAreaIsEncrypted(area), c.encrypted) << c.path;
    }

    write("proc/meminfo", "SwapTotal: 10 kB\nSwapFree: 10 kB\n");
    write("proc/swaps", "Filename Type Size Used Priority\n");
    // With no areas listed there is nothing to show encryption, so usage is reported as not
    // encrypted.
    EXPECT_FALSE(k.swapUsage()->encrypted) << "no areas is no evidence";
    write("proc/swaps", "Filename Type Size Used Priority\n/dev/mapper/cryptswap partition 4 0 -2\n/dev/zram0 partition 4 0 100\n");
    EXPECT_TRUE(k.swapUsage()->encrypted);
    // Without vmstat reading() stops before the swap figures, so one is written first.
    write("proc/vmstat", "pgpgin 0\n");
    ASSERT_TRUE(k.reading(true).swapUsage);
    EXPECT_TRUE(k.reading(true).swapUsage->encrypted);
    // reading(false) does not look at the areas, so encrypted stays false even though both areas
    // qualify.
    EXPECT_FALSE(k.reading(false).swapUsage->encrypted) << "not looked at when not asked for";
    write("proc/swaps", "Filename Type Size Used Priority\n/dev/zram0 partition 4 0 100\n/dev/sda2 partition 4 0 -2\n");
    // One plain partition among the areas is enough to report swap as not encrypted.
    EXPECT_FALSE(k.swapUsage()->encrypted);
}

// ---- the real kernel --------------------------------------------------------------------------

TEST(KernelMemoryReal, FiguresEqualWhatTheKernelSays) {
    LinuxKernelMemory k;
    auto memTotal = procNumber("/proc/meminfo", "MemTotal");
    ASSERT_TRUE(memTotal);
    EXPECT_EQ(k.physicalMemoryBytes(), static_cast<std::int64_t>(*memTotal) * 1024);
    EXPECT_EQ(k.pageSize(), sysconf(_SC_PAGESIZE));

    // Swap moves on a busy machine: compare with readings taken just before and after.
    bool matched = false;
    // Swap figures may change between the reads; up to five attempts are made, and only one where
    // the figures held still is compared.
    for (int attempt = 0; attempt < 5 && !matched; ++attempt) {
        auto totalBefore = procNumber("/proc/meminfo", "SwapTotal");
        auto freeBefore = procNumber("/proc/meminfo", "SwapFree");
        auto usage = k.swapUsage();
        auto totalAfter = procNumber("/proc/meminfo", "SwapTotal");
        auto freeAfter = procNumber("/proc/meminfo", "SwapFree");
        ASSERT_TRUE(usage && totalBefore && freeBefore);
        if (totalBefore != totalAfter || freeBefore != freeAfter) continue;
        EXPECT_EQ(usage->totalBytes, static_cast<std::int64_t>(*totalBefore) * 1024);
        EXPECT_EQ(usage->availableBytes, static_cast<std::int64_t>(*freeBefore) * 1024);
        EXPECT_EQ(usage->usedBytes, static_cast<std::int64_t>(*totalBefore - *freeBefore) * 1024);
        matched = true;
    }
    EXPECT_TRUE(matched) << "swap figures never held still";

    // The kernel's counters only grow; pgpgin counts KiB, so pages follow from the page size.
    std::ifstream vmstat("/proc/vmstat");
    std::string key;
    std::uint64_t value = 0, pgpginBefore = 0;
    // Read before the call, so the backend's counters, which only grow, must be at least this
    // converted to pages.
    while (vmstat >> key >> value)
        if (key == "pgpgin") pgpginBefore = value;
    auto s = k.vmStatistics();
    ASSERT_TRUE(s);
    EXPECT_GE(s->pageins, pgpginBefore * 1024 / static_cast<std::uint64_t>(sysconf(_SC_PAGESIZE)));
    auto later = k.vmStatistics();
    ASSERT_TRUE(later);
    EXPECT_GE(later->pageins, s->pageins);
    EXPECT_GE(later->swapouts, s->swapouts);
    // A running machine always has some anonymous or file pages.
    EXPECT_GT(s->internalPages + s->externalPages, 0u);

    auto swapAreaLines = [] {
        std::ifstream swaps("/proc/swaps");
        std::string line;
        std::size_t lines = 0;
        while (std::getline(swaps, line))
            if (!line.empty()) ++lines;
        // The first line is the header; an empty file gives 0 rather than wrapping around.
        return lines > 0 ? lines - 1 : 0;  // without the header
    };
    // Areas come and go while others run swapon and swapoff: retry until the list held still.
    bool areasMatched = false;
    for (int attempt = 0; attempt < 5 && !areasMatched; ++attempt) {
        auto linesBefore = swapAreaLines();
        auto areas = k.swapAreas();
        if (swapAreaLines() != linesBefore) continue;
        EXPECT_EQ(areas.size(), linesBefore);
        areasMatched = true;
    }
    EXPECT_TRUE(areasMatched) << "the swap areas never held still";
}

TEST(KernelMemoryReal, PressureIsNormalOnAnIdleMachine) {
    auto total = procNumber("/proc/meminfo", "MemTotal");
    auto available = procNumber("/proc/meminfo", "MemAvailable");
    std::ifstream psiFile("/proc/pressure/memory");
    std::stringstream psiText;
    psiText << psiFile.rdbuf();
    auto psi = kmem::parsePsi(psiText.str());
    // Idle means at least 15 % available and both avg10 figures under 5, stricter than the level-2
    // thresholds, so a machine near the edge is skipped rather than failed.
    bool idle = total && available && *available * 100 >= *total * 15 &&
                (!psi || ((!psi->someAvg10 || *psi->someAvg10 < 5) && (!psi->fullAvg10 || *psi->fullAvg10 < 5)));
    if (!idle) GTEST_SKIP() << "the machine is under memory pressure right now";
    EXPECT_EQ(LinuxKernelMemory().pressureLevel(), kPressureLevelNormal);
}

TEST(KernelMemoryReal, CpuNameAndOwnFootprint) {
    LinuxKernelMemory k;
    std::ifstream cpuinfo("/proc/cpuinfo");
    std::string line, expected;
    while (expected.empty() && std::getline(cpuinfo, line)) {
        if (line.rfind("model name", 0) != 0) continue;
        auto value = line.substr(line.find(':') + 1);
        value.erase(0, value.find_first_not_of(" \t"));
        value.erase(value.find_last_not_of(" \t") + 1);
        expected = value;
    }
    if (!expected.empty()) {
        EXPECT_EQ(k.cpuName(), expected);
    } else {
        // Arm boards without a "model name" line: the device tree's model, up to its NUL, or none.
        std::ifstream modelFile("/sys/firmware/devicetree/base/model");
        std::string model;
        // The device tree model ends at its NUL, so reading stops there.
        std::getline(modelFile, model, '\0');
        model.erase(model.find_last_not_of(" \t\n") + 1);
        EXPECT_EQ(k.cpuName(), model.empty() ? std::nullopt : std::optional<std::string>(model));
    }

    std::int64_t before = k.selfFootprintBytes();
    EXPECT_GT(before, 0);
    const std::size_t size = 64 * MiB;
    // Private anonymous memory that memset then writes in full, so its pages become resident and
    // are counted in the process's own figures.
    void* block = mmap(nullptr, size, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
    ASSERT_NE(block, MAP_FAILED);
    std::memset(block, 0x5A, size);
    std::int64_t after = k.selfFootprintBytes();
    munmap(block, size);
    // At least 48 of the 64 MiB must show up, leaving slack for pages the kernel has not yet
    // counted.
    EXPECT_GE(after - before, static_cast<std::int64_t>(size) * 3 / 4);
}

// ---- fakes and the provider ----------------------------------------------------------------

TEST(KernelMemoryFakes, ScriptedSequencesAndTheProvider) {
    platform::testing::FakeKernelMemory fake;
    VmStatistics high, low;
    high.pageins = 1000;
    high.swapouts = 50;
    low.pageins = 10;  // a counter that went backwards (reset)
    // Answers are given in order; after the last one it keeps being returned, as the fourth call
    // shows.
    fake.queueVmStatistics({high, std::nullopt, low});
    fake.setPageSize(std::nullopt);
    {
        ScopedOverride<KernelMemory> guard(fake);
        EXPECT_EQ(&kernel(), &fake);
        EXPECT_EQ(kernel().vmStatistics(), high);
        EXPECT_FALSE(kernel().vmStatistics());
        EXPECT_EQ(kernel().vmStatistics(), low);
        EXPECT_EQ(kernel().vmStatistics(), low) << "the last scripted value stays";
        EXPECT_FALSE(kernel().pageSize());
    }
    EXPECT_NE(&kernel(), &fake);
    // The fake counted all four calls made through the provider while it was installed.
    EXPECT_EQ(fake.calls().vmStatistics, 4);

    platform::testing::FakeVolumes volumesFake;
    platform::testing::FakeGpu gpuFake;
    platform::testing::FakePressureSource pressureFake;
    // These guards live until the end of the test, so all three overrides hold together.
    ScopedOverride<Volumes> v(volumesFake);
    ScopedOverride<Gpu> g(gpuFake);
    ScopedOverride<PressureEvents> p(pressureFake);
    EXPECT_EQ(&volumes(), &volumesFake);
    EXPECT_EQ(&gpu(), &gpuFake);
    EXPECT_EQ(&pressureEvents(), &pressureFake);
}
