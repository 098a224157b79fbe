#pragma once
// What changed in memory since a chosen moment: a baseline of the system figures and of every
// application group, its comparison with a later sample, and the comparison as Markdown.
#include "HiveloCore/Insights/MemoryBaselineSnapshot.h"
#include "HiveloCore/Insights/MemoryDiffReport.h"
#include "HiveloCore/Memory/VirtualMemorySnapshot.h"
#include "HiveloCore/Processes/AppMemoryGroup.h"
#include "QuilKit/Foundation/QuilLanguage.h"
#include "platform/dates.h"

#include <cstdint>
#include <string>
#include <vector>

namespace hivelo {

// Pure functions of their arguments; callable from any thread.
struct MemorySnapshotDiffEngine {
    MemorySnapshotDiffEngine() = delete;

    // One entry per group id (a later group with the same id wins), effective memory raised to 0.
    static MemoryBaselineSnapshot captureBaseline(const VirtualMemorySnapshot& snapshot,
                                                  const std::vector<AppMemoryGroup>& groups,
                                                  platform::dates::TimePoint now);

    // Rows for the groups whose memory moved by at least `minimumDeltaBytes` (either way), at most
    // `maxRowsPerDirection` growers and as many shrinkers, biggest change first and equal changes
    // by name (localised, ignoring case). New and exited applications are counted whether or not
    // they make a row. A negative row count counts as 0.
    static MemoryDiffReport compare(const MemoryBaselineSnapshot& baseline, const VirtualMemorySnapshot& currentSnapshot,
                                    const std::vector<AppMemoryGroup>& currentGroups, std::int64_t minimumDeltaBytes,
                                    std::int64_t maxRowsPerDirection, platform::dates::TimePoint now);

    // The report as a short Markdown document, Turkish for tr and English otherwise. Names are
    // escaped for the table cells; figures never depend on the process locale.
    static std::string makeMarkdownReport(const MemoryDiffReport& report, quil::QuilLanguage language);
};

}  // namespace hivelo
