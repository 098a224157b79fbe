/*
 * Captures a baseline of system and per-group memory, compares it with a later sample, and renders
 * the result as Markdown in English or Turkish. captureBaseline stores the four system figures and
 * one entry per group id, and compare reads those same fields back. In compare, group entries are
 * matched by id, deltas use saturating subtraction, and rows are filtered by size, split into
 * growers and shrinkers, sorted, then cut to a row limit. makeMarkdownReport only reads the
 * finished report.
 */
#include "HiveloCore/Insights/MemorySnapshotDiffEngine.h"

#include "HiveloCore/Support/SaturatingArithmetic.h"
#include "QuilKit/Foundation/QuilByteFormatter.h"
#include "QuilKit/Foundation/QuilUnicodeText.h"

#include <algorithm>
#include <chrono>
#include <fmt/format.h>
#include <limits>
#include <string_view>
#include <unordered_map>

namespace hivelo {

namespace {

// Missing unified GPU data counts as 0 on both the capture and compare sides, so samples with no
// GPU figures give a 0 delta.
std::int64_t gpuInUseOf(const VirtualMemorySnapshot& snapshot) {
    return snapshot.unifiedGPU ? snapshot.unifiedGPU->inUseSystemBytes : 0;
}

using platform::dates::secondsBetween;

// Rows of equal change by name; stable sorting keeps rows equal under both keys as they came.
template <class ByDelta>
void sortRows(std::vector<AppMemoryDiffRow>& rows, ByDelta byDelta) {
    // Orders by delta through byDelta, then by localizedCaseInsensitiveCompare on the display
    // name; growers pass a > b and shrinkers a < b, so each list puts the largest change first.
    std::stable_sort(rows.begin(), rows.end(), [&](const AppMemoryDiffRow& a, const AppMemoryDiffRow& b) {
        if (a.deltaBytes != b.deltaBytes) return byDelta(a.deltaBytes, b.deltaBytes);
        return quil::unicode::localizedCaseInsensitiveCompare(a.displayName, b.displayName) < 0;
    });
}

std::string bytes(std::int64_t value) { return quil::QuilByteFormatter::format(value); }

// The sign is written here and the formatter only gets the magnitude, so -2048 is formatted as
// 2048 with a leading minus; zero gives the literal "0 B".
std::string signedBytes(std::int64_t value) {
    if (value > 0) return fmt::format("+{}", bytes(value));
    // Negating the minimum int64 value would overflow, so that one value is shown as the magnitude
    // of the maximum, one byte short.
    if (value < 0)
        return fmt::format("-{}", bytes(value == std::numeric_limits<std::int64_t>::min()
                                            ? std::numeric_limits<std::int64_t>::max()
                                            : -value));
    return "0 B";
}

// A name inside a table cell: "|" would end the cell and a line break the row.
std::string tableCell(std::string_view name) {
    std::string out;
    // Escaped pipes can make the output longer and collapsed separators can make it shorter, so
    // the input length is only a first guess.
    out.reserve(name.size());
    for (std::size_t i = 0; i < name.size(); ++i) {
        char c = name[i];
        // A backslash before the pipe keeps it as text inside the cell.
        if (c == '|') {
            out += "\\|";
        } else if (c == '\r') {
            out += ' ';
            // A CR LF pair becomes one space by also consuming the LF, so "a\r\nb" becomes "a b",
            // not "a  b".
            if (i + 1 < name.size() && name[i + 1] == '\n') ++i;
        } else if (c == '\n' || c == '\v' || c == '\f') {
            out += ' ';
        } else if (name.compare(i, 2, "\xC2\x85") == 0) {  // U+0085 next line
            out += ' ';
            // Skips the second byte; the loop's own ++i then moves past the sequence.
            ++i;
        } else if (name.compare(i, 3, "\xE2\x80\xA8") == 0 || name.compare(i, 3, "\xE2\x80\xA9") == 0) {
            out += ' ';  // U+2028 line and U+2029 paragraph separators
            // Skips two bytes, and the loop's ++i covers the third, passing the whole three-byte
            // sequence.
            i += 2;
        } else {
            // Every other byte, including other multi-byte UTF-8 sequences, is copied unchanged.
            out += c;
        }
    }
    return out;
}

}  // namespace

MemoryBaselineSnapshot MemorySnapshotDiffEngine::captureBaseline(const VirtualMemorySnapshot& snapshot,
                                                                 const std::vector<AppMemoryGroup>& groups,
                                                                 platform::dates::TimePoint now) {
    std::map<std::string, BaselineGroupEntry> entries;
    // One entry per group id; if two groups share an id, insert_or_assign keeps the later one.
    for (const auto& group : groups) {
        entries.insert_or_assign(group.id,
                                 BaselineGroupEntry(group.id, group.displayName, group.bundleIdentifier,
                                                    group.effectiveMemoryBytes(),
                                                    static_cast<std::int64_t>(group.processCount())));
    }
    // compare later subtracts these four figures from the same fields of the current sample.
    return MemoryBaselineSnapshot(now, snapshot.usedBytes, snapshot.compressedBytes, snapshot.swapUsedBytes,
                                  gpuInUseOf(snapshot), std::move(entries));
}

MemoryDiffReport MemorySnapshotDiffEngine::compare(const MemoryBaselineSnapshot& baseline,
                                                   const VirtualMemorySnapshot& currentSnapshot,
                                                   const std::vector<AppMemoryGroup>& currentGroups,
                                                   std::int64_t minimumDeltaBytes, std::int64_t maxRowsPerDirection,
                                                   platform::dates::TimePoint now) {
    std::unordered_map<std::string, const AppMemoryGroup*> currentByID;
    currentByID.reserve(currentGroups.size());
    // A repeated id keeps the last group's pointer; the pointers refer into currentGroups, which
    // lives for the whole call.
    for (const auto& group : currentGroups) currentByID[group.id] = &group;

    std::vector<AppMemoryDiffRow> growers, shrinkers;
    std::int64_t newApps = 0, exitedApps = 0;

    // Handles one id seen on either or both sides, a missing side counting as 0 bytes and 0
    // processes; a 300 MB baseline app that is now gone gives -300 MB, isExited, and a shrinker
    // row.
    auto visit = [&](const std::string& id, const BaselineGroupEntry* before, const AppMemoryGroup* after) {
        const std::int64_t beforeBytes = before ? before->memoryBytes : 0;
        const std::int64_t afterBytes = after ? after->effectiveMemoryBytes() : 0;
        const bool isNew = !before && after;
        const bool isExited = before && !after;
        // Counted before the size filter: small newcomers and leavers still count.
        if (isNew) ++newApps;
        if (isExited) ++exitedApps;

        // Saturating subtraction keeps widely apart values from wrapping around.
        const std::int64_t delta = saturatingSubtract(afterBytes, beforeBytes);
        // |delta| < minimum, written so that the magnitude of the smallest delta cannot overflow.
        const bool tooSmall = delta >= 0 ? delta < minimumDeltaBytes
                                         : (minimumDeltaBytes > 0 && delta > -minimumDeltaBytes);
        // With a 10 MB minimum, +9 MB and -9 MB are dropped while +10 MB and -10 MB stay; a
        // minimum of 0 or below keeps every delta here.
        if (tooSmall) return;

        std::optional<std::string> bundleIdentifier =
            after && after->bundleIdentifier ? after->bundleIdentifier : (before ? before->bundleIdentifier : std::nullopt);
        // At least one side is always set, since the first loop passes a baseline entry and the
        // second passes a current group, so before->displayName is safe to read here.
        AppMemoryDiffRow row(id, after ? after->displayName : before->displayName, std::move(bundleIdentifier),
                             beforeBytes, afterBytes, before ? before->processCount : 0,
                             after ? static_cast<std::int64_t>(after->processCount()) : 0, isNew, isExited);
        // A zero delta that passed the size filter lands in neither list.
        if (row.deltaBytes > 0)
            growers.push_back(std::move(row));
        else if (row.deltaBytes < 0)
            shrinkers.push_back(std::move(row));
    };

    // The first pass covers every baseline id, matched or exited; the second adds ids found only
    // now, so each id is visited exactly once.
    for (const auto& [id, entry] : baseline.groupsByID) {
        auto it = currentByID.find(id);
        visit(id, &entry, it == currentByID.end() ? nullptr : it->second);
    }
    // Hash iteration order is unspecified; the sort afterwards fixes the final order except among
    // rows equal in both delta and name.
    for (const auto& [id, group] : currentByID)
        if (!baseline.groupsByID.contains(id)) visit(id, nullptr, group);

    sortRows(growers, [](std::int64_t a, std::int64_t b) { return a > b; });
    sortRows(shrinkers, [](std::int64_t a, std::int64_t b) { return a < b; });
    // A negative limit counts as 0 and empties both lists; a limit of 5 with 8 growers keeps the 5
    // largest.
    const auto limit = static_cast<std::size_t>(std::max<std::int64_t>(maxRowsPerDirection, 0));
    if (growers.size() > limit) growers.resize(limit);
    if (shrinkers.size() > limit) shrinkers.resize(limit);

    // System deltas are current minus baseline, so a positive value means more memory in use now;
    // the elapsed time goes through the report's clamp.
    return MemoryDiffReport(baseline.capturedAt, now, secondsBetween(baseline.capturedAt, now),
                            saturatingSubtract(currentSnapshot.usedBytes, baseline.physicalUsedBytes),
                            saturatingSubtract(currentSnapshot.compressedBytes, baseline.compressedBytes),
                            saturatingSubtract(currentSnapshot.swapUsedBytes, baseline.swapUsedBytes),
                            saturatingSubtract(gpuInUseOf(currentSnapshot), baseline.gpuInUseBytes),
                            std::move(growers), std::move(shrinkers), newApps, exitedApps);
}

std::string MemorySnapshotDiffEngine::makeMarkdownReport(const MemoryDiffReport& report, quil::QuilLanguage language) {
    // Turkish only for QuilLanguage::tr; every other language gets English.
    const bool tr = language == quil::QuilLanguage::tr;
    auto text = [tr](const char* en, const char* turkish) { return std::string(tr ? turkish : en); };

    std::vector<std::string> lines;
    lines.push_back(text("# Hivelo Memory Snapshot Diff Report", "# Hivelo Bellek Farkı (Snapshot Diff) Raporu"));
    lines.emplace_back();
    lines.push_back(text("- **Baseline:** ", "- **Başlangıç:** ") + platform::dates::iso8601(report.baselineTimestamp));
    lines.push_back(text("- **Compared:** ", "- **Karşılaştırma:** ") + platform::dates::iso8601(report.comparedAt) +
                    " (" + quil::QuilByteFormatter::formatDuration(report.elapsedSeconds) + ")");
    lines.push_back(text("- **Physical RAM Delta:** ", "- **Fiziksel RAM Farkı:** ") +
                    signedBytes(report.physicalUsedDeltaBytes));
    lines.push_back(text("- **Compressed Delta:** ", "- **Sıkıştırılmış Fark:** ") +
                    signedBytes(report.compressedDeltaBytes));
    lines.push_back(text("- **SSD Swap Delta:** ", "- **SSD Swap Farkı:** ") + signedBytes(report.swapUsedDeltaBytes));
    // Shown only for a nonzero delta, which hides it when neither sample had GPU figures.
    if (report.gpuInUseDeltaBytes != 0)
        lines.push_back(text("- **GPU Memory Delta:** ", "- **GPU Bellek Farkı:** ") +
                        signedBytes(report.gpuInUseDeltaBytes));
    lines.emplace_back();

    if (!report.topGrowers.empty()) {
        lines.push_back(text("## Top Memory Growers", "## En Çok Büyüyen Uygulamalar"));
        lines.push_back(text("| Application | Before | After | Delta | Procs |", "| Uygulama | Önce | Sonra | Fark | Süreç |"));
        lines.push_back("|---|---:|---:|---:|---:|");
        for (const auto& row : report.topGrowers) {
            // A new app's delta is its whole current size and an exited app's is minus its old
            // size, so each mark is looked for in the table that app would fall into.
            std::string mark = row.isNewApp ? text(" *(New)*", " *(Yeni)*") : std::string();
            // The last column shows the process counts as before→after, for example 3→5.
            lines.push_back(fmt::format("| {}{} | {} | {} | {} | {}→{} |", tableCell(row.displayName), mark,
                                        bytes(row.beforeBytes), bytes(row.afterBytes), signedBytes(row.deltaBytes),
                                        row.beforeProcessCount, row.afterProcessCount));
        }
        // The empty line ends the table in Markdown, so the next heading is not read as a row.
        lines.emplace_back();
    }

    if (!report.topShrinkers.empty()) {
        lines.push_back(text("## Top Reclaimed / Shrunk Applications", "## En Çok Azalan / Serbest Kalan Uygulamalar"));
        lines.push_back(text("| Application | Before | After | Delta |", "| Uygulama | Önce | Sonra | Fark |"));
        lines.push_back("|---|---:|---:|---:|");
        for (const auto& row : report.topShrinkers) {
            std::string mark = row.isExitedApp ? text(" *(Exited)*", " *(Kapandı)*") : std::string();
            lines.push_back(fmt::format("| {}{} | {} | {} | {} |", tableCell(row.displayName), mark,
                                        bytes(row.beforeBytes), bytes(row.afterBytes), signedBytes(row.deltaBytes)));
        }
    }

    std::string document;
    // Lines are joined by single newlines, and the empty entries become blank lines between
    // sections.
    for (std::size_t i = 0; i < lines.size(); ++i) {
        if (i > 0) document += '\n';
        document += lines[i];
    }
    // Ends the document with exactly one trailing newline.
    document += '\n';
    return document;
}

}  // namespace hivelo
