/*
 * Derives what the settings controls show: step ranges and single steps, whole-number, percent and
 * size labels in English or Turkish, the interval segment that matches a stored period, palette
 * names, the note about global hot keys for each display server, and the add and remove rules for
 * the protected identifier list. The list rules return new lists and never edit the one they are
 * given.
 */
#include "Hivelo/Screens/Settings/SettingsFigures.h"

#include "Hivelo/Screens/Shared/OverviewCardFigures.h"
#include "QuilKit/Foundation/QuilUnicodeText.h"

#include <fmt/format.h>

#include <algorithm>
#include <cmath>

namespace hivelo {

// Normalises the bounds: an upper bound below the lower one collapses onto it, and a step below 1
// becomes 1. For example, of(64, 32, 0) gives {64, 64, 1}.
SettingsStepRange SettingsStepRange::of(std::int64_t lower, std::int64_t upper, std::int64_t step) {
    return {lower, std::max(lower, upper), std::max<std::int64_t>(1, step)};
}

std::int64_t SettingsStepRange::stepped(std::int64_t value, int direction) const {
    // A stored value outside the range first comes back inside it.
    const std::int64_t inside = std::clamp(value, lower, upper);
    // Comparing the gap to the bound, rather than adding the step, stops a step at the bound. For
    // example, in 64 to 1000 with step 128, 960 goes up to 1000 and 100 goes down to 64. Any
    // direction that is not positive steps down.
    if (inside != value) return inside;
    if (direction > 0) return upper - value < step ? upper : value + step;
    return value - lower < step ? lower : value - step;
}

SettingsStepRange idleMinutesRange() { return SettingsStepRange::of(1, 480, 1); }
// Steps of 128 from 64 give 64, 192, 320 and so on. The upper bound comes from the limits, and
// when it is below 64 of() pins the range to 64.
SettingsStepRange minAppMemoryRange(const DynamicLimitsProfile& limits) {
    return SettingsStepRange::of(64, limits.maxMinAppMemoryMB, 128);
}
SettingsStepRange maxConcurrentFrozenRange(const DynamicLimitsProfile& limits) {
    return SettingsStepRange::of(1, limits.maxConcurrentFrozenApps, 1);
}
SettingsStepRange cpuGuardRange() { return SettingsStepRange::of(5, 80, 5); }
SettingsStepRange swapReserveRange(const DynamicLimitsProfile& limits) {
    return SettingsStepRange::of(5, limits.maxSwapReserveGB, 5);
}

std::string wholeNumberText(double value) {
    // + 0.0 turns a negative zero into zero.
    return fmt::format("{:.0f}", std::trunc(value) + 0.0);
}

namespace {

std::string percentLabel(std::string_view en, std::string_view tr, double value, quil::QuilLanguage language) {
    const std::string number = wholeNumberText(value);
    // English puts the percent sign after the number and Turkish before it, so 85 reads "85%" or
    // "%85".
    return screenText(std::string(en) + number + "%", std::string(tr) + "%" + number, language);
}

}  // namespace

std::string triggerThresholdLabel(double percent, quil::QuilLanguage language) {
    return percentLabel("Trigger RAM Threshold: ", "Tetikleme RAM Eşiği: ", percent, language);
}

std::string idleTimeLabel(std::int64_t minutes, quil::QuilLanguage language) {
    const std::string n = std::to_string(minutes);
    return screenText("Idle time: " + n + " min", "Boşta kalma: " + n + " dk", language);
}

std::string minAppMemoryLabel(std::int64_t megabytes, quil::QuilLanguage language) {
    const std::string size = DynamicLimitsProfile::formatMB(megabytes);
    return screenText("Min app RAM: " + size, "Min uygulama RAM: " + size, language);
}

std::string maxConcurrentFrozenLabel(std::int64_t apps, quil::QuilLanguage language) {
    const std::string n = std::to_string(apps);
    return screenText("Max concurrent frozen: " + n + " apps", "Maks eşzamanlı donuk: " + n + " uyg.", language);
}

std::string cpuGuardLabel(double percent, quil::QuilLanguage language) {
    return percentLabel("Active CPU protection threshold: ", "Aktif CPU koruma eşiği: ", percent, language);
}

// The reserve counts decimal gigabytes (10^9 bytes), so a terabyte is 1000 of them.
std::string swapReserveLabel(std::int64_t gigabytes, quil::QuilLanguage language) {
    std::string size = fmt::format("{} GB", gigabytes);
    if (gigabytes >= 1000) {
        const double terabytes = static_cast<double>(gigabytes) / 1000.0;
        // A result within 0.05 of a whole number drops the decimal. For example, 1960 GB is 1.96
        // and shows "2 TB", while 1500 GB shows "1.5 TB".
        const bool whole = std::fabs(terabytes - std::round(terabytes)) < 0.05;
        size = whole ? fmt::format("{:.0f} TB", terabytes) : fmt::format("{:.1f} TB", terabytes);
    }
    return screenText("SSD Swap Reserve Alert: " + size, "SSD Swap Tampon Uyarısı: " + size, language);
}

std::optional<std::size_t> selectedIntervalSegment(double seconds) {
    for (std::size_t i = 0; i < kIntervalSegments.size(); ++i)
        if (kIntervalSegments[i].seconds == seconds) return i;
    return std::nullopt;
}

std::string paletteDisplayName(quil::QuilProductPalette palette) {
    std::string name(quil::rawValue(palette));
    // Removes every case-sensitive occurrence of "deep", with the search resuming at the erase
    // point, so text that becomes "deep" once joined is removed as well.
    for (auto at = name.find("deep"); at != std::string::npos; at = name.find("deep", at)) name.erase(at, 4);
    return name;
}

std::string shortcutReminderText() {
    return "Ctrl+Alt+R Studio · Ctrl+Alt+H HUD · Ctrl+Alt+M Offload · Ctrl+Alt+F Thaw All";
}

std::optional<std::string> hotKeysUnavailableText(platform::DisplayServer server, quil::QuilLanguage language) {
    switch (server) {
    case platform::DisplayServer::x11:
        return std::nullopt;
    case platform::DisplayServer::wayland:
        return screenText("Global shortcuts are unavailable in this Wayland session.",
                          "Genel kısayollar bu Wayland oturumunda kullanılamıyor.", language);
    // The none case and any unlisted value fall through to the note that an X11 display is needed.
    case platform::DisplayServer::none:
        break;
    }
    return screenText("Global shortcuts need an X11 display; none is available.",
                      "Genel kısayollar bir X11 ekranı gerektirir; kullanılabilir ekran yok.", language);
}

// English only: unlike the other labels, this one takes no language.
std::string protectedCountText(std::size_t count) { return std::to_string(count) + " bundle IDs"; }

std::optional<std::vector<std::string>> addingProtectedBundleID(const std::vector<std::string>& list,
                                                                 std::string_view typed) {
    // Unicode white space too: a pasted no-break space would make an entry that never matches.
    typed = quil::unicode::trimmedWhitespaceAndNewlinesView(typed);
    // nullopt means no change, either because the text is empty after trimming or because an
    // exact, case-sensitive match is already listed.
    if (typed.empty()) return std::nullopt;
    const std::string id(typed);
    if (std::find(list.begin(), list.end(), id) != list.end()) return std::nullopt;
    std::vector<std::string> result = list;
    result.push_back(id);
    return result;
}

// Drops every equal entry, so repeated copies all go, and keeps the order of the rest. An
// identifier that is not listed yields an equal copy.
std::vector<std::string> removingProtectedBundleID(const std::vector<std::string>& list, const std::string& id) {
    std::vector<std::string> result;
    for (const auto& entry : list)
        if (entry != id) result.push_back(entry);
    return result;
}

}  // namespace hivelo
