/*
 * Reads the process table into memory rows and folds those rows into per-application groups.
 * scanProcesses lists pids and drops kernel threads and small processes of other users. It derives
 * CPU, disk and page-in rates from per-pid usage samples kept between scans, and caches each
 * process's name and path by start time. Both caches are trimmed to what the latest scan stamped,
 * all under lock_. buildAppGroups assigns each row to an owning running app (by pid, scope unit,
 * or up to four ancestors) or else to a group keyed by the row's name. It sums the figures with
 * saturation, sets the guard flags, and returns the groups largest first.
 */
#include "HiveloCore/Processes/ProcessMemoryScanner.h"

#include "HiveloCore/Processes/ProtectedProcesses.h"
#include "HiveloCore/Support/SaturatingArithmetic.h"
#include "QuilKit/Foundation/QuilProcessRunner.h"
#include "QuilKit/Foundation/QuilUnicodeText.h"
#include "platform/os_info.h"
#include "platform/processes.h"
#include "platform/running_apps.h"

#include <algorithm>
#include <chrono>
#include <limits>
#include <numeric>
#include <tuple>
#include <unordered_set>

namespace hivelo {
namespace {

// These are starting capacities only; the row and group vectors grow past them when needed.
constexpr std::size_t kRowReserve = 384;
constexpr std::size_t kGroupReserve = 128;

// Per-second rate of a cumulative counter; 0 when the counter went backwards.
double counterRate(std::uint64_t now, std::uint64_t before, double seconds) {
    // For example, 3e9 ns over 2 s gives 1.5e9 per second. A counter lower than before yields 0
    // rather than a wrapped unsigned difference.
    return now >= before ? static_cast<double>(now - before) / seconds : 0;
}

// Running totals for one group while rows are assigned. members points into the rows passed to
// buildAppGroups, which must outlive the build.
struct GroupAccumulator {
    std::string id;
    std::string displayName;
    std::optional<std::string> bundleID;
    std::optional<std::string> bundlePath;
    std::int32_t leadPID = 0;
    bool isGUIApp = false;
    bool isRegularGUIApp = false;
    bool isFrontmost = false;
    std::vector<std::int32_t> pids;
    std::vector<const ProcessMemoryRow*> members;
    std::int64_t footprint = 0, resident = 0, wired = 0, neural = 0, peakFootprint = 0;
    std::uint64_t pageInsTotal = 0;
    double pageInsPerSec = 0, cpuPercent = 0, diskIOBytesPerSec = 0;
    bool hasProtectedMember = false, anyOwnUser = false, anyFrozenByHivelo = false, anyStopped = false;
};

}  // namespace

// The CPU cap comes from the processor count read at construction.
ProcessMemoryScanner::ProcessMemoryScanner() : ProcessMemoryScanner(platform::onlineProcessorCount()) {}

ProcessMemoryScanner::ProcessMemoryScanner(int onlineProcessors)
    : maximumCPUPercent_(std::max(kCPUPercentLimit, 100.0 * std::max(onlineProcessors, 1))) {}

std::vector<ProcessMemoryRow> ProcessMemoryScanner::scanProcesses(std::int64_t minimumMemoryBytes,
                                                                  platform::dates::TimePoint now) {
    auto& table = platform::processes();
    // One scan at a time: each measures its rates from the one before, and the caches are
    // updated in place, so a process seen in the last scan costs no allocation here.
    std::lock_guard guard(lock_);
    // pidScratch_ is reused as the listing buffer from scan to scan.
    table.listPids(pidScratch_);
    // When no pids are listed, this returns before the scan counter moves and before any cache
    // entry is erased.
    if (pidScratch_.empty()) return {};

    const std::uint32_t selfUid = table.selfUid();
    // Each scan's number stamps the cache entries it touches; the erases at the end keep only
    // entries with this number.
    const std::uint64_t scan = ++scanCount_;
    std::vector<ProcessMemoryRow> rows;
    rows.reserve(kRowReserve);

    // Kernel threads hold no user memory and can never be frozen; other users' processes are
    // judged by their resident size first. Usage is kept for what passes this filter.
    auto passesFirstFilter = [&](const platform::ProcessInfo& info) {
        // Stopped processes and this user's processes always pass and get a usage sample; other
        // users' processes must reach the size limit by resident size.
        return !info.isKernelThread &&
               (info.isStopped || info.uid == selfUid || info.residentBytes >= minimumMemoryBytes);
    };
    auto isRow = [&](const platform::ProcessInfo& info) {
        // Here any nonzero footprint is taken, where effectiveMemoryBytes takes only one above 0.
        const std::int64_t effective = info.physicalFootprintBytes != 0 ? info.physicalFootprintBytes : info.residentBytes;
        return info.isStopped || effective >= minimumMemoryBytes;
    };
    // The disk counters only for the rows: few processes pass the size limit.
    const std::function<bool(const platform::ProcessInfo&)> wantsDiskIO = [&](const platform::ProcessInfo& info) {
        return passesFirstFilter(info) && isRow(info);
    };

    for (const std::int32_t pid : pidScratch_) {
        if (pid < 1) continue;
        auto info = table.readWithDiskIOIf(pid, wantsDiskIO);
        // A process that cannot be read or is filtered out gets no fresh sample, so its cache
        // entry is erased at the end of the scan.
        if (!info || !passesFirstFilter(*info)) continue;
        const bool stopped = info->isStopped;
        const bool ownUser = info->uid == selfUid;

        double cpuPercent = 0, diskRate = 0, pageInRate = 0;
        // For a new pid, try_emplace creates an empty sample; fresh marks it so no rate is derived
        // from it.
        auto [usage, fresh] = usageCache_.try_emplace(pid);
        CachedUsageSample& sample = usage->second;
        // A matching start time shows the pid still names the same process. A reused pid gets zero
        // rates for this scan.
        if (!fresh && sample.startTime == info->startTime) {
            const double seconds = std::chrono::duration<double>(now - sample.sampledAt).count();
            // Samples too close together, or a clock that went back, give no rates rather than
            // dividing by a tiny or negative interval.
            if (seconds > kMinimumRateIntervalSeconds) {
                // CPU nanoseconds per second divided by 1e9, times 100, gives percent. For
                // example, 1.5e9 ns over 1 s gives 150, capped at maximumCPUPercent_.
                cpuPercent = std::min(100.0 * counterRate(info->cpuTimeNs, sample.cpuTimeNs, seconds) / 1e9,
                                      maximumCPUPercent_);
                // Both readings must exist. Disk counters are read only for rows, so a process
                // that has just become a row has no earlier reading.
                if (info->diskIOBytes && sample.diskIOBytes)
                    diskRate = counterRate(*info->diskIOBytes, *sample.diskIOBytes, seconds);
                pageInRate = counterRate(info->pageIns, sample.pageIns, seconds);
            }
        }
        // Stored before the size test, so a process that grows past it has CPU and page-in rates
        // at once (a disk rate from its next scan: only rows have their disk counters read).
        sample = CachedUsageSample{info->startTime, info->cpuTimeNs, info->diskIOBytes, info->pageIns, now, scan};

        // Processes that pass the first filter but are below the size limit keep their sample but
        // make no row.
        if (!isRow(*info)) continue;

        std::string name, path;
        // The cached name and path are reused while the start time matches, and the entry is
        // stamped so the final erase keeps it.
        if (auto meta = metaCache_.find(pid); meta != metaCache_.end() && meta->second.startTime == info->startTime) {
            name = meta->second.name;
            path = meta->second.path;
            meta->second.seenInScan = scan;
        } else {
            std::tie(name, path) = resolveNameAndPath(pid);
            // Only a found name is cached, so a process whose name could not be read is tried
            // again on the next scan.
            if (!name.empty()) metaCache_.insert_or_assign(pid, CachedProcMeta{info->startTime, name, path, scan});
        }
        // A process with no name makes no row, so every returned row has a name.
        if (name.empty()) continue;

        // The neural figure is passed as 0. The row constructor raises negative peak and wired
        // figures to 0 and zeroes bad rates.
        rows.emplace_back(pid, info->ppid, info->uid, std::move(name), std::move(path), info->physicalFootprintBytes,
                          info->residentBytes, info->lifetimePeakBytes, info->wiredBytes, 0, info->pageIns,
                          pageInRate, cpuPercent, diskRate, stopped, ownUser);
    }

    // What this scan did not keep is forgotten: gone, past the filters, or no longer a row.
    std::erase_if(usageCache_, [scan](const auto& entry) { return entry.second.seenInScan != scan; });
    // Meta entries are stamped only for rows, so a process that stops being a row loses its entry
    // and is resolved again if it returns.
    std::erase_if(metaCache_, [scan](const auto& entry) { return entry.second.seenInScan != scan; });
    return rows;
}

std::optional<std::string> ProcessMemoryScanner::extractOutermostAppBundlePath(std::string_view path) {
    // The cut is at the first ".app/", so a nested bundle yields the outermost one. For example,
    // "/A/Foo.app/Contents/B.app/x" gives "/A/Foo.app".
    const auto at = path.find(".app/");
    if (at == std::string_view::npos) return std::nullopt;
    // at + 4 keeps ".app" and drops the slash.
    return std::string(path.substr(0, at + 4));
}

std::string ProcessMemoryScanner::extractLastPathComponent(std::string_view path) {
    const auto slash = path.rfind('/');
    if (slash == std::string_view::npos) return std::string(path);
    // A trailing slash yields an empty name, which resolveNameAndPath replaces with the table's
    // name.
    return std::string(path.substr(slash + 1));
}

std::pair<std::string, std::string> ProcessMemoryScanner::resolveNameAndPath(std::int32_t pid) {
    auto& table = platform::processes();
    std::string path = quil::decodeUTF8Lossy(table.executablePath(pid));
    // The last component of the executable path names the process. The table's name is used when
    // the path is empty or ends in a slash.
    std::string name = path.empty() ? std::string() : extractLastPathComponent(path);
    if (name.empty()) name = quil::decodeUTF8Lossy(table.name(pid));
    return {std::move(name), std::move(path)};
}

ProcessMemoryScanner::OwnerTables ProcessMemoryScanner::makeOwnerTables(
    const std::vector<ProcessMemoryRow>& processes, const std::vector<RunningAppDescriptor>& runningApps) {
    // The tables hold pointers into both input vectors, which must outlive every lookup made
    // through them.
    OwnerTables tables;
    tables.appByPID.reserve(runningApps.size());
    tables.processByPID.reserve(processes.size());
    for (const auto& app : runningApps) {
        // try_emplace keeps the first app listed for a pid.
        tables.appByPID.try_emplace(app.pid, &app);
        if (app.scopeUnit.empty()) continue;
        auto [it, inserted] = tables.appByScope.try_emplace(app.scopeUnit, &app);
        // For a shared scope unit, a later app replaces the stored one only while the stored one
        // is not regular, so the first regular app listed wins.
        if (!inserted && !it->second->isRegularApp) it->second = &app;
    }
    for (const auto& row : processes) tables.processByPID.try_emplace(row.pid, &row);
    return tables;
}

const RunningAppDescriptor* ProcessMemoryScanner::resolveOwningApp(const ProcessMemoryRow& row,
                                                                   const OwnerTables& tables,
                                                                   const ScopeLookup& scopeOf) {
    // Lookup order: the row's own pid, then its scope unit, then its ancestors.
    if (auto it = tables.appByPID.find(row.pid); it != tables.appByPID.end()) return it->second;
    // The scope query runs only when a lookup was given and some app has a scope unit.
    if (scopeOf && !tables.appByScope.empty()) {
        if (auto scope = scopeOf(row.pid)) {
            if (auto it = tables.appByScope.find(*scope); it != tables.appByScope.end()) return it->second;
        }
    }
    // Parent, grandparent, great-grandparent, great-great-grandparent; only through scanned rows.
    std::int32_t current = row.ppid;
    for (int generation = 0; generation < 4; ++generation) {
        // Pids below 2 end the walk before any lookup, so pid 1 never makes a process part of an
        // app.
        if (current < 2) return nullptr;
        if (auto it = tables.appByPID.find(current); it != tables.appByPID.end()) return it->second;
        auto parent = tables.processByPID.find(current);
        // An ancestor that is not a scanned row (too small or filtered out) ends the walk.
        if (parent == tables.processByPID.end()) return nullptr;
        const std::int32_t next = parent->second->ppid;
        // A row that is its own parent would repeat forever, so it ends the walk.
        if (next == current) return nullptr;
        current = next;
    }
    return nullptr;
}

std::vector<AppMemoryGroup> ProcessMemoryScanner::buildAppGroups(
    const std::vector<ProcessMemoryRow>& processes, const std::vector<RunningAppDescriptor>& runningApps,
    const std::set<std::int32_t>& frozenPIDs, const std::map<std::string, std::int64_t>& frozenBaselineByGroup,
    const std::set<std::string>& protectedBundleIDs,
    const std::map<std::string, platform::dates::TimePoint>& lastActiveByGroup,
    const ActiveAudioProcessSet& activeAudio, double highCPUGuardThresholdPercent, platform::dates::TimePoint now) {
    const OwnerTables tables = makeOwnerTables(processes, runningApps);
    ScopeLookup scopeOf;
    // The scope query is built only when some app has a scope unit; otherwise scopeOf stays empty.
    if (!tables.appByScope.empty())
        scopeOf = [](std::int32_t pid) { return platform::runningApplications().applicationScope(pid); };
    // Read once and passed to every protection check below.
    const OwnProcess self = OwnProcess::current();

    std::vector<GroupAccumulator> accumulators;
    accumulators.reserve(kGroupReserve);
    std::unordered_map<std::string, std::size_t> indexByKey;
    indexByKey.reserve(kGroupReserve);
    std::unordered_set<std::int32_t> seen;
    seen.reserve(processes.size());

    for (const auto& row : processes) {
        if (!seen.insert(row.pid).second) continue;  // a repeated pid counts once
        const RunningAppDescriptor* owner = resolveOwningApp(row, tables, scopeOf);
        // Unowned rows are grouped by name, so same-named processes share a group. For example,
        // two "python3" rows both go to "proc:python3".
        std::string key = owner ? owner->activationKey() : "proc:" + row.name;
        // The next free index is stored for a new key before its accumulator is appended, so the
        // slot and the vector stay aligned.
        auto [slot, inserted] = indexByKey.try_emplace(std::move(key), accumulators.size());
        if (inserted) {
            GroupAccumulator& g = accumulators.emplace_back();
            // The id is copied from the map's key, because the key string was moved into the map.
            g.id = slot->first;
            if (owner) {
                g.displayName = owner->localizedName;
                g.bundleID = owner->bundleIdentifier;
                g.bundlePath = owner->bundlePath;
                g.leadPID = owner->pid;
                g.isGUIApp = true;
                g.isRegularGUIApp = owner->isRegularApp;
                g.isFrontmost = owner->isActive;
            } else {
                // Without an owner, the first row seen leads the group and supplies its name and
                // bundle path.
                g.displayName = row.name;
                g.bundlePath = extractOutermostAppBundlePath(row.executablePath);
                g.leadPID = row.pid;
            }
        }
        GroupAccumulator& g = accumulators[slot->second];
        g.pids.push_back(row.pid);
        g.members.push_back(&row);
        // Saturating sums keep a group's totals from overflowing.
        g.footprint = saturatingAdd(g.footprint, row.physicalFootprintBytes);
        g.resident = saturatingAdd(g.resident, row.residentBytes);
        g.wired = saturatingAdd(g.wired, row.wiredBytes);
        g.neural = saturatingAdd(g.neural, row.neuralFootprintBytes);
        // Each member's peak counts at least its current effective size.
        g.peakFootprint = saturatingAdd(g.peakFootprint, std::max(row.lifetimePeakBytes, row.effectiveMemoryBytes()));
        g.pageInsTotal = saturatingAdd(g.pageInsTotal, row.pageInsTotal);
        // Rates are plain double sums across members.
        g.pageInsPerSec += row.pageInsPerSec;
        g.cpuPercent += row.cpuPercent;
        g.diskIOBytesPerSec += row.diskIOBytesPerSec;
        g.anyOwnUser = g.anyOwnUser || row.isOwnUser;
        g.anyFrozenByHivelo = g.anyFrozenByHivelo || frozenPIDs.contains(row.pid);
        g.anyStopped = g.anyStopped || row.isStopped;
        // Once one member is found protected, the check is skipped for the remaining members.
        if (!g.hasProtectedMember)
            g.hasProtectedMember =
                isProtectedProcess(row.pid, row.name, owner ? owner->bundleIdentifier : std::nullopt,
                                   row.executablePath, owner && owner->isRegularApp, row.isOwnUser, self);
    }

    // A threshold below the floor (or not a number) counts as the floor.
    const double cpuGuard =
        highCPUGuardThresholdPercent >= kMinimumCPUGuardPercent ? highCPUGuardThresholdPercent : kMinimumCPUGuardPercent;

    std::vector<AppMemoryGroup> groups;
    groups.reserve(accumulators.size());
    for (auto& g : accumulators) {
        // Only a group with a bundle identifier can be whitelisted.
        const bool isWhitelisted = g.bundleID && protectedBundleIDs.contains(*g.bundleID);
        const bool isPlayingAudio = activeAudio.isPlayingAudio(g.pids, g.bundleID);
        const bool isUsingMicrophone = activeAudio.isUsingMicrophone(g.pids);
        bool isActiveBackgroundWork = false;
        double idleSeconds = 0;
        // The frontmost group is never background work and its idle time stays 0.
        if (!g.isFrontmost) {
            // For example, a group summing 30% CPU against a guard of 25 counts as background
            // work.
            isActiveBackgroundWork = g.diskIOBytesPerSec >= kBackgroundDiskBytesPerSec || g.cpuPercent >= cpuGuard;
            // A last-active time in the future gives 0 idle seconds.
            if (auto last = lastActiveByGroup.find(g.id); last != lastActiveByGroup.end())
                idleSeconds = std::max(std::chrono::duration<double>(now - last->second).count(), 0.0);
        }
        // The stable sort keeps scan order among members of equal size, so the chosen children are
        // stable.
        std::stable_sort(g.members.begin(), g.members.end(), [](const ProcessMemoryRow* a, const ProcessMemoryRow* b) {
            return a->effectiveMemoryBytes() > b->effectiveMemoryBytes();
        });
        std::vector<ProcessMemoryRow> children;
        // Only the largest kMaximumChildProcesses members are copied as children.
        const std::size_t childCount = std::min(g.members.size(), kMaximumChildProcesses);
        children.reserve(childCount);
        for (std::size_t i = 0; i < childCount; ++i) children.push_back(*g.members[i]);
        // The pids are sorted only after members were ordered, so each group reports its pids in
        // ascending order.
        std::sort(g.pids.begin(), g.pids.end());
        std::optional<std::int64_t> baseline;
        if (auto it = frozenBaselineByGroup.find(g.id); it != frozenBaselineByGroup.end()) baseline = it->second;

        // A group counts as protected when any member is protected or when none of its members
        // belongs to this user.
        groups.emplace_back(std::move(g.id), std::move(g.displayName), std::move(g.bundleID), std::move(g.bundlePath),
                            g.leadPID, std::move(g.pids), g.footprint, g.resident, g.wired, g.neural,
                            g.peakFootprint, g.pageInsTotal, g.pageInsPerSec, g.cpuPercent, g.diskIOBytesPerSec,
                            g.isGUIApp, g.isRegularGUIApp, g.isFrontmost, g.hasProtectedMember || !g.anyOwnUser,
                            isWhitelisted, isPlayingAudio, isUsingMicrophone, isActiveBackgroundWork,
                            g.anyFrozenByHivelo, g.anyStopped, idleSeconds, baseline, std::move(children));
    }

    // Largest first; equal sizes by name, ignoring case.
    std::vector<std::string> foldedNames;
    foldedNames.reserve(groups.size());
    // Case-folded names are computed once, so the comparator does not fold a name on every
    // comparison.
    for (const auto& group : groups) foldedNames.push_back(quil::unicode::caseFolded(group.displayName));
    std::vector<std::size_t> order(groups.size());
    std::iota(order.begin(), order.end(), std::size_t{0});
    // The stable sort keeps build order for groups equal in both size and folded name.
    std::stable_sort(order.begin(), order.end(), [&](std::size_t a, std::size_t b) {
        const auto ma = groups[a].effectiveMemoryBytes(), mb = groups[b].effectiveMemoryBytes();
        if (ma != mb) return ma > mb;
        return foldedNames[a] < foldedNames[b];
    });
    std::vector<AppMemoryGroup> sorted;
    sorted.reserve(groups.size());
    // Groups are moved out in the sorted index order.
    for (std::size_t i : order) sorted.push_back(std::move(groups[i]));
    return sorted;
}

}  // namespace hivelo
