/*
 * Tests the process memory scanner against a fake process table that a scoped override installs,
 * so each scan reads pids, sizes, counters, start times and paths the test sets. The fixture gives
 * each test one scanner built for 16 processors. Successive scanProcesses calls on that scanner
 * share its per-pid baselines and name cache, so the order of table changes and scans in each test
 * is what the assertions measure. Times are offsets from a fixed instant taken through at(). The
 * last tests check the path helpers and a scan of the real machine.
 */
#include "HiveloCore/Processes/ProcessMemoryScanner.h"
#include "Platform/testing/fake_process_table.h"
#include "platform/paths.h"
#include "platform/provider.h"

#include <gtest/gtest.h>

#include <chrono>
#include <cstring>
#include <functional>
#include <fmt/format.h>
#include <unistd.h>

using namespace hivelo;
using platform::ProcessInfo;
using platform::testing::FakeProcessTable;

namespace {

using Clock = std::chrono::system_clock;
// A fixed instant keeps rate results independent of the wall clock.
const Clock::time_point kT0 = Clock::time_point(std::chrono::seconds(1'800'000'000));
// Turns fractional seconds into the clock's duration, so at(0.15) is 150 ms after kT0.
Clock::time_point at(double seconds) {
    return kT0 + std::chrono::duration_cast<Clock::duration>(std::chrono::duration<double>(seconds));
}

constexpr std::uint32_t kOwnUid = 1000;  // the fake table's own user
constexpr std::uint32_t kOtherUid = 2000;
// Cases use kLimit and kLimit - 1 to show that a size equal to the limit passes.
constexpr std::int64_t kLimit = ProcessMemoryScanner::kDefaultMinimumMemoryBytes;
constexpr std::uint64_t kSecondNs = 1'000'000'000;

// The fake names the process "p<pid>" as its short name. The start time defaults to 1000, and the
// scanner compares start times to tell a reused pid from the same process.
ProcessInfo proc(std::int32_t pid, std::uint32_t uid, std::int64_t resident, std::int64_t footprint,
                 std::uint64_t startTime = 1000) {
    ProcessInfo p = FakeProcessTable::process(pid, fmt::format("p{}", pid), uid, resident, startTime);
    p.physicalFootprintBytes = footprint;
    return p;
}

// Returns a pointer into rows, which is valid only while that vector lives.
const ProcessMemoryRow* find(const std::vector<ProcessMemoryRow>& rows, std::int32_t pid) {
    for (const auto& r : rows)
        if (r.pid == pid) return &r;
    return nullptr;
}

class ProcessScanner : public ::testing::Test {
protected:
    FakeProcessTable table;
    // Declared after table so it installs an already constructed fake for the whole fixture
    // lifetime.
    platform::ScopedOverride<platform::ProcessTable> useTable{table};
    ProcessMemoryScanner scanner{16};
};

}  // namespace

// Another user's process must pass on resident size and then on footprint (101, 103), and a zero
// footprint falls back to resident size (104). The user's own process is judged by footprint
// alone, so 106 with 100 resident bytes is listed. Stopped processes are listed at any size (107,
// 108).
TEST_F(ProcessScanner, SizeFilterAndStoppedProcesses) {
    struct Case {
        std::int32_t pid;
        std::uint32_t uid;
        std::int64_t resident, footprint;
        bool stopped, listed;
    } cases[] = {
        // Another user's process is judged by its resident size first, whatever its footprint.
        {101, kOtherUid, kLimit - 1, 9'000'000, false, false},
        {102, kOtherUid, kLimit, kLimit, false, true},
        {103, kOtherUid, kLimit, kLimit - 1, false, false},
        {104, kOtherUid, kLimit, 0, false, true},  // no footprint: the resident size counts
        {105, kOwnUid, 1'000, 1'000, false, false},
        {106, kOwnUid, 100, kLimit, false, true},
        {107, kOwnUid, 0, 0, true, true},
        {108, kOtherUid, 0, 0, true, true},
    };
    for (const auto& c : cases) {
        auto p = proc(c.pid, c.uid, c.resident, c.footprint);
        p.isStopped = c.stopped;
        // The path gives the row name "toolN", which takes the place of the fake's "pN".
        table.add(p, fmt::format("/usr/bin/tool{}", c.pid));
    }
    const auto rows = scanner.scanProcesses(kLimit, kT0);
    std::vector<std::int32_t> expected;
    for (const auto& c : cases) {
        const auto* row = find(rows, c.pid);
        EXPECT_EQ(row != nullptr, c.listed) << c.pid;
        if (c.listed) expected.push_back(c.pid);
        if (!row) continue;
        EXPECT_EQ(row->isStopped, c.stopped) << c.pid;
        EXPECT_EQ(row->isOwnUser, c.uid == kOwnUid) << c.pid;
        EXPECT_EQ(row->uid, c.uid) << c.pid;
        EXPECT_EQ(row->name, fmt::format("tool{}", c.pid));
        EXPECT_EQ(row->id, c.pid);
    }
    std::vector<std::int32_t> listed;
    for (const auto& r : rows) listed.push_back(r.pid);
    EXPECT_EQ(listed, expected);  // the kernel's listing order
}

// The first filter drops other users' small processes before any usage is kept for them; a
// process that passes it but is too small still gets a baseline, so it has rates once it grows.
TEST_F(ProcessScanner, BaselinesKeptOnlyPastTheFirstFilter) {
    // Both start with 10 s of CPU. At the first scan, 201 fails on resident size and 202 fails on
    // footprint, so neither is listed.
    auto small = proc(201, kOtherUid, kLimit - 1, kLimit - 1);
    auto passing = proc(202, kOtherUid, kLimit, kLimit - 1);
    small.cpuTimeNs = passing.cpuTimeNs = 10 * kSecondNs;
    table.add(small, "/usr/bin/small");
    table.add(passing, "/usr/bin/passing");
    EXPECT_TRUE(scanner.scanProcesses(kLimit, kT0).empty());

    // Both grow past the limit and gain 1 s of CPU over the 2 s between scans.
    for (auto pid : {201, 202})
        table.update(pid, [](ProcessInfo& p) {
            p.residentBytes = p.physicalFootprintBytes = 9'000'000;
            p.cpuTimeNs += kSecondNs;
        });
    const auto rows = scanner.scanProcesses(kLimit, at(2));
    ASSERT_EQ(rows.size(), 2u);
    // 201 had no baseline, so its first listed scan shows 0. 202 was sampled at kT0, so it gets 1
    // s of CPU over 2 s, which is 50%.
    EXPECT_EQ(find(rows, 201)->cpuPercent, 0);
    EXPECT_DOUBLE_EQ(find(rows, 202)->cpuPercent, 50);
}

// Few processes pass the size limit; only theirs are worth a read of the disk counters.
TEST_F(ProcessScanner, DiskCountersAreReadForRowsOnly) {
    // 401 is too small, 403 fails on resident size and 405 on footprint. Only 402 and the stopped
    // 404 are listed.
    table.add(proc(401, kOwnUid, 1'000, 1'000), "/usr/bin/small");
    table.add(proc(402, kOwnUid, kLimit, kLimit), "/usr/bin/large");
    table.add(proc(403, kOtherUid, kLimit - 1, kLimit), "/usr/bin/others");
    auto stopped = proc(404, kOtherUid, 0, 0);
    stopped.isStopped = true;
    table.add(stopped, "/usr/bin/stopped");
    table.add(proc(405, kOtherUid, kLimit, kLimit - 1), "/usr/bin/almost");

    const auto rows = scanner.scanProcesses(kLimit, kT0);
    std::vector<std::int32_t> listed;
    for (const auto& r : rows) listed.push_back(r.pid);
    EXPECT_EQ(listed, (std::vector<std::int32_t>{402, 404}));
    // The fake records each pid whose disk counters were read. The list matching the rows shows
    // that counters are read only for listed rows, in listing order.
    EXPECT_EQ(table.diskIOReads(), listed);
}

// Each case scans one process twice. In "two seconds", CPU is 1 s / 2 s = 50%, disk is (4,001,000
// - 1,000) / 2 = 2,000,000 B/s and page-ins are 30 / 2 = 15 per second. Gaps of 0.15 s or less, or
// negative gaps, give all zeros. A counter that went back zeroes only its own rate. A missing disk
// reading on either side zeroes disk. The cap cases fit 100% times the larger of 16 and the
// processor count: 40 s over 2 s is 2000%, cut to 1600 with 4 or 16 processors but kept with 32. A
// changed start time gives no rates.
TEST_F(ProcessScanner, RateRules) {
    struct Sample {
        double at;
        std::uint64_t cpuNs;
        std::optional<std::uint64_t> disk;
        std::uint64_t pageIns;
        std::uint64_t startTime = 1000;
    };
    struct Case {
        const char* name;
        int processors;
        Sample first, second;
        double cpu, disk, pageIns;
    } cases[] = {
        {"two seconds", 16, {0, 10 * kSecondNs, 1'000, 100}, {2, 11 * kSecondNs, 4'001'000, 130}, 50, 2'000'000, 15},
        {"too soon", 16, {0, 0, 0, 0}, {0.1, kSecondNs, 1'000'000, 10}, 0, 0, 0},
        {"at the limit", 16, {0, 0, 0, 0}, {0.15, kSecondNs, 1'000'000, 10}, 0, 0, 0},
        {"clock went back", 16, {0, 0, 0, 0}, {-5, kSecondNs, 1'000'000, 10}, 0, 0, 0},
        {"cpu counter went back", 16, {0, 5 * kSecondNs, 0, 0}, {2, 4 * kSecondNs, 4'000'000, 30}, 0, 2'000'000, 15},
        {"disk counter went back", 16, {0, 0, 9'000, 0}, {2, kSecondNs, 8'000, 30}, 50, 0, 15},
        {"page-ins went back", 16, {0, 0, 0, 50}, {2, kSecondNs, 4'000'000, 40}, 50, 2'000'000, 0},
        {"disk unreadable now", 16, {0, 0, 0, 0}, {2, kSecondNs, std::nullopt, 0}, 50, 0, 0},
        {"disk unreadable before", 16, {0, 0, std::nullopt, 0}, {2, kSecondNs, 4'000'000, 0}, 50, 0, 0},
        {"capped at 1600 with 16 processors", 16, {0, 0, 0, 0}, {2, 40 * kSecondNs, 0, 0}, 1600, 0, 0},
        {"capped at 1600 with 4 processors", 4, {0, 0, 0, 0}, {2, 40 * kSecondNs, 0, 0}, 1600, 0, 0},
        {"not cut at 1600 with 32 processors", 32, {0, 0, 0, 0}, {2, 40 * kSecondNs, 0, 0}, 2000, 0, 0},
        {"capped at 100 per processor with 32", 32, {0, 0, 0, 0}, {2, 80 * kSecondNs, 0, 0}, 3200, 0, 0},
        {"pid reused", 16, {0, 0, 0, 0}, {2, kSecondNs, 4'000'000, 30, 2000}, 0, 0, 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // Each case gets its own table, override and scanner, so no baseline carries over. This
        // override takes the place of the fixture's for the scope of the case.
        FakeProcessTable fresh;
        platform::ScopedOverride<platform::ProcessTable> use(fresh);
        ProcessMemoryScanner s(c.processors);
        auto apply = [](ProcessInfo& p, const Sample& sample) {
            p.cpuTimeNs = sample.cpuNs;
            p.diskIOBytes = sample.disk;
            p.pageIns = sample.pageIns;
            p.startTime = sample.startTime;
        };
        auto p = proc(300, kOwnUid, 50'000'000, 50'000'000, c.first.startTime);
        apply(p, c.first);
        fresh.add(p, "/usr/bin/worker");
        auto first = s.scanProcesses(kLimit, at(c.first.at));
        ASSERT_EQ(first.size(), 1u);
        // The first scan of a pid has no earlier sample, so all rates are 0.
        EXPECT_EQ(first[0].cpuPercent, 0);
        EXPECT_EQ(first[0].diskIOBytesPerSec, 0);
        EXPECT_EQ(first[0].pageInsPerSec, 0);

        apply(p, c.second);
        // Adding under the same pid replaces the first sample. The single-row assertion below
        // depends on that.
        fresh.add(p, "/usr/bin/worker");
        auto second = s.scanProcesses(kLimit, at(c.second.at));
        ASSERT_EQ(second.size(), 1u);
        EXPECT_DOUBLE_EQ(second[0].cpuPercent, c.cpu);
        EXPECT_DOUBLE_EQ(second[0].diskIOBytesPerSec, c.disk);
        EXPECT_DOUBLE_EQ(second[0].pageInsPerSec, c.pageIns);
        // The raw page-in count is reported even when its rate is zeroed.
        EXPECT_EQ(second[0].pageInsTotal, c.second.pageIns);
    }
}

TEST_F(ProcessScanner, ScanTooSoonBecomesTheNewBaseline) {
    auto p = proc(300, kOwnUid, 50'000'000, 50'000'000);
    table.add(p, "/usr/bin/worker");
    // The baseline is taken at 0 s.
    scanner.scanProcesses(kLimit, kT0);
    table.update(300, [](ProcessInfo& q) { q.cpuTimeNs = kSecondNs; });
    // A scan 0.1 s later is too soon to give a rate, but it still becomes the new baseline.
    EXPECT_EQ(scanner.scanProcesses(kLimit, at(0.1))[0].cpuPercent, 0);
    table.update(300, [](ProcessInfo& q) { q.cpuTimeNs = 2 * kSecondNs; });
    // Measured from the 0.1 s scan: 1 s of CPU in 2 s, not 2 s in 2.1 s.
    EXPECT_DOUBLE_EQ(scanner.scanProcesses(kLimit, at(2.1))[0].cpuPercent, 50);
}

TEST_F(ProcessScanner, NamesAreCachedPerStartTime) {
    // The row name comes from the path, not the fake's "p400".
    table.add(proc(400, kOwnUid, 20'000'000, 20'000'000, 1000), "/usr/bin/alpha");
    EXPECT_EQ(scanner.scanProcesses(kLimit, kT0)[0].name, "alpha");

    // Same process (same start time): the cached name and path stay.
    table.add(proc(400, kOwnUid, 20'000'000, 20'000'000, 1000), "/usr/bin/beta");
    auto rows = scanner.scanProcesses(kLimit, at(2));
    EXPECT_EQ(rows[0].name, "alpha");
    EXPECT_EQ(rows[0].executablePath, "/usr/bin/alpha");

    // A new process took the pid: fresh name, path and no rates.
    auto reused = proc(400, kOwnUid, 20'000'000, 20'000'000, 5000);
    reused.cpuTimeNs = 30 * kSecondNs;
    table.reuse(reused, "/usr/bin/gamma");
    rows = scanner.scanProcesses(kLimit, at(4));
    EXPECT_EQ(rows[0].name, "gamma");
    EXPECT_EQ(rows[0].executablePath, "/usr/bin/gamma");
    EXPECT_EQ(rows[0].cpuPercent, 0);
}

// Each case gives an executable path and a short name. The name is the path's last component, or
// the short name when the path is empty or ends in a slash. Invalid UTF-8 bytes in either come
// back as the expected repaired bytes.
TEST_F(ProcessScanner, NameAndPathResolution) {
    struct Case {
        const char* what;
        std::string path, comm;
        std::string name, expectedPath;
    } cases[] = {
        {"named after the executable", "/opt/app/bin/tool", "tool-comm", "tool", "/opt/app/bin/tool"},
        {"path ending in a slash", "/opt/odd/", "odd-comm", "odd-comm", "/opt/odd/"},
        {"no path", "", "kworker-ish", "kworker-ish", ""},
        {"invalid UTF-8 repaired", "/usr/bin/caf\xE9", "x", "caf\xEF\xBF\xBD", "/usr/bin/caf\xEF\xBF\xBD"},
        {"invalid short name repaired", "", "bad\xFFname", "bad\xEF\xBF\xBDname", ""},
    };
    std::int32_t pid = 500;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        // Resident size 1 shows that resolution does not depend on the size filter.
        table.add(FakeProcessTable::process(pid, c.comm, kOwnUid, 1), c.path);
        EXPECT_EQ(ProcessMemoryScanner::resolveNameAndPath(pid), std::make_pair(c.name, c.expectedPath));
        ++pid;
    }
    // An unknown pid gives two empty strings rather than failing.
    EXPECT_EQ(ProcessMemoryScanner::resolveNameAndPath(9999), std::make_pair(std::string(), std::string()));
}

// 601 disappears between listing and reading, 602 has neither a short name nor a path, and 603 is
// a kernel thread that is left out even though it is stopped. 604 has no path but keeps its short
// name.
TEST_F(ProcessScanner, ProcessesThatCannotBeReadOrNamedAreLeftOut) {
    table.add(proc(600, kOwnUid, 20'000'000, 20'000'000), "/usr/bin/kept");
    table.add(proc(601, kOwnUid, 20'000'000, 20'000'000), "/usr/bin/vanishing");
    table.vanishAfterListing(601);
    auto nameless = proc(602, kOwnUid, 20'000'000, 20'000'000);
    nameless.comm.clear();
    table.add(nameless, "");
    auto kernelThread = proc(603, kOwnUid, 0, 0);
    kernelThread.isKernelThread = true;
    kernelThread.isStopped = true;
    table.add(kernelThread, "");
    auto namedByComm = proc(604, kOwnUid, 20'000'000, 20'000'000);
    table.add(namedByComm, "");

    const auto rows = scanner.scanProcesses(kLimit, kT0);
    ASSERT_EQ(rows.size(), 2u);
    EXPECT_EQ(rows[0].name, "kept");
    EXPECT_EQ(rows[1].name, "p604");  // a name without a path is listed with an empty path
    EXPECT_EQ(rows[1].executablePath, "");
}

TEST_F(ProcessScanner, EmptyListingKeepsTheCaches) {
    auto p = proc(700, kOwnUid, 20'000'000, 20'000'000);
    table.add(p, "/usr/bin/worker");
    scanner.scanProcesses(kLimit, kT0);

    // The hook ends 700 just before the scanner lists, so this scan sees an empty table.
    table.beforeListing([](FakeProcessTable& t) { t.end(700); });
    EXPECT_TRUE(scanner.scanProcesses(kLimit, at(1)).empty());

    p.cpuTimeNs = kSecondNs;
    // A new path with an unchanged start time.
    table.add(p, "/usr/bin/renamed");
    const auto rows = scanner.scanProcesses(kLimit, at(2));
    ASSERT_EQ(rows.size(), 1u);
    // The empty scan left the 0 s baseline in place: 1 s of CPU over 2 s.
    EXPECT_DOUBLE_EQ(rows[0].cpuPercent, 50);  // against the scan at 0 s
    EXPECT_EQ(rows[0].name, "worker");         // still cached for this start time
}

// A process left out of one scan loses its baseline and cached name: when it is back, it has
// no rates from the older sample and its name is looked up again.
TEST_F(ProcessScanner, ProcessesLeftOutOfAScanAreForgotten) {
    // leaveOut removes the process from the second scan, either from the listing itself or by
    // shrinking it under the first filter.
    struct Case {
        const char* what;
        std::function<void(FakeProcessTable&, std::int32_t)> leaveOut;
    } cases[] = {
        {"gone from the listing", [](FakeProcessTable& t, std::int32_t pid) { t.vanishAfterListing(pid); }},
        {"below the first filter",
         [](FakeProcessTable& t, std::int32_t pid) {
             t.update(pid, [](ProcessInfo& p) { p.residentBytes = p.physicalFootprintBytes = 1'000; });
         }},
    };
    std::int32_t pid = 800;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        ProcessMemoryScanner fresh{16};
        auto p = proc(pid, kOtherUid, 20'000'000, 20'000'000);
        // The extra process matters because an empty listing keeps the caches, as the test above
        // shows. Forgetting can only be observed when other rows are present.
        table.add(proc(pid + 1, kOwnUid, 20'000'000, 20'000'000), "/usr/bin/neighbour");  // keeps listings non-empty
        table.add(p, "/usr/bin/before");
        ASSERT_EQ(find(fresh.scanProcesses(kLimit, kT0), pid)->name, "before");

        c.leaveOut(table, pid);
        EXPECT_EQ(find(fresh.scanProcesses(kLimit, at(2)), pid), nullptr);

        // When the process returns, it has 3 s of CPU and a new path. The expected "after" name
        // and 0% show that the old sample and name were dropped.
        p.cpuTimeNs = 3 * kSecondNs;
        table.add(p, "/usr/bin/after");
        const auto rows = fresh.scanProcesses(kLimit, at(4));
        const ProcessMemoryRow* row = find(rows, pid);
        ASSERT_NE(row, nullptr);
        EXPECT_EQ(row->name, "after");
        EXPECT_EQ(row->cpuPercent, 0);
        // Each case takes two pids: its own and its neighbour's.
        pid += 2;
    }
}

// The last component is whatever follows the final slash, so it is empty for a trailing slash. The
// bundle is the outermost component ending in exactly ".app" that has something after it.
TEST(ProcessScannerPaths, LastComponentAndOutermostBundle) {
    struct Case {
        const char* path;
        const char* last;
        std::optional<std::string> bundle;
    } cases[] = {
        {"/usr/bin/bash", "bash", std::nullopt},
        {"bash", "bash", std::nullopt},
        {"/usr/bin/", "", std::nullopt},
        {"", "", std::nullopt},
        {"/Applications/Outer.app/Contents/Frameworks/Inner.app/Contents/MacOS/Inner", "Inner",
         "/Applications/Outer.app"},
        {"/Applications/Host.app", "Host.app", std::nullopt},  // ".app" at the very end is no bundle
        {"/Applications/host.APP/x", "x", std::nullopt},       // case-sensitive
    };
    for (const auto& c : cases) {
        EXPECT_EQ(ProcessMemoryScanner::extractLastPathComponent(c.path), c.last) << c.path;
        EXPECT_EQ(ProcessMemoryScanner::extractOutermostAppBundlePath(c.path), c.bundle) << c.path;
    }
}

// A scan of this machine through procfs: the test's own process is listed, named after its own
// executable, and its group is protected.
TEST(ProcessScannerRealMachine, ListsOwnProcessAsProtected) {
    // Writing 16 MiB puts those pages in memory, which raises this process's resident size.
    std::vector<char> ballast(16 * 1024 * 1024);
    std::memset(ballast.data(), 1, ballast.size());  // makes sure this process is above the limit

    ProcessMemoryScanner scanner;
    // A cold scan and then a warm scan that reuses the first scan's caches. The times are only
    // recorded as properties, not asserted.
    auto started = std::chrono::steady_clock::now();
    auto rows = scanner.scanProcesses(kLimit, Clock::now());
    auto coldMicros = std::chrono::duration_cast<std::chrono::microseconds>(std::chrono::steady_clock::now() - started);
    started = std::chrono::steady_clock::now();
    rows = scanner.scanProcesses(kLimit, Clock::now());
    auto warmMicros = std::chrono::duration_cast<std::chrono::microseconds>(std::chrono::steady_clock::now() - started);
    ::testing::Test::RecordProperty("rows", static_cast<int>(rows.size()));
    ::testing::Test::RecordProperty("coldScanMicroseconds", static_cast<int>(coldMicros.count()));
    ::testing::Test::RecordProperty("warmScanMicroseconds", static_cast<int>(warmMicros.count()));

    // The test process runs as the current user, so it should be marked as the user's own.
    const auto* own = find(rows, static_cast<std::int32_t>(::getpid()));
    ASSERT_NE(own, nullptr);
    EXPECT_TRUE(own->isOwnUser);
    EXPECT_EQ(own->name, platform::paths::executablePath().filename().string());
    EXPECT_GE(own->effectiveMemoryBytes(), kLimit);

    // Groups are built from the real rows and the workspace's running apps. The other inputs are
    // empty.
    const auto groups = ProcessMemoryScanner::buildAppGroups(
        rows, RunningAppDescriptor::captureFromWorkspace(), {}, {}, {}, {}, ActiveAudioProcessSet::empty(), 15,
        Clock::now());
    std::size_t memberCount = 0;
    const AppMemoryGroup* ownGroup = nullptr;
    for (const auto& g : groups) {
        memberCount += g.pids.size();
        for (auto pid : g.pids)
            if (pid == own->pid) ownGroup = &g;
    }
    // The group member count must equal the row count.
    EXPECT_EQ(memberCount, rows.size());
    ASSERT_NE(ownGroup, nullptr);
    // The group holding the test's own process is protected and cannot be frozen.
    EXPECT_TRUE(ownGroup->isProtected);
    EXPECT_FALSE(ownGroup->canFreeze());
}
