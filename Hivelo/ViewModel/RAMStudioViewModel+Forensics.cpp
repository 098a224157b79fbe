// Making room before heavy work, and looking into one application: the one-click preparation,
// the paging culprits, the inspector's lookups and the Markdown forensics report.
#include "Hivelo/ViewModel/RAMStudioViewModel.h"

#include "HiveloCore/Support/SaturatingArithmetic.h"
#include "QuilKit/Foundation/QuilByteFormatter.h"

#include <fmt/format.h>

#include <algorithm>
#include <cmath>
#include <set>
#include <string>
#include <utility>

namespace hivelo {

namespace {

std::string bytesText(std::int64_t bytes) { return quil::QuilByteFormatter::format(bytes); }

// A name inside the report: a backslash or "|" would change the Markdown around it, and a
// control character (C0, DEL or C1) could break the line or hide text.
std::string markdownName(std::string_view name) {
    // Each byte is kept except the dropped control characters, and a backslash or "|" gets a
    // backslash in front, so a|b becomes a\|b.
    std::string out;
    out.reserve(name.size());
    for (std::size_t i = 0; i < name.size(); ++i) {
        const auto c = static_cast<unsigned char>(name[i]);
        // C0 controls (below 0x20) and DEL are dropped outright, including tab and newline.
        if (c < 0x20 || c == 0x7F) continue;
        // In UTF-8 a C1 control is 0xC2 followed by 0x80–0x9F, and both bytes are skipped; a 0xC2
        // at the very end, or one followed by any other byte, is copied.
        if (c == 0xC2 && i + 1 < name.size()) {
            const auto next = static_cast<unsigned char>(name[i + 1]);
            if (next >= 0x80 && next <= 0x9F) {
                ++i;
                continue;
            }
        }
        if (c == '\\' || c == '|') out += '\\';
        out += static_cast<char>(c);
    }
    return out;
}

// A count with its thousands grouped as the report's language writes them ("1,234,567"; Turkish
// "1.234.567"), never as the process locale happens to.
std::string groupedCount(std::uint64_t value, quil::QuilLanguage language) {
    // A separator goes before a digit whenever the digits left, counting that one, are a multiple
    // of three, and never before the first digit. For 1234567, with seven digits, separators land
    // before the second and fifth digits, giving 1,234,567.
    const char separator = language == quil::QuilLanguage::tr ? '.' : ',';
    const std::string digits = std::to_string(value);
    std::string out;
    for (std::size_t i = 0; i < digits.size(); ++i) {
        if (i > 0 && (digits.size() - i) % 3 == 0) out += separator;
        out += digits[i];
    }
    return out;
}

// "%.1f" of a value that may not be finite (a rate of an unreadable sample).
std::string oneDecimal(double value) { return fmt::format("{:.1f}", value); }

}  // namespace

// MARK: Heavy-workload preparation

void RAMStudioViewModel::prepareForHeavyWorkload() {
    // Candidates are the groups eligible for automatic offload, in appGroups_ order.
    RAMStudioServices& s = *services_;
    std::vector<AppMemoryGroup> candidates;
    std::set<std::string> candidateIDs;
    for (const auto& group : appGroups_) {
        if (!group.isEligibleForAutoOffload()) continue;
        candidates.push_back(group);
        candidateIDs.insert(group.id);
    }

    int apps = 0;
    int tabs = 0;
    std::int64_t freed = 0;
    // At most kPrepMaxApps candidates are tried, and a later candidate is not tried even when
    // earlier ones failed or signaled nothing.
    for (std::size_t i = 0; i < candidates.size() && i < kPrepMaxApps; ++i) {
        try {
            const FreezeOperationSummary summary = s.freezeService->freezeGroup(candidates[i]);
            // A group whose freeze signals no pid is neither counted nor added to the freed total.
            if (summary.signaledPIDs.empty()) continue;
            ++apps;
            freed = saturatingAdd(freed, summary.estimatedMemoryBytes);
        } catch (const ProcessFreezeError&) {
            // An application that cannot be frozen is simply not counted.
        }
    }
    // Browsers that were candidates are left whole, also those beyond the first ten.
    for (const auto& group : appGroups_) {
        if (!group.isBrowserApp() || candidateIDs.contains(group.id)) continue;
        // Each remaining browser offers its idle renderers of at least kPrepRendererMinimumBytes,
        // given activeAudio_; each one is frozen by pid and counted as a tab.
        for (const auto& row : group.freezableIdleBrowserRendererProcesses(kPrepRendererMinimumBytes, activeAudio_)) {
            try {
                s.freezeService->freezePID(row.pid, row.name, group.id, group.bundleIdentifier, row.effectiveMemoryBytes());
                ++tabs;
                // The freed bytes here are the row's own effective memory, not an estimate from
                // the freeze service.
                freed = saturatingAdd(freed, row.effectiveMemoryBytes());
            } catch (const ProcessFreezeError&) {
            }
        }
    }
    // Records are read again even when nothing was frozen.
    reloadFrozenRecords();

    // When nothing was frozen the clean toast is shown, and there is neither a log line nor a
    // refresh.
    if (apps == 0 && tabs == 0) {
        showToast(t("The system is already clean — no heavy idle apps or browser tabs needed freezing",
                    "Sistem zaten temiz — dondurulması gereken ağır pasif uygulama veya sekme yok"),
                  false);
        return;
    }
    const std::string a = std::to_string(apps);
    const std::string n = std::to_string(tabs);
    const std::string bytes = bytesText(freed);
    log("prep", "Heavy Workload Prep froze " + a + " app(s) and " + n + " browser tab(s) (" + bytes + ")");
    showToast(t("Prepared for heavy work: froze " + a + " app(s) & " + n + " idle tab(s) (" + bytes + ")",
                "Ağır oturuma hazır: " + a + " uygulama & " + n + " pasif sekme donduruldu (" + bytes + ")"),
              false);
    refreshNow();
}

// MARK: Forensics card and inspector

std::vector<AppMemoryGroup> RAMStudioViewModel::topPagingCulprits() const {
    std::vector<AppMemoryGroup> culprits;
    for (const auto& group : appGroups_)
        if (group.pageInsPerSec >= kPagingCulpritMinimumRate) culprits.push_back(group);
    // Rates within half a page per second of each other count as equal, so memory decides.
    std::stable_sort(culprits.begin(), culprits.end(), [](const AppMemoryGroup& a, const AppMemoryGroup& b) {
        if (std::abs(a.pageInsPerSec - b.pageInsPerSec) > kPagingCulpritRateTolerance)
            return a.pageInsPerSec > b.pageInsPerSec;
        return a.effectiveMemoryBytes() > b.effectiveMemoryBytes();
    });
    // Only the first kPagingCulpritLimit after sorting are returned.
    if (culprits.size() > kPagingCulpritLimit) culprits.resize(kPagingCulpritLimit);
    return culprits;
}

std::int64_t RAMStudioViewModel::totalNeuralFootprintBytes() const {
    std::int64_t total = 0;
    // The sum saturates, so an overflowing total stops at the largest int64.
    for (const auto& group : appGroups_) total = saturatingAdd(total, group.totalNeuralFootprintBytes);
    return total;
}

std::optional<AppMemoryGroup> RAMStudioViewModel::inspectedGroup() const {
    // The result is a copy of the group with the stored id, taken from the current appGroups_; it
    // is nullopt when no id is set or that group is no longer listed.
    if (!inspectedGroupID_) return std::nullopt;
    for (const auto& group : appGroups_)
        if (group.id == *inspectedGroupID_) return group;
    return std::nullopt;
}

void RAMStudioViewModel::inspectAppGroup(const AppMemoryGroup& group) { setInspectedGroupID(group.id); }

void RAMStudioViewModel::closeAppInspector() { setInspectedGroupID(std::nullopt); }

std::vector<AppMemorySamplePoint> RAMStudioViewModel::sampleHistory(const std::string& groupID) const {
    return services_->trendTracker->sampleHistory(groupID);
}

// MARK: Forensics report

std::string RAMStudioViewModel::makeAppForensicsMarkdown(const AppMemoryGroup& group) const {
    // Only the footprint, peak, growth and child-section labels follow the language; the other
    // labels and the table header are the same in both.
    const quil::QuilLanguage language = language_;
    const bool turkish = language == quil::QuilLanguage::tr;
    const auto trend = appTrends_.find(group.id);
    const std::string footprintLabel = turkish ? "Fiziksel RAM (Footprint)" : "Physical Footprint";
    const std::string peakLabel = turkish ? "Yaşam Boyu Zirve" : "Lifetime Peak";
    const std::string growthLabel = turkish ? "Büyüme Eğilimi" : "Growth Trend";
    const std::string childHeading = turkish ? "## Alt Süreçler (" : "## Child Processes (";

    std::vector<std::string> lines;
    // Every name that comes from a process passes through markdownName before it enters the text.
    lines.push_back("# Hivelo \u2014 " + markdownName(group.displayName));
    lines.emplace_back();
    if (group.bundleIdentifier) lines.push_back("- **Bundle ID:** `" + markdownName(*group.bundleIdentifier) + "`");
    lines.push_back("- **" + footprintLabel + ":** " + bytesText(group.effectiveMemoryBytes()));
    lines.push_back("- **RSS:** " + bytesText(group.totalResidentBytes));
    lines.push_back("- **" + peakLabel + ":** " + bytesText(group.peakFootprintBytes));
    // The wired and NPU lines appear only for one byte or more.
    if (group.totalWiredBytes >= 1) lines.push_back("- **Wired (Swap Edilemez):** " + bytesText(group.totalWiredBytes));
    if (group.totalNeuralFootprintBytes >= 1)
        lines.push_back("- **NPU:** " + bytesText(group.totalNeuralFootprintBytes));
    // Rates get one decimal, and the lifetime page-in count is grouped in the report's language.
    lines.push_back("- **CPU:** " + oneDecimal(group.cpuPercent) + "% · **Page-In:** " + oneDecimal(group.pageInsPerSec) +
                    "/s (" + groupedCount(group.pageInsTotal, language) + " total)");
    if (trend != appTrends_.end()) {
        // Growth per minute is divided by 1,048,576 and printed with its sign: 3,145,728 bytes a
        // minute gives +3.0 MB/min, and a shrink of half that gives -1.5.
        lines.push_back("- **" + growthLabel + ":** " +
                        fmt::format("{:+.1f}", trend->second.growthBytesPerMinute / 1'048'576.0) + " MB/min" +
                        (trend->second.isSuspectedLeak ? " (SUSPECTED LEAK)" : ""));
    }
    lines.emplace_back();
    // The heading counts every child, while the table shows at most kForensicsChildRowLimit rows,
    // in childProcesses order.
    lines.push_back(childHeading + std::to_string(group.childProcesses.size()) + ")");
    lines.emplace_back("| PID | Name | Footprint | Peak | Wired | CPU | Page-In/s |");
    lines.emplace_back("|---:|---|---:|---:|---:|---:|---:|");
    for (std::size_t i = 0; i < group.childProcesses.size() && i < kForensicsChildRowLimit; ++i) {
        const ProcessMemoryRow& row = group.childProcesses[i];
        lines.push_back(fmt::format("| {} | {} | {} | {} | {} | {}% | {} |", row.pid, markdownName(row.name),
                                    bytesText(row.effectiveMemoryBytes()), bytesText(row.lifetimePeakBytes),
                                    bytesText(row.wiredBytes), oneDecimal(row.cpuPercent), oneDecimal(row.pageInsPerSec)));
    }

    std::string text;
    // Each line ends with a newline, including the last and the empty ones, and the empty entries
    // become blank lines between blocks.
    for (const auto& line : lines) {
        text += line;
        text += '\n';
    }
    return text;
}

void RAMStudioViewModel::copyAppForensicsMarkdown(const AppMemoryGroup& group) {
    // If the copy fails, nothing is logged or shown.
    if (!copyToPasteboard(makeAppForensicsMarkdown(group))) return;
    // The log line holds the display name as it is, without markdownName.
    log("forensics", "Copied Deep Memory Forensics Markdown for " + group.displayName);
    showToast(t("Copied " + group.displayName + " forensics report to clipboard",
                group.displayName + " bellek analiz raporu panoya kopyalandı"),
              false);
}

}  // namespace hivelo
