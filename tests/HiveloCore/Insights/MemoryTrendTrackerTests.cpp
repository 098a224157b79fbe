/*
 * Drives MemoryTrendTracker through scripted record calls and checks the trend it reports for each
 * group. It covers when a call adds a sample (once the spacing given to the constructor has passed
 * since that group's newest sample), how the session delta, peak, observation span and growth are
 * derived, and when the leak flag turns on. Times are seconds after a fixed reference point and
 * sizes are multiples of M, so each expected figure can be worked out by hand. Each test builds
 * its own tracker, so no state is shared between tests.
 */
#include "HiveloCore/Insights/MemoryTrendTracker.h"

#include <gtest/gtest.h>

#include <chrono>
#include <optional>
#include <string>
#include <vector>

using namespace hivelo;
using platform::dates::TimePoint;

namespace {

// Offsets every test time from one fixed reference instant, so only the differences between calls
// matter; at(10) is 10 s after at(0).
TimePoint at(double seconds) { return platform::dates::fromReferenceSeconds(800'000'000 + seconds); }

// Builds a one-group snapshot whose display name repeats the id; resident bytes default to 0, so
// most tests measure the footprint alone.
AppMemoryGroup group(std::string id, std::int64_t footprintBytes, std::int64_t residentBytes = 0) {
    AppMemoryGroup g;
    g.id = std::move(id);
    g.displayName = g.id;
    g.totalFootprintBytes = footprintBytes;
    g.totalResidentBytes = residentBytes;
    return g;
}

// One scripted record call: seconds after the reference instant, and the group's byte total at
// that moment.
struct Call {
    double seconds;
    std::int64_t bytes;
};

// `count` calls `spacing` seconds apart, each `step` bytes above the one before.
std::vector<Call> staircase(int count, std::int64_t start, std::int64_t step, double spacing = 10) {
    std::vector<Call> calls;
    // Example: staircase(3, 500 * M, 20 * M) gives 500 * M at 0 s, 520 * M at 10 s and 540 * M at
    // 20 s.
    for (int i = 0; i < count; ++i) calls.push_back({i * spacing, start + i * step});
    return calls;
}

// Calls 10 s apart whose values take the given steps from `start`.
std::vector<Call> steps(std::int64_t start, const std::vector<std::int64_t>& deltas) {
    std::vector<Call> calls{{0, start}};
    // Each delta is added to the previous call's bytes, so steps(500 * M, {0, 50 * M}) gives 500 *
    // M, 500 * M and 550 * M at 0, 10 and 20 s.
    for (auto d : deltas) calls.push_back({calls.back().seconds + 10, calls.back().bytes + d});
    return calls;
}

AppMemoryTrend replay(MemoryTrendTracker& tracker, const std::vector<Call>& calls) {
    AppMemoryTrend last;
    // Each call records a snapshot holding only the group "app", and only the trend from the last
    // call is kept.
    for (const auto& call : calls) last = tracker.record({group("app", call.bytes)}, at(call.seconds)).at("app");
    return last;
}

// A decimal million, not 2^20, so 20 * M reads as 20,000,000 bytes.
constexpr std::int64_t M = 1'000'000;

}  // namespace

TEST(MemoryTrendTracker, FirstCallAndCallsInsideTheSpacing) {
    MemoryTrendTracker tracker(10);
    auto first = tracker.record({group("app", 400 * M)}, at(0));
    ASSERT_EQ(first.size(), 1u);
    // With a single sample there is no span, so every figure but the peak is zero and the current
    // value is the peak.
    EXPECT_EQ(first.at("app"), AppMemoryTrend("app", 0, 400 * M, 0, 0, false));
    ASSERT_EQ(tracker.sampleHistory("app"), std::vector<AppMemorySamplePoint>{AppMemorySamplePoint(at(0), 400 * M)});

    // 5 s later: no sample, so still no span, but the peak follows the higher value.
    auto second = tracker.record({group("app", 700 * M)}, at(5)).at("app");
    EXPECT_EQ(second, AppMemoryTrend("app", 0, 700 * M, 0, 0, false));
    EXPECT_EQ(tracker.sampleHistory("app").size(), 1u);

    // The peak seen between samples is kept once memory drops again.
    auto third = tracker.record({group("app", 300 * M)}, at(10)).at("app");
    EXPECT_EQ(third.sessionPeakBytes, 700 * M);
    // The delta is the current 300 * M minus the first sample's 400 * M, even though a peak of 700
    // * M came in between.
    EXPECT_EQ(third.sessionDeltaBytes, -100 * M);
    EXPECT_EQ(tracker.sampleHistory("app").size(), 2u);
}

TEST(MemoryTrendTracker, SamplePointsNeverHoldNegativeBytes) {
    AppMemorySamplePoint point(at(3), -5);
    // Constructing a point clamps -5 to 0, and the point's id is its timestamp.
    EXPECT_EQ(point.bytes, 0);
    EXPECT_EQ(point.id, point.timestamp);

    MemoryTrendTracker tracker(10);
    // No footprint: the resident total counts, and a negative one is stored as 0.
    tracker.record({group("app", 0, -7)}, at(0));
    EXPECT_EQ(tracker.sampleHistory("app").at(0).bytes, 0);
    // Here the footprint is 0 and a positive resident total of 250 * M becomes the stored sample.
    tracker.record({group("other", 0, 250 * M)}, at(0));
    EXPECT_EQ(tracker.sampleHistory("other").at(0).bytes, 250 * M);
}

TEST(MemoryTrendTracker, GrowthNeedsAQuarterMinuteOfSamples) {
    struct Case {
        const char* name;
        std::vector<Call> calls;
        double growth;
        std::int64_t delta;
        double minutes;
    } cases[] = {
        {"two samples 10 s apart", {{0, 100 * M}, {10, 130 * M}}, 0, 30 * M, 10.0 / 60},
        {"three samples span a third of a minute", {{0, 100 * M}, {10, 130 * M}, {20, 160 * M}}, 180 * M, 60 * M,
         20.0 / 60},
        // The delta uses the current value, newer than the newest sample.
        {"current value between samples", {{0, 100 * M}, {10, 130 * M}, {20, 160 * M}, {25, 200 * M}}, 300 * M,
         100 * M, 20.0 / 60},
        {"exactly 15 s", {{0, 100 * M}, {15, 130 * M}}, 120 * M, 30 * M, 0.25},
        {"shrinking memory", {{0, 500 * M}, {10, 450 * M}, {20, 400 * M}, {30, 350 * M}}, -300 * M, -150 * M, 0.5},
    };
    // Growth stays 0 until the samples span at least 15 s; from there it is the session delta over
    // the span of the samples in minutes. For example, 60 * M over 20/60 min gives 180 * M per
    // minute, and the fourth case takes 100 * M over the same 20 s for 300 * M.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        MemoryTrendTracker tracker(10);
        auto trend = replay(tracker, c.calls);
        EXPECT_NEAR(trend.growthBytesPerMinute, c.growth, 1e-3);
        EXPECT_EQ(trend.sessionDeltaBytes, c.delta);
        EXPECT_NEAR(trend.observationMinutes, c.minutes, 1e-9);
        // None of these runs spans the 90 s of samples the leak rule needs.
        EXPECT_FALSE(trend.isSuspectedLeak);
    }
}

TEST(MemoryTrendTracker, LeakRule) {
    struct Case {
        const char* name;
        std::vector<Call> calls;
        bool leak;
        double spacing = 10;
    } cases[] = {
        {"eleven samples 20 MB apart", staircase(11, 500 * M, 20 * M), true},
        {"nine samples span only 80 s", staircase(9, 500 * M, 30 * M), false},
        {"the tenth sample reaches 90 s", staircase(10, 500 * M, 30 * M), true},
        // Last 7 intervals: 4 rises (0.57) against 5 rises (0.71); the rest passes easily.
        {"4 of 7 rising", steps(500 * M, {0, 0, 0, 50 * M, 0, 50 * M, 0, 50 * M, 0, 50 * M}), false},
        {"5 of 7 rising", steps(500 * M, {0, 0, 0, 40 * M, 40 * M, 0, 40 * M, 0, 40 * M, 40 * M}), true},
        {"delta of exactly 150,000,000", steps(500 * M, {0, 0, 0, 30 * M, 30 * M, 30 * M, 30 * M, 30 * M, 0, 0}),
         true},
        {"delta of 149,999,999",
         steps(500 * M, {0, 0, 0, 30 * M, 30 * M, 30 * M, 30 * M, 30 * M - 1, 0, 0}), false},
        // A big early jump passes delta and growth; the window then only climbs by 2 MB steps.
        {"steps of exactly 2,000,000 are no rise",
         steps(100 * M, {400 * M, 0, 2 * M, 2 * M, 2 * M, 2 * M, 2 * M, 2 * M, 2 * M, 2 * M}), false},
        {"steps of 2,000,001 are rises",
         steps(100 * M, {400 * M, 0, 2 * M + 1, 2 * M + 1, 2 * M + 1, 2 * M + 1, 2 * M + 1, 2 * M + 1, 2 * M + 1,
                         2 * M + 1}),
         true},
        // 200 MB over 15 minutes is 13.3 MB per minute.
        {"growth below 15 MB per minute", staircase(11, 500 * M, 20 * M, 90), false, 90},
        {"growth of 20 MB per minute", staircase(11, 500 * M, 20 * M, 60), true, 60},
        {"only two intervals", staircase(3, 500 * M, 100 * M, 60), false, 60},
        {"three intervals", staircase(4, 500 * M, 100 * M, 60), true, 60},
        {"shrinking memory", staircase(20, 2'000 * M, -30 * M), false},
    };
    // Taken together, the cases bound the rule. It needs samples spanning at least 90 s, a session
    // delta of at least 150,000,000 bytes, and growth somewhere between 13.3 and 20 MB per minute.
    // Three intervals pass where two do not. Among the last seven intervals enough must rise,
    // where a rise is a step above 2,000,000 bytes: 5 of 7 passes and 4 of 7 fails.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // In the 60 s and 90 s cases the tracker spacing equals the call spacing, so every call
        // adds a sample.
        MemoryTrendTracker tracker(c.spacing);
        auto trend = replay(tracker, c.calls);
        EXPECT_EQ(trend.isSuspectedLeak, c.leak);
    }
}

// 11 samples 10 s apart span 100 s, about 1.67 min, and the delta is 700 * M - 500 * M = 200 * M.
// Growth is therefore 200 * M / (100/60) = 120 * M per minute, and growthMBPerMinute divides that
// by 1,048,576.
TEST(MemoryTrendTracker, ElevenRisingSamplesGiveTheDocumentedFigures) {
    MemoryTrendTracker tracker(10);
    auto trend = replay(tracker, staircase(11, 500 * M, 20 * M));
    EXPECT_NEAR(trend.observationMinutes, 100.0 / 60, 1e-9);
    EXPECT_EQ(trend.sessionDeltaBytes, 200 * M);
    EXPECT_NEAR(trend.growthBytesPerMinute, 120 * M, 1e-3);
    EXPECT_NEAR(trend.growthMBPerMinute(), 120e6 / 1'048'576, 1e-9);
    EXPECT_EQ(trend.sessionPeakBytes, 700 * M);
    EXPECT_TRUE(trend.isSuspectedLeak);
}

TEST(MemoryTrendTracker, KeepsTheNewestSixtySamples) {
    MemoryTrendTracker tracker(10);
    // 61 samples at 0..600 s hold 100 * M..160 * M; the one at 0 s is dropped, so the oldest kept
    // is the 10 s sample of 101 * M.
    replay(tracker, staircase(61, 100 * M, M));
    auto history = tracker.sampleHistory("app");
    ASSERT_EQ(history.size(), 60u);
    EXPECT_EQ(history.front(), AppMemorySamplePoint(at(10), 101 * M));
    EXPECT_EQ(history.back(), AppMemorySamplePoint(at(600), 160 * M));
}

TEST(MemoryTrendTracker, ClockGoingBackwardsAddsNoSample) {
    MemoryTrendTracker tracker(10);
    tracker.record({group("app", 100 * M)}, at(100));
    tracker.record({group("app", 200 * M)}, at(50));
    EXPECT_EQ(tracker.sampleHistory("app"),
              std::vector<AppMemorySamplePoint>{AppMemorySamplePoint(at(100), 100 * M)});
    // Spacing is judged against the newest sample, not the last call.
    tracker.record({group("app", 200 * M)}, at(110));
    // 110 is exactly 10 s after the newest sample at 100, so it counts; the rejected call at 50
    // did not move that reference point.
    EXPECT_EQ(tracker.sampleHistory("app").size(), 2u);
}

TEST(MemoryTrendTracker, GroupsMissingFromACallLoseTheirHistory) {
    MemoryTrendTracker tracker(10);
    for (double t : {0.0, 10.0, 20.0}) tracker.record({group("a", 100 * M), group("b", 50 * M)}, at(t));
    ASSERT_EQ(tracker.sampleHistory("a").size(), 3u);

    // A call that leaves out "a" drops its samples, and the returned map holds only the groups
    // passed in.
    auto onlyB = tracker.record({group("b", 50 * M)}, at(30));
    EXPECT_EQ(onlyB.size(), 1u);
    EXPECT_TRUE(tracker.sampleHistory("a").empty());
    EXPECT_EQ(tracker.sampleHistory("b").size(), 4u);

    // Back again: a fresh start, and the old peak is gone too.
    auto back = tracker.record({group("a", 80 * M), group("b", 50 * M)}, at(40)).at("a");
    EXPECT_EQ(back, AppMemoryTrend("a", 0, 80 * M, 0, 0, false));
    EXPECT_EQ(tracker.sampleHistory("a").size(), 1u);

    // An empty snapshot clears every group; an id never recorded just gives an empty history.
    EXPECT_TRUE(tracker.record({}, at(50)).empty());
    EXPECT_TRUE(tracker.sampleHistory("a").empty());
    EXPECT_TRUE(tracker.sampleHistory("b").empty());
    EXPECT_TRUE(tracker.sampleHistory("never-seen").empty());
}

TEST(MemoryTrendTracker, EachGroupIsSpacedAgainstItsOwnNewestSample) {
    MemoryTrendTracker tracker(10);
    tracker.record({group("a", M)}, at(0));
    // At 6 s, "a" is only 6 s past its sample at 0 and gets none, while "b" has no sample yet and
    // takes its first.
    tracker.record({group("a", M), group("b", M)}, at(6));
    tracker.record({group("a", M), group("b", M)}, at(12));
    EXPECT_EQ(tracker.sampleHistory("a").size(), 2u);  // 0 and 12
    EXPECT_EQ(tracker.sampleHistory("b").size(), 1u);  // 6 only
}
