/*
 * Tests for RAMConfigStore, which keeps six JSON state files (configuration, offload history, disk
 * pools, virtual disks, RAM disks, latest benchmark) in one folder. Helpers in the anonymous
 * namespace build distinct sample values and inspect file modes, folder listings and set-aside
 * files. Each test isolates itself with ScopedHome or TempDir and, where warnings matter, routes
 * the journal to a FakeJournal through ScopedOverride. The shared logger must be created through
 * hiveloLogger before any ScopedHome, so later warnings land in a folder that lives for the whole
 * process. Together the tests pin down path layout, lazy creation with 0700 folders and 0600
 * files, round trips, key order, the history cap, lenient versus corrupt decoding, refusal of
 * untrusted files, silent write failures and atomic replacement under concurrent saves.
 */
#include "HiveloCore/Storage/RAMConfigStore.h"

#include "Platform/testing/fake_journal.h"
#include "Platform/testing/test_support.h"
#include "QuilKit/Foundation/QuilAppLogger.h"
#include "platform/json.h"
#include "platform/paths.h"
#include "platform/provider.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <fmt/format.h>
#include <functional>
#include <sys/stat.h>
#include <thread>

using namespace hivelo;
namespace fs = std::filesystem;
using platform::dates::fromReferenceSeconds;
using platform::testing::FakeJournal;
using platform::testing::readTextFile;
using platform::testing::ScopedEnv;
using platform::testing::ScopedHome;
using platform::testing::TempDir;
using platform::testing::writeTextFile;

namespace {

// Uses lstat so a symbolic link reports its own mode, not its target's; the mask keeps setuid,
// setgid and sticky bits along with the permissions. A failed call records a test failure and
// returns 0 from the zeroed struct.
mode_t modeOf(const fs::path& p) {
    struct stat st{};
    EXPECT_EQ(::lstat(p.c_str(), &st), 0) << p;
    return st.st_mode & 07777;
}

// The error_code overload turns a missing folder into an empty list instead of throwing, and
// sorting lets callers compare against fixed vectors whatever order the directory yields.
std::vector<std::string> entriesOf(const fs::path& folder) {
    std::vector<std::string> names;
    std::error_code ec;
    for (const auto& entry : fs::directory_iterator(folder, ec)) names.push_back(entry.path().filename().string());
    std::sort(names.begin(), names.end());
    return names;
}

// rfind with position 0 is a prefix test: "config.json.corrupt-X" is kept, while
// "config.json.refused-X" and "config.json" itself are dropped.
std::vector<std::string> asideFilesOf(const fs::path& folder, const std::string& name) {
    auto names = entriesOf(folder);
    std::erase_if(names, [&](const std::string& n) { return n.rfind(name + ".corrupt-", 0) != 0; });
    return names;
}

// Zero-pads n as twelve uppercase hex digits in the last group, so uuid(7) ends in "000000000007"
// and uuid(255) ends in "0000000000FF".
std::string uuid(int n) { return fmt::format("00000000-0000-4000-8000-{:012X}", n); }

// Touches nested structures, enums, lists and a rule so a lost field shows up in round-trip
// comparisons; floatingHUDOriginY is left unset, which lets the round-trip test check that its key
// is absent from the written JSON.
HiveloConfiguration sampleConfig() {
    HiveloConfiguration config;
    config.swapHeadroomReserveGB = 40;
    config.launchAtLogin = true;
    config.autoRestoreVirtualDisksOnLaunch = false;
    config.autoFreeze.isEnabled = true;
    config.autoFreeze.minIdleMinutes = 25;
    config.protectedBundleIDs = {"org.gnome.Terminal", "firefox"};
    config.customPoolDirectory = "/srv/pools";
    config.floatingHUDOriginX = 12.5;
    config.activeWorkloadProfile = QuilWorkloadProfile::developerIDE;
    config.selectedOffloadMode = OffloadMode::deepSwapOffload;
    config.customOffloadTargetMB = 6144;
    config.diskLab.stressWriteMB = 2048;
    config.preferredLanguage = quil::QuilLanguage::tr;
    config.appBudgetRules = {
        AppMemoryBudgetRule(uuid(7), "org.mozilla.firefox", "Firefox", 4096, AppMemoryBudgetAction::freezeIdleTabs,
                            true)};
    return config;
}

// Each n gives a distinct result: the id and one app name depend on n, and the timestamp is
// 780,000,000.25 − n, so n = 1 yields 779,999,999.25. Even n sets stoppedEarlyByPressureGuard.
// Byte counts use shifts, so 3LL << 30 is 3 GiB.
OffloadResult sampleResult(int n) {
    OffloadResult result;
    result.id = uuid(n);
    result.timestamp = fromReferenceSeconds(780'000'000.25 - n);
    result.mode = OffloadMode::gentleFreeze;
    result.durationSeconds = 12.5;
    result.stoppedEarlyByPressureGuard = n % 2 == 0;
    result.peakPulseBytes = 3LL << 30;
    result.frozenAppNames = {"Slack", fmt::format("App {}", n)};
    result.beforeUsedBytes = 12LL << 30;
    result.afterUsedBytes = 10LL << 30;
    result.afterSwapUsedBytes = 1LL << 30;
    return result;
}

// Ids start at uuid(100 + n), away from sampleResult's for small n. Passing withChecksum = false
// leaves checksumHex unset, which the round-trip test uses to check that the key is omitted.
DiskPoolAllocation samplePool(int n, bool withChecksum = true) {
    DiskPoolAllocation pool;
    pool.id = uuid(100 + n);
    pool.name = fmt::format("QuilPool{}", n);
    pool.filePath = fmt::format("/home/me/.local/share/Hivelo/Pools/QuilPool{}.hivelo-pool", n);
    pool.volumePath = "/";
    pool.sizeBytes = 8LL << 30;
    pool.actualDiskBytes = 1 << 20;
    pool.allocationMode = PoolAllocationMode::preallocated;
    pool.sampleStrideBytes = 1 << 20;
    pool.createdAt = fromReferenceSeconds(779'999'999.5);
    pool.isMappedActive = true;
    pool.pagesTouchedCount = 512;
    if (withChecksum) pool.checksumHex = "00ff00ff";
    return pool;
}

std::vector<PersistedSparseDiskRecord> sampleSparseDisks() {
    return {{"QuilWorkspace", "/home/me/QuilWorkspace.sparsebundle", true, fromReferenceSeconds(1.75)},
            {"Scratch", "/srv/pools/Scratch.sparsebundle", false, fromReferenceSeconds(2)}};
}

std::vector<PersistedRAMDiskSpec> sampleRAMDisks() {
    return {PersistedRAMDiskSpec("QuilScratch", 2048, fromReferenceSeconds(3.125)),
            PersistedRAMDiskSpec("Builds", 512, fromReferenceSeconds(4))};
}

// Aggregate initialisation, so the values bind to fields in declaration order; any mismatch after
// a round trip fails the equality checks.
MmapBenchmarkResult sampleBenchmark() {
    return MmapBenchmarkResult{uuid(900), fromReferenceSeconds(781'000'000.5), "/tmp/bench", 128LL << 20, 9000,
                               10'000, 100, 5000, 6000, 150, 1500, 2000, 80};
}

// Object keys in the order they appear in the file, at every nesting level.
void expectSortedKeysEverywhere(const nlohmann::ordered_json& value, const std::string& where) {
    // ordered_json keeps keys in file order, so is_sorted on the collected keys checks the
    // writer's order rather than the parser's. where grows like "config.json.autoFreeze" or
    // "offload_history.json[]" so a failure names the object.
    if (value.is_object()) {
        std::vector<std::string> keys;
        for (const auto& [key, child] : value.items()) {
            keys.push_back(key);
            expectSortedKeysEverywhere(child, where + "." + key);
        }
        EXPECT_TRUE(std::is_sorted(keys.begin(), keys.end())) << where;
    } else if (value.is_array()) {
        for (const auto& child : value) expectSortedKeysEverywhere(child, where + "[]");
    }
}

// The shared logger keeps the folder it was created with for the rest of the process. Created
// here first, it writes into a folder that outlives every test, so a later warning can never
// recreate a ScopedHome that is already gone (nor reach the real home).
quil::QuilAppLogger& hiveloLogger() {
    // A function-local static, so the folder lives until process exit, after every test's own
    // TempDir and ScopedHome are gone.
    static TempDir logHome;
    // Runs once. XDG_DATA_HOME points at logHome only while shared() creates the logger and is
    // restored afterwards. std::ref makes the lambda return a reference instead of a copy of the
    // logger.
    static quil::QuilAppLogger& logger = [] {
        ScopedEnv dataHome("XDG_DATA_HOME", logHome.path().string());
        return std::ref(quil::QuilAppLogger::shared("Hivelo"));
    }();
    return logger;
}

// Matches error-priority entries with the store's identifier, the "[state]" tag and the given
// text, typically the name of the set-aside file, so an unrelated warning cannot satisfy a test.
bool hasWarningAbout(const FakeJournal& journal, const std::string& text) {
    auto entries = journal.entries();
    return std::any_of(entries.begin(), entries.end(), [&](const FakeJournal::Entry& e) {
        return e.identifier == "com.nivaro.hivelo" && e.priority == platform::JournalPriority::error &&
               e.message.find("[state]") != std::string::npos && e.message.find(text) != std::string::npos;
    });
}

}  // namespace

TEST(RAMConfigStore, FreshMachineGivesEmptyValuesAndTheFirstSaveCreatesAPrivateFolder) {
    // Called first so the shared logger binds to its long-lived folder rather than this test's
    // ScopedHome.
    hiveloLogger();
    ScopedHome home;
    FakeJournal journal;
    // For this scope, journal writes go to the fake, which the final check expects to stay empty.
    platform::ScopedOverride<platform::Journal> journalGuard(journal);

    RAMConfigStore store;
    const fs::path folder = home.dataHome() / "Hivelo";
    EXPECT_EQ(store.baseDirectory(), folder);
    EXPECT_EQ(store.configURL(), folder / "config.json");
    EXPECT_EQ(store.historyURL(), folder / "offload_history.json");
    EXPECT_EQ(store.diskPoolsURL(), folder / "disk_pools.json");
    EXPECT_EQ(store.virtualDisksURL(), folder / "virtual_disks.json");
    EXPECT_EQ(store.ramDisksURL(), folder / "ram_disks.json");
    EXPECT_EQ(store.benchmarkURL(), folder / "latest_benchmark.json");
    EXPECT_FALSE(fs::exists(home.dataHome()));  // the initialiser creates nothing

    EXPECT_EQ(store.loadConfig(), HiveloConfiguration{});
    EXPECT_TRUE(store.loadOffloadHistory().empty());
    EXPECT_TRUE(store.loadDiskPools().empty());
    EXPECT_TRUE(store.loadVirtualSparseDisks().empty());
    EXPECT_TRUE(store.loadRAMDiskSpecs().empty());
    EXPECT_FALSE(store.loadLatestBenchmark());
    EXPECT_FALSE(fs::exists(home.dataHome()));  // nor does a load

    mode_t previousMask = ::umask(0);  // the modes must not depend on the umask narrowing them
    store.saveConfig(sampleConfig());
    ::umask(previousMask);
    // The data home did not exist before, so the save created it as well as the Hivelo folder,
    // both with owner-only access.
    EXPECT_EQ(modeOf(home.dataHome()), 0700u);
    EXPECT_EQ(modeOf(folder), 0700u);
    EXPECT_EQ(modeOf(store.configURL()), 0600u);
    // Only the saved file is present, so the write left no temporary file beside it.
    EXPECT_EQ(entriesOf(folder), std::vector<std::string>{"config.json"});
    EXPECT_EQ(store.loadConfig(), sampleConfig());
    // A missing file is not a corrupt one.
    EXPECT_TRUE(journal.entries().empty());
}

TEST(RAMConfigStore, EveryFileRoundTripsInAGivenFolderUsedUnchanged) {
    TempDir dir;
    const fs::path folder = dir / "nested" / "state";
    // The folder is used as given: nothing such as "Hivelo" is appended, and neither level exists
    // yet.
    RAMConfigStore store(folder);
    EXPECT_EQ(store.baseDirectory(), folder);

    std::vector<OffloadResult> history{sampleResult(1), sampleResult(2), sampleResult(3)};
    // A date as the clock gives it, not just a round fraction.
    history[1].timestamp = std::chrono::system_clock::now();
    std::vector<DiskPoolAllocation> pools{samplePool(1), samplePool(2, /*withChecksum=*/false)};

    store.saveConfig(sampleConfig());
    store.saveOffloadHistory(history);
    store.saveDiskPools(pools);
    store.saveVirtualSparseDisks(sampleSparseDisks());
    store.saveRAMDiskSpecs(sampleRAMDisks());
    store.saveLatestBenchmark(sampleBenchmark());

    // The six files lie directly in the given folder, with nothing else beside them.
    EXPECT_EQ(entriesOf(folder), (std::vector<std::string>{"config.json", "disk_pools.json", "latest_benchmark.json",
                                                           "offload_history.json", "ram_disks.json",
                                                           "virtual_disks.json"}));
    // Every one of the six files gets 0600, not just config.json.
    for (const auto& name : entriesOf(folder)) EXPECT_EQ(modeOf(folder / name), 0600u) << name;
    // The intermediate folder the store had to create also gets 0700.
    EXPECT_EQ(modeOf(dir / "nested"), 0700u);

    RAMConfigStore reader(folder);  // nothing is cached between instances
    EXPECT_EQ(reader.loadConfig(), sampleConfig());
    EXPECT_EQ(reader.loadDiskPools(), pools);
    EXPECT_EQ(reader.loadVirtualSparseDisks(), sampleSparseDisks());
    EXPECT_EQ(reader.loadRAMDiskSpecs(), sampleRAMDisks());
    EXPECT_EQ(reader.loadLatestBenchmark(), sampleBenchmark());
    // Elements 0 and 2 carry exact fractional timestamps and must compare equal. Element 1 holds a
    // clock value that the seconds-since-2001 double can round.
    auto loaded = reader.loadOffloadHistory();
    ASSERT_EQ(loaded.size(), 3u);
    EXPECT_EQ(loaded[0], history[0]);
    EXPECT_EQ(loaded[2], history[2]);
    // Seconds since 2001 in a double keep a current date to well under a microsecond.
    EXPECT_LE(std::chrono::abs(loaded[1].timestamp - history[1].timestamp), std::chrono::microseconds(1));
    // Aligning the timestamp lets the full equality check every other field of element 1.
    loaded[1].timestamp = history[1].timestamp;
    EXPECT_EQ(loaded[1], history[1]);

    // Dates are numbers of seconds since 2001; an absent optional is left out.
    auto historyJson = nlohmann::json::parse(readTextFile(store.historyURL()));
    EXPECT_TRUE(historyJson[0]["timestamp"].is_number_float());
    // sampleResult(1) was written with 780,000,000.25 − 1, so the file must hold 779,999,999.25.
    EXPECT_DOUBLE_EQ(historyJson[0]["timestamp"].get<double>(), 780'000'000.25 - 1);
    auto poolsJson = nlohmann::json::parse(readTextFile(store.diskPoolsURL()));
    EXPECT_TRUE(poolsJson[0].contains("checksumHex"));
    EXPECT_FALSE(poolsJson[1].contains("checksumHex"));
    EXPECT_FALSE(nlohmann::json::parse(readTextFile(store.configURL())).contains("floatingHUDOriginY"));
}

TEST(RAMConfigStore, FilesArePrettyPrintedWithSortedKeys) {
    TempDir dir;
    RAMConfigStore store(dir.path());
    store.saveConfig(sampleConfig());
    store.saveOffloadHistory({sampleResult(1)});
    store.saveDiskPools({samplePool(1)});
    store.saveVirtualSparseDisks(sampleSparseDisks());
    store.saveRAMDiskSpecs(sampleRAMDisks());
    store.saveLatestBenchmark(sampleBenchmark());

    for (const auto& file : {store.configURL(), store.historyURL(), store.diskPoolsURL(), store.virtualDisksURL(),
                             store.ramDisksURL(), store.benchmarkURL()}) {
        std::string text = readTextFile(file);
        // One member per line, indented by two.
        EXPECT_NE(text.find("\n  "), std::string::npos) << file;
        // More than four newlines rules out a compact single-line dump.
        EXPECT_GT(std::count(text.begin(), text.end(), '\n'), 4) << file;
        // With exceptions disabled, a parse failure gives a discarded value, and the ASSERT stops
        // checking that file.
        auto inFileOrder = nlohmann::ordered_json::parse(text, nullptr, /*allow_exceptions=*/false);
        ASSERT_FALSE(inFileOrder.is_discarded()) << file;
        expectSortedKeysEverywhere(inFileOrder, file.filename().string());
    }
}

TEST(RAMConfigStore, OffloadHistoryKeepsTheFirstSixtyInOrder) {
    TempDir dir;
    RAMConfigStore store(dir.path());
    struct Case {
        int count;
        std::size_t kept;
    } cases[] = {{75, 60}, {61, 60}, {60, 60}, {3, 3}, {0, 0}};
    for (const auto& c : cases) {
        std::vector<OffloadResult> history;
        // Entries start at sampleResult(0), so each result in a list differs from the rest.
        for (int i = 0; i < c.count; ++i) history.push_back(sampleResult(i));
        store.saveOffloadHistory(history);
        auto loaded = store.loadOffloadHistory();
        ASSERT_EQ(loaded.size(), c.kept) << c.count;
        // Compares against the front of the saved list, so for 75 entries the kept 60 are the
        // first 60, not the newest or last.
        EXPECT_TRUE(std::equal(loaded.begin(), loaded.end(), history.begin())) << c.count;
        EXPECT_EQ(nlohmann::json::parse(readTextFile(store.historyURL())).size(), c.kept) << c.count;
    }
    // An empty list is written as an empty JSON array, not left out.
    EXPECT_EQ(nlohmann::json::parse(readTextFile(store.historyURL())), nlohmann::json::array());
    store.saveDiskPools({});
    EXPECT_EQ(nlohmann::json::parse(readTextFile(store.diskPoolsURL())), nlohmann::json::array());
    EXPECT_TRUE(store.loadDiskPools().empty());
}

TEST(RAMConfigStore, ConfigurationFallsBackToDefaultsOnlyWhenTheFileIsNoObject) {
    TempDir dir;
    RAMConfigStore store(dir.path());
    // None is a JSON object: an array, truncated text, empty text, null, a number and a string
    // that merely contains braces.
    for (const char* text : {"[]", "{\"swapHeadroomReserveGB\": 40, \"launch", "", "null", "42", "\"{}\""}) {
        writeTextFile(store.configURL(), text);
        EXPECT_EQ(store.loadConfig(), HiveloConfiguration{}) << text;
    }
    // Lenient record decoding: stored keys survive, missing or mistyped ones take defaults.
    writeTextFile(store.configURL(), R"({"swapHeadroomReserveGB": 40, "launchAtLogin": "yes", "unknownKey": 1})");
    HiveloConfiguration expected;
    expected.swapHeadroomReserveGB = 40;
    EXPECT_EQ(store.loadConfig(), expected);
}

TEST(RAMConfigStore, AnUndecodableFileIsMovedAsideIntactByTheNextSave) {
    auto& logger = hiveloLogger();
    TempDir dir;
    RAMConfigStore store(dir.path());

    // Each case pairs a damaged file with checks that loading gives the empty value, a save that
    // replaces the file, and a load that returns what was saved.
    struct Case {
        fs::path file;
        std::string damaged;
        std::function<bool()> loadsEmpty;
        std::function<void()> save;
        std::function<bool()> loadsSaved;
    } cases[] = {
        {store.configURL(), "[]", [&] { return store.loadConfig() == HiveloConfiguration{}; },
         [&] { store.saveConfig(sampleConfig()); }, [&] { return store.loadConfig() == sampleConfig(); }},
        {store.configURL(), "{\"swapHeadroomReserveGB\": 4",
         [&] { return store.loadConfig() == HiveloConfiguration{}; },
         [&] { store.saveConfig(sampleConfig()); }, [&] { return store.loadConfig() == sampleConfig(); }},
        {store.historyURL(), R"([{"id": "not-a-uuid"}])", [&] { return store.loadOffloadHistory().empty(); },
         [&] { store.saveOffloadHistory({sampleResult(1)}); },
         [&] { return store.loadOffloadHistory() == std::vector<OffloadResult>{sampleResult(1)}; }},
        // One bad element fails the whole list.
        {store.diskPoolsURL(), "[" + samplePool(1).toJson().dump() + R"(, {"name": "half a pool"}])",
         [&] { return store.loadDiskPools().empty(); }, [&] { store.saveDiskPools({samplePool(2)}); },
         [&] { return store.loadDiskPools() == std::vector<DiskPoolAllocation>{samplePool(2)}; }},
        {store.virtualDisksURL(), "{}", [&] { return store.loadVirtualSparseDisks().empty(); },
         [&] { store.saveVirtualSparseDisks(sampleSparseDisks()); },
         [&] { return store.loadVirtualSparseDisks() == sampleSparseDisks(); }},
        {store.ramDisksURL(), "[{\"volumeName\": \"QuilScratch\", \"sizeMB\": 2048",
         [&] { return store.loadRAMDiskSpecs().empty(); }, [&] { store.saveRAMDiskSpecs(sampleRAMDisks()); },
         [&] { return store.loadRAMDiskSpecs() == sampleRAMDisks(); }},
        {store.benchmarkURL(), "[]", [&] { return !store.loadLatestBenchmark(); },
         [&] { store.saveLatestBenchmark(sampleBenchmark()); },
         [&] { return store.loadLatestBenchmark() == sampleBenchmark(); }},
    };

    for (const auto& c : cases) {
        const std::string name = c.file.filename().string();
        SCOPED_TRACE(name + ": " + c.damaged);
        // A fresh folder per case keeps aside files from earlier cases from counting.
        fs::remove_all(dir.path());
        fs::create_directory(dir.path());
        FakeJournal journal;
        platform::ScopedOverride<platform::Journal> journalGuard(journal);

        writeTextFile(c.file, c.damaged);
        EXPECT_TRUE(c.loadsEmpty());
        // Loading alone leaves the file where it is.
        EXPECT_EQ(readTextFile(c.file), c.damaged);
        // Loading alone only reports the empty value; it neither renames nor rewrites the file.
        EXPECT_TRUE(asideFilesOf(dir.path(), name).empty());

        c.save();
        auto aside = asideFilesOf(dir.path(), name);
        // Exactly one aside file, holding the damaged bytes unchanged, proves the save moved the
        // file aside rather than deleting it.
        ASSERT_EQ(aside.size(), 1u);
        EXPECT_EQ(readTextFile(dir / aside[0]), c.damaged);
        EXPECT_TRUE(c.loadsSaved());
        // The warning names the aside file so a user can find it.
        EXPECT_TRUE(hasWarningAbout(journal, aside[0]));

        // The file now decodes: a second save moves nothing and warns no more.
        auto warnings = journal.entries().size();
        c.save();
        EXPECT_EQ(asideFilesOf(dir.path(), name), aside);
        EXPECT_EQ(journal.entries().size(), warnings);
    }

    // The warning also reaches the application's log file.
    auto entries = logger.recentEntries(50, quil::QuilLogLevel::warn);
    EXPECT_TRUE(std::any_of(entries.begin(), entries.end(), [](const quil::QuilLogEntry& e) {
        return e.category == "state" && e.message.find("latest_benchmark.json.corrupt-") != std::string::npos;
    }));
}

// A file the store cannot trust is neither read nor overwritten: the next save sets it aside,
// and a link's target is never touched.
TEST(RAMConfigStore, AFileItCannotTrustIsIgnoredAndSetAsideByTheNextSave) {
    hiveloLogger();
    TempDir dir;
    TempDir elsewhere;
    RAMConfigStore store(dir.path());
    const std::string planted = sampleConfig().toJson().dump();

    for (const bool link : {true, false}) {
        SCOPED_TRACE(link ? "a symbolic link" : "writable by others");
        fs::remove_all(dir.path());
        fs::create_directory(dir.path());
        FakeJournal journal;
        platform::ScopedOverride<platform::Journal> journalGuard(journal);
        writeTextFile(elsewhere / "target.json", planted);
        if (link) {
            // The link points outside the store's folder, at a file whose contents would decode as
            // a valid configuration.
            fs::create_symlink(elsewhere / "target.json", store.configURL());
        } else {
            writeTextFile(store.configURL(), planted);
            // Adds write permission for others to an otherwise ordinary file.
            fs::permissions(store.configURL(), fs::perms::others_write, fs::perm_options::add);
        }

        // Although the planted contents are a valid configuration, the untrusted file is not read,
        // so defaults come back.
        EXPECT_EQ(store.loadConfig(), HiveloConfiguration{});
        HiveloConfiguration saved;
        // Flipping one field makes the saved value differ from both the defaults and the planted
        // configuration.
        saved.launchAtLogin = !saved.launchAtLogin;
        store.saveConfig(saved);

        auto names = entriesOf(dir.path());
        ASSERT_EQ(names.size(), 2u);
        EXPECT_EQ(names[0], "config.json");
        // Untrusted files get the ".refused-" prefix, not ".corrupt-".
        EXPECT_TRUE(names[1].starts_with("config.json.refused-")) << names[1];
        // On Linux, lstat reports 0777 for a symbolic link, so the link itself was moved aside.
        // For the other case, the aside file ends with 0600, so the added others-write bit is
        // gone.
        EXPECT_EQ(modeOf(dir / names[1]) & 0777, link ? 0777u : 0600u);
        EXPECT_EQ(store.loadConfig(), saved);
        // The link's target keeps its planted contents through both the load and the save.
        EXPECT_EQ(readTextFile(elsewhere / "target.json"), planted);
        EXPECT_TRUE(hasWarningAbout(journal, names[1]));
    }
}

TEST(RAMConfigStore, LenientlyReadableConfigurationIsNotTreatedAsCorrupt) {
    hiveloLogger();
    TempDir dir;
    FakeJournal journal;
    platform::ScopedOverride<platform::Journal> journalGuard(journal);
    RAMConfigStore store(dir.path());
    // A value of the wrong type for one key still decodes leniently, unlike the undecodable cases
    // above.
    writeTextFile(store.configURL(), R"({"launchAtLogin": "yes"})");
    store.saveConfig(sampleConfig());
    // No aside file and no warning: lenient decoding is not treated as corruption.
    EXPECT_EQ(entriesOf(dir.path()), std::vector<std::string>{"config.json"});
    EXPECT_TRUE(journal.entries().empty());
}

TEST(RAMConfigStore, SavesThatCannotBeWrittenRaiseNothingAndLeaveNoPartialFile) {
    TempDir dir;
    writeTextFile(dir / "plain-file", "not a folder");
    struct Case {
        const char* label;
        fs::path base;
        std::function<void(const RAMConfigStore&)> prepare;
    } cases[] = {
        {"folder below a regular file", dir / "plain-file" / "Hivelo", [](const RAMConfigStore&) {}},
        {"state files are folders", dir / "blocked",
         [](const RAMConfigStore& s) {
             for (const auto& f : {s.configURL(), s.historyURL(), s.diskPoolsURL(), s.virtualDisksURL(),
                                   s.ramDisksURL(), s.benchmarkURL()})
                 fs::create_directories(f / "keep");
         }},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.label);
        RAMConfigStore store(c.base);
        c.prepare(store);
        // Snapshot taken after preparation, so only files the saves add would show up.
        auto before = entriesOf(c.base);
        EXPECT_NO_THROW({
            store.saveConfig(sampleConfig());
            store.saveOffloadHistory({sampleResult(1)});
            store.saveDiskPools({samplePool(1)});
            store.saveVirtualSparseDisks(sampleSparseDisks());
            store.saveRAMDiskSpecs(sampleRAMDisks());
            store.saveLatestBenchmark(sampleBenchmark());
        });
        EXPECT_EQ(entriesOf(c.base), before);  // no temporary file left behind
        // With nothing written, every load falls back to its empty value.
        EXPECT_EQ(store.loadConfig(), HiveloConfiguration{});
        EXPECT_TRUE(store.loadDiskPools().empty());
        EXPECT_FALSE(store.loadLatestBenchmark());
    }
    // Neither case may damage what was already on disk.
    EXPECT_EQ(readTextFile(dir / "plain-file"), "not a folder");
    EXPECT_TRUE(fs::is_directory(dir / "blocked" / "config.json" / "keep"));
}

TEST(RAMConfigStore, DefaultFolderFallsBackToThePrivateTemporaryFolder) {
    ScopedHome home;
    TempDir tmp;
    // Redirects the temporary folder to one this test owns.
    ScopedEnv tmpdir("TMPDIR", tmp.path().string());

    EXPECT_EQ(RAMConfigStore::defaultBaseDirectory(), home.dataHome() / "Hivelo");
    // An explicit data folder gets "Hivelo" appended.
    EXPECT_EQ(RAMConfigStore::defaultBaseDirectory(fs::path("/srv/support")), fs::path("/srv/support/Hivelo"));

    // Without a data folder, the default falls back to the platform's private temporary folder.
    const fs::path fallback = RAMConfigStore::defaultBaseDirectory(std::nullopt);
    const fs::path privateTemp = platform::paths::privateTemporaryDirectory();
    EXPECT_EQ(fallback, privateTemp / "Hivelo");
    EXPECT_EQ(modeOf(privateTemp), 0700u);  // never a shared, predictable /tmp folder

    RAMConfigStore store(fallback);
    store.saveRAMDiskSpecs(sampleRAMDisks());
    EXPECT_EQ(modeOf(fallback), 0700u);
    EXPECT_EQ(modeOf(store.ramDisksURL()), 0600u);
    EXPECT_EQ(store.loadRAMDiskSpecs(), sampleRAMDisks());
    // Removes what the save wrote under the fallback folder.
    fs::remove_all(fallback);
}

TEST(RAMConfigStore, ConcurrentSavesNeverLeaveATornFile) {
    hiveloLogger();
    TempDir dir;
    FakeJournal journal;
    platform::ScopedOverride<platform::Journal> journalGuard(journal);
    // Two instances stand for the application and a second process: only the atomic
    // replacement protects readers across them.
    RAMConfigStore first(dir.path()), second(dir.path()), reader(dir.path());

    constexpr int kWriters = 4;
    constexpr int kRounds = 20;
    // Writer w saves w + 1 pools with ids unique across writers, so each list is distinguishable
    // and a mix of two lists matches none.
    std::vector<std::vector<DiskPoolAllocation>> lists(kWriters);
    for (int w = 0; w < kWriters; ++w)
        for (int i = 0; i <= w; ++i) lists[w].push_back(samplePool(w * 10 + i));

    std::atomic<int> running{kWriters};
    std::atomic<int> badLoads{0};
    std::atomic<int> loads{0};
    std::vector<std::jthread> threads;
    for (int w = 0; w < kWriters; ++w)
        threads.emplace_back([&, w] {
            // Odd writers use second and even writers use first, so two instances race on the same
            // files.
            RAMConfigStore& store = w % 2 ? second : first;
            for (int r = 0; r < kRounds; ++r) {
                store.saveDiskPools(lists[w]);
                store.saveConfig(sampleConfig());
            }
            running.fetch_sub(1);
        });
    threads.emplace_back([&] {
        // Polls until every writer has decremented running.
        while (running.load() > 0) {
            auto pools = reader.loadDiskPools();
            // An empty result is allowed because the file may not exist before the first save;
            // anything else must equal one whole list.
            bool whole = pools.empty() || std::find(lists.begin(), lists.end(), pools) != lists.end();
            if (!whole) badLoads.fetch_add(1);
            auto config = reader.loadConfig();
            // The configuration is either the saved sample or, before its first write, the
            // defaults; anything else counts as torn.
            if (config != sampleConfig() && config != HiveloConfiguration{}) badLoads.fetch_add(1);
            loads.fetch_add(1);
        }
    });
    // std::jthread joins in its destructor, so clearing the vector waits for every thread.
    threads.clear();  // joins

    EXPECT_GT(loads.load(), 0);
    EXPECT_EQ(badLoads.load(), 0);
    auto last = reader.loadDiskPools();
    // After all writers finish, the file holds one writer's complete list.
    EXPECT_NE(std::find(lists.begin(), lists.end(), last), lists.end());
    // No temporary file left over and nothing taken for corrupt.
    EXPECT_EQ(entriesOf(dir.path()), (std::vector<std::string>{"config.json", "disk_pools.json"}));
    EXPECT_TRUE(journal.entries().empty());
}
