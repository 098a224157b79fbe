/*
 * Builds the advisor's advice. evaluateCandidates sums the memory of up to three candidates and
 * joins their names, then returns the first matching rule. The rules, in order, are: low swap
 * headroom, critical pressure, use of 90 % or more or thrashing, then warning pressure, heavy swap
 * or 78 % use when a candidate exists, then 2 GB reclaimable when a candidate exists, else
 * healthy. Each result carries English and Turkish texts. The raw-value functions convert
 * severities and actions through the header's tables.
 */
#include "HiveloCore/Memory/MemoryAdvisorSummary.h"

#include "HiveloCore/Support/SaturatingArithmetic.h"

#include <algorithm>
#include <fmt/format.h>

namespace hivelo {

namespace {
// Reorders the arguments into the summary's member order, where the action comes after the four
// texts.
MemoryAdvisorSummary make(MemoryAdvisorSeverity severity, MemoryAdvisorAction action, std::string titleEN,
                          std::string titleTR, std::string detailEN, std::string detailTR, std::int64_t reclaimable) {
    return MemoryAdvisorSummary{severity,           std::move(titleEN), std::move(titleTR), std::move(detailEN),
                                std::move(detailTR), action,            reclaimable};
}

// Shared by the critical-pressure rule and the 90 % rule when no thrashing is reported.
MemoryAdvisorSummary highPressure(std::int64_t reclaimable) {
    return make(MemoryAdvisorSeverity::critical, MemoryAdvisorAction::runBalancedOffload,
                "High Memory Pressure — Offload Recommended", "Yüksek Bellek Basıncı — Aktarım Önerilir",
                "Physical RAM is saturated. Run a Balanced Swap Offload to freeze heavy idle apps and push cold pages "
                "to SSD Swap.",
                "Fiziksel RAM dolmak üzere. Ağır pasif uygulamaları dondurup soğuk sayfaları SSD Swap'a aktarmak için "
                "Dengeli Aktarım çalıştırın.",
                reclaimable);
}
}  // namespace

std::string rawValue(MemoryAdvisorSeverity severity) {
    return std::string(kMemoryAdvisorSeverityRawValues.rawValue(severity));
}

std::optional<MemoryAdvisorSeverity> memoryAdvisorSeverityFromRawValue(std::string_view raw) {
    return kMemoryAdvisorSeverityRawValues.fromRawValue(raw);
}

std::string rawValue(MemoryAdvisorAction action) { return std::string(kMemoryAdvisorActionRawValues.rawValue(action)); }

std::optional<MemoryAdvisorAction> memoryAdvisorActionFromRawValue(std::string_view raw) {
    return kMemoryAdvisorActionRawValues.fromRawValue(raw);
}

MemoryAdvisorSummary MemoryAdvisorSummary::evaluateCandidates(const VirtualMemorySnapshot& snapshot,
                                                              std::span<const MemoryAdvisorCandidate> eligible) {
    // The cap also holds when the caller passes more. Example: two candidates of 1.2 GB and 0.9 GB
    // give 2.1 GB and the names "A, B".
    auto candidates = eligible.first(std::min(eligible.size(), kMaximumCandidates));
    const auto count = candidates.size();
    std::int64_t reclaimable = 0;
    std::string names;
    for (const auto& candidate : candidates) {
        reclaimable = saturatingAdd(reclaimable, candidate.effectiveMemoryBytes);
        if (!names.empty()) names += ", ";
        names += candidate.displayName;
    }

    // When the total is zero or negative, usage reads 0 and every percentage and swap-heavy test
    // is skipped.
    const bool hasPhysical = snapshot.totalPhysicalBytes >= 1;
    // Comparisons with 90 and 78 read u as if clamped to 0...100; a negative u is below both.
    const double used = hasPhysical ? static_cast<double>(snapshot.usedBytes) /
                                          static_cast<double>(snapshot.totalPhysicalBytes) * 100.0
                                    : 0.0;
    const auto severity = snapshot.thrashingSeverity();

    // Low headroom outranks every pressure rule and still reports the candidates' reclaimable sum.
    if (snapshot.volumeHeadroom.isHeadroomLow())
        return make(MemoryAdvisorSeverity::critical, MemoryAdvisorAction::openDiskLab,
                    "SSD Swap Headroom Critically Low", "SSD Swap Büyüme Alanı Kritik Seviyede",
                    "Free SSD space dropped below your protected swap reserve. Free disk space to avoid out-of-memory "
                    "stalls.",
                    "SSD boş alanı korunan swap tamponunun altına indi. Bellek tıkanmasını önlemek için diskte yer "
                    "açın.",
                    reclaimable);

    if (snapshot.pressureLevel == MemoryPressureLevel::critical) return highPressure(reclaimable);

    // Example: 15 of 16 GB used is 93.75 %, which gives highPressure; thrashing gets its own
    // message whatever the usage.
    if ((hasPhysical && used >= 90) || severity == SwapThrashingSeverity::thrashing) {
        if (severity != SwapThrashingSeverity::thrashing) return highPressure(reclaimable);
        return make(MemoryAdvisorSeverity::critical, MemoryAdvisorAction::runBalancedOffload,
                    "Active Swap Thrashing Detected", "Aktif Swap Çırpınması Tespit Edildi",
                    "Linux is simultaneously paging hot data in and out of SSD Swap. Freeze heavy background apps to "
                    "stop SSD churn and restore responsiveness.",
                    "Linux sıcak sayfaları SSD Swap'a sürekli yazıp geri okuyor. SSD aşınmasını durdurmak ve "
                    "akıcılığı geri kazanmak için ağır arka plan uygulamalarını dondurun.",
                    reclaimable);
    }

    // Example: on 16 GB of RAM, more than 4 GB of swap counts as heavy.
    const bool swapHeavy = hasPhysical && static_cast<double>(snapshot.swapUsedBytes) >
                                              0.25 * static_cast<double>(snapshot.totalPhysicalBytes);
    // The message names the candidates, so without any these conditions fall through to the
    // healthy result.
    if (count >= 1 &&
        (snapshot.pressureLevel == MemoryPressureLevel::warning || swapHeavy || (hasPhysical && used >= 78)))
        return make(MemoryAdvisorSeverity::warning, MemoryAdvisorAction::freezeTopIdle,
                    "Active Swap Heavy — Freeze Idle Apps", "Yoğun Swap Kullanımı — Pasif Uygulamaları Dondurun",
                    "Freezing " + names + " lets Linux compress and page their memory without closing your work.",
                    names + " uygulamalarını dondurmak sekmelerinizi kapatmadan Linux'un fiziksel RAM açmasını "
                            "hızlandırır.",
                    reclaimable);

    // The threshold is a decimal 2 GB summed over at most three candidates.
    if (count >= 1 && reclaimable >= 2'000'000'000)
        return make(MemoryAdvisorSeverity::tip, MemoryAdvisorAction::freezeTopIdle,
                    "Memory Healthy · Background Headroom Available", "Bellek Sağlıklı · Arka Plan Tasarrufu Mümkün",
                    fmt::format("Your top {} background apps hold significant RAM and can be frozen anytime with "
                                "auto-thaw on click.",
                                count),
                    fmt::format("En ağır {} arka plan uygulaması belirgin RAM tutuyor; dilediğinizde tek tıkla "
                                "dondurabilirsiniz.",
                                count),
                    reclaimable);

    // The healthy result reports 0 reclaimable even when candidates exist.
    return make(MemoryAdvisorSeverity::healthy, MemoryAdvisorAction::none, "Unified Memory & Swap Balanced",
                "Birleşik Bellek ve Swap Dengeli",
                "No bottleneck detected. Physical RAM headroom and SSD swap capacity are in healthy operating bounds.",
                "Darboğaz tespit edilmedi. Fiziksel RAM boşluğu ve SSD swap büyüme alanı sağlıklı aralıkta.", 0);
}

}  // namespace hivelo
