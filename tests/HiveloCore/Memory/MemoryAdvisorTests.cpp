/*
 * Checks MemoryAdvisorSummary::evaluate, which turns a VirtualMemorySnapshot and a list of
 * application groups into a severity, an action, English and Turkish titles and details, and a
 * count of reclaimable bytes. The small Group struct satisfies the MemoryAdvisorGroup concept.
 * snapshot() builds a 100 GB machine at a chosen pressure level and used share, and thrash()
 * raises both swap rates into the thrashing band. The table test walks the rules in their order of
 * precedence. The later tests pin the reclaimable total, how candidates are named, the 2 GB tip
 * threshold, the cap of three candidates and the mapping to raw-value strings.
 */
#include "HiveloCore/Memory/MemoryAdvisorSummary.h"

#include <gtest/gtest.h>

using namespace hivelo;

namespace {

// Decimal gigabyte; with a 100 GB total, each GB of use is one percentage point.
constexpr std::int64_t kGB = 1'000'000'000;

// Stands in for an application group: the advisor reads eligibility, memory and name only.
struct Group {
    std::string displayName;
    std::int64_t bytes = 0;
    bool eligible = true;
    bool isEligibleForAutoOffload() const { return eligible; }
    std::int64_t effectiveMemoryBytes() const { return bytes; }
};
// Fails the build if Group stops matching what evaluate requires of a group type.
static_assert(MemoryAdvisorGroup<Group>);

VirtualMemorySnapshot snapshot(MemoryPressureLevel level, double usedPercent) {
    VirtualMemorySnapshot s;
    s.totalPhysicalBytes = 100 * kGB;
    // usedPercent is in GB of the 100 GB total, so 50 gives 50 GB, which is 50% used.
    s.usedBytes = static_cast<std::int64_t>(usedPercent * static_cast<double>(kGB));
    s.pressureLevel = level;
    // 200 GB is available against a 25 GB reserve, so headroom is never low unless a case lowers
    // availableBytes.
    s.volumeHeadroom = VolumeSwapHeadroom{"/", 500 * kGB, 200 * kGB, 200 * kGB, 25 * kGB};
    return s;
}

void thrash(VirtualMemorySnapshot& s) {
    // 10 MB/s each way is above the 8,000,000 per direction that SwapThrashingSeverity treats as
    // thrashing.
    s.swapInBytesPerSec = 10'000'000;
    s.swapOutBytesPerSec = 10'000'000;
}

// Titles are compared as exact strings, so any change to the advisor's wording must be made here
// too.
const std::string kHighPressureTitle = "High Memory Pressure — Offload Recommended";
const std::string kThrashingTitle = "Active Swap Thrashing Detected";
const std::string kFreezeTitle = "Active Swap Heavy — Freeze Idle Apps";
const std::string kTipTitle = "Memory Healthy · Background Headroom Available";
const std::string kBalancedTitle = "Unified Memory & Swap Balanced";

}  // namespace

TEST(MemoryAdvisor, RuleLadder) {
    // 0.5 GB is enough to be a freeze candidate but far below the 2 GB the background tip needs.
    const std::vector<Group> oneIdle{{"Safari", 500'000'000}};
    struct Case {
        const char* name;
        VirtualMemorySnapshot s;
        std::vector<Group> groups;
        MemoryAdvisorSeverity severity;
        MemoryAdvisorAction action;
        std::string titleEN;
    };
    auto lowHeadroomCritical = snapshot(MemoryPressureLevel::critical, 50);
    // 10 GB free is under the 25 GB reserve, so headroom counts as low, and the expected result
    // shows it outranking critical pressure.
    lowHeadroomCritical.volumeHeadroom.availableBytes = 10 * kGB;
    auto zeroHeadroom = snapshot(MemoryPressureLevel::normal, 50);
    // A reading of 0 is taken as no reading, not as an empty volume, so this case falls through to
    // the balanced result.
    zeroHeadroom.volumeHeadroom.availableBytes = 0;
    auto criticalThrashing = snapshot(MemoryPressureLevel::critical, 50);
    thrash(criticalThrashing);
    auto normalThrashing = snapshot(MemoryPressureLevel::normal, 50);
    thrash(normalThrashing);
    auto swapHeavy = snapshot(MemoryPressureLevel::normal, 50);
    // This is one byte above a quarter of the 100 GB physical total. swapQuarter, at exactly 25
    // GB, stays healthy, so the comparison is strict.
    swapHeavy.swapUsedBytes = 25 * kGB + 1;
    auto swapQuarter = snapshot(MemoryPressureLevel::normal, 50);
    swapQuarter.swapUsedBytes = 25 * kGB;
    auto noPhysicalThrashing = snapshot(MemoryPressureLevel::normal, 0);
    // With no physical total, the usage and swap shares cannot be computed, so the 95 GB used and
    // the 90 GB of swap set below trigger nothing. Only thrashing or the pressure level can decide
    // the result.
    noPhysicalThrashing.totalPhysicalBytes = 0;
    noPhysicalThrashing.usedBytes = 95 * kGB;
    thrash(noPhysicalThrashing);
    auto noPhysicalFull = noPhysicalThrashing;
    noPhysicalFull.swapInBytesPerSec = noPhysicalFull.swapOutBytesPerSec = 0;
    noPhysicalFull.swapUsedBytes = 90 * kGB;
    auto noPhysicalWarning = noPhysicalFull;
    noPhysicalWarning.pressureLevel = MemoryPressureLevel::warning;

    Case cases[] = {
        {"low headroom outranks critical pressure", lowHeadroomCritical, oneIdle, MemoryAdvisorSeverity::critical,
         MemoryAdvisorAction::openDiskLab, "SSD Swap Headroom Critically Low"},
        {"headroom reading 0 is not low", zeroHeadroom, {}, MemoryAdvisorSeverity::healthy, MemoryAdvisorAction::none,
         kBalancedTitle},
        {"critical pressure with thrashing keeps the pressure texts", criticalThrashing, {},
         MemoryAdvisorSeverity::critical, MemoryAdvisorAction::runBalancedOffload, kHighPressureTitle},
        {"95% used on normal pressure", snapshot(MemoryPressureLevel::normal, 95), {},
         MemoryAdvisorSeverity::critical, MemoryAdvisorAction::runBalancedOffload, kHighPressureTitle},
        {"90% used exactly", snapshot(MemoryPressureLevel::normal, 90), {}, MemoryAdvisorSeverity::critical,
         MemoryAdvisorAction::runBalancedOffload, kHighPressureTitle},
        {"thrashing at 50% used", normalThrashing, {}, MemoryAdvisorSeverity::critical,
         MemoryAdvisorAction::runBalancedOffload, kThrashingTitle},
        {"warning pressure without candidates is healthy", snapshot(MemoryPressureLevel::warning, 50), {},
         MemoryAdvisorSeverity::healthy, MemoryAdvisorAction::none, kBalancedTitle},
        {"warning pressure with a candidate", snapshot(MemoryPressureLevel::warning, 50), oneIdle,
         MemoryAdvisorSeverity::warning, MemoryAdvisorAction::freezeTopIdle, kFreezeTitle},
        {"swap above a quarter with a candidate", swapHeavy, oneIdle, MemoryAdvisorSeverity::warning,
         MemoryAdvisorAction::freezeTopIdle, kFreezeTitle},
        {"swap of exactly a quarter does not trigger", swapQuarter, oneIdle, MemoryAdvisorSeverity::healthy,
         MemoryAdvisorAction::none, kBalancedTitle},
        {"77% used is below the freeze rule", snapshot(MemoryPressureLevel::normal, 77), oneIdle,
         MemoryAdvisorSeverity::healthy, MemoryAdvisorAction::none, kBalancedTitle},
        {"no physical memory: thrashing alone decides rule 3", noPhysicalThrashing, {},
         MemoryAdvisorSeverity::critical, MemoryAdvisorAction::runBalancedOffload, kThrashingTitle},
        {"no physical memory: usage and swap are not tested", noPhysicalFull, oneIdle, MemoryAdvisorSeverity::healthy,
         MemoryAdvisorAction::none, kBalancedTitle},
        {"no physical memory: warning pressure alone decides rule 4", noPhysicalWarning, oneIdle,
         MemoryAdvisorSeverity::warning, MemoryAdvisorAction::freezeTopIdle, kFreezeTitle},
    };
    // Each case is evaluated on its own; the streamed name identifies which case failed.
    for (const auto& c : cases) {
        auto summary = MemoryAdvisorSummary::evaluate(c.s, c.groups);
        EXPECT_EQ(summary.severity, c.severity) << c.name;
        EXPECT_EQ(summary.action, c.action) << c.name;
        EXPECT_EQ(summary.titleEN, c.titleEN) << c.name;
    }
}

// A critical result still reports the 0.7 GB candidate as reclaimable, while a healthy result with
// the same group reports 0.
TEST(MemoryAdvisor, ReclaimableIsZeroOnlyForTheHealthyResult) {
    const std::vector<Group> groups{{"Safari", 700'000'000}};
    auto critical = MemoryAdvisorSummary::evaluate(snapshot(MemoryPressureLevel::critical, 50), groups);
    EXPECT_EQ(critical.reclaimableCandidateBytes, 700'000'000);
    auto healthy = MemoryAdvisorSummary::evaluate(snapshot(MemoryPressureLevel::normal, 50), groups);
    EXPECT_EQ(healthy.severity, MemoryAdvisorSeverity::healthy);
    EXPECT_EQ(healthy.reclaimableCandidateBytes, 0);
    EXPECT_EQ(healthy.detailEN,
              "No bottleneck detected. Physical RAM headroom and SSD swap capacity are in healthy operating bounds.");
}

TEST(MemoryAdvisor, FreezeTextsNameTheCandidatesInOrder) {
    // The largest group is ineligible and is skipped. The rest are named in list order. At 78%
    // used, the freeze rule fires, while the table shows that 77% does not.
    std::vector<Group> groups{{"Protected", 900'000'000, false}, {"Safari", 400'000'000}, {"Xcode", 300'000'000}};
    auto s = MemoryAdvisorSummary::evaluate(snapshot(MemoryPressureLevel::normal, 78), groups);
    EXPECT_EQ(s.severity, MemoryAdvisorSeverity::warning);
    EXPECT_EQ(s.action, MemoryAdvisorAction::freezeTopIdle);
    EXPECT_EQ(s.titleTR, "Yoğun Swap Kullanımı — Pasif Uygulamaları Dondurun");
    EXPECT_EQ(s.detailEN, "Freezing Safari, Xcode lets Linux compress and page their memory without closing your work.");
    EXPECT_EQ(s.detailTR,
              "Safari, Xcode uygulamalarını dondurmak sekmelerinizi kapatmadan Linux'un fiziksel RAM açmasını "
              "hızlandırır.");
    EXPECT_EQ(s.reclaimableCandidateBytes, 700'000'000);
}

TEST(MemoryAdvisor, BackgroundHeadroomTipNeedsTwoGigabytes) {
    // Swap of exactly a quarter at 60% used avoids the freeze rule, so only the size of the
    // candidates decides between tip and healthy.
    auto quiet = snapshot(MemoryPressureLevel::normal, 60);
    quiet.swapUsedBytes = 25 * kGB;
    // 3 × 0.7 GB = 2.1 GB, which reaches the 2 GB tip threshold; the lighter set below sums to 1.8
    // GB and stays healthy.
    std::vector<Group> heavy{{"A", 700'000'000}, {"B", 700'000'000}, {"C", 700'000'000}};
    auto tip = MemoryAdvisorSummary::evaluate(quiet, heavy);
    EXPECT_EQ(tip.severity, MemoryAdvisorSeverity::tip);
    // The tip still proposes freezing, just with the lower tip severity.
    EXPECT_EQ(tip.action, MemoryAdvisorAction::freezeTopIdle);
    EXPECT_EQ(tip.reclaimableCandidateBytes, 2'100'000'000);
    EXPECT_EQ(tip.titleTR, "Bellek Sağlıklı · Arka Plan Tasarrufu Mümkün");
    EXPECT_EQ(tip.detailEN,
              "Your top 3 background apps hold significant RAM and can be frozen anytime with auto-thaw on click.");
    EXPECT_EQ(tip.detailTR,
              "En ağır 3 arka plan uygulaması belirgin RAM tutuyor; dilediğinizde tek tıkla dondurabilirsiniz.");

    std::vector<Group> lighter{{"A", 600'000'000}, {"B", 600'000'000}, {"C", 600'000'000}};
    auto healthy = MemoryAdvisorSummary::evaluate(quiet, lighter);
    EXPECT_EQ(healthy.severity, MemoryAdvisorSeverity::healthy);
    EXPECT_EQ(healthy.reclaimableCandidateBytes, 0);
}

TEST(MemoryAdvisor, OnlyTheFirstThreeEligibleGroupsCount) {
    // The first three eligible groups in list order are One, Two and Three, 3 GB in all. Four and
    // Five are left out despite being larger, so candidates are not chosen by size.
    std::vector<Group> groups{{"One", 1'000'000'000}, {"Skipped", 9'000'000'000, false}, {"Two", 1'000'000'000},
                              {"Three", 1'000'000'000}, {"Four", 9'000'000'000}, {"Five", 9'000'000'000}};
    auto s = MemoryAdvisorSummary::evaluate(snapshot(MemoryPressureLevel::warning, 50), groups);
    EXPECT_EQ(s.reclaimableCandidateBytes, 3'000'000'000);
    EXPECT_EQ(s.detailEN, "Freezing One, Two, Three lets Linux compress and page their memory without closing your work.");

    // The same groups at normal 50% reach the tip, because 3 GB ≥ 2 GB.
    auto tip = MemoryAdvisorSummary::evaluate(snapshot(MemoryPressureLevel::normal, 50), groups);
    EXPECT_EQ(tip.severity, MemoryAdvisorSeverity::tip);
    EXPECT_NE(tip.detailEN.find("top 3 "), std::string::npos);
}

TEST(MemoryAdvisor, EnumerationRawValues) {
    EXPECT_EQ(rawValue(MemoryAdvisorSeverity::tip), "tip");
    EXPECT_EQ(memoryAdvisorSeverityFromRawValue("critical"), MemoryAdvisorSeverity::critical);
    // Decoding is case-sensitive and gives an empty optional for an unknown string.
    EXPECT_FALSE(memoryAdvisorSeverityFromRawValue("Critical"));
    EXPECT_EQ(rawValue(MemoryAdvisorAction::runBalancedOffload), "runBalancedOffload");
    EXPECT_EQ(memoryAdvisorActionFromRawValue("openDiskLab"), MemoryAdvisorAction::openDiskLab);
    EXPECT_FALSE(memoryAdvisorActionFromRawValue("open"));
}
