/*
 * Tests for the offload record types: the mode table and its raw-value lookups, how the progress
 * initialiser clamps step count and fraction, and the result's before/after figures, deltas and
 * JSON form. Every result comes from one sample whose timestamp carries half a second, so the two
 * JSON date styles can be told apart.
 */
#include "HiveloCore/Offload/OffloadMode.h"
#include "HiveloCore/Offload/OffloadProgress.h"
#include "HiveloCore/Offload/OffloadResult.h"
#include "platform/json.h"
#include "support/PinnedJson.h"

#include <gtest/gtest.h>

#include <cmath>

using namespace hivelo;
using nlohmann::json;

namespace {

// Fills the four figures in the order used, free, compressed, swap used; the sample takes one
// snapshot for before and one for after.
VirtualMemorySnapshot figures(std::int64_t used, std::int64_t free, std::int64_t compressed, std::int64_t swapUsed) {
    VirtualMemorySnapshot s;
    s.usedBytes = used;
    s.freeBytes = free;
    s.compressedBytes = compressed;
    s.swapUsedBytes = swapUsed;
    return s;
}

// The .5 second survives the seconds form but not the ISO 8601 form, which keeps whole seconds.
OffloadResult sampleResult() {
    return OffloadResult("7F1C2B3A-0D4E-4A5B-8C6D-9E0F1A2B3C4D", platform::dates::fromReferenceSeconds(790'000'000.5),
                         OffloadMode::deepSwapOffload, 12.75, true, false, 4'294'967'296, {"Safari", "Slack"},
                         figures(10'000, 2'000, 500, 7'000), figures(12'000, 1'500, 900, 0));
}

// Only total steps and fraction vary, so each case can also check that step index 2 and warning
// pressure pass through unchanged.
OffloadProgress progress(std::int64_t totalSteps, double fraction) {
    return OffloadProgress(2, totalSteps, "Freezing", "Donduruluyor", "d", "d", fraction, 64, 128, {"Safari"},
                           MemoryPressureLevel::warning);
}

}  // namespace

TEST(OffloadMode, TableAndRawValues) {
    struct Case {
        OffloadMode mode;
        const char* raw;
        const char* titleEN;
        const char* titleTR;
        std::int64_t target;
    } cases[] = {
        {OffloadMode::gentleFreeze, "gentleFreeze", "Gentle Freeze & Nudge", "Nazik Dondurma & Rahatlatma", 1536},
        {OffloadMode::balancedPulse, "balancedPulse", "Balanced Swap Offload", "Dengeli Swap Aktarımı", 4096},
        {OffloadMode::deepSwapOffload, "deepSwapOffload", "Deep Swap Push", "Derin Swap İtme", 8192},
    };
    // Indexing by i also checks that kAllOffloadModes lists the modes in the table's order.
    for (std::size_t i = 0; i < 3; ++i) {
        const auto& c = cases[i];
        EXPECT_EQ(kAllOffloadModes[i], c.mode);
        EXPECT_EQ(rawValue(c.mode), c.raw);
        EXPECT_EQ(offloadModeFromRawValue(c.raw), c.mode);
        EXPECT_EQ(titleEN(c.mode), c.titleEN);
        EXPECT_EQ(titleTR(c.mode), c.titleTR);
        EXPECT_EQ(defaultTargetMB(c.mode), c.target);
    }
    // Lookup needs the exact raw value, so a shortened name gives an empty result instead of the
    // nearest mode.
    EXPECT_FALSE(offloadModeFromRawValue("balanced"));
    EXPECT_FALSE(offloadModeFromJson(json(1)));
    EXPECT_EQ(summaryEN(OffloadMode::gentleFreeze),
              "Freezes top idle background apps (SIGSTOP) and applies a tiny safe memory nudge so Linux compresses "
              "inactive pages.");
}

TEST(OffloadProgress, InitialiserClamps) {
    struct Case {
        std::int64_t totalSteps;
        double fraction;
        std::int64_t expectedSteps;
        double expectedFraction;
    } cases[] = {
        {0, 0.5, 1, 0.5},  {-3, 0.5, 1, 0.5}, {4, 1.4, 4, 1.0},           {4, -0.2, 4, 0.0},
        {4, 1.0, 4, 1.0},  {4, 0.0, 4, 0.0},  {4, std::nan(""), 4, 0.0}, {4, INFINITY, 4, 1.0},
    };
    // Steps of zero or below become 1 and the fraction is held to 0...1: 1.4 gives 1.0, -0.2 gives
    // 0.0, NaN gives 0.0 and infinity 1.0.
    for (const auto& c : cases) {
        auto p = progress(c.totalSteps, c.fraction);
        EXPECT_EQ(p.totalSteps, c.expectedSteps) << c.totalSteps;
        EXPECT_EQ(p.fractionCompleted, c.expectedFraction) << c.fraction;
        EXPECT_EQ(p.stepIndex, 2);
        EXPECT_EQ(p.livePressure, MemoryPressureLevel::warning);
    }
}

TEST(OffloadResult, BeforeAndAfterFiguresAndDeltas) {
    auto r = sampleResult();
    EXPECT_EQ(r.beforeUsedBytes, 10'000);
    EXPECT_EQ(r.afterUsedBytes, 12'000);
    EXPECT_EQ(r.beforeFreeBytes, 2'000);
    EXPECT_EQ(r.afterFreeBytes, 1'500);
    EXPECT_EQ(r.beforeCompressedBytes, 500);
    EXPECT_EQ(r.afterCompressedBytes, 900);
    EXPECT_EQ(r.beforeSwapUsedBytes, 7'000);
    EXPECT_EQ(r.afterSwapUsedBytes, 0);

    // Used reduction is before minus after, 10,000 - 12,000 = -2,000, while the other three are
    // after minus before: 1,500 - 2,000, 0 - 7,000 and 900 - 500.
    EXPECT_EQ(r.usedReductionBytes(), -2'000);  // more in use afterwards
    EXPECT_EQ(r.reclaimedFreeBytes(), -500);
    EXPECT_EQ(r.swapDeltaBytes(), -7'000);  // swap emptied
    EXPECT_EQ(r.compressedDeltaBytes(), 400);
}

TEST(OffloadResult, JsonRoundTripInBothDateForms) {
    auto r = sampleResult();
    for (auto style : {JSONDateStyle::secondsSince2001, JSONDateStyle::iso8601}) {
        auto j = r.toJson(style);
        // Sixteen keys: id, timestamp, mode, four run fields, the frozen names and the eight
        // figures.
        EXPECT_EQ(j.size(), 16u);
        EXPECT_EQ(j["mode"], "deepSwapOffload");
        auto decoded = OffloadResult::fromJson(j, style);
        if (style == JSONDateStyle::iso8601) {
            // ISO 8601 keeps whole seconds.
            EXPECT_EQ(decoded.timestamp, platform::dates::fromReferenceSeconds(790'000'000));
            // Once the ISO form is shown to drop 790,000,000.5 to 790,000,000, the original
            // timestamp is copied back so the equality compares only the other fields.
            decoded.timestamp = r.timestamp;
        }
        EXPECT_EQ(decoded, r);
    }
    // With no style given, the timestamp is written as a number and keeps the half second.
    EXPECT_EQ(r.toJson()["timestamp"], json(790'000'000.5));
}

TEST(OffloadResult, HistoryFileAndReportHoldExactlyTheseKeys) {
    // The ISO entry needs a whole-second copy, since that form cannot hold the .5.
    auto wholeSecond = sampleResult();
    wholeSecond.timestamp = platform::dates::fromReferenceSeconds(790'000'000);
    // Both entries share every key after the timestamp, so only the id and timestamp text depend
    // on the date style.
    const std::string figures =
        R"("mode":"deepSwapOffload","durationSeconds":12.75,"stoppedEarlyByPressureGuard":true,"wasCancelled":false,)"
        R"("peakPulseBytes":4294967296,"frozenAppNames":["Safari","Slack"],"beforeUsedBytes":10000,)"
        R"("afterUsedBytes":12000,"beforeFreeBytes":2000,"afterFreeBytes":1500,"beforeCompressedBytes":500,)"
        R"("afterCompressedBytes":900,"beforeSwapUsedBytes":7000,"afterSwapUsedBytes":0)";
    pinned_json::expectPinned({
        pinned_json::pinned("offload history entry", sampleResult(),
                            R"({"id":"7F1C2B3A-0D4E-4A5B-8C6D-9E0F1A2B3C4D","timestamp":790000000.5,)" + figures + "}",
                            JSONDateStyle::secondsSince2001),
        pinned_json::pinned("report entry", wholeSecond,
                            R"({"id":"7F1C2B3A-0D4E-4A5B-8C6D-9E0F1A2B3C4D","timestamp":"2026-01-13T12:26:40Z",)" +
                                figures + "}",
                            JSONDateStyle::iso8601),
    });
}

TEST(OffloadResult, StrictDecoding) {
    const auto good = sampleResult().toJson();
    auto withExtra = good;
    withExtra["futureField"] = 1;
    // Unknown keys are ignored rather than rejected.
    EXPECT_NO_THROW(OffloadResult::fromJson(withExtra));

    // Every one of the sixteen keys is required: removing any single one makes decoding throw.
    for (auto& [key, value] : good.items()) {
        auto missing = good;
        missing.erase(key);
        EXPECT_THROW(OffloadResult::fromJson(missing), platform::json::DecodeError) << key;
    }
    // Right key, wrong type or form: modes match case-sensitively, the default style wants a
    // numeric timestamp, byte counts must be whole, booleans cannot be quoted and names must all
    // be strings.
    struct Case {
        const char* key;
        json value;
    } bad[] = {
        {"mode", "balanced"},      {"mode", "BalancedPulse"},        {"id", "not-a-uuid"},
        {"timestamp", "2026-01-01T00:00:00Z"},                       {"frozenAppNames", json::array({"a", 1})},
        {"peakPulseBytes", 1.5},   {"wasCancelled", "false"},
    };
    for (const auto& c : bad) {
        auto j = good;
        j[c.key] = c.value;
        EXPECT_THROW(OffloadResult::fromJson(j), platform::json::DecodeError) << c.key << " = " << c.value;
    }
    // A top-level array instead of an object is also a decode error.
    EXPECT_THROW(OffloadResult::fromJson(json::array()), platform::json::DecodeError);
}
