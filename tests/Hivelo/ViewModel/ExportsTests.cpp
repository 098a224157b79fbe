// Saving the history and the report to the file the save dialog returned, copying commands,
// the workload profiles, and the swap-headroom cache rescue in a temporary home.
#include "OperationBench.h"

#include "HiveloCore/Configuration/QuilWorkloadProfile.h"
#include "platform/json.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <limits>
#include <string>
#include <vector>

namespace fs = std::filesystem;
using hivelo::QuilWorkloadProfile;
using quil::QuilLanguage;
using viewmodeltest::OperationBench;
using viewmodeltest::Toast;

namespace {

// Reads the whole file back as text through the platform test helper, so each assertion sees
// exactly the bytes the export left on disk.
std::string read(const fs::path& file) { return platform::testing::readTextFile(file); }

// Returns the report's top-level keys in the parser's iteration order; the expected lists below
// are alphabetical, so the comparisons hold only while the parser walks object keys that way.
std::vector<std::string> topLevelKeys(const std::string& text) {
    std::vector<std::string> keys;
    auto json = platform::json::parse(text);
    // Text that does not parse gives an empty list, so a broken report fails the key comparison
    // instead of crashing the test.
    if (!json) return keys;
    for (auto it = json->begin(); it != json->end(); ++it) keys.push_back(it.key());
    return keys;
}

// Files of real bytes, so their allocated size counts.
void fillCache(const fs::path& folder, int files, std::size_t bytesEach) {
    // Creates the folder and any missing parents; an existing folder is left as it is.
    fs::create_directories(folder);
    // Files are named blob0, blob1, … and each holds bytesEach copies of 'x'; six files of
    // 1'000'000 bytes make 6,000,000 bytes, which is why the scan test only checks that the toast
    // begins with "Found 6.".
    for (int i = 0; i < files; ++i) platform::testing::writeTextFile(folder / ("blob" + std::to_string(i)), std::string(bytesEach, 'x'));
}

// A missing target stands for a cancelled save dialog and must leave no file and no toast; an
// empty history must still write the header line, and each history point adds one row.
TEST(ViewModelExports, CSVOfAnEmptyHistoryIsTheHeaderLineAndACancelWritesNothing) {
    OperationBench bench;
    auto& vm = bench.vm();
    const fs::path target = bench.env.home.path() / "hivelo-telemetry.csv";

    vm.exportHistoryCSV(std::nullopt);
    EXPECT_FALSE(fs::exists(target));
    EXPECT_TRUE(bench.toasts.empty());

    vm.setHistory({});
    vm.exportHistoryCSV(target);
    const std::string csv = read(target);
    ASSERT_FALSE(csv.empty());
    // The only newline being the last character proves the file is exactly one header line ending
    // in a newline.
    EXPECT_EQ(csv.find('\n'), csv.size() - 1);
    // rfind with position 0 is a prefix test: the header must start with "timestamp".
    EXPECT_EQ(csv.rfind("timestamp", 0), 0u);
    EXPECT_EQ(bench.toasts.back(), (Toast{"Exported CSV report", false}));

    vm.setLanguage(QuilLanguage::tr);
    // One point built from the current snapshot gives the header plus one row, so exactly two
    // newlines; the toast text follows the language set before the export.
    vm.setHistory({hivelo::MemoryHistoryPoint(vm.snapshot())});
    vm.exportHistoryCSV(target);
    const std::string twoLines = read(target);
    EXPECT_EQ(std::count(twoLines.begin(), twoLines.end(), '\n'), 2);
    EXPECT_EQ(bench.toasts.back(), (Toast{"CSV raporu dışa aktarıldı", false}));
}

TEST(ViewModelExports, JSONReportHasTheBenchmarkKeyOnlyWithABenchmark) {
    OperationBench bench;
    auto& vm = bench.vm();
    const fs::path target = bench.env.home.path() / "hivelo-report.json";

    // No benchmark has been set yet, so the report has no latestBenchmark key at all.
    vm.exportJSONReport(target);
    EXPECT_EQ(topLevelKeys(read(target)),
              (std::vector<std::string>{"appVersion", "currentSnapshot", "exportedAt", "offloadHistory", "recentHistory"}));
    EXPECT_EQ(bench.toasts.back(), (Toast{"Exported JSON report", false}));

    hivelo::MmapBenchmarkResult benchmark;
    benchmark.id = "8D7E3C4B-1A2B-4C3D-8E9F-0A1B2C3D4E5F";
    benchmark.directoryPath = "/tmp";
    // Once a benchmark is set, latestBenchmark appears, sorted between exportedAt and
    // offloadHistory.
    vm.setLatestBenchmark(benchmark);
    vm.exportJSONReport(target);
    const std::string text = read(target);
    EXPECT_EQ(topLevelKeys(text), (std::vector<std::string>{"appVersion", "currentSnapshot", "exportedAt",
                                                            "latestBenchmark", "offloadHistory", "recentHistory"}));
    auto json = platform::json::parse(text);
    ASSERT_TRUE(json);
    // The timestamp is compared to a constant, so the export takes its time from the bench's
    // environment and not the real clock.
    EXPECT_EQ((*json)["exportedAt"], "2026-03-01T09:00:00Z");
    // recentHistory holds one entry for each point in the view model's history.
    EXPECT_EQ((*json)["recentHistory"].size(), vm.history().size());
}

TEST(ViewModelExports, AFailedWriteIsAnErrorAndLeavesTheFileAsItWas) {
    OperationBench bench;
    auto& vm = bench.vm();
    // The folder is gone.
    vm.exportHistoryCSV(bench.env.home.path() / "missing" / "hivelo-telemetry.csv");
    // Writing into a folder that does not exist fails; the toast is marked as an error and names
    // the path, checked here by its "missing" part.
    ASSERT_FALSE(bench.toasts.empty());
    EXPECT_TRUE(bench.toasts.back().isError);
    EXPECT_NE(bench.toasts.back().message.find("missing"), std::string::npos);

    // A report that cannot be encoded writes nothing over the file that is there.
    const fs::path target = bench.env.home.path() / "hivelo-report.json";
    platform::testing::writeTextFile(target, "earlier");
    hivelo::MmapBenchmarkResult benchmark;
    benchmark.id = "8D7E3C4B-1A2B-4C3D-8E9F-0A1B2C3D4E5F";
    // An infinite double has no JSON form, so encoding the report fails and the error message
    // names the key that could not be encoded.
    benchmark.ramSequentialReadMBps = std::numeric_limits<double>::infinity();
    vm.setLatestBenchmark(benchmark);
    vm.exportJSONReport(target);
    EXPECT_TRUE(bench.toasts.back().isError);
    EXPECT_NE(bench.toasts.back().message.find("latestBenchmark"), std::string::npos);
    // The earlier content survives, so a failed encoding writes nothing into the existing file.
    EXPECT_EQ(read(target), "earlier");
}

TEST(ViewModelExports, ProfilesApplyOnTopOfEachOtherAndStayActive) {
    OperationBench bench;
    auto& vm = bench.vm();
    // Marks the tick count before applying; ticksSince then counts the refreshes the apply caused.
    auto mark = bench.env.ticks().size();
    vm.applyWorkloadProfile(QuilWorkloadProfile::developerIDE);
    const hivelo::HiveloConfiguration developer = vm.config();
    EXPECT_EQ(developer.activeWorkloadProfile, QuilWorkloadProfile::developerIDE);
    // matches checks that every setting the profile controls agrees with the applied
    // configuration.
    EXPECT_TRUE(hivelo::matches(QuilWorkloadProfile::developerIDE, developer));
    EXPECT_EQ(bench.toasts.back(), (Toast{"Applied profile: Developer & IDE", false}));
    EXPECT_EQ(bench.ticksSince(mark), 1u);

    // Twice: the same configuration, the toast and the refresh again.
    mark = bench.env.ticks().size();
    const auto toasts = bench.toasts.size();
    // Reapplying the active profile leaves the configuration equal but still shows one toast and
    // causes one refresh.
    vm.applyWorkloadProfile(QuilWorkloadProfile::developerIDE);
    EXPECT_EQ(vm.config(), developer);
    EXPECT_EQ(bench.toasts.size(), toasts + 1);
    EXPECT_EQ(bench.ticksSince(mark), 1u);

    vm.setLanguage(QuilLanguage::tr);
    // The second profile is applied over the first: protected bundle IDs and the auto-freeze
    // thresholds carry over, while auto-freeze is switched off and sampling goes to 5 seconds.
    vm.applyWorkloadProfile(QuilWorkloadProfile::quietBattery);
    const auto& quiet = vm.config();
    EXPECT_EQ(quiet.activeWorkloadProfile, QuilWorkloadProfile::quietBattery);
    EXPECT_EQ(quiet.protectedBundleIDs, developer.protectedBundleIDs);
    EXPECT_EQ(quiet.autoFreeze.triggerUsedPercent, developer.autoFreeze.triggerUsedPercent);
    EXPECT_EQ(quiet.autoFreeze.minIdleMinutes, developer.autoFreeze.minIdleMinutes);
    EXPECT_EQ(quiet.autoFreeze.minAppMemoryMB, developer.autoFreeze.minAppMemoryMB);
    EXPECT_FALSE(quiet.autoFreeze.isEnabled);
    EXPECT_EQ(quiet.sampleIntervalSeconds, 5.0);
    // The saved configuration records the new active profile, so applying a profile also persists
    // it.
    EXPECT_EQ(bench.env.savedConfig()->activeWorkloadProfile, QuilWorkloadProfile::quietBattery);
    EXPECT_EQ(bench.toasts.back(), (Toast{"Profil uygulandı: Sessiz / Pil", false}));
}

TEST(ViewModelCacheRescue, ScanListsCachesOnceAtATime) {
    OperationBench bench;
    auto& vm = bench.vm();
    // With no cache folders yet, runReady runs the queued scan, which still reports its result: a
    // toast for 0 B.
    vm.scanReclaimableCaches();
    bench.env.scheduler->runReady();
    EXPECT_TRUE(vm.reclaimableCaches().empty());
    EXPECT_EQ(bench.toasts.back(), (Toast{"Found 0 B reclaimable developer/app caches", false}));

    fillCache(bench.env.home.cacheHome() / "pip", 6, 1'000'000);
    // Holding detached work keeps the scan's background job from running, so the view model stays
    // in its scanning state.
    bench.env.scheduler->holdDetachedWork(true);
    vm.scanReclaimableCaches();
    EXPECT_TRUE(vm.isScanningCaches());
    const auto toasts = bench.toasts.size();
    // A second request while a scan is running queues no job and shows no toast: the held count
    // stays at one and the toast count rises by one only when the first scan ends.
    vm.scanReclaimableCaches();
    EXPECT_EQ(bench.env.scheduler->heldDetachedWorkCount(), 1u);
    bench.env.scheduler->holdDetachedWork(false);
    bench.env.scheduler->runReady();
    EXPECT_FALSE(vm.isScanningCaches());
    ASSERT_EQ(vm.reclaimableCaches().size(), 1u);
    // The six blobs under the pip folder of the cache home are found as one category with id
    // "pip-cache".
    EXPECT_EQ(vm.reclaimableCaches()[0].id, "pip-cache");
    EXPECT_EQ(bench.toasts.size(), toasts + 1);
    EXPECT_EQ(bench.toasts.back().message.rfind("Found 6.", 0), 0u);
}

TEST(ViewModelCacheRescue, MoveEmptiesTheFolderThenRescansAndTicks) {
    OperationBench bench;
    auto& vm = bench.vm();
    const fs::path pip = bench.env.home.cacheHome() / "pip";
    fillCache(pip, 6, 1'000'000);
    vm.scanReclaimableCaches();
    bench.env.scheduler->runReady();
    ASSERT_EQ(vm.reclaimableCaches().size(), 1u);
    const hivelo::ReclaimableCacheCategory category = vm.reclaimableCaches()[0];

    // The title keeps the language of the request; the rest follows the language at the end.
    bench.env.scheduler->holdDetachedWork(true);
    vm.setLanguage(QuilLanguage::tr);
    // The move is requested while Turkish is active, so the category title is taken in Turkish;
    // switching back to English before the held job runs makes the rest of the toast English.
    vm.trashCacheCategory(category);
    vm.setLanguage(QuilLanguage::en);
    const auto mark = bench.env.ticks().size();
    bench.env.scheduler->holdDetachedWork(false);
    bench.env.scheduler->runReady();

    // The folder itself is kept and only emptied; its six blobs land as six entries in the Trash's
    // files folder under the data home.
    EXPECT_TRUE(fs::exists(pip));
    EXPECT_TRUE(fs::is_empty(pip));
    EXPECT_EQ(std::distance(fs::directory_iterator(bench.env.home.dataHome() / "Trash" / "files"), fs::directory_iterator()), 6);
    // The move is followed by a rescan, which now finds the emptied folder has nothing to reclaim.
    EXPECT_TRUE(vm.reclaimableCaches().empty());
    EXPECT_EQ(bench.toasts.back(), (Toast{"Moved 6 item(s) from Python pip Önbelleği to the Trash", false}));
    EXPECT_EQ(bench.env.ticks().size() - mark, 1u);
}

TEST(ViewModelCacheRescue, RefusedMovesTouchNothingAndReportTheReason) {
    // Where the category's recorded path points: straight outside home, outside home through "..",
    // or to the folder inside home.
    enum class Record { elsewhere, climbingOut, inHome };
    const struct Case {
        const char* name;
        bool linked;  // the category's folder in home is a link to the folder elsewhere
        Record record;
        Toast toast;
    } cases[] = {
        {"record outside home", false, Record::elsewhere, {"Refused to touch path outside user home directory.", true}},
        {"record climbing out", false, Record::climbingOut, {"Refused to touch path outside user home directory.", true}},
        {"symbolic link", true, Record::inHome, {"Refused to follow a symbolic link inside the user home directory.", true}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        OperationBench bench;
        auto& vm = bench.vm();
        // Home is a folder of the temporary one, so "elsewhere" can lie beside it.
        const fs::path home = bench.env.home.path() / "home";
        const fs::path elsewhere = bench.env.home.path() / "elsewhere";
        // Points HOME and XDG_CACHE_HOME at the inner home for this case, so the view model's home
        // checks use it.
        platform::testing::ScopedEnv homeEnv("HOME", home.string());
        platform::testing::ScopedEnv cacheEnv("XDG_CACHE_HOME", (home / ".cache").string());
        const fs::path pip = home / ".cache" / "pip";
        // The outside folder always holds six blobs, so every case can check that none of them
        // moved.
        fillCache(elsewhere, 6, 1'000'000);
        if (c.linked) {
            fs::create_directories(pip.parent_path());
            // In the linked case the pip folder is a directory link to the outside folder, so its
            // path lies inside home but its contents do not.
            fs::create_directory_symlink(elsewhere, pip);
        } else {
            fillCache(pip, 6, 1'000'000);
        }
        hivelo::ReclaimableCacheCategory category;
        category.id = "pip-cache";
        category.titleEN = "Python pip Cache";
        // "home/../elsewhere" begins inside home but names the outside folder, so the check must
        // resolve ".." before comparing it with home.
        category.path = c.record == Record::elsewhere     ? elsewhere.string()
                        : c.record == Record::climbingOut ? (home / ".." / "elsewhere").string()
                                                          : pip.string();
        const std::vector<hivelo::ReclaimableCacheCategory> listed = {category};
        // The category is placed in the list directly, without a scan, so the refused move can be
        // checked against exactly this list.
        vm.setReclaimableCaches(listed);
        bench.env.scheduler->runReady();
        const auto mark = bench.env.ticks().size();

        vm.trashCacheCategory(category);
        bench.env.scheduler->runReady();

        EXPECT_EQ(bench.toasts.back(), c.toast);
        // A refusal changes nothing: the list is as set, no file moves, and no refresh tick
        // follows.
        EXPECT_EQ(vm.reclaimableCaches(), listed);
        EXPECT_EQ(std::distance(fs::directory_iterator(elsewhere), fs::directory_iterator()), 6);
        // In the linked case the pip path is the link to the outside folder, whose contents are
        // already counted above.
        if (!c.linked) {
            EXPECT_EQ(std::distance(fs::directory_iterator(pip), fs::directory_iterator()), 6);
        }
        EXPECT_EQ(bench.env.ticks().size(), mark);
    }
}

}  // namespace
