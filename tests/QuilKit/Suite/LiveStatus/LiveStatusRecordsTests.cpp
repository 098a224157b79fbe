// The suite's live records: JSON round trips, strict and lenient decoding, the normalising
// initialisers and the derived figures.
#include "QuilKit/Suite/LiveStatus/BrevikLiveStatus.h"
#include "QuilKit/Suite/LiveStatus/CadrelLiveStatus.h"
#include "QuilKit/Suite/LiveStatus/HiveloLiveStatus.h"
#include "QuilKit/Suite/LiveStatus/LenwickLiveStatus.h"
#include "QuilKit/Suite/QuilLiveActivityTile.h"
#include "QuilKit/Suite/QuilScreenRect.h"
#include "QuilKit/Suite/LiveStatus/SondrelLiveStatus.h"
#include "QuilKit/Suite/LiveStatus/TelmarLiveStatus.h"
#include "QuilKit/Suite/LiveStatus/VarnokLiveStatus.h"
#include "platform/dates.h"
#include "support/PinnedJson.h"

#include <cmath>
#include <gtest/gtest.h>
#include <limits>

using namespace quil;
using Json = nlohmann::json;

namespace {

// Dereferences the parse result without checking it, so only text that parses as ISO 8601 may be
// passed in.
LiveTimePoint at(const char* iso) { return *platform::dates::parseIso8601(iso); }
// Whole seconds in UTC: the strict decoder rejects fractional seconds and offsets, so round trips
// need this form.
const LiveTimePoint kT0 = at("2026-03-01T09:15:42Z");

// Encodes, writes out as text, parses and decodes again: what a reader of the file gets.
template <class Record>
Record throughFile(const Record& record) {
    // Passing through dumped text means equality also covers how numbers and strings are written
    // out and read back, not only the in-memory JSON.
    return Record::fromJson(Json::parse(record.toJson().dump()));
}

template <class Record>
bool decodes(const Json& json) {
    try {
        Record::fromJson(json);
        return true;
    } catch (const live::DecodeError&) {
        return false;
    }
}

// Positional arguments; the last one sets livePressure to warning, which the round-trip test reads
// back.
HiveloOffloadLiveProgress sampleProgress() {
    return HiveloOffloadLiveProgress(kT0, true, false, 2, 4, 0.5, "Mapping pool", "Havuz eşleniyor", "2.0 GB of 4.0 GB",
                                     "4.0 GB içinden 2.0 GB", 2'000'000'000, 4'000'000'000, {"Safari", "Xcode"},
                                     "warning");
}

// Fields left out keep their defaults. Encoded, the status has 26 top-level keys plus
// offloadProgress, which makes the 27 checked later.
HiveloLiveStatus sampleHiveloStatus() {
    return HiveloLiveStatus{
        .timestamp = kT0,
        .senderPID = 4242,
        .physicalTotalBytes = 17'179'869'184,
        .physicalUsedBytes = 12'000'000'000,
        .compressedBytes = 1'500'000'000,
        .usedPercent = 69.85,
        .swapTotalBytes = 2'147'483'648,
        .swapUsedBytes = 1'073'741'824,
        .swapFileCount = 2,
        .swapEncrypted = true,
        .pressureLevel = "warning",
        .healthScore = 72,
        .activeDiskPoolCount = 1,
        .diskPoolVirtualBytes = 34'359'738'368,
        .diskPoolActualDiskBytes = 1'000'000,
        .diskPoolNames = {"QuilPool"},
        .mountedSparseDiskCount = 1,
        .sparseDiskVirtualBytes = 50'000'000'000,
        .sparseDiskActualBytes = 20'000'000,
        .sparseDiskNames = {"Scratch"},
        .mountedRAMDiskCount = 1,
        .ramDiskTotalBytes = 1'073'741'824,
        .ramDiskNames = {"RAM Disk"},
        .frozenAppCount = 2,
        .frozenPIDs = {501, 502, 777},
        .reclaimedFromFrozenBytes = 900'000'000,
        .offloadProgress = sampleProgress(),
    };
}

}  // namespace

// Pins the exact encoded text of each record, so key names, values, number formatting and the
// omission of absent optionals are all checked together.
TEST(LiveStatusRecords, FilesHoldExactlyTheseKeysAndValues) {
    using pinned_json::pinned;
    // Every figure differs from every other, so two keys swapped in the coding show up too.
    const HiveloLiveStatus hivelo{
        .timestamp = kT0,
        .senderPID = 4242,
        .physicalTotalBytes = 17'179'869'184,
        .physicalUsedBytes = 12'000'000'000,
        .compressedBytes = 1'500'000'000,
        .usedPercent = 69.85,
        .swapTotalBytes = 2'147'483'648,
        .swapUsedBytes = 1'073'741'824,
        .swapFileCount = 2,
        .swapEncrypted = true,
        .pressureLevel = "warning",
        .healthScore = 72,
        .activeDiskPoolCount = 3,
        .diskPoolVirtualBytes = 34'359'738'368,
        .diskPoolActualDiskBytes = 1'000'000,
        .diskPoolNames = {"QuilPool"},
        .mountedSparseDiskCount = 4,
        .sparseDiskVirtualBytes = 50'000'000'000,
        .sparseDiskActualBytes = 20'000'000,
        .sparseDiskNames = {"Scratch"},
        .mountedRAMDiskCount = 5,
        .ramDiskTotalBytes = 536'870'912,
        .ramDiskNames = {"RAM Disk"},
        .frozenAppCount = 6,
        .frozenPIDs = {501, 502, 777},
        .reclaimedFromFrozenBytes = 900'000'000,
        .offloadProgress = HiveloOffloadLiveProgress(at("2026-03-01T09:15:40Z"), true, false, 2, 4, 0.5, "Mapping pool",
                                                     "Havuz eşleniyor", "2.0 GB of 4.0 GB", "4.0 GB içinden 2.0 GB",
                                                     2'000'000'000, 4'000'000'000, {"Safari", "Xcode"}, "critical"),
    };
    // Shared body of both Hivelo texts; the version with progress adds offloadProgress after the
    // last of these keys.
    const std::string hiveloKeys =
        R"("timestamp":"2026-03-01T09:15:42Z","senderPID":4242,"physicalTotalBytes":17179869184,)"
        R"("physicalUsedBytes":12000000000,"compressedBytes":1500000000,"usedPercent":69.85,)"
        R"("swapTotalBytes":2147483648,"swapUsedBytes":1073741824,"swapFileCount":2,"swapEncrypted":true,)"
        R"("pressureLevel":"warning","healthScore":72,"activeDiskPoolCount":3,"diskPoolVirtualBytes":34359738368,)"
        R"("diskPoolActualDiskBytes":1000000,"diskPoolNames":["QuilPool"],"mountedSparseDiskCount":4,)"
        R"("sparseDiskVirtualBytes":50000000000,"sparseDiskActualBytes":20000000,"sparseDiskNames":["Scratch"],)"
        R"("mountedRAMDiskCount":5,"ramDiskTotalBytes":536870912,"ramDiskNames":["RAM Disk"],"frozenAppCount":6,)"
        R"("frozenPIDs":[501,502,777],"reclaimedFromFrozenBytes":900000000)";
    // The same text is expected nested inside the status and on its own, so nested and direct
    // encoding must agree.
    const std::string progressObject =
        R"({"timestamp":"2026-03-01T09:15:40Z","isRunning":true,"isCompletedSummary":false,"stepIndex":2,)"
        R"("totalSteps":4,"fractionCompleted":0.5,"phaseTitleEN":"Mapping pool","phaseTitleTR":"Havuz eşleniyor",)"
        R"("detailEN":"2.0 GB of 4.0 GB","detailTR":"4.0 GB içinden 2.0 GB","allocatedBytes":2000000000,)"
        R"("targetBytes":4000000000,"frozenAppNames":["Safari","Xcode"],"livePressure":"critical"})";
    // With progress reset, the expected text has no offloadProgress key at all, not even a null.
    auto hiveloWithoutProgress = hivelo;
    hiveloWithoutProgress.offloadProgress.reset();

    // gpuTotalPercent and gpuTempCelsius are given as whole numbers but pinned as 12.0 and 55.0.
    const TelmarLiveStatus telmar{.timestamp = kT0, .senderPID = 77, .cpuTotalPercent = 35.5, .gpuTotalPercent = 12,
                                  .memoryUsedPercent = 64.25, .swapUsedBytes = 1'000'000, .cpuTempCelsius = 58.5,
                                  .gpuTempCelsius = 55, .socTempCelsius = 61.25, .fanMaxRPM = 2400,
                                  .systemWatts = 18.75, .healthScore = 91, .thermalState = "nominal",
                                  .nvmeHealthPercent = 98};
    // Leaves out every optional figure, and its expected text simply lacks their keys.
    const TelmarLiveStatus telmarBare{.timestamp = kT0, .senderPID = 78, .cpuTotalPercent = 1.5,
                                      .gpuTotalPercent = 2.5, .memoryUsedPercent = 3.5, .swapUsedBytes = 4,
                                      .healthScore = 50, .thermalState = "fair"};
    const VarnokLiveStatus varnok{.timestamp = kT0, .senderPID = 88, .totalProcessCount = 412, .unresponsiveCount = 1,
                                  .problematicCount = 3, .unresponsiveAppNames = {"Pages"}, .memoryLeakCount = 2,
                                  .autoFrozenPIDs = {900, 901}, .activeFocusProfileName = "Deep Work",
                                  .reclaimedFocusBytes = 300'000'000, .listeningPortCount = 14};
    // A channel volume of 1.5 is within the channel range, so construction keeps it; an rmsLevel
    // of 0.1f is pinned as 0.1.
    const SondrelLiveStatus sondrel(kT0, 99, 0.8, "Speakers",
                                    {SondrelAudioAppItem("a", "org.music", "Music", true, false, 1.5, 0.25f),
                                     SondrelAudioAppItem("b", "org.video", "Video", false, true, 0.5, 0.1f)});
    const CadrelLiveStatus cadrel(kT0, 5, "Song", "Artist", "Album", "Hi-Res", true, 30, 200, 0.7);
    const LenwickLiveStatus lenwick(kT0, 321, true, false, "deep50", 900, 3000, "Ship it", std::string("T-1"),
                                    std::string("Release"), std::string("Hivelo"), true, 4, 12, false, true, 87, 3, 9,
                                    5400.5, true);
    // studioWindowFrame has a negative x, which is kept; QuilScreenRect clamps only width and
    // height.
    const BrevikLiveStatus brevik(kT0, 654, 5, 2, 1, 7, 240, 420, std::string("B-7"), std::string("Review"), 45,
                                  QuilScreenRect(100, 200, 320, 80), QuilScreenRect(-10, 0, 1200, 800.5), true);
    // The app is encoded by its capitalised name, Telmar, and the tone by its lower-case raw
    // value.
    const QuilLiveActivityTile tile(QuilSuiteApp::telmar, kT0, 10, "Heat", "Isı", "71 °C", std::string("18 W"), 0.4,
                                    std::string("flame"), QuilLiveActivityTile::Tone::warning, 3);
    // No symbol is given, yet the pinned text has memorychip.fill, which the initialiser supplies
    // for this app; the absent secondary metric and progress leave no keys.
    const QuilLiveActivityTile plainTile(QuilSuiteApp::hivelo, kT0, 11, "Memory", "Bellek", "62%", std::nullopt,
                                         std::nullopt, std::nullopt, QuilLiveActivityTile::Tone::active, 2);

    // Each entry gives a label, the value, and the exact text it is expected to encode to.
    pinned_json::expectPinned({
        pinned("hivelo-live.json during an offload", hivelo,
               "{" + hiveloKeys + R"(,"offloadProgress":)" + progressObject + "}"),
        pinned("hivelo-live.json without an offload", hiveloWithoutProgress, "{" + hiveloKeys + "}"),
        pinned("the offload progress alone", *hivelo.offloadProgress, progressObject),
        pinned("telmar-live.json", telmar,
               R"({"timestamp":"2026-03-01T09:15:42Z","senderPID":77,"cpuTotalPercent":35.5,"gpuTotalPercent":12.0,)"
               R"("memoryUsedPercent":64.25,"swapUsedBytes":1000000,"cpuTempCelsius":58.5,"gpuTempCelsius":55.0,)"
               R"("socTempCelsius":61.25,"fanMaxRPM":2400,"systemWatts":18.75,"healthScore":91,)"
               R"("thermalState":"nominal","nvmeHealthPercent":98})"),
        pinned("telmar-live.json without the optional figures", telmarBare,
               R"({"timestamp":"2026-03-01T09:15:42Z","senderPID":78,"cpuTotalPercent":1.5,"gpuTotalPercent":2.5,)"
               R"("memoryUsedPercent":3.5,"swapUsedBytes":4,"healthScore":50,"thermalState":"fair"})"),
        pinned("varnok-live.json", varnok,
               R"({"timestamp":"2026-03-01T09:15:42Z","senderPID":88,"totalProcessCount":412,"unresponsiveCount":1,)"
               R"("problematicCount":3,"unresponsiveAppNames":["Pages"],"memoryLeakCount":2,)"
               R"("autoFrozenPIDs":[900,901],"activeFocusProfileName":"Deep Work","reclaimedFocusBytes":300000000,)"
               R"("listeningPortCount":14})"),
        pinned("sondrel-live.json", sondrel,
               R"({"timestamp":"2026-03-01T09:15:42Z","senderPID":99,"masterVolume":0.8,"outputDeviceName":"Speakers",)"
               R"("channels":[)"
               R"({"id":"a","bundleID":"org.music","appName":"Music","isPlayingAudio":true,"isMuted":false,)"
               R"("volume":1.5,"rmsLevel":0.25},)"
               R"({"id":"b","bundleID":"org.video","appName":"Video","isPlayingAudio":false,"isMuted":true,)"
               R"("volume":0.5,"rmsLevel":0.1}]})"),
        pinned("cadrel-live.json", cadrel,
               R"({"timestamp":"2026-03-01T09:15:42Z","senderPID":5,"title":"Song","artist":"Artist","album":"Album",)"
               R"("qualityBadge":"Hi-Res","isPlaying":true,"elapsedSeconds":30.0,"durationSeconds":200.0,)"
               R"("volume":0.7})"),
        pinned("lenwick-live.json", lenwick,
               R"({"timestamp":"2026-03-01T09:15:42Z","senderPID":321,"isRunning":true,"isBreak":false,)"
               R"("sessionModeRaw":"deep50","remainingSeconds":900,"totalSeconds":3000,"currentIntention":"Ship it",)"
               R"("activeTaskID":"T-1","activeTaskTitle":"Release","activeProjectName":"Hivelo","isShieldActive":true,)"
               R"("lockedAppsCount":4,"blockedDomainsCount":12,"isStrictMode":false,"isAmbientPlaying":true,)"
               R"("focusScorePercent":87,"completedSessionsToday":3,"currentStreakDays":9,)"
               R"("todayProductiveSeconds":5400.5,"isDockedInsideBrevik":true})"),
        pinned("brevik-live.json", brevik,
               R"({"timestamp":"2026-03-01T09:15:42Z","senderPID":654,"openTodayCount":5,"completedTodayCount":2,)"
               R"("overdueCount":1,"inProgressCount":7,"plannedMinutesToday":240,"dailyCapacityMinutes":420,)"
               R"("nextBestTaskID":"B-7","nextBestTaskTitle":"Review","nextBestTaskMinutes":45,)"
               R"("miniPanelFrame":{"x":100.0,"y":200.0,"width":320.0,"height":80.0},)"
               R"("studioWindowFrame":{"x":-10.0,"y":0.0,"width":1200.0,"height":800.5},"isLenwickDockedInside":true})"),
        pinned("LiveTiles/telmar.json", tile,
               R"({"app":"Telmar","timestamp":"2026-03-01T09:15:42Z","senderPID":10,"titleEN":"Heat","titleTR":"Isı",)"
               R"("primaryMetric":"71 °C","secondaryMetric":"18 W","progress":0.4,"symbolName":"flame",)"
               R"("tone":"warning","priority":3})"),
        pinned("LiveTiles/hivelo.json without the optional keys", plainTile,
               R"({"app":"Hivelo","timestamp":"2026-03-01T09:15:42Z","senderPID":11,"titleEN":"Memory",)"
               R"("titleTR":"Bellek","primaryMetric":"62%","symbolName":"memorychip.fill","tone":"active",)"
               R"("priority":2})"),
    });
}

TEST(LiveStatusRecords, HiveloStatusRoundTripsWithAndWithoutProgress) {
    auto status = sampleHiveloStatus();
    EXPECT_EQ(throughFile(status), status);
    auto json = status.toJson();
    // The timestamp is written as whole-second UTC text ending in Z.
    EXPECT_EQ(json["timestamp"], "2026-03-01T09:15:42Z");
    // The nested progress carries its own livePressure, separate from the status's pressureLevel.
    EXPECT_EQ(json["offloadProgress"]["livePressure"], "warning");
    EXPECT_EQ(json.size(), 27u);

    status.offloadProgress.reset();
    json = status.toJson();
    EXPECT_FALSE(json.contains("offloadProgress"));
    EXPECT_EQ(throughFile(status), status);

    // An explicit null reads the same as a missing key: no progress.
    json["offloadProgress"] = nullptr;
    EXPECT_EQ(HiveloLiveStatus::fromJson(json), status);
    // Unknown keys are ignored rather than rejected.
    json["unknownKey"] = "ignored";
    EXPECT_EQ(HiveloLiveStatus::fromJson(json), status);
}

TEST(LiveStatusRecords, HiveloStatusDecodesStrictly) {
    const auto good = sampleHiveloStatus().toJson();
    // Strict decoding covers presence, type, integer range and exact date form: 5e9 overflows the
    // 32-bit senderPID, 1.5 is not a whole byte count, 1 is not a bool, and dates must be whole
    // seconds ending in Z.
    struct Case {
        const char* what;
        // Each case damages its own copy of the good JSON in a single way.
        std::function<void(Json&)> damage;
    } cases[] = {
        {"no healthScore", [](Json& j) { j.erase("healthScore"); }},
        {"senderPID as text", [](Json& j) { j["senderPID"] = "4242"; }},
        {"senderPID beyond 32 bits", [](Json& j) { j["senderPID"] = 5'000'000'000LL; }},
        {"fractional byte count", [](Json& j) { j["swapUsedBytes"] = 1.5; }},
        {"bool as number", [](Json& j) { j["swapEncrypted"] = 1; }},
        {"frozen pid as text", [](Json& j) { j["frozenPIDs"] = Json::array({501, "502"}); }},
        {"names not a list", [](Json& j) { j["diskPoolNames"] = "QuilPool"; }},
        {"date with milliseconds", [](Json& j) { j["timestamp"] = "2026-03-01T09:15:42.120Z"; }},
        {"date with an offset", [](Json& j) { j["timestamp"] = "2026-03-01T11:15:42+02:00"; }},
        {"date as seconds", [](Json& j) { j["timestamp"] = 794052942; }},
        {"progress lacks a key", [](Json& j) { j["offloadProgress"].erase("livePressure"); }},
        {"progress not an object", [](Json& j) { j["offloadProgress"] = "running"; }},
    };
    // The undamaged JSON must decode, so each failure below comes from its one change.
    EXPECT_TRUE(decodes<HiveloLiveStatus>(good));
    for (const auto& c : cases) {
        Json damaged = good;
        c.damage(damaged);
        EXPECT_FALSE(decodes<HiveloLiveStatus>(damaged)) << c.what;
    }
    // A top-level array is not an object and is refused.
    EXPECT_FALSE(decodes<HiveloLiveStatus>(Json::array()));
}

TEST(LiveStatusRecords, ProgressInitialiserNormalisesButDecodingDoesNot) {
    // Builds progress with only the step count and the fraction varying.
    auto make = [](std::int64_t totalSteps, double fraction) {
        return HiveloOffloadLiveProgress(kT0, true, false, 1, totalSteps, fraction, "", "", "", "", 0, 0, {}, "normal");
    };
    // A totalSteps below 1, whether zero or negative, becomes 1.
    EXPECT_EQ(make(0, 0.5).totalSteps, 1);
    EXPECT_EQ(make(-3, 0.5).totalSteps, 1);
    EXPECT_EQ(make(4, 0.5).totalSteps, 4);
    // The fraction is clamped to the range 0 to 1, and NaN becomes 0.
    EXPECT_EQ(make(4, -0.2).fractionCompleted, 0.0);
    EXPECT_EQ(make(4, 1.7).fractionCompleted, 1.0);
    EXPECT_EQ(make(4, std::nan("")).fractionCompleted, 0.0);

    auto json = sampleProgress().toJson();
    json["totalSteps"] = 0;
    json["fractionCompleted"] = 1.5;
    // Decoding keeps 0 steps and a fraction of 1.5 as they are, with none of the initialiser's
    // clamping.
    auto decoded = HiveloOffloadLiveProgress::fromJson(json);
    EXPECT_EQ(decoded.totalSteps, 0);
    EXPECT_EQ(decoded.fractionCompleted, 1.5);
}

TEST(LiveStatusRecords, HiveloDerivedFigures) {
    // A RAM disk alone counts as expansion, but RAM disk bytes are not part of the virtual pool
    // capacity.
    HiveloLiveStatus ramOnly{.mountedRAMDiskCount = 1, .ramDiskTotalBytes = 1'000'000'000};
    EXPECT_TRUE(ramOnly.hasVirtualDiskExpansion());
    EXPECT_EQ(ramOnly.totalVirtualPoolCapacityBytes(), 0);
    EXPECT_FALSE(HiveloLiveStatus{}.hasVirtualDiskExpansion());

    auto s = sampleHiveloStatus();
    // Capacity is the pool's virtual bytes plus the sparse disk's virtual bytes.
    EXPECT_EQ(s.totalVirtualPoolCapacityBytes(), 34'359'738'368 + 50'000'000'000);
    // Actual bytes add the pool's 1,000,000 and the sparse disk's 20,000,000.
    EXPECT_EQ(s.totalVirtualDiskActualBytes(), 21'000'000);

    constexpr auto kMax = std::numeric_limits<std::int64_t>::max();
    HiveloLiveStatus absurd{.diskPoolVirtualBytes = kMax, .sparseDiskVirtualBytes = kMax};
    // Adding two maximum values would overflow, so the sum stops at the maximum.
    EXPECT_EQ(absurd.totalVirtualPoolCapacityBytes(), kMax);
}

TEST(LiveRecordSupport, SaturatingAddStopsAtBothEnds) {
    constexpr auto kMax = std::numeric_limits<std::int64_t>::max();
    constexpr auto kMin = std::numeric_limits<std::int64_t>::min();
    // Sums that go past either end stop at that end; mixed signs cannot overflow, as kMax plus
    // kMin gives -1.
    struct Case {
        std::int64_t a, b, sum;
    } cases[] = {
        {kMax, 1, kMax},   {kMax - 1, 1, kMax}, {1, kMax, kMax},   {kMax, kMax, kMax}, {kMin, -1, kMin},
        {-1, kMin, kMin},  {kMin, kMin, kMin},  {kMax, kMin, -1},  {kMin + 1, -1, kMin}, {-7, 3, -4},
    };
    for (const auto& c : cases) EXPECT_EQ(live::saturatingAdd(c.a, c.b), c.sum) << c.a << " + " << c.b;
}

TEST(LiveStatusRecords, NonFiniteFiguresCannotBeEncoded) {
    auto status = sampleHiveloStatus();
    // Infinity and NaN have no JSON number form, so encoding throws instead of writing them.
    status.usedPercent = std::numeric_limits<double>::infinity();
    EXPECT_THROW(status.toJson(), live::EncodeError);
    TelmarLiveStatus telmar{.timestamp = kT0, .senderPID = 9, .systemWatts = std::nan("")};
    EXPECT_THROW(telmar.toJson(), live::EncodeError);
}

TEST(LiveStatusRecords, TelmarOptionalsAndHeadlineTemperature) {
    TelmarLiveStatus full{.timestamp = kT0, .senderPID = 77, .cpuTotalPercent = 35.5, .gpuTotalPercent = 12,
                          .memoryUsedPercent = 64.25, .swapUsedBytes = 1'000'000, .cpuTempCelsius = 58.5,
                          .gpuTempCelsius = 55, .socTempCelsius = 61.5, .fanMaxRPM = 2400, .systemWatts = 18.75,
                          .healthScore = 91, .thermalState = "nominal", .nvmeHealthPercent = 98};
    EXPECT_EQ(throughFile(full), full);
    // The CPU temperature is the headline whenever it is present.
    EXPECT_EQ(full.headlineTempCelsius(), 58.5);

    // Only the required fields are set, so every optional figure is left out of the JSON.
    TelmarLiveStatus bare{.timestamp = kT0, .senderPID = 77, .healthScore = 50, .thermalState = "fair"};
    auto json = bare.toJson();
    for (const char* key : {"cpuTempCelsius", "gpuTempCelsius", "socTempCelsius", "fanMaxRPM", "systemWatts",
                            "nvmeHealthPercent"})
        EXPECT_FALSE(json.contains(key)) << key;
    EXPECT_EQ(throughFile(bare), bare);
    EXPECT_EQ(bare.headlineTempCelsius(), std::nullopt);

    auto socAndGpu = bare;
    socAndGpu.socTempCelsius = 61.5;
    socAndGpu.gpuTempCelsius = 55;
    // Without a CPU figure, SoC comes before GPU; once SoC is reset, GPU's 55 is used.
    EXPECT_EQ(socAndGpu.headlineTempCelsius(), 61.5);
    socAndGpu.socTempCelsius.reset();
    EXPECT_EQ(socAndGpu.headlineTempCelsius(), 55);

    // A null optional reads as absent, while a wrong type is refused.
    json["systemWatts"] = nullptr;
    EXPECT_EQ(TelmarLiveStatus::fromJson(json).systemWatts, std::nullopt);
    json["systemWatts"] = "18 W";
    EXPECT_FALSE(decodes<TelmarLiveStatus>(json));
    // systemWatts is removed first, so the only fault left is the missing required healthScore.
    json.erase("systemWatts");
    json.erase("healthScore");
    EXPECT_FALSE(decodes<TelmarLiveStatus>(json));
}

TEST(LiveStatusRecords, VarnokRoundTripAndStrictness) {
    VarnokLiveStatus s{.timestamp = kT0, .senderPID = 88, .totalProcessCount = 412, .unresponsiveCount = 1,
                       .problematicCount = 3, .unresponsiveAppNames = {"Pages"}, .memoryLeakCount = 2,
                       .autoFrozenPIDs = {900, 901}, .activeFocusProfileName = "Deep Work",
                       .reclaimedFocusBytes = 300'000'000, .listeningPortCount = 14};
    EXPECT_EQ(throughFile(s), s);
    // Once the profile name is reset its key is dropped, and the record still round trips.
    s.activeFocusProfileName.reset();
    auto json = s.toJson();
    EXPECT_FALSE(json.contains("activeFocusProfileName"));
    EXPECT_EQ(throughFile(s), s);
    // listeningPortCount is required.
    json.erase("listeningPortCount");
    EXPECT_FALSE(decodes<VarnokLiveStatus>(json));
}

TEST(LiveStatusRecords, SondrelChannelsCountsAndStrictness) {
    SondrelLiveStatus s(kT0, 99, 0.8, "Speakers",
                        {SondrelAudioAppItem("a", "org.music", "Music", true, false, 1.0, 0.25f),
                         SondrelAudioAppItem("b", "org.video", "Video", true, true, 0.5, 0.1f),
                         SondrelAudioAppItem("c", "org.chat", "Chat", false, false, 1.2, 0.0f)});
    // Two channels are playing, but b is muted, and the expected count of 1 leaves it out.
    EXPECT_EQ(s.activePlayingCount(), 1);
    EXPECT_EQ(s.mutedCount(), 1);
    EXPECT_EQ(throughFile(s), s);
    // 0.1f is written as 0.1, not as the longer decimal of its widening to double.
    EXPECT_EQ(s.toJson()["channels"][1]["rmsLevel"].dump(), "0.1");

    auto json = s.toJson();
    json["channels"][2].erase("rmsLevel");
    // A single channel missing rmsLevel makes the whole status fail.
    EXPECT_FALSE(decodes<SondrelLiveStatus>(json));
    json = s.toJson();
    // channels is required as a list, and null is refused.
    json["channels"] = nullptr;
    EXPECT_FALSE(decodes<SondrelLiveStatus>(json));

    // Built values are normalised; decoded ones are taken as they stand.
    EXPECT_EQ(SondrelLiveStatus(kT0, 1, 1.4, "", {}).masterVolume, 1.0);
    EXPECT_EQ(SondrelLiveStatus(kT0, 1, -0.5, "", {}).masterVolume, 0.0);
    // Construction caps channel volume at 2.0 and raises rmsLevel to at least 0.
    SondrelAudioAppItem loud("x", "b", "n", true, false, 3.0, -1.0f);
    EXPECT_EQ(loud.volume, 2.0);
    EXPECT_EQ(loud.rmsLevel, 0.0f);
    auto channel = loud.toJson();
    channel["volume"] = 3.0;
    // Decoding keeps 3.0, past the constructor's limit.
    EXPECT_EQ(SondrelAudioAppItem::fromJson(channel).volume, 3.0);
}

TEST(LiveStatusRecords, CadrelProgressAndNormalisation) {
    CadrelLiveStatus playing(kT0, 5, "Song", "Artist", "Album", "Hi-Res", true, 30, 20, 0.7);
    // Progress is elapsed time over duration, capped at 1: 30 of 20 gives 1.0, and 15 of 60 gives
    // 0.25.
    EXPECT_EQ(playing.progress(), 1.0);
    EXPECT_EQ(throughFile(playing), playing);
    // A zero duration gives 0 rather than a division by zero.
    EXPECT_EQ(CadrelLiveStatus(kT0, 5, "", "", "", "", false, 10, 0, 1).progress(), 0.0);
    EXPECT_EQ(CadrelLiveStatus(kT0, 5, "", "", "", "", false, 15, 60, 1).progress(), 0.25);

    // Negative times become 0, and a volume of 1.8 is capped at 1.
    CadrelLiveStatus odd(kT0, 5, "", "", "", "", false, -4, -2, 1.8);
    EXPECT_EQ(odd.elapsedSeconds, 0.0);
    EXPECT_EQ(odd.durationSeconds, 0.0);
    EXPECT_EQ(odd.volume, 1.0);

    auto json = playing.toJson();
    // qualityBadge is required.
    json.erase("qualityBadge");
    EXPECT_FALSE(decodes<CadrelLiveStatus>(json));
}

TEST(LiveStatusRecords, LenwickDecodesLeniently) {
    // Only timestamp and senderPID are required; every other key has a default.
    Json minimal{{"timestamp", "2026-03-01T09:15:42Z"}, {"senderPID", 321}};
    auto s = LenwickLiveStatus::fromJson(minimal);
    EXPECT_FALSE(s.isRunning);
    EXPECT_EQ(s.sessionModeRaw, "pomodoro25");
    EXPECT_EQ(s.remainingSeconds, 1500);
    EXPECT_EQ(s.totalSeconds, 1500);
    // Progress is 1 minus remaining over total, so 1500 remaining of 1500 gives 0.
    EXPECT_EQ(s.progress(), 0.0);
    EXPECT_EQ(s.currentIntention, "");
    EXPECT_EQ(s.activeTaskID, std::nullopt);
    // All five counters default to 0, so their sum is 0.
    EXPECT_EQ(s.lockedAppsCount + s.blockedDomainsCount + s.focusScorePercent + s.completedSessionsToday +
                  s.currentStreakDays,
              0);
    EXPECT_EQ(s.todayProductiveSeconds, 0.0);

    // Present values are normalised like the initialiser; nulls take the default.
    auto json = minimal;
    // Remaining -5 becomes 0, focus 140 becomes 100 and total 0 becomes 1, which makes progress 1
    // - 0/1 = 1.
    json["remainingSeconds"] = -5;
    json["focusScorePercent"] = 140;
    json["totalSeconds"] = 0;
    json["currentIntention"] = nullptr;
    json["activeTaskTitle"] = "Write report";
    auto normalised = LenwickLiveStatus::fromJson(json);
    EXPECT_EQ(normalised.remainingSeconds, 0);
    EXPECT_EQ(normalised.focusScorePercent, 100);
    EXPECT_EQ(normalised.totalSeconds, 1);
    EXPECT_EQ(normalised.progress(), 1.0);
    EXPECT_EQ(normalised.currentIntention, "");
    EXPECT_EQ(normalised.activeTaskTitle, "Write report");

    // Lenient about missing keys but not about types: each wrong type is refused.
    for (auto [key, value] : std::vector<std::pair<const char*, Json>>{
             {"isRunning", "yes"}, {"remainingSeconds", "60"}, {"activeTaskID", 12}, {"todayProductiveSeconds", true}}) {
        auto bad = minimal;
        bad[key] = value;
        EXPECT_FALSE(decodes<LenwickLiveStatus>(bad)) << key;
    }
    // Decoding fails when either required key is missing.
    for (const char* required : {"timestamp", "senderPID"}) {
        auto bad = minimal;
        bad.erase(required);
        EXPECT_FALSE(decodes<LenwickLiveStatus>(bad)) << required;
    }
}

TEST(LiveStatusRecords, LenwickRoundTripAndProgress) {
    LenwickLiveStatus s(kT0, 321, true, false, "deep50", 900, 3000, "Ship it", std::string("T-1"),
                        std::string("Release"), std::nullopt, true, 4, 12, true, false, 87, 3, 9, 5400.5, true);
    EXPECT_EQ(throughFile(s), s);
    // activeProjectName was nullopt, so its key is left out.
    EXPECT_FALSE(s.toJson().contains("activeProjectName"));
    // 900 of 3000 seconds remaining gives 1 - 0.3 = 0.7.
    EXPECT_DOUBLE_EQ(s.progress(), 0.7);
    // Negative inputs are raised: total to 1, and remaining time, focus score and productive
    // seconds to 0.
    LenwickLiveStatus clamped(kT0, 1, false, false, "", -1, -1, "", {}, {}, {}, false, -1, -1, false, false, -20, -1, -1,
                              -3, false);
    EXPECT_EQ(clamped.totalSeconds, 1);
    EXPECT_EQ(clamped.remainingSeconds, 0);
    EXPECT_EQ(clamped.focusScorePercent, 0);
    EXPECT_EQ(clamped.todayProductiveSeconds, 0.0);
}

TEST(LiveStatusRecords, BrevikDecodesLenientlyWithStrictFrames) {
    Json minimal{{"timestamp", "2026-03-01T09:15:42Z"}, {"senderPID", 654}};
    auto s = BrevikLiveStatus::fromJson(minimal);
    // The defaults when keys are absent are 360 minutes of capacity and 25 minutes for the next
    // task.
    EXPECT_EQ(s.dailyCapacityMinutes, 360);
    EXPECT_EQ(s.nextBestTaskMinutes, 25);
    EXPECT_EQ(s.miniPanelFrame, std::nullopt);
    EXPECT_EQ(s.studioWindowFrame, std::nullopt);
    EXPECT_FALSE(s.isLenwickDockedInside);

    auto json = minimal;
    // Present counts are raised to their minimums: capacity 10 becomes 30, next task 2 becomes 5,
    // and overdue -3 becomes 0.
    json["dailyCapacityMinutes"] = 10;
    json["nextBestTaskMinutes"] = 2;
    json["overdueCount"] = -3;
    json["miniPanelFrame"] = {{"x", 10}, {"y", 20}, {"width", -50}, {"height", 40}};
    // A null frame reads as no frame.
    json["studioWindowFrame"] = nullptr;
    auto read = BrevikLiveStatus::fromJson(json);
    EXPECT_EQ(read.dailyCapacityMinutes, 30);
    EXPECT_EQ(read.nextBestTaskMinutes, 5);
    EXPECT_EQ(read.overdueCount, 0);
    ASSERT_TRUE(read.miniPanelFrame);
    EXPECT_EQ(read.miniPanelFrame->width, -50);  // frames are taken as they stand
    EXPECT_EQ(read.studioWindowFrame, std::nullopt);

    // A frame without height is refused; frames are strict even though the other keys are lenient.
    json["studioWindowFrame"] = {{"x", 0}, {"y", 0}, {"width", 800}};
    EXPECT_FALSE(decodes<BrevikLiveStatus>(json));

    BrevikLiveStatus full(kT0, 654, 5, 2, 1, 1, 240, 420, std::string("B-7"), std::string("Review"), 45,
                          QuilScreenRect(100, 200, 320, 80), QuilScreenRect(0, 0, 1200, 800), true);
    EXPECT_EQ(throughFile(full), full);
    // Built rects clamp a negative width and height to 0 and keep x and y, unlike decoded frames.
    EXPECT_EQ(QuilScreenRect(1, 2, -3, -4), QuilScreenRect(1, 2, 0, 0));
}

TEST(LiveStatusRecords, TileInitialiserAndRoundTrip) {
    using Tone = QuilLiveActivityTile::Tone;
    // With no symbol given, the Hivelo default memorychip.fill is used, and id() is the app's
    // capitalised name.
    QuilLiveActivityTile plain(QuilSuiteApp::hivelo, kT0, 10, "Memory", "Bellek", "62%", std::nullopt, std::nullopt,
                               std::nullopt, Tone::active, 3);
    EXPECT_EQ(plain.symbolName, "memorychip.fill");
    EXPECT_EQ(plain.id(), "Hivelo");
    // Absent progress and an absent secondary metric leave no keys.
    auto json = plain.toJson();
    EXPECT_FALSE(json.contains("progress"));
    EXPECT_FALSE(json.contains("secondaryMetric"));
    EXPECT_EQ(json["app"], "Hivelo");
    EXPECT_EQ(json["tone"], "active");
    EXPECT_EQ(throughFile(plain), plain);

    auto withProgress = [](double p) {
        return QuilLiveActivityTile(QuilSuiteApp::telmar, kT0, 10, "", "", "", std::nullopt, p, std::string("flame"),
                                    Tone::warning, 0);
    };
    // Construction clamps progress to the range 0 to 1, and a symbol that is given is kept.
    EXPECT_EQ(withProgress(-0.3).progress, 0.0);
    EXPECT_EQ(withProgress(2).progress, 1.0);
    EXPECT_EQ(withProgress(0.4).symbolName, "flame");
    auto full = withProgress(0.4);
    full.secondaryMetric = "71 °C";
    EXPECT_EQ(throughFile(full), full);

    // Every tone survives the trip to its raw value and back; raw values match exactly, so Danger
    // is not a tone.
    for (auto tone : kAllQuilLiveActivityTileTones) EXPECT_EQ(liveActivityTileToneFromRawValue(rawValue(tone)), tone);
    EXPECT_EQ(liveActivityTileToneFromRawValue("Danger"), std::nullopt);
}

TEST(LiveStatusRecords, TileDecodingRejectsUnknownAppsAndTones) {
    auto good = QuilLiveActivityTile(QuilSuiteApp::cadrel, kT0, 10, "Now playing", "Çalıyor", "Song", std::nullopt,
                                     std::nullopt, std::nullopt, QuilLiveActivityTile::Tone::neutral, 1)
                    .toJson();
    // Decoding keeps 1.4, although the initialiser would clamp it.
    auto stored = good;
    stored["progress"] = 1.4;
    EXPECT_EQ(QuilLiveActivityTile::fromJson(stored).progress, 1.4);
    // App and tone names must match exactly, so lower-case cadrel and capitalised Neutral fail.
    // priority must be a number, symbolName may not be null even though the initialiser can supply
    // one, and secondaryMetric must be text.
    struct Case {
        const char* key;
        Json value;
    } cases[] = {
        {"app", "cadrel"}, {"app", "Nobody"}, {"tone", "loud"}, {"tone", "Neutral"},
        {"priority", "1"}, {"symbolName", nullptr}, {"secondaryMetric", 5},
    };
    for (const auto& c : cases) {
        auto bad = good;
        bad[c.key] = c.value;
        EXPECT_FALSE(decodes<QuilLiveActivityTile>(bad)) << c.key << " = " << c.value.dump();
    }
}
