// Making room before heavy work and looking into one application: the preparation's choice of
// what to freeze, the paging culprits, the inspector and the Markdown forensics report.
#include "OperationBench.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

using hivelo::AppMemoryGroup;
using hivelo::AppMemoryTrend;
using hivelo::ProcessMemoryRow;
using quil::QuilLanguage;
using viewmodeltest::OperationBench;
using viewmodeltest::Toast;

namespace {

// Builds one child row whose peak is twice its footprint, with 4,096 wired bytes, 1.25% CPU and
// 0.5 page-ins per second; the reports show these as "4.1 KB", "1.2%" and "0.5", and 900,000,000
// bytes as "900.0 MB", so sizes there use 1000-based units.
ProcessMemoryRow child(std::int32_t pid, std::string name, std::int64_t footprint) {
    ProcessMemoryRow row;
    row.id = pid;
    row.pid = pid;
    row.name = std::move(name);
    row.physicalFootprintBytes = footprint;
    row.lifetimePeakBytes = footprint * 2;
    row.wiredBytes = 4'096;
    row.cpuPercent = 1.25;
    row.pageInsPerSec = 0.5;
    return row;
}

// The display name holds a table pipe, and the second child's name holds a backslash, a pipe, a
// control byte and a newline, to exercise escaping in the Markdown table.
AppMemoryGroup inspected() {
    AppMemoryGroup group;
    group.id = "org.example.Studio";
    group.displayName = "Studio | Pro";
    group.bundleIdentifier = "org.example.Studio";
    group.totalFootprintBytes = 1'500'000'000;
    group.totalResidentBytes = 1'200'000'000;
    group.peakFootprintBytes = 2'000'000'000;
    group.totalWiredBytes = 20'000'000;
    group.pageInsTotal = 1'234'567;
    group.pageInsPerSec = 3.25;
    group.cpuPercent = 12.5;
    group.childProcesses = {child(501, "studio", 900'000'000), child(502, "helper\\a|b\x01\n", 300'000'000)};
    return group;
}

// In the expected report the title's pipe becomes "\|", the child's backslash is doubled and its
// control byte and newline are dropped; 3.25 page-ins per second print as "3.2/s", and the wired
// label stays in Turkish even here.
const char* const kEnglishReport =
    "# Hivelo — Studio \\| Pro\n"
    "\n"
    "- **Bundle ID:** `org.example.Studio`\n"
    "- **Physical Footprint:** 1.50 GB\n"
    "- **RSS:** 1.20 GB\n"
    "- **Lifetime Peak:** 2.00 GB\n"
    "- **Wired (Swap Edilemez):** 20.0 MB\n"
    "- **CPU:** 12.5% · **Page-In:** 3.2/s (1,234,567 total)\n"
    "- **Growth Trend:** -1.5 MB/min\n"
    "\n"
    "## Child Processes (2)\n"
    "| PID | Name | Footprint | Peak | Wired | CPU | Page-In/s |\n"
    "|---:|---|---:|---:|---:|---:|---:|\n"
    "| 501 | studio | 900.0 MB | 1.80 GB | 4.1 KB | 1.2% | 0.5 |\n"
    "| 502 | helper\\\\a\\|b | 300.0 MB | 600.0 MB | 4.1 KB | 1.2% | 0.5 |\n";

// Differs from the English report only in the labels and in the thousands separator of the page-in
// total, "1.234.567" instead of "1,234,567".
const char* const kTurkishReport =
    "# Hivelo — Studio \\| Pro\n"
    "\n"
    "- **Bundle ID:** `org.example.Studio`\n"
    "- **Fiziksel RAM (Footprint):** 1.50 GB\n"
    "- **RSS:** 1.20 GB\n"
    "- **Yaşam Boyu Zirve:** 2.00 GB\n"
    "- **Wired (Swap Edilemez):** 20.0 MB\n"
    "- **CPU:** 12.5% · **Page-In:** 3.2/s (1.234.567 total)\n"
    "- **Büyüme Eğilimi:** -1.5 MB/min\n"
    "\n"
    "## Alt Süreçler (2)\n"
    "| PID | Name | Footprint | Peak | Wired | CPU | Page-In/s |\n"
    "|---:|---|---:|---:|---:|---:|---:|\n"
    "| 501 | studio | 900.0 MB | 1.80 GB | 4.1 KB | 1.2% | 0.5 |\n"
    "| 502 | helper\\\\a\\|b | 300.0 MB | 600.0 MB | 4.1 KB | 1.2% | 0.5 |\n";

TEST(ViewModelForensics, ReportTakesTurkishLabelsOnlyForTurkishAndEscapesNames) {
    const struct Case {
        QuilLanguage language;
        const char* report;
        Toast toast;
    } cases[] = {
        {QuilLanguage::en, kEnglishReport, {"Copied Studio | Pro forensics report to clipboard", false}},
        {QuilLanguage::tr, kTurkishReport, {"Studio | Pro bellek analiz raporu panoya kopyalandı", false}},
        {QuilLanguage::de, kEnglishReport, {"Copied Studio | Pro forensics report to clipboard", false}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(quil::rawValue(c.language)));
        OperationBench bench;
        auto& vm = bench.vm();
        vm.setLanguage(c.language);
        // A trend of -1.5 × 1,048,576 bytes per minute prints as "-1.5 MB/min", so the growth line
        // divides by 1,048,576 while the size lines use 1000-based units.
        vm.setAppTrends({{"org.example.Studio", AppMemoryTrend("org.example.Studio", -1.5 * 1'048'576, 0, 0, 10, false)}});
        bench.toasts.clear();
        // The pasteboard starts with old text, so the expected calls show the export clears it
        // before setting the report.
        bench.pasteboard->text = "old";

        vm.copyAppForensicsMarkdown(inspected());

        EXPECT_EQ(bench.pasteboard->calls, (std::vector<std::string>{"clear", "set"}));
        EXPECT_EQ(bench.pasteboard->text, c.report);
        // German falls back to English only in the report; the toast goes through the packs.
        if (c.language != QuilLanguage::de) {
            EXPECT_EQ(bench.toasts, std::vector<Toast>{c.toast});
        }
        // The log line stays in English whatever the language.
        EXPECT_EQ(bench.env.logMessages("forensics").back(), "Copied Deep Memory Forensics Markdown for Studio | Pro");
    }
}

TEST(ViewModelForensics, ReportLeavesOutWhatIsMissingAndCapsTheChildRows) {
    OperationBench bench;
    auto& vm = bench.vm();
    AppMemoryGroup group;
    group.id = "proc:worker";
    group.displayName = "worker";
    group.totalResidentBytes = 300'000'000;  // no footprint: the resident size stands in
    // A neural footprint adds an NPU line, shown as "2.0 MB" for 2,000,000 bytes.
    group.totalNeuralFootprintBytes = 2'000'000;
    // Twenty-five children with pids 1000 to 1024: the heading counts all 25, but the table stops
    // after pid 1019, so only the first 20 rows are written.
    for (int i = 0; i < 25; ++i) group.childProcesses.push_back(child(1000 + i, "w" + std::to_string(i), 10'000'000));
    // Here the trend's last argument is true, and the growth line carries "(SUSPECTED LEAK)" after
    // "+3.0 MB/min"; with false, as in the test above, it does not.
    vm.setAppTrends({{"proc:worker", AppMemoryTrend("proc:worker", 3 * 1'048'576, 0, 0, 10, true)}});

    const std::string report = vm.makeAppForensicsMarkdown(group);
    // With no bundle identifier and no wired bytes, both of those lines are left out rather than
    // printed empty.
    EXPECT_EQ(report.find("Bundle ID"), std::string::npos);
    EXPECT_EQ(report.find("Wired (Swap"), std::string::npos);
    EXPECT_NE(report.find("- **Physical Footprint:** 300.0 MB\n"), std::string::npos);
    EXPECT_NE(report.find("- **NPU:** 2.0 MB\n"), std::string::npos);
    // CPU and page-in lines are kept even at zero, printed as "0.0%", "0.0/s" and "0 total".
    EXPECT_NE(report.find("- **CPU:** 0.0% · **Page-In:** 0.0/s (0 total)\n"), std::string::npos);
    EXPECT_NE(report.find("- **Growth Trend:** +3.0 MB/min (SUSPECTED LEAK)\n"), std::string::npos);
    EXPECT_NE(report.find("## Child Processes (25)\n"), std::string::npos);
    EXPECT_NE(report.find("| 1019 | w19 |"), std::string::npos);
    EXPECT_EQ(report.find("| 1020 |"), std::string::npos);
    EXPECT_EQ(report.back(), '\n');

    // Without a trend the growth line goes.
    vm.setAppTrends({});
    EXPECT_EQ(vm.makeAppForensicsMarkdown(group).find("Growth"), std::string::npos);
}

// The cases pin the rules: a rate of exactly 4.0 counts and 3.99 does not; rates 0.4 apart are
// ordered by memory, largest first, while rates 0.6 apart are ordered by rate; equal groups keep
// their input order; at most three are returned.
TEST(ViewModelForensics, PagingCulpritsStartAtFourPerSecondAndTreatCloseRatesAsEqual) {
    auto group = [](const std::string& name, double rate, std::int64_t bytes) {
        AppMemoryGroup g;
        g.id = name;
        g.displayName = name;
        g.pageInsPerSec = rate;
        g.totalFootprintBytes = bytes;
        return g;
    };
    const struct Case {
        const char* name;
        std::vector<AppMemoryGroup> groups;
        std::vector<std::string> culprits;
    } cases[] = {
        {"threshold", {group("at", 4.0, 1), group("below", 3.99, 9)}, {"at"}},
        {"close rates by memory", {group("fast", 10.6, 100), group("slow", 10.2, 900)}, {"slow", "fast"}},
        {"distant rates by rate", {group("slow", 10.2, 900), group("fast", 10.8, 100)}, {"fast", "slow"}},
        {"ties keep their order", {group("a", 5, 100), group("b", 5, 100)}, {"a", "b"}},
        {"three kept", {group("a", 40, 1), group("b", 30, 1), group("c", 20, 1), group("d", 10, 1)}, {"a", "b", "c"}},
        {"none", {}, {}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        OperationBench bench;
        bench.vm().setAppGroups(c.groups);
        std::vector<std::string> names;
        for (const auto& g : bench.vm().topPagingCulprits()) names.push_back(g.displayName);
        EXPECT_EQ(names, c.culprits);
    }
}

TEST(ViewModelForensics, InspectorFollowsTheListedGroup) {
    OperationBench bench;
    auto& vm = bench.vm();
    AppMemoryGroup a = inspected();
    AppMemoryGroup b = inspected();
    b.id = "org.example.Other";
    a.totalNeuralFootprintBytes = 5;
    b.totalNeuralFootprintBytes = 7;
    vm.setAppGroups({a, b});
    // The neural total sums every listed group: 5 + 7 = 12.
    EXPECT_EQ(vm.totalNeuralFootprintBytes(), 12);
    EXPECT_FALSE(vm.inspectedGroup());
    vm.inspectAppGroup(a);
    vm.inspectAppGroup(b);
    // Inspecting a second group replaces the first.
    EXPECT_EQ(vm.inspectedGroup(), b);
    vm.setAppGroups({a});
    // Once b leaves the list, the inspected group resolves to nothing while its ID is kept; only
    // closing the inspector clears the ID.
    EXPECT_FALSE(vm.inspectedGroup());
    EXPECT_EQ(vm.inspectedGroupID(), b.id);
    vm.closeAppInspector();
    EXPECT_FALSE(vm.inspectedGroupID());
}

TEST(ViewModelForensics, PreparationFreezesTenEligibleAppsAndTheIdleTabsOfOtherBrowsers) {
    OperationBench bench;
    auto& vm = bench.vm();
    std::vector<AppMemoryGroup> groups;
    // Ten eligible apps of 200,000,000 bytes each with pids 8000 to 8009 fill the preparation's
    // ten freezes.
    for (int i = 0; i < 10; ++i) groups.push_back(bench.app("App" + std::to_string(i), 8000 + i, 200'000'000));
    // Eligible, but eleventh and twelfth: left whole, renderers included.
    groups.push_back(bench.browser("Firefox", 8010, {bench.renderer(8011, 400'000'000)}, 200'000'000));
    groups.push_back(bench.app("App11", 8012, 200'000'000));
    // Frontmost, so not eligible: only its big idle renderers go.
    AppMemoryGroup front = bench.browser("Chromium", 8020,
                                         {bench.renderer(8021, 150'000'000), bench.renderer(8022, 149'999'999)});
    // A frontmost browser is not frozen whole, but of its renderers the one at 150,000,000 bytes
    // is frozen and the one at 149,999,999 is not.
    front.isFrontmost = true;
    groups.push_back(front);
    vm.setAppGroups(groups);
    bench.toasts.clear();
    const auto mark = bench.env.ticks().size();

    vm.prepareForHeavyWorkload();

    std::vector<std::int32_t> expected;
    for (int i = 0; i < 10; ++i) expected.push_back(8000 + i);
    expected.push_back(8021);
    // Freezes follow list order: the ten apps, then renderer 8021; the second browser and App11
    // are skipped even though eligible.
    EXPECT_EQ(bench.stopped(), expected);
    EXPECT_EQ(vm.frozenRecords().size(), 11u);
    // The total is 10 × 200,000,000 + 150,000,000 = 2,150,000,000 bytes, shown as "2.15 GB".
    EXPECT_EQ(bench.toasts, (std::vector<Toast>{{"Prepared for heavy work: froze 10 app(s) & 1 idle tab(s) (2.15 GB)", false}}));
    EXPECT_EQ(bench.env.logMessages("prep").back(), "Heavy Workload Prep froze 10 app(s) and 1 browser tab(s) (2.15 GB)");
    // One refresh follows a preparation that froze something.
    EXPECT_EQ(bench.ticksSince(mark), 1u);
}

TEST(ViewModelForensics, PreparationWithNothingToFreezeSaysSoAndDoesNotRefresh) {
    OperationBench bench;
    auto& vm = bench.vm();
    // Its process is gone, so the freeze fails and is not counted.
    vm.setAppGroups({hivelo::testing::eligibleGroup("Gone", 8100, 900'000'000, 1200)});
    bench.toasts.clear();
    const auto mark = bench.env.ticks().size();
    vm.setLanguage(QuilLanguage::tr);
    // The only eligible group has no running process, so its freeze fails and is not counted; with
    // nothing frozen the view model shows the already-clean toast in Turkish, writes no log line
    // and does not refresh.
    vm.prepareForHeavyWorkload();
    EXPECT_EQ(bench.toasts,
              (std::vector<Toast>{{"Sistem zaten temiz — dondurulması gereken ağır pasif uygulama veya sekme yok", false}}));
    EXPECT_TRUE(bench.env.logMessages("prep").empty());
    EXPECT_EQ(bench.ticksSince(mark), 0u);
}

}  // namespace
