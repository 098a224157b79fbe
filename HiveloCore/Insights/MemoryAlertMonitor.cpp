/*
 * Checks each memory sample against four conditions and returns alert events carrying English and
 * Turkish texts. One map of last-firing times, guarded by a mutex, is shared by all alert keys.
 * canFire both tests and records, so evaluate produces an alert only when its condition holds and
 * its key is outside the cooldown. Leak alerts use one key per group id, so separate applications
 * cool down independently.
 */
#include "HiveloCore/Insights/MemoryAlertMonitor.h"

#include "HiveloCore/Support/SaturatingArithmetic.h"

#include <chrono>
#include <fmt/format.h>

namespace hivelo {

MemoryAlertMonitor::MemoryAlertMonitor(double cooldownSeconds) : cooldownSeconds_(cooldownSeconds) {}

bool MemoryAlertMonitor::canFire(const std::string& key, platform::dates::TimePoint now) {
    std::lock_guard guard(lock_);
    // An unseen key fires at once; a seen key fires only once at least cooldownSeconds_ have
    // passed. With 300 s: fired at t=0, asked at t=299 gives false, at t=300 gives true.
    if (auto it = lastFiredByKey_.find(key); it != lastFiredByKey_.end()) {
        const double elapsed = std::chrono::duration<double>(now - it->second).count();
        // A clock that went backwards keeps the key quiet rather than firing it again.
        if (elapsed < 0 || elapsed < cooldownSeconds_) return false;
    }
    // Reached only on success, so refused attempts leave the old time in place and do not push the
    // cooldown back.
    lastFiredByKey_.insert_or_assign(key, now);
    return true;
}

std::vector<MemoryAlertEvent> MemoryAlertMonitor::evaluate(const VirtualMemorySnapshot& snapshot,
                                                           const std::vector<AppMemoryGroup>& groups,
                                                           const std::map<std::string, AppMemoryTrend>& trends,
                                                           platform::dates::TimePoint now) {
    // Divisors for the message figures: swap rates in kBytesPerMiB units, free space in decimal
    // gigabytes.
    constexpr double kMB = static_cast<double>(kBytesPerMiB);
    constexpr double kGB = static_cast<double>(kBytesPerDecimalGB);
    std::vector<MemoryAlertEvent> events;

    if (snapshot.pressureLevel == MemoryPressureLevel::critical && canFire(kCriticalPressureKey, now)) {
        // Formatted with no decimals, so 93.6 shows as 94%.
        const double used = snapshot.usedPercent();
        events.emplace_back(MemoryAlertKind::criticalPressure, now, "Critical Memory Pressure",
                            "Kritik Bellek Basıncı",
                            fmt::format("RAM at {:.0f}% — freeze idle apps or run Active Offload now.", used),
                            fmt::format("RAM %{:.0f} dolu — pasif uygulamaları dondurun veya Aktif Swap Aktarımı "
                                        "çalıştırın.",
                                        used));
    }

    if (snapshot.thrashingSeverity() == SwapThrashingSeverity::thrashing && canFire(kSwapThrashingKey, now)) {
        // Swap rates are bytes per second, shown per MB with one decimal.
        const double in = snapshot.swapInBytesPerSec / kMB;
        const double out = snapshot.swapOutBytesPerSec / kMB;
        events.emplace_back(MemoryAlertKind::swapThrashing, now, "Active SSD Swap Thrashing",
                            "Aktif SSD Swap Çırpınması",
                            fmt::format("Swap-In {:.1f} MB/s · Swap-Out {:.1f} MB/s. Freeze heavy idle apps to stop "
                                        "SSD churn.",
                                        in, out),
                            fmt::format("Swap-In {:.1f} MB/sn · Swap-Out {:.1f} MB/sn. SSD aşınmasını durdurmak için "
                                        "ağır pasif uygulamaları dondurun.",
                                        in, out));
    }

    // 0 available bytes means the volume could not be read, not that it is full.
    const auto& headroom = snapshot.volumeHeadroom;
    // Fires only for positive space below the recommended minimum: 8 GB free against a 20 GB
    // minimum fires, 25 GB does not, and 0 is skipped.
    if (headroom.availableBytes >= 1 && headroom.availableBytes < headroom.recommendedMinimumFreeBytes &&
        canFire(kLowSSDSwapKey, now)) {
        // For example 8,500,000,000 available bytes show as 8.5 GB.
        const double freeGB = static_cast<double>(headroom.availableBytes) / kGB;
        events.emplace_back(MemoryAlertKind::lowSSDSwapSpace, now, "Low SSD Space for Linux Swap",
                            "Linux Swap İçin SSD Alanı Azaldı",
                            fmt::format("Only {:.1f} GB free on SSD. Open Swap Space Rescue to clear safe developer "
                                        "caches.",
                                        freeGB),
                            fmt::format("SSD'de yalnızca {:.1f} GB boş alan kaldı. Swap Alanı Kurtarıcı ile güvenli "
                                        "önbellekleri temizleyin.",
                                        freeGB));
    }

    // Groups set the order and each is looked up by id, so a trend whose id matches no current
    // group never alerts.
    if (!trends.empty()) {
        for (const auto& group : groups) {
            auto it = trends.find(group.id);
            if (it == trends.end() || !it->second.isSuspectedLeak) continue;
            // The key is the prefix followed by the group id, giving each application its own
            // cooldown entry.
            if (!canFire(kLeakKeyPrefix + group.id, now)) continue;
            // Shown with a leading plus and one decimal per minute.
            const double growth = it->second.growthBytesPerMinute / kMB;
            events.emplace_back(
                MemoryAlertKind::suspectedMemoryLeak, now, "Suspected Memory Leak: " + group.displayName,
                "Bellek Sızıntısı Şüphesi: " + group.displayName,
                fmt::format("Growing at +{:.1f} MB/min. Inspect subprocesses or freeze/restart the app.", growth),
                fmt::format("+{:.1f} MB/dk hızla büyüyor. Alt süreçleri inceleyin veya uygulamayı "
                            "dondurun/yeniden başlatın.",
                            growth));
        }
    }
    return events;
}

}  // namespace hivelo
