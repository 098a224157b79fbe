/*
 * Tests drive MemorySnapshotDiffEngine through its two steps. captureBaseline turns a snapshot and
 * app groups into a MemoryBaselineSnapshot keyed by group id. compare sets that baseline against a
 * later snapshot and groups, and yields system deltas, sorted and trimmed growers and shrinkers
 * rows, and counts of new and exited apps. Helpers build groups and snapshots with only the fields
 * each case needs. The baseline's JSON form is checked for key order, omitted optional keys and
 * strict decoding.
 */
#include "HiveloCore/Insights/MemorySnapshotDiffEngine.h"
#include "platform/json.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

using namespace hivelo;
using platform::dates::TimePoint;

namespace {

TimePoint at(double seconds) { return platform::dates::fromReferenceSeconds(800'000'000 + seconds); }

// The process count comes in through pids, one per process, numbered from 1000. The baseline
// entry's processCount of 3 for a three-process group follows from this.
AppMemoryGroup group(std::string id, std::string displayName, std::int64_t footprint, int processes = 1,
                     std::optional<std::string> bundleIdentifier = std::nullopt) {
    AppMemoryGroup g;
    g.id = std::move(id);
    g.displayName = std::move(displayName);
    g.bundleIdentifier = std::move(bundleIdentifier);
    g.totalFootprintBytes = footprint;
    for (int i = 0; i < processes; ++i) g.pids.push_back(1000 + i);
    return g;
}

// The GPU part is set only when an in-use figure is given. Without it the baseline and the deltas
// treat GPU memory as 0.
VirtualMemorySnapshot sample(std::int64_t used, std::int64_t compressed, std::int64_t swapUsed,
                             std::optional<std::int64_t> gpuInUse = std::nullopt) {
    VirtualMemorySnapshot s;
    s.usedBytes = used;
    s.compressedBytes = compressed;
    s.swapUsedBytes = swapUsed;
    if (gpuInUse) s.unifiedGPU = UnifiedGPUMemorySnapshot("GPU", true, 0, 0, *gpuInUse, 0, 0);
    return s;
}

// A baseline with zero system figures at time 0, so the row tests see only group changes.
MemoryBaselineSnapshot baselineOf(const std::vector<AppMemoryGroup>& groups) {
    return MemorySnapshotDiffEngine::captureBaseline(sample(0, 0, 0), groups, at(0));
}

// Defaults: a 5 MB minimum change, at most 10 rows per table, compared at 60 seconds.
MemoryDiffReport compare(const MemoryBaselineSnapshot& baseline, const std::vector<AppMemoryGroup>& now,
                         std::int64_t minimum = 5'000'000, std::int64_t maxRows = 10) {
    return MemorySnapshotDiffEngine::compare(baseline, sample(0, 0, 0), now, minimum, maxRows, at(60));
}

std::vector<std::string> namesOf(const std::vector<AppMemoryDiffRow>& rows) {
    std::vector<std::string> names;
    for (const auto& r : rows) names.push_back(r.displayName);
    return names;
}

}  // namespace

// Four groups collapse into three entries. The second "org.example.twin" replaces the first,
// bringing its name, bundle and 3 processes. A footprint of 0 falls back to the 70 MB resident
// figure, and a footprint of -5 is stored as 0.
TEST(MemoryBaseline, CaptureTakesEffectiveMemoryAndTheLaterOfTwoGroupsWithOneID) {
    auto residentOnly = group("org.example.resident", "Resident", 0, 2);
    residentOnly.totalResidentBytes = 70'000'000;
    auto negative = group("proc:odd", "odd", -5);
    auto baseline = MemorySnapshotDiffEngine::captureBaseline(
        sample(8'000'000'000, 1'000'000'000, 500'000'000),
        {group("org.example.twin", "First", 100, 1), residentOnly, negative,
         group("org.example.twin", "Second", 200, 3, "org.example.twin")},
        at(5));

    EXPECT_EQ(baseline.capturedAt, at(5));
    EXPECT_EQ(baseline.physicalUsedBytes, 8'000'000'000);
    EXPECT_EQ(baseline.compressedBytes, 1'000'000'000);
    EXPECT_EQ(baseline.swapUsedBytes, 500'000'000);
    EXPECT_EQ(baseline.gpuInUseBytes, 0) << "no GPU figures in the sample";
    ASSERT_EQ(baseline.groupsByID.size(), 3u);
    EXPECT_EQ(baseline.groupsByID.at("org.example.twin"),
              BaselineGroupEntry("org.example.twin", "Second", "org.example.twin", 200, 3));
    EXPECT_EQ(baseline.groupsByID.at("org.example.resident").memoryBytes, 70'000'000);
    EXPECT_EQ(baseline.groupsByID.at("proc:odd").memoryBytes, 0);

    auto withGPU = MemorySnapshotDiffEngine::captureBaseline(sample(1, 1, 1, 3'000'000'000), {}, at(0));
    EXPECT_EQ(withGPU.gpuInUseBytes, 3'000'000'000);
}

// Keys come out in a fixed order, and entry "a" has no bundleIdentifier key at all rather than a
// null. The default style writes capturedAt as seconds, shown as 800000000.0, while the ISO style
// writes a string. Both styles decode back to an equal baseline.
TEST(MemoryBaseline, JSONKeepsFieldOrderLeavesOutAbsentBundleAndDecodesStrictly) {
    MemoryBaselineSnapshot baseline(at(0), 1, 2, 3, 4,
                                    {{"a", BaselineGroupEntry("a", "A", std::nullopt, 10, 1)},
                                     {"b", BaselineGroupEntry("b", "B", "org.b", 20, 2)}});
    auto json = baseline.toJson();
    EXPECT_EQ(json.dump(),
              R"({"capturedAt":800000000.0,"physicalUsedBytes":1,"compressedBytes":2,"swapUsedBytes":3,)"
              R"("gpuInUseBytes":4,"groupsByID":{"a":{"id":"a","displayName":"A","memoryBytes":10,"processCount":1},)"
              R"("b":{"id":"b","displayName":"B","bundleIdentifier":"org.b","memoryBytes":20,"processCount":2}}})");
    EXPECT_EQ(MemoryBaselineSnapshot::fromJson(nlohmann::json::parse(json.dump())), baseline);
    auto iso = baseline.toJson(JSONDateStyle::iso8601);
    EXPECT_EQ(iso["capturedAt"], "2026-05-09T06:13:20Z");
    EXPECT_EQ(MemoryBaselineSnapshot::fromJson(nlohmann::json::parse(iso.dump()), JSONDateStyle::iso8601), baseline);

    // Decoding takes values as they come, negative ones included.
    auto negative = nlohmann::json::parse(R"({"id":"x","displayName":"X","memoryBytes":-7,"processCount":-1})");
    EXPECT_EQ(BaselineGroupEntry::fromJson(negative).memoryBytes, -7);
    EXPECT_EQ(BaselineGroupEntry::fromJson(negative).processCount, -1);

    // Each required top-level key tested here must be present; removing any one of them throws.
    for (const char* key : {"capturedAt", "physicalUsedBytes", "gpuInUseBytes", "groupsByID"}) {
        auto broken = nlohmann::json::parse(json.dump());
        broken.erase(key);
        EXPECT_THROW(MemoryBaselineSnapshot::fromJson(broken), platform::json::DecodeError) << key;
    }
    // The same holds inside a group entry: the id, name, memory and process count are required.
    for (const char* key : {"id", "displayName", "memoryBytes", "processCount"}) {
        auto broken = nlohmann::json::parse(json.dump());
        broken["groupsByID"]["a"].erase(key);
        EXPECT_THROW(MemoryBaselineSnapshot::fromJson(broken), platform::json::DecodeError) << key;
    }
    auto wrongType = nlohmann::json::parse(json.dump());
    // An optional key that is present must still have the right type: a number where a string
    // belongs throws.
    wrongType["groupsByID"]["b"]["bundleIdentifier"] = 5;
    EXPECT_THROW(MemoryBaselineSnapshot::fromJson(wrongType), platform::json::DecodeError);
}

// Each case compares one baseline with one current list. 400 MB growing to 406 MB is a 6 MB
// change, at least the 5 MB minimum, so it makes a grower row with processes 2→3.
TEST(MemorySnapshotDiff, RowsFlagsAndCountsPerGroup) {
    struct Case {
        const char* name;
        std::vector<AppMemoryGroup> before;
        std::vector<AppMemoryGroup> now;
        std::int64_t minimum;
        std::vector<AppMemoryDiffRow> growers;
        std::vector<AppMemoryDiffRow> shrinkers;
        std::int64_t newApps;
        std::int64_t exitedApps;
    };
    // A footprint of 0 makes the engine use the 60 MB resident figure as current memory.
    auto residentNow = group("r", "Resident", 0, 1);
    residentNow.totalResidentBytes = 60'000'000;
    // The minimum is inclusive and applies to the size of the change in both directions: 5'000'000
    // makes a row, 4'999'999 does not. A newcomer below the minimum still counts in newAppsCount.
    // Newcomers have 0 before, and exited apps 0 after, in both bytes and processes.
    const std::vector<Case> cases = {
        {"grew by 6 MB",
         {group("a", "App", 400'000'000, 2)},
         {group("a", "App", 406'000'000, 3)},
         5'000'000,
         {AppMemoryDiffRow("a", "App", std::nullopt, 400'000'000, 406'000'000, 2, 3, false, false)},
         {},
         0,
         0},
        {"exactly the minimum makes a row",
         {group("a", "App", 100'000'000)},
         {group("a", "App", 95'000'000)},
         5'000'000,
         {},
         {AppMemoryDiffRow("a", "App", std::nullopt, 100'000'000, 95'000'000, 1, 1, false, false)},
         0,
         0},
        {"growing by exactly the minimum makes a row too",
         {group("a", "App", 100'000'000)},
         {group("a", "App", 105'000'000)},
         5'000'000,
         {AppMemoryDiffRow("a", "App", std::nullopt, 100'000'000, 105'000'000, 1, 1, false, false)},
         {},
         0,
         0},
        {"one byte less makes none", {group("a", "App", 100'000'000)}, {group("a", "App", 104'999'999)}, 5'000'000,
         {}, {}, 0, 0},
        {"one byte less on the shrinking side makes none", {group("a", "App", 100'000'000)},
         {group("a", "App", 95'000'001)}, 5'000'000, {}, {}, 0, 0},
        {"a small newcomer is counted without a row", {}, {group("n", "New", 1'000'000, 2)}, 5'000'000, {}, {}, 1, 0},
        {"a newcomer",
         {},
         {group("n", "New", 9'000'000, 2, "org.new")},
         5'000'000,
         {AppMemoryDiffRow("n", "New", "org.new", 0, 9'000'000, 0, 2, true, false)},
         {},
         1,
         0},
        {"an exited app keeps its baseline name and bundle",
         {group("x", "Gone", 50'000'000, 4, "org.gone")},
         {},
         5'000'000,
         {},
         {AppMemoryDiffRow("x", "Gone", "org.gone", 50'000'000, 0, 4, 0, false, true)},
         0,
         1},
        {"the current name wins, the baseline bundle fills a gap",
         {group("b", "Old Name", 10'000'000, 1, "org.old")},
         {group("b", "New Name", 30'000'000, 1)},
         5'000'000,
         {AppMemoryDiffRow("b", "New Name", "org.old", 10'000'000, 30'000'000, 1, 1, false, false)},
         {},
         0,
         0},
        {"no footprint: resident memory counts",
         {group("r", "Resident", 10'000'000)},
         {residentNow},
         5'000'000,
         {AppMemoryDiffRow("r", "Resident", std::nullopt, 10'000'000, 60'000'000, 1, 1, false, false)},
         {},
         0,
         0},
        {"minimum 0: changed groups only",
         {group("same", "Same", 7), group("up", "Up", 7)},
         {group("same", "Same", 7), group("up", "Up", 8)},
         0,
         {AppMemoryDiffRow("up", "Up", std::nullopt, 7, 8, 1, 1, false, false)},
         {},
         0,
         0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // The last two cases show that the current display name wins over the baseline's. A bundle
        // missing now is taken from the baseline.
        auto report = compare(baselineOf(c.before), c.now, c.minimum);
        EXPECT_EQ(report.topGrowers, c.growers);
        EXPECT_EQ(report.topShrinkers, c.shrinkers);
        EXPECT_EQ(report.newAppsCount, c.newApps);
        EXPECT_EQ(report.exitedAppsCount, c.exitedApps);
    }
}

// Growers are ranked by change, largest first, and ties are broken by name with letter case
// ignored.
TEST(MemorySnapshotDiff, OrdersByChangeThenByNameAndKeepsTheLargest) {
    std::vector<AppMemoryGroup> before, now;
    for (int i = 1; i <= 12; ++i) {
        std::string id = "g" + std::to_string(i);
        before.push_back(group(id, "Grower " + std::to_string(i), 100'000'000));
        now.push_back(group(id, "Grower " + std::to_string(i), 100'000'000 + i * 10'000'000));
    }
    // Equal changes (Grower 5 too): by name, letter case ignored, so Alpha comes before beta.
    before.push_back(group("b", "beta", 0));
    // The change of 50 MB for Alpha and beta equals Grower 5's, since 5 * 10 MB = 50 MB.
    // Case-insensitively "Alpha" < "beta" < "Grower 5", so Grower 5 takes the tenth and last place
    // and Growers 4 to 1 are cut.
    now.push_back(group("b", "beta", 50'000'000));
    before.push_back(group("a", "Alpha", 0));
    now.push_back(group("a", "Alpha", 50'000'000));
    before.push_back(group("s1", "Small shrink", 100'000'000));
    now.push_back(group("s1", "Small shrink", 90'000'000));
    before.push_back(group("s2", "Big shrink", 100'000'000));
    now.push_back(group("s2", "Big shrink", 10'000'000));

    auto report = compare(baselineOf(before), now, 5'000'000, 10);
    EXPECT_EQ(namesOf(report.topGrowers),
              (std::vector<std::string>{"Grower 12", "Grower 11", "Grower 10", "Grower 9", "Grower 8", "Grower 7",
                                        "Grower 6", "Alpha", "beta", "Grower 5"}));
    // Shrinkers are ranked by the size of the loss: 90 MB before 10 MB.
    EXPECT_EQ(namesOf(report.topShrinkers), (std::vector<std::string>{"Big shrink", "Small shrink"}));

    // A row limit of 0 empties both tables, and a negative limit behaves the same.
    auto none = compare(baselineOf(before), now, 5'000'000, 0);
    EXPECT_TRUE(none.topGrowers.empty());
    EXPECT_TRUE(none.topShrinkers.empty());
    EXPECT_EQ(compare(baselineOf(before), now, 5'000'000, -3).topGrowers.size(), 0u);
}

// Trace: used 7 GB now minus 8 GB then gives -1 GB. Swap 0 minus 0.5 GB gives -500 MB. The
// baseline has no GPU figure, so the GPU delta is the full 2 GB. All five baseline groups are
// gone, so 5 exit, and they are still counted even though the row limit is 0. Elapsed time is
// 160.5 - 100 = 60.5 s.
TEST(MemorySnapshotDiff, SystemDeltasTimesAndEmptyLists) {
    auto baseline = MemorySnapshotDiffEngine::captureBaseline(
        sample(8'000'000'000, 1'000'000'000, 500'000'000), {group("a", "A", 1), group("b", "B", 2),
                                                            group("c", "C", 3), group("d", "D", 4),
                                                            group("e", "E", 5)},
        at(100));
    auto report = MemorySnapshotDiffEngine::compare(baseline, sample(7'000'000'000, 1'250'000'000, 0, 2'000'000'000),
                                                    {}, 5'000'000, 0, at(160.5));
    EXPECT_EQ(report.physicalUsedDeltaBytes, -1'000'000'000);
    EXPECT_EQ(report.compressedDeltaBytes, 250'000'000);
    EXPECT_EQ(report.swapUsedDeltaBytes, -500'000'000);
    EXPECT_EQ(report.gpuInUseDeltaBytes, 2'000'000'000) << "baseline without GPU figures counts 0";
    EXPECT_EQ(report.exitedAppsCount, 5);
    EXPECT_EQ(report.newAppsCount, 0);
    EXPECT_EQ(report.baselineTimestamp, at(100));
    EXPECT_EQ(report.comparedAt, at(160.5));
    EXPECT_DOUBLE_EQ(report.elapsedSeconds, 60.5);

    // at(40) is before the baseline's at(100). Elapsed time is floored at 0.
    auto earlier = MemorySnapshotDiffEngine::compare(baseline, sample(0, 0, 0), {}, 5'000'000, 10, at(40));
    EXPECT_EQ(earlier.elapsedSeconds, 0) << "a clock set back gives 0, not a negative time";

    // An empty baseline against an empty list gives no rows and no counts. The system deltas are
    // still taken against zero baseline figures.
    auto empty = MemorySnapshotDiffEngine::compare(baselineOf({}), sample(3, 2, 1), {}, 5'000'000, 10, at(1));
    EXPECT_TRUE(empty.topGrowers.empty() && empty.topShrinkers.empty());
    EXPECT_EQ(empty.newAppsCount + empty.exitedAppsCount, 0);
    EXPECT_EQ(empty.physicalUsedDeltaBytes, 3);

    // Decoded baselines can hold anything; the deltas saturate instead of wrapping.
    MemoryBaselineSnapshot extreme(at(0), INT64_MIN, 0, 0, 0, {});
    EXPECT_EQ(MemorySnapshotDiffEngine::compare(extreme, sample(1, 0, 0), {}, 0, 1, at(1)).physicalUsedDeltaBytes,
              INT64_MAX);
}
