#pragma once
// Turns each memory sample into one-off warnings: critical pressure, swap thrashing, low space
// on the swap volume, and a suspected leak per application. Each alert key fires at most once
// per cooldown, measured from its last firing, so a lasting condition gives one alert per period.
#include "HiveloCore/Processes/AppMemoryGroup.h"
#include "HiveloCore/Insights/AppMemoryTrend.h"
#include "HiveloCore/Insights/MemoryAlertEvent.h"
#include "HiveloCore/Memory/VirtualMemorySnapshot.h"
#include "platform/dates.h"

#include <map>
#include <mutex>
#include <string>
#include <vector>

namespace hivelo {

class MemoryAlertMonitor {
public:
    static constexpr const char* kCriticalPressureKey = "critical_pressure";
    static constexpr const char* kSwapThrashingKey = "swap_thrashing";
    static constexpr const char* kLowSSDSwapKey = "low_ssd_swap";
    static constexpr const char* kLeakKeyPrefix = "leak:";

    // The cooldown is kept as given; the application passes 300 s.
    explicit MemoryAlertMonitor(double cooldownSeconds);
    MemoryAlertMonitor(const MemoryAlertMonitor&) = delete;
    MemoryAlertMonitor& operator=(const MemoryAlertMonitor&) = delete;

    // In order: critical pressure, swap thrashing, low swap space, then leaks in the order of
    // `groups`. A key's cooldown is consulted, and so restarted, only when its condition holds.
    std::vector<MemoryAlertEvent> evaluate(const VirtualMemorySnapshot& snapshot,
                                           const std::vector<AppMemoryGroup>& groups,
                                           const std::map<std::string, AppMemoryTrend>& trends,
                                           platform::dates::TimePoint now);

private:
    // Test and record in one step under the lock.
    bool canFire(const std::string& key, platform::dates::TimePoint now);

    std::mutex lock_;
    std::map<std::string, platform::dates::TimePoint> lastFiredByKey_;
    double cooldownSeconds_;
};

}  // namespace hivelo
