/*
 * Tests check the exact Markdown that makeMarkdownReport renders from a MemoryDiffReport, in
 * English and Turkish. The report has a summary of elapsed time and system deltas, a growers table
 * with process counts, and a shrinkers table without them. fullReport is the shared fixture that
 * the cases trim or alter. Other checks cover the fallback to English, the GPU line and the table
 * sections that drop out when empty, the escaping of table-breaking characters in names, and the
 * most negative delta.
 */
#include "HiveloCore/Insights/MemorySnapshotDiffEngine.h"

#include <gtest/gtest.h>

#include <string>

using namespace hivelo;
using quil::QuilLanguage;

namespace {

// Offsets in seconds from a fixed start. at(0) and at(3725) are the baseline and compared times
// printed in the summary.
platform::dates::TimePoint at(double seconds) { return platform::dates::fromReferenceSeconds(800'000'000 + seconds); }

MemoryDiffReport fullReport() {
    // Elapsed 3725 s prints as 1:02:05. Deltas use decimal units: -1'500'000'000 prints as "-1.50
    // GB", 6'000'000 as "+6.0 MB", and zero as "0 B" with no sign. The trailing 1, 1 are the new
    // and exited counts, which the Markdown never prints.
    return MemoryDiffReport(
        at(0), at(3725), 3725, -1'500'000'000, 0, 6'000'000, -250'000'000,
        {AppMemoryDiffRow("n", "Slack | Team\r\nBeta", "org.slack", 0, 9'000'000, 0, 2, true, false),
         AppMemoryDiffRow("c", "Code", std::nullopt, 400'000'000, 406'000'000, 2, 3, false, false)},
        {AppMemoryDiffRow("g", "Gone", std::nullopt, 50'000'000, 0, 1, 0, false, true),
         AppMemoryDiffRow("m", "Mail", std::nullopt, 100'000'000, 95'000'000, 4, 4, false, false)},
        1, 1);
}

}  // namespace

TEST(MemoryDiffReport, FullReportInEnglishAndTurkish) {
    // The name "… | Team\r\nBeta" renders with its pipe escaped and the CRLF collapsed into one
    // space. The new flag appends *(New)*, the exited flag appends *(Exited)*, and Procs shows
    // before→after.
    EXPECT_EQ(MemorySnapshotDiffEngine::makeMarkdownReport(fullReport(), QuilLanguage::en),
              "# Hivelo Memory Snapshot Diff Report\n"
              "\n"
              "- **Baseline:** 2026-05-09T06:13:20Z\n"
              "- **Compared:** 2026-05-09T07:15:25Z (1:02:05)\n"
              "- **Physical RAM Delta:** -1.50 GB\n"
              "- **Compressed Delta:** 0 B\n"
              "- **SSD Swap Delta:** +6.0 MB\n"
              "- **GPU Memory Delta:** -250.0 MB\n"
              "\n"
              "## Top Memory Growers\n"
              "| Application | Before | After | Delta | Procs |\n"
              "|---|---:|---:|---:|---:|\n"
              "| Slack \\| Team Beta *(New)* | 0 B | 9.0 MB | +9.0 MB | 0→2 |\n"
              "| Code | 400.0 MB | 406.0 MB | +6.0 MB | 2→3 |\n"
              "\n"
              "## Top Reclaimed / Shrunk Applications\n"
              "| Application | Before | After | Delta |\n"
              "|---|---:|---:|---:|\n"
              "| Gone *(Exited)* | 50.0 MB | 0 B | -50.0 MB |\n"
              "| Mail | 100.0 MB | 95.0 MB | -5.0 MB |\n");

    EXPECT_EQ(MemorySnapshotDiffEngine::makeMarkdownReport(fullReport(), QuilLanguage::tr),
              "# Hivelo Bellek Farkı (Snapshot Diff) Raporu\n"
              "\n"
              "- **Başlangıç:** 2026-05-09T06:13:20Z\n"
              "- **Karşılaştırma:** 2026-05-09T07:15:25Z (1:02:05)\n"
              "- **Fiziksel RAM Farkı:** -1.50 GB\n"
              "- **Sıkıştırılmış Fark:** 0 B\n"
              "- **SSD Swap Farkı:** +6.0 MB\n"
              "- **GPU Bellek Farkı:** -250.0 MB\n"
              "\n"
              "## En Çok Büyüyen Uygulamalar\n"
              "| Uygulama | Önce | Sonra | Fark | Süreç |\n"
              "|---|---:|---:|---:|---:|\n"
              "| Slack \\| Team Beta *(Yeni)* | 0 B | 9.0 MB | +9.0 MB | 0→2 |\n"
              "| Code | 400.0 MB | 406.0 MB | +6.0 MB | 2→3 |\n"
              "\n"
              "## En Çok Azalan / Serbest Kalan Uygulamalar\n"
              "| Uygulama | Önce | Sonra | Fark |\n"
              "|---|---:|---:|---:|\n"
              "| Gone *(Kapandı)* | 50.0 MB | 0 B | -50.0 MB |\n"
              "| Mail | 100.0 MB | 95.0 MB | -5.0 MB |\n");

    // Every other interface language gets the English document.
    const std::string english = MemorySnapshotDiffEngine::makeMarkdownReport(fullReport(), QuilLanguage::en);
    // Any language other than Turkish produces byte-for-byte the English document.
    for (auto language : {QuilLanguage::de, QuilLanguage::ja, QuilLanguage::az})
        EXPECT_EQ(MemorySnapshotDiffEngine::makeMarkdownReport(fullReport(), language), english);
}

TEST(MemoryDiffReport, EmptyReportAndPartialSections) {
    // 65 s under an hour prints as zero-padded "01:05". A zero GPU delta drops its line, and empty
    // lists drop both sections. The counts 3 and 2 leave no trace in the text.
    MemoryDiffReport empty(at(0), at(65), 65, 0, 0, 0, 0, {}, {}, 3, 2);
    EXPECT_EQ(MemorySnapshotDiffEngine::makeMarkdownReport(empty, QuilLanguage::en),
              "# Hivelo Memory Snapshot Diff Report\n"
              "\n"
              "- **Baseline:** 2026-05-09T06:13:20Z\n"
              "- **Compared:** 2026-05-09T06:14:25Z (01:05)\n"
              "- **Physical RAM Delta:** 0 B\n"
              "- **Compressed Delta:** 0 B\n"
              "- **SSD Swap Delta:** 0 B\n"
              "\n");

    // Growers only: the section's own blank line, then the final newline.
    auto growersOnly = fullReport();
    // Zeroing the GPU delta also checks that the GPU line is left out when a growers table is
    // present.
    growersOnly.topShrinkers.clear();
    growersOnly.gpuInUseDeltaBytes = 0;
    std::string text = MemorySnapshotDiffEngine::makeMarkdownReport(growersOnly, QuilLanguage::en);
    EXPECT_EQ(text.find("GPU Memory Delta"), std::string::npos) << text;
    // With no shrinkers, the growers section still ends with its own blank line, followed by the
    // document's closing newline.
    EXPECT_TRUE(text.ends_with("| Code | 400.0 MB | 406.0 MB | +6.0 MB | 2→3 |\n\n")) << text;

    // Shrinkers only: no growers heading, and the last row closes the document.
    auto shrinkersOnly = fullReport();
    // Without growers, the shrinkers heading follows the summary's blank line directly, and the
    // final row ends the text with a single newline.
    shrinkersOnly.topGrowers.clear();
    text = MemorySnapshotDiffEngine::makeMarkdownReport(shrinkersOnly, QuilLanguage::tr);
    EXPECT_EQ(text.find("Büyüyen"), std::string::npos);
    EXPECT_TRUE(text.ends_with("- **GPU Bellek Farkı:** -250.0 MB\n\n## En Çok Azalan / Serbest Kalan Uygulamalar\n"
                               "| Uygulama | Önce | Sonra | Fark |\n|---|---:|---:|---:|\n"
                               "| Gone *(Kapandı)* | 50.0 MB | 0 B | -50.0 MB |\n"
                               "| Mail | 100.0 MB | 95.0 MB | -5.0 MB |\n"))
        << text;
}

// Each pipe is escaped on its own. \n, a lone \r and the pair \r\n each become one space, and so
// do U+2028, U+2029 and U+0085. Non-ASCII letters pass through unchanged.
TEST(MemoryDiffReport, NamesCannotBreakTheTable) {
    struct Case {
        const char* name;
        const char* cell;
    } cases[] = {
        {"a|b||c", "a\\|b\\|\\|c"},
        {"line\nbreak", "line break"},
        {"cr\rlf\r\nmix", "cr lf mix"},
        {"unicode\u2028line\u2029para\u0085next", "unicode line para next"},
        {"Ağ Geçidi", "Ağ Geçidi"},
    };
    for (const auto& c : cases) {
        MemoryDiffReport report(at(0), at(1), 1, 0, 0, 0, 0,
                                {AppMemoryDiffRow("x", c.name, std::nullopt, 0, 10'000'000, 0, 1, false, false)}, {}, 0,
                                0);
        std::string text = MemorySnapshotDiffEngine::makeMarkdownReport(report, QuilLanguage::en);
        // Searching for "\n| " before the cell shows the escaped name starts its row, not just
        // that it appears somewhere.
        EXPECT_NE(text.find(std::string("\n| ") + c.cell + " | 0 B | 10.0 MB | +10.0 MB | 0→1 |\n"), std::string::npos)
            << text;
    }

    // The smallest delta has no positive twin; it still prints as a magnitude.
    MemoryDiffReport extreme(at(0), at(1), 1, INT64_MIN, 0, 0, 0, {}, {}, 0, 0);
    // INT64_MIN is 9'223'372'036'854'775'808 bytes. Divided by 10^12 that is 9223372.04 TB,
    // printed with a minus sign and no overflow from negating the value.
    EXPECT_NE(MemorySnapshotDiffEngine::makeMarkdownReport(extreme, QuilLanguage::en)
                  .find("- **Physical RAM Delta:** -9223372.04 TB\n"),
              std::string::npos);
}
