/*
 * Tests feed MemoryAlertMonitor::evaluate a memory snapshot, a list of app groups, a map of growth
 * trends and a clock time, then check which alert events come back. They also check the order, the
 * English and Turkish text, and when a condition that still holds stays silent. AlarmingInputs
 * makes every condition hold at once, and the boundary cases start from calm inputs and turn one
 * condition back on. The monitor keeps its firing times between calls, so each cooldown test
 * drives one monitor through a sequence of times. The last test covers the raw names of the alert
 * kinds and the strict JSON round trip of an event.
 */
#include "HiveloCore/Insights/MemoryAlertMonitor.h"
#include "platform/json.h"
#include "platform/uuid.h"

#include <gtest/gtest.h>

#include <functional>
#include <set>
#include <string>
#include <vector>

using namespace hivelo;
using nlohmann::json;
using platform::dates::TimePoint;

namespace {

// kGB is decimal and sizes RAM and volumes. kMiB is binary and sizes swap and growth rates, which
// the detail text prints in these units: 2 * kMiB shows as "2.0 MB/s".
constexpr std::int64_t kGB = 1'000'000'000;
constexpr double kMiB = 1'048'576;

// Tests speak in seconds from an arbitrary fixed start. The cooldown logic only compares
// differences between these points.
TimePoint at(double seconds) { return platform::dates::fromReferenceSeconds(800'000'000 + seconds); }

// Every group gets the same 2 GB footprint. Only the id, matched against trend-map keys, and the
// display name used in leak titles matter to the assertions.
AppMemoryGroup group(std::string id, std::string displayName) {
    AppMemoryGroup g;
    g.id = std::move(id);
    g.displayName = std::move(displayName);
    g.totalFootprintBytes = 2 * kGB;
    return g;
}

AppMemoryTrend leakTrend(const std::string& id, double growthBytesPerMinute) {
    // The final true sets isSuspectedLeak, which the boundary test switches off per trend.
    // 31'457'280 passed by the fixture is 30 * 1'048'576, so it prints as "+30.0 MB/min".
    return AppMemoryTrend(id, growthBytesPerMinute, 3 * kGB, kGB, 5, true);
}

// Every condition the monitor knows holds at once.
struct AlarmingInputs {
    VirtualMemorySnapshot snapshot;
    std::vector<AppMemoryGroup> groups;
    std::map<std::string, AppMemoryTrend> trends;

    // Used 91.6 of 100 GB rounds to 92% in the pressure detail. Swap of 2 + 30 MiB/s classifies as
    // thrashing. The volume has 5 GB free against a 25 GB reserve, and the boundary cases show 25
    // GB is the limit.
    AlarmingInputs() {
        snapshot.totalPhysicalBytes = 100 * kGB;
        snapshot.usedBytes = 91'600'000'000;  // 91.6 %
        snapshot.pressureLevel = MemoryPressureLevel::critical;
        snapshot.swapInBytesPerSec = 2 * kMiB;
        snapshot.swapOutBytesPerSec = 30 * kMiB;
        snapshot.volumeHeadroom = VolumeSwapHeadroom{"/", 500 * kGB, 5 * kGB, 5 * kGB, 25 * kGB};
        // The group order Beta, quiet, Alpha fixes the order of the leak alerts. proc:quiet grows
        // fastest, but its trend is not flagged as a leak, so it raises nothing.
        groups = {group("com.example.beta", "Beta"), group("proc:quiet", "quiet"), group("com.example.alpha", "Alpha")};
        trends = {{"com.example.alpha", leakTrend("com.example.alpha", 31'457'280)},
                  {"com.example.beta", leakTrend("com.example.beta", 10 * kMiB)},
                  {"proc:quiet", AppMemoryTrend("proc:quiet", 50 * kMiB, kGB, kGB, 5, false)},
                  // A leaking group that is no longer in the scan raises nothing.
                  {"com.example.gone", leakTrend("com.example.gone", 10 * kMiB)}};
    }
};

// Reduces events to their kinds, so tests can compare order without the generated ids and text.
std::vector<MemoryAlertKind> kindsOf(const std::vector<MemoryAlertEvent>& events) {
    std::vector<MemoryAlertKind> kinds;
    for (const auto& e : events) kinds.push_back(e.kind);
    return kinds;
}

}  // namespace

TEST(MemoryAlertMonitor, FirstEvaluationRaisesEveryHoldingConditionInOrder) {
    AlarmingInputs in;
    // Guards the fixture itself: if the swap rates stopped classifying as thrashing, the expected
    // five events would fail for a fixture reason rather than a monitor one.
    ASSERT_EQ(in.snapshot.thrashingSeverity(), SwapThrashingSeverity::thrashing);
    // A cooldown of 300 seconds.
    MemoryAlertMonitor monitor(300);
    auto events = monitor.evaluate(in.snapshot, in.groups, in.trends, at(0));
    // Five events: pressure, thrashing, low SSD space, then one leak each for Beta and Alpha.
    ASSERT_EQ(events.size(), 5u);

    struct Expected {
        MemoryAlertKind kind;
        const char* titleEN;
        const char* titleTR;
        const char* detailEN;
        const char* detailTR;
    } expected[] = {
        {MemoryAlertKind::criticalPressure, "Critical Memory Pressure", "Kritik Bellek Basıncı",
         "RAM at 92% — freeze idle apps or run Active Offload now.",
         "RAM %92 dolu — pasif uygulamaları dondurun veya Aktif Swap Aktarımı çalıştırın."},
        {MemoryAlertKind::swapThrashing, "Active SSD Swap Thrashing", "Aktif SSD Swap Çırpınması",
         "Swap-In 2.0 MB/s · Swap-Out 30.0 MB/s. Freeze heavy idle apps to stop SSD churn.",
         "Swap-In 2.0 MB/sn · Swap-Out 30.0 MB/sn. SSD aşınmasını durdurmak için ağır pasif uygulamaları dondurun."},
        {MemoryAlertKind::lowSSDSwapSpace, "Low SSD Space for Linux Swap", "Linux Swap İçin SSD Alanı Azaldı",
         "Only 5.0 GB free on SSD. Open Swap Space Rescue to clear safe developer caches.",
         "SSD'de yalnızca 5.0 GB boş alan kaldı. Swap Alanı Kurtarıcı ile güvenli önbellekleri temizleyin."},
        // Leaks follow the order of the groups, not of the trends.
        {MemoryAlertKind::suspectedMemoryLeak, "Suspected Memory Leak: Beta", "Bellek Sızıntısı Şüphesi: Beta",
         "Growing at +10.0 MB/min. Inspect subprocesses or freeze/restart the app.",
         "+10.0 MB/dk hızla büyüyor. Alt süreçleri inceleyin veya uygulamayı dondurun/yeniden başlatın."},
        {MemoryAlertKind::suspectedMemoryLeak, "Suspected Memory Leak: Alpha", "Bellek Sızıntısı Şüphesi: Alpha",
         "Growing at +30.0 MB/min. Inspect subprocesses or freeze/restart the app.",
         "+30.0 MB/dk hızla büyüyor. Alt süreçleri inceleyin veya uygulamayı dondurun/yeniden başlatın."},
    };
    std::set<std::string> ids;
    for (std::size_t i = 0; i < events.size(); ++i) {
        SCOPED_TRACE(i);
        const auto& e = events[i];
        EXPECT_EQ(e.kind, expected[i].kind);
        EXPECT_EQ(e.titleEN, expected[i].titleEN);
        EXPECT_EQ(e.titleTR, expected[i].titleTR);
        EXPECT_EQ(e.detailEN, expected[i].detailEN);
        EXPECT_EQ(e.detailTR, expected[i].detailTR);
        // Events carry the evaluation time passed in, not a clock read inside the monitor.
        EXPECT_EQ(e.timestamp, at(0));
        EXPECT_TRUE(platform::isUUIDString(e.id));
        ids.insert(e.id);
    }
    // Five distinct UUIDs show that every event gets a fresh id.
    EXPECT_EQ(ids.size(), 5u);
}

// At 1 and 299 seconds less than 300 have passed, so nothing fires. At exactly 300 the difference
// equals the cooldown and everything fires again, so the limit is inclusive. The call at 600
// repeats this measured from 300.
TEST(MemoryAlertMonitor, LastingConditionsFireOncePerCooldown) {
    AlarmingInputs in;
    MemoryAlertMonitor monitor(300);
    ASSERT_EQ(monitor.evaluate(in.snapshot, in.groups, in.trends, at(0)).size(), 5u);
    EXPECT_TRUE(monitor.evaluate(in.snapshot, in.groups, in.trends, at(1)).empty());
    EXPECT_TRUE(monitor.evaluate(in.snapshot, in.groups, in.trends, at(299)).empty());
    auto again = monitor.evaluate(in.snapshot, in.groups, in.trends, at(300));
    EXPECT_EQ(kindsOf(again), kindsOf(monitor.evaluate(in.snapshot, in.groups, in.trends, at(600))));
    EXPECT_EQ(again.size(), 5u);
}

// The snapshot is default apart from the pressure level, so at most the critical-pressure alert
// can fire. This is why each step expects one event or none.
TEST(MemoryAlertMonitor, CooldownCountsFromTheLastFiring) {
    struct Step {
        double seconds;
        bool critical;  // the condition holds
        bool fires;
    };
    struct Case {
        const char* name;
        double cooldown;
        std::vector<Step> steps;
    } cases[] = {
        {"fires again once the cooldown has run out", 300, {{0, true, true}, {299, true, false}, {300, true, true}}},
        {"a condition that clears and returns stays silent",
         300, {{0, true, true}, {100, false, false}, {200, true, false}, {300, true, true}}},
        // Had the quiet check recorded its time, the last step would still be inside a cooldown.
        {"a quiet check leaves the last firing alone",
         300, {{0, true, true}, {250, false, false}, {300, true, true}, {599, true, false}, {600, true, true}}},
        {"an earlier clock counts as inside the cooldown",
         300, {{1000, true, true}, {500, true, false}, {1299, true, false}, {1300, true, true}}},
        {"zero cooldown fires on every holding check", 0, {{0, true, true}, {0, true, true}, {1, true, true}}},
        {"zero cooldown still ignores an earlier clock", 0, {{10, true, true}, {5, true, false}, {10, true, true}}},
        {"a negative cooldown still ignores an earlier clock", -10, {{10, true, true}, {5, true, false}, {10, true, true}}},
        {"fractional cooldown", 0.5, {{0, true, true}, {0.25, true, false}, {0.5, true, true}}},
    };
    // Each case gets a fresh monitor, so no firing time leaks from one case into the next.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        MemoryAlertMonitor monitor(c.cooldown);
        VirtualMemorySnapshot snapshot;
        for (const auto& step : c.steps) {
            SCOPED_TRACE(step.seconds);
            snapshot.pressureLevel = step.critical ? MemoryPressureLevel::critical : MemoryPressureLevel::normal;
            // Empty groups and trends keep leak alerts out of the count.
            auto events = monitor.evaluate(snapshot, {}, {}, at(step.seconds));
            EXPECT_EQ(events.size(), step.fires ? 1u : 0u);
        }
    }
}

// Trace: at 0 only Beta's leak fires, because the calm snapshot and Alpha's cleared flag raise
// nothing else. At 100, pressure, thrashing, low space and Alpha fire, but Beta is silent because
// only 100 seconds have passed since it fired. At 300 Beta's 300 seconds are up, while the others
// fired at 100 and stay silent.
TEST(MemoryAlertMonitor, EachKeyKeepsItsOwnCooldown) {
    AlarmingInputs in;
    MemoryAlertMonitor monitor(300);
    // A default snapshot raises no snapshot-based alert, so the first call can only produce leak
    // events.
    VirtualMemorySnapshot calm;

    // Only Beta leaks at first; Alpha's leak and the pressure alert come later, inside Beta's cooldown.
    auto onlyBeta = in.trends;
    onlyBeta.at("com.example.alpha").isSuspectedLeak = false;
    EXPECT_EQ(monitor.evaluate(calm, in.groups, onlyBeta, at(0)).size(), 1u);

    auto later = monitor.evaluate(in.snapshot, in.groups, in.trends, at(100));
    ASSERT_EQ(later.size(), 4u);
    EXPECT_EQ(later.back().titleEN, "Suspected Memory Leak: Alpha");
    // Snapshot alerts come first, in the order pressure, thrashing, low space, and the leaks
    // follow them.
    EXPECT_EQ(later[2].kind, MemoryAlertKind::lowSSDSwapSpace);

    auto betaAgain = monitor.evaluate(in.snapshot, in.groups, in.trends, at(300));
    ASSERT_EQ(betaAgain.size(), 1u);
    EXPECT_EQ(betaAgain[0].titleEN, "Suspected Memory Leak: Beta");
}

TEST(MemoryAlertMonitor, ConditionBoundaries) {
    using Change = std::function<void(AlarmingInputs&)>;
    struct Case {
        const char* name;
        Change change;
        std::vector<MemoryAlertKind> kinds;
    };
    // Each case starts from calm inputs (normal pressure, no swap traffic, roomy volume, no
    // leaking trend) and sets the one condition it studies.
    const auto calm = [](AlarmingInputs& in) {
        in.snapshot.pressureLevel = MemoryPressureLevel::normal;
        in.snapshot.swapInBytesPerSec = 0;
        in.snapshot.swapOutBytesPerSec = 0;
        in.snapshot.volumeHeadroom.availableBytes = 200 * kGB;
        for (auto& [id, trend] : in.trends) trend.isSuspectedLeak = false;
    };
    const std::vector<Case> cases = {
        {"calm", [](AlarmingInputs&) {}, {}},
        {"warning pressure", [](AlarmingInputs& in) { in.snapshot.pressureLevel = MemoryPressureLevel::warning; }, {}},
        {"critical pressure",
         [](AlarmingInputs& in) { in.snapshot.pressureLevel = MemoryPressureLevel::critical; },
         {MemoryAlertKind::criticalPressure}},
        {"elevated swap traffic",
         [](AlarmingInputs& in) {
             // 2 + 10 MiB/s and 8'000'000 + 8'000'000 bytes/s sit on either side of the thrashing
             // classification. Warning pressure likewise raises nothing; only critical does.
             in.snapshot.swapInBytesPerSec = 2 * kMiB;
             in.snapshot.swapOutBytesPerSec = 10 * kMiB;
         },
         {}},
        {"thrashing",
         [](AlarmingInputs& in) {
             in.snapshot.swapInBytesPerSec = 8'000'000;
             in.snapshot.swapOutBytesPerSec = 8'000'000;
         },
         {MemoryAlertKind::swapThrashing}},
        {"available equal to the reserve",
         [](AlarmingInputs& in) { in.snapshot.volumeHeadroom.availableBytes = 25 * kGB; }, {}},
        {"one byte under the reserve",
         [](AlarmingInputs& in) { in.snapshot.volumeHeadroom.availableBytes = 25 * kGB - 1; },
         {MemoryAlertKind::lowSSDSwapSpace}},
        {"unreadable volume reports 0", [](AlarmingInputs& in) { in.snapshot.volumeHeadroom.availableBytes = 0; }, {}},
        {"one byte free", [](AlarmingInputs& in) { in.snapshot.volumeHeadroom.availableBytes = 1; },
         {MemoryAlertKind::lowSSDSwapSpace}},
        {"leaking trend", [](AlarmingInputs& in) { in.trends.at("com.example.alpha").isSuspectedLeak = true; },
         {MemoryAlertKind::suspectedMemoryLeak}},
        {"leaking group without trends",
         [](AlarmingInputs& in) { in.trends.clear(); },
         {}},
        {"only a departed group leaks",
         [](AlarmingInputs& in) { in.trends.at("com.example.gone").isSuspectedLeak = true; }, {}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // Fresh inputs and a fresh monitor per case, with calm applied before the single change.
        AlarmingInputs in;
        calm(in);
        c.change(in);
        MemoryAlertMonitor monitor(300);
        EXPECT_EQ(kindsOf(monitor.evaluate(in.snapshot, in.groups, in.trends, at(0))), c.kinds);
    }
}

// 916 of 1000 is 91.6%, which rounds to 92. 2000 of 1000 is clamped to 100. A total of 0 gives 0%
// rather than dividing by zero.
TEST(MemoryAlertMonitor, CriticalPressureDetailRoundsTheUsedShare) {
    struct Case {
        std::int64_t used;
        std::int64_t total;
        const char* en;
        const char* tr;
    } cases[] = {
        {916, 1000, "RAM at 92%", "RAM %92 dolu"},
        {2000, 1000, "RAM at 100%", "RAM %100 dolu"},  // clamped
        {500, 0, "RAM at 0%", "RAM %0 dolu"},          // no physical memory figure
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.en);
        VirtualMemorySnapshot snapshot;
        snapshot.pressureLevel = MemoryPressureLevel::critical;
        snapshot.usedBytes = c.used;
        snapshot.totalPhysicalBytes = c.total;
        MemoryAlertMonitor monitor(300);
        auto events = monitor.evaluate(snapshot, {}, {}, at(0));
        ASSERT_EQ(events.size(), 1u);
        // rfind with start position 0 succeeds only at index 0, so this is a prefix check on the
        // detail text.
        EXPECT_EQ(events[0].detailEN.rfind(c.en, 0), 0u) << events[0].detailEN;
        EXPECT_EQ(events[0].detailTR.rfind(c.tr, 0), 0u) << events[0].detailTR;
    }
}

TEST(MemoryAlertEvent, KindsAndJSONRoundTrip) {
    // This list must follow the order of kAllMemoryAlertKinds, because the loop pairs them by
    // index.
    const char* raws[] = {"criticalPressure", "lowSSDSwapSpace", "suspectedMemoryLeak", "swapThrashing",
                          "appBudgetExceeded"};
    for (std::size_t i = 0; i < kAllMemoryAlertKinds.size(); ++i) {
        EXPECT_EQ(rawValue(kAllMemoryAlertKinds[i]), raws[i]);
        EXPECT_EQ(memoryAlertKindFromJson(json(raws[i])), kAllMemoryAlertKinds[i]);
    }
    // Raw decoding is case-sensitive, and an unknown name yields an empty optional rather than
    // throwing.
    EXPECT_FALSE(memoryAlertKindFromRawValue("CriticalPressure"));

    MemoryAlertEvent event(MemoryAlertKind::appBudgetExceeded, at(12.5), "Title", "Başlık", "Detail", "Ayrıntı");
    // Equality includes the generated id, so two events built from identical fields still differ.
    EXPECT_NE(event, MemoryAlertEvent(MemoryAlertKind::appBudgetExceeded, at(12.5), "Title", "Başlık", "Detail",
                                      "Ayrıntı"));  // each event has its own id
    for (auto style : {JSONDateStyle::secondsSince2001, JSONDateStyle::iso8601}) {
        json encoded = event.toJson(style);
        EXPECT_EQ(encoded["kind"], "appBudgetExceeded");
        // The event encodes to exactly seven keys, whichever date style is used.
        EXPECT_EQ(encoded.size(), 7u);
        auto decoded = MemoryAlertEvent::fromJson(json::parse(encoded.dump()), style);
        // Whole-event equality, timestamp included, is asserted only for the seconds style. For
        // the ISO style with a 12.5-second time, only the id and the text are checked.
        if (style == JSONDateStyle::secondsSince2001) {
            EXPECT_EQ(decoded, event);
        }
        EXPECT_EQ(decoded.id, event.id);
        EXPECT_EQ(decoded.detailTR, "Ayrıntı");
    }

    // Encoding and decoding both use the default date style here. An unknown kind, a missing text
    // key and a non-object input must all throw DecodeError.
    json bad = event.toJson();
    bad["kind"] = "somethingElse";
    EXPECT_THROW(MemoryAlertEvent::fromJson(bad), platform::json::DecodeError);
    json missing = event.toJson();
    missing.erase("titleTR");
    EXPECT_THROW(MemoryAlertEvent::fromJson(missing), platform::json::DecodeError);
    EXPECT_THROW(MemoryAlertEvent::fromJson(json::array()), platform::json::DecodeError);
}
