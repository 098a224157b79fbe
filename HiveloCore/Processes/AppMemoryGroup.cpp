#include "HiveloCore/Processes/AppMemoryGroup.h"

#include "HiveloCore/Support/SaturatingArithmetic.h"
#include "QuilKit/Foundation/QuilUnicodeText.h"

#include <algorithm>
#include <array>
#include <string_view>
#include <utility>

namespace hivelo {
namespace {

double nonNegativeRate(double rate) { return rate >= 0 ? rate : 0; }
std::int64_t nonNegative(std::int64_t bytes) { return bytes < 0 ? 0 : bytes; }

// Plain substring search: short fragments also match inside longer words ("arc" in "Research").
constexpr std::array<std::string_view, 11> kBrowserFragments{
    "chrome", "safari", "brave", "arc", "edge", "firefox", "vivaldi", "opera", "orion", "zen", "chromium"};

}  // namespace

AppMemoryGroup::AppMemoryGroup(std::string id, std::string displayName, std::optional<std::string> bundleIdentifier,
                               std::optional<std::string> appBundlePath, std::int32_t leadPID,
                               std::vector<std::int32_t> pids, std::int64_t totalFootprintBytes,
                               std::int64_t totalResidentBytes, std::int64_t totalWiredBytes,
                               std::int64_t totalNeuralFootprintBytes, std::int64_t peakFootprintBytes,
                               std::uint64_t pageInsTotal, double pageInsPerSec, double cpuPercent,
                               double diskIOBytesPerSec, bool isGUIApp, bool isRegularGUIApp, bool isFrontmost,
                               bool isProtected, bool isWhitelisted, bool isPlayingAudio, bool isUsingMicrophone,
                               bool isActiveBackgroundWork, bool isFrozenByHivelo, bool isAnyProcessStopped,
                               double idleSeconds, std::optional<std::int64_t> frozenBaselineBytes,
                               std::vector<ProcessMemoryRow> childProcesses)
    : id(std::move(id)),
      displayName(std::move(displayName)),
      bundleIdentifier(std::move(bundleIdentifier)),
      appBundlePath(std::move(appBundlePath)),
      leadPID(leadPID),
      pids(std::move(pids)),
      totalFootprintBytes(totalFootprintBytes),
      totalResidentBytes(totalResidentBytes),
      totalWiredBytes(nonNegative(totalWiredBytes)),
      totalNeuralFootprintBytes(nonNegative(totalNeuralFootprintBytes)),
      peakFootprintBytes(nonNegative(peakFootprintBytes)),
      pageInsTotal(pageInsTotal),
      pageInsPerSec(nonNegativeRate(pageInsPerSec)),
      cpuPercent(nonNegativeRate(cpuPercent)),
      diskIOBytesPerSec(nonNegativeRate(diskIOBytesPerSec)),
      isGUIApp(isGUIApp),
      isRegularGUIApp(isRegularGUIApp),
      isFrontmost(isFrontmost),
      isProtected(isProtected),
      isWhitelisted(isWhitelisted),
      isPlayingAudio(isPlayingAudio),
      isUsingMicrophone(isUsingMicrophone),
      isActiveBackgroundWork(isActiveBackgroundWork),
      isFrozenByHivelo(isFrozenByHivelo),
      isAnyProcessStopped(isAnyProcessStopped),
      idleSeconds(idleSeconds),
      frozenBaselineBytes(frozenBaselineBytes),
      childProcesses(std::move(childProcesses)) {}

std::int64_t AppMemoryGroup::effectiveMemoryBytes() const {
    return totalFootprintBytes > 0 ? totalFootprintBytes : totalResidentBytes;
}

bool AppMemoryGroup::canFreeze() const { return !isProtected && !isFrontmost && !pids.empty(); }

bool AppMemoryGroup::isActivityGuarded() const { return isPlayingAudio || isUsingMicrophone || isActiveBackgroundWork; }

bool AppMemoryGroup::isEligibleForAutoOffload() const {
    return isRegularGUIApp && !isProtected && !isFrontmost && !pids.empty() && !isWhitelisted && !isPlayingAudio &&
           !isUsingMicrophone && !isActiveBackgroundWork && !isFrozenByHivelo && !isAnyProcessStopped &&
           effectiveMemoryBytes() >= kAutoOffloadMinimumBytes;
}

bool AppMemoryGroup::isThrashingSwap() const { return pageInsPerSec >= kThrashingPageInsPerSec; }

std::int64_t AppMemoryGroup::reclaimedSinceFreezeBytes() const {
    if (!isFrozenByHivelo || !frozenBaselineBytes) return 0;
    return std::max<std::int64_t>(saturatingSubtract(*frozenBaselineBytes, effectiveMemoryBytes()), 0);
}

bool AppMemoryGroup::isBrowserApp() const {
    const std::string text = quil::unicode::lowercased(displayName + " " + bundleIdentifier.value_or(""));
    return std::any_of(kBrowserFragments.begin(), kBrowserFragments.end(),
                       [&](std::string_view fragment) { return text.find(fragment) != std::string::npos; });
}

std::vector<ProcessMemoryRow> AppMemoryGroup::freezableIdleBrowserRendererProcesses(
    std::int64_t minimumBytes, const ActiveAudioProcessSet& activeAudio) const {
    std::vector<ProcessMemoryRow> rows;
    if (isProtected) return rows;
    for (const auto& row : childProcesses) {
        if (row.pid == leadPID || !row.isOwnUser || row.isStopped) continue;
        if (row.effectiveMemoryBytes() < minimumBytes || !(row.cpuPercent < kIdleRendererMaximumCPUPercent)) continue;
        if (activeAudio.isAudioOrMicActive(row.pid)) continue;
        if (!row.isBrowserRendererProcess()) continue;  // last: it lower-cases two texts
        rows.push_back(row);
    }
    std::stable_sort(rows.begin(), rows.end(), [](const ProcessMemoryRow& a, const ProcessMemoryRow& b) {
        return a.effectiveMemoryBytes() > b.effectiveMemoryBytes();
    });
    return rows;
}

}  // namespace hivelo
