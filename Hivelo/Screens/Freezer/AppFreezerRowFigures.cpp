/*
 * Works out, apart from any widget, what an App Freezer row shows and offers: its badges, the
 * action for the row and for each process line, memory colours and second lines, the peak and idle
 * texts, the group and process menus, and the toast after a tree kill. Each function reads only
 * the group, an optional trend and the language it is given. Badge slots are built in one fixed
 * order and the shown badges are filtered from them. Menus come back as item lists for the row to
 * turn into real menus.
 */
#include "Hivelo/Screens/Freezer/AppFreezerRowFigures.h"

#include "QuilKit/Foundation/QuilByteFormatter.h"
#include "QuilKit/Foundation/QuilGlassTokens.h"
#include "QuilKit/Foundation/QuilText.h"

#include <fmt/format.h>

#include <algorithm>
#include <cmath>

namespace hivelo {
namespace {

using T = quil::QuilGlassTokens;
using Item = AppFreezerMenuItem;
constexpr quil::QuilColor kCyan = quil::QuilColor::fromHex(0x38E8FF);
constexpr quil::QuilColor kViolet = quil::QuilColor::fromHex(0xA98BFF);
constexpr std::int64_t kHeavyMemoryBytes = 1'000'000'000;
constexpr std::int64_t kPeakMarginBytes = 128'000'000;
constexpr std::int64_t kReclaimedMinimumBytes = 5'000'000;
constexpr double kGrowthShownMBPerMinute = 1.5;
constexpr double kBytesPerMiB = 1'048'576;

// Passes both wordings to quilText with no third wording, so the language alone picks the English
// or the Turkish text.
std::string text(std::string_view en, std::string_view tr, quil::QuilLanguage language) {
    return quil::quilText(en, tr, std::nullopt, language);
}

// Appends a divider, the destructive kill-tree item and the inspect item, and processWording picks
// the per-process titles. Both menus call this last, so the divider always separates these items
// from the freeze and protection items above them.
void addVarnokItems(std::vector<Item>& items, bool processWording, quil::QuilLanguage language) {
    items.push_back({Item::Action::divider, {}, {}, false});
    items.push_back({Item::Action::killTree,
                     processWording ? text("Varnok: Force Kill Process Tree", "Varnok: Alt Süreçlerle Öldür", language)
                                    : text("Varnok: Kill Process Tree", "Varnok: Tüm Alt Süreçlerle Öldür", language),
                     "xmark.octagon.fill", true});
    items.push_back({Item::Action::inspectInVarnok,
                     processWording
                         ? text("Inspect in Varnok (Ports & Path)", "Varnok'de İncele (Port & Yol)", language)
                         : text("Inspect in Varnok (Ports / Files / Path)", "Varnok'de İncele (Port / Dosya / Yol)",
                                language),
                     "magnifyingglass", false});
}

}  // namespace

// Either flag counts, so a group stopped by something else still shows FROZEN and offers Thaw
// rather than Freeze.
bool isInFrozenState(const AppMemoryGroup& group) { return group.isFrozenByHivelo || group.isAnyProcessStopped; }

std::vector<AppFreezerBadgeSlot> appFreezerRowBadgeSlots(const AppMemoryGroup& group, const AppMemoryTrend* trend,
                                                         bool isOverBudget, quil::QuilColor accent,
                                                         quil::QuilLanguage language) {
    std::vector<AppFreezerBadgeSlot> slots;
    // Every badge is recorded whether or not it is shown, so the result always has ten slots in a
    // fixed order, one for each entry of the row's badge array.
    auto add = [&](bool shown, std::string label, quil::QuilColor color, std::string help = {}) {
        slots.push_back({{std::move(label), color, std::move(help)}, shown});
    };
    add(group.isFrontmost, text("ACTIVE", "AKTİF", language), T::success);
    add(isInFrozenState(group), text("FROZEN", "DONUK", language), accent);
    add(group.isWhitelisted, text("LOCKED", "KORUMALI", language), T::warning);
    add(group.isPlayingAudio, text("AUDIO", "SES", language), kCyan,
        text("Protected by Smart Audio Guard (playing audio)", "Akıllı Ses Korumasında (ses çalıyor)", language));
    add(group.isUsingMicrophone, text("MIC", "MİKROFON", language), T::danger,
        text("Protected by Smart Mic Guard (recording audio)", "Akıllı Mikrofon Korumasında (kayıt/görüşme aktif)",
             language));
    add(group.isActiveBackgroundWork, text("ACTIVE WORK", "AKTİF İŞLEM", language), T::warning,
        text("Protected by Smart CPU/Disk Guard (background work in progress)",
             "Akıllı CPU/Disk Korumasında (arka plan işi sürüyor)", language));
    // A null trend hides LEAK? instead of reading through the pointer.
    add(trend && trend->isSuspectedLeak, text("LEAK?", "SIZINTI?", language), T::danger);
    // The help has one wording for both languages and one decimal place: 12.345 page-ins a second
    // reads 12.3 page-ins/s.
    add(group.isThrashingSwap(), text("THRASH", "SWAP I/O", language), T::danger,
        fmt::format("{:.1f} page-ins/s", group.pageInsPerSec));
    // Shown for any footprint of at least one byte, and the NPU label is the same in both
    // languages.
    add(group.totalNeuralFootprintBytes >= 1, "NPU", kViolet,
        text("NPU memory: ", "NPU belleği: ", language) + quil::QuilByteFormatter::format(group.totalNeuralFootprintBytes));
    add(isOverBudget, text("BUDGET!", "BÜTÇE!", language), T::danger);
    return slots;
}

std::vector<AppFreezerBadge> appFreezerRowBadges(const AppMemoryGroup& group, const AppMemoryTrend* trend,
                                                 bool isOverBudget, quil::QuilColor accent,
                                                 quil::QuilLanguage language) {
    std::vector<AppFreezerBadge> badges;
    // Keeps the slot order, moving each shown badge out of the temporary slot list.
    for (auto& slot : appFreezerRowBadgeSlots(group, trend, isOverBudget, accent, language))
        if (slot.shown) badges.push_back(std::move(slot.badge));
    return badges;
}

// Frozen is checked first, so a frozen group always offers thaw. Among unfrozen groups that cannot
// freeze, the frontmost one gets the in-focus text and the rest get the protected text.
AppFreezerRowAction appFreezerRowAction(const AppMemoryGroup& group) {
    if (isInFrozenState(group)) return AppFreezerRowAction::thaw;
    if (group.canFreeze()) return AppFreezerRowAction::freeze;
    return group.isFrontmost ? AppFreezerRowAction::inFocusText : AppFreezerRowAction::protectedText;
}

AppFreezerProcessAction appFreezerProcessAction(const AppMemoryGroup& group, const ProcessMemoryRow& process) {
    if (process.isStopped) return AppFreezerProcessAction::thaw;
    // The lead process is never offered a per-process freeze, while a stopped process gets thaw
    // even when its group cannot freeze.
    if (group.canFreeze() && process.pid != group.leadPID) return AppFreezerProcessAction::freeze;
    return AppFreezerProcessAction::none;
}

bool isExpandable(const AppMemoryGroup& group) { return group.childProcesses.size() > 1; }

quil::QuilColor memoryValueColor(std::int64_t bytes) {
    return bytes > kHeavyMemoryBytes ? T::warning : T::textPrimary;
}

std::optional<AppFreezerMemoryLine> appFreezerMemorySecondLine(const AppMemoryGroup& group,
                                                               const AppMemoryTrend* trend) {
    // 0 unless frozen with a baseline.
    const std::int64_t reclaimed = group.reclaimedSinceFreezeBytes();
    // Reclaimed memory takes priority over growth: with 6,000,000 bytes reclaimed, the line shows
    // ↓ and the size in the success colour even while the trend is growing.
    if (reclaimed > kReclaimedMinimumBytes) return AppFreezerMemoryLine{"↓ " + quil::QuilByteFormatter::format(reclaimed), T::success};
    if (trend) {
        // Converts bytes to MiB although the label says MB: 3,145,728 bytes a minute gives 3.0.
        const double perMinute = trend->growthBytesPerMinute / kBytesPerMiB;
        if (std::abs(perMinute) >= kGrowthShownMBPerMinute) {
            // Growth above 10 a minute is danger, other growth is warning and shrinking is
            // success. For example, 2.0 shows +2.0 MB/m as a warning, -2.0 shows -2.0 MB/m as
            // success, and ±1.4 shows no line.
            const quil::QuilColor color = perMinute > 10 ? T::danger : perMinute > 0 ? T::warning : T::success;
            return AppFreezerMemoryLine{fmt::format("{:+.1f} MB/m", perMinute), color};
        }
    }
    return std::nullopt;
}

std::string appFreezerPeakText(const AppMemoryGroup& group, quil::QuilLanguage language) {
    // Widened so that extreme figures cannot overflow.
    const __int128 margin = static_cast<__int128>(group.peakFootprintBytes) - group.effectiveMemoryBytes();
    // For example, a peak of 1,000,000,000 with 800,000,000 in use gives a margin of 200,000,000,
    // which is over 128,000,000, so the peak is shown. A margin of exactly 128,000,000 gives an
    // empty string.
    if (margin <= kPeakMarginBytes) return {};
    const std::string size = quil::QuilByteFormatter::format(group.peakFootprintBytes);
    return text("Peak " + size, "Zirve " + size, language);
}

std::string appFreezerIdleText(const AppMemoryGroup& group) {
    // The frontmost group always reads as zero idle, whatever idleSeconds holds.
    return group.isFrontmost ? "0:00" : quil::QuilByteFormatter::formatDuration(group.idleSeconds);
}

std::vector<AppFreezerMenuItem> appFreezerGroupMenu(const AppMemoryGroup& group, bool varnokInstalled,
                                                    quil::QuilLanguage language) {
    std::vector<Item> items;
    items.push_back({Item::Action::inspect, text("Deep Memory Forensics…", "Derin Bellek Analizi…", language),
                     "chart.bar.doc.horizontal", false});
    // A group that is neither frozen nor freezable gets no freeze or thaw item.
    if (isInFrozenState(group))
        items.push_back({Item::Action::thawGroup, text("Thaw App", "Uygulamayı Uyandır", language), "play.fill", false});
    else if (group.canFreeze())
        items.push_back({Item::Action::freezeGroup, text("Freeze App → Swap", "Uygulamayı Dondur → Swap", language),
                         "snowflake", false});
    // The toggle needs a bundle identifier and is hidden for protected groups. Its title and
    // symbol follow the whitelist state, but both branches map to the same action.
    if (group.bundleIdentifier && !group.isProtected) {
        if (group.isWhitelisted)
            items.push_back({Item::Action::toggleProtection,
                             text("Remove Freeze Protection", "Dondurma Korumasını Kaldır", language), "lock.open",
                             false});
        else
            items.push_back({Item::Action::toggleProtection,
                             text("Protect from Freezing", "Dondurma Korumasına Al", language), "lock.fill", false});
    }
    // The tree-kill items also need the lead pid to pass isKillablePID.
    if (varnokInstalled && !group.isProtected && isKillablePID(group.leadPID)) addVarnokItems(items, false, language);
    return items;
}

std::vector<AppFreezerMenuItem> appFreezerProcessMenu(const AppMemoryGroup& group, const ProcessMemoryRow& process,
                                                      bool varnokInstalled, quil::QuilLanguage language) {
    std::vector<Item> items;
    // The pid is formatted once and used in both wordings.
    const std::string pid = std::to_string(process.pid);
    if (process.isStopped)
        items.push_back({Item::Action::thawProcess, text("Thaw PID " + pid, "PID " + pid + " Uyandır", language),
                         "play.fill", false});
    else if (group.canFreeze())
        items.push_back({Item::Action::freezeProcess, text("Freeze PID " + pid, "PID " + pid + " Dondur", language),
                         "snowflake", false});
    // Checks this process's own pid, not the lead's.
    if (varnokInstalled && !group.isProtected && isKillablePID(process.pid)) addVarnokItems(items, true, language);
    return items;
}

// Rejects 0, 1 and every negative pid.
bool isKillablePID(std::int32_t pid) { return pid > 1; }

AppFreezerToast appFreezerKillOutcome(const quil::QuilSuiteCommandResult& result, std::int32_t pid,
                                      const std::string& name, bool isProcess, quil::QuilLanguage language) {
    const bool isError = !result.succeeded;
    // A non-empty summary is shown as it is, and it is flagged as an error whenever the command
    // did not succeed.
    if (!result.summary.empty()) return {result.summary, isError};
    // With isProcess, the name Foo and pid 42 give "Foo (PID 42)"; otherwise the text is the name
    // alone.
    const std::string who = isProcess ? name + " (PID " + std::to_string(pid) + ")" : name;
    if (result.succeeded)
        return {text("Killed " + who + " via Varnok CLI", who + " Varnok CLI ile sonlandırıldı", language), false};
    return {text("Varnok CLI could not kill " + who, who + " Varnok CLI ile sonlandırılamadı", language), true};
}

}  // namespace hivelo
