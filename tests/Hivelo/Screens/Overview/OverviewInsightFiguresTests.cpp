// The figures of the overview's advice, forensics, local-AI fit and diff cards: thresholds at
// their edges, the tables of words, colours and symbols, and the texts built from pieces.
#include "Hivelo/Screens/Overview/OverviewInsightFigures.h"

#include "QuilKit/Foundation/QuilGlassTokens.h"

#include <gtest/gtest.h>

#include <limits>

namespace {

using namespace hivelo;
using T = quil::QuilGlassTokens;
using L = quil::QuilLanguage;

// The threshold is strict: exactly 150'000'000 bytes shows no chip.
TEST(OverviewInsightFigures, ReclaimableChipStandsOnlyAbove150MB) {
    EXPECT_FALSE(showsReclaimableChip(0));
    EXPECT_FALSE(showsReclaimableChip(150'000'000));
    EXPECT_TRUE(showsReclaimableChip(150'000'001));
}

TEST(OverviewInsightFigures, AdvisorSeverityAndActionTables) {
    // The palette only matters for tips; the other severities map to fixed tokens.
    const auto palette = quil::QuilProductPalette::deepCobalt;
    EXPECT_EQ(advisorSeverityColor(MemoryAdvisorSeverity::healthy, palette), T::success);
    EXPECT_EQ(advisorSeverityColor(MemoryAdvisorSeverity::warning, palette), T::warning);
    EXPECT_EQ(advisorSeverityColor(MemoryAdvisorSeverity::critical, palette), T::danger);
    // A tip follows the configured palette.
    for (auto p : quil::productPalette::allCases())
        EXPECT_EQ(advisorSeverityColor(MemoryAdvisorSeverity::tip, p), quil::accentColor(p));
    EXPECT_EQ(advisorSeveritySymbol(MemoryAdvisorSeverity::critical), "flame.fill");
    EXPECT_EQ(advisorSeveritySymbol(MemoryAdvisorSeverity::tip), "sparkles");

    // none has an empty title in both languages.
    EXPECT_EQ(advisorActionTitle(MemoryAdvisorAction::none, L::en), "");
    EXPECT_EQ(advisorActionTitle(MemoryAdvisorAction::none, L::tr), "");
    EXPECT_EQ(advisorActionTitle(MemoryAdvisorAction::freezeTopIdle, L::tr), "En Ağır 3 Pasifi Dondur");
    EXPECT_EQ(advisorActionTitle(MemoryAdvisorAction::runBalancedOffload, L::en), "Run Balanced Offload");
    EXPECT_EQ(advisorActionTitle(MemoryAdvisorAction::openDiskLab, L::tr), "Disk Alanını İncele");
}

TEST(OverviewInsightFigures, WorkloadButtonTable) {
    using K = HeavyWorkloadActionKind;
    struct Case {
        K kind;
        bool hulvane;
        L language;
        WorkloadButton expected;
    } cases[] = {
        {K::copyCommand, true, L::en, {"Copy Cmd", "doc.on.doc", false}},
        {K::copyCommand, false, L::tr, {"Komutu Kopyala", "doc.on.doc", false}},
        {K::freezeBrowserTabs, false, L::en, {"Freeze Idle Tabs", "snowflake", true}},
        {K::freezeBrowserTabs, false, L::tr, {"Pasif Sekmeleri Dondur", "snowflake", true}},
        {K::openHulvane, true, L::en, {"Hulvane", "shippingbox.fill", false}},
        {K::openHulvane, true, L::tr, {"Hulvane'da Aç", "shippingbox.fill", false}},
        // Without the sibling the button offers the command instead.
        {K::openHulvane, false, L::en, {"Copy Cmd", "doc.on.doc", false}},
        {K::openDiskLab, false, L::en, {"Swap Rescue", "externaldrive.badge.timemachine", false}},
        {K::openDiskLab, false, L::tr, {"Swap Kurtarıcı", "externaldrive.badge.timemachine", false}},
        {K::openAppFreezer, false, L::en, {"Inspect", "snowflake", false}},
        {K::openAppFreezer, false, L::tr, {"İncele", "snowflake", false}},
    };
    // The kind and the flag are printed so that a failing row can be told apart.
    for (const auto& c : cases)
        EXPECT_EQ(workloadButton(c.kind, c.hulvane, c.language), c.expected)
            << rawValue(c.kind) << " hulvane=" << c.hulvane;
}

TEST(OverviewInsightFigures, WorkloadTexts) {
    // English keeps "(s)"; Turkish has no plural form.
    EXPECT_EQ(workloadCountText(3, L::en), "3 ecosystem(s)");
    EXPECT_EQ(workloadCountText(3, L::tr), "3 ekosistem");
    HeavyWorkloadInsight insight("x", "X", "X", 3'200'000'000, 14, "", "", std::nullopt);
    // 3'200'000'000 bytes and 14 processes give decimal GB with two places and a process count.
    EXPECT_EQ(workloadFiguresText(insight), "3.20 GB · 14 proc");
}

TEST(OverviewInsightFigures, CompactCount) {
    // Below 1'000 the count prints as is. 999'999 stays in K as "1000.0K" instead of moving up to
    // M. Billions take two decimals, and the largest uint64 has no larger unit, so it stays in B.
    const std::pair<std::uint64_t, const char*> cases[] = {
        {0, "0"},         {999, "999"},          {1'000, "1.0K"},           {999'999, "1000.0K"},
        {1'000'000, "1.0M"}, {12'345'678, "12.3M"}, {1'234'567'890, "1.23B"},
        {std::numeric_limits<std::uint64_t>::max(), "18446744073.71B"},
    };
    for (const auto& [count, text] : cases) EXPECT_EQ(compactCount(count), text) << count;
}

// Only the ceiling, allocated, in-use and wired figures vary; the other constructor arguments are
// fixed.
UnifiedGPUMemorySnapshot gpu(std::int64_t ceiling, std::int64_t allocated, std::int64_t inUse,
                             std::int64_t wiredMB = 0) {
    return UnifiedGPUMemorySnapshot("GPU", true, ceiling, allocated, inUse, 10, wiredMB);
}

TEST(OverviewInsightFigures, GPUBarSegmentsAndSaturation) {
    struct Case {
        UnifiedGPUMemorySnapshot gpu;
        double width;
        GPUBarSegments expected;
    } cases[] = {
        // 1 % or less draws nothing; 1.1 % of 300 is 3.3 and is drawn 4 wide.
        {gpu(100'000, 1'000, 1'000), 300, {std::nullopt, std::nullopt}},
        {gpu(100'000, 1'100, 1'100), 300, {4.0, 4.0}},
        {gpu(100'000, 50'000, 25'000), 300, {150.0, 75.0}},
        // Above the ceiling the segment fills the bar and no more.
        {gpu(100'000, 150'000, 120'000), 300, {300.0, 300.0}},
        // Without a ceiling there is no segment.
        {gpu(0, 50'000, 25'000), 300, {std::nullopt, std::nullopt}},
    };
    for (const auto& c : cases) {
        const auto segments = gpuBarSegments(c.gpu, c.width);
        // Presence is compared first, so a missing segment fails before it could be dereferenced.
        ASSERT_EQ(segments.allocatedWidth.has_value(), c.expected.allocatedWidth.has_value());
        ASSERT_EQ(segments.inUseWidth.has_value(), c.expected.inUseWidth.has_value());
        if (segments.allocatedWidth) {
            EXPECT_NEAR(*segments.allocatedWidth, *c.expected.allocatedWidth, 1e-9);
        }
        if (segments.inUseWidth) {
            EXPECT_NEAR(*segments.inUseWidth, *c.expected.inUseWidth, 1e-9);
        }
    }
    // In use 820'000 of 1'000'000 (82 %) turns warning, while 819'000 (81.9 %) stays cyan; a zero
    // ceiling also stays cyan.
    EXPECT_EQ(gpuColor(gpu(1'000'000, 0, 820'000)), T::warning);
    EXPECT_EQ(gpuColor(gpu(1'000'000, 0, 819'000)), kOverviewCyan);
    EXPECT_EQ(gpuColor(gpu(0, 0, 0)), kOverviewCyan);
}

TEST(OverviewInsightFigures, GPUCeilingLoadAndDailyWrites) {
    EXPECT_EQ(gpuCeilingRow(gpu(12'000'000'000, 0, 0), L::en),
              (GPUCeilingRow{"GPU Max Working Set", "12.00 GB"}));
    // A wired override of 2,048 MiB replaces the recommended working set.
    EXPECT_EQ(gpuCeilingRow(gpu(12'000'000'000, 0, 0, 2048), L::en), (GPUCeilingRow{"Custom GPU Wired Limit", "2.15 GB"}));
    EXPECT_EQ(gpuCeilingRow(gpu(12'000'000'000, 0, 0, 2048), L::tr).label, "Özel GPU Sabit Limiti");
    // 41.5 rounds up to 42; Turkish puts the percent sign before the number.
    EXPECT_EQ(gpuLoadText(41.5, L::en), "42% load");
    EXPECT_EQ(gpuLoadText(41.5, L::tr), "%42 yük");
    // Zero writes have their own wording. 86'400'000 bytes a day shows as "86.4 MB/d", and a rate
    // of 38.5 rounds to 39.
    EXPECT_EQ(projectedDailyWriteText(0, L::en), "0 B/day (Idle)");
    EXPECT_EQ(projectedDailyWriteText(0, L::tr), "0 B/gün (Sakin)");
    EXPECT_EQ(projectedDailyWriteText(86'400'000, L::en), "86.4 MB/d");
    EXPECT_EQ(culpritChipText("Firefox", 38.5), "Firefox 39/s");
    EXPECT_EQ(ratioText(1), "1.00×");
}

TEST(OverviewInsightFigures, ThrashingSeverityTable) {
    struct Case {
        SwapThrashingSeverity severity;
        quil::QuilColor color;
        const char* symbol;
    } cases[] = {
        {SwapThrashingSeverity::calm, T::success, "shield.lefthalf.filled"},
        {SwapThrashingSeverity::elevated, T::warning, "shield.lefthalf.filled"},
        {SwapThrashingSeverity::thrashing, T::danger, "flame.fill"},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(forensicsSeverityColor(c.severity), c.color);
        EXPECT_EQ(forensicsSeveritySymbol(c.severity), c.symbol);
    }
}

AIModelFitEvaluation evaluation(const char* label, AIModelFitStatus status) {
    // Label and name are both the given label; only the status affects the pill.
    return AIModelFitEvaluation(LocalAIModelTier{label, label, "", 1}, status, 0);
}

TEST(OverviewInsightFigures, BestFitPillNamesTheLargestTierThatFits) {
    using S = AIModelFitStatus;
    const std::vector<AIModelFitEvaluation> mixed = {evaluation("8B", S::fitsNow), evaluation("14B", S::fitsNow),
                                                     evaluation("32B", S::fitsAfterPrep),
                                                     evaluation("70B", S::needsWiredLimitIncrease),
                                                     evaluation("120B+", S::exceedsPhysicalRAM)};
    // The largest tier that fits now or after prep wins. 32B after prep beats 14B now and is shown
    // in cyan; when only fitsNow tiers fit, the pill uses success and other wording.
    EXPECT_EQ(bestFitPill(mixed, L::en), (BestFitPill{"Up to 32B", kOverviewCyan}));
    EXPECT_EQ(bestFitPill(mixed, L::tr), (BestFitPill{"32B Sığar", kOverviewCyan}));
    const std::vector<AIModelFitEvaluation> nowOnly = {evaluation("8B", S::fitsNow),
                                                       evaluation("14B", S::exceedsPhysicalRAM)};
    EXPECT_EQ(bestFitPill(nowOnly, L::en), (BestFitPill{"Fits 8B", T::success}));
    EXPECT_EQ(bestFitPill(nowOnly, L::tr), (BestFitPill{"8B Hazır", T::success}));
    // A list with no fitting tier, or an empty list, gives no pill.
    EXPECT_FALSE(bestFitPill({evaluation("70B", S::needsWiredLimitIncrease)}, L::en));
    EXPECT_FALSE(bestFitPill({}, L::en));
}

TEST(OverviewInsightFigures, FitStatusTable) {
    using S = AIModelFitStatus;
    EXPECT_EQ(fitStatusColor(S::fitsNow), T::success);
    EXPECT_EQ(fitStatusColor(S::needsWiredLimitIncrease), kOverviewViolet);
    EXPECT_EQ(fitStatusColor(S::exceedsPhysicalRAM), T::textMuted);
    EXPECT_EQ(fitStatusBadge(S::fitsAfterPrep, L::en), "Ready After Prep");
    EXPECT_EQ(fitStatusBadge(S::needsWiredLimitIncrease, L::tr), "GPU Limiti Gerekir");
    EXPECT_EQ(fitStatusBadge(S::exceedsPhysicalRAM, L::tr), "RAM Yetersiz");
}

TEST(OverviewInsightFigures, PrepIsHighlightedFrom300MB) {
    UnifiedMemoryFitReport report;
    report.reclaimableIdleAppsBytes = 200'000'000;
    report.reclaimableBrowserTabsBytes = 100'000'000;
    // 200'000'000 + 100'000'000 is exactly 300'000'000 and turns the button on; one byte less does
    // not.
    EXPECT_TRUE(prepButtonIsActive(report));
    report.reclaimableBrowserTabsBytes = 99'999'999;
    EXPECT_FALSE(prepButtonIsActive(report));
    // Saturating sum: huge figures never wrap round to "nothing to reclaim".
    report.reclaimableIdleAppsBytes = std::numeric_limits<std::int64_t>::max();
    report.reclaimableBrowserTabsBytes = std::numeric_limits<std::int64_t>::max();
    EXPECT_TRUE(prepButtonIsActive(report));
}

TEST(OverviewInsightFigures, DiffChipColoursAndStatusLine) {
    // Deltas of ±25'000'000 are neutral. One byte more is danger for growth and success for
    // shrinkage.
    const std::pair<std::int64_t, quil::QuilColor> chips[] = {
        {25'000'000, T::textPrimary}, {-25'000'000, T::textPrimary}, {0, T::textPrimary},
        {25'000'001, T::danger},      {-25'000'001, T::success},
    };
    for (const auto& [delta, color] : chips) EXPECT_EQ(diffChipColor(delta), color) << delta;

    MemoryDiffReport report;
    report.newAppsCount = 2;
    report.exitedAppsCount = 1;
    report.elapsedSeconds = 0;
    // Zero elapsed prints "00:00"; 3'725 s is 1 h 2 min 5 s, printed as "1:02:05".
    EXPECT_EQ(diffStatusLine(report, L::en), "Elapsed 00:00 · +2 new / -1 closed");
    report.elapsedSeconds = 3'725;
    EXPECT_EQ(diffStatusLine(report, L::tr), "Süre 1:02:05 · +2 yeni / -1 kapandı");
}

}  // namespace
