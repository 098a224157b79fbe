#pragma once
// Turns the kernel's per-process accounting into ProcessMemoryRows and folds them into one
// AppMemoryGroup per application, with the protection, activity, audio, frozen and idle flags
// that the freezer, the automatic freezer, the budgets and the screens rely on. It only reads:
// it never signals or changes a process.
#include "HiveloCore/Processes/ActiveAudioProcessSet.h"
#include "HiveloCore/Processes/AppMemoryGroup.h"
#include "HiveloCore/Processes/ProcessMemoryRow.h"
#include "HiveloCore/Processes/RunningAppDescriptor.h"
#include "platform/dates.h"

#include <cstdint>
#include <functional>
#include <map>
#include <mutex>
#include <optional>
#include <set>
#include <string>
#include <string_view>
#include <unordered_map>
#include <utility>
#include <vector>

namespace hivelo {

class ProcessMemoryScanner {
public:
    // The size limit both programs scan with.
    static constexpr std::int64_t kDefaultMinimumMemoryBytes = 8'000'000;
    // A previous sample closer than this gives no rates (too little time to divide by).
    static constexpr double kMinimumRateIntervalSeconds = 0.15;
    static constexpr std::size_t kMaximumChildProcesses = 30;
    static constexpr double kBackgroundDiskBytesPerSec = 2'000'000;
    static constexpr double kMinimumCPUGuardPercent = 5;

    // CPU percentages are capped at kCPUPercentLimit, or at 100 per online processor on a
    // machine with more than 16, whose busy processes would otherwise all read the same.
    static constexpr double kCPUPercentLimit = 1600;
    ProcessMemoryScanner();
    explicit ProcessMemoryScanner(int onlineProcessors);

    // One row for every process that is stopped or uses at least `minimumMemoryBytes`, in the
    // kernel's listing order. Rates come from the previous scan's counters; scans of one scanner
    // run one at a time. Never fails.
    std::vector<ProcessMemoryRow> scanProcesses(std::int64_t minimumMemoryBytes, platform::dates::TimePoint now);

    // The sorted application groups of one scan (largest first). Keeps no state.
    static std::vector<AppMemoryGroup> buildAppGroups(
        const std::vector<ProcessMemoryRow>& processes, const std::vector<RunningAppDescriptor>& runningApps,
        const std::set<std::int32_t>& frozenPIDs, const std::map<std::string, std::int64_t>& frozenBaselineByGroup,
        const std::set<std::string>& protectedBundleIDs,
        const std::map<std::string, platform::dates::TimePoint>& lastActiveByGroup,
        const ActiveAudioProcessSet& activeAudio, double highCPUGuardThresholdPercent, platform::dates::TimePoint now);

    // The path up to and including the first ".app" followed by "/"; none without one.
    static std::optional<std::string> extractOutermostAppBundlePath(std::string_view path);
    // The text after the last "/"; all of it without one; empty when it ends with "/".
    static std::string extractLastPathComponent(std::string_view path);
    // The executable's file name and path, else the kernel's short name with an empty path;
    // both lossy UTF-8, both empty for a process that is gone.
    static std::pair<std::string, std::string> resolveNameAndPath(std::int32_t pid);

    // Look-up tables of the owner resolution.
    struct OwnerTables {
        std::unordered_map<std::int32_t, const RunningAppDescriptor*> appByPID;
        // Applications by their systemd unit: a process in an application's unit belongs to it.
        std::unordered_map<std::string, const RunningAppDescriptor*> appByScope;
        std::unordered_map<std::int32_t, const ProcessMemoryRow*> processByPID;
    };
    // Pointers into the given lists, which must outlive the tables. A repeated pid keeps its
    // first entry; of two applications in one unit, a regular one already indexed stays,
    // otherwise the later one takes its place.
    static OwnerTables makeOwnerTables(const std::vector<ProcessMemoryRow>& processes,
                                       const std::vector<RunningAppDescriptor>& runningApps);

    using ScopeLookup = std::function<std::optional<std::string>(std::int32_t pid)>;
    // The application that owns a row: the one with the row's pid; else the one whose unit the
    // process runs in; else the first of up to four ancestors (followed through the scanned
    // rows) that is an application. None otherwise.
    static const RunningAppDescriptor* resolveOwningApp(const ProcessMemoryRow& row, const OwnerTables& tables,
                                                        const ScopeLookup& scopeOf);

private:
    struct CachedProcMeta {
        std::uint64_t startTime = 0;  // clock ticks since boot: tells a reused pid apart
        std::string name;
        std::string path;
        std::uint64_t seenInScan = 0;
    };
    struct CachedUsageSample {
        std::uint64_t startTime = 0;
        std::uint64_t cpuTimeNs = 0;
        std::optional<std::uint64_t> diskIOBytes;  // none when the kernel would not tell
        std::uint64_t pageIns = 0;
        platform::dates::TimePoint sampledAt{};
        std::uint64_t seenInScan = 0;
    };

    double maximumCPUPercent_;
    std::mutex lock_;  // held through a scan; guards the four below
    std::unordered_map<std::int32_t, CachedProcMeta> metaCache_;
    std::unordered_map<std::int32_t, CachedUsageSample> usageCache_;
    std::vector<std::int32_t> pidScratch_;  // reused between scans, only ever grown
    std::uint64_t scanCount_ = 0;
};

}  // namespace hivelo
