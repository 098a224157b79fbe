#pragma once
// The processes of one application (or of one process name) with their totals, flags and idle
// time. Whether a group may be frozen, is a browser, or how much freezing it reclaimed is
// decided here, once, for every reader.
#include "HiveloCore/Processes/ActiveAudioProcessSet.h"
#include "HiveloCore/Processes/ProcessMemoryRow.h"

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace hivelo {

struct AppMemoryGroup {
    // The owner's activation key (applicationActivationKey), or "proc:" + the process name.
    std::string id;
    std::string displayName;
    std::optional<std::string> bundleIdentifier;
    std::optional<std::string> appBundlePath;
    std::int32_t leadPID = 0;
    std::vector<std::int32_t> pids;  // ascending
    std::int64_t totalFootprintBytes = 0;
    std::int64_t totalResidentBytes = 0;
    std::int64_t totalWiredBytes = 0;
    std::int64_t totalNeuralFootprintBytes = 0;
    std::int64_t peakFootprintBytes = 0;
    std::uint64_t pageInsTotal = 0;
    double pageInsPerSec = 0;
    double cpuPercent = 0;
    double diskIOBytesPerSec = 0;
    bool isGUIApp = false;
    bool isRegularGUIApp = false;
    bool isFrontmost = false;
    bool isProtected = false;
    bool isWhitelisted = false;
    bool isPlayingAudio = false;
    bool isUsingMicrophone = false;
    bool isActiveBackgroundWork = false;
    bool isFrozenByHivelo = false;
    bool isAnyProcessStopped = false;
    double idleSeconds = 0;
    std::optional<std::int64_t> frozenBaselineBytes;
    std::vector<ProcessMemoryRow> childProcesses;  // at most 30, largest first

    static constexpr std::int64_t kAutoOffloadMinimumBytes = 150'000'000;
    static constexpr double kThrashingPageInsPerSec = 12;
    static constexpr double kIdleRendererMaximumCPUPercent = 2.5;

    AppMemoryGroup() = default;
    // Raises negative wired, neural and peak totals to 0 and replaces any rate that is not at
    // least 0 by 0; everything else is kept as given.
    AppMemoryGroup(std::string id, std::string displayName, std::optional<std::string> bundleIdentifier,
                   std::optional<std::string> appBundlePath, std::int32_t leadPID, std::vector<std::int32_t> pids,
                   std::int64_t totalFootprintBytes, std::int64_t totalResidentBytes, std::int64_t totalWiredBytes,
                   std::int64_t totalNeuralFootprintBytes, std::int64_t peakFootprintBytes, std::uint64_t pageInsTotal,
                   double pageInsPerSec, double cpuPercent, double diskIOBytesPerSec, bool isGUIApp,
                   bool isRegularGUIApp, bool isFrontmost, bool isProtected, bool isWhitelisted, bool isPlayingAudio,
                   bool isUsingMicrophone, bool isActiveBackgroundWork, bool isFrozenByHivelo,
                   bool isAnyProcessStopped, double idleSeconds, std::optional<std::int64_t> frozenBaselineBytes,
                   std::vector<ProcessMemoryRow> childProcesses);

    bool operator==(const AppMemoryGroup&) const = default;

    std::size_t processCount() const { return pids.size(); }
    // The footprint total when above 0, else the resident total.
    std::int64_t effectiveMemoryBytes() const;
    bool canFreeze() const;
    bool isActivityGuarded() const;
    bool isEligibleForAutoOffload() const;
    bool isThrashingSwap() const;
    // What freezing gave back: the baseline minus today's memory, never below 0; 0 unless frozen.
    std::int64_t reclaimedSinceFreezeBytes() const;
    // The display name and bundle identifier, lower-cased, contain a browser's name.
    bool isBrowserApp() const;
    // Renderer processes among the children that can be frozen on their own: not the lead, the
    // user's, running, at least `minimumBytes`, nearly idle and silent; largest first.
    std::vector<ProcessMemoryRow> freezableIdleBrowserRendererProcesses(std::int64_t minimumBytes,
                                                                        const ActiveAudioProcessSet& activeAudio) const;
};

}  // namespace hivelo
